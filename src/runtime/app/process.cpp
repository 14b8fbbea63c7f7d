/*
 * Starts programs through posix_spawnp, either gathering what they print or letting them run on.
 * Both entry points share spawn, which gives an error, nothing for a missing program, or a child
 * id that still has to be waited for. The capturing path reads the pipe to its end before it
 * waits; the detached path leaves the wait to a background thread.
 */
#include "runtime/app/process.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/system_error.hpp"
#include "core/try.hpp"

extern char** environ;

namespace lumo::app {
namespace {

constexpr std::size_t MAX_OUTPUT = std::size_t{1} << 20;

class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
};

// The child's id, or nothing when the program is not installed.
core::Result<std::optional<pid_t>> spawn(const std::vector<std::string>& argv, posix_spawn_file_actions_t* actions) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], actions, nullptr, args.data(), environ);
  if (rc == ENOENT) return std::nullopt;
  if (rc != 0) return std::unexpected(core::Error::format("{} : {}", argv[0], core::system_text(rc)));
  return pid;
}

int wait_status(pid_t pid) {
  int raw = 0;
  while (waitpid(pid, &raw, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

}  // namespace

core::Result<std::optional<ProcessOutput>> run_captured(const std::vector<std::string>& argv) {
  std::array<int, 2> pipe_fds{};
  // Close-on-exec keeps both pipe ends out of the child; the copy made on its standard output does
  // not inherit the flag.
  if (pipe2(pipe_fds.data(), O_CLOEXEC) != 0)
    return std::unexpected(core::Error::format("{} : {}", argv[0], core::system_text(errno)));
  FileActions actions;
  posix_spawn_file_actions_adddup2(actions.get(), pipe_fds[1], STDOUT_FILENO);
  auto pid = spawn(argv, actions.get());
  // While the parent holds a write end, read never reports end of file and the loop below would
  // not finish.
  close(pipe_fds[1]);
  if (!pid || !*pid) {
    close(pipe_fds[0]);
    if (!pid) return std::unexpected(std::move(pid).error());
    return std::nullopt;
  }
  ProcessOutput result;
  std::array<char, 4096> buffer{};
  for (;;) {
    const ssize_t n = read(pipe_fds[0], buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Beyond the limit the loop keeps reading and drops the bytes, so the child does not block on
    // a full pipe. With 1,048,000 bytes held, room is 576 and a 4096-byte read adds 576.
    const std::size_t room = MAX_OUTPUT - result.out.size();
    result.out.append(buffer.data(), std::min(room, static_cast<std::size_t>(n)));
  }
  close(pipe_fds[0]);
  result.status = wait_status(**pid);
  return result;
}

core::Result<void> start_detached(const std::vector<std::string>& argv) {
  FileActions actions;
  LUMO_TRY_ASSIGN(const auto started, spawn(argv, actions.get()));
  if (!started) return std::unexpected(core::Error::format("{} : programme introuvable", argv[0]));
  const pid_t pid = *started;
  // The child already runs here, so a failure to create the thread does not turn the start into an
  // error.
  try {
    std::thread([pid] { wait_status(pid); }).detach();
  } catch (const std::system_error&) {
    // No thread for the reaper: take the child now if it has already ended.
    int raw = 0;
    waitpid(pid, &raw, WNOHANG);
  }
  return {};
}

}  // namespace lumo::app
