#include "support/program_run.hpp"

#include <cstdlib>

#include <sys/wait.h>

#include "core/file.hpp"

namespace lumo::test {
namespace {

std::string read_text(const std::filesystem::path& p) {
  auto bytes = core::read_file(p);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

std::string single_quoted(std::string_view arg) {
  std::string out = "'";
  for (const char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

ProgramOutcome run_in(const std::filesystem::path& dir, const std::string& command) {
  // A program of a test never asks the release service: its update check, if
  // the settings leave it on, goes to a port of the loopback where nothing
  // listens (a command may still give its own address).
  const std::string cmd = "cd " + single_quoted(dir.string()) + " && export " + std::string(LOOPBACK_RELEASES) +
                          " && " + command + " >stdout.txt 2>stderr.txt </dev/null";
  const int raw = std::system(cmd.c_str());
  ProgramOutcome r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = read_text(dir / "stdout.txt");
  r.err = read_text(dir / "stderr.txt");
  return r;
}

std::string shell_command(std::string_view program, const std::vector<std::string>& args) {
  std::string cmd = single_quoted(program);
  for (const auto& a : args) cmd += " " + single_quoted(a);
  return cmd;
}

}  // namespace lumo::test
