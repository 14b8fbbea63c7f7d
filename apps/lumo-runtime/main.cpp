// lumo-runtime: the game program. This build has no window yet: the command
// line is read whole, the subcommands open the assets, and the parts that live
// elsewhere (audit, movie conversion, save journal, DS save import, window)
// answer through the entry's table with a clear refusal until they are there.
#include <cstdio>
#include <string>

#include "core/error.hpp"
#include "runtime/app/entry.hpp"
#include "runtime/app/options.hpp"
#include "runtime/assets.hpp"

namespace {

using lumo::core::Error;
using lumo::core::Result;

Error not_built(std::string_view what) {
  return Error::format("{} n'existe pas encore dans cette version de lumo-runtime", what);
}

// The journal slot until the save journal takes it over.
std::uint8_t journal_slot = 1;

lumo::app::EntryServices services() {
  lumo::app::EntryServices s;
  s.defaults = [] { return lumo::app::RunOptions::from_settings(); };
  s.open_assets = [](const std::filesystem::path& root) { return lumo::Assets::create(root); };
  s.audit = [](const lumo::Assets&, const auto&, const auto&) -> Result<void> {
    return std::unexpected(not_built("l'audit"));
  };
  s.convert_movies = [](const lumo::Assets&, bool, lumo::extract::Reporter&) -> Result<void> {
    return std::unexpected(not_built("la conversion des vidéos"));
  };
  s.set_slot = [](std::uint8_t n) { journal_slot = n; };
  s.slot = [] { return journal_slot; };
  s.journal_file = [] { return std::filesystem::path(); };
  s.find_valid_save = [](std::span<const std::uint8_t>) -> std::optional<std::uint8_t> { return 0; };
  s.import_save = [](std::span<const std::uint8_t>, std::uint8_t, const lumo::Assets&) -> Result<void> {
    return std::unexpected(not_built("l'import des sauvegardes DS"));
  };
  s.run_window = [](const lumo::app::RunOptions&, std::shared_ptr<lumo::app::PlatformServices>) -> Result<void> {
    return std::unexpected(not_built("la fenêtre du jeu"));
  };
  s.print = [](std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  };
  return s;
}

}  // namespace

int main(int argc, char** argv) { return lumo::app::program_main(argc, argv, services()); }
