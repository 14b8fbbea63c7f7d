#include "runtime/grotto/grotto_run.hpp"

#include <vector>

#include <gtest/gtest.h>

namespace lumo::grotto {
namespace {

std::uint32_t row(std::uint32_t rank, std::uint32_t kind, std::uint32_t item, std::uint32_t weight) {
  return rank << 26 | kind << 23 | item << 7 | weight;
}

TEST(GrottoChests, Keys) {
  EXPECT_EQ(grotto_chest_key(3, 2), 0xF0000302U);
  EXPECT_TRUE(is_grotto_key(grotto_chest_key(0, 0)));
  EXPECT_FALSE(is_grotto_key(0xEFFFFFFFU));
}

TEST(GrottoChests, DrawChestItem) {
  const std::vector<std::uint32_t> table{row(2, 1, 100, 50), row(1, 3, 7, 100), row(2, 3, 200, 30), row(2, 5, 300, 10)};
  // State 0 draws 0 first: p = 0, the first row of rank 2.
  GenState g;
  EXPECT_EQ(draw_chest_item(table, 2, g), (std::pair<std::uint32_t, std::uint32_t>{0, 100}));
  EXPECT_EQ(g.draws, 1U);
  // Rank 1's only row is a mimic.
  GenState h{1, 0};
  EXPECT_EQ(draw_chest_item(table, 1, h), (std::pair<std::uint32_t, std::uint32_t>{2, 7}));
  // No row of the rank: empty, no draw.
  GenState k;
  EXPECT_EQ(draw_chest_item(table, 9, k), (std::pair<std::uint32_t, std::uint32_t>{3, 0}));
  EXPECT_EQ(draw_chest_item(table, -1, k).first, 3U);
  EXPECT_EQ(k.draws, 0U);
  // Weights short of p: over many draws some chests stay empty, and a row kind
  // other than 1 and 3 gives kind 1.
  bool empty = false;
  bool other = false;
  for (std::uint32_t s = 0; s < 500; ++s) {
    GenState d{s, 0};
    const auto [kind, item] = draw_chest_item(table, 2, d);
    empty = empty || (kind == 3 && item == 0);
    other = other || (kind == 1 && item == 300);
  }
  EXPECT_TRUE(empty);
  EXPECT_TRUE(other);
  // A weight of 0 is never drawn.
  const std::vector<std::uint32_t> zero{row(4, 1, 5, 0)};
  GenState z;
  EXPECT_EQ(draw_chest_item(zero, 4, z).first, 3U);
}

}  // namespace
}  // namespace lumo::grotto
