/*
 * Prepares game text for layout: it strips markup, splits text at newlines, and cuts a paragraph
 * into the pieces between which a line may break. Pieces remember whether a space came before
 * them, so the text can be joined again. Cutting works on code points and returns UTF-8.
 */
#include "runtime/text/layout.hpp"

#include "core/utf8.hpp"

namespace lumo::text {

namespace {

bool east_asian(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// Consulted only where an East Asian character touches the boundary; Latin words are never cut
// inside.
constexpr std::u32string_view kNoBreakBefore = U"、。，．！？：；」』）〉》】〕｝・ー…!?,.:;)]}";
constexpr std::u32string_view kNoBreakAfter = U"「『（〈《【〔｛([{";
// Signs that French sets after a space ("50 %", "Or :"), which must not
// begin a line: the space before them is no place to break.
constexpr std::u32string_view kSpacedSigns = U"%:;!?»";

std::string utf8(std::u32string_view cps) {
  std::string out;
  for (char32_t c : cps) core::append_utf8(out, c);
  return out;
}

void replace_all(std::string& s, std::string_view from, std::string_view to) {
  std::size_t at = 0;
  while ((at = s.find(from, at)) != std::string::npos) {
    s.replace(at, from.size(), to);
    // Steps over the inserted text, so a replacement is not searched again.
    at += to.size();
  }
}

}  // namespace

std::u32string code_points(std::string_view text) { return core::code_points(text); }

std::string clean(std::string_view text) {
  std::string s(text);
  // These tags stand for visible signs and must be replaced before the loop below drops everything
  // in angle brackets: "Oui<!>" becomes "Oui !".
  replace_all(s, "<,>", ",");
  replace_all(s, "<!>", " !");
  replace_all(s, "<?>", " ?");
  replace_all(s, "<:>", " :");
  replace_all(s, "<;>", " ;");
  replace_all(s, "\\n", "\n");
  replace_all(s, "<PAGE>", "\n");
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '<') {
      const std::size_t close = s.find('>', i);
      if (close == std::string::npos) break;
      i = close + 1;
    } else {
      out += s[i++];
    }
  }
  return out;
}

// "50 % de" gives "50 %" and "de". Doubled spaces yield an empty piece, and an empty paragraph
// yields one.
std::vector<Piece> break_lines(std::string_view paragraph) {
  std::vector<Piece> pieces;
  std::size_t start = 0;
  bool first_word = true;
  while (true) {
    const std::size_t end = paragraph.find(' ', start);
    const std::u32string word =
        code_points(paragraph.substr(start, end == std::string_view::npos ? paragraph.npos : end - start));
    std::size_t from = 0;
    bool after_space = !first_word;
    for (std::size_t k = 1; k < word.size(); ++k) {
      const char32_t a = word[k - 1];
      const char32_t b = word[k];
      if ((east_asian(a) || east_asian(b)) && kNoBreakBefore.find(b) == std::u32string_view::npos &&
          kNoBreakAfter.find(a) == std::u32string_view::npos) {
        pieces.push_back({utf8(std::u32string_view(word).substr(from, k - from)), after_space});
        // Only the first part of a cut word follows the space; later parts join directly.
        after_space = false;
        from = k;
      }
    }
    if (after_space && from == 0 && word.size() == 1 && kSpacedSigns.find(word[0]) != std::u32string_view::npos &&
        !pieces.empty()) {
      pieces.back().text += ' ' + utf8(word);
    } else {
      pieces.push_back({utf8(std::u32string_view(word).substr(from)), after_space});
    }
    first_word = false;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return pieces;
}

// The views point into the caller's text. A final newline opens no further line: "a\n" gives one
// line, "a\n\nb" three, and an empty text none.
std::vector<std::string_view> text_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace lumo::text
