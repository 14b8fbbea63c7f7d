/*
 * Reads a bank of cells and draws one cell as an RGBA picture. Parsing keeps the attribute words
 * of each object raw; they are decoded only when a cell is drawn, first into position, size and
 * flags, then pixel by pixel into a colour index looked up in the tile data. The mapping read from
 * the bank decides how a tile number becomes a byte offset, so the bank, its tiles and its
 * palettes must belong together for a picture to make sense.
 */
#include "formats/nitro/recn.hpp"

#include <algorithm>
#include <limits>

#include "core/try.hpp"
#include "formats/nitro/frame.hpp"
#include "formats/nitro/labels.hpp"

namespace lumo::formats::nitro {
namespace {

// (width, height) in pixels by shape (square, wide, tall) and size.
constexpr std::uint8_t kObjectSizes[3][4][2] = {
    {{8, 8}, {16, 16}, {32, 32}, {64, 64}},
    {{16, 8}, {32, 8}, {32, 16}, {64, 32}},
    {{8, 16}, {8, 32}, {16, 32}, {32, 64}},
};

// What the composer needs of one object, decoded from its attributes.
struct Placed {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t w = 0;
  std::int32_t h = 0;
  bool double_size = false;
  bool flip_x = false;
  bool flip_y = false;
  bool colours256 = false;
  std::uint32_t tile = 0;
  std::uint32_t palette = 0;

  // The box the object takes in the picture: twice its size when doubled.
  std::int32_t box_w() const { return double_size ? 2 * w : w; }
  std::int32_t box_h() const { return double_size ? 2 * h : h; }
};

Placed place(const CellObject& o) {
  Placed p;
  // Shape has two bits but the table three rows, so 3 is read as tall.
  const unsigned shape = std::min<unsigned>(o.attr0 >> 14u, 2u);
  const unsigned size = o.attr1 >> 14;
  p.w = kObjectSizes[shape][size][0];
  p.h = kObjectSizes[shape][size][1];
  // Flipping the sign bit and subtracting its weight extends the sign: 0x1FF becomes 0xFF, then
  // -1, and 0x100 becomes -256.
  p.x = static_cast<std::int32_t>((o.attr1 & 0x1FFu) ^ 0x100u) - 0x100;  // signed 9-bit
  p.y = static_cast<std::int8_t>(o.attr0 & 0xFFu);
  // Bit 9 means double size only on an affine object, and the two flip bits count only on one that
  // is not affine, where they are not part of the matrix number.
  const bool affine = (o.attr0 & 0x100u) != 0;
  p.double_size = affine && (o.attr0 & 0x200u) != 0;
  p.flip_x = !affine && (o.attr1 & 0x1000u) != 0;
  p.flip_y = !affine && (o.attr1 & 0x2000u) != 0;
  p.colours256 = (o.attr0 & 0x2000u) != 0;
  p.tile = o.attr2 & 0x3FFu;
  p.palette = o.attr2 >> 12;
  return p;
}

// The colour value of source pixel (sx, sy) of an object, 0 when the byte lies
// past the character data.
std::uint32_t source_value(const Placed& p, std::uint32_t mapping, std::span<const std::uint8_t> data, std::uint64_t sx,
                           std::uint64_t sy) {
  const std::uint64_t tx = sx / 8, ty = sy / 8;
  std::uint64_t tile_at = 0;
  // The tile number counts units of 32 << mapping bytes, and the object's own tiles follow row by
  // row. For mapping 1, tile 3 and a 16-pixel-wide object of 16 colours, pixel (9, 8) lies in tile
  // (1, 1): 3 * 64 + (2 * 1 + 1) * 32 = 288.
  if (mapping <= 3) {
    const unsigned shift = p.colours256 ? 6 : 5;
    tile_at = (std::uint64_t{p.tile} << (mapping + 5)) + (((static_cast<std::uint64_t>(p.w) / 8) * ty + tx) << shift);
  } else if (p.colours256) {
    // A 256-colour tile fills two 32-byte units, hence `2 * tx`, while a sheet row stays 32 units,
    // or 1024 bytes, long.
    tile_at = (p.tile + 32 * ty + 2 * tx) * 32;
  } else {
    tile_at = (p.tile + 32 * ty + tx) * 32;
  }
  const std::uint64_t pixel = (sy % 8) * 8 + sx % 8;
  if (p.colours256) {
    const std::uint64_t at = tile_at + pixel;
    return at < data.size() ? data[at] : 0;
  }
  const std::uint64_t at = tile_at + pixel / 2;
  const std::uint8_t byte = at < data.size() ? data[at] : 0;
  // Two pixels share a byte, the left one in the low half.
  return (pixel % 2 == 0) ? (byte & 0x0Fu) : (byte >> 4);
}

}  // namespace

std::optional<CellImage> Recn::cell_image(std::size_t cell, const Rgcn& graphics, const Rlcn& palettes) const {
  if (cell >= cells.size()) return std::nullopt;
  std::vector<Placed> objects;
  for (const auto& o : cells[cell].objects) objects.push_back(place(o));

  // The picture spans every object's whole box: its right edge is the largest
  // x + box width over the objects (not the largest x plus some box width), so
  // no object can reach past it.
  CellImage image;
  // These zeros serve a cell without objects, which gives a 0 × 0 picture rather than `nullopt`.
  // Otherwise the extremes below replace them, so that the anchor does not stretch the box.
  std::int32_t min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  if (!objects.empty()) {
    min_x = min_y = std::numeric_limits<std::int32_t>::max();
    max_x = max_y = std::numeric_limits<std::int32_t>::min();
    for (const auto& p : objects) {
      min_x = std::min(min_x, p.x);
      min_y = std::min(min_y, p.y);
      max_x = std::max(max_x, p.x + p.box_w());
      max_y = std::max(max_y, p.y + p.box_h());
    }
  }
  image.width = static_cast<std::uint32_t>(max_x - min_x);
  image.height = static_cast<std::uint32_t>(max_y - min_y);
  // An object at x -8 puts the anchor at column 8. The origin turns negative when all objects lie
  // to the right of the anchor.
  image.origin_x = -min_x;
  image.origin_y = -min_y;
  image.rgba.assign(std::uint64_t{image.width} * image.height * 4, 0);

  for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
    const Placed& p = *it;
    // The object's palette number selects a 256-colour palette only when the palettes are
    // extended; otherwise palette 0 serves all such objects.
    const auto colours =
        p.colours256 ? palettes.palette(palettes.extended ? p.palette : 0, 256) : palettes.palette(p.palette, 16);
    // A doubled object keeps its own size and is centred in its box: at 32 pixels wide in a box of
    // 64, it starts 16 pixels in.
    const std::int32_t left = p.x + (p.double_size ? p.w / 2 : 0) - min_x;
    const std::int32_t top = p.y + (p.double_size ? p.h / 2 : 0) - min_y;
    for (std::int32_t r = 0; r < p.h; ++r) {
      const std::int32_t sy = p.flip_y ? p.h - 1 - r : r;
      for (std::int32_t c = 0; c < p.w; ++c) {
        const std::int32_t sx = p.flip_x ? p.w - 1 - c : c;
        const std::uint32_t v =
            source_value(p, mapping, graphics.data, static_cast<std::uint64_t>(sx), static_cast<std::uint64_t>(sy));
        // Index 0 is transparent and must leave whatever an object drawn earlier put there.
        if (v == 0) continue;
        const Rgba rgba = expand_colour(colours[v]);
        const auto at = (static_cast<std::uint64_t>(top + r) * image.width + static_cast<std::uint64_t>(left + c)) * 4;
        std::copy(rgba.begin(), rgba.end(), image.rgba.begin() + static_cast<std::ptrdiff_t>(at));
      }
    }
  }
  return image;
}

namespace recn {

Read<Recn> parse(Bytes data) {
  LUMO_TRY_ASSIGN(const Bytes block, find_block(data, "RECN", "KBEC"));
  LUMO_TRY_ASSIGN(const std::uint16_t count, read_u16(block, 0x08));
  LUMO_TRY_ASSIGN(const std::uint16_t kind, read_u16(block, 0x0A));
  const bool extended = kind == 1;
  const std::uint64_t record = extended ? 16 : 8;
  LUMO_TRY_ASSIGN(const std::uint32_t table_offset, read_u32(block, 0x0C));
  const std::uint64_t table = std::uint64_t{table_offset} + 8;
  // Offsets in the file count from 0x08. With a table offset of 0x18 and 3 records of 8 bytes, the
  // table starts at 0x20 and the objects at 0x38.
  const std::uint64_t area = table + count * record;

  Recn out;
  std::uint64_t total = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t at = table + i * record;
    Cell cell;
    LUMO_TRY_ASSIGN(const std::uint16_t objects, read_u16(block, at));
    LUMO_TRY_ASSIGN(const std::uint32_t first, read_u32(block, at + 4));
    if (extended) {
      std::array<std::int16_t, 4> bounds{};
      // The maxima come first in the file, so this order puts the minima first in `bounds`.
      const std::uint64_t fields[] = {0x0C, 0x0E, 0x08, 0x0A};
      for (std::size_t k = 0; k < 4; ++k) {
        LUMO_TRY_ASSIGN(bounds[k], read_i16(block, at + fields[k]));
      }
      cell.bounds = bounds;
    }
    total += objects;
    // Tested before this cell's objects are read, and counting shared runs once per cell that
    // names them.
    if (total > kMaxBankObjects) return invalid("RECN : plus de {} objets", kMaxBankObjects);
    for (std::uint64_t k = 0; k < objects; ++k) {
      const std::uint64_t o = area + first + 6 * k;
      CellObject object;
      LUMO_TRY_ASSIGN(object.attr0, read_u16(block, o));
      LUMO_TRY_ASSIGN(object.attr1, read_u16(block, o + 2));
      LUMO_TRY_ASSIGN(object.attr2, read_u16(block, o + 4));
      cell.objects.push_back(object);
    }
    LUMO_TRY_ASSIGN(cell.attributes, read_u16(block, at + 2));
    out.cells.push_back(std::move(cell));
  }

  LUMO_TRY_ASSIGN(const auto names, optional_block(data, "LBAL"));
  if (names) out.labels = labels(*names);
  LUMO_TRY_ASSIGN(out.mapping, read_u32(block, 0x10));
  return out;
}

}  // namespace recn

}  // namespace lumo::formats::nitro
