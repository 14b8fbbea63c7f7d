/*
 * Runs file dialogs and update jobs on detached worker threads, so that the caller's loop goes on,
 * and names the package and labels that go with them. A request returns at once with a shared
 * object that the worker fills and the caller polls; both hold a reference, so either may let go
 * first. When the thread cannot start, the failure goes into that same object, which leaves the
 * caller one path to handle. Opening a folder and restarting run on the calling thread instead. A
 * separate mutex-guarded handle serves code that is not given the services directly.
 */
#include "runtime/app/platform_services.hpp"

#include <array>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <pthread.h>

#include "config/tr.hpp"
#include "core/file.hpp"
#include "core/system_error.hpp"
#include "core/utf8.hpp"
#include "runtime/app/process.hpp"

namespace lumo::app {
namespace {

// FileDialog keeps only a span over these arrays, so they need static storage. Both cases are
// listed because the patterns are built from them as written.
constexpr std::array<std::string_view, 2> ROM_EXTENSIONS{"nds", "NDS"};
constexpr std::array<std::string_view, 4> SAVE_EXTENSIONS{"sav", "dsv", "SAV", "DSV"};

// Starts `work` on a detached thread named `name` (at most 15 bytes). False
// when the system gives no thread.
template <typename F>
bool start_named(const char* name, F work) {
  // The std::thread constructor throws when the system refuses a thread; catching it here lets
  // callers report a plain failure. True means only that the work has started.
  try {
    // `name` is captured as a pointer and read on the new thread, so it must outlive this call;
    // the callers pass string literals. The lambda is mutable because a job may move its own
    // captures out when it runs.
    std::thread([name, work = std::move(work)]() mutable {
      pthread_setname_np(pthread_self(), name);
      work();
    }).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

// The DS save extensions give "*.sav *.dsv *.SAV *.DSV": the separator is left out while the
// output is still empty.
std::string patterns(const FileDialog& dialog) {
  std::string out;
  for (const std::string_view ext : dialog.extensions) out += fmt::format("{}*.{}", out.empty() ? "" : " ", ext);
  return out;
}

PickAnswer open_chosen(std::string chosen) {
  // The dialog programs end the path they print with a newline. Just one is removed, so a file
  // name that itself ends in a newline stays whole.
  if (chosen.ends_with('\n')) chosen.pop_back();
  // A dialog that reports success but prints no path counts as closed without a choice.
  if (chosen.empty()) return PickCancelled{};
  std::filesystem::path path(chosen);
  auto file = core::open_regular_stream(path);
  if (!file) return core::Error::format("{} : {}", chosen, file.error().to_string());
  // The name is made valid UTF-8 for display and may differ from the real one, while `path` keeps
  // the original bytes. The open stream passes to the unique_ptr, which closes it.
  return PickedFile{core::utf8_lossy(path.filename().string()), path,
                    std::unique_ptr<std::FILE, PickedFile::Closer>(*file)};
}

// What a dialog shows, translated on the caller's thread.
struct DialogTexts {
  std::string title;
  std::string filter;
  std::string patterns;
  std::string none;  // the answer of a machine with neither program
};

PickAnswer run_dialog(const DialogTexts& texts) {
  const auto& [title, filter, globs, none] = texts;
  const char* home = std::getenv("HOME");
  // Each argument is its own element, so spaces in a title or folder split nothing. The two
  // programs take the filter in different forms: "name | *.nds *.NDS" for zenity and "name (*.nds
  // *.NDS)" for kdialog, which also needs a start folder.
  const std::vector<std::vector<std::string>> dialogs{
      {"zenity", "--file-selection", "--title=" + title, fmt::format("--file-filter={} | {}", filter, globs)},
      {"kdialog", "--title", title, "--getopenfilename", home != nullptr ? home : ".",
       fmt::format("{} ({})", filter, globs)},
  };
  for (const auto& argv : dialogs) {
    // Nothing: this program is not installed, try the next.
    auto answer = run_captured(argv);
    // An error from running the program ends the request with that error; only a program that is
    // not installed passes on to the next.
    if (!answer) return std::move(answer).error();
    if (!*answer) continue;
    const ProcessOutput& out = **answer;
    // Both programs end with 0 on a choice and 1 when the player closes the dialog.
    if (out.status == 0) return open_chosen(out.out);
    if (out.status == 1) return PickCancelled{};
    return core::Error::format("{} : fin avec le code {}", argv[0], out.status);
  }
  // Reached only when neither program is installed, since every other outcome returns inside the
  // loop.
  return core::Error(none);
}

std::shared_ptr<SharedUpdateStatus> start_job(
    const char* thread_name, UpdateStatus::State first,
    const std::function<void(std::string, std::shared_ptr<SharedUpdateStatus>)>& job, std::string text) {
  // The first state is set before the thread exists, so the caller's first look already shows the
  // job as under way.
  auto status = std::make_shared<SharedUpdateStatus>(UpdateStatus::in(first));
  // The job is copied into the thread, so it does not depend on the lifetime of the object it came
  // from. The status is shared, which lets the failure branch below report through the handle that
  // is returned either way.
  if (!start_named(thread_name, [job, text = std::move(text), status]() mutable { job(std::move(text), status); }))
    status->set(UpdateStatus::failed(fmt::format("le fil {} n'a pas pu démarrer", thread_name)));
  return status;
}

void fail_unbuilt(const std::string&, const std::shared_ptr<SharedUpdateStatus>& status) {
  status->set(UpdateStatus::failed("mise à jour indisponible dans cette version"));
}

}  // namespace

FileDialog file_dialog(PickKind kind) {
  if (kind == PickKind::DsSave) return {"Choisir la sauvegarde de Lumora", "Sauvegarde DS", SAVE_EXTENSIONS};
  return {"Choisir la ROM de Lumora", "ROM Nintendo DS", ROM_EXTENSIONS};
}

// All three members are filled, because calling an empty std::function would throw.
UpdateJobs no_update_jobs() {
  return {.check = fail_unbuilt, .install = fail_unbuilt, .restart = [] {
            std::fputs("lumo : redémarrage impossible dans cette version\n", stderr);
            return core::Error("redémarrage impossible dans cette version");
          }};
}

std::string release_package_name() {
#if defined(_WIN32)
  constexpr std::string_view os = "windows";
#elif defined(__APPLE__)
  constexpr std::string_view os = "macos";
#else
  constexpr std::string_view os = "linux";
#endif
#if defined(__x86_64__) || defined(_M_X64)
  constexpr std::string_view arch = "x64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  constexpr std::string_view arch = "arm64";
#else
  constexpr std::string_view arch = "other";
#endif
  // Windows packages are zip files; the others keep their mode bits in a tar.
#if defined(_WIN32)
  constexpr std::string_view suffix = "zip";
#else
  constexpr std::string_view suffix = "tar.gz";
#endif
  // The parts are fixed when the program is compiled, so they describe the build: a 64-bit ARM
  // Linux build gives "lumoport-linux-arm64.tar.gz".
  return fmt::format("lumoport-{}-{}.{}", os, arch, suffix);
}

std::shared_ptr<PendingSlot<PickAnswer>> Desktop::pick_file(PickKind kind) {
  auto slot = std::make_shared<PendingSlot<PickAnswer>>();
  const FileDialog dialog = file_dialog(kind);
  // All texts are copied into strings that the worker then owns, so it neither translates nor
  // refers to locals of this call.
  DialogTexts texts{std::string(config::tr(dialog.title)), std::string(config::tr(dialog.filter)), patterns(dialog),
                    std::string(config::tr("aucune boîte de dialogue de fichiers (installez zenity ou kdialog)"))};
  // The dialog waits for the player: a worker keeps the event loop running.
  if (!start_named("lumo-dialog", [slot, texts = std::move(texts)] { slot->put(run_dialog(texts)); }))
    slot->put(core::Error("le fil de la boîte de dialogue n'a pas pu démarrer"));
  // The slot may still be empty here; the caller polls it until the answer arrives.
  return slot;
}

core::Result<void> Desktop::open_folder(const std::filesystem::path& path) {
  std::error_code ec;
  // A folder that already exists is no error. It must be created first, because canonical fails on
  // a path that does not exist.
  std::filesystem::create_directories(path, ec);
  if (ec) return std::unexpected(core::Error::format("{} : {}", path.string(), core::system_text(ec)));
  std::filesystem::path shown = std::filesystem::canonical(path, ec);
  // An absolute path, so that no folder name can read as an option of the opener.
  if (ec) shown = std::filesystem::absolute(path, ec);
  if (ec) shown = path;
  return start_detached({"xdg-open", shown.string()});
}

std::shared_ptr<SharedUpdateStatus> Desktop::start_update_check(std::string text) {
  // The job writes its later states into the status returned here, so the caller needs only this
  // handle to follow it.
  return start_job("lumo-update", UpdateStatus::State::Checking, jobs_.check, std::move(text));
}

std::shared_ptr<SharedUpdateStatus> Desktop::start_install(std::string text) {
  return start_job("lumo-install", UpdateStatus::State::Downloading, jobs_.install, std::move(text));
}

core::Error Desktop::restart() { return jobs_.restart(); }

std::string update_texts(const UpdateStatus& status) {
  using State = UpdateStatus::State;
  switch (status.state) {
    case State::Checking: return std::string(config::tr("Recherche en cours…"));
    case State::Downloading: return std::string(config::tr("Téléchargement en cours…"));
    case State::Available:
      // An available release without a version has nothing to name, so it falls through to the
      // general search label.
      if (!status.release.version.empty())
        return config::format_named(config::tr("Installer la version {version}"),
                                    {{"version", status.release.version}});
      break;
    case State::Installed:
      // While the system still waits for the player's confirmation no restart is offered, and the
      // general label is shown.
      if (!status.confirm) return std::string(config::tr("Redémarrer le jeu"));
      break;
    default: break;
  }
  return std::string(config::tr("Rechercher une mise à jour"));
}

namespace {
// Guards `slot_services`, so that storing and fetching the handle may happen on different threads.
std::mutex slot_mutex;
std::shared_ptr<PlatformServices> slot_services;
}  // namespace

void set_platform_slot(std::shared_ptr<PlatformServices> services) {
  std::lock_guard lock(slot_mutex);
  if (!slot_services) slot_services = std::move(services);
}

std::shared_ptr<PlatformServices> platform_slot() {
  std::lock_guard lock(slot_mutex);
  // Returns a copy made under the lock, so the caller's handle keeps the services alive after the
  // lock is released.
  return slot_services;
}

}  // namespace lumo::app
