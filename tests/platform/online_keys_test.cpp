// Online play on the sample played by keys alone, by two game programs and a
// relay on the loopback: the first player opens a room at the village's
// portal counter, whose code the program writes on its error output; the
// second joins it by typing that code at the same counter. Each program has
// its own game folder and journal; both start with a new game.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/game_folder.hpp"
#include "support/program_run.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string read_all(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The first text of `path` matching `pattern` (its first group), waited for at most `limit`.
std::string wait_for(const fs::path& path, const std::regex& pattern, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    std::smatch m;
    const std::string text = read_all(path);
    if (std::regex_search(text, m, pattern)) return m[1].str();
    std::this_thread::sleep_for(200ms);
  }
  return {};
}

// A new game: the title, the seven pages of looks, the typed name, the village
// at frame 600; then north to the portal keeper, west, turned to her; her line
// read, and the counter's greeting.
std::string to_the_counter(std::string_view name) {
  std::string k = "20:key:Enter,40:key:Enter";
  for (int n = 0; n < 7; ++n) k += fmt::format(",{}:key:Enter", 65 + n * 15);
  k += fmt::format(",170:text:{},185:key:Enter,205:key:Enter", name);
  k += ",620-645:key:ArrowUp,651-663:key:ArrowLeft,669-670:key:ArrowUp,680:key:Enter,720:key:Enter";
  return k;
}

// The host: its greeting, Open its world, Over the Internet, yes: the relay's
// code; the farewell read; a few steps south.
std::string host_keys() {
  return to_the_counter("kael") +
         ",770:key:Enter,800:key:ArrowDown,820:key:Enter,920:key:Enter,940:key:ArrowDown,960:key:Enter,"
         "1010:key:Enter,1030:key:Enter,1100:key:Enter,1130-1140:key:ArrowDown";
}

// The guest: Visit a world, Over the Internet, yes, the code typed in lower
// case and confirmed; the counter's farewell read.
std::string guest_keys(const std::string& code) {
  return to_the_counter("bea") +
         fmt::format(
             ",770:key:Enter,800:key:Enter,900:key:Enter,920:key:ArrowDown,940:key:Enter,990:key:Enter,"
             "1010:key:Enter,1060:key:Enter,1080:text:{},1100:key:Enter,1250:key:Enter",
             code);
}

std::string lower_code(std::string shown) {
  std::string out;
  for (const char c : shown)
    if (c != '-') out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

TEST(OnlineKeys, APlayerOpensARoomAtTheCounterAndAnotherJoinsItByTheTypedCode) {
  lumo::test::GameFolder host(LUMO_RUNTIME_PROGRAM), guest(LUMO_RUNTIME_PROGRAM);
  ASSERT_TRUE(host.ready());
  ASSERT_TRUE(guest.ready());
  lumo::test::TempDir logs;
  const fs::path relay_port = logs / "relay.port", host_err = logs / "host.err";
  // The relay and the host run beside the test; each ends by itself (the relay after the test's time).
  ASSERT_EQ(std::system(fmt::format("(timeout 170 {} --listen 127.0.0.1:0 --print-port > {} 2>/dev/null &)",
                                    lumo::test::shell_command(LUMO_RELAY_PROGRAM, {}), relay_port.string())
                            .c_str()),
            0);
  const std::string port = wait_for(relay_port, std::regex("([0-9]+)"), 20s);
  ASSERT_FALSE(port.empty()) << "the relay's port";
  const std::string env =
      fmt::format("{} LUMO_RELAY=ws://127.0.0.1:{} LUMO_DEBUG_NET=1", lumo::test::LOOPBACK_RELEASES, port);
  const std::string host_run =
      fmt::format("(cd {} && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy {} timeout 160 {} > /dev/null 2> {} &)",
                  host.dir().string(), env,
                  lumo::test::shell_command(host.program().string(), {"--scene", "title", "--keys", host_keys(),
                                                                      "--screenshot", "host.png", "--frames", "2700"}),
                  host_err.string());
  ASSERT_EQ(std::system(host_run.c_str()), 0);
  const std::string code = wait_for(host_err, std::regex("réseau : code du salon ([A-Z0-9]{3}-[A-Z0-9]{3})"), 120s);
  ASSERT_FALSE(code.empty()) << "the room's code on the host's error output\n" << read_all(host_err);

  const auto joined = guest.run(
      {"--scene", "title", "--keys", guest_keys(lower_code(code)), "--screenshot", "guest.png", "--frames", "1400"},
      env);
  EXPECT_EQ(joined.status, 0) << joined.err;
  EXPECT_NE(joined.err.find("réseau : apparence du joueur 0 reçue"), std::string::npos)
      << "the guest is in the host's room\n"
      << joined.err;
  const std::string met = wait_for(host_err, std::regex("réseau : (bea [^\n]*)"), 30s);
  EXPECT_FALSE(met.empty()) << "the host sees the guest come\n" << read_all(host_err);
  EXPECT_FALSE(wait_for(host_err, std::regex("réseau : (bea [^\n]*left[^\n]*|bea quitte[^\n]*)"), 30s).empty())
      << "and go when its program ends\n"
      << read_all(host_err);
}

}  // namespace
