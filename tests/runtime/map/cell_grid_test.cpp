#include "runtime/map/cell_grid.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace lumo::map {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

CellGrid grid(std::vector<Tri> tris, float cell = 2.0F) { return CellGrid::create(std::move(tris), cell).value(); }

Tri flat(float x0, float z0, float x1, float z1, float x2, float z2, float y) {
  return {Vec3{x0, y, z0}, Vec3{x1, y, z1}, Vec3{x2, y, z2}};
}

TEST(CellGrid, RefusesCellsThatAreNotAPositiveNumber) {
  for (const float cell : {0.0F, -1.0F, kNaN, kInf, -0.0F}) {
    const auto g = CellGrid::create({flat(0, 0, 1, 0, 0, 1, 0)}, cell);
    ASSERT_FALSE(g.has_value()) << cell;
    EXPECT_NE(g.error().message().find("taille de cellule"), std::string::npos);
  }
}

TEST(CellGrid, CellCoordinatesSaturate) {
  const CellGrid g = grid({}, 2.0F);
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
  const CellGrid g = grid({{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, 0}}});
  EXPECT_EQ(g.height(0.5F, 0.0F, 10.0F), std::nullopt);
}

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
  EXPECT_EQ(g.cell(0, 0)->size(), 2U);
  EXPECT_FALSE(g.cell(5, 5).has_value());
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
  EXPECT_EQ(g.height(-5.0F, 0.5F, 10.0F), std::nullopt);
  EXPECT_EQ(g.triangles_around(Vec3{0.2F, 0, 0.2F}).size(), 2U);
  EXPECT_TRUE(g.touches(Vec3{0.2F, 1.1F, 0.2F}, 0.3F));
  EXPECT_FALSE(g.touches(Vec3{-50.0F, 1.1F, -50.0F}, 0.3F));
  // Points at the saturated edge of the cell range: the neighbours past the
  // i32 range are skipped.
  EXPECT_NO_FATAL_FAILURE(g.touches(Vec3{1e30F, 1, 1e30F}, 1.0F));
  EXPECT_NO_FATAL_FAILURE(g.triangles_around(Vec3{-1e30F, 0, -1e30F}));
}

TEST(ClosestPoint, EachRegion) {
  const Vec3 a{0, 0, 0}, b{2, 0, 0}, c{0, 0, 2};
  struct Case {
    Vec3 p, want;
  };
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
