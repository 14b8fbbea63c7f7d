/*
 * Checks a grid that files triangles under square cells of the x/z plane and answers floor
 * heights, sphere contacts and nearby triangles from them. Triangles covering too many cells go to
 * a separate oversize list, and queries have to combine both lists. Small grids with known answers
 * cover the limits, tolerances and saturated coordinates. A long test then recomputes heights with
 * a plain search over the same two lists and compares the results bit for bit, and closest_point
 * is checked on its own.
 */
#include "runtime/map/cell_grid.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

namespace lumo::map {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Only for cell sizes the grid accepts, since the value is taken straight from the result. With
// the default of 2, cell 0 covers coordinates from 0 up to 2.
CellGrid grid(std::vector<Tri> tris, float cell = 2.0F) { return CellGrid::create(std::move(tris), cell).value(); }

Tri flat(float x0, float z0, float x1, float z1, float x2, float z2, float y) {
  return {Vec3{x0, y, z0}, Vec3{x1, y, z1}, Vec3{x2, y, z2}};
}

TEST(CellGrid, RefusesCellsThatAreNotAPositiveNumber) {
  // NaN fails every ordered comparison, so a plain test for cell <= 0 would let it through;
  // infinity is positive and needs its own refusal. -0.0 compares equal to 0.
  for (const float cell : {0.0F, -1.0F, kNaN, kInf, -0.0F}) {
    const auto g = CellGrid::create({flat(0, 0, 1, 0, 0, 1, 0)}, cell);
    ASSERT_FALSE(g.has_value()) << cell;
    EXPECT_NE(g.error().message().find("taille de cellule"), std::string::npos);
  }
}

TEST(CellGrid, CellCoordinatesSaturate) {
  const CellGrid g = grid({}, 2.0F);
  // Coordinates are divided by the cell size and rounded down, not toward zero: -0.5 / 2 gives -1
  // and 3.9 / 2 gives 1. Converting an out-of-range float to an integer is undefined in C++, hence
  // the saturation and the fixed 0 for NaN.
  EXPECT_EQ(g.cell_of(kNaN), 0);
  EXPECT_EQ(g.cell_of(1e30F), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(g.cell_of(-1e30F), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(g.cell_of(-0.5F), -1);
  EXPECT_EQ(g.cell_of(3.9F), 1);
}

// A square of two triangles at height 3 whose shared edge is the diagonal,
// and an edge of a triangle of altitude 1 lying inside cell 0.
TEST(CellGrid, HeightOnEdgesAndTolerance) {
  const CellGrid square = grid({flat(0, 0, 1, 0, 1, 1, 3), flat(0, 0, 1, 1, 0, 1, 3)});
  EXPECT_EQ(square.height(0.5F, 0.5F, 10.0F), 3.0F);
  EXPECT_EQ(square.height(0.0F, 0.0F, 10.0F), 3.0F);

  // With an altitude of 1, the distance in z below the edge equals the negative weight of the far
  // corner. So 5e-5 outside passes the 1e-4 tolerance and 2e-4 does not, while both points stay in
  // cell 0.
  const CellGrid tri = grid({flat(0, 0.5F, 1, 0.5F, 0, 1.5F, 2)});
  struct Case {
    float z;
    bool found;
  };
  for (const Case c : {Case{0.5F, true}, Case{0.5F - 5e-5F, true}, Case{0.5F - 2e-4F, false}}) {
    EXPECT_EQ(tri.height(0.25F, c.z, 10.0F).has_value(), c.found) << c.z;
  }
}

TEST(CellGrid, HeightKeepsTheHighestFloorUnderTheLimit) {
  // The heights 1, 5, 3 are out of order, so returning the first or last match would fail: under 4
  // the answer is 3. A NaN limit accepts no floor.
  const CellGrid g = grid({flat(0, 0, 1, 0, 0, 1, 1), flat(0, 0, 1, 0, 0, 1, 5), flat(0, 0, 1, 0, 0, 1, 3)});
  EXPECT_EQ(g.height(0.2F, 0.2F, 4.0F), 3.0F);
  EXPECT_EQ(g.height(0.2F, 0.2F, 200.0F), 5.0F);
  EXPECT_EQ(g.height(0.2F, 0.2F, 0.5F), std::nullopt);
  EXPECT_EQ(g.height(0.2F, 0.2F, kNaN), std::nullopt);
  EXPECT_EQ(g.height(kNaN, 0.2F, 10.0F), std::nullopt);
  EXPECT_EQ(g.height(50.0F, 0.2F, 10.0F), std::nullopt);
  EXPECT_EQ(CellGrid().height(0, 0, 10), std::nullopt);
}

TEST(CellGrid, VerticalTrianglesHaveNoHeight) {
  // Seen from above this triangle is a line with a zero determinant. The probe lies on that line,
  // so only the refusal to divide by it yields no height.
  const CellGrid g = grid({{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, 0}}});
  EXPECT_EQ(g.height(0.5F, 0.0F, 10.0F), std::nullopt);
}

// Contact needs a distance below the radius; equal is not enough. The search covers the centre's
// cell and its eight neighbours, so a radius larger than a cell can miss triangles: x = 6.5 is in
// cell 3, beyond cells -1 to 1.
TEST(CellGrid, TouchesIsStrict) {
  const auto wall = [](float x) { return Tri{Vec3{x, -1, -1}, Vec3{x, 2, -1}, Vec3{x, -1, 2}}; };
  EXPECT_FALSE(grid({wall(0.3F)}).touches(Vec3{0, 0, 0}, 0.3F));
  EXPECT_TRUE(grid({wall(0.29F)}).touches(Vec3{0, 0, 0}, 0.3F));
  // Three cells away: not among the nine cells.
  EXPECT_FALSE(grid({wall(6.5F)}).touches(Vec3{0, 0, 0}, 100.0F));
}

TEST(CellGrid, TrianglesAroundAreUniqueAndAscending) {
  const CellGrid g = grid({flat(-3, -3, 3, -3, -3, 3, 0), flat(0, 0, 1, 0, 0, 1, 1), flat(20, 20, 21, 20, 20, 21, 0)});
  const auto around = g.triangles_around(Vec3{0.5F, 0, 0.5F});
  ASSERT_EQ(around.size(), 2U);
  EXPECT_EQ(around[0][0].x, -3.0F);
  EXPECT_EQ(around[1][0].y, 1.0F);
  ASSERT_TRUE(g.cell(0, 0).has_value());
  // The large triangle meets cell (0, 0) only at the corner point (0, 0), yet it is listed there.
  // It lies in several of the nine cells but was returned once above.
  EXPECT_EQ(g.cell(0, 0)->size(), 2U);
  EXPECT_FALSE(g.cell(5, 5).has_value());
}

// Cells near each other are found by arithmetic, cells scattered far apart
// by their keys: a far triangle switches the layout, and the answers near
// the origin stay the same.
TEST(CellGrid, CellsAnswerTheSameWhetherCloseOrScattered) {
  const std::vector<Tri> near{flat(-3, -3, 3, -3, -3, 3, 0), flat(0, 0, 1, 0, 0, 1, 1), flat(-5, 6, -4, 6, -5, 7, 2)};
  std::vector<Tri> scattered = near;
  scattered.push_back(flat(1e6F, 1e6F, 1e6F + 1, 1e6F, 1e6F, 1e6F + 1, 4));
  for (const CellGrid& g : {grid(near), grid(scattered)}) {
    SCOPED_TRACE(g.triangles().size());
    ASSERT_TRUE(g.cell(0, 0).has_value());
    EXPECT_EQ(std::vector<std::uint32_t>(g.cell(0, 0)->begin(), g.cell(0, 0)->end()),
              (std::vector<std::uint32_t>{0, 1}));
    EXPECT_FALSE(g.cell(5, 5).has_value());
    EXPECT_FALSE(g.cell(-1000, 3).has_value());
    EXPECT_EQ(g.height(0.2F, 0.2F, 10.0F), 1.0F);
    EXPECT_EQ(g.height(-4.8F, 6.1F, 10.0F), 2.0F);
    EXPECT_EQ(g.height(10.0F, 10.0F, 10.0F), std::nullopt);
    EXPECT_EQ(g.triangles_around(Vec3{0.5F, 0, 0.5F}).size(), 2U);
  }
  const CellGrid far = grid(scattered);
  EXPECT_EQ(far.height(1e6F + 0.1F, 1e6F + 0.1F, 10.0F), 4.0F);
  EXPECT_EQ(far.cell(far.cell_of(1e6F), far.cell_of(1e6F))->size(), 1U);
}

// One stray vertex far away: the triangle goes to the oversize list, is built
// at once and still answers every query as a listed triangle would.
TEST(CellGrid, OversizeTrianglesAnswerTheSame) {
  const CellGrid stray = grid({Tri{Vec3{0, 1, 0}, Vec3{1e30F, 1, 0}, Vec3{0, 1, 1e30F}}});
  ASSERT_EQ(stray.oversize().size(), 1U);
  EXPECT_EQ(stray.triangles_around(Vec3{0.2F, 0, 0.2F}).size(), 1U);

  const Tri huge{Vec3{0, 1, 0}, Vec3{1e6F, 1, 0}, Vec3{0, 1, 1e6F}};
  const CellGrid g = grid({huge, flat(0, 0, 1, 0, 0, 1, 0.5F)});
  ASSERT_EQ(g.oversize().size(), 1U);
  EXPECT_EQ(g.height(0.5F, 0.5F, 10.0F), 1.0F);
  // For a triangle 1e6 wide, x = -5 is a weight of only -5e-6, well inside the tolerance. It is
  // refused because its cell, -3, lies outside the cells the triangle spans.
  EXPECT_EQ(g.height(-5.0F, 0.5F, 10.0F), std::nullopt);
  EXPECT_EQ(g.triangles_around(Vec3{0.2F, 0, 0.2F}).size(), 2U);
  EXPECT_TRUE(g.touches(Vec3{0.2F, 1.1F, 0.2F}, 0.3F));
  EXPECT_FALSE(g.touches(Vec3{-50.0F, 1.1F, -50.0F}, 0.3F));
  // Points at the saturated edge of the cell range: the neighbours past the
  // i32 range are skipped.
  EXPECT_NO_FATAL_FAILURE(g.touches(Vec3{1e30F, 1, 1e30F}, 1.0F));
  EXPECT_NO_FATAL_FAILURE(g.triangles_around(Vec3{-1e30F, 0, -1e30F}));
}

// Two thousand triangles of 1,000 × 1,000 cells each would list two billion
// times: the widest go to the oversize list, which answers the same.
TEST(CellGrid, HugeTrianglesCannotFillTheMemory) {
  std::vector<Tri> tris;
  for (int k = 0; k < 2000; ++k) {
    const auto y = static_cast<float>(k) * 0.001F;
    tris.push_back(flat(0, 0, 1000, 0, 0, 1000, y));
  }
  tris.push_back(flat(0, 0, 1, 0, 0, 1, 5.0F));
  const CellGrid g = grid(tris, 1.0F);
  EXPECT_LE(g.oversize().size(), tris.size());
  EXPECT_TRUE(std::is_sorted(g.oversize().begin(), g.oversize().end()));
  EXPECT_EQ(g.height(0.2F, 0.2F, 10.0F), 5.0F);
  // The limit of 4 hides the small floor at 5. The expected value repeats the loop's own product
  // for k = 1999, so it rounds to the same float.
  EXPECT_EQ(g.height(0.2F, 0.2F, 4.0F), 1999 * 0.001F);
  EXPECT_EQ(g.height(500.0F, 400.0F, 10.0F), 1999 * 0.001F);
  // Inside the bounding square but past the slanted edge, where x + z is 1000: an oversize
  // triangle still gets the exact test.
  EXPECT_EQ(g.height(900.0F, 900.0F, 10.0F), std::nullopt);
  EXPECT_EQ(g.triangles_around(Vec3{0.2F, 0, 0.2F}).size(), tris.size());
}

// The height query as first written, searching every listed triangle in full:
// the quick rejections of the grid must give the same answer, bit for bit.
std::optional<float> reference_height(const CellGrid& g, float x, float z, float max_y) {
  if (g.empty()) return std::nullopt;
  const std::int32_t cx = g.cell_of(x), cz = g.cell_of(z);
  std::optional<float> best;
  const auto test = [&](std::uint32_t n) {
    const Tri& t = g.triangles()[n];
    const float x0 = t[0].x, y0 = t[0].y, z0 = t[0].z;
    const float x1 = t[1].x, y1 = t[1].y, z1 = t[1].z;
    const float x2 = t[2].x, y2 = t[2].y, z2 = t[2].z;
    const float det = (z2 - z0) * (x1 - x0) - (x2 - x0) * (z1 - z0);
    // Written as a negated >= so that a NaN determinant is rejected along with the tiny ones; the
    // two checks below use the same form.
    if (!(std::fabs(det) >= 1e-9F)) return;
    // The order of these operations is part of the reference, because another grouping could round
    // differently and change the last bits.
    const float w1 = ((x2 - x) * (z0 - z) - (x0 - x) * (z2 - z)) / det;
    const float w0 = ((x1 - x) * (z2 - z) - (x2 - x) * (z1 - z)) / det;
    const float w2 = 1.0F - w0 - w1;
    if (!(w0 >= -1e-4F && w1 >= -1e-4F && w2 >= -1e-4F)) return;
    const float h = w0 * y0 + w1 * y1 + w2 * y2;
    if (!(h <= max_y)) return;
    // The strict comparison keeps the first of two equal heights. Since +0 equals -0, the search
    // order, cell list before oversize list, decides which zero is returned.
    if (!best || h > *best) best = h;
  };
  if (const auto list = g.cell(cx, cz)) {
    for (const std::uint32_t n : *list) test(n);
  }
  for (const std::uint32_t n : g.oversize()) {
    const Tri& t = g.triangles()[n];
    // fmin and fmax skip a NaN operand, so a triangle with one NaN corner is bounded by the other
    // two.
    const auto lo = [&](float a, float b, float c) { return g.cell_of(std::fmin(std::fmin(a, b), c)); };
    const auto hi = [&](float a, float b, float c) { return g.cell_of(std::fmax(std::fmax(a, b), c)); };
    if (lo(t[0].x, t[1].x, t[2].x) <= cx && hi(t[0].x, t[1].x, t[2].x) >= cx && lo(t[0].z, t[1].z, t[2].z) <= cz &&
        hi(t[0].z, t[1].z, t[2].z) >= cz) {
      test(n);
    }
  }
  return best;
}

// Comparing floats directly would treat +0 and -0 as equal; their bit patterns differ.
std::optional<std::uint32_t> bits(std::optional<float> h) {
  if (!h) return std::nullopt;
  return std::bit_cast<std::uint32_t>(*h);
}

// Floors of shared edges, slivers, vertical and degenerate triangles, tiny and
// huge ones and NaN corners, probed on corners, on edges, just inside and
// just outside them (around the 1e-4 tolerance) and at random.
TEST(CellGrid, HeightMatchesTheFullSearchBitForBit) {
  std::mt19937 rng(20261231);
  const auto uni = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  std::vector<Tri> tris;
  for (float x = -6; x < 6; x += 1.5F) {
    for (float z = -6; z < 6; z += 1.5F) {
      const float y = uni(-1, 1);
      tris.push_back({Vec3{x, y, z}, Vec3{x, y + 0.3F, z + 1.5F}, Vec3{x + 1.5F, -y, z + 1.5F}});
      tris.push_back({Vec3{x, y, z}, Vec3{x + 1.5F, -y, z + 1.5F}, Vec3{x + 1.5F, 0.0F, z}});
      tris.push_back(flat(x, z, x + 1.5F, z + 1.5F, x + 1.5F, z, 0.0F));  // same height, -0 against +0 below
      tris.push_back(flat(x, z, x + 1.5F, z + 1.5F, x + 1.5F, z, -0.0F));
    }
  }
  for (int i = 0; i < 400; ++i) {
    const Vec3 a{uni(-8, 8), uni(-3, 3), uni(-8, 8)};
    const float s = std::pow(10.0F, uni(-4, 1));
    const Vec3 b = a + Vec3{uni(-1, 1), uni(-1, 1), uni(-1, 1)} * s;
    Vec3 c = a + Vec3{uni(-1, 1), uni(-1, 1), uni(-1, 1)} * s;
    switch (i % 8) {
      case 0: c = a + (b - a) * uni(-2, 2) + Vec3{uni(-1, 1) * 1e-6F, uni(-1, 1), uni(-1, 1) * 1e-6F}; break;  // sliver
      case 1: c = Vec3{a.x + (b.x - a.x) * 0.5F, uni(-3, 3), a.z + (b.z - a.z) * 0.5F}; break;  // vertical
      case 2: c = b; break;                                                                     // degenerate
      case 3: c.y = kNaN; break;
      case 4: c = a + (b - a) * 1e3F + Vec3{0, 0, 1}; break;  // long and thin
      default: break;
    }
    tris.push_back({a, b, c});
  }
  tris.push_back({Vec3{0, 1, 0}, Vec3{1e6F, 1, 0}, Vec3{0, 1, 1e6F}});  // oversize
  tris.push_back({Vec3{kNaN, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 0, 1}});
  // Near 2e9 neighbouring floats are 128 apart, so the sides are four steps long. With cells of
  // 0.05 or 0.5 the cell number passes the 32-bit range and saturates; with 2 it is 1e9 and fits.
  tris.push_back({Vec3{2e9F, 0, 2e9F}, Vec3{2e9F + 512, 0, 2e9F}, Vec3{2e9F, 0, 2e9F + 512}});

  std::vector<std::pair<float, float>> points;
  for (const Tri& t : tris) {
    for (int k = 0; k < 3; ++k) {
      const Vec3 a = t[static_cast<std::size_t>(k)], b = t[static_cast<std::size_t>((k + 1) % 3)];
      points.emplace_back(a.x, a.z);
      // Perpendicular to the edge in the x/z plane and as long as the edge, so the offsets below
      // scale with the triangle.
      const Vec3 n{b.z - a.z, 0, a.x - b.x};
      for (const float along : {0.0F, 0.25F, 0.5F, uni(0, 1)}) {
        const Vec3 on = a + (b - a) * along;
        points.emplace_back(on.x, on.z);
        for (const float off : {1e-7F, 5e-5F, 9.9e-5F, 1e-4F, 1.01e-4F, 2e-4F, 1e-3F}) {
          points.emplace_back(on.x + n.x * off, on.z + n.z * off);
          points.emplace_back(on.x - n.x * off, on.z - n.z * off);
        }
      }
    }
  }
  for (int i = 0; i < 20000; ++i) points.emplace_back(uni(-9, 9), uni(-9, 9));
  points.emplace_back(kNaN, 0.0F);
  points.emplace_back(kInf, -kInf);
  points.emplace_back(2e9F + 1, 2e9F + 1);

  for (const float cell : {0.05F, 0.5F, 2.0F, 3.4F}) {
    const CellGrid g = grid(tris, cell);
    std::size_t found = 0;
    for (const auto& [x, z] : points) {
      for (const float max_y : {kInf, 0.0F, 0.5F}) {
        const auto want = reference_height(g, x, z, max_y);
        found += want.has_value() ? 1U : 0U;
        ASSERT_EQ(bits(g.height(x, z, max_y)), bits(want)) << "cell " << cell << " at " << x << ", " << z;
      }
    }
    // Each point is asked with three limits, so on average more than one of the three must find a
    // floor. Otherwise the comparison could pass on empty answers alone.
    EXPECT_GT(found, points.size());
  }
}

TEST(ClosestPoint, EachRegion) {
  const Vec3 a{0, 0, 0}, b{2, 0, 0}, c{0, 0, 2};
  struct Case {
    Vec3 p, want;
  };
  // Three points nearest a corner, three nearest an edge, and one above the face that drops
  // straight down to it.
  for (const Case k :
       {Case{{-1, 0, -1}, a}, Case{{3, 0, -1}, b}, Case{{-1, 0, 3}, c}, Case{{1, 0, -1}, {1, 0, 0}},
        Case{{-1, 0, 1}, {0, 0, 1}}, Case{{2, 0, 2}, {1, 0, 1}}, Case{{0.5F, 4, 0.5F}, {0.5F, 0, 0.5F}}}) {
    const Vec3 q = closest_point(k.p, a, b, c);
    EXPECT_NEAR(q.x, k.want.x, 1e-6F);
    EXPECT_NEAR(q.y, k.want.y, 1e-6F);
    EXPECT_NEAR(q.z, k.want.z, 1e-6F);
  }
}

}  // namespace
}  // namespace lumo::map
