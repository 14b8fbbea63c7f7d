/*
 * Checks the screen settings that the program holds in one shared place: touch insets, minimap
 * corner and cheats. Free functions set and read them, so a value outlives the test that set it,
 * and the fixture puts the starting values back after each case. The last two tests also follow
 * cheats into the settings file, including a damaged file and a failed write.
 */
#include "runtime/app/screen_state.hpp"

#include <filesystem>

#include <gtest/gtest.h>

#include "config/game_folder.hpp"

namespace lumo::app {
namespace {

using config::test::GameFolder;

// Every case starts from the values of a fresh program.
class ScreenState : public ::testing::Test {
 protected:
  void TearDown() override {
    set_touch_insets({});
    set_minimap_corner(config::MinimapCorner::BottomRight);
    // `set_cheats` would also write the settings file, which a reset must not do.
    use_cheats({});
  }
};

TEST_F(ScreenState, StartsEmpty) {
  EXPECT_FALSE(touch_insets().shown());
  EXPECT_EQ(minimap_corner(), config::MinimapCorner::BottomRight);
  EXPECT_EQ(cheats(), config::Cheats{});
}

TEST_F(ScreenState, InsetsAreShownByTheirRightBand) {
  set_touch_insets({.corner = {10, 20}, .left = 152, .right = 0, .bottom = 30, .face_top = 40});
  // The left, bottom and face bands are set here, yet a right band of 0 is enough to count as not
  // shown.
  EXPECT_FALSE(touch_insets().shown());
  set_touch_insets({.corner = {10, 20}, .left = 152, .right = 99, .bottom = 30, .face_top = 40});
  EXPECT_TRUE(touch_insets().shown());
  EXPECT_EQ(touch_insets().corner.y, 20);
}

TEST_F(ScreenState, CornerSides) {
  using C = config::MinimapCorner;
  set_minimap_corner(C::TopLeft);
  EXPECT_TRUE(corner_left(minimap_corner()) && corner_top(minimap_corner()));
  EXPECT_FALSE(corner_left(C::BottomRight) || corner_top(C::BottomRight));
  EXPECT_TRUE(corner_left(C::BottomLeft) && !corner_top(C::BottomLeft));
  EXPECT_TRUE(!corner_left(C::TopRight) && corner_top(C::TopRight));
}

TEST_F(ScreenState, SetCheatsWritesTheSettingsAndKeepsABrokenFile) {
  GameFolder g;
  const config::Cheats fast{.speed = config::Rate::X3, .exp = config::Rate::X2};
  set_cheats(fast);
  EXPECT_EQ(cheats(), fast);
  auto written = config::Settings::parse(g.read("saves/settings.json"));
  ASSERT_TRUE(written);
  EXPECT_EQ(written->cheats, fast);
  // Writing the cheats leaves the other settings at their defaults when there was no file before.
  EXPECT_EQ(written->volume, config::Settings{}.volume);

  // A file that no longer parses is kept aside rather than lost to the defaults.
  g.write("saves/settings.json", "{\"volume\": 7,");
  // The damaged text has to be moved aside before the new settings are written under the same
  // name.
  set_cheats({});
  EXPECT_EQ(g.read("saves/settings.json.bad"), "{\"volume\": 7,");
  EXPECT_TRUE(config::Settings::parse(g.read("saves/settings.json")));
}

TEST_F(ScreenState, AFailedWriteKeepsTheNewCheats) {
  GameFolder g;
  // A plain file named `saves` prevents a folder of that name, so the write fails; the cheats
  // still change in memory and the failure goes to stderr.
  g.write("saves", "a file where the folder should be");
  const config::Cheats none{.encounters = config::EncounterRate::None};
  testing::internal::CaptureStderr();
  set_cheats(none);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(err.starts_with("réglages : ")) << err;
  EXPECT_EQ(cheats(), none);
}

}  // namespace
}  // namespace lumo::app
