/*
 * Checks the desktop's services: picking a file, opening a folder, running update jobs, the label
 * of each update state and the slot that holds the platform's handle. File dialogs and the folder
 * opener are outside programs, so the tests put fake ones in a PATH of their own and read back the
 * arguments they got. Picks and updates are answered from worker threads, through a slot or a
 * shared status that the tests poll with a limit. The interface's language is remembered between
 * calls, so a test that changes it must also make it forgotten.
 */
#include "runtime/app/platform_services.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "config/game_folder.hpp"
#include "config/language.hpp"
#include "core/file.hpp"
#include "support/temp_dir.hpp"

namespace lumo::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A file that cannot be read gives an empty string, so a caller can poll for one that a fake has
// not written yet.
std::string read_text(const fs::path& p) {
  auto bytes = core::read_file(p);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// A PATH holding only the fake programs of one test; each fake writes its
// arguments, one a line, to <name>.args beside it.
class FakePath {
 public:
  // The old PATH is saved before it is replaced. getenv may return null, which a std::string
  // cannot be built from, hence the test. The new value is the bin folder alone, so a zenity or
  // kdialog installed on the machine is not found.
  FakePath() : previous_(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "") {
    ::setenv("PATH", (dir_ / "bin").c_str(), 1);
    fs::create_directories(dir_ / "bin");
  }
  ~FakePath() { ::setenv("PATH", previous_.c_str(), 1); }
  // A copy would put the old PATH back when it is destroyed, while the first object is still in
  // use.
  FakePath(const FakePath&) = delete;
  FakePath& operator=(const FakePath&) = delete;

  // A program that records its arguments, prints `out` and ends with `status`.
  void program(const std::string& name, std::string_view out, int status) {
    const fs::path script = dir_ / "bin" / name;
    // Both the text to print and the path of the .args file sit inside single quotes, so neither
    // may contain one. The output gets no newline of its own, so a caller adds it where it
    // matters. The shell is named by its full path, as PATH no longer leads to it.
    const std::string text = fmt::format(
        "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '{}.args'\nprintf '%s' '{}'\nexit {}\n",
        (dir_ / name).string(), out, status);
    // In a helper an ASSERT leaves only the helper: the test that called it goes on, marked as
    // failed.
    ASSERT_TRUE(core::write_file(script, text));
    ::chmod(script.c_str(), 0755);
  }
  // The arguments a fake was called with, once it has ended.
  std::string args(const std::string& name) const { return read_text(dir_ / (name + ".args")); }
  fs::path path(const char* rel) const { return dir_ / rel; }

 private:
  test::TempDir dir_;
  std::string previous_;
};

// Tries about 1000 times, 10 ms apart, so a worker that never answers fails the test after some
// ten seconds instead of hanging it.
template <typename T>
std::optional<T> wait_for(PendingSlot<T>& slot) {
  for (int i = 0; i < 1000; ++i) {
    if (auto v = slot.take()) return v;
    std::this_thread::sleep_for(10ms);
  }
  return std::nullopt;
}

TEST(Desktop, AnswersOfThePlatform) {
  Desktop d;
  EXPECT_TRUE(d.is_desktop());
  EXPECT_EQ(d.platform_name(), "PC");
  // The desktop offers no text entry of its own and says so with a null pointer, which callers
  // must expect.
  EXPECT_EQ(d.text_entry("Nom du héros", "Lu", 8), nullptr);
  EXPECT_EQ(d.package_name(), release_package_name());
#if defined(__linux__) && defined(__x86_64__)
  EXPECT_EQ(d.package_name(), "lumoport-linux-x64.tar.gz");
#endif
}

TEST(Desktop, PickFileAsksZenityOnAWorker) {
  config::test::GameFolder g;
  g.lumo_lang("fr");
  FakePath path;
  ASSERT_TRUE(core::write_file(path.path("jeu.nds"), std::string_view("ROM")));
  // The dialog's answer ends with a newline, which has to be cut off before the path can be
  // opened.
  path.program("zenity", path.path("jeu.nds").string() + "\n", 0);
  Desktop d;
  // The pointer returned by pick_file is a temporary that lives until the end of this statement,
  // so the slot exists for as long as wait_for polls it.
  auto answer = wait_for(*d.pick_file(PickKind::CartridgeImage));
  ASSERT_TRUE(answer);
  auto* file = std::get_if<PickedFile>(&*answer);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->name, "jeu.nds");
  // Four zero bytes and a read of three leave the last one as the terminator EXPECT_STREQ needs.
  char buf[4] = {};
  EXPECT_EQ(std::fread(buf, 1, 3, file->file.get()), 3U);
  EXPECT_STREQ(buf, "ROM");
  EXPECT_EQ(path.args("zenity"),
            "--file-selection\n--title=Choisir la ROM de Lumora\n--file-filter=ROM Nintendo DS | *.nds *.NDS\n");

  // The answer is not used: waiting for it makes sure the fake has rewritten its arguments,
  // replacing those of the first call.
  wait_for(*d.pick_file(PickKind::DsSave));
  EXPECT_EQ(path.args("zenity"),
            "--file-selection\n--title=Choisir la sauvegarde de Lumora\n"
            "--file-filter=Sauvegarde DS | *.sav *.dsv *.SAV *.DSV\n");
}

TEST(Desktop, PickFileCancelledFailedOrUnopenable) {
  FakePath path;
  Desktop d;
  // Status 1 without output is the user closing the dialog, which is no error; the status 5 used
  // next is one.
  path.program("zenity", "", 1);
  auto cancelled = wait_for(*d.pick_file(PickKind::DsSave));
  ASSERT_TRUE(cancelled);
  EXPECT_TRUE(std::holds_alternative<PickCancelled>(*cancelled));

  path.program("zenity", "", 5);
  auto failed = wait_for(*d.pick_file(PickKind::DsSave));
  ASSERT_TRUE(failed && std::holds_alternative<core::Error>(*failed));
  EXPECT_EQ(std::get<core::Error>(*failed).to_string(), "zenity : fin avec le code 5");

  // The dialog succeeds but names a file that does not exist, so the error comes from opening it
  // and carries its path.
  path.program("zenity", path.path("absent.sav").string(), 0);
  auto unopenable = wait_for(*d.pick_file(PickKind::DsSave));
  ASSERT_TRUE(unopenable && std::holds_alternative<core::Error>(*unopenable));
  EXPECT_EQ(std::get<core::Error>(*unopenable).to_string(),
            path.path("absent.sav").string() + " : fichier ou dossier introuvable");

  // A FIFO is answered at once, never opened to wait for a writer.
  ASSERT_EQ(::mkfifo(path.path("fifo.sav").c_str(), 0600), 0);
  path.program("zenity", path.path("fifo.sav").string(), 0);
  auto fifo = wait_for(*d.pick_file(PickKind::DsSave));
  ASSERT_TRUE(fifo && std::holds_alternative<core::Error>(*fifo));
  EXPECT_EQ(std::get<core::Error>(*fifo).to_string(), path.path("fifo.sav").string() + " : pas un fichier ordinaire");
}

TEST(Desktop, PickFileFallsBackToKdialogThenToAnError) {
  config::test::GameFolder g;
  g.lumo_lang("fr");
  FakePath path;
  // The HOME variable is replaced because kdialog is handed it as its starting folder, and the
  // arguments expected below must not depend on the machine.
  const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
  ::setenv("HOME", path.path("").c_str(), 1);
  Desktop d;
  // The PATH holds no program yet, so both dialogs are missing and the error names the two.
  auto none = wait_for(*d.pick_file(PickKind::CartridgeImage));
  ASSERT_TRUE(none && std::holds_alternative<core::Error>(*none));
  EXPECT_EQ(std::get<core::Error>(*none).to_string(),
            "aucune boîte de dialogue de fichiers (installez zenity ou kdialog)");

  // In the interface's language.
  g.lumo_lang("en");
  config::forget_current_language();
  auto english = wait_for(*d.pick_file(PickKind::CartridgeImage));
  ASSERT_TRUE(english && std::holds_alternative<core::Error>(*english));
  EXPECT_EQ(std::get<core::Error>(*english).to_string(), "no file dialog available (install zenity or kdialog)");
  g.lumo_lang("fr");
  config::forget_current_language();

  // With zenity still absent the request goes to kdialog, whose status 1 is read as a cancel too.
  path.program("kdialog", "", 1);
  auto cancelled = wait_for(*d.pick_file(PickKind::CartridgeImage));
  ASSERT_TRUE(cancelled && std::holds_alternative<PickCancelled>(*cancelled));
  EXPECT_EQ(path.args("kdialog"), fmt::format("--title\nChoisir la ROM de Lumora\n--getopenfilename\n{}\n"
                                              "ROM Nintendo DS (*.nds *.NDS)\n",
                                              path.path("").string()));
  ::setenv("HOME", home.c_str(), 1);
}

TEST(Desktop, OpenFolderCreatesItAndHandsItToXdgOpen) {
  FakePath path;
  Desktop d;
  const fs::path folder = path.path("textes/nouveau");
  EXPECT_EQ(d.open_folder(folder).error().to_string(), "xdg-open : programme introuvable");
  // The folder is there although the call failed: it is created before the opener is looked for.
  EXPECT_TRUE(fs::is_directory(folder));

  path.program("xdg-open", "", 0);
  ASSERT_TRUE(d.open_folder(folder));
  // The opener runs on its own; wait for it to have written its arguments.
  const std::string expected = fs::canonical(folder).string() + "\n";
  for (int i = 0; i < 1000 && path.args("xdg-open") != expected; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(path.args("xdg-open"), expected);

  // A folder cannot be made below a regular file, so this fails before any opener is started.
  ASSERT_TRUE(core::write_file(path.path("fichier"), std::string_view("x")));
  EXPECT_FALSE(d.open_folder(path.path("fichier/sous")));
}

TEST(Desktop, UpdateJobsRunOnTheirThreadsFromTheirFirstState) {
  std::mutex m;
  std::condition_variable cv;
  // Shared by the test and the worker under the mutex, like seen.
  bool go = false;
  std::string seen;
  UpdateJobs jobs;
  jobs.check = [&](std::string text, std::shared_ptr<SharedUpdateStatus> status) {
    std::unique_lock lock(m);
    // Holds the job back until the test has seen the Checking state. The condition is tested
    // before sleeping too, so a go that was set earlier is not missed.
    cv.wait(lock, [&] { return go; });
    // Written before the status changes, so whoever sees UpToDate also finds the text.
    seen = text;
    status->set(UpdateStatus::in(UpdateStatus::State::UpToDate));
  };
  jobs.install = [](std::string, std::shared_ptr<SharedUpdateStatus> status) {
    status->set(UpdateStatus::failed("disque plein"));
  };
  jobs.restart = [] { return core::Error("non"); };
  Desktop d(jobs);
  const auto status = d.start_update_check("v1");
  // Can be relied on because the job is still blocked; without that it might already have
  // finished.
  EXPECT_EQ(status->get().state, UpdateStatus::State::Checking);
  {
    std::lock_guard lock(m);
    go = true;
  }
  cv.notify_all();
  for (int i = 0; i < 1000 && status->get().state == UpdateStatus::State::Checking; ++i)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(status->get().state, UpdateStatus::State::UpToDate);
  {
    std::lock_guard lock(m);
    EXPECT_EQ(seen, "v1");
  }
  // The job's own message must come through unchanged in the status.
  const auto install = d.start_install("paquet");
  for (int i = 0; i < 1000 && install->get().state != UpdateStatus::State::Failed; ++i)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(install->get().error, "disque plein");

  // Without the launcher's jobs, a check fails at once with a reason.
  Desktop bare;
  const auto unbuilt = bare.start_update_check("");
  for (int i = 0; i < 1000 && unbuilt->get().state == UpdateStatus::State::Checking; ++i)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(unbuilt->get(), UpdateStatus::failed("mise à jour indisponible dans cette version"));
}

TEST(UpdateTexts, LabelOfEachStatus) {
  config::test::GameFolder g;
  g.lumo_lang("fr");
  using S = UpdateStatus::State;
  UpdateStatus available = UpdateStatus::in(S::Available);
  available.release.version = "2.1.0";
  // An update without a version number cannot be offered by name, so it gets the search label.
  UpdateStatus unnamed = UpdateStatus::in(S::Available);
  UpdateStatus confirm = UpdateStatus::in(S::Installed);
  // With this flag an installed update no longer offers the restart; the label goes back to the
  // search.
  confirm.confirm = true;
  const struct {
    UpdateStatus status;
    const char* label;
  } cases[] = {
      {UpdateStatus::in(S::Checking), "Recherche en cours…"},
      {UpdateStatus::in(S::Downloading), "Téléchargement en cours…"},
      {available, "Installer la version 2.1.0"},
      {unnamed, "Rechercher une mise à jour"},
      {UpdateStatus::in(S::Installed), "Redémarrer le jeu"},
      {confirm, "Rechercher une mise à jour"},
      {UpdateStatus::in(S::NotChecked), "Rechercher une mise à jour"},
      {UpdateStatus::in(S::UpToDate), "Rechercher une mise à jour"},
      {UpdateStatus::failed("x"), "Rechercher une mise à jour"},
  };
  for (const auto& c : cases) EXPECT_EQ(update_texts(c.status), c.label);
  g.lumo_lang("en");
  // The texts follow the new setting only once the remembered language is dropped.
  config::forget_current_language();
  EXPECT_EQ(update_texts(available), "Install version 2.1.0");
}

TEST(PlatformSlot, TheFirstHandleStays) {
  const auto first = std::make_shared<Desktop>();
  // The slot lasts as long as the process and keeps its first handle, so this test needs to be the
  // first in its process to fill it.
  set_platform_slot(first);
  set_platform_slot(std::make_shared<Desktop>());
  EXPECT_EQ(platform_slot(), first);
}

}  // namespace
}  // namespace lumo::app
