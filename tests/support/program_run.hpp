// A program of the tree run as a process, the way a player or a script runs it:
//
//   const auto r = run_in(dir, fmt::format("'{}' --help", PROGRAM));
//   EXPECT_EQ(r.status, 0);
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::test {

struct ProgramOutcome {
  int status = -1;  // the exit status; -1 when the program did not end by itself
  std::string out, err;
};

// The release address every program run gets (an https address on a port of
// 127.0.0.1 where nothing listens), as the shell assignment.
inline constexpr std::string_view LOOPBACK_RELEASES = "LUMO_RELEASES=https://127.0.0.1:9/latest";

// Runs the shell command `command` in `dir`, without input and with
// `LOOPBACK_RELEASES`, and gathers what it wrote on its standard and error outputs.
ProgramOutcome run_in(const std::filesystem::path& dir, const std::string& command);

// The program and its arguments as one shell command, each quoted.
std::string shell_command(std::string_view program, const std::vector<std::string>& args);

}  // namespace lumo::test
