/*
 * Checks how floor_pieces turns a FloorLayout into placed pieces: the cells row by row, then the
 * arrival piece, then the stairs. Codes join the two-digit look and the piece name, as in Z03M and
 * R02A, and cells are 8 units apart. Tests that index the list by cell rely on every mask having a
 * piece, since a cell without one is left out and shifts what follows.
 */
#include "runtime/grotto/floor_pieces.hpp"

#include <gtest/gtest.h>

#include "runtime/map/grotto_paths.hpp"

namespace lumo::grotto {
namespace {

TEST(FloorPieces, OnePiecePerCellThenArrivalAndStairs) {
  const auto f = generate_floor(4660, 1);
  const auto pieces = floor_pieces(3, f);
  ASSERT_EQ(pieces.size(), 11U * 11U + 2U);  // every mask of this floor has a piece
  EXPECT_EQ(pieces[0].code, "Z03MF01A");
  EXPECT_EQ(pieces[0].cell, (Cell{0, 0}));
  // Cell (1, 2), mask 0xE3: R02A turned none.
  const auto& p = pieces[2 * 11 + 1];
  EXPECT_EQ(p.cell, (Cell{1, 2}));
  EXPECT_EQ(p.code, "Z03MR02A");
  EXPECT_EQ(p.pos, (glm::vec3{8.0F, 0.0F, 16.0F}));
  EXPECT_EQ(p.yaw, 0.0F);
  // Cell (2, 3), mask 0x3A: D02A, two quarter turns.
  EXPECT_EQ(pieces[3 * 11 + 2].code, "Z03MD02A");
  EXPECT_FLOAT_EQ(pieces[3 * 11 + 2].yaw, 2.0F * 1.5707964F);
  const auto& start = pieces[pieces.size() - 2];
  EXPECT_EQ(start.code, "Z03MS02A");
  EXPECT_EQ(start.cell, f.start);
  EXPECT_EQ(start.pos, (glm::vec3{56.0F, 0.0F, 24.0F}));
  const auto& stairs = pieces.back();
  EXPECT_EQ(stairs.code, "Z03MS01A");
  EXPECT_EQ(stairs.cell, f.stairs);
  EXPECT_EQ(stairs.yaw, 0.0F);
}

TEST(FloorPieces, LookFourLaysAnOverlayAfterEveryCellPiece) {
  const auto f = generate_floor(4660, 1);
  const auto pieces = floor_pieces(4, f);
  ASSERT_EQ(pieces.size(), 2U * 11U * 11U + 2U);
  // Steps over pairs of cell piece and overlay; the bound i + 2 keeps the closing arrival and
  // stairs pieces out.
  for (std::size_t i = 0; i + 2 < pieces.size(); i += 2) {
    EXPECT_EQ(pieces[i + 1].code, "Z04MO01A");
    EXPECT_EQ(pieces[i + 1].cell, pieces[i].cell);
    EXPECT_EQ(pieces[i + 1].yaw, 0.0F);
  }
}

TEST(FloorPieces, ArrivalYawAndMasksWithoutPiece) {
  FloorLayout f;
  f.width = 2;
  f.height = 1;
  f.wall_masks.fill(0xFF);
  f.wall_masks[1] = 0x01;  // a corner bit alone: no piece
  f.start_yaw = 6433;
  f.start = {1, 0};
  ASSERT_FALSE(map::cell_pattern(0x01));
  const auto pieces = floor_pieces(1, f);
  // Two cells, one of them without a piece, plus arrival and stairs: 2 - 1 + 2 = 3. The arrival
  // piece therefore moves up to index 1, and its yaw is 6433 / 4096 = 1.5706.
  ASSERT_EQ(pieces.size(), 3U);
  EXPECT_EQ(pieces[0].code, "Z01MF01A");
  EXPECT_NEAR(pieces[1].yaw, 1.5706F, 1e-4F);
  EXPECT_EQ(pieces[1].pos, (glm::vec3{8.0F, 0.0F, 0.0F}));
}

}  // namespace
}  // namespace lumo::grotto
