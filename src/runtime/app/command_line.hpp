// The command line of lumo-runtime: options and subcommands, in any order,
// each compared exactly; a later option overrides an earlier one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "core/error.hpp"
#include "runtime/app/options.hpp"

namespace lumo::app {

struct CommandLine {
  RunOptions options;
  std::filesystem::path audit_out = "build/audit.md";
  std::optional<std::filesystem::path> wiki;
  bool audit = false;
  bool convert_movies = false;
  std::optional<std::filesystem::path> import_sav;  // the DS save file to import, as written
  std::filesystem::path start_dir;                  // the folder the program was started from
  bool force = false;                               // "--force": the import may replace a journal
  bool help = false;                                // "--help": show the usage, nothing else
};

// Reads the arguments after the program name over `defaults`. "--slot" hands
// its journal number to `set_slot` as soon as it is read. Every option that
// takes a value needs one, and every value must read whole: a script that
// drives the game never runs with half of its inputs. Relative paths given
// to "--assets", "--screenshot", "-o" and "--wiki" are joined to `start_dir`
// when it is not empty; "import-sav" keeps its file as written, for messages.
core::Result<CommandLine> parse_command_line(std::span<const std::string> args, RunOptions defaults,
                                             const std::function<void(std::uint8_t)>& set_slot,
                                             const std::filesystem::path& start_dir = {});

// The text of "--help".
std::string usage();

}  // namespace lumo::app
