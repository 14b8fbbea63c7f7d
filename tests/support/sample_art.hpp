// The sample cartridge's placeholder art: pictures drawn in code (checkers,
// gradients, frames and letters of the sample's font) in the handheld's
// 15-bit colours, and what the cartridge stores them as: TEX0 textures for
// models, CHAR/PALT/SCRN screens for pac archives, tiles for cell banks.
// And the art pass over the sample's maps:
//
//   dress_sample_maps(rom)   every map piece written as the map writer's plain
//                            white square becomes a textured tile: a checker of
//                            two stones, the map's code in letters, and a
//                            gradient border, so that texturing, filtering,
//                            lighting and fog all show on the floor
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/bmd0_writer.hpp"
#include "support/rom_writer.hpp"
#include "support/tex0_writer.hpp"

namespace lumo::test {

// A 15-bit colour from 8-bit channels, opaque (bit 15 set).
constexpr std::uint16_t rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const std::uint32_t r5 = r >> 3U;
  const std::uint32_t g5 = g >> 3U;
  const std::uint32_t b5 = b >> 3U;
  return static_cast<std::uint16_t>(0x8000U | r5 | g5 << 5U | b5 << 10U);
}
inline constexpr std::uint16_t CLEAR = 0;  // a transparent pixel

// A picture of width × height pixels, each a 15-bit colour with bit 15 set
// where it is opaque; drawing is clipped to the picture.
class Canvas {
 public:
  Canvas(std::uint32_t width, std::uint32_t height, std::uint16_t fill = CLEAR);

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  std::uint16_t at(std::uint32_t x, std::uint32_t y) const { return pixels_[std::size_t{y} * width_ + x]; }
  const std::vector<std::uint16_t>& pixels() const { return pixels_; }

  Canvas& fill(int x, int y, int w, int h, std::uint16_t colour);
  Canvas& checker(int x, int y, int w, int h, int cell, std::uint16_t a, std::uint16_t b);
  // From `top` on the first row to `bottom` on the last, per 5-bit channel.
  Canvas& gradient(int x, int y, int w, int h, std::uint16_t top, std::uint16_t bottom);
  Canvas& frame(int x, int y, int w, int h, int thickness, std::uint16_t colour);
  Canvas& disc(int cx, int cy, int radius, std::uint16_t colour);
  // A UTF-8 text at pixel size `size`, its top at y; a black shadow one
  // pixel right and down when `shadow` is set. Gives the text's width.
  int text(int x, int y, std::string_view utf8, std::uint32_t size, std::uint16_t colour, bool shadow = false);
  Canvas& put(const Canvas& other, int x, int y);

 private:
  void set(int x, int y, std::uint16_t colour);

  std::uint32_t width_;
  std::uint32_t height_;
  std::vector<std::uint16_t> pixels_;
};

// The width of a text at a pixel size, as Canvas::text draws it.
int text_width(std::string_view utf8, std::uint32_t size);

// Pictures as palette indices: index 0 is transparent, the colours of all
// the pictures share one palette of at most 256 entries.
struct Indexed {
  std::vector<std::uint16_t> palette;              // entry 0 is unused (black)
  std::vector<std::vector<std::uint8_t>> indices;  // one list per picture, row by row
};
Indexed index_colours(const std::vector<const Canvas*>& pictures);

// A texture of a picture whose sides are powers of two from 8 to 1024:
// direct colour (format 7), or 256 colours (format 4) with its palette.
TextureDesc direct_texture(std::string name, const Canvas& picture);
TextureDesc paletted_texture(std::string name, const Canvas& picture, PaletteDesc& palette);

// Pictures of a pac archive (CHAR, PALT and SCRN entries): each group of
// screens shares one CHAR entry of 8-bit tiles (identical tiles stored once,
// at most 1024), every picture's colours one palette, written under each of
// the palette names. Sides are multiples of 8.
struct PacScreen {
  std::string name;
  Canvas picture;
};
struct PacCharacters {
  std::string name;
  std::vector<PacScreen> screens;
};
struct PacArt {
  std::vector<PacCharacters> groups;
  std::vector<std::string> palettes;
};
std::vector<std::uint8_t> pac_of(const PacArt& art);

// A bank of cells, one per picture (sides multiples of 8; a null picture is
// an empty cell), each made of 8 × 8 objects of 256-colour tiles sharing one
// palette: its RECN (with the cells' names when `labels` are given), RGCN
// and RLCN files.
struct CellBank {
  std::vector<std::uint8_t> ncer;
  std::vector<std::uint8_t> ncgr;
  std::vector<std::uint8_t> nclr;
};
CellBank cell_bank(const std::vector<const Canvas*>& cells, const std::vector<std::string>& labels = {});

// The repeat bits of a material's texture parameter (repeat in s and t).
inline constexpr std::uint32_t TEXTURE_REPEAT = 0x3U << 16U;

// A flat square of side `side` units at y = 0 around the origin, lit from
// above, drawing `texture` (of `texels` × `texels`) `repeats` times across.
ModelDesc textured_floor(std::string name, std::string texture, float side, std::uint32_t texels, int repeats);

// The art pass over the maps (see above).
void dress_sample_maps(RomWriter& rom);

}  // namespace lumo::test
