#include "runtime/app/entry.hpp"

#include <cstdio>
#include <exception>
#include <system_error>

#include <fmt/format.h>

#include "config/settings.hpp"
#include "core/system_error.hpp"
#include "core/try.hpp"

namespace lumo::app {
namespace {

// A reporter that hands each finished line to the entry's printer.
class PrintingReporter final : public extract::Reporter {
 public:
  explicit PrintingReporter(const std::function<void(std::string_view)>& print) : print_(print) {}
  void line(std::string text) override { print_(text + "\n"); }
  void progress(float) override {}

 private:
  const std::function<void(std::string_view)>& print_;
};

// The import of a DS save into the current journal slot. A journal already
// there is replaced only with "--force": an import is no way to lose a game.
core::Result<void> import_sav(const CommandLine& command, const EntryServices& s) {
  const std::filesystem::path& file = *command.import_sav;
  const bool from_start = !command.start_dir.empty() && file.is_relative();
  LUMO_TRY_ASSIGN(const auto bytes, s.read_save_file(from_start ? command.start_dir / file : file));
  const auto slot = s.find_valid_save(bytes);
  if (!slot) return std::unexpected(core::Error::format("{} : aucune sauvegarde valide", file.string()));
  if (!command.force && s.journal_exists())
    return std::unexpected(core::Error::format("le journal {} existe déjà ({}) : ajouter --force pour le remplacer",
                                               s.slot(), s.journal_file().string()));
  LUMO_TRY_ASSIGN(const Assets assets, s.open_assets(command.options.assets));
  LUMO_TRY(s.import_save(bytes, *slot, assets));
  s.print(fmt::format("Sauvegarde importée dans le journal {}.\n", s.slot()));
  return {};
}

}  // namespace

core::Result<void> dispatch(const CommandLine& command, const EntryServices& s) {
  if (command.audit) {
    LUMO_TRY_ASSIGN(const Assets assets, s.open_assets(command.options.assets));
    return s.audit(assets, command.wiki, command.audit_out);
  }
  if (command.convert_movies) {
    LUMO_TRY_ASSIGN(const Assets assets, s.open_assets(command.options.assets));
    PrintingReporter reporter(s.print);
    return s.convert_movies(assets, true, reporter);
  }
  if (command.import_sav) return import_sav(command, s);
  return s.run_window(command.options, s.platform ? s.platform() : std::make_shared<Desktop>());
}

core::Result<void> run_entry(std::span<const std::string> args, const EntryServices& s,
                             const std::filesystem::path& start_dir) {
  LUMO_TRY_ASSIGN(const CommandLine command, parse_command_line(args, s.defaults(), s.set_slot, start_dir));
  if (command.help) {
    s.print(usage());
    return {};
  }
  return dispatch(command, s);
}

int program_main(int argc, char** argv, const EntryServices& services) {
  try {
    // Every relative path of the game (saves/, build/, mods/) starts here; a
    // folder that cannot be entered leaves the working folder as it is.
    // The paths on the command line are the player's, from the folder they started in.
    std::error_code ec;
    const auto start_dir = std::filesystem::current_path(ec);
    if (const auto dir = config::game_dir(); !dir.empty()) std::filesystem::current_path(dir, ec);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    if (auto done = run_entry(args, services, start_dir); !done) {
      std::fputs(core::error_report(done.error()).c_str(), stderr);
      return 1;
    }
  } catch (const std::exception& e) {
    std::fputs(core::error_report(core::Error(core::exception_text(e))).c_str(), stderr);
    return 1;
  }
  return 0;
}

}  // namespace lumo::app
