/*
 * Drives a Launcher frame by frame: input goes in through update, and take_result hands out what
 * the frame decided. The FakePlatform stands for file dialogs, update checks, installs and
 * restarts; a test puts an answer into the slot the platform shares with the launcher, which acts
 * on it at the next update. Imports are real background jobs, and only one can run in the process,
 * so a test that lets the launcher start one keeps running frames until it has ended.
 */
#include "runtime/launcher/launcher.hpp"

#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "config/game_folder.hpp"
#include "config/language.hpp"
#include "core/file.hpp"
#include "support/fake_platform.hpp"
#include "support/sample_rom.hpp"
#include "support/temp_dir.hpp"

namespace lumo::launcher {
namespace {

namespace fs = std::filesystem;

launcher::LauncherInput dropping(std::vector<std::filesystem::path> files) {
  launcher::LauncherInput in;
  in.dropped = std::move(files);
  return in;
}

// Members are built in the order written: image and the launcher's assets path need dir, and the
// launcher's context needs platform. The sample image is written last, in the constructor's body,
// which is early enough because the launcher is given no image when it is made.
struct LauncherFixture : ::testing::Test {
  LauncherFixture() {
    ::setenv("LUMO_LANG", "fr", 1);  // the interface's own texts
    // The language is remembered once it has been worked out, so it must be forgotten for the
    // variable set above to count.
    config::forget_current_language();
    EXPECT_TRUE(core::write_file(image, test::sample_rom()));
  }
  // What a dialog answers: the name, the path and a stream already open, which the PickedFile
  // owns.
  app::PickedFile picked(const fs::path& path) {
    return app::PickedFile{path.filename().string(), path,
                           std::unique_ptr<std::FILE, app::PickedFile::Closer>(std::fopen(path.c_str(), "rb"))};
  }
  // Frames until the import has ended, with their results.
  std::vector<LauncherResult> run_until_done(Launcher& l) {
    std::vector<LauncherResult> results;
    // The limit keeps a stuck import from hanging the test. With 1 ms of sleep in each turn it
    // gives up after 20 seconds or somewhat more, and the caller's checks then fail.
    for (int i = 0; i < 20000; ++i) {
      l.update({});
      results.push_back(l.take_result());
      // A result other than Stay ends the loop, and so does a snapshot that has stopped running,
      // which covers an import that ends without such a result. While there is no snapshot and no
      // result, the frames go on.
      if (results.back() != LauncherResult::Stay || (l.import_snapshot() && !l.import_snapshot()->running)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return results;
  }

  test::TempDir dir;
  fs::path image = dir / "rom.nds";
  std::shared_ptr<test::FakePlatform> platform = std::make_shared<test::FakePlatform>();
  Launcher launcher{LauncherContext{platform, dir / "build/extracted/assets", {}, {}, {}}, config::Settings{},
                    config::Controls::default_controls()};
};

TEST_F(LauncherFixture, APickedImageIsImportedAndTheSuccessFrameSaysSoOnce) {
  launcher.request_pick();
  // The second request must not reach the platform, so one pick is counted below.
  launcher.request_pick();  // a dialog is already open
  ASSERT_EQ(platform->picks.size(), 1U);
  // No answer has been put yet, so a frame changes nothing and the dialog stays pending.
  launcher.update({});
  EXPECT_TRUE(launcher.pick_pending());
  platform->last_pick->put(picked(image));
  const auto results = run_until_done(launcher);
  EXPECT_EQ(results.back(), LauncherResult::Imported);
  EXPECT_EQ(launcher.rom(), image);
  EXPECT_TRUE(launcher.extracted());
  // Success is told in one frame only. In the next, the result is Stay again and the snapshot is
  // gone.
  launcher.update({});
  EXPECT_EQ(launcher.take_result(), LauncherResult::Stay);
  EXPECT_FALSE(launcher.import_snapshot());
}

TEST_F(LauncherFixture, AFileGivenWhileAnImportRunsIsDropped) {
  // Only the first of the dropped files is used. second.nds does not exist, yet it causes no
  // error.
  launcher.update(dropping({image, dir / "second.nds"}));
  ASSERT_TRUE(launcher.import_snapshot());
  launcher.request_pick();
  platform->last_pick->put(picked(image));
  // other.nds does not exist either, so an attempt to read it would leave an error; none may
  // appear. The picked image put just before is thrown away in the same frame.
  launcher.update(dropping({dir / "other.nds"}));
  EXPECT_FALSE(launcher.error());  // neither read nor reported
  // The job must end before the test does, since it works in this fixture's folder and holds the
  // only place for a job.
  run_until_done(launcher);
  EXPECT_EQ(launcher.rom(), image);
}

// A drop that cannot be read, or that is no regular file (a FIFO would hold
// the window until a writer came), is reported at once.
TEST_F(LauncherFixture, AnUnreadableDropIsReportedInTheFooter) {
  ASSERT_EQ(::mkfifo((dir / "fifo.nds").c_str(), 0600), 0);
  fs::create_directory(dir / "folder.nds");
  const struct {
    fs::path path;
    std::string_view why;  // empty: the system's words
  } cases[] = {{dir / "absent.nds", ""},
               {dir / "fifo.nds", "pas un fichier ordinaire"},
               {dir / "folder.nds", "c'est un dossier, pas un fichier"},
               {"/dev/zero", "pas un fichier ordinaire"}};
  // One launcher goes through all the cases, so each error also has to replace the one before it,
  // as the path in the text shows.
  for (const auto& c : cases) {
    launcher.update(dropping({c.path}));
    ASSERT_TRUE(launcher.error()) << c.path;
    const std::string start = "Lecture impossible de " + c.path.string() + " : ";
    EXPECT_TRUE(launcher.error()->starts_with(start)) << *launcher.error();
    // The reason for an absent file is worded by the system, so only the start of the message is
    // fixed in that case.
    if (!c.why.empty()) {
      EXPECT_EQ(*launcher.error(), start + std::string(c.why));
    }
    EXPECT_FALSE(launcher.import_snapshot());
    EXPECT_FALSE(launcher.rom());
  }
}

// The footer's error stays until the player's next attempt, and goes with a
// change of language (it was said in the language left).
TEST_F(LauncherFixture, TheFootersErrorGoesWithTheNextAttemptOrALanguageChange) {
  const config::test::GameFolder game;  // where the settings are saved
  ::setenv("LUMO_LANG", "fr", 1);
  launcher.update(dropping({dir / "absent.nds"}));
  ASSERT_TRUE(launcher.error());
  launcher.request_pick();
  EXPECT_FALSE(launcher.error()) << "a new attempt";
  // The dialog is answered and a frame is run so that no pick is still pending when the next part
  // begins.
  platform->last_pick->put(app::PickCancelled{});
  launcher.update({});

  launcher.update(dropping({dir / "absent.nds"}));
  ASSERT_TRUE(launcher.error());
  // commit_settings compares the settings with their earlier state, so the copy must be taken
  // before the language is edited.
  const config::Settings before = launcher.settings();
  launcher.settings().language = config::Language::builtin(config::Lang::En);
  launcher.commit_settings(before);
  EXPECT_FALSE(launcher.error()) << "a change of language";
  config::apply_language(config::Language::builtin(config::Lang::Fr));

  launcher.update(dropping({dir / "absent.nds"}));
  ASSERT_TRUE(launcher.error());
  launcher.update(dropping({image}));
  EXPECT_FALSE(launcher.error()) << "an image that reads";
  run_until_done(launcher);
}

// A folder given for the image is refused at once, in the interface's language.
TEST_F(LauncherFixture, AFolderIsNoImage) {
  const struct {
    config::Lang lang;
    std::string error;
  } cases[] = {
      {config::Lang::Fr, "Lecture impossible de " + dir.path().string() + " : c'est un dossier, pas un fichier"},
      {config::Lang::En, "Cannot read " + dir.path().string() + ": it is a folder, not a file"},
  };
  for (const auto& c : cases) {
    // The message is put together when the drop is handled, so the language has to be set before
    // update.
    config::apply_language(config::Language::builtin(c.lang));
    launcher.update(dropping({dir.path()}));
    ASSERT_TRUE(launcher.error());
    EXPECT_EQ(*launcher.error(), c.error);
    EXPECT_FALSE(launcher.import_snapshot()) << "no job starts";
  }
  config::apply_language(config::Language::builtin(config::Lang::Fr));
}

TEST_F(LauncherFixture, ACancelledDialogChangesNothingAndPlayIsOneFrame) {
  launcher.request_pick();
  platform->last_pick->put(app::PickCancelled{});
  launcher.update({});
  EXPECT_FALSE(launcher.pick_pending());
  EXPECT_FALSE(launcher.import_snapshot());
  launcher.ask_play();
  EXPECT_EQ(launcher.take_result(), LauncherResult::Play);
  // No update comes between the two calls: taking the result is what puts it back to Stay.
  EXPECT_EQ(launcher.take_result(), LauncherResult::Stay);
}

TEST_F(LauncherFixture, AnImageGivenWhileTheScreensConversionRunsIsRefusedWithTheReason) {
  // The launcher screen's movie conversion writes the folders an import would.
  std::promise<void> release;
  auto released = release.get_future().share();
  // This job is started outside the launcher, which therefore has no snapshot of it. It can only
  // find out through the job's place shared by the whole process, and must say why it refuses and
  // not look idle.
  auto conversion = start_import_job(std::nullopt, dir / "build/extracted/assets",
                                     [released](extract::Reporter&) -> core::Result<void> {
                                       released.wait();
                                       return {};
                                     });
  ASSERT_NE(conversion, nullptr);
  launcher.update(dropping({image}));
  EXPECT_EQ(launcher.error(), "Les cinématiques sont en conversion : réimportez une fois qu'elle est finie.");
  EXPECT_FALSE(launcher.import_snapshot());
  // The wait below is on import_job_running and not on the conversion's own state, because the
  // launcher's next start depends on the place being free.
  release.set_value();
  while (import_job_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The image has to be given a second time, as the message asked.
  launcher.update(dropping({image}));
  EXPECT_TRUE(launcher.import_snapshot()) << "once it has ended the image is taken";
  run_until_done(launcher);
}

// The release the check finds, with a package for this platform or not.
void find_release(Launcher& launcher, test::FakePlatform& platform, bool packaged) {
  // The check must be started first: the answer below goes into last_check, the slot that belongs
  // to that check.
  launcher.start_update_check();
  auto available = app::UpdateStatus::in(app::UpdateStatus::State::Available);
  available.release = {"2.1.0", "https://exemple.test/v2.1.0", std::nullopt, 600};
  // Without this address start_install refuses the release before asking the platform for
  // anything.
  if (packaged) available.release.package_url = "https://exemple.test/lumoport-linux-x64.zip";
  platform.last_check->set(available);
}

// What goes wrong after the player asked to install or to restart is said in
// the footer, in the interface's language, until the next attempt.
TEST_F(LauncherFixture, AFailedInstallOrRestartThePlayerAskedForIsShownInTheFooter) {
  using State = app::UpdateStatus::State;
  find_release(launcher, *platform, true);
  // The status is put in place before start_install, which takes up the platform's install slot.
  // Later changes to the same slot reach the footer at the next update.
  platform->install->set(app::UpdateStatus::in(State::Downloading));
  launcher.start_install();
  EXPECT_EQ(platform->installs, 1);
  launcher.update({});
  EXPECT_FALSE(launcher.error()) << "nothing to say while it downloads";
  platform->install->set(app::UpdateStatus::failed("membre refusé « saves » : saves/ garde les données du joueur"));
  launcher.update({});
  ASSERT_TRUE(launcher.error());
  EXPECT_EQ(*launcher.error(), "Mise à jour : membre refusé « saves » : saves/ garde les données du joueur");

  // Installed; the restart does not start the new program.
  find_release(launcher, *platform, true);
  // A new status object for the second attempt, so the one that failed is left as it was and
  // cannot bring its error back.
  platform->install = std::make_shared<app::SharedUpdateStatus>(app::UpdateStatus::in(State::Installed));
  launcher.start_install();
  // The footer is cleared by start_install itself, before any frame has run.
  EXPECT_FALSE(launcher.error()) << "a new attempt clears the last error";
  launcher.update({});
  EXPECT_FALSE(launcher.error());
  platform->restart_error =
      "redémarrage impossible (/jeu/lumo-runtime) : pas un programme exécutable ; version précédente "
      "remise en place";
  launcher.restart();
  EXPECT_EQ(platform->restarts, 1);
  // The status turns to Failed as soon as restart returns, while the footer takes the error from
  // it in the following update.
  EXPECT_EQ(launcher.update_status().state, State::Failed);
  launcher.update({});
  ASSERT_TRUE(launcher.error());
  EXPECT_EQ(*launcher.error(), "Mise à jour : " + platform->restart_error);

  ::setenv("LUMO_LANG", "en", 1);
  config::forget_current_language();
  find_release(launcher, *platform, true);
  platform->install->set(app::UpdateStatus::failed("paquet illisible"));
  launcher.start_install();
  launcher.update({});
  // Only the words before the colon are translated; the reason stays in the language it was given
  // in.
  EXPECT_EQ(launcher.error().value_or(""), "Update: paquet illisible");
}

// A release without a package for this platform is refused at once, with
// where to download it, and never goes to downloading.
TEST_F(LauncherFixture, AReleaseWithoutAPackageIsRefusedBeforeAnyDownload) {
  find_release(launcher, *platform, false);
  launcher.start_install();
  // The platform was never asked to install.
  EXPECT_EQ(platform->installs, 0);
  const auto status = launcher.update_status();
  EXPECT_EQ(status.state, app::UpdateStatus::State::Failed);
  EXPECT_EQ(status.error,
            "Pas de paquet à installer seul sur cette plateforme : téléchargez la version 2.1.0 depuis "
            "https://exemple.test/v2.1.0.");
  launcher.update({});
  // The footer shows the same sentence as the status, with the prefix added by the next frame.
  EXPECT_EQ(launcher.error().value_or(""), "Mise à jour : " + status.error);
}

TEST(TypedPath, IsTheFileThePlayerMeant) {
  // Outer blanks go first, then one pair of matching quotes, so a space inside the name survives.
  // "~/" becomes the home folder only if one is known: "~/rom.nds" with /home/ana gives
  // /home/ana/rom.nds, and with a null home it stays. "~ana" is not expanded, and blanks or empty
  // quotes give an empty path.
  const struct {
    std::string_view typed;
    const char* home;
    fs::path path;
  } cases[] = {
      {"/jeux/rom.nds", "/home/ana", "/jeux/rom.nds"},
      {"  /jeux/ma rom.nds \n", "/home/ana", "/jeux/ma rom.nds"},
      {"'/jeux/rom.nds'", nullptr, "/jeux/rom.nds"},
      {"\"/jeux/rom.nds\"", nullptr, "/jeux/rom.nds"},
      {"\"/jeux/rom.nds'", nullptr, "\"/jeux/rom.nds'"},  // quotes that do not match stay
      {"~/rom.nds", "/home/ana", "/home/ana/rom.nds"},
      {"~/rom.nds", nullptr, "~/rom.nds"},
      {"~ana/rom.nds", "/home/ana", "~ana/rom.nds"},
      {"rom.nds", "/home/ana", "rom.nds"},
      {"   ", "/home/ana", ""},
      {"\"\"", "/home/ana", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(typed_path_of(c.typed, c.home), c.path) << c.typed;
}

}  // namespace
}  // namespace lumo::launcher
