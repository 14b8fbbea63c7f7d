// Gold and items given and taken by the story.
#include "runtime/field/game/give_take.hpp"

#include <limits>

#include <gtest/gtest.h>

namespace lumo::field {
namespace {

TEST(FieldGiveTake, GoldSaturatesAtTheCap) {
  constexpr auto MAX = std::numeric_limits<std::uint32_t>::max();
  // The sum must not wrap at 32 bits, where the largest value plus 1 would be 0 gold.
  EXPECT_EQ(add_gold(MAX, 1), GOLD_CAP);
  EXPECT_EQ(add_gold(1, MAX), GOLD_CAP);
  EXPECT_EQ(add_gold(9'999'990, 20), GOLD_CAP);
  EXPECT_EQ(add_gold(5, 7), 12U);
}

TEST(FieldGiveTake, TakeStopsAtTheFirstMissingCopy) {
  Saved s;
  s.party.resize(2);
  s.pocket = {22039, 0, 0, 0, 0, 0, 0, 0};
  s.party[1].pocket = {0, 22039, 0, 0, 0, 0, 0, 0};
  s.bag = {{7, 1}, {22039, 2}};
  // The four copies are one in the hero's pocket, one in the second member's and two in the bag.
  // The emptied bag entry is removed, not left at zero.
  EXPECT_EQ(take(s, 22039, std::numeric_limits<std::uint32_t>::max()), 4U) << "returns at once";
  EXPECT_EQ(s.bag, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{7, 1}}));
  EXPECT_EQ(s.pocket[0], 0U);
  EXPECT_EQ(s.party[1].pocket[1], 0U);

  s.bag = {{5, 1}};
  s.party[0].pocket[3] = 5;
  // Source 1 is the first party member, so the bag's copy stays. The next call uses that copy up,
  // and the one after finds none.
  EXPECT_TRUE(take_one(s, 5, 1)) << "the menu's source pocket first";
  EXPECT_EQ(s.party[0].pocket[3], 0U);
  EXPECT_EQ(s.bag.size(), 1U);
  EXPECT_TRUE(take_one(s, 5, 9)) << "a source past the team falls back to the bag";
  EXPECT_FALSE(take_one(s, 5));
  EXPECT_FALSE(take_one(s, 0)) << "an empty slot is no item";
}

}  // namespace
}  // namespace lumo::field
