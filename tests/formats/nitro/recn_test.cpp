/*
 * Checks the RECN cell bank reader and the drawing of a cell into an RGBA picture. Parsing is
 * tested on files from the test writers, with faults placed by cutting the KBEC block or writing
 * its header by hand. Drawing is tested on banks filled in directly, with tile bytes and a palette
 * chosen so that a few probed pixels reveal which tile, pixel and palette slot were used. A last
 * test runs parsed graphics, palettes and cells together.
 */
#include "formats/nitro/recn.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/byte_writer.hpp"
#include "support/nitro_2d_writer.hpp"
#include "support/nitro_writer.hpp"
#include "support/prefixes.hpp"

namespace lumo::formats::nitro {
namespace {

using test::CellDesc;
using test::nitro_2d_file;
using test::nitro_section;
using test::Obj;
using test::object_at;
using Buffer = std::vector<std::uint8_t>;

TEST(Recn, ReadsCellsObjectsAndNames) {
  const Obj a = {0x1234, 0x5678, 0x9ABC}, b = {1, 2, 3}, c = {4, 5, 6};
  const auto file = nitro_2d_file(
      "RECN", {test::kbec_block({.cells = {{.objects = {a, b}, .attributes = 7, .extra = {10, 20, -30, -40}},
                                           {.objects = {c}, .attributes = 8}},
                                 .kind = 1,
                                 .mapping = 5}),
               test::lbal_block({"first", "second"})});
  const auto r = recn::parse(file).value();
  ASSERT_EQ(r.cells.size(), 2u);
  EXPECT_EQ(r.cells[0].objects, (std::vector<CellObject>{{0x1234, 0x5678, 0x9ABC}, {1, 2, 3}}));
  EXPECT_EQ(r.cells[1].objects, (std::vector<CellObject>{{4, 5, 6}}));
  // The attribute word belongs to the cell as a whole and is kept apart from the three words of
  // its objects.
  EXPECT_EQ(r.cells[0].attributes, 7u);
  EXPECT_EQ(r.cells[1].attributes, 8u);
  // Stored at 0x08, 0x0A, 0x0C, 0x0E as x max, y max, x min, y min.
  EXPECT_EQ(r.cells[0].bounds, (std::array<std::int16_t, 4>{-30, -40, 10, 20}));
  EXPECT_EQ(r.mapping, 5u);
  EXPECT_EQ(r.labels, (std::vector<std::string>{"first", "second"}));
  test::expect_prefixes_fail(file, [](Bytes d) { return recn::parse(d); });

  // Records of these kinds carry no bounds and are shorter. Reading the second cell's object
  // correctly shows that the step between records follows the kind.
  for (const std::uint16_t kind : {std::uint16_t{0}, std::uint16_t{2}}) {
    const auto plain =
        recn::parse(
            nitro_2d_file("RECN", {test::kbec_block({.cells = {{.objects = {a}}, {.objects = {c}}}, .kind = kind})}))
            .value();
    ASSERT_EQ(plain.cells.size(), 2u) << kind;
    EXPECT_FALSE(plain.cells[0].bounds.has_value()) << kind;
    EXPECT_EQ(plain.cells[1].objects, (std::vector<CellObject>{{4, 5, 6}})) << kind;
    EXPECT_TRUE(plain.labels.empty());
  }
}

TEST(Recn, Errors) {
  const auto kbec = test::kbec_block({.cells = {{.objects = {{1, 2, 3}}}}});
  // Keeps the first n bytes of a valid body under a fresh header, so the block's size field agrees
  // with the cut. The expected offsets include that 8-byte header: body(1) is a block of 9 bytes.
  const auto body = [&](std::size_t n) {
    return nitro_2d_file(
        "RECN", {nitro_section("KBEC", Buffer(kbec.begin() + 8, kbec.begin() + 8 + static_cast<std::ptrdiff_t>(n)))});
  };
  // A header of `cells` cells at table offset 0x18 with nothing after it.
  const auto header_only = [](std::uint16_t cells, std::size_t extra) {
    test::ByteWriter w;
    // The six fields take 0x18 bytes, so the table follows at once. With 8 extra bytes the first
    // of two records is all zeros, a cell without objects, and the second would begin at 0x28, the
    // block's end.
    w.u16(cells).u16(0).u32(0x18).u32(0).u32(0).u32(0).u32(0);
    w.fill(extra);
    return nitro_2d_file("RECN", {nitro_section("KBEC", w.data())});
  };
  // 17 cells that each list the same 65535 objects: more than the bank may hold.
  const auto shared = [] {
    test::ByteWriter w;
    w.u16(17).u16(0).u32(0x18).u32(0).u32(0).u32(0).u32(0);
    // Object offset 0 points just behind the cell table, where a single run of 65535 six-byte
    // objects lies, so each cell is valid alone. Sixteen cells would give 1,048,560 objects and
    // stay under the limit of 1,048,576; the seventeenth goes over it.
    for (int i = 0; i < 17; ++i) w.u16(0xFFFF).u16(0).u32(0);
    w.fill(6 * 0xFFFF);
    return nitro_2d_file("RECN", {nitro_section("KBEC", w.data())});
  }();
  // Offsets count from the block's start, with the table at 0x20. A record holds two halfwords and
  // then the object offset at +4, hence 0x24; the object at 0x28 has its third word at 0x2C. The
  // mapping at 16 is reported missing when there are no cells to read first.
  const struct Case {
    std::string what;
    Buffer file;
    ReadError error;
  } cases[] = {
      {"other magic", nitro_2d_file("RGCN", {kbec}), ReadError::invalid("signature RECN absente")},
      {"no cell block", nitro_2d_file("RECN", {test::lbal_block({})}), ReadError::invalid("RECN : bloc KBEC absent")},
      {"no cell count", body(1), ReadError::out_of_bounds(8, 2, 9)},
      {"no record kind", body(3), ReadError::out_of_bounds(10, 2, 11)},
      {"no table offset", body(7), ReadError::out_of_bounds(12, 4, 15)},
      {"cell record cut", body(0x18 + 5), ReadError::out_of_bounds(0x24, 4, 0x25)},
      {"object cut", body(0x18 + 8 + 5), ReadError::out_of_bounds(0x2C, 2, 0x2D)},
      {"record past the block", header_only(2, 8), ReadError::out_of_bounds(0x28, 2, 0x28)},
      {"no mapping, checked after the cells",
       nitro_2d_file("RECN", {nitro_section("KBEC", Buffer{0, 0, 0, 0, 0, 0, 0, 0, 9})}),
       ReadError::out_of_bounds(16, 4, 17)},
      {"cells sharing one object run", shared, ReadError::invalid("RECN : plus de 1048576 objets")},
  };
  for (const auto& c : cases) {
    const auto r = recn::parse(c.file);
    ASSERT_FALSE(r.has_value()) << c.what;
    EXPECT_EQ(r.error(), c.error) << c.what << ": " << r.error().message();
  }
}

// 4-bit tiles: tile k has every pixel k + 1, except tile 0 whose first byte is
// 0x21 (pixel 0 is 1, pixel 1 is 2).
Buffer four_bit_tiles(std::size_t count) {
  Buffer out;
  // A 4-bit tile has 32 bytes, and multiplying by 0x11 puts the same value in both halves of a
  // byte. Tile 15 would come out as 0, which is transparent.
  for (std::size_t k = 0; k < count; ++k)
    out.resize(out.size() + 32, static_cast<std::uint8_t>(((k + 1) & 0xF) * 0x11));
  // The low half of a byte is the left pixel, which makes horizontal flips visible. This write
  // needs count to be at least 1.
  out[0] = 0x21;
  return out;
}

// Zero-filled tile data with single bytes set. Zero pixels are transparent, so what is drawn comes
// from the listed bytes; their positions must lie below size.
Buffer with_bytes(std::size_t size, std::initializer_list<std::pair<std::size_t, std::uint8_t>> set) {
  Buffer out(size, 0);
  for (const auto& [at, v] : set) out[at] = v;
  return out;
}

// These go into an object's first word and the flips into its second. k256 and kFlipY share the
// value 0x2000, so passing one in the other's place changes its meaning without any compile error.
constexpr std::uint16_t kAffine = 0x100, kDouble = 0x200, k256 = 0x2000;
constexpr std::uint16_t kFlipX = 0x1000, kFlipY = 0x2000;

// Sets flag bits in a copy of the object. It can add bits but not clear those that object_at has
// set.
Obj with(Obj o, std::uint16_t a0, std::uint16_t a1 = 0) {
  o[0] = static_cast<std::uint16_t>(o[0] | a0);
  o[1] = static_cast<std::uint16_t>(o[1] | a1);
  return o;
}

struct Probe {
  std::uint32_t x, y;
  std::optional<std::uint16_t> colour;  // the palette word drawn; none: transparent
};

TEST(Recn, CellImageComposesObjects) {
  // Palette number p and pixel value v of a 16-colour object select word 16p + v, so palette 2
  // with pixel 1 must draw word 33. With extended palettes the step is 256: palette 3 with pixel 5
  // gives 773.
  Rlcn palettes;  // colour word k at position k, so a drawn word names its palette slot
  for (std::uint16_t k = 0; k < 1024; ++k) palettes.colours.push_back(k);
  const struct Case {
    std::string what;
    // Earlier objects cover later ones where they have pixels; a transparent pixel lets the later
    // object show through.
    std::vector<Obj> objects;
    Buffer data;
    // Mapping 0 steps 32 bytes per tile number and mapping 1 steps 64, so tile 3 starts at 96 or
    // 192. Mapping 4 is a grid 32 tiles wide, where the tile below number 3 is 35. An 8-bit tile
    // takes 64 bytes in either layout: from tile number 1 under mapping 0, the first starts at
    // byte 32 and the next at 96.
    std::uint32_t mapping = 0;
    bool extended = false;
    // The picture spans all object boxes. For objects at x = -256 and 255, the second 64 wide,
    // that is 255 + 64 + 256 = 575. A double-size affine object counts with its doubled box, so 16
    // becomes 32 and the unscaled drawing starts at 8.
    std::uint32_t width, height;
    // Where the cell's own point (0, 0) falls in the picture: an object at (-8, -16) gives origin
    // (8, 16).
    std::int32_t origin_x, origin_y;
    std::vector<Probe> probes;
  } cases[] = {
      {"no objects", {}, {}, 0, false, 0, 0, 0, 0, {}},
      {"16×16 at (-8, -16), tiles in 1D order",
       {object_at(-8, -16, 0, 1)},
       four_bit_tiles(4),
       0,
       false,
       16,
       16,
       8,
       16,
       {{0, 0, 1}, {1, 0, 2}, {2, 0, 1}, {8, 0, 2}, {0, 8, 3}, {15, 15, 4}}},
      {"palette number of a 16-colour object",
       {object_at(0, 0, 0, 0, 0, 2)},
       four_bit_tiles(1),
       0,
       false,
       8,
       8,
       0,
       0,
       {{0, 0, 33}, {1, 0, 34}}},
      {"horizontal flip shows source column 15 first",
       {with(object_at(0, 0, 0, 1), 0, kFlipX)},
       four_bit_tiles(4),
       0,
       false,
       16,
       16,
       0,
       0,
       {{0, 0, 2}, {14, 0, 2}, {15, 0, 1}, {0, 15, 4}}},
      {"vertical flip",
       {with(object_at(0, 0, 0, 1), 0, kFlipY)},
       four_bit_tiles(4),
       0,
       false,
       16,
       16,
       0,
       0,
       {{0, 0, 3}, {0, 15, 1}, {1, 15, 2}}},
      {"affine objects ignore the flips",
       {with(object_at(0, 0, 0, 1), kAffine, kFlipX | kFlipY)},
       four_bit_tiles(4),
       0,
       false,
       16,
       16,
       0,
       0,
       {{0, 0, 1}, {15, 15, 4}}},
      {"double size reserves twice the box and draws unscaled in its middle",
       {with(object_at(0, 0, 0, 1), kAffine | kDouble)},
       four_bit_tiles(4),
       0,
       false,
       32,
       32,
       0,
       0,
       {{7, 7, std::nullopt}, {8, 8, 1}, {9, 8, 2}, {23, 23, 4}, {24, 24, std::nullopt}}},
      {"double size without affine is a plain object",
       {with(object_at(0, 0, 0, 1), kDouble)},
       four_bit_tiles(4),
       0,
       false,
       16,
       16,
       0,
       0,
       {{0, 0, 1}}},
      {"shape 3 is tall", {object_at(0, 0, 3, 0)}, four_bit_tiles(2), 0, false, 8, 16, 0, 0, {{0, 8, 2}}},
      {"8-bit object without extended palettes uses palette 0",
       {with(object_at(0, 0, 0, 0, 0, 3), k256)},
       with_bytes(64, {{0, 5}, {63, 200}}),
       0,
       false,
       8,
       8,
       0,
       0,
       {{0, 0, 5}, {7, 7, 200}, {1, 0, std::nullopt}}},
      {"8-bit object with extended palettes uses its palette number",
       {with(object_at(0, 0, 0, 0, 0, 3), k256)},
       with_bytes(64, {{0, 5}}),
       0,
       true,
       8,
       8,
       0,
       0,
       {{0, 0, 768 + 5}}},
      {"1D mapping 1 puts tile 3 at byte 192",
       {object_at(0, 0, 0, 0, 3)},
       with_bytes(256, {{192, 0x07}}),
       1,
       false,
       8,
       8,
       0,
       0,
       {{0, 0, 7}, {1, 0, std::nullopt}}},
      {"1D 8-bit tiles take 64 bytes",
       {with(object_at(0, 0, 1, 0, 1), k256)},
       with_bytes(256, {{32, 1}, {96, 2}}),
       0,
       false,
       16,
       8,
       0,
       0,
       {{0, 0, 1}, {8, 0, 2}}},
      {"2D mapping puts the tile below tile 3 at tile 35",
       {object_at(0, 0, 2, 0, 3)},
       with_bytes(36 * 32, {{96, 0x01}, {35 * 32, 0x02}}),
       4,
       false,
       8,
       16,
       0,
       0,
       {{0, 0, 1}, {0, 8, 2}}},
      {"2D 8-bit tiles take two slots",
       {with(object_at(0, 0, 1, 0, 2), k256)},
       with_bytes(160, {{64, 4}, {128, 9}}),
       4,
       false,
       16,
       8,
       0,
       0,
       {{0, 0, 4}, {8, 0, 9}}},
      {"tile bytes past the data are transparent",
       {object_at(0, 0, 0, 0, 5)},
       four_bit_tiles(1),
       0,
       false,
       8,
       8,
       0,
       0,
       {{0, 0, std::nullopt}, {7, 7, std::nullopt}}},
      {"the first object lies on top where it has pixels",
       {object_at(0, 0, 0, 0, 0), object_at(0, 0, 0, 0, 1)},
       with_bytes(64, {{0, 0x01}, {32, 0x33}, {33, 0x33}}),
       0,
       false,
       8,
       8,
       0,
       0,
       {{0, 0, 1}, {1, 0, 3}, {2, 0, 3}, {4, 0, std::nullopt}}},
      // The widest object is not the one furthest right: the picture still holds all of it.
      {"the right edge is the largest x + width over the objects",
       {object_at(0, 0, 0, 3), object_at(8, 0, 0, 0)},
       Buffer(64 * 32, 0x11),
       0,
       false,
       64,
       64,
       0,
       0,
       {{63, 63, 1}, {8, 0, 1}}},
      {"objects far apart",
       {object_at(-256, -128, 0, 0), object_at(255, 127, 1, 3)},
       Buffer(32 * 32, 0x11),
       0,
       false,
       575,
       287,
       256,
       128,
       {{0, 0, 1}, {574, 286, 1}, {8, 0, std::nullopt}}},
  };
  for (const auto& c : cases) {
    Recn bank;
    bank.cells.push_back({});
    for (const auto& o : c.objects) bank.cells[0].objects.push_back({o[0], o[1], o[2]});
    bank.mapping = c.mapping;
    Rgcn graphics;
    graphics.data = c.data;
    // The palette object is shared by all cases, so the flag has to be set on each pass or the
    // previous case's value would remain.
    palettes.extended = c.extended;
    const auto image = bank.cell_image(0, graphics, palettes);
    ASSERT_TRUE(image.has_value()) << c.what;
    EXPECT_EQ(image->width, c.width) << c.what;
    EXPECT_EQ(image->height, c.height) << c.what;
    EXPECT_EQ(image->origin_x, c.origin_x) << c.what;
    EXPECT_EQ(image->origin_y, c.origin_y) << c.what;
    // The probes index this buffer directly, so a wrong size must end the test here.
    ASSERT_EQ(image->rgba.size(), std::size_t{c.width} * c.height * 4) << c.what;
    for (const auto& p : c.probes) {
      // Pixels are stored row by row with four bytes each.
      const auto at = (std::size_t{p.y} * c.width + p.x) * 4;
      const Rgba got = {image->rgba[at], image->rgba[at + 1], image->rgba[at + 2], image->rgba[at + 3]};
      // A transparent pixel must be zero in all four channels, not just in alpha.
      const Rgba want = p.colour ? expand_colour(*p.colour) : Rgba{0, 0, 0, 0};
      EXPECT_EQ(got, want) << c.what << " at (" << p.x << ", " << p.y << ")";
    }
  }
  Recn one;
  one.cells.resize(1);
  // An index past the last cell gives no image, whereas an existing cell without objects gives one
  // of 0 × 0.
  EXPECT_FALSE(one.cell_image(1, Rgcn{}, palettes).has_value());
}

TEST(Recn, CellImageOfAParsedBank) {
  // A 16-colour palette list that names palettes 4 and 9: palette number 9 takes slot 1.
  const auto rgcn =
      rgcn::parse(nitro_2d_file("RGCN", {test::rahc_block({.height = 1, .width = 1, .data = four_bit_tiles(1)})}));
  std::vector<std::uint16_t> colours(32, 0);
  // Slot 1 starts at word 16, and the tile's first pixel has value 1, so word 17 is drawn. 0x001F
  // fills the lowest five bits, the red channel, and expands to 255.
  colours[16 + 1] = 0x001F;
  const auto rlcn =
      rlcn::parse(nitro_2d_file("RLCN", {test::ttlp_block({.colours = colours}), test::pmcp_block({4, 9})}));
  const auto recn = recn::parse(nitro_2d_file(
      "RECN",
      {test::kbec_block({.cells = {{.objects = {object_at(-4, -4, 0, 0, 0, 9), object_at(0, 0, 0, 0, 0, 5)}}}})}));
  // The two 8×8 objects start at -4 and 0, so the picture runs from -4 to 8, 12 pixels wide. Its
  // first pixel belongs to the first object alone and its last, at (11, 11), to the second.
  const auto image = recn.value().cell_image(0, rgcn.value(), rlcn.value()).value();
  EXPECT_EQ(image.width, 12u);
  EXPECT_EQ(image.origin_x, 4);
  EXPECT_EQ((Rgba{image.rgba[0], image.rgba[1], image.rgba[2], image.rgba[3]}), (Rgba{255, 0, 0, 255}));
  // Palette 5 is not listed: its colours are black, yet opaque where the tile has pixels.
  const auto at = (std::size_t{11} * 12 + 11) * 4;
  EXPECT_EQ((Rgba{image.rgba[at], image.rgba[at + 1], image.rgba[at + 2], image.rgba[at + 3]}), (Rgba{0, 0, 0, 255}));
}

}  // namespace
}  // namespace lumo::formats::nitro
