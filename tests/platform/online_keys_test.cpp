// Online play and tag mode on the sample played by keys alone, by game
// programs (and a relay) on the loopback, each with its own game folder and
// journal and each starting a new game. A scripted run counts its own frames,
// so the scripts wait on what the games themselves wait on (a counter for its
// Confirm, a battle for every player's orders) and leave wide margins where
// one program's frames must come after another's; a roaming foe's walk is the
// host's alone, so its seed fixes when a rat comes by.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/file.hpp"
#include "runtime/gfx/capture.hpp"
#include "runtime/net/rencontre.hpp"
#include "runtime/save/save.hpp"
#include "support/game_folder.hpp"
#include "support/program_run.hpp"
#include "support/sample_village.hpp"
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

// The first text of `path` matching `pattern` (its first group, or the whole
// match), waited for at most `limit`.
std::string wait_for(const fs::path& path, const std::regex& pattern, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    std::smatch m;
    const std::string text = read_all(path);
    if (std::regex_search(text, m, pattern)) return m.size() > 1 ? m[1].str() : m[0].str();
    std::this_thread::sleep_for(100ms);
  }
  return {};
}

// A program run in the background by the shell: `command` in `dir`, its
// error output into `err` (and its output into `out`). It is stopped
// (SIGKILL) when the test is done with it.
class Program {
 public:
  Program(const fs::path& dir, const std::string& command, const fs::path& err, const fs::path& out = "/dev/null") {
    const std::string line =
        fmt::format("cd '{}' && exec {} </dev/null >'{}' 2>'{}'", dir.string(), command, out.string(), err.string());
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  ~Program() { kill(); }

  bool started() const { return pid_ > 0; }
  // Waits at most `limit` for the program to end by itself: its exit status, or none.
  std::optional<int> wait(std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (pid_ > 0) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      if (std::chrono::steady_clock::now() >= end) return std::nullopt;
      std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
  }
  // As a player pulls the plug: no word to anyone.
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

 private:
  pid_t pid_ = -1;
};

// What a game program is run with: offscreen, silent, with the network's and
// the battles' traces, its roaming foes from `seed`.
std::string game(const lumo::test::GameFolder& folder, const std::string& env, const std::string& keys,
                 std::uint32_t frames, const std::string& shot) {
  return fmt::format(
      "env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy {} {} {}", lumo::test::LOOPBACK_RELEASES, env,
      lumo::test::shell_command(folder.program().string(), {"--scene", "title", "--size", "320x240", "--keys", keys,
                                                            "--screenshot", shot, "--frames", std::to_string(frames)}));
}

// Presses of `key` from frame `first` to `last`, one every `every` frames.
std::string every(const std::string& key, std::uint32_t first, std::uint32_t last, std::uint32_t step) {
  std::string k;
  for (std::uint32_t f = first; f <= last; f += step) k += fmt::format(",{}:key:{}", f, key);
  return k;
}

// A new game: the title, the seven pages of looks, the typed name, the village
// at frame 600; then north and west or east to a keeper, turned to her, and
// spoken to at frame 680.
std::string to_keeper(std::string_view name, std::string_view side) {
  std::string k = "20:key:Enter,40:key:Enter";
  for (int n = 0; n < 7; ++n) k += fmt::format(",{}:key:Enter", 65 + n * 15);
  k += fmt::format(",170:text:{},185:key:Enter,205:key:Enter", name);
  k += fmt::format(",620-645:key:ArrowUp,651-663:key:{},669-670:key:ArrowUp,680:key:Enter", side);
  return k;
}

// The portal keeper's line read, the counter's greeting: Open its world, On
// this network, yes; the counter's three lines read, the counter closed at 1140.
std::string host_lan(std::string_view name) {
  return to_keeper(name, "ArrowLeft") +
         ",720:key:Enter,770:key:Enter,800:key:ArrowDown,820:key:Enter,920:key:Enter,960:key:Enter,1000:key:Enter,"
         "1020:key:Enter,1060:key:Enter,1100:key:Enter,1140:key:Enter";
}

// The same counter: Open its world, Over the Internet, yes. The relay's code
// comes in its own time: Escape reads the pages until the counter closes (and
// does nothing in the field after that).
std::string host_online(std::string_view name) {
  return to_keeper(name, "ArrowLeft") +
         ",720:key:Enter,770:key:Enter,800:key:ArrowDown,820:key:Enter,920:key:Enter,940:key:ArrowDown,960:key:Enter,"
         "1000:key:Enter,1020:key:Enter" +
         every("Escape", 1060, 1240, 20);
}

// The portal keeper's line read; then the caller's Confirms (Space, which
// opens no menu in the field) go through the counter: Visit a world, yes, On
// this network, the search, the first room found, yes, the farewell. A search
// that finds nothing brings the counter back to its greeting, and the next
// Confirms search again.
std::string visit_lan(std::string_view name) { return to_keeper(name, "ArrowLeft") + ",720:key:Enter"; }

// The same counter: Visit a world, Over the Internet, yes, the code typed and
// confirmed; the answer comes in its own time, and Escape reads the counter's
// farewell. The journey to the host follows by itself.
std::string join_online(std::string_view name, const std::string& code) {
  return to_keeper(name, "ArrowLeft") +
         fmt::format(
             ",720:key:Enter,770:key:Enter,800:key:Enter,900:key:Enter,920:key:ArrowDown,940:key:Enter,990:key:Enter,"
             "1010:key:Enter,1060:key:Enter,1080:text:{},1100:key:Enter",
             code) +
         every("Escape", 1150, 1410, 20);
}

// From the portal keeper, from frame `from` on, to the west side of the
// village, beside the rats' path along its west edge, at (-5.4, 0, -4.7): a
// rat walking the path touches the hero there, and the alchemist at (-7, 0, -5)
// stands beyond the reach of a talk, so that the Confirms waiting for the rat
// do not open his pot instead (a talk holds the roaming foes back).
std::string to_the_rats_path(std::uint32_t from) {
  return fmt::format(",{}-{}:key:ArrowLeft,{}-{}:key:ArrowUp,{}-{}:key:ArrowLeft", from, from + 4, from + 10, from + 16,
                     from + 22, from + 31);
}

std::string lower_code(const std::string& shown) {
  std::string out;
  for (const char c : shown)
    if (c != '-') out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

// The heroes a screenshot shows: the runs of columns holding their bodies
// (under the celestial race's violet tint among humans, which lifts their
// blue high over their green; or without it, their red shirts), each of a
// few columns at least.
std::size_t heroes_seen(const lumo::gfx::Image& image) {
  std::size_t heroes = 0, run = 0;
  for (std::uint32_t x = 0; x < image.width; ++x) {
    bool body = false;
    for (std::uint32_t y = 0; y < image.height && !body; ++y) {
      const std::uint8_t* p = &image.rgba[(std::size_t{y} * image.width + x) * 4];
      const bool tinted = p[2] > 180 && p[2] > p[1] + 25 && p[0] > 130;
      body = tinted || (p[0] > 140 && p[1] < 60 && p[2] < 60);
    }
    run = body ? run + 1 : 0;
    if (run == 3) ++heroes;
  }
  return heroes;
}

// The relay on a free port of the loopback, for as long as the test runs.
class Relay {
 public:
  explicit Relay(const fs::path& logs)
      : port_file_(logs / "relay.port"),
        program_(logs, lumo::test::shell_command(LUMO_RELAY_PROGRAM, {"--listen", "127.0.0.1:0", "--print-port"}),
                 logs / "relay.err", port_file_) {
    port_ = wait_for(port_file_, std::regex("([0-9]+)"), 20s);
  }
  const std::string& port() const { return port_; }

 private:
  fs::path port_file_;
  Program program_;
  std::string port_;
};

// Whether a socket of `type` can take `port` of every address now.
bool bindable(int type, std::uint16_t port) {
  const int s = ::socket(AF_INET, type, 0);
  if (s < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  const bool ok = ::bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

// A room port for the test's games that nothing else holds, nor the tag
// port above it, so that no other program's broadcasts reach them.
std::optional<std::uint16_t> free_ports() {
  for (auto port = static_cast<std::uint16_t>(40000 + ::getpid() % 20000); port < 65000; port += 7)
    if (bindable(SOCK_STREAM, port) && bindable(SOCK_DGRAM, port) &&
        bindable(SOCK_DGRAM, static_cast<std::uint16_t>(port + 1)))
      return port;
  return std::nullopt;
}

// The room's code the host wrote on its error output, as a player types it.
std::string typed_code(const fs::path& host_err) {
  const std::string shown =
      wait_for(host_err, std::regex("réseau : code du salon ([A-Z0-9]{3}-[A-Z0-9]{3})"), std::chrono::seconds(120));
  return shown.empty() ? std::string() : lower_code(shown);
}

// The traces the tests read: the network's and the battles'.
constexpr std::string_view TRACES = "LUMO_DEBUG_NET=1 LUMO_DEBUG_BATTLE=1";

// A opens a room on the local network at the portal counter and walks onto
// the rats' path; B, at the same counter, searches the network (its
// broadcasts kept on the loopback), joins the room it finds and travels to
// where A stands. A rat comes (the seed makes it come long after B joined):
// A meets it, B touches the frozen rat and joins the battle, and both press
// Confirm until it is won on both sides. B then steps north to the village's
// edge, from where its last frame shows A beside it.
TEST(OnlineKeys, TwoPlayersMeetOnTheNetworkAndBeatARatTogether) {
  lumo::test::GameFolder host(LUMO_RUNTIME_PROGRAM), guest(LUMO_RUNTIME_PROGRAM);
  ASSERT_TRUE(host.ready());
  ASSERT_TRUE(guest.ready());
  // The rat the players meet roams their village in this game.
  ASSERT_TRUE(host.lay_over(lumo::test::sample_encounter_files(true)));
  ASSERT_TRUE(guest.lay_over(lumo::test::sample_encounter_files(true)));
  const auto port = free_ports();
  ASSERT_TRUE(port) << "free ports of the loopback";
  lumo::test::TempDir logs;
  const std::string env = fmt::format("{} LUMO_SEED=16 LUMO_NET_PORT={} LUMO_BROADCAST=127.255.255.255", TRACES, *port);
  const fs::path host_err = logs / "host.err", guest_err = logs / "guest.err";

  // The host waits on the path from frame 1192; Confirm every 20 frames fights what comes.
  const std::string host_keys = host_lan("kael") + to_the_rats_path(1160) + every("Space", 1200, 4980, 20);
  Program a(host.dir(), game(host, env, host_keys, 5000, "host.png"), host_err);
  ASSERT_TRUE(a.started());
  // The guest's Confirms join the room, then fight beside the host. Long
  // after the first battle, Up is held: it moves nothing in a battle's
  // menus, and takes the guest north to the fence, off the rats' path and
  // clear of the alchemist west of it, as soon as no battle holds it.
  const std::string guest_keys = visit_lan("bea") + every("Space", 760, 4480, 20) + ",3500-4400:key:ArrowUp";
  Program b(guest.dir(), game(guest, env, guest_keys, 4500, "guest.png"), guest_err);
  ASSERT_TRUE(b.started());
  const auto ended = b.wait(150s);
  ASSERT_TRUE(ended) << "the guest's run\n" << read_all(guest_err);
  EXPECT_EQ(*ended, 0) << read_all(guest_err);

  const std::string guest_said = read_all(guest_err);
  EXPECT_NE(guest_said.find("réseau : apparence du joueur 0 reçue"), std::string::npos)
      << "the guest is in the host's room\n"
      << guest_said;
  EXPECT_TRUE(
      std::regex_search(guest_said, std::regex("combat commun : entrée dans le combat 2:[0-9]+ \\(maître 0\\)")))
      << "the guest joins the host's battle\n"
      << guest_said;
  for (const char* line : {"combat : rat is defeated!", "combat : The party gains "})
    EXPECT_NE(guest_said.find(line), std::string::npos) << "won on the guest's side: " << line << "\n" << guest_said;
  const auto shot = lumo::gfx::read_png(guest / "guest.png");
  ASSERT_TRUE(shot) << "the guest's last frame";
  EXPECT_GE(heroes_seen(*shot), 2U) << "the guest sees the host beside its own hero";

  EXPECT_FALSE(wait_for(host_err, std::regex("réseau : bea [^\n]*(left|quitte)[^\n]*"), 30s).empty())
      << "the host sees the guest go when its program ends\n"
      << read_all(host_err);
  const std::string host_said = read_all(host_err);
  EXPECT_TRUE(std::regex_search(host_said, std::regex("monde commun : reçu de 1 : rejoint le combat 2:[0-9]+")))
      << "the host takes the guest into its battle\n"
      << host_said;
  for (const char* line : {"combat : rat is defeated!", "combat : The party gains "})
    EXPECT_NE(host_said.find(line), std::string::npos) << "won on the host's side: " << line << "\n" << host_said;
}

// A hosts a room through the relay and stays at the portal counter; B and C
// type its code in lower case at the same counter and arrive beside A. B walks onto the rats' path, where a rat
// meets it: its own battle, the rat frozen in A's world. B's program is
// killed in the middle of it: A ends B's fight and lets its rat go on its
// way. C stepped east of A, and A's last frame shows it there.
TEST(OnlineKeys, APlayerWhoVanishesInTheMiddleOfItsBattleLetsItsRatGo) {
  lumo::test::GameFolder host(LUMO_RUNTIME_PROGRAM), leaving(LUMO_RUNTIME_PROGRAM), staying(LUMO_RUNTIME_PROGRAM);
  ASSERT_TRUE(host.ready());
  ASSERT_TRUE(leaving.ready());
  ASSERT_TRUE(staying.ready());
  // The rat the players meet roams their village in this game.
  for (const auto* folder : {&host, &leaving, &staying})
    ASSERT_TRUE(folder->lay_over(lumo::test::sample_encounter_files(true)));
  const auto port = free_ports();
  ASSERT_TRUE(port) << "free ports of the loopback";
  lumo::test::TempDir logs;
  Relay relay(logs.path());
  ASSERT_FALSE(relay.port().empty()) << "the relay's port";
  // The seed makes a rat come by the path long after B has reached it.
  const std::string env =
      fmt::format("{} LUMO_SEED=2 LUMO_NET_PORT={} LUMO_RELAY=ws://127.0.0.1:{}", TRACES, *port, relay.port());
  const fs::path host_err = logs / "host.err", leaving_err = logs / "leaving.err", staying_err = logs / "staying.err";

  Program a(host.dir(), game(host, env, host_online("kael"), 4800, "host.png"), host_err);
  ASSERT_TRUE(a.started());
  const std::string code = typed_code(host_err);
  ASSERT_FALSE(code.empty()) << "the room's code on the host's error output\n" << read_all(host_err);
  Program b(leaving.dir(), game(leaving, env, join_online("bea", code) + to_the_rats_path(1460), 9000, "b.png"),
            leaving_err);
  Program c(staying.dir(), game(staying, env, join_online("cid", code) + ",1460-1465:key:ArrowRight", 9000, "c.png"),
            staying_err);
  ASSERT_TRUE(b.started());
  ASSERT_TRUE(c.started());

  const std::string opened = wait_for(
      leaving_err, std::regex("monde commun : envoyé : Opening \\{ map: 2, id: ([0-9]+), master: ([0-9])"), 120s);
  ASSERT_FALSE(opened.empty()) << "B meets a rat of A's world and opens its battle\n" << read_all(leaving_err);
  b.kill();
  const std::string freed =
      wait_for(host_err,
               std::regex(fmt::format("réseau : le combat 2:{} du joueur [0-9] prend fin avec son départ, son monstre "
                                      "repart",
                                      opened)),
               60s);
  EXPECT_FALSE(freed.empty()) << "A ends the battle of the player who left and frees its rat\n" << read_all(host_err);

  const auto ended = a.wait(150s);
  ASSERT_TRUE(ended) << "the host's run\n" << read_all(host_err);
  EXPECT_EQ(*ended, 0) << read_all(host_err);
  const auto shot = lumo::gfx::read_png(host / "host.png");
  ASSERT_TRUE(shot) << "the host's last frame";
  EXPECT_GE(heroes_seen(*shot), 2U) << "the host sees C beside its own hero";
  EXPECT_NE(read_all(staying_err).find("réseau : apparence du joueur 0 reçue"), std::string::npos)
      << "C is in the room\n"
      << read_all(staying_err);
}

std::optional<lumo::save::SaveData> journal(const lumo::test::GameFolder& folder) {
  const auto bytes = lumo::core::read_file(folder / "saves/journal1.json");
  if (!bytes) return std::nullopt;
  auto data = lumo::save::parse(std::span<const std::uint8_t>(*bytes));
  return data ? std::optional(std::move(*data)) : std::nullopt;
}

// Two games on one machine, their broadcasts kept on the loopback: each
// player asks the rest keeper to make a visiting card (Talk, yes, the card
// editor's Confirm line), then asks her to look for guests again and again.
// Each game's exchange meets the other's answer, and each registers the
// other player as its guest.
TEST(OnlineKeys, TwoGamesOnOneMachineSwapVisitingCardsAtTheRestKeeper) {
  lumo::test::GameFolder first(LUMO_RUNTIME_PROGRAM), second(LUMO_RUNTIME_PROGRAM);
  ASSERT_TRUE(first.ready());
  ASSERT_TRUE(second.ready());
  const auto port = free_ports();
  ASSERT_TRUE(port) << "two free ports of the loopback";
  lumo::test::TempDir logs;
  // The question's Yes/No opens on the Enter after it, the next one answers.
  const std::string card_made =
      ",720:key:Enter,760:key:Enter,780:key:ArrowDown,800:key:Enter,840:key:Enter,870:key:Enter" +
      every("ArrowDown", 900, 940, 10) + ",960:key:Enter";
  const std::string canvass = every("Enter", 990, 2600, 40);
  const auto run = [&](const lumo::test::GameFolder& folder, std::string_view name, std::uint32_t seed,
                       const fs::path& err) {
    const std::string env = fmt::format("LUMO_SEED={} LUMO_NET_PORT={} LUMO_BROADCAST=127.255.255.255", seed, *port);
    return std::make_unique<Program>(
        folder.dir(), game(folder, env, to_keeper(name, "ArrowRight") + card_made + canvass, 2650, "rest.png"), err);
  };
  const fs::path first_err = logs / "first.err", second_err = logs / "second.err";
  const auto a = run(first, "kael", 2, first_err);
  const auto b = run(second, "bea", 3, second_err);
  const auto a_ended = a->wait(150s), b_ended = b->wait(150s);
  ASSERT_TRUE(a_ended && b_ended) << read_all(first_err) << read_all(second_err);
  EXPECT_EQ(*a_ended, 0) << read_all(first_err);
  EXPECT_EQ(*b_ended, 0) << read_all(second_err);
  EXPECT_NE(read_all(first_err).find("rencontre : 1 carte(s) lue(s), 1 invité(s) : bea"), std::string::npos)
      << read_all(first_err);
  EXPECT_NE(read_all(second_err).find("rencontre : 1 carte(s) lue(s), 1 invité(s) : kael"), std::string::npos)
      << read_all(second_err);

  const auto kael = journal(first), bea = journal(second);
  ASSERT_TRUE(kael && bea) << "both journals";
  ASSERT_TRUE(kael->rencontre.player_id && bea->rencontre.player_id) << "both cards were made";
  EXPECT_NE(*kael->rencontre.player_id, *bea->rencontre.player_id);
  const auto guest_of = [](const lumo::save::SaveData& s) -> std::optional<lumo::net::CardId> {
    for (const auto& place : s.rencontre.register_.places)
      if (place) return lumo::net::guest_identity(place->bytes);
    return std::nullopt;
  };
  EXPECT_EQ(kael->rencontre.register_.total, 1U);
  EXPECT_EQ(guest_of(*kael), bea->rencontre.player_id) << "kael's register holds bea";
  EXPECT_EQ(bea->rencontre.register_.total, 1U);
  EXPECT_EQ(guest_of(*bea), kael->rencontre.player_id) << "bea's register holds kael";
}

}  // namespace
