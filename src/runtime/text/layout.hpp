// Text layout that needs no font: the game's message markup turned into
// display text, and the places where a line may break.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumo::text {

// The code points of a UTF-8 text; an invalid byte reads as U+FFFD.
std::u32string code_points(std::string_view utf8);

// The display form of a game text: "<,>" "<!>" "<?>" "<:>" "<;>" become
// ",", " !", " ?", " :", " ;", a backslash and "n" or "<PAGE>" a newline, in
// that order; then every other tag is removed (an unclosed "<" removes the
// rest of the text).
std::string clean(std::string_view text);

struct Piece {
  std::string text;
  bool after_space = false;  // a space came before it
  friend bool operator==(const Piece&, const Piece&) = default;
};

// The pieces of one paragraph between which a line may break: at every space
// (the space dropped) but the one before a lone sign that French spaces off
// ("50 %", "Or :"), and between East Asian characters where the line-start and
// line-end rules allow it.
std::vector<Piece> break_lines(std::string_view paragraph);

// The text cut at "\n" into paragraphs, each filled into lines whose `width`
// is at most `max_width`; a piece wider than that stays whole on its line. An
// empty paragraph (also after a final "\n") gives an empty line.
template <typename Width>
std::vector<std::string> wrap(std::string_view text, float max_width, Width&& width) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    const std::string_view paragraph = text.substr(start, end == std::string_view::npos ? text.npos : end - start);
    std::string line;
    for (const Piece& piece : break_lines(paragraph)) {
      std::string candidate = line;
      if (piece.after_space && !line.empty()) candidate += ' ';
      candidate += piece.text;
      if (line.empty() || width(std::string_view(candidate)) <= max_width) {
        line = std::move(candidate);
      } else {
        lines.push_back(std::move(line));
        line = piece.text;
      }
    }
    lines.push_back(std::move(line));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

// The lines of a text to draw: split at "\n", no line for an empty text and
// none after a final "\n".
std::vector<std::string_view> text_lines(std::string_view text);

}  // namespace lumo::text
