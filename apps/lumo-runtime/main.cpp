// lumo-runtime: the game program. The command line is read whole; the
// subcommands open the assets, the save journal and the DS save import; the
// game runs in its window with the renderer's font and the sound device,
// after the launcher window and its self-update; the audit writes the engine
// inventory.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/error.hpp"
#include "core/try.hpp"
#include "platform/app_loop.hpp"
#include "platform/launcher_update.hpp"
#include "runtime/app/entry.hpp"
#include "runtime/app/options.hpp"
#include "runtime/assets.hpp"
#include "runtime/launcher/update_check.hpp"
#include "runtime/launcher/update_install.hpp"
#include "runtime/movie/convert.hpp"
#include "runtime/save/dssave.hpp"
#include "runtime/save/save.hpp"
#include "runtime/scene/audit.hpp"

namespace {

using lumo::core::Error;
using lumo::core::Result;
namespace save = lumo::save;

// Set once the window's loop has run (and possibly started workers).
bool window_ran = false;

// The folder the self-update replaces files in: the running program's own,
// refused (with the reason) for a build of the source tree.
Result<std::filesystem::path> install_folder() {
  std::error_code ec;
  const auto running = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::unexpected(Error("exécutable introuvable"));
  return lumo::launcher::game_folder_of(running);
}

lumo::app::EntryServices services() {
  lumo::app::EntryServices s;
  s.defaults = [] { return lumo::app::RunOptions::from_settings(); };
  s.open_assets = [](const std::filesystem::path& root) { return lumo::Assets::create(root); };
  s.audit = lumo::scene::write_audit;
  s.convert_movies = [](const lumo::Assets& assets, bool overwrite, lumo::extract::Reporter& report) {
    return lumo::movie::convert_movies(assets, overwrite, report, lumo::movie::print_frame_progress);
  };
  s.set_slot = [](std::uint8_t n) { save::set_slot(n); };
  s.slot = [] { return save::slot(); };
  s.journal_file = [] { return save::path(); };
  s.journal_exists = [] { return save::exists(); };
  s.read_save_file = [](const std::filesystem::path& file) { return save::dssave::read_save_file(file); };
  s.find_valid_save = [](std::span<const std::uint8_t> bytes) { return save::dssave::find_valid(bytes); };
  s.import_save = [](std::span<const std::uint8_t> bytes, std::uint8_t slot,
                     const lumo::Assets& assets) -> Result<void> {
    LUMO_TRY_ASSIGN(const save::SaveData data, save::dssave::import(bytes, slot, assets));
    return save::write(data);
  };
  s.run_window = [](const lumo::app::RunOptions& options, std::shared_ptr<lumo::app::PlatformServices> platform) {
    // Once per process and before any install can start: the ".new" and
    // ".old" files a finished or broken update left beside the program (none
    // in a source tree, where nothing is ever installed).
    if (const auto folder = install_folder()) lumo::launcher::clean_update_leftovers(*folder);
    window_ran = true;
    return lumo::platform::run(options, std::move(platform), lumo::platform::game_services());
  };
  s.platform = [] {
    // A build of the source tree is never replaced: its install fails with the reason.
    lumo::platform::UpdateSetup setup;
    setup.endpoints = lumo::launcher::release_endpoints(std::getenv("LUMO_RELEASES"));
    // Tests serve their releases on the loopback under a certificate of their
    // own: the authorities of that file are then the only ones trusted.
    if (const char* ca = std::getenv("LUMO_RELEASES_CA"); ca != nullptr && *ca != '\0')
      setup.client = lumo::platform::HttpClient::trusting_only(ca);
    const auto folder = install_folder();
    if (folder) {
      setup.game_dir = *folder;
    } else {
      setup.install_refused = folder.error().to_string();
    }
    return std::make_shared<lumo::app::Desktop>(lumo::platform::launcher_update_jobs(std::move(setup)));
  };
  s.print = [](std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  };
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const int status = lumo::app::program_main(argc, argv, services());
  if (window_ran) {
    // The launcher's import and update workers are detached and may still
    // run: end without the static destructors they would race with.
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return status;
}
