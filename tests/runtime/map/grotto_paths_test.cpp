/*
 * Checks how a 16 × 16 floor grid becomes spawn places and a graph of linked cells, and how an
 * eight-bit mask selects a pattern part and its turns. Each grid goes into grotto_paths with a
 * floor number and a name, and the tests read places and graph from the result. Nothing is kept
 * between calls, so one grid can be tried with many floor numbers.
 */
#include "runtime/map/grotto_paths.hpp"

#include <gtest/gtest.h>

namespace lumo::map {
namespace {

// Cells are stored row by row: column 5, row 7 is index 7 * 16 + 5 = 117.
std::vector<std::uint8_t> grid_with(std::initializer_list<std::pair<int, int>> floor, std::uint8_t value = 1) {
  std::vector<std::uint8_t> g(256, 0);
  for (const auto& [col, row] : floor) g[static_cast<std::size_t>(row * 16 + col)] = value;
  return g;
}

TEST(GrottoPaths, CellPatternHasTheFortySevenMasks) {
  std::size_t found = 0;
  for (int m = 0; m < 256; ++m) {
    const auto p = cell_pattern(static_cast<std::uint8_t>(m));
    // A corner bit counts only where both its side bits are set.
    bool corners_ok = true;
    // Even bits are corners, and the odd bits on either hand, counted round modulo 8, are their
    // sides. Corner 0 needs bits 1 and 7, so mask 1 has no pattern and mask 131 has one.
    for (int c = 0; c < 8; c += 2) {
      if ((m >> c) & 1) corners_ok = corners_ok && ((m >> ((c + 1) % 8)) & 1) && ((m >> ((c + 7) % 8)) & 1);
    }
    EXPECT_EQ(p.has_value(), corners_ok) << m;
    found += p ? 1U : 0U;
  }
  EXPECT_EQ(found, 47U);
  EXPECT_EQ(cell_pattern(255)->part, "F01A");
  EXPECT_EQ(cell_pattern(143)->turns, 1);
}

TEST(GrottoPaths, EmptyAndWrongSizedFloors) {
  EXPECT_TRUE(grotto_paths(std::vector<std::uint8_t>(256, 0), 3, "Z01").places.empty());
  EXPECT_TRUE(grotto_paths(std::vector<std::uint8_t>(255, 1), 3, "Z01").graph.empty());
  // The border is never floor.
  EXPECT_TRUE(grotto_paths(grid_with({{0, 0}, {15, 15}}), 3, "Z01").graph.empty());
  // A full floor: many cells, many edges: the count stays at 0, not below.
  std::vector<std::uint8_t> full(256, 1);
  EXPECT_TRUE(grotto_paths(full, 3, "Z01").places.empty());
  // The border ring drops out, which leaves 14 × 14 = 196 cells.
  EXPECT_EQ(grotto_paths(full, 3, "Z01").graph.size(), 196U);
}

TEST(GrottoPaths, LoneCellTakesItsCentre) {
  const GrottoPaths g = grotto_paths(grid_with({{5, 7}}), 1, "Z01");
  ASSERT_EQ(g.places.size(), 1U);
  EXPECT_EQ(g.places[0].cell, 7U * 16 + 5);
  // A cell's centre is 8 units per column or row: 5 * 8 = 40 and 7 * 8 = 56.
  EXPECT_EQ(g.places[0].x, 40.0F);
  EXPECT_EQ(g.places[0].z, 56.0F);
  ASSERT_EQ(g.graph.size(), 1U);
  EXPECT_TRUE(g.graph[0].links.empty());
}

TEST(GrottoPaths, WideFloorCorners) {
  // A 3 × 3 block: its centre cell has every sub-place free.
  std::vector<std::pair<int, int>> block;
  for (int r = 4; r <= 6; ++r) {
    for (int c = 4; c <= 6; ++c) block.emplace_back(c, r);
  }
  std::vector<std::uint8_t> g(256, 0);
  for (const auto& [c, r] : block) g[static_cast<std::size_t>(r * 16 + c)] = 1;
  bool corner_seen = false;
  // The place inside a cell varies with the floor number, so up to twenty are tried until the
  // centre cell gets a corner.
  for (std::uint32_t floor = 0; floor < 20 && !corner_seen; ++floor) {
    for (const SpawnPlace& p : grotto_paths(g, floor, "R02A").places) {
      if (p.cell != 5 * 16 + 5) continue;
      const float dx = p.x - 40.0F, dz = p.z - 40.0F;
      if (dx != 0 && dz != 0) {
        corner_seen = true;
        // The shift drops the fraction: 177356 >> 12 is 43, so a corner lies 3 units from the
        // centre at 40.
        EXPECT_EQ(std::abs(dx), static_cast<float>((5 * 32768 + 13516) >> 12) - 40.0F);
      }
    }
  }
  EXPECT_TRUE(corner_seen);
  const GrottoPaths p = grotto_paths(g, 0, "Z01");
  ASSERT_EQ(p.graph.size(), 9U);
  // Entries follow the grid row by row, so 4 is the middle of the block and 0 a corner; diagonal
  // neighbours are not linked.
  EXPECT_EQ(p.graph[4].links.size(), 4U) << "the centre joins its four sides";
  EXPECT_EQ(p.graph[0].links.size(), 2U);
}

}  // namespace
}  // namespace lumo::map
