// The frame's small rules: stealth ending by time or map, the inn's price,
// the pickup's life.
#include "runtime/field/frame_rules.hpp"

#include <gtest/gtest.h>

#include "core/utf8.hpp"
#include "runtime/map/message.hpp"

namespace lumo::field {
namespace {

TEST(FrameRules, Stealth) {
  std::optional<Stealth> s = Stealth{0.01F, true};
  EXPECT_EQ(tick_stealth(s, 0.02F, 1), HOLY_WATER_TEXT);
  EXPECT_FALSE(s);
  s = Stealth{300.0F, false};
  EXPECT_EQ(tick_stealth(s, 0.02F, 1), std::nullopt);
  EXPECT_EQ(tick_stealth(s, 0.02F, 10000), INVISIBLE_TEXT) << "the ocean ends it at once";
  EXPECT_EQ(tick_stealth(s, 0.02F, 1), std::nullopt) << "nothing left";
}

TEST(FrameRules, InnAndPickup) {
  EXPECT_EQ(pay(100, 30), 70U);
  EXPECT_EQ(pay(10, 30), 0U);
  EXPECT_FALSE(pickup_over(2.0, 0.0));
  EXPECT_TRUE(pickup_over(2.01, 0.0));
  EXPECT_TRUE(pickup_over(1e6 + 2.01, 1e6)) << "a long game still ends the icon";
}

}  // namespace
}  // namespace lumo::field
