#include "runtime/grotto/grotto_map.hpp"

#include <gtest/gtest.h>

#include "runtime/grotto/gen_state.hpp"

namespace lumo::grotto {
namespace {

TEST(ChestRanks, EndsOfEveryRow) {
  for (std::size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(chest_rank(i, 0), CHEST_RANK_LOW[i]) << i;
    EXPECT_EQ(chest_rank(i, 1), CHEST_RANK_LOW[i]) << i;
    EXPECT_EQ(chest_rank(i, 32767), CHEST_RANK_HIGH[i]) << i;  // never above the high end
  }
}

TEST(ChestRanks, OneDrawPerChestFromSeedAndFloor) {
  // Floors 1–4 with monster rank 0 fall outside the table: ranks 0.
  EXPECT_EQ(chest_ranks(4660, 3, 0, 2), (std::vector<std::int32_t>{0, 0}));
  EXPECT_EQ(chest_ranks(4660, 60, 1, 1), (std::vector<std::int32_t>{0}));  // i = 14
  // Seed 4660, floor 12, rank 2: i = 3, draws from 4672.
  GenState g{4672, 0};
  const int r0 = g.draw();
  const int r1 = g.draw();
  EXPECT_EQ(chest_ranks(4660, 12, 2, 2), (std::vector<std::int32_t>{chest_rank(3, r0), chest_rank(3, r1)}));
}

}  // namespace
}  // namespace lumo::grotto
