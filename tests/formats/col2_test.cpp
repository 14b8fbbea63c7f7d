/*
 * Tests the col2 parser and the queries on its result: the cells around a point, the triangles
 * listed there, the floor below and a triangle's ground record. Col2Writer makes most inputs, and
 * its bytes are first compared with a file laid out by hand, so an error common to writer and
 * parser would show. Order matters in the expected lists: triangles_near visits cells in the order
 * cells_at gives, and ground_below settles equal heights in favour of the first triangle listed.
 * World coordinates are raw units times the scale, divided by 4096.
 */
#include "formats/col2.hpp"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "formats/bytes.hpp"
#include "support/col2_writer.hpp"
#include "support/prefixes.hpp"

namespace lumo::formats {
namespace {

using test::Col2Writer;
using test::flat_triangle;

// A copy of `file` with u32 values written at the given offsets.
std::vector<std::uint8_t> patched(std::vector<std::uint8_t> file,
                                  std::initializer_list<std::pair<std::size_t, std::uint32_t>> values) {
  // The file was taken by value, so a case can patch the shared base without changing it for the
  // next one. The offsets are those of header fields, for example 20 for the triangle count and 36
  // for the triangle table offset.
  for (const auto& [at, v] : values) formats::store_u32(file, at, v);
  return file;
}

// One of each part: a triangle, a 2 × 1 grid and a ground record, laid out by hand.
const std::vector<std::uint8_t> kGolden = {
    0x03, 0x00, 0x00, 0x00,  // kind 3
    0x01, 0x00, 0x00, 0x00,  // scale shift 1
    0xF8, 0xFF, 0x05, 0x00,  // origin_x -8, kept 5
    0x10, 0x00, 0x06, 0x00,  // origin_z 16, kept 6
    0x07, 0x00, 0x08, 0x00,  // kept 7, kept 8
    0x01, 0x00, 0x00, 0x00,  // one triangle
    0x40, 0x00, 0x09, 0x00,  // cell size 64, kept 9
    0x02, 0x00, 0x00, 0x00,  // 2 columns
    0x01, 0x00, 0x00, 0x00,  // 1 row
    0x3C, 0x00, 0x00, 0x00,  // triangles at 60
    0x58, 0x00, 0x00, 0x00,  // counts at 88
    0x5A, 0x00, 0x00, 0x00,  // starts at 90
    0x5E, 0x00, 0x00, 0x00,  // indices at 94
    0x01, 0x00, 0x00, 0x00,  // one ground record
    0x60, 0x00, 0x00, 0x00,  // ground records at 96
    // triangle: (0, 64, 0), (128, 64, 0), (0, 64, 128), normal (0, 4096, 0), attribute 0
    0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x80, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x80, 0x00, 0x00,
    0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00,  // counts
    0x00, 0x00, 0x00, 0x00,                                            // starts
    0x00, 0x00,                                                        // indices
    0x23, 0x10, 0x5F, 0x1C, 0xAA, 0xBB, 0xCC, 0xDD,                    // ground record
};

// Ties writer and parser to one fixed layout, so that the other tests can build their input with
// the writer alone. The file takes 104 bytes: a 60-byte header, a 28-byte triangle, two counts of
// one byte, two 16-bit starts, one 16-bit index and an 8-byte ground record.
TEST(Col2, GoldenFileMatchesTheWriterAndParses) {
  const auto written = Col2Writer()
                           .kind(3)
                           .scale_shift(1)
                           .origin(-8, 16)
                           .kept(5, 6, 7, 8, 9)
                           .cell_size(64)
                           .grid(2, 1)
                           .triangle(flat_triangle({0, 0}, {128, 0}, {0, 128}, 64))
                           .cell(0, {0})
                           .ground(0x1023, 0x1C5F, 0xDDCCBBAA)
                           .build();
  EXPECT_EQ(written, kGolden);

  const auto c = col2::parse(kGolden).value();
  EXPECT_EQ(c.kind, 3u);
  EXPECT_EQ(c.scale_shift, 1u);
  EXPECT_EQ(c.scale, 2.0f);
  EXPECT_EQ(c.origin_x, -8);
  EXPECT_EQ(c.origin_z, 16);
  EXPECT_EQ(c.cell_size, 64);
  EXPECT_EQ(c.columns, 2u);
  EXPECT_EQ(c.rows, 1u);
  // Each name is the field's byte offset in the header: 10, 14, 16 and 18 hold the kept values 5
  // to 8, and 26 holds 9.
  EXPECT_EQ((std::vector<std::int16_t>{c.at_10, c.at_14, c.at_16, c.at_18}), (std::vector<std::int16_t>{5, 6, 7, 8}));
  EXPECT_EQ(c.at_26, 9);
  ASSERT_EQ(c.triangles.size(), 1u);
  const Triangle& t = c.triangles[0];
  // Vertices come out as raw units over 4096, without the scale or the origin: 64 becomes 64 /
  // 4096 although this file has scale 2 and origin (-8, 16). Code that reads vertices directly has
  // to apply the scale itself.
  EXPECT_EQ(t.vertices[0], (Triangle::Point{0.0f, 64 / 4096.0f, 0.0f}));
  EXPECT_EQ(t.vertices[1], (Triangle::Point{128 / 4096.0f, 64 / 4096.0f, 0.0f}));
  EXPECT_EQ(t.vertices[2], (Triangle::Point{0.0f, 64 / 4096.0f, 128 / 4096.0f}));
  // The normal uses the same fixed point, so a stored 4096 is 1.0.
  EXPECT_EQ(t.normal, (Triangle::Point{0.0f, 1.0f, 0.0f}));
  EXPECT_EQ(c.counts, (std::vector<std::uint8_t>{1, 0}));
  // There is one start per cell, even for an empty one: cell 1 has count 0 and takes no index from
  // its start.
  EXPECT_EQ(c.starts, (std::vector<std::uint16_t>{0, 0}));
  EXPECT_EQ(c.indices, (std::vector<std::uint16_t>{0}));

  const auto g = c.ground(0);
  ASSERT_TRUE(g.has_value());
  EXPECT_EQ(g->w(), 0x1023);
  EXPECT_EQ(g->v(), 0x1C5F);
  // From the low bits up, 0x1023 splits into five-bit digits 3, 1 and 4, and the stage is 30000 +
  // 100·3 + 10·1 + 4. The sky region adds the same digits to 20000.
  EXPECT_EQ(g->stage(), 30314u);
  EXPECT_EQ(g->sky_region(), 20314u);
  // 0x1C5F holds 2 in bits 5 to 9 and 7 in bits 10 to 14.
  EXPECT_EQ(g->landing(), 2u);
  EXPECT_EQ(g->param(), 7u);
  EXPECT_EQ(g->raw, (std::array<std::uint8_t, 8>{0x23, 0x10, 0x5F, 0x1C, 0xAA, 0xBB, 0xCC, 0xDD}));
  EXPECT_EQ(g->v() & 0x1F, 0x1F) << "the low bits of v stay reachable for hazards";
}

// A large shift is not an error; it just stops counting at 16, so 17 gives 2^16 = 65536 as well.
// The cap has to come before any shift, since C++ leaves shifting a 32-bit value by 32 or more
// undefined.
TEST(Col2, ScaleShiftIsCappedAtSixteen) {
  const struct {
    std::uint32_t shift;
    float scale;
  } cases[] = {{0, 1.0f}, {4, 16.0f}, {16, 65536.0f}, {17, 65536.0f}, {0xFFFFFFFF, 65536.0f}};
  for (const auto& k : cases) {
    const auto c = col2::parse(Col2Writer().scale_shift(k.shift).grid(1, 1).build()).value();
    EXPECT_EQ(c.scale, k.scale) << "shift " << k.shift;
  }
}

TEST(Col2, OnlyKindThreeHasGroundRecords) {
  const auto other = Col2Writer().kind(2).grid(1, 1).triangle(flat_triangle({0, 0}, {64, 0}, {0, 64}, 0)).build();
  // The triangle takes 28 bytes, the single cell one count byte and one 16-bit start. No cell
  // lists a triangle, so there is no index to add.
  EXPECT_EQ(other.size(), 52u + 28 + 1 + 2) << "a 52-byte header without the ground fields";
  const auto c = col2::parse(other).value();
  EXPECT_TRUE(c.grounds.empty());
  // Triangle 0 exists and its attribute gives record index 0, but with no records the answer is
  // empty.
  EXPECT_EQ(c.ground(0), std::nullopt);
}

// The corruption cases depend on this exact layout: triangles from 60, counts from 116, starts
// from 126, indices from 146, ground records from 152, end at 168. The 3 × 3 grid has 10 cells,
// not 9, because an odd row holds one cell more than an even one. A part added here moves the
// expected offsets.
std::vector<std::uint8_t> sample_file() {
  return Col2Writer()
      .grid(3, 3)
      .triangle(flat_triangle({0, 0}, {64, 0}, {0, 64}, 0, 1u << 25))
      .triangle(flat_triangle({64, 0}, {64, 64}, {0, 64}, 0))
      .cell(0, {0, 1})
      .cell(4, {1})
      .ground(1, 2)
      .ground(3, 4)
      .build();
}

// Each file ends in bytes that parse has to read, a ground record in the first and the index list
// in the second, which is of kind 0 and has no ground table. Otherwise a file short of its last
// byte would still parse.
TEST(Col2, EveryTruncatedFileFails) {
  test::expect_prefixes_fail(sample_file(), [](Bytes d) { return col2::parse(d); });
  const auto no_grounds = Col2Writer().kind(0).grid(3, 1).cell(2, {0}).triangle({}).build();
  test::expect_prefixes_fail(no_grounds, [](Bytes d) { return col2::parse(d); });
}

// The whole error is compared, with its offset, length and file size, so each case also fixes
// which read of parse meets the damage first.
TEST(Col2, CorruptFilesGiveTheFirstFailingCheck) {
  const auto base = sample_file();
  // This writer has to list the same parts as sample_file. The triangles can stay blank because a
  // record has the same size whatever it holds, and the check on the end catches a difference in
  // total size.
  const auto layout =
      Col2Writer().grid(3, 3).triangle({}).triangle({}).cell(0, {0, 1}).cell(4, {1}).ground(1, 2).ground(3, 4).layout();
  ASSERT_EQ(layout.end, base.size());
  const std::uint64_t size = base.size();
  ASSERT_EQ(size, 168u);
  // A file without triangles and without cells whose tables all point at 0,
  // for the header checks.
  auto bare = Col2Writer().grid(0, 0).build();
  // Offset 0 lies inside every shortened copy of this file, so the expected error names the header
  // field cut by the end and not an empty table placed beyond it.
  for (const std::size_t at : {std::size_t{40}, std::size_t{44}, std::size_t{48}}) formats::store_u32(bare, at, 0);

  // A triangle record is twelve 16-bit values and then a 32-bit attribute. Starting at size - 10,
  // five values fit and the sixth begins at the end of the file. Starting at size - 26, all twelve
  // fit in 24 bytes and the attribute finds only 2 of its 4 bytes.
  const struct Case {
    std::string what;
    std::vector<std::uint8_t> file;
    ReadError error;
  } cases[] = {
      {"no triangle count", std::vector<std::uint8_t>(23), ReadError::out_of_bounds(20, 4, 23)},
      {"no triangle table offset", std::vector<std::uint8_t>(bare.begin(), bare.begin() + 39),
       ReadError::out_of_bounds(36, 4, 39)},
      {"no counts offset", std::vector<std::uint8_t>(bare.begin(), bare.begin() + 43),
       ReadError::out_of_bounds(40, 4, 43)},
      {"no starts offset", std::vector<std::uint8_t>(bare.begin(), bare.begin() + 47),
       ReadError::out_of_bounds(44, 4, 47)},
      {"no indices offset", std::vector<std::uint8_t>(bare.begin(), bare.begin() + 51),
       ReadError::out_of_bounds(48, 4, 51)},
      {"no ground count", std::vector<std::uint8_t>(bare.begin(), bare.begin() + 55),
       ReadError::out_of_bounds(52, 4, 55)},
      {"no ground table offset", std::vector<std::uint8_t>(bare.begin(), bare.begin() + 59),
       ReadError::out_of_bounds(56, 4, 59)},
      {"triangle cut in a vertex", patched(base, {{36, static_cast<std::uint32_t>(size - 10)}}),
       ReadError::out_of_bounds(size, 2, size)},
      {"triangle cut in its attribute", patched(base, {{36, static_cast<std::uint32_t>(size - 26)}}),
       ReadError::out_of_bounds(size - 2, 4, size)},
      {"more triangles than the file holds", patched(base, {{20, 0xFFFFFFFF}}),
       // Records at 60, 88, 116 fit; the one at 144 runs out at its attribute, at 168.
       ReadError::out_of_bounds(168, 4, 168)},
      {"grid larger than the file", patched(base, {{28, 100000}, {32, 100000}}),
       ReadError::invalid("col2 : grille 100000 × 100000 hors limites")},
      {"grid whose cell count wraps 32 bits", patched(base, {{28, 0x10000}, {32, 0x10000}}),
       ReadError::invalid("col2 : grille 65536 × 65536 hors limites")},
      {"counts past the end", patched(base, {{40, static_cast<std::uint32_t>(size - 5)}}),
       ReadError::out_of_bounds(size - 5, 10, size)},
      {"starts past the end", patched(base, {{44, static_cast<std::uint32_t>(size - 4)}}),
       ReadError::out_of_bounds(size, 2, size)},
      {"indices past the end", patched(base, {{48, static_cast<std::uint32_t>(size - 2)}}),
       ReadError::out_of_bounds(size, 2, size)},
      {"index names a missing triangle",
       [&] {
         auto f = base;
         // Byte 2 is the low byte of the second 16-bit index, so the entry that named triangle 1
         // now names 7, while the file holds two.
         f[layout.indices + 2] = 7;
         return f;
       }(),
       ReadError::invalid("col2 : la grille nomme le triangle 7 sur 2")},
      {"ground records past the end", patched(base, {{52, 3}}), ReadError::out_of_bounds(layout.grounds + 16, 8, size)},
      {"ground table far away", patched(base, {{56, 0xFFFFFFFC}}), ReadError::out_of_bounds(0xFFFFFFFC, 8, size)},
  };
  // Two cases need arithmetic wider than 32 bits in parse: 0xFFFFFFFC + 8 would wrap to 4 and seem
  // to lie inside the file, and 65536 × 65536 would wrap to 0 and pass for a tiny grid.
  for (const auto& c : cases) {
    const auto r = col2::parse(c.file);
    ASSERT_FALSE(r.has_value()) << c.what;
    EXPECT_EQ(r.error(), c.error) << c.what << ": " << r.error().message();
  }
}

// Builds a grid without a file. The scale keeps its default, which the cases take as 1, and the
// tables stay empty, because cells_at works from the dimensions alone.
Col2 grid(std::uint32_t columns, std::uint32_t rows, std::int16_t cell_size = 64) {
  Col2 c;
  c.columns = columns;
  c.rows = rows;
  c.cell_size = cell_size;
  return c;
}

// In the 10 × 3 grid, row 0 holds cells 0 to 9, row 1 cells 10 to 20 and row 2 cells 21 to 30. Odd
// rows start half a cell to the left: in row 1, x = 613 gives (613 + 32) / 64, column 10, cell 20.
// The point's own cell comes first, then the neighbours above, below, left and right. The pair
// above is listed right one first (12, 11), the pair below left one first (11, 12).
TEST(Col2, CellsAtFollowsTheStaggeredGrid) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  // Positions are cut toward zero, so raw -10 still falls in column 0 and the outside begins at
  // -64; on the far side 640 / 64 = 10 is already outside. Up to seven cells, all are returned
  // whatever the point: 3 × 2 has 3 + 4 = 7. The 1e30 cases need a range check before any
  // conversion to an integer, which C++ leaves undefined for values that do not fit.
  const struct Case {
    std::string what;
    Col2 grid;
    float x, z;  // raw units (scale 1: world = raw / 4096, unless the case sets a scale)
    std::vector<std::uint64_t> cells;
  } cases[] = {
      {"even row 0, no row above", grid(10, 3), 70, 10, {1, 11, 12, 0, 2}},
      {"odd row 1, first column", grid(10, 3), 10, 70, {10, 0, 21, 11}},
      {"odd row 1, last half cell", grid(10, 3), 613, 70, {20, 9, 30, 19}},
      {"last even row, no row below", grid(10, 3), 70, 150, {22, 12, 11, 21, 23}},
      {"even row, last column", grid(10, 3), 581, 10, {9, 19, 20, 8}},
      {"less than a cell before the origin is row 0", grid(10, 3), 70, -10, {1, 11, 12, 0, 2}},
      {"less than a cell left of the origin is column 0", grid(10, 3), -10, 10, {0, 10, 11, 1}},
      {"a whole cell before the origin is outside", grid(10, 3), 70, -64, {}},
      {"a whole cell left of the origin is outside", grid(10, 3), -64, 10, {}},
      {"past the last column", grid(10, 3), 640, 10, {}},
      {"past the last row", grid(10, 3), 70, 192, {}},
      {"far away", grid(10, 3), 1e30f, 1e30f, {}},
      {"far away, negative", grid(10, 3), -1e30f, -1e30f, {}},
      {"NaN counts as 0", grid(10, 3), nan, nan, {0, 10, 11, 1}},
      {"a grid of seven cells answers everything", grid(3, 2), 1e6f, -1e6f, {0, 1, 2, 3, 4, 5, 6}},
      {"a grid of eight cells does not", grid(8, 1), 1e6f, -1e6f, {}},
      {"no rows, no cells", grid(40, 0), 0, 0, {}},
      {"cell size 0", grid(10, 3, 0), 70, 10, {}},
      {"negative cell size", grid(10, 3, -64), 70, 10, {}},
  };
  for (const auto& c : cases) {
    // Dividing a small integer by 4096, a power of two, is exact in float, so points on a border
    // such as 64, 192 or 640 stay exactly on it.
    EXPECT_EQ(c.grid.cells_at(c.x / 4096.0f, c.z / 4096.0f), c.cells) << c.what;
  }
}

TEST(Col2, CellsAtUsesTheOriginAndTheScale) {
  Col2 c = grid(10, 3);
  c.origin_x = -100;
  c.origin_z = 50;
  // The origin is in raw units and is subtracted: -30 + 100 = 70 and 60 - 50 = 10, the point of
  // cell 1 used above.
  EXPECT_EQ(c.cells_at(-30 / 4096.0f, 60 / 4096.0f), (std::vector<std::uint64_t>{1, 11, 12, 0, 2}));

  Col2 s = grid(10, 3);
  s.scale = 16;  // raw (70, 10) is world (70 × 16 / 4096, 10 × 16 / 4096)
  EXPECT_EQ(s.cells_at(70 * 16 / 4096.0f, 10 * 16 / 4096.0f), (std::vector<std::uint64_t>{1, 11, 12, 0, 2}));
  // At scale 16 this is raw (4.4, 0.6), which falls in cell 0.
  EXPECT_EQ(s.cells_at(70 / 4096.0f, 10 / 4096.0f), (std::vector<std::uint64_t>{0, 10, 11, 1}));
}

TEST(Col2, TrianglesNearListsEachTriangleOnceInOrderOfFirstAppearance) {
  // Cell 1 of a 10 × 3 grid asks cells 1, 11, 12, 0, 2 in that order.
  const auto file = Col2Writer()
                        .grid(10, 3)
                        .triangle({})
                        .triangle({})
                        .triangle({})
                        .triangle({})
                        .cell(0, {3, 0})
                        .cell(1, {2})
                        .cell(11, {0, 2})
                        .cell(12, {1})
                        .cell(5, {3})
                        .build();
  const auto c = col2::parse(file).value();
  // Cell 1 gives 2, cell 11 gives 0 and repeats 2, cell 12 gives 1, and cell 0 gives 3 and repeats
  // 0. Cell 2 is empty.
  EXPECT_EQ(c.triangles_near(70 / 4096.0f, 10 / 4096.0f), (std::vector<std::uint32_t>{2, 0, 1, 3}));
  EXPECT_TRUE(c.triangles_near(-1.0f, -1.0f).empty());

  // A cell whose range runs past the indices gives nothing; the others still count.
  Col2 broken = c;
  // Cell 1 now claims 200 entries from a list of seven and is skipped whole, so triangle 2 is
  // first met through cell 11, after 0.
  broken.counts[1] = 200;
  EXPECT_EQ(broken.triangles_near(70 / 4096.0f, 10 / 4096.0f), (std::vector<std::uint32_t>{0, 2, 1, 3}));
  // Tables shorter than the grid: the missing cells give nothing.
  broken.counts.resize(5);
  // Only cells 0 to 4 still have entries, so 11 and 12 drop out. Cell 1 is still broken, which
  // leaves cell 0 with its own order, 3 then 0.
  broken.starts.resize(5);
  EXPECT_EQ(broken.triangles_near(70 / 4096.0f, 10 / 4096.0f), (std::vector<std::uint32_t>{3, 0}));
}

// A grid of eight cells or fewer: every point sees every listed triangle.
Col2 small(const Col2Writer& w) { return col2::parse(w.build()).value(); }

// A one-cell grid offers both triangles for any point, in the order 0, 1. They cover the same
// ground, so height alone decides between them.
Col2Writer square_at(std::int16_t y0, std::int16_t y1) {
  // Two floors over the square 0..4096 (world 0..1 at scale 1): triangle 0 at
  // y0, triangle 1 at y1.
  return Col2Writer()
      .grid(1, 1)
      .triangle(flat_triangle({0, 0}, {4096, 0}, {0, 4096}, y0))
      .triangle(flat_triangle({0, 0}, {4096, 0}, {0, 4096}, y1))
      .cell(0, {0, 1});
}

// A floor may lie up to 0.001 above the reference, and the highest one allowed wins. One raw unit
// is 1/4096, about 0.00024, so 4100 and 4101 are the two heights on either side of the limit. At
// equal heights the earlier candidate has to stay, so a later one must be strictly higher to
// replace it.
TEST(Col2, GroundBelowTakesTheHighestFloorWithinTolerance) {
  const struct Case {
    std::string what;
    std::int16_t y0, y1;
    float reference;
    std::optional<std::uint32_t> triangle;
  } cases[] = {
      {"floor under, ceiling above", 0, 8192, 1.0f, 0},
      {"both under: the higher", 0, 2048, 1.0f, 1},
      {"both above: none", 4200, 8192, 1.0f, std::nullopt},
      {"just within 0.001 above", 0, 4100, 1.0f, 1},  // 1.00098
      {"just past 0.001 above", 0, 4101, 1.0f, 0},    // 1.00122
      {"1.0005 is found", 0, 4098, 1.0f, 1},          // 1.00049
      {"1.002 is not", 0, 4104, 1.0f, 0},             // 1.00195
      {"equal heights: the first candidate", 2048, 2048, 1.0f, 0},
  };
  for (const auto& c : cases) {
    const auto hit = small(square_at(c.y0, c.y1)).ground_below(0.25f, 0.25f, c.reference);
    // Comparing presence first means that both optionals hold a value wherever they are
    // dereferenced below.
    ASSERT_EQ(hit.has_value(), c.triangle.has_value()) << c.what;
    if (!hit) continue;
    EXPECT_EQ(hit->triangle, *c.triangle) << c.what;
    EXPECT_FLOAT_EQ(hit->height, (*c.triangle == 0 ? c.y0 : c.y1) / 4096.0f) << c.what;
  }
}

TEST(Col2, GroundBelowOnASharedEdgeTakesTheFirstCandidate) {
  // Two halves of a square meet on the diagonal x + z = 1; the cell lists the
  // second half first, so it wins the tie.
  const auto c = small(Col2Writer()
                           .grid(1, 1)
                           .triangle(flat_triangle({0, 0}, {4096, 0}, {0, 4096}, 1024))
                           .triangle(flat_triangle({4096, 0}, {4096, 4096}, {0, 4096}, 1024))
                           .cell(0, {1, 0}));
  // A point on an edge counts as inside: (0.5, 0.5) lies on the diagonal, and triangle 1 wins
  // although triangle 0 has the lower number.
  EXPECT_EQ(c.ground_below(0.5f, 0.5f, 1.0f), (GroundHit{1, 0.25f}));
  EXPECT_EQ(c.ground_below(0.25f, 0.25f, 1.0f), (GroundHit{0, 0.25f}));
  EXPECT_EQ(c.ground_below(0.75f, 0.75f, 1.0f), (GroundHit{1, 0.25f}));
  EXPECT_EQ(c.ground_below(1.5f, 0.5f, 1.0f), std::nullopt) << "outside both";
}

TEST(Col2, GroundBelowInterpolatesAndSkipsWallsAndDegenerateTriangles) {
  // A slope y = x in raw units, at scale 2: world heights double.
  test::Col2Triangle slope = flat_triangle({0, 0}, {4096, 0}, {0, 4096}, 0);
  // Raising only the second vertex tilts the flat triangle. The normal below matches it, with 2896
  // / 4096 close to 0.707, and its positive y keeps the slope a floor.
  slope.vertices[1][1] = 4096;
  slope.normal = {-2896, 2896, 0};
  const auto c = small(Col2Writer().scale_shift(1).grid(1, 1).triangle(slope).cell(0, {0}));
  // The point is divided by the scale, giving (0.5, 0.25) in the triangle's units. The slope is
  // 0.5 high there, and multiplying by the scale again gives 1.0.
  const auto hit = c.ground_below(1.0f, 0.5f, 10.0f);
  ASSERT_TRUE(hit.has_value());
  EXPECT_FLOAT_EQ(hit->height, 1.0f);
  EXPECT_EQ(c.ground_below(1.0f, 0.5f, 0.5f), std::nullopt) << "the slope is above 0.5 there";

  // Wall and overhang keep the shape of a floor and change only the stored normal, so its y
  // component is what rules them out. The degenerate triangle keeps its upward normal and the
  // query point lies on its line, so it has to be refused for having no area to interpolate over.
  test::Col2Triangle wall = flat_triangle({0, 0}, {4096, 0}, {0, 4096}, 0);
  wall.normal = {0, 0, 4096};
  test::Col2Triangle overhang = flat_triangle({0, 0}, {4096, 0}, {0, 4096}, 0);
  overhang.normal = {0, -4096, 0};
  test::Col2Triangle degenerate = flat_triangle({0, 0}, {2048, 2048}, {4096, 4096}, 0);
  for (const auto& t : {wall, overhang, degenerate}) {
    EXPECT_EQ(small(Col2Writer().grid(1, 1).triangle(t).cell(0, {0})).ground_below(0.25f, 0.25f, 1.0f), std::nullopt);
  }
  const auto floor = small(square_at(0, 0));
  // cells_at takes NaN for 0, and a one-cell grid answers for any point, so the triangles still
  // become candidates here; ground_below itself has to come out empty. Comparisons with NaN are
  // false, so a check rewritten in negated form could let it through.
  EXPECT_EQ(floor.ground_below(std::nanf(""), 0.25f, 1.0f), std::nullopt);
  EXPECT_EQ(floor.ground_below(0.25f, 0.25f, std::nanf("")), std::nullopt);
}

// The record index is the top seven bits of the attribute and counts from 0, so 1u << 25 names the
// second record, whose w of 2 gives stage 30200. The second triangle sets all 25 lower bits to
// show that they do not reach the index.
TEST(Col2, GroundOfATriangle) {
  const auto c = col2::parse(Col2Writer()
                                 .grid(1, 1)
                                 .triangle(flat_triangle({0, 0}, {64, 0}, {0, 64}, 0, 1u << 25))
                                 .triangle(flat_triangle({0, 0}, {64, 0}, {0, 64}, 0, 2u << 25 | 0x1FFFFFF))
                                 .triangle(flat_triangle({0, 0}, {64, 0}, {0, 64}, 0, 127u << 25))
                                 .ground(0x0001, 0)
                                 .ground(0x0002, 0)
                                 .build())
                     .value();
  ASSERT_TRUE(c.ground(0).has_value());
  EXPECT_EQ(c.ground(0)->stage(), 30200u);
  EXPECT_EQ(c.ground(1), std::nullopt) << "index 2 of two records";
  EXPECT_EQ(c.ground(2), std::nullopt) << "index 127";
  EXPECT_EQ(c.ground(3), std::nullopt) << "no such triangle";
}

// A digit is five bits wide and can exceed 9, in which case it carries into the sum. In the last
// row the digits 9, 8 and 7 give 987, and bit 15 of w is set without effect.
TEST(Col2, GroundDigits) {
  const struct {
    std::uint16_t w, v;
    std::uint32_t stage, sky, landing, param;
  } cases[] = {
      {0x0000, 0x0000, 30000, 20000, 0, 0},
      {0x7FFF, 0xFFFF, 33441, 23441, 31, 31},  // 100·31 + 10·31 + 31; bit 15 is ignored
      {0x8000 | 9 | (8 << 5) | (7 << 10), (5 << 5) | (6 << 10) | 0x1F, 30987, 20987, 5, 6},
  };
  for (const auto& k : cases) {
    Ground g;
    // The record holds w and then v, each with its low byte first.
    g.raw = {static_cast<std::uint8_t>(k.w), static_cast<std::uint8_t>(k.w >> 8), static_cast<std::uint8_t>(k.v),
             static_cast<std::uint8_t>(k.v >> 8)};
    EXPECT_EQ(g.stage(), k.stage);
    EXPECT_EQ(g.sky_region(), k.sky);
    EXPECT_EQ(g.landing(), k.landing);
    EXPECT_EQ(g.param(), k.param);
  }
}

}  // namespace
}  // namespace lumo::formats
