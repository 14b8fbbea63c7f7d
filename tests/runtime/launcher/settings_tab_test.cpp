/*
 * Pins down the settings side of the launcher: size limits and labels, the strip text and button
 * derived from an update status, saving on change, and the one automatic update check. One fixture
 * fixes the language to French, since the expected texts are French literals; a second builds on
 * it with a working directory of its own and a launcher over a fake platform. Tests drive the
 * launcher, then read the fake's counters or push a result through its last check. Update status
 * and the pending announcement belong to the process rather than to a launcher, so state can carry
 * over from one test to the next.
 */
#include "runtime/launcher/settings_tab.hpp"

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "runtime/launcher/launcher.hpp"
#include "support/fake_platform.hpp"
#include "support/temp_dir.hpp"

namespace lumo::launcher {
namespace {

using State = app::UpdateStatus::State;

struct French : ::testing::Test {
  French() {
    ::setenv("LUMO_LANG", "fr", 1);
    // The language is remembered once worked out, so setting the variable alone could leave an
    // earlier test's language in force and break the French literals.
    config::forget_current_language();
  }
};

TEST_F(French, SizesAreClampedAndLabelled) {
  EXPECT_EQ(clamp_width(100), 320U);
  EXPECT_EQ(clamp_height(5000), 4320U);
  // A negative width has to end at the lower bound; converted to unsigned before clamping, -5
  // would become 4294967291 and land on the upper one.
  EXPECT_EQ(clamp_width(-5), 320U);
  EXPECT_EQ(clamp_width(1500), 1500U);
  // 1280 × 3 and 960 × 4 are both 3840, so the ratio is exactly 4:3 and earns the remark; 1280 ×
  // 720 gives 3840 against 2880 and stays bare.
  EXPECT_EQ(size_label(1280, 960), "1280 × 960  (4:3, comme la DS)");
  EXPECT_EQ(size_label(1280, 720), "1280 × 720");
}

TEST_F(French, TheStripFollowsTheUpdateStatus) {
  app::UpdateStatus available = app::UpdateStatus::in(State::Available);
  // The nullopt is the package address: with only a page to show, the strip offers ViewRelease,
  // and adding an address below turns that into Install.
  available.release = {"2.1.0", "https://page", std::nullopt, 600};
  auto with_package = available;
  with_package.release.package_url = "https://dl/p.zip";
  auto installed = app::UpdateStatus::in(State::Installed);
  installed.release = available.release;
  // Same state as installed; the confirm flag alone changes the button from Restart to Retry and
  // the text with it.
  auto confirm = installed;
  confirm.confirm = true;
  using B = UpdateStrip::Button;
  using T = UpdateStrip::Tone;
  const struct {
    app::UpdateStatus status;
    UpdateStrip strip;
  } cases[] = {
      {app::UpdateStatus{}, {B::None, "v2.0.557", T::Weak, false, false}},
      {app::UpdateStatus::in(State::Checking), {B::None, "v2.0.557", T::Weak, false, true}},
      {available, {B::ViewRelease, "Nouvelle version 2.1.0 disponible", T::Gold, false, false}},
      {with_package, {B::Install, "Nouvelle version 2.1.0 disponible", T::Gold, false, false}},
      {installed, {B::Restart, "version 2.1.0 installée : redémarrez le jeu", T::Green, false, false}},
      {confirm,
       {B::Retry, "version 2.1.0 : confirmez l'installation dans la fenêtre d'Android", T::Green, false, false}},
      {app::UpdateStatus::failed("x"), {B::None, "v2.0.557", T::Weak, false, false}},
  };
  // A failed status leaves the strip on the plain version with no button; the reason is given only
  // by update_status_text, checked next.
  for (const auto& c : cases) EXPECT_EQ(update_strip(c.status), c.strip) << c.strip.text;
  EXPECT_EQ(update_status_text(app::UpdateStatus::failed("réseau : coupé")), "échec : réseau : coupé");
}

// Only refusals are tried, so the test opens no page. "--help" stands for text a command could
// take as an option, and the last case shows that an https prefix is not enough when a space
// follows.
TEST(OpenReleasePage, TakesOnlyHttpsAddresses) {
  EXPECT_FALSE(open_release_page("http://example.test/x"));
  EXPECT_FALSE(open_release_page("file:///etc/passwd"));
  EXPECT_FALSE(open_release_page("--help"));
  EXPECT_FALSE(open_release_page("https://a b"));
}

struct SettingsTab : French {
  // Members are initialised before this body runs, so previous holds the old directory and the
  // launcher is built there; relative paths used afterwards, such as SETTINGS_PATH, fall in the
  // temporary folder.
  SettingsTab() : previous(std::filesystem::current_path()) { std::filesystem::current_path(dir.path()); }
  // Runs before the members are destroyed, so the process has left the temporary folder by the
  // time dir goes.
  ~SettingsTab() override { std::filesystem::current_path(previous); }
  test::TempDir dir;
  std::filesystem::path previous;
  // Shared with the launcher's context, which lets a test read the counters and complete a check
  // from outside.
  std::shared_ptr<test::FakePlatform> platform = std::make_shared<test::FakePlatform>();
  Launcher launcher{LauncherContext{platform, "build/extracted/assets", {}, {}, {}}, config::Settings{},
                    config::Controls::default_controls()};
};

TEST_F(SettingsTab, SavesOnlyAFrameThatChangedSomething) {
  // A copy, not a reference: commit_settings compares it with the current settings, and a
  // reference would never differ.
  auto before = launcher.settings();
  launcher.commit_settings(before);
  EXPECT_FALSE(std::filesystem::exists(config::SETTINGS_PATH));
  launcher.settings().volume = 7;
  launcher.commit_settings(before);
  EXPECT_EQ(config::Settings::load().volume, 7U);
  // A new volume needs no new fonts, while a new language does; taking the flag also clears it,
  // hence true then false below.
  EXPECT_FALSE(launcher.take_fonts_reset());
  before = launcher.settings();
  launcher.settings().language = config::Language::builtin(config::Lang::En);
  launcher.commit_settings(before);
  EXPECT_TRUE(launcher.take_fonts_reset());
  EXPECT_FALSE(launcher.take_fonts_reset());
  launcher.reset_settings();
  EXPECT_EQ(config::Settings::load(), config::Settings::default_settings());
}

TEST_F(SettingsTab, OneAutomaticCheckPerProcessAndNoSecondWhileChecking) {
  launcher.start_automatic_check();
  // A second launcher on the same platform, so the single counter covers both.
  Launcher again{LauncherContext{platform, "build/extracted/assets", {}, {}, {}}, config::Settings{},
                 config::Controls::default_controls()};
  again.start_automatic_check();
  EXPECT_EQ(platform->checks, 1);
  launcher.start_update_check();  // the fake's check stays "Checking"
  EXPECT_EQ(platform->checks, 1);
  again.start_update_check();
  EXPECT_EQ(platform->checks, 1);  // the status is the process's: the check runs for both
  EXPECT_EQ(again.update_status().state, State::Checking);
}

TEST_F(SettingsTab, TheAutomaticChecksReleaseIsAnnouncedOnceAndAskedForChecksNever) {
  // The process's status is shared: a check another test left running holds it.
  if (launcher.update_status().state == State::Checking) GTEST_SKIP() << "a check of this process still runs";
  app::UpdateStatus available = app::UpdateStatus::in(State::Available);
  available.release = {"2.1.0", "https://releases.test/v2.1.0", std::nullopt, 600};

  launcher.start_update_check(true);
  ASSERT_NE(platform->last_check, nullptr);
  EXPECT_EQ(take_update_announcement(), std::nullopt);  // still checking: kept for later
  platform->last_check->set(available);
  EXPECT_EQ(take_update_announcement(), available.release);
  EXPECT_EQ(take_update_announcement(), std::nullopt);

  launcher.start_update_check(false);  // the player's own check
  platform->last_check->set(available);
  EXPECT_EQ(take_update_announcement(), std::nullopt);

  launcher.start_update_check(true);  // an automatic check that found nothing newer
  platform->last_check->set(app::UpdateStatus::in(State::UpToDate));
  // This call returns nothing yet still uses up the pending announcement, because the check has
  // ended; that is why the later Available stays silent.
  EXPECT_EQ(take_update_announcement(), std::nullopt);
  platform->last_check->set(available);
  EXPECT_EQ(take_update_announcement(), std::nullopt);  // its end was seen already
}

}  // namespace
}  // namespace lumo::launcher
