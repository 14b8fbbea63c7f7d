// The loop's rules around the launcher window, without a window: the code
// of each outcome, and when the game's touch screen is a creation's.
#include <gtest/gtest.h>

#include "platform/app_loop.hpp"
#include "platform/launcher_window.hpp"
#include "support/fake_session.hpp"

namespace lumo::platform {
namespace {

using launcher::LauncherResult;

// Playing starts the run's scene once the game files are there; an import
// that ended opens the launcher screen on its welcome page.
TEST(LauncherCode, PlayingStartsTheRunsSceneAndAnImportOpensTheWelcomePage) {
  const struct {
    LauncherResult result;
    bool extracted;
    std::uint8_t scene;
    std::uint8_t code;
  } cases[] = {
      {LauncherResult::Stay, true, 0, LAUNCHER_STAY},
      {LauncherResult::Stay, false, 1, LAUNCHER_STAY},
      {LauncherResult::Play, true, 0, 0},
      {LauncherResult::Play, true, 4, 4},
      {LauncherResult::Play, false, 1, LAUNCHER_STAY},
      {LauncherResult::Imported, true, 1, LAUNCHER_WELCOME},
      {LauncherResult::Imported, false, 1, LAUNCHER_STAY},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(launcher_code(c.result, c.extracted, c.scene), c.code)
        << static_cast<int>(c.result) << " " << c.extracted << " " << int{c.scene};
  }
}

TEST(ShowsCharacterCreation, TheCreationSceneOrARecruitOnTheField) {
  session::Scene scene;
  EXPECT_FALSE(shows_character_creation(scene));  // the logos
  scene.kind = session::SceneKind::CharaMake;
  EXPECT_TRUE(shows_character_creation(scene));
  scene.kind = session::SceneKind::Field;
  EXPECT_FALSE(shows_character_creation(scene));  // no field loaded
  auto field = std::make_unique<testing::FakeField>();
  testing::FakeField& f = *field;
  scene.field = std::move(field);
  EXPECT_FALSE(shows_character_creation(scene));
  f.recruit = true;
  EXPECT_TRUE(shows_character_creation(scene));
  scene.kind = session::SceneKind::Title;  // a field kept aside does not count
  EXPECT_FALSE(shows_character_creation(scene));
}

}  // namespace
}  // namespace lumo::platform
