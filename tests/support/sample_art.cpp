/*
 * Draws pictures pixel by pixel and packs them as textures, tiled screens and cell banks, then
 * uses the same tools to repaint the plain floors held by a RomWriter. All drawing ends in
 * Canvas::set, which does the clipping. The paletted outputs go through index_colours, called once
 * for all the pictures that share a palette, while direct_texture keeps the 16-bit pixels.
 * dress_sample_maps edits the writer's file list in place, so it has to run after the map files
 * are added and before build(). A bad texture side or too many colours or tiles ends in
 * std::invalid_argument.
 */
#include "support/sample_art.hpp"

#include <algorithm>
#include <bit>
#include <map>
#include <stdexcept>

#include "core/utf8.hpp"
#include "support/gx_writer.hpp"
#include "support/map_writer.hpp"
#include "support/nitro_2d_writer.hpp"
#include "support/nitro_writer.hpp"
#include "support/pac_writer.hpp"
#include "support/sample_font.hpp"

namespace lumo::test {
namespace {

std::array<int, 3> channels(std::uint16_t c) { return {c & 0x1F, (c >> 5) & 0x1F, (c >> 10) & 0x1F}; }

// Packs 5-bit channels with red lowest and bit 15 set, so the result is always opaque. The clamps
// keep an out-of-range channel from spilling into its neighbour's bits.
std::uint16_t from_channels(int r, int g, int b) {
  return static_cast<std::uint16_t>(0x8000 | std::clamp(r, 0, 31) | std::clamp(g, 0, 31) << 5 |
                                    std::clamp(b, 0, 31) << 10);
}

// The code is the side's power of two less 3: 8 gives 0, 64 gives 3 and 1024 gives 7.
std::uint8_t size_code(std::uint32_t side) {
  if (side < 8 || side > 1024 || !std::has_single_bit(side))
    throw std::invalid_argument("texture de l'exemple : côté " + std::to_string(side));
  return static_cast<std::uint8_t>(std::countr_zero(side) - 3);
}

}  // namespace

Canvas::Canvas(std::uint32_t width, std::uint32_t height, std::uint16_t fill)
    : width_(width), height_(height), pixels_(std::size_t{width} * height, fill) {}

// Coordinates are signed so that shapes may start left of or above the picture; the negative test
// comes first because the casts to size_t below would turn -1 into a huge index.
void Canvas::set(int x, int y, std::uint16_t colour) {
  if (x < 0 || y < 0 || x >= static_cast<int>(width_) || y >= static_cast<int>(height_)) return;
  pixels_[static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(x)] = colour;
}

Canvas& Canvas::fill(int x, int y, int w, int h, std::uint16_t colour) {
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) set(i, j, colour);
  return *this;
}

// Cells are counted from the rectangle's own corner, not the picture's, so the top left cell has
// colour `a` wherever the rectangle lies. `cell` must not be 0, as it divides.
Canvas& Canvas::checker(int x, int y, int w, int h, int cell, std::uint16_t a, std::uint16_t b) {
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) set(x + i, y + j, ((i / cell + j / cell) % 2 == 0) ? a : b);
  return *this;
}

Canvas& Canvas::gradient(int x, int y, int w, int h, std::uint16_t top, std::uint16_t bottom) {
  const auto t = channels(top);
  const auto b = channels(bottom);
  for (int j = 0; j < h; ++j) {
    // The last row is h - 1, so dividing by it makes that row exactly `bottom`. A single row would
    // divide by 0; with 1 instead it is simply `top`.
    const int d = std::max(h - 1, 1);
    // Adding d / 2 rounds to nearest. From 0 to 31 over three rows, d is 2 and the middle row is
    // (0 + 31 + 1) / 2 = 16.
    const auto mix = [&](std::size_t k) { return (t[k] * (d - j) + b[k] * j + d / 2) / d; };
    fill(x, y + j, w, 1, from_channels(mix(0), mix(1), mix(2)));
  }
  return *this;
}

Canvas& Canvas::frame(int x, int y, int w, int h, int thickness, std::uint16_t colour) {
  fill(x, y, w, thickness, colour);
  fill(x, y + h - thickness, w, thickness, colour);
  fill(x, y, thickness, h, colour);
  fill(x + w - thickness, y, thickness, h, colour);
  return *this;
}

// Covers 2 * radius + 1 pixels across, centre included, so a radius of 0 still draws one pixel.
Canvas& Canvas::disc(int cx, int cy, int radius, std::uint16_t colour) {
  for (int j = -radius; j <= radius; ++j)
    for (int i = -radius; i <= radius; ++i)
      if (i * i + j * j <= radius * radius) set(cx + i, cy + j, colour);
  return *this;
}

// Pass 0 draws the whole shadow and pass 1 the letters. Finishing the shadow first keeps one
// letter's shadow from covering the letter before it. The width returned is the sum of the
// advances and leaves out the shadow's extra pixel.
int Canvas::text(int x, int y, std::string_view utf8, std::uint32_t size, std::uint16_t colour, bool shadow) {
  const int baseline = y + sample_ascent(size);
  for (const int pass : {0, 1}) {
    if (pass == 0 && !shadow) continue;
    const int d = pass == 0 ? 1 : 0;
    int pen = x;
    for (const char32_t c : core::code_points(utf8)) {
      const GlyphBits g = sample_glyph(c, size);
      for (std::uint32_t r = 0; r < g.rows; ++r)
        for (std::uint32_t k = 0; k < g.width; ++k)
          if (g.bits[std::size_t{r} * g.width + k] != 0)
            set(pen + g.left + static_cast<int>(k) + d, baseline - g.top + static_cast<int>(r) + d,
                pass == 0 ? rgb(0, 0, 0) : colour);
      pen += g.advance;
    }
  }
  return text_width(utf8, size);
}

// Adds up the same advances that move the pen in Canvas::text, so a caller can centre or fit a
// text before drawing it.
int text_width(std::string_view utf8, std::uint32_t size) {
  int width = 0;
  for (const char32_t c : core::code_points(utf8)) width += sample_glyph(c, size).advance;
  return width;
}

// Transparent pixels of `other` are skipped, so what is already drawn shows through them.
Canvas& Canvas::put(const Canvas& other, int x, int y) {
  for (std::uint32_t j = 0; j < other.height(); ++j)
    for (std::uint32_t i = 0; i < other.width(); ++i)
      if (const std::uint16_t c = other.at(i, j); (c & 0x8000) != 0)
        set(x + static_cast<int>(i), y + static_cast<int>(j), c);
  return *this;
}

// Colours are numbered in order of first appearance across all pictures. Opaque black gets an
// entry of its own, apart from the transparent entry 0, because the map is keyed on the pixel with
// bit 15 still set.
Indexed index_colours(const std::vector<const Canvas*>& pictures) {
  Indexed out;
  out.palette = {0};
  std::map<std::uint16_t, std::uint8_t> index;
  for (const Canvas* p : pictures) {
    std::vector<std::uint8_t> image;
    image.reserve(p->pixels().size());
    for (const std::uint16_t c : p->pixels()) {
      if ((c & 0x8000) == 0) {
        image.push_back(0);
        continue;
      }
      // The palette's size before the insertion is the new colour's index: the first colour gets
      // 1, the 255th gets 255. For one more, the cast wraps 256 to 0, which would mean
      // transparent; the check below throws before that index is used.
      auto [it, added] = index.try_emplace(c, static_cast<std::uint8_t>(out.palette.size()));
      if (added) {
        if (out.palette.size() == 256) throw std::invalid_argument("image de l'exemple : plus de 255 couleurs");
        out.palette.push_back(static_cast<std::uint16_t>(c & 0x7FFF));
      }
      image.push_back(it->second);
    }
    out.indices.push_back(std::move(image));
  }
  return out;
}

TextureDesc direct_texture(std::string name, const Canvas& picture) {
  TextureDesc t{.name = std::move(name),
                .format = 7,
                .width_code = size_code(picture.width()),
                .height_code = size_code(picture.height())};
  t.texels.reserve(2 * picture.pixels().size());
  for (const std::uint16_t c : picture.pixels()) {
    // Low byte first, so bit 15, the opaque flag, lands in the top bit of the second byte.
    t.texels.push_back(static_cast<std::uint8_t>(c));
    t.texels.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return t;
}

// `palette` is an output: its colours are replaced by the picture's own, entry 0 included, and the
// texels index into it. The caller has to store the two together.
TextureDesc paletted_texture(std::string name, const Canvas& picture, PaletteDesc& palette) {
  const Indexed indexed = index_colours({&picture});
  palette.colors = indexed.palette;
  TextureDesc t{.name = std::move(name),
                .format = 4,
                .width_code = size_code(picture.width()),
                .height_code = size_code(picture.height()),
                .color0_transparent = true};
  t.texels = indexed.indices.front();
  return t;
}

ModelDesc textured_floor(std::string name, std::string texture, float side, std::uint32_t texels, int repeats) {
  ModelDesc m;
  m.name = std::move(name);
  m.nodes = {NodeDesc{.name = "root"}};
  m.inverse_binds = {inverse_translation(0, 0, 0)};
  m.render_commands = {0x06, 0, 0, 0, 0x04, 0, 0x05, 0, 0x01};
  // Positions are fixed point with 4096 to the unit: a side of 4 gives corners at 8192. The side
  // must stay below 16, since 16 would give 32768, one more than int16_t holds.
  const auto h = static_cast<std::int16_t>(side / 2.0F * 4096.0F);
  // Texture coordinates are in sixteenths of a texel: 64 texels repeated twice give 2048. texels *
  // repeats must stay below 2048 to fit int16_t.
  const auto uv = static_cast<std::int16_t>(16 * static_cast<int>(texels) * repeats);
  GxWriter list;
  list.begin(0).normal(0, 511, 0).color(31, 31, 31);
  const auto corner = [&](std::int16_t x, std::int16_t z, std::int16_t s, std::int16_t t) {
    list.texcoord(s, t).vtx16(x, 0, z);
  };
  // Two triangles share the diagonal from (-h, -h) to (h, h) and are wound the same way;
  // reordering the corners of one would turn it to face the other side. s grows with x and t with
  // z.
  corner(-h, -h, 0, 0);
  corner(-h, h, 0, uv);
  corner(h, h, uv, uv);
  corner(-h, -h, 0, 0);
  corner(h, h, uv, uv);
  corner(h, -h, uv, 0);
  list.end();
  m.shapes = {ShapeDesc{.name = "quad", .display_list = list.build()}};
  m.materials = {MaterialDesc{.name = "floor",
                              .diffuse_ambient = 0x7FFF,
                              .polygon_attr = (31U << 16) | 0xC0U,
                              .teximage_param = TEXTURE_REPEAT,
                              .width = static_cast<std::uint16_t>(texels),
                              .height = static_cast<std::uint16_t>(texels)}};
  m.textures = {BindingDesc{.name = std::move(texture), .materials = {0}}};
  return m;
}

namespace {

// One 8 × 8 tile of indices.
using Tile = std::array<std::uint8_t, 64>;

}  // namespace

// The archive's entries: one palette of the colours of every picture, for
// each character group its tiles (8 bits a pixel, identical tiles stored
// once) and the screens that map them.
std::vector<std::uint8_t> pac_of(const PacArt& art) {
  // The pictures are gathered in the same group and screen order as the loop below, which finds
  // each one's indices by the running counter `picture`. Changing one order without the other
  // would pair screens with the wrong pixels.
  std::vector<const Canvas*> all;
  for (const PacCharacters& g : art.groups)
    for (const PacScreen& s : g.screens) all.push_back(&s.picture);
  const Indexed indexed = index_colours(all);
  std::vector<std::uint16_t> colours = indexed.palette;
  colours.resize(256, 0);
  PacWriter pac;
  std::size_t picture = 0;
  for (const PacCharacters& g : art.groups) {
    // Tile numbers start again at 0 for each group, since each group has its own character entry.
    std::map<Tile, std::uint16_t> numbers;
    std::vector<std::uint8_t> tiles;
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> screens;
    for (const PacScreen& s : g.screens) {
      const std::vector<std::uint8_t>& pixels = indexed.indices[picture++];
      const std::uint32_t tw = s.picture.width() / 8;
      const std::uint32_t th = s.picture.height() / 8;
      std::vector<std::uint16_t> map;
      for (std::uint32_t ty = 0; ty < th; ++ty) {
        for (std::uint32_t tx = 0; tx < tw; ++tx) {
          Tile t{};
          for (std::uint32_t r = 0; r < 8; ++r)
            for (std::uint32_t k = 0; k < 8; ++k)
              t[r * 8 + k] = pixels[(std::size_t{ty} * 8 + r) * s.picture.width() + tx * 8 + k];
          // A new tile's number is the count of distinct tiles before it, and its 64 bytes are
          // appended at once, so tile n starts at byte 64 * n. Tiles A, B, A give the map 0, 1, 0
          // and 128 bytes. Mirrored tiles count as different.
          auto [it, added] = numbers.try_emplace(t, static_cast<std::uint16_t>(numbers.size()));
          if (added) tiles.insert(tiles.end(), t.begin(), t.end());
          map.push_back(it->second);
        }
      }
      // The count runs over all the group's screens so far. A screen entry has ten bits for the
      // tile number, so 1023 is the highest that can be named.
      if (numbers.size() > 1024) throw std::invalid_argument("écran de l'exemple : plus de 1024 tuiles dans " + g.name);
      screens.emplace_back(s.name, scrn_block(static_cast<std::uint16_t>(tw), static_cast<std::uint16_t>(th), map));
    }
    // A declared count of tiles × 1 with 64 bytes each: the reader takes 8 bits a pixel.
    pac.entry(g.name + ".NCGR", char_block(static_cast<std::uint16_t>(numbers.size()), 1, tiles));
    // The screens were held back until here because the group's tile block, written before them,
    // is complete only after the last screen is cut up.
    for (const auto& [name, block] : screens) pac.entry(name + ".NSCR", block);
  }
  for (const std::string& p : art.palettes) pac.entry(p + ".NCLR", palt_block(colours));
  return pac.build();
}

CellBank cell_bank(const std::vector<const Canvas*>& cells, const std::vector<std::string>& labels) {
  // Null pictures are left out here, so `picture` below advances only for cells that have one.
  std::vector<const Canvas*> drawn;
  for (const Canvas* c : cells)
    if (c != nullptr) drawn.push_back(c);
  const Indexed indexed = index_colours(drawn);
  KbecFields bank;
  std::vector<std::uint8_t> tiles;
  std::size_t picture = 0;
  for (const Canvas* c : cells) {
    CellDesc cell;
    if (c != nullptr) {
      const std::vector<std::uint8_t>& pixels = indexed.indices[picture++];
      for (std::uint32_t ty = 0; ty < c->height() / 8; ++ty) {
        for (std::uint32_t tx = 0; tx < c->width() / 8; ++tx) {
          // One-dimensional mapping counts tiles in 32-byte units: an 8-bit tile takes two.
          const auto number = static_cast<std::uint16_t>(tiles.size() / 32);
          // `number` was taken before these 64 bytes are added, so it points at this tile's start:
          // the first tile gets 0, the second 64 / 32 = 2. Unlike in pac_of, equal tiles are
          // stored again.
          for (std::uint32_t r = 0; r < 8; ++r)
            for (std::uint32_t k = 0; k < 8; ++k)
              tiles.push_back(pixels[(std::size_t{ty} * 8 + r) * c->width() + tx * 8 + k]);
          Obj o = object_at(static_cast<int>(8 * tx), static_cast<int>(8 * ty), 0, 0, number);
          o[0] = static_cast<std::uint16_t>(o[0] | 0x2000);  // 256 colours
          cell.objects.push_back(o);
        }
      }
    }
    // An empty cell is added too, so that a cell's number stays its position in `cells`.
    bank.cells.push_back(cell);
  }
  std::vector<std::uint16_t> colours = indexed.palette;
  colours.resize(256, 0);
  std::vector<std::vector<std::uint8_t>> blocks{kbec_block(bank)};
  if (!labels.empty()) blocks.push_back(lbal_block(labels));
  return {nitro_2d_file("RECN", blocks),
          nitro_2d_file(
              "RGCN",
              {rahc_block(
                  {.height = 1, .width = static_cast<std::uint16_t>(tiles.size() / 64), .depth = 4, .data = tiles})}),
          nitro_2d_file("RLCN", {ttlp_block({.depth = 4, .colours = colours})})};
}

void dress_sample_maps(RomWriter& rom) {
  // The plain square, and the wider floors of the village, its house and
  // the field (grown 4 and 8 units each way), which repeat their art.
  const std::vector<std::pair<ByteVec, float>> plains{
      {bmd0_file({flat_model()}), 2.0F}, {bmd0_file({flat_model(4.0F)}), 4.0F}, {bmd0_file({flat_model(8.0F)}), 8.0F}};
  constexpr std::uint32_t kTexels = 64;
  for (auto& [path, bytes] : rom.added_files()) {
    if (!path.starts_with("data/map/") || !path.ends_with(".nsbmd")) continue;
    // A plain floor is known by its exact bytes, and the matching entry also gives its half width.
    // A map piece with other content is left as it is.
    const auto plain = std::find_if(plains.begin(), plains.end(), [&](const auto& p) { return p.first == bytes; });
    if (plain == plains.end()) continue;
    const float half = plain->second;
    const std::size_t folder = path.find(".amdj/");
    if (folder == std::string::npos) continue;
    // "data/map/" is nine characters long: in "data/map/R01.amdj/x.nsbmd" the folder mark is at
    // 12, so the code is the 3 characters from 9, "R01".
    const std::string code = path.substr(9, folder - 9);
    // Two stones and a border of the map's own hue, so that maps differ.
    std::uint32_t hash = 2166136261U;
    // A 32-bit FNV-1a hash, relying on unsigned wrap-around. The same code gives the same colours
    // on every run, and the cast keeps a negative char from being sign-extended.
    for (const char c : code) hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619U;
    // Adds 0 to 63 to the base, so the highest base used, 150, reaches 213 and fits a byte. Both
    // stones use the same shifts, which makes the dark one 40 lower in each channel.
    const auto hue = [&](unsigned shift, unsigned base) {
      return static_cast<std::uint8_t>(base + ((hash >> shift) & 0x3FU));
    };
    Canvas art(kTexels, kTexels);
    art.checker(0, 0, 64, 64, 8, rgb(hue(0, 150), hue(6, 150), hue(12, 140)),
                rgb(hue(0, 110), hue(6, 110), hue(12, 100)));
    art.frame(0, 0, 64, 64, 3, rgb(hue(18, 60), hue(24, 40), 40));
    // The code on a plate along the far edge, clear of where the characters
    // stand, at the largest size that fits the tile.
    std::uint32_t size = 16;
    while (size > 8 && text_width(code, size) > 56) size -= 2;
    // The size loop stops at 8 even if the text is still wider than 56; what runs off the picture
    // is clipped. For a width of 40 the plate starts at 32 - 20 - 2 = 10 and the text at 12.
    const int w = text_width(code, size);
    art.fill(32 - w / 2 - 2, 4, w + 4, static_cast<int>(size) + 2, rgb(40, 36, 32));
    art.text(32 - w / 2, 4, code, size, rgb(250, 230, 120));
    // The model's binding and the stored texture must carry this same name, as the name is what
    // links them.
    const std::string texture = "floor_" + code;
    // The square is 4 units wide for every floor, and only the repeats follow the real size:
    // halves of 2, 4 and 8 give 1, 2 and 4. A side of 16 would not fit the vertex range of
    // textured_floor.
    const ModelDesc square = textured_floor("floor", texture, 4.0F, kTexels, static_cast<int>(half / 2.0F));
    // `bytes` refers to the writer's own entry, so this replaces the file's content while its path
    // and place in the list stay the same.
    bytes =
        bmd0_file({half == 2.0F ? square : grown(square, half)}, {tex0_section({direct_texture(texture, art)}, {})});
  }
}

}  // namespace lumo::test
