/*
 * Measures, wraps and renders text without any glyph data. One helper counts code points and
 * another splits text at newlines; a width is that count times the advance and the pixel size.
 * Rendering logs the text and fills a solid picture sized from those widths, and wrapping compares
 * the same widths with its limit, so a test can work out sizes and line breaks by hand.
 */
#include "support/fake_font.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace lumo::testing {

namespace {

// In UTF-8 a continuation byte has the form 10xxxxxx, so counting the bytes that do not match
// gives the code points: "é" is the two bytes C3 A9 and counts once.
std::size_t code_points(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The result has at least one line: empty text gives one empty line, and "a\n" gives "a" and "".
// The views point into `text`, which must outlive them.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t nl = text.find('\n', start);
    lines.push_back(text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

}  // namespace

float FakeFont::width(std::string_view line, float px) const {
  return static_cast<float>(code_points(line)) * advance_ * px;
}

void FakeFont::prefix_widths(std::string_view line, std::string_view tail, float px,
                             const std::function<bool(std::size_t, float)>& each) const {
  const std::size_t extra = code_points(tail);
  std::size_t count = 0;
  // The empty prefix is reported first, with the width of the tail alone; a false from `each`
  // stops the walk here or at a later prefix.
  if (!each(0, static_cast<float>(extra) * advance_ * px)) return;
  const auto continues = [&](std::size_t i) { return (static_cast<unsigned char>(line[i]) & 0xC0) == 0x80; };
  for (std::size_t end = 1; end <= line.size(); ++end) {
    if (!continues(end - 1)) ++count;
    // A cut is reported only where a code point ends. With advance 0.5, px 10 and a one-character
    // tail, "é" reports (0, 5) and (2, 10), never offset 1.
    if (end < line.size() && continues(end)) continue;
    if (!each(end, static_cast<float>(count + extra) * advance_ * px)) return;
  }
}

gfx::Image FakeFont::render(std::string_view text, float px, gfx::Rgb color) const {
  rendered.emplace_back(text);
  float widest = 0.0f;
  const auto lines = lines_of(text);
  for (auto line : lines) widest = std::max(widest, width(line, px));
  gfx::Image image;
  // Rounding up keeps a fractional width inside the picture: "abc" at advance 0.5 and px 15
  // measures 22.5 and becomes 23 pixels wide.
  image.width = static_cast<std::uint32_t>(std::ceil(widest));
  image.height = static_cast<std::uint32_t>(std::ceil(px)) * static_cast<std::uint32_t>(lines.size());
  image.rgba.resize(std::size_t{image.width} * image.height * 4);
  for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
    image.rgba[i] = color[0];
    image.rgba[i + 1] = color[1];
    image.rgba[i + 2] = color[2];
    image.rgba[i + 3] = 255;
  }
  return image;
}

// Greedy wrapping by paragraph: words join the current line while it fits. Empty text gives no
// lines at all, but an empty paragraph inside a text gives an empty line.
std::vector<std::string> FakeFont::wrap(std::string_view text, float px, float max_width) const {
  std::vector<std::string> out;
  if (text.empty()) return out;
  for (auto paragraph : lines_of(text)) {
    std::string line;
    std::size_t start = 0;
    bool first = true;
    // The bound includes the size itself, so an empty paragraph still goes round once and a
    // trailing space yields a last empty word: "a " stays "a " if it fits.
    while (start <= paragraph.size()) {
      std::size_t sp = paragraph.find(' ', start);
      if (sp == std::string_view::npos) sp = paragraph.size();
      const std::string_view word = paragraph.substr(start, sp - start);
      std::string candidate = line;
      if (!first && !line.empty()) candidate += ' ';
      candidate += word;
      // An empty line accepts its word whatever the width, so a word longer than the limit stands
      // whole on its own line instead of being split.
      if (line.empty() || width(candidate, px) <= max_width) {
        line = std::move(candidate);
      } else {
        out.push_back(std::move(line));
        line = std::string(word);
      }
      first = false;
      start = sp + 1;
    }
    out.push_back(std::move(line));
  }
  return out;
}

}  // namespace lumo::testing
