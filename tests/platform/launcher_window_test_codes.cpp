// The loop's rules around the launcher window, without a window: the code
// of each outcome, and when the game's touch screen is a creation's.
#include <condition_variable>
#include <future>
#include <mutex>

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "core/file.hpp"
#include "platform/app_loop.hpp"
#include "platform/launcher_window.hpp"
#include "runtime/launcher/import_job.hpp"
#include "support/fake_platform.hpp"
#include "support/fake_session.hpp"
#include "support/sample_rom.hpp"
#include "support/temp_dir.hpp"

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

TEST(LauncherCode, AnImportEndingWhileTheFrameLooksOpensTheWelcomePage) {
  // The job is held before its movies; the frame's first look for the game
  // files lets it end and returns only then, with what it saw before. The
  // success must still reach the launcher screen: the outcome is read before
  // the files, never the other way round.
  test::TempDir dir;
  ::setenv("LUMO_LANG", "fr", 1);
  config::forget_current_language();
  const std::filesystem::path image = dir / "rom.nds";
  ASSERT_TRUE(core::write_file(image, test::sample_rom()));
  std::promise<void> go;
  const std::shared_future<void> gate = go.get_future().share();
  std::mutex mutex;
  std::condition_variable changed;
  bool ended = false;
  bool looked = false;
  launcher::LauncherContext context{std::make_shared<test::FakePlatform>(),
                                    dir / "build/extracted/assets",
                                    [gate](extract::Reporter&) -> core::Result<void> {
                                      gate.wait();
                                      return {};
                                    },
                                    [&] {
                                      // The job's last notice comes once it no longer runs.
                                      if (launcher::import_job_running()) return;
                                      std::lock_guard lock(mutex);
                                      ended = true;
                                      changed.notify_all();
                                    },
                                    {},
                                    [&](const std::filesystem::path&) {
                                      if (looked) return true;
                                      looked = true;
                                      go.set_value();
                                      std::unique_lock lock(mutex);
                                      changed.wait(lock, [&] { return ended; });
                                      return false;
                                    }};
  launcher::Launcher model(std::move(context), config::Settings{}, config::Controls::default_controls());
  model.import_file(image);
  ASSERT_TRUE(launcher::import_job_running());
  std::vector<std::uint8_t> codes;
  for (int frame = 0; frame < 3; ++frame) {
    model.update({});
    codes.push_back(take_launcher_code(model, 1));
  }
  EXPECT_EQ(codes, (std::vector<std::uint8_t>{LAUNCHER_STAY, LAUNCHER_WELCOME, LAUNCHER_STAY}));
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
