// lumo-runtime: the game program. The command line is read whole; the
// subcommands open the assets, the save journal and the DS save import; the
// game runs in its window with the renderer's font and the sound device. The
// parts that live elsewhere (movie conversion, the launcher) answer
// through the entry's table with a clear refusal or a stand-in until they are
// there.
#include <cstdio>
#include <string>

#include "core/error.hpp"
#include "core/try.hpp"
#include "platform/app_loop.hpp"
#include "runtime/app/entry.hpp"
#include "runtime/app/options.hpp"
#include "runtime/assets.hpp"
#include "runtime/movie/convert.hpp"
#include "runtime/save/dssave.hpp"
#include "runtime/save/save.hpp"
#include "runtime/scene/audit.hpp"

namespace {

using lumo::core::Error;
using lumo::core::Result;
namespace save = lumo::save;

lumo::app::EntryServices services() {
  lumo::app::EntryServices s;
  s.defaults = [] { return lumo::app::RunOptions::from_settings(); };
  s.open_assets = [](const std::filesystem::path& root) { return lumo::Assets::create(root); };
  s.audit = lumo::scene::write_audit;
  s.convert_movies = lumo::movie::convert_movies;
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
    return lumo::platform::run(options, std::move(platform), lumo::platform::game_services());
  };
  s.print = [](std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  };
  return s;
}

}  // namespace

int main(int argc, char** argv) { return lumo::app::program_main(argc, argv, services()); }
