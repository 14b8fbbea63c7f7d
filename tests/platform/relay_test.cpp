// Online rooms through a relay started in this process on 127.0.0.1, port 0:
// plain WebSocket, and TLS with a certificate authority made for the test.
#include "runtime/net/relay.hpp"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/relay_client.hpp"
#include "platform/relay_server.hpp"
#include "support/net_inbox.hpp"
#include "support/test_ca.hpp"

namespace lumo::platform {
namespace {

using namespace std::chrono_literals;
using test::Inbox;

net::Player hero(std::string name) { return net::Player{0, std::move(name), {}}; }

std::unique_ptr<RelayServer> relay(RelayConfig config = {}) {
  auto r = RelayServer::start(config);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().to_string());
  return r ? std::move(*r) : nullptr;
}

std::string ws_url(const RelayServer& r) { return fmt::format("ws://127.0.0.1:{}/", r.port()); }

net::Presence at(float x) {
  net::Presence p;
  p.map = 3;
  p.pos = {x, 1, 2};
  p.anim = "Run";
  return p;
}

// A room opened through the relay, and its code once it came.
struct OnlineRoom {
  std::unique_ptr<HostRoom> host;
  std::unique_ptr<Inbox> inbox;
  std::string code;
  OnlineRoom(NetService& service, const std::string& url, RelayOptions options = {}) {
    host = start_online_host(service, url, "Salon de Ana", hero("Ana"), options);
    inbox = std::make_unique<Inbox>(*host);
    auto c = inbox->wait<net::event::Code>();
    EXPECT_TRUE(c);
    if (c) code = c->code;
  }
};

TEST(Relay, HostAndGuestsTalkThroughTheRelay) {
  auto server = relay();
  ASSERT_TRUE(server);
  NetService service;
  OnlineRoom room(service, ws_url(*server));
  ASSERT_EQ(room.code.size(), net::CODE_LENGTH);
  EXPECT_EQ(room.host->port(), 0);

  // The code as the player may type it: lower case, with a hyphen.
  std::string typed = net::format_room_code(room.code);
  for (auto& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto bo = join_online(service, ws_url(*server), typed, "Bo", {});
  Inbox b(*bo);
  auto welcome = b.wait<net::event::Welcome>();
  ASSERT_TRUE(welcome);
  EXPECT_EQ(welcome->id, 1);
  ASSERT_EQ(welcome->players.size(), 1u);
  EXPECT_EQ(welcome->players[0].name, "Ana");
  auto joined = room.inbox->wait<net::event::Joined>();
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->player.name, "Bo");

  auto cy = join_online(service, ws_url(*server), room.code, "Cy", {});
  Inbox c(*cy);
  ASSERT_TRUE(c.wait<net::event::Welcome>());
  ASSERT_TRUE(room.inbox->wait<net::event::Joined>());

  bo->send_presence(at(4));
  auto p = room.inbox->wait<net::event::Presence>();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->id, 1);
  EXPECT_EQ(p->presence, at(4));
  auto p_c = c.wait<net::event::Presence>();
  ASSERT_TRUE(p_c);
  EXPECT_EQ(p_c->id, 1);
  room.host->send_presence(at(9));
  auto p_b = b.wait<net::event::Presence>();
  ASSERT_TRUE(p_b);
  EXPECT_EQ(p_b->id, 0);

  bo->close();
  auto left = room.inbox->wait<net::event::Left>();
  ASSERT_TRUE(left);
  EXPECT_EQ(left->id, 1);

  // Closing the room reaches the guest through the relay, and the relay thread
  // ends without reporting a lost relay.
  room.host->close();
  EXPECT_TRUE(c.wait<net::event::Closed>());
  EXPECT_EQ(room.inbox->count<net::event::RelayLost>(300ms), 0u);
}

TEST(Relay, RefusalsReachTheJoiner) {
  RelayConfig config;
  config.joins_per_minute = 5;
  auto server = relay(config);
  ASSERT_TRUE(server);
  NetService service;
  OnlineRoom room(service, ws_url(*server));

  auto refused = [&](std::string_view code) -> std::string {
    auto link = join_online(service, ws_url(*server), code, "X", {});
    Inbox in(*link);
    auto r = in.wait<net::event::Refused>();
    EXPECT_TRUE(in.wait<net::event::Closed>());
    return r ? r->reason : "";
  };
  EXPECT_EQ(refused("ZZZ-ZZZ"), "Aucun salon n'a ce code.");
  std::vector<std::unique_ptr<net::RoomLink>> guests;
  for (const char* name : {"B", "C", "D"}) {
    guests.push_back(join_online(service, ws_url(*server), room.code, name, {}));
    ASSERT_TRUE(room.inbox->wait<net::event::Joined>());
  }
  EXPECT_EQ(refused(room.code), "Ce salon est plein.");
  // Five joins from this address so far (one unknown, three in, one full): the next is one too many.
  EXPECT_EQ(refused(room.code), "Trop d'essais : réessayez dans une minute.");
}

TEST(Relay, UnreachableRelayIsReportedOnce) {
  NetService service;
  RelayOptions quick;
  quick.connect_timeout = 500ms;
  struct Case {
    std::string url;
    std::string line;  // the start of the error output's line
  };
  const Case cases[] = {
      {"", "relais  : adresse de relais sans schéma"},
      {"ws:///", "relais ws:/// : adresse sans hôte"},
      {"ftp://127.0.0.1:1/", "relais ftp://127.0.0.1:1/ : "},
      {"ftp://ana:secret@127.0.0.1:1/", "relais ftp://127.0.0.1:1/ : "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    testing::internal::CaptureStderr();
    auto host = start_online_host(service, c.url, "S", hero("A"), quick);
    Inbox in(*host);
    auto r = in.wait<net::event::Refused>();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->reason, net::RELAY_DOWN);
    EXPECT_TRUE(err.starts_with(c.line)) << err;
  }
}

struct TlsFiles {
  test::TestCa ca = test::make_test_ca("localhost");
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              fmt::format("lumo-relay-test-{}", ::testing::UnitTest::GetInstance()->random_seed());
  TlsFiles() {
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "cert.pem") << ca.server_cert;
    std::ofstream(dir / "key.pem") << ca.server_key;
  }
  ~TlsFiles() { std::filesystem::remove_all(dir); }
};

TEST(Relay, SecureLinksCheckTheCertificate) {
  TlsFiles files;
  RelayConfig config;
  config.cert_file = (files.dir / "cert.pem").string();
  config.key_file = (files.dir / "key.pem").string();
  auto server = relay(config);
  ASSERT_TRUE(server);
  NetService service;
  RelayOptions trusted;
  trusted.roots = files.ca.ca_cert;

  OnlineRoom room(service, fmt::format("wss://localhost:{}/", server->port()), trusted);
  ASSERT_FALSE(room.code.empty());
  auto bo = join_online(service, fmt::format("wss://localhost:{}/", server->port()), room.code, "Bo", {}, trusted);
  Inbox b(*bo);
  EXPECT_TRUE(b.wait<net::event::Welcome>());

  // The same relay under a name its certificate does not carry, and with the built-in roots.
  const std::string by_address = fmt::format("wss://127.0.0.1:{}/", server->port());
  for (const auto& [url, options] : {std::pair{by_address, trusted},
                                     std::pair{fmt::format("wss://localhost:{}/", server->port()), RelayOptions{}}}) {
    SCOPED_TRACE(url);
    testing::internal::CaptureStderr();
    auto host = start_online_host(service, url, "S", hero("A"), options);
    Inbox in(*host);
    auto r = in.wait<net::event::Refused>();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->reason, net::RELAY_DOWN);
    EXPECT_TRUE(err.starts_with(fmt::format("relais {} : ", url))) << err;
    EXPECT_NE(err.find("certificate verify failed"), std::string::npos) << err;
  }
}

// The relay program itself, as a child process, reached through the `LUMO_RELAY` form of the address.
TEST(Relay, ProgramServesUntilStopped) {
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string program = LUMO_RELAY_PROGRAM;
  std::vector<std::string> args{program, "--listen", "127.0.0.1:0", "--print-port"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string line;
  char c = 0;
  while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(out[0]);
  ASSERT_FALSE(line.empty());
  const std::string url = net::relay_url(fmt::format("ws://127.0.0.1:{}/", line), "wss://relais.example/");

  NetService service;
  OnlineRoom room(service, url);
  ASSERT_FALSE(room.code.empty());
  auto bo = join_online(service, url, room.code, "Bo", {});
  Inbox b(*bo);
  EXPECT_TRUE(b.wait<net::event::Welcome>());
  EXPECT_TRUE(room.inbox->wait<net::event::Joined>());

  // Stopping the relay ends the room's links: the host hears that its relay is gone.
  ::kill(child, SIGTERM);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(room.inbox->wait<net::event::RelayLost>());
  EXPECT_TRUE(b.wait<net::event::Closed>());
}

}  // namespace
}  // namespace lumo::platform
