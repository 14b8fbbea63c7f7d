// The entry of lumo-runtime: reads the command line, then runs one subcommand
// without a window (audit, movie conversion, DS save import) or the window
// event loop. What lies in other parts of the program is reached through a
// table of functions, so that the entry is tested with fakes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "extract/reporter.hpp"
#include "runtime/app/command_line.hpp"
#include "runtime/app/options.hpp"
#include "runtime/app/platform_services.hpp"
#include "runtime/assets.hpp"

namespace lumo::app {

struct EntryServices {
  // The run options before the command line (settings and default folder).
  std::function<RunOptions()> defaults;
  std::function<core::Result<Assets>(const std::filesystem::path&)> open_assets;
  // Audit: the asset store, the wiki folder, the output path.
  std::function<core::Result<void>(const Assets&, const std::optional<std::filesystem::path>&,
                                   const std::filesystem::path&)>
      audit;
  // Movie conversion: the asset store, whether to overwrite, the reporter.
  std::function<core::Result<void>(const Assets&, bool, extract::Reporter&)> convert_movies;
  // The journal slot: set (0 becomes 1, above 9 becomes 9) and read back.
  std::function<void(std::uint8_t)> set_slot;
  std::function<std::uint8_t()> slot;
  // The journal file of the current slot, and whether it holds a journal.
  std::function<std::filesystem::path()> journal_file;
  std::function<bool()> journal_exists;
  // The bytes of a DS save file that the import reads.
  std::function<core::Result<std::vector<std::uint8_t>>(const std::filesystem::path&)> read_save_file;
  // The readable slot of a DS save file, or nothing.
  std::function<std::optional<std::uint8_t>(std::span<const std::uint8_t>)> find_valid_save;
  // Converts that slot of the DS save and writes it to the current journal slot.
  std::function<core::Result<void>(std::span<const std::uint8_t>, std::uint8_t, const Assets&)> import_save;
  // The window event loop.
  std::function<core::Result<void>(const RunOptions&, std::shared_ptr<PlatformServices>)> run_window;
  // The platform services the window gets; empty: a `Desktop` without self-update.
  std::function<std::shared_ptr<PlatformServices>()> platform;
  // Where the subcommands' messages go (the standard output).
  std::function<void(std::string_view)> print;
};

// Parses `args` (without the program name) and runs what they ask; relative
// paths among them are taken from `start_dir` (see `parse_command_line`).
core::Result<void> run_entry(std::span<const std::string> args, const EntryServices& services,
                             const std::filesystem::path& start_dir = {});

// Runs a parsed command line: the audit first, then the movie conversion, then
// the import, else the window loop.
core::Result<void> dispatch(const CommandLine& command, const EntryServices& services);

// The whole program: the working folder becomes the game folder, then
// `run_entry`; returns the exit status after printing any error.
int program_main(int argc, char** argv, const EntryServices& services);

}  // namespace lumo::app
