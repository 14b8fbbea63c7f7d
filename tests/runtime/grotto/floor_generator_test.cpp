/*
 * Pins the floor generator to known results, so that a change in its output shows up as a failed
 * comparison. The tests follow a floor through its stages: the random sequence of GenState, the
 * grid size, the regions, splits and rooms that detail::carve leaves, and the finished layout of
 * generate_floor with start, stairs, chests and wall masks. Draw counts are compared alongside the
 * cells, because one draw more or less shifts the values that later steps receive. A last sweep
 * checks general properties and pins exact totals of irregular floors.
 */
#include "runtime/grotto/floor_generator.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/grotto/floor_check.hpp"

namespace lumo::grotto {
namespace {

// Rows of a grid as the digit strings a reader compares by eye.
std::vector<std::string> rows_of(const CellGrid& grid, int n) {
  // The grid keeps a stride of 16 whatever the floor size n is, so cell (7, 3) sits at 3 * 16 + 7
  // = 55 even on an 11 × 11 floor. One character per cell works for values 0 to 9.
  std::vector<std::string> out;
  for (int z = 0; z < n; ++z) {
    std::string row;
    for (int x = 0; x < n; ++x) row += static_cast<char>('0' + grid[static_cast<std::size_t>(z * 16 + x)]);
    out.push_back(row);
  }
  return out;
}

std::vector<std::string> mask_rows(const FloorLayout& f) {
  std::vector<std::string> out;
  for (std::size_t z = 0; z < f.height; ++z) {
    std::string row;
    for (std::size_t x = 0; x < f.width; ++x) {
      constexpr const char* kHex = "0123456789ABCDEF";
      // Each mask becomes two hex digits, high half first: 0x83 prints as "83", and a row of 11
      // cells gives 22 characters.
      const std::uint8_t m = f.wall_masks[z * 16 + x];
      row += kHex[m >> 4];
      row += kHex[m & 15];
    }
    out.push_back(row);
  }
  return out;
}

TEST(GenState, DrawsTheSharedSequence) {
  // A default state yields 0 first and then moves on, so a zero state does not get stuck. The
  // second generator gives its state and draw count explicitly.
  GenState g;
  EXPECT_EQ(g.draw(), 0);
  EXPECT_EQ(g.draw(), 21468);
  EXPECT_EQ(g.draw(), 9988);
  EXPECT_EQ(g.draw(), 22117);
  EXPECT_EQ(g.draws, 4U);
  GenState h{4660, 0};
  for (const int v : {19915, 19390, 6099, 9382, 16769}) EXPECT_EQ(h.draw(), v);
}

TEST(FloorGenerator, SizeByFloorAndSeed) {
  // The arguments are seed, then floor. The cases on floors 1 to 4 fit 10 + (seed + floor) mod 5,
  // so seed 4660 on floor 1 gives 4661 mod 5 = 1 and size 11. Floor 5 leaves that pattern: 3 + 5 =
  // 8 would give 13, but the size is 12.
  EXPECT_EQ(floor_size(0, 4), 14);
  EXPECT_EQ(floor_size(3, 5), 12);
  EXPECT_EQ(floor_size(0, 9), 14);
  EXPECT_EQ(floor_size(1234, 13), 16);
  EXPECT_EQ(floor_size(65535, 255), 16);
  EXPECT_EQ(floor_size(4, 1), 10);  // the smallest grid: (floor + seed) mod 5 = 0
  // 65535 + 255 starts the generator at 65790: nothing wraps.
  EXPECT_EQ(detail::carve(65535, 255).gen.draws > 0, true);
  EXPECT_EQ(generate_floor(65535, 255).width, 16U);
}

TEST(FloorGenerator, CarvesSeed4660FloorOne) {
  const auto g = detail::carve(4660, 1);
  EXPECT_EQ(g.gen.draws, 93U);
  ASSERT_EQ(g.region_count, 3U);
  // Rectangles hold x and z of both corners, ends included. The split along row 4 separates rows
  // 1–3 from rows 5–9, and the one along column 5 then cuts the upper part into columns 1–4 and
  // 6–9. Two splits therefore leave three regions, inside the outer ring of rock.
  EXPECT_EQ(g.regions[0].bounds, (Rect{1, 1, 4, 3}));
  EXPECT_EQ(g.regions[1].bounds, (Rect{1, 5, 9, 9}));
  EXPECT_EQ(g.regions[2].bounds, (Rect{6, 1, 9, 3}));
  ASSERT_EQ(g.split_count, 2U);
  EXPECT_EQ(g.splits[0].line, (Rect{1, 4, 9, 4}));
  EXPECT_EQ(g.splits[0].axis, SplitAxis::Row);
  EXPECT_EQ(g.splits[0].child, 1U);
  EXPECT_EQ(g.splits[1].line, (Rect{5, 1, 5, 3}));
  EXPECT_EQ(g.splits[1].axis, SplitAxis::Column);
  EXPECT_EQ(g.splits[1].parent, 0U);
  EXPECT_EQ(g.splits[1].child, 2U);
  ASSERT_EQ(g.room_count, 3U);
  EXPECT_EQ(g.rooms[0].rect, (Rect{1, 2, 3, 3}));
  EXPECT_EQ(g.rooms[1].rect, (Rect{3, 6, 8, 9}));
  EXPECT_EQ(g.rooms[2].rect, (Rect{7, 2, 8, 3}));
  const auto& a = g.rooms[1].anchors;
  // An anchor lies on the room side it is named for: this room spans x 3–8 and z 6–9, so West0 has
  // x = 3. The corner (8, 9) serves as both East0 and South1. West1 stays at (0, 0), which is in
  // the rock ring and outside the room.
  EXPECT_EQ(a[West0], (Cell{3, 8}));
  EXPECT_EQ(a[West1], (Cell{0, 0}));
  EXPECT_EQ(a[East0], (Cell{8, 9}));
  EXPECT_EQ(a[North0], (Cell{5, 6}));
  EXPECT_EQ(a[North1], (Cell{8, 6}));
  EXPECT_EQ(a[South0], (Cell{4, 9}));
  EXPECT_EQ(a[South1], (Cell{8, 9}));
  const std::vector<std::string> grid{"11111111111", "11111311111", "10082218811", "18811228011",
                                      "13222222231", "11111201211", "11100800811", "11100000011",
                                      "10080001111", "11008000801", "11111111111"};
  EXPECT_EQ(rows_of(g.cells, 11), grid);
}

TEST(FloorGenerator, FinalCellsAndMasksOfSeed4660FloorOne) {
  const auto f = generate_floor(4660, 1);
  // Two cells differ from the carved grid: (7, 3) turns from 8 to 4 for the start, and (6, 9) from
  // 0 to 5 for the stairs.
  const std::vector<std::string> cells{"11111111111", "11111311111", "10082218811", "18811224011",
                                       "13222222231", "11111201211", "11100800811", "11100000011",
                                       "10080001111", "11008050801", "11111111111"};
  // Cells printed as 1 or 3 carry the full mask FF. Cell (1, 2) has walls to the north and west,
  // so its mask is 0xE0 | 0x83 = 0xE3.
  const std::vector<std::string> masks{"FFFFFFFFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFFFFFFFF", "FFE3E8EEEEFAFFE3F8FFFF",
                                       "FF8F3AFFFFA3E08038FFFF", "FFFFAFEEEE82080E3AFFFF", "FFFFFFFFFF8338FFBBFFFF",
                                       "FFFFFFE3E08020E0B8FFFF", "FFFFFF830000080E3EFFFF", "FFEFE280000038FFFFFFFF",
                                       "FFFF8F0E0E0E2EEEEEFEFF", "FFFFFFFFFFFFFFFFFFFFFF"};
  EXPECT_EQ(rows_of(f.cells, 11), cells);
  EXPECT_EQ(mask_rows(f), masks);
  // Outside the 11 × 11 floor every cell is rock with a full mask.
  for (int z = 0; z < 16; ++z) {
    for (int x = 0; x < 16; ++x) {
      if (x < 11 && z < 11) continue;
      EXPECT_EQ(f.kind(x, z), CellKind::Rock);
      EXPECT_EQ(f.mask(x, z), 0xFF);
    }
  }
  // The start cell has one walled neighbour, the rock at (6, 2) to its north-west, which sets the
  // single bit 0x80.
  EXPECT_EQ(f.mask(7, 3), 0x80);
}

// One expected floor. The field n stands for both width and height, and regions for the room count
// too, as each region gets one room.
struct Golden {
  std::uint16_t seed;
  std::uint8_t floor;
  std::size_t n;
  std::size_t regions;
  Cell start;
  Cell stairs;
  // In 1/4096 of a radian: 6433 is about 1.5706, a quarter turn.
  std::uint16_t yaw;
  // Compared as a vector, so the order of the chests is pinned as well as their cells.
  std::vector<Cell> chests;
  std::uint32_t draws;
};

TEST(FloorGenerator, CompleteResultsOfKnownSeeds) {
  const std::vector<Golden> table{
      {4660, 1, 11, 3, {7, 3}, {6, 9}, 0, {}, 102},
      {0, 1, 11, 3, {2, 2}, {6, 7}, 0, {}, 118},
      {7, 3, 10, 4, {7, 5}, {5, 2}, 0, {{7, 7}}, 426},
      {8271, 5, 12, 4, {2, 5}, {3, 9}, 6433, {{9, 2}, {5, 10}, {10, 8}}, 154},
      {32768, 9, 16, 7, {6, 4}, {8, 12}, 0, {{2, 10}, {14, 6}, {8, 5}}, 261},
      {4660, 12, 15, 5, {11, 7}, {1, 4}, 0, {{10, 2}, {11, 4}}, 199},
      {48879, 15, 16, 7, {12, 13}, {2, 9}, 0, {{8, 3}}, 265},
      {65535, 255, 16, 6, {12, 7}, {3, 12}, 0, {{10, 11}, {13, 3}}, 226},
      // The hundredth arrival pick: taken untested, facing west.
      {23494, 1, 10, 4, {7, 8}, {3, 2}, 12867, {}, 4043},
  };
  for (const Golden& g : table) {
    // Names the failing row, since all rows share one loop. The floor is widened to int because a
    // stream would print a std::uint8_t as a character.
    SCOPED_TRACE(testing::Message() << g.seed << "/" << int{g.floor});
    const auto f = generate_floor(g.seed, g.floor);
    EXPECT_EQ(f.width, g.n);
    EXPECT_EQ(f.height, g.n);
    EXPECT_EQ(f.region_count, g.regions);
    EXPECT_EQ(f.room_count, g.regions);
    EXPECT_EQ(f.start, g.start);
    EXPECT_EQ(f.stairs, g.stairs);
    EXPECT_EQ(f.start_yaw, g.yaw);
    EXPECT_EQ(f.chests, g.chests);
    EXPECT_EQ(f.gen.draws, g.draws);
    EXPECT_EQ(f.floor, g.floor);
    EXPECT_EQ(f.kind(g.start.x, g.start.z), CellKind::Start);
    EXPECT_EQ(f.kind(g.stairs.x, g.stairs.z), CellKind::Stairs);
    for (const Cell c : g.chests) EXPECT_EQ(f.kind(c.x, c.z), CellKind::Chest);
  }
}

TEST(FloorGenerator, RoomsOfSeedBeefFloorFifteen) {
  // 0xBEEF is 48879, the seed of a row in the table above. Carving takes 243 of the 265 draws
  // counted there; placing start, stairs and chests takes the remaining 22.
  const auto g = detail::carve(0xBEEF, 15);
  EXPECT_EQ(g.size, 16);
  EXPECT_EQ(g.region_count, 7U);
  EXPECT_EQ(g.split_count, 6U);
  EXPECT_EQ(g.gen.draws, 243U);
  const std::vector<Rect> rooms{{2, 2, 8, 5},   {1, 9, 6, 10},   {10, 1, 13, 5}, {9, 9, 10, 10},
                                {2, 13, 6, 14}, {9, 13, 12, 14}, {13, 9, 14, 10}};
  ASSERT_EQ(g.room_count, rooms.size());
  for (std::size_t i = 0; i < rooms.size(); ++i) EXPECT_EQ(g.rooms[i].rect, rooms[i]) << i;
}

TEST(FloorGenerator, WallMaskOfOneWalledSide) {
  CellGrid grid{};
  grid.fill(static_cast<std::uint8_t>(CellKind::Floor));
  // Works on a copy of the open grid, so each call sees exactly one walled cell, and asks for the
  // mask of (5, 5) each time.
  const auto wall_at = [&](int x, int z) {
    CellGrid g = grid;
    g[static_cast<std::size_t>(z * 16 + x)] = static_cast<std::uint8_t>(CellKind::Divider);
    return wall_mask(g, 5, 5);
  };
  EXPECT_EQ(wall_mask(grid, 5, 5), 0x00);
  // The bits run clockwise from the north-west corner at 0x80 to the west side at 0x01. A walled
  // side also sets the two corners next to it: north gives 0x80 + 0x40 + 0x20 = 0xE0, and west
  // wraps around to 0x83. A diagonal neighbour sets its own corner bit alone.
  EXPECT_EQ(wall_at(5, 4), 0xE0);
  EXPECT_EQ(wall_at(6, 5), 0x38);
  EXPECT_EQ(wall_at(5, 6), 0x0E);
  EXPECT_EQ(wall_at(4, 5), 0x83);
  EXPECT_EQ(wall_at(4, 4), 0x80);
  EXPECT_EQ(wall_at(5, 5), 0xFF);
}

// Floors 1–15 of every 16th seed. The generator leaves a few floors with open
// cells or chests the start cannot reach; these counts pin it as it is.
TEST(FloorGenerator, PropertiesOverManySeeds) {
  int disconnected = 0;
  int lost_chests = 0;
  int many_starts = 0;
  // The counter is wider than the seed because a 16-bit one would wrap to 0 before reaching 65536
  // and the loop would not end. 4096 seeds times 15 floors make 61440 layouts.
  for (std::uint32_t seed = 0; seed < 65536; seed += 16) {
    for (std::uint8_t floor = 1; floor <= 15; ++floor) {
      const auto f = generate_floor(static_cast<std::uint16_t>(seed), floor);
      const auto r = test::check_floor(f);
      ASSERT_TRUE(r.stairs) << seed << "/" << int{floor};
      ASSERT_TRUE(r.inside) << seed << "/" << int{floor};
      ASSERT_TRUE(r.masks_have_pieces) << seed << "/" << int{floor};
      ASSERT_EQ(f.room_count, f.region_count);
      ASSERT_LE(f.region_count, MAX_REGIONS);
      if (floor <= 2) {
        ASSERT_TRUE(f.chests.empty());
      } else {
        ASSERT_GE(f.chests.size(), 1U);
        ASSERT_LE(f.chests.size(), 3U);
      }
      disconnected += r.all_open ? 0 : 1;
      lost_chests += r.all_chests ? 0 : 1;
      many_starts += r.start_cells > 1 ? 1 : 0;
    }
  }
  // These are exact totals, not upper limits: a change that lowers them alters the generated
  // floors too and fails here.
  EXPECT_EQ(disconnected, 159);
  EXPECT_EQ(lost_chests, 16);
  EXPECT_EQ(many_starts, 14273);
}

}  // namespace
}  // namespace lumo::grotto
