// The sample cartridge's letters: glyphs of DejaVu Sans (the fonts-dejavu-core
// package) rasterised in one bit per pixel with FreeType when the sample is
// written. They make the game's bitmap font, and the pictures and textures of
// the sample draw their letters with the same glyphs at any size.
//
//   data/pack_crv/fd_me.bin, fi_me.bin   the game font: SAMPLE_FONT_HEIGHT rows,
//                                        every printable ASCII character, the
//                                        accented letters and signs of the game's
//                                        text tags, and ☆ ♥ ◀ ▶ under their names
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::test {

inline constexpr std::uint16_t SAMPLE_FONT_HEIGHT = 13;

// One glyph in one bit per pixel: `rows` × `width` values of 0 or 1, row by
// row; `left` and `top` place the first column right of the pen and the
// first row above the baseline; `advance` moves the pen, in whole pixels.
struct GlyphBits {
  int left = 0;
  int top = 0;
  int advance = 0;
  std::uint32_t width = 0;
  std::uint32_t rows = 0;
  std::vector<std::uint8_t> bits;
};

// The glyph of a character at a pixel size (the em square). Throws
// std::runtime_error when the font file cannot be read: a fixture error.
GlyphBits sample_glyph(char32_t c, std::uint32_t pixel_size);
// How far above the baseline the font's tallest letters reach at that size.
int sample_ascent(std::uint32_t pixel_size);

// The two files of the game font.
std::map<std::string, std::vector<std::uint8_t>> sample_font_files();

}  // namespace lumo::test
