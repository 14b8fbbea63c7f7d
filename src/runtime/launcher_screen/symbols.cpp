/*
 * Splits UTF-8 text into font runs and small bitmap glyphs, then measures, wraps and draws from
 * that same split. parse_symbols makes the pieces, symbols_width adds up their widths,
 * wrap_symbols uses that sum to test whether a word still fits, and symbol_line paints the pieces
 * left to right. GlyphText feeds these with a font size and a glyph pixel size derived from one
 * canvas text size. Pieces hold views into the source text, so that text must outlive them. Two
 * further functions build white images whose shape lies in the alpha channel alone.
 */
#include "runtime/launcher_screen/symbols.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/checked.hpp"

namespace lumo::launcher_screen {
namespace {

// Rows of one bitmap must be equally long, because Glyph::width() reads the first row only.
constexpr std::array<std::string_view, 5> LEFT_GUILLEMET{"..#..#", ".#..#.", "#..#..", ".#..#.", "..#..#"};
constexpr std::array<std::string_view, 5> RIGHT_GUILLEMET{"#..#..", ".#..#.", "..#..#", ".#..#.", "#..#.."};
constexpr std::array<std::string_view, 5> TIMES{"#...#", ".#.#.", "..#..", ".#.#.", "#...#"};
constexpr std::array<std::string_view, 1> MINUS{"#####"};
constexpr std::array<std::string_view, 7> PLUS_MINUS{"..#..", "..#..", "#####", "..#..", "..#..", ".....", "#####"};
constexpr std::array<std::string_view, 1> EN_DASH{"######"};
constexpr std::array<std::string_view, 5> ARROW{"...#..", "....#.", "######", "....#.", "...#.."};
constexpr std::array<std::string_view, 4> SQUARED{"##.", "..#", ".#.", "###"};

// The number is the top row. Top, row count and one shadow row must stay within the 15 rows
// symbol_line guarantees; ± needs 3 + 7 + 1 = 11.
const std::array<Glyph, 8> GLYPHS{{
    {"«", 5, LEFT_GUILLEMET},
    {"»", 5, RIGHT_GUILLEMET},
    {"×", 4, TIMES},
    {"−", 6, MINUS},
    {"±", 3, PLUS_MINUS},
    {"–", 6, EN_DASH},
    {"→", 4, ARROW},
    {"²", 1, SQUARED},
}};

// The byte length of the UTF-8 sequence starting with `lead` (1 for a stray byte).
std::size_t sequence_length(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  // Bytes from 0xF8 up also land here and count as 1, like the continuation bytes 0x80 to 0xBF
  // below, so a scan over malformed text still moves forward.
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Compares the whole sequence, not just its lead byte, which several glyphs share. The pointer
// goes into the static table and stays valid.
const Glyph* glyph_at(std::string_view text, std::size_t at, std::size_t length) {
  const std::string_view c = text.substr(at, length);
  for (const Glyph& g : GLYPHS)
    if (g.character == c) return &g;
  return nullptr;
}

float piece_width(const gfx::Font& font, const Piece& piece, float size, std::uint32_t pixel) {
  if (const auto* run = std::get_if<std::string_view>(&piece)) return font.width(*run, size);
  const Glyph* g = std::get<const Glyph*>(piece);
  // The extra column is the gap after the glyph: × is 5 wide, so at pixel 2 it takes 2 × 6 = 12.
  // symbol_line advances by the same formula, and the two must agree.
  return static_cast<float>(pixel) * static_cast<float>(g->width() + 1);
}

// Copies the pixels of `from` with some alpha onto `to` at (x, y), clipped.
void blit(gfx::Image& to, const gfx::Image& from, std::int64_t x, std::int64_t y) {
  for (std::uint32_t j = 0; j < from.height; ++j) {
    const std::int64_t ty = y + j;
    if (ty < 0 || ty >= to.height) continue;
    for (std::uint32_t i = 0; i < from.width; ++i) {
      const std::int64_t tx = x + i;
      if (tx < 0 || tx >= to.width) continue;
      const std::size_t src = (std::size_t{j} * from.width + i) * 4;
      // Neighbouring images overlap by a few columns; skipping clear pixels keeps them from
      // erasing what the previous piece drew there.
      if (from.rgba[src + 3] == 0) continue;
      const std::size_t dst = (static_cast<std::size_t>(ty) * to.width + static_cast<std::size_t>(tx)) * 4;
      std::copy_n(&from.rgba[src], 4, &to.rgba[dst]);
    }
  }
}

// Fills one glyph pixel as a square of `pixel` image pixels, with the loop bounds cut to the image
// so that each index is in range.
void block(gfx::Image& to, std::int64_t x, std::int64_t y, std::uint32_t pixel, std::array<std::uint8_t, 4> rgba) {
  for (std::int64_t ty = std::max<std::int64_t>(y, 0); ty < std::min<std::int64_t>(y + pixel, to.height); ++ty) {
    for (std::int64_t tx = std::max<std::int64_t>(x, 0); tx < std::min<std::int64_t>(x + pixel, to.width); ++tx) {
      std::copy_n(rgba.begin(), 4,
                  &to.rgba[(static_cast<std::size_t>(ty) * to.width + static_cast<std::size_t>(tx)) * 4]);
    }
  }
}

}  // namespace

std::span<const Glyph> glyph_table() { return GLYPHS; }

std::vector<Piece> parse_symbols(std::string_view text) {
  std::vector<Piece> pieces;
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size();) {
    // A sequence cut off by the end of the text is shortened to the bytes that remain.
    const std::size_t n = std::min(sequence_length(static_cast<unsigned char>(text[i])), text.size() - i);
    if (const Glyph* g = glyph_at(text, i, n)) {
      // Font text gathered since the last glyph goes out first, keeping reading order; adjacent
      // glyphs leave no empty run between them. "2×3" gives "2", ×, "3".
      if (i > run) pieces.emplace_back(text.substr(run, i - run));
      pieces.emplace_back(g);
      run = i + n;
    }
    i += n;
  }
  if (run < text.size()) pieces.emplace_back(text.substr(run));
  return pieces;
}

float symbols_width(const gfx::Font& font, std::string_view text, float size, std::uint32_t pixel) {
  float w = 0.0f;
  for (const Piece& p : parse_symbols(text)) w += piece_width(font, p, size, pixel);
  return w;
}

std::vector<std::string> wrap_symbols(const gfx::Font& font, std::string_view text, float size, std::uint32_t pixel,
                                      float max_width) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view paragraph = text.substr(start, end - start);
    std::string line;
    std::size_t i = 0;
    while (i < paragraph.size()) {
      // A segment: the blanks before a word, then the word.
      const std::size_t word = paragraph.find_first_not_of(' ', i);
      if (word == std::string_view::npos) break;
      const bool after_blank = word > i;
      const std::size_t stop = std::min(paragraph.find(' ', word), paragraph.size());
      const std::string_view segment = paragraph.substr(word, stop - word);
      std::string candidate = line;
      if (after_blank && !line.empty()) candidate += ' ';
      candidate += segment;
      // An empty line takes its word unmeasured, so an overlong word gets a line without an empty
      // one before it.
      if (!line.empty() && symbols_width(font, candidate, size, pixel) > max_width) {
        lines.push_back(std::move(line));
        line = std::string(segment);
      } else {
        line = std::move(candidate);
      }
      i = stop;
    }
    // Pushed even when empty: blank paragraphs, a trailing line feed and an empty text each yield
    // an empty line.
    lines.push_back(std::move(line));
    if (end >= text.size()) break;
    start = end + 1;
  }
  return lines;
}

gfx::Image symbol_line(const gfx::Font& font, std::string_view text, float size, std::uint32_t pixel, gfx::Rgb color) {
  pixel = std::max(pixel, 1u);
  const std::vector<Piece> pieces = parse_symbols(text);
  std::vector<gfx::Image> runs(pieces.size());
  std::vector<std::uint32_t> advances(pieces.size());
  // Advances leave out the last 1 + pixel columns of a run's image, so they are added once here
  // for the final piece.
  std::uint64_t width = 1 + pixel;
  std::uint32_t height = 15 * pixel;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (const auto* run = std::get_if<std::string_view>(&pieces[i])) {
      runs[i] = font.render(*run, size, color);
      // At pixel 2 a run image 23 wide advances 20. The test prevents unsigned wrap-around for
      // very narrow images.
      advances[i] = runs[i].width > pixel + 1 ? runs[i].width - pixel - 1 : 0;
      height = std::max(height, runs[i].height);
    } else {
      advances[i] = pixel * (std::get<const Glyph*>(pieces[i])->width() + 1);
    }
    width += advances[i];
  }
  gfx::Image out;
  out.width = core::saturating_cast<std::uint32_t>(static_cast<double>(width));
  out.height = height;
  out.rgba.assign(std::size_t{out.width} * out.height * 4, 0);
  std::int64_t x = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (std::holds_alternative<std::string_view>(pieces[i])) {
      blit(out, runs[i], x, 0);
    } else {
      const Glyph& g = *std::get<const Glyph*>(pieces[i]);
      const std::int64_t p = pixel;
      // The whole shadow is painted before any ink; in a single pass, a cell's shadow would cover
      // ink already drawn to its lower right.
      for (const bool shadow : {true, false}) {
        for (std::size_t r = 0; r < g.rows.size(); ++r) {
          for (std::size_t c = 0; c < g.rows[r].size(); ++c) {
            if (g.rows[r][c] != '#') continue;
            const std::int64_t gx = x + static_cast<std::int64_t>(c) * p;
            const std::int64_t gy = static_cast<std::int64_t>(g.top + r) * p;
            if (shadow) {
              block(out, gx + p, gy + p, pixel, {0, 0, 0, 255});
            } else {
              block(out, gx, gy, pixel, {color[0], color[1], color[2], 255});
            }
          }
        }
      }
    }
    x += advances[i];
  }
  return out;
}

gfx::Image disc_image(std::uint32_t size, float radius) {
  gfx::Image out{size, size, std::vector<std::uint8_t>(std::size_t{size} * size * 4, 255)};
  for (std::uint32_t j = 0; j < size; ++j) {
    for (std::uint32_t i = 0; i < size; ++i) {
      // Distance from the pixel's centre to (radius, radius), so the disc is centred in the image
      // only when size is twice the radius.
      const float d = std::hypot(static_cast<float>(i) + 0.5f - radius, static_cast<float>(j) + 0.5f - radius);
      // With radius 8, alpha is full up to distance 6.5 and zero from 7.5.
      const float a = std::clamp(radius - 0.5f - d, 0.0f, 1.0f);
      out.rgba[(std::size_t{j} * size + i) * 4 + 3] = core::saturating_cast<std::uint8_t>(std::round(255.0f * a));
    }
  }
  return out;
}

gfx::Image glint_image(std::uint32_t size) {
  gfx::Image out{size, size, std::vector<std::uint8_t>(std::size_t{size} * size * 4, 255)};
  const float c = static_cast<float>(size) / 2.0f;
  for (std::uint32_t j = 0; j < size; ++j) {
    for (std::uint32_t i = 0; i < size; ++i) {
      // Distances are scaled so that 0 is the centre and 1 the edge, making the shape independent
      // of size.
      const float dx = std::fabs(static_cast<float>(i) + 0.5f - c) / c;
      const float dy = std::fabs(static_cast<float>(j) + 0.5f - c) / c;
      // Two crossed arms (each thinner as it goes out) and a round core.
      const float arms = std::max(1.0f - dx - 6.0f * dy, 1.0f - dy - 6.0f * dx);
      const float core = 1.0f - 3.0f * std::hypot(dx, dy);
      // Doubling makes everything at 0.5 or more opaque: on an arm's axis, alpha is full to
      // halfway out, then falls to zero at the edge.
      const float a = std::clamp(std::max(arms, core) * 2.0f, 0.0f, 1.0f);
      out.rgba[(std::size_t{j} * size + i) * 4 + 3] = core::saturating_cast<std::uint8_t>(std::round(255.0f * a));
    }
  }
  return out;
}

namespace {
// The font size the canvas asks its font for at a text pixel size.
float font_size_of(std::uint32_t px) { return std::floor(static_cast<float>(px) * 12.0f / 1.15f); }
}  // namespace

// px serves twice: px 2 gives font size floor(24 / 1.15) = 20 and glyph squares of 2 pixels.
gfx::Image GlyphText::line(std::string_view text, std::uint32_t px, gfx::Rgb color) const {
  return symbol_line(*font_, text, font_size_of(px), px, color);
}

std::vector<std::string> GlyphText::wrap(std::string_view text, std::uint32_t px, float max_width) const {
  // Uses the same size and px as line(), so the widths measured here match what is drawn.
  return wrap_symbols(*font_, text, font_size_of(px), px, max_width);
}

}  // namespace lumo::launcher_screen
