/*
 * Checks how attendant sheets are picked out of a table and turned into a model path, and how a
 * group's walking order is derived from a list of flags.
 */
#include "runtime/map/companion.hpp"

#include <gtest/gtest.h>

#include "support/map_writer.hpp"

namespace lumo::map::companion {
namespace {

using test::entry;
using test::f;
using test::i;
using test::s;

// Each value equals its own position, except the text at 2, so a wrong result shows which position
// was read.
std::vector<formats::cfgbin::Value> sheet(std::size_t n) {
  std::vector<formats::cfgbin::Value> v;
  for (std::size_t k = 0; k < n; ++k) v.push_back(i(static_cast<std::int64_t>(k)));
  if (n > 2) v[2] = s("att01");
  return v;
}

TEST(Attendant, SheetsCountOnlyTheirOwnEntries) {
  auto v18 = sheet(18);
  v18[0] = i(70);
  v18[17] = i(1);
  const auto table =
      test::table({entry(7, {i(9)}), entry(100, v18), entry(5, {}), entry(100, sheet(19)), entry(100, {f(3), i(1)})});
  const auto first = attendant_of(table, 0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->model, "att01");
  // Only the low three bits are kept here: 70 & 7 is 6. The model path still uses the full 70.
  EXPECT_EQ(first->value_0, 70 & 7);
  EXPECT_TRUE(first->fights);
  EXPECT_FALSE(first->flag_18) << "18 values: no value 18";
  EXPECT_EQ(first->numbers, (std::array<std::int32_t, 9>{7, 9, 8, 10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(model_folder(*first), "chara_sub/s070.chr");

  const auto second = attendant_of(table, 1);
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->fights);
  EXPECT_TRUE(second->flag_18);

  const auto third = attendant_of(table, 2);
  ASSERT_TRUE(third);
  EXPECT_FALSE(model_folder(*third)) << "value 0 a float: no model";
  EXPECT_FALSE(attendant_of(table, 3));
  EXPECT_FALSE(attendant_of(table, -1));
  EXPECT_FALSE(model_folder(*attendant_of(test::table({entry(100, {i(4)})}), 0))) << "one value only";
}

TEST(WalkOrder, TheLivingFirst) {
  // Entries marked true move behind the others, and both groups keep their order: 0 and 2, then 1
  // and 3.
  EXPECT_EQ(walk_order(std::vector<bool>{false, true, false, true}), (std::vector<std::size_t>{0, 2, 1, 3}));
  EXPECT_EQ(walk_order(std::vector<bool>{true}), (std::vector<std::size_t>{0}));
  EXPECT_TRUE(walk_order(std::vector<bool>{}).empty());
}

}  // namespace
}  // namespace lumo::map::companion
