// Texts with the few characters the game's bitmap font lacks (« » × − ± – →
// ²): they are cut into runs of font text and small pixel glyphs of our own,
// measured, wrapped and rendered into one image per line. Also the soft white
// disc the key diagrams draw with.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "runtime/gfx/canvas.hpp"
#include "runtime/gfx/font.hpp"
#include "runtime/gfx/image.hpp"

namespace lumo::launcher_screen {

// A glyph: the character it stands for, its top row in font pixels from the
// top of a 15-pixel line, and its rows of "#" (ink) and "." (empty).
struct Glyph {
  std::string_view character;
  std::uint32_t top = 0;
  std::span<const std::string_view> rows;
  std::uint32_t width() const { return rows.empty() ? 0 : static_cast<std::uint32_t>(rows.front().size()); }
};

std::span<const Glyph> glyph_table();

// A piece of a text: a run of font text, or a glyph of the table.
using Piece = std::variant<std::string_view, const Glyph*>;

std::vector<Piece> parse_symbols(std::string_view text);

// The width of a text in font units: runs by the font at `size`, a glyph
// `pixel` × (its width + 1).
float symbols_width(const gfx::Font& font, std::string_view text, float size, std::uint32_t pixel);

// The text cut into lines no wider than `max_width`: at line feeds, and
// between words. A word wider than the limit stays alone on its line.
std::vector<std::string> wrap_symbols(const gfx::Font& font, std::string_view text, float size, std::uint32_t pixel,
                                      float max_width);

// One line rendered: font runs and glyphs (with a black shadow one glyph
// pixel right and down) side by side on a transparent image.
gfx::Image symbol_line(const gfx::Font& font, std::string_view text, float size, std::uint32_t pixel, gfx::Rgb color);

// A white disc of `size` × `size` pixels with a soft one-pixel edge.
gfx::Image disc_image(std::uint32_t size, float radius);
// A white four-pointed star filling a square of `size` pixels, its arms
// thinning to the edges and its centre soft, on transparency.
gfx::Image glint_image(std::uint32_t size);

// The canvas's layout of texts with these glyphs, over the screen's font.
class GlyphText final : public gfx::SymbolText {
 public:
  explicit GlyphText(const gfx::Font& font) : font_(&font) {}
  void set_font(const gfx::Font& font) { font_ = &font; }
  gfx::Image line(std::string_view text, std::uint32_t px, gfx::Rgb color) const override;
  std::vector<std::string> wrap(std::string_view text, std::uint32_t px, float max_width) const override;

 private:
  const gfx::Font* font_;
};

}  // namespace lumo::launcher_screen
