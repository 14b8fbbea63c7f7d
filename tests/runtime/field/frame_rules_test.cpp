// The frame's small rules: stealth ending by time or map, the beep's timing
// and silence, cues fired once in order, the inn's price, the pickup's life.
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

TEST(FrameRules, Beeps) {
  Beep b;
  const std::string text = "Élan vital";
  EXPECT_EQ(beep_text(b, ShownText{text, 3, false, 0}, 1.0F / 30.0F), 10U) << "several characters, one beep";
  EXPECT_EQ(beep_text(b, ShownText{text, 5, false, 1}, 1.0F / 30.0F), std::nullopt) << "within 1/15 s";
  EXPECT_EQ(beep_text(b, ShownText{text, 7, false, 1}, 1.0F / 30.0F), 12U);
  EXPECT_EQ(beep_text(b, ShownText{text, 7, false, 2}, 1.0F / 10.0F), std::nullopt) << "nothing new shown";
  EXPECT_EQ(beep_text(b, ShownText{text, 10, false, 2}, 1.0F / 10.0F), 11U) << "ten code points, not eleven bytes";
  EXPECT_EQ(beep_text(b, ShownText{"Page 2", 0, false, 0}, 1.0F), std::nullopt) << "a new page starts silent";
  EXPECT_EQ(beep_text(b, ShownText{"Page 2", 1, true, 0}, 1.0F), std::nullopt) << "a silent window";
  EXPECT_EQ(beep_text(b, std::nullopt, 1.0F), std::nullopt);
}

TEST(FrameRules, CuesFireOnceInOrder) {
  std::string text = "a";
  for (const std::uint32_t n : {3U, 4U, 5U}) {
    core::append_utf8(text, map::npc::ME_CUE + n);
    text += "b";
  }
  CuesFired f;
  const auto first = fire_cues(f, ShownText{text, 4, false, 0});
  ASSERT_EQ(first.size(), 2U);
  EXPECT_EQ(first,
            (std::vector<std::uint32_t>{*map::npc::cue(map::npc::ME_CUE + 3), *map::npc::cue(map::npc::ME_CUE + 4)}));
  EXPECT_EQ(fire_cues(f, ShownText{text, 4, false, 0}).size(), 0U);
  EXPECT_EQ(fire_cues(f, ShownText{text, 7, false, 0}).size(), 1U);
  std::string next = "c";
  core::append_utf8(next, map::npc::ME_CUE + 9);
  EXPECT_EQ(fire_cues(f, ShownText{next, 2, false, 0}).size(), 1U) << "a new page counts from zero";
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
