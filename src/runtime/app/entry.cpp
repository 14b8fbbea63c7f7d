#include "runtime/app/entry.hpp"

#include <cstdio>
#include <exception>
#include <system_error>

#include <fmt/format.h>

#include "config/settings.hpp"
#include "core/file.hpp"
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

core::Result<void> import_sav(const std::filesystem::path& file, const EntryServices& s, const RunOptions& options) {
  LUMO_TRY_ASSIGN(const auto bytes, core::read_file(file));
  const auto slot = s.find_valid_save(bytes);
  if (!slot) return std::unexpected(core::Error::format("{} : aucune sauvegarde valide", file.string()));
  LUMO_TRY_ASSIGN(const Assets assets, s.open_assets(options.assets));
  // The journal that the import replaces is kept beside it.
  LUMO_TRY_ASSIGN(const auto copy, keep_journal_copy(s.journal_file()));
  LUMO_TRY(s.import_save(bytes, *slot, assets));
  if (copy) s.print(fmt::format("Ancien journal gardé sous {}.\n", copy->string()));
  s.print(fmt::format("Sauvegarde importée dans le journal {}.\n", s.slot()));
  return {};
}

}  // namespace

core::Result<std::optional<std::filesystem::path>> keep_journal_copy(const std::filesystem::path& journal) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(journal, ec)) return std::nullopt;
  LUMO_TRY_ASSIGN(const auto bytes, core::read_file(journal));
  auto copy = journal;
  copy += ".bak";
  LUMO_TRY(core::write_file(copy, bytes));
  return copy;
}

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
  if (command.import_sav) return import_sav(*command.import_sav, s, command.options);
  return s.run_window(command.options, std::make_shared<Desktop>());
}

core::Result<void> run_entry(std::span<const std::string> args, const EntryServices& s) {
  LUMO_TRY_ASSIGN(const CommandLine command, parse_command_line(args, s.defaults(), s.set_slot));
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
    std::error_code ec;
    if (const auto dir = config::game_dir(); !dir.empty()) std::filesystem::current_path(dir, ec);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    if (auto done = run_entry(args, services); !done) {
      std::fputs(core::error_report(done.error()).c_str(), stderr);
      return 1;
    }
  } catch (const std::exception& e) {
    std::fputs(core::error_report(core::Error(e.what())).c_str(), stderr);
    return 1;
  }
  return 0;
}

}  // namespace lumo::app
