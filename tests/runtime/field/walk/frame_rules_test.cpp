// The frame's small rules: stealth ending by time or map, the inn's price,
// the pickup's life.
#include "runtime/field/walk/frame_rules.hpp"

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

TEST(FrameRules, PickupLoadsItsIconOnceAndLivesSixtyFrames) {
  int loads = 0;
  const LoadPickupIcon load = [&loads](const PickupSheet& sheet) -> std::optional<PickupIcon> {
    ++loads;
    if (sheet.letter != 'b') return std::nullopt;
    return PickupIcon{7, {16.0F, 24.0F}};
  };
  std::optional<Pickup> p = show_pickup(PickupSheet{'b', 1}, {1, 2, 3}, 10.0, PickupStyle::Chest);
  EXPECT_EQ(p->state, Pickup::State::ToLoad);
  sync_pickup(p, 10.0, load);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->state, Pickup::State::Loaded);
  EXPECT_EQ(p->icon, (PickupIcon{7, {16.0F, 24.0F}}));
  sync_pickup(p, 12.0, load);
  EXPECT_TRUE(p) << "shown for 60 frames exactly";
  sync_pickup(p, 12.01, load);
  EXPECT_FALSE(p);
  EXPECT_EQ(loads, 1);

  // A sheet that does not load: tried once, no icon, the same life.
  p = show_pickup(PickupSheet{'z', 9}, {}, 0.0, PickupStyle::Rise);
  sync_pickup(p, 0.5, load);
  sync_pickup(p, 1.0, load);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->state, Pickup::State::NoIcon);
  EXPECT_EQ(loads, 2);
  sync_pickup(p, 2.01, load);
  EXPECT_FALSE(p);

  // Found gold has no sheet; without a loader an icon is never shown.
  for (const auto& [sheet, loader] : {std::pair{std::optional<PickupSheet>{}, load},
                                      std::pair{std::optional(PickupSheet{'b', 1}), LoadPickupIcon{}}}) {
    p = show_pickup(sheet, {}, 0.0, PickupStyle::Gather);
    sync_pickup(p, 0.1, loader);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->state, Pickup::State::NoIcon);
  }
  EXPECT_EQ(loads, 2);
}

}  // namespace
}  // namespace lumo::field
