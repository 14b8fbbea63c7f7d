// Online rooms through a relay started in this process on 127.0.0.1, port 0:
// plain WebSocket, and TLS with a certificate authority made for the test.
#include "runtime/net/relay.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <thread>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/relay_client.hpp"
#include "platform/relay_server.hpp"
#include "support/accept_failure.hpp"
#include "support/net_inbox.hpp"
#include "support/raw_ws.hpp"
#include "support/test_ca.hpp"

namespace lumo::platform {
namespace {

using namespace std::chrono_literals;
using test::Inbox;

net::Player hero(std::string name) { return net::Player{0, std::move(name), {}}; }

// Three threads, so that rooms and the links that join them start on different ones.
RelayConfig on_threads(std::size_t n = 3) {
  RelayConfig config;
  config.threads = n;
  return config;
}

std::unique_ptr<RelayServer> relay(RelayConfig config = on_threads()) {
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
  RelayConfig config = on_threads();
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
      // Nothing listens on port 1: the system's refusal, in French.
      {"ws://127.0.0.1:1/", "relais ws://127.0.0.1:1/ : connexion refusée"},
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
  RelayConfig config = on_threads();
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
    EXPECT_NE(err.find("certificat refusé"), std::string::npos) << err;
  }
}

// ---------------------------------------------------------------- links by hand

using test::RawWs;

// What a relay's reply says: its `t`, or the reason of a refusal.
std::string reply(RawWs& ws, std::chrono::milliseconds wait = 3000ms) {
  auto v = ws.control(wait);
  if (!v) return "(rien)";
  const auto kind = net::message_kind(*v);
  if (kind == "refused") return std::string(net::string_member(*v, "reason"));
  return std::string(kind);
}

// A room opened by hand: the host's control link and what the relay gave it.
struct RawRoom {
  std::unique_ptr<RawWs> control;
  std::string code;
  std::string secret;
};

std::optional<RawRoom> open_room(std::uint16_t port, const char* from = "127.0.0.1") {
  RawRoom r{std::make_unique<RawWs>(port, from), {}, {}};
  if (!r.control->ok() || !r.control->send_text(net::open_message("S"))) return std::nullopt;
  auto v = r.control->control();
  if (!v || net::message_kind(*v) != "opened") return std::nullopt;
  r.code = net::string_member(*v, "code");
  r.secret = net::string_member(*v, "secret");
  return r;
}

std::unique_ptr<RawWs> join(std::uint16_t port, std::string_view code, const char* from = "127.0.0.1") {
  auto ws = std::make_unique<RawWs>(port, from);
  EXPECT_TRUE(ws->ok() && ws->send_text(net::join_message(code)));
  return ws;
}

// A joiner and the host's link for it, paired.
struct RawPair {
  std::unique_ptr<RawWs> joiner;
  std::unique_ptr<RawWs> host;
};

std::optional<RawPair> pair(std::uint16_t port, RawRoom& room, const char* from = "127.0.0.1") {
  RawPair p{join(port, room.code, from), std::make_unique<RawWs>(port, from)};
  auto guest = room.control->control();
  if (!guest || net::message_kind(*guest) != "guest") return std::nullopt;
  const net::json::Value* slot = guest->find("slot");
  if (!p.host->send_text(net::accept_message(room.code, room.secret, slot ? *slot : net::json::Value{})) ||
      reply(*p.host) != "linked" || reply(*p.joiner) != "linked")
    return std::nullopt;
  return p;
}

// Tries `f` until it holds or `limit` passes: the relay notices a closed link a moment later.
template <typename F>
bool soon(F f, std::chrono::milliseconds limit = 3000ms) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!f())
    if (std::chrono::steady_clock::now() >= deadline) return false;
  return true;
}

// A link's bytes come in whatever pieces the network cuts them into: a frame
// is taken once all its bytes are there, its masking key included, and not before.
TEST(RelayLinks, FrameCutAnywhereIsTakenOnceWhole) {
  using Kind = LinkReader::Frame::Kind;
  const std::string text = net::open_message("Salon de Ana");
  const std::vector<std::string> frames = {test::client_frame(1, text), test::client_frame(2, ""),
                                           test::client_frame(2, std::string(200, 'x'))};
  for (const std::string& frame : frames) {
    for (std::size_t cut = 1; cut < frame.size(); ++cut) {
      SCOPED_TRACE(fmt::format("{} octets, coupée à {}", frame.size(), cut));
      LinkReader reader;
      reader.append(test::UPGRADE_REQUEST);
      ASSERT_TRUE(reader.upgrade().value().upgraded);
      reader.append(std::string_view(frame).substr(0, cut));
      EXPECT_EQ(reader.next().kind, Kind::None);
      EXPECT_EQ(reader.pending(), cut);
      reader.append(std::string_view(frame).substr(cut));
      const auto f = reader.next();
      ASSERT_EQ(f.kind, Kind::Message);
      EXPECT_EQ(f.binary, frame[0] == '\x82');
      EXPECT_EQ(f.data.size(), frame.size() - (frame.size() > 131 ? 8 : 6));
      EXPECT_EQ(reader.pending(), 0u);
    }
  }
}

TEST(RelayLinks, FrameHeadAheadOfItsKeyWaitsForIt) {
  auto server = relay();
  ASSERT_TRUE(server);
  RawWs link(server->port());
  ASSERT_TRUE(link.ok());
  const std::string frame = test::client_frame(1, net::open_message("S"));
  ASSERT_TRUE(link.send_raw(frame.substr(0, 2)));
  std::this_thread::sleep_for(100ms);  // the relay reads the head alone
  ASSERT_TRUE(link.send_raw(frame.substr(2)));
  EXPECT_EQ(reply(link), "opened");
}

TEST(RelayLimits, LinksAndJoinsPerAddress) {
  auto server = relay();
  ASSERT_TRUE(server);
  const std::uint16_t port = server->port();
  const RelayConfig defaults;

  std::vector<std::unique_ptr<RawWs>> links;
  for (std::size_t i = 0; i < defaults.links_per_ip; ++i) {
    links.push_back(std::make_unique<RawWs>(port, "127.0.0.3"));
    ASSERT_TRUE(links.back()->ok()) << i;
  }
  RawWs extra(port, "127.0.0.3", false);
  EXPECT_TRUE(extra.closed_within(2000ms)) << "a 17th link from one address";
  EXPECT_TRUE(RawWs(port, "127.0.0.4").ok()) << "another address is not held back";
  links.pop_back();
  EXPECT_TRUE(soon([&] { return RawWs(port, "127.0.0.3").ok(); })) << "a link freed is a link again";

  for (std::size_t i = 0; i < defaults.joins_per_minute; ++i)
    EXPECT_EQ(reply(*join(port, "ZZZ-ZZZ", "127.0.0.5")), "unknown");
  EXPECT_EQ(reply(*join(port, "ZZZ-ZZZ", "127.0.0.5")), "busy") << "the 11th join of a minute";
  EXPECT_EQ(reply(*join(port, "ZZZ-ZZZ", "127.0.0.6")), "unknown");
}

TEST(RelayLimits, GuestsPerRoomAndRooms) {
  RelayConfig config = on_threads();
  config.max_rooms = 2;
  auto server = relay(config);
  ASSERT_TRUE(server);
  const std::uint16_t port = server->port();

  auto room = open_room(port);
  ASSERT_TRUE(room);
  // Three guests waiting for the host count as three: the fourth finds the room full.
  std::vector<std::unique_ptr<RawWs>> joiners;
  for (int i = 0; i < 3; ++i) {
    joiners.push_back(join(port, room->code));
    EXPECT_EQ(reply(*room->control), "guest") << i;
  }
  EXPECT_EQ(reply(*join(port, room->code)), "full");
  joiners.pop_back();
  EXPECT_TRUE(soon([&] {
    auto j = join(port, room->code);
    return reply(*room->control, 300ms) == "guest";
  })) << "a guest who went frees the place";

  auto second = open_room(port);
  ASSERT_TRUE(second);
  auto third = std::make_unique<RawWs>(port);
  ASSERT_TRUE(third->send_text(net::open_message("S")));
  EXPECT_EQ(reply(*third), "busy") << "past --max-rooms";
  second.reset();
  EXPECT_TRUE(soon([&] { return open_room(port).has_value(); })) << "a room closed is a room again";
}

TEST(RelayLimits, MessagesUpTo64KiB) {
  auto server = relay();
  ASSERT_TRUE(server);
  const std::uint16_t port = server->port();
  auto room = open_room(port);
  ASSERT_TRUE(room);
  auto p = pair(port, *room);
  ASSERT_TRUE(p);

  const std::string whole(net::MAX_RELAY_MESSAGE, 'a');
  ASSERT_TRUE(p->joiner->send_binary(whole));
  auto f = p->host->receive();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->opcode, 2);
  EXPECT_EQ(f->payload, whole);
  // Fragments make one message, forwarded whole, within the same bound.
  ASSERT_TRUE(p->host->send_frame(2, std::string(40'000, 'b'), false));
  ASSERT_TRUE(p->host->send_frame(0, std::string(25'536, 'c'), true));
  f = p->joiner->receive();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->payload, std::string(40'000, 'b') + std::string(25'536, 'c'));

  // One byte more closes the sender's link with "too big" (1009), and its peer's.
  ASSERT_TRUE(p->joiner->send_frame(2, std::string(40'000, 'd'), false));
  ASSERT_TRUE(p->joiner->send_frame(0, std::string(25'537, 'e'), true));
  f = p->joiner->receive();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->opcode, 8);
  EXPECT_EQ(f->payload, std::string("\x03\xf1", 2));
  EXPECT_TRUE(p->joiner->closed_within(3000ms));
  EXPECT_TRUE(p->host->closed_within(3000ms));
}

TEST(RelayLimits, Timeouts) {
  RelayConfig config = on_threads();
  config.first_message_timeout = 300ms;
  config.pair_timeout = 300ms;
  config.idle_timeout = 800ms;
  auto server = relay(config);
  ASSERT_TRUE(server);
  const std::uint16_t port = server->port();

  // Before the first control message: a link that says nothing, one whose request never ends.
  RawWs silent(port);
  ASSERT_TRUE(silent.ok());
  RawWs slow(port, "127.0.0.1", false);
  ASSERT_TRUE(slow.send_raw("GET / HTTP/1.1\r\nHost: x\r\n"));
  EXPECT_TRUE(silent.closed_within(1500ms));
  EXPECT_TRUE(slow.closed_within(1500ms));

  // A joiner whose host never takes it is refused, and its place is free again.
  auto room = open_room(port);
  ASSERT_TRUE(room);
  auto waiting = join(port, room->code);
  EXPECT_EQ(reply(*room->control), "guest");
  EXPECT_EQ(reply(*waiting, 1500ms), "timeout");
  EXPECT_TRUE(waiting->closed_within(3000ms));
  std::vector<std::unique_ptr<RawWs>> three;
  for (int i = 0; i < 3; ++i) {
    three.push_back(join(port, room->code));
    EXPECT_EQ(reply(*room->control), "guest") << i;
  }

  // An open link is pinged halfway through its idle time; one that answers stays, one that does not is cut.
  auto quiet = open_room(port);
  auto answering = open_room(port);
  ASSERT_TRUE(quiet && answering);
  const auto until = std::chrono::steady_clock::now() + 2000ms;
  std::size_t pings = 0;
  while (std::chrono::steady_clock::now() < until) {
    if (auto f = answering->control->receive(50ms); f && f->opcode == 9) {
      ++pings;
      ASSERT_TRUE(answering->control->send_frame(10, f->payload));
    }
  }
  EXPECT_GE(pings, 2u);
  EXPECT_TRUE(quiet->control->closed_within(100ms));
  EXPECT_FALSE(answering->control->closed_within(100ms));
}

// An honest pair's round trip: the host's presence to the guest, the guest's back.
std::vector<double> round_trips(net::RoomLink& host, net::RoomLink& guest, int count) {
  std::vector<double> ms;
  const auto wait_for_presence = [](net::RoomLink& link) {
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (std::chrono::steady_clock::now() < deadline) {
      for (const auto& e : link.take_events())
        if (std::holds_alternative<net::event::Presence>(e)) return true;
      std::this_thread::yield();
    }
    return false;
  };
  for (int i = 0; i < count; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    host.send_presence(at(static_cast<float>(i)));
    if (!wait_for_presence(guest)) break;
    guest.send_presence(at(static_cast<float>(i)));
    if (!wait_for_presence(host)) break;
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    std::this_thread::sleep_for(5ms);
  }
  return ms;
}

TEST(Relay, FloodsAreCutWhileAnHonestPairTalks) {
  auto server = relay();
  ASSERT_TRUE(server);
  const std::uint16_t port = server->port();
  NetService service;
  OnlineRoom room(service, ws_url(*server));
  auto bo = join_online(service, ws_url(*server), room.code, "Bo", {});
  Inbox b(*bo);
  ASSERT_TRUE(b.wait<net::event::Welcome>());
  ASSERT_TRUE(room.inbox->wait<net::event::Joined>());

  // One address, all its 16 links, again and again: half send one message in
  // endless one-byte fragments, half send nothing but pings.
  testing::internal::CaptureStderr();
  std::atomic<bool> flooding{true};
  std::atomic<int> open{0};  // flooding links the relay has not cut yet
  std::atomic<int> cut{0};
  std::string fragments;
  std::string pings;
  const std::string key = "\x12\x34\x56\x78";
  for (int i = 0; i < 8192; ++i) {
    fragments += std::string("\x00\x81", 2) + key + static_cast<char>('x' ^ key[0]);
    pings += std::string("\x89\x80", 2) + key;
  }
  std::vector<std::thread> attackers;
  for (int i = 0; i < 16; ++i) {
    attackers.emplace_back([&, i] {
      while (flooding) {
        RawWs ws(port, "127.0.0.2");
        if (!ws.ok()) {
          std::this_thread::sleep_for(10ms);
          continue;
        }
        ++open;
        if (i % 2 == 0) ws.send_frame(2, "x", false);
        while (flooding && ws.send_raw(i % 2 == 0 ? fragments : pings)) {
        }
        --open;
        if (flooding) ++cut;
      }
    });
  }
  std::this_thread::sleep_for(100ms);
  auto trips = round_trips(*room.host, *bo, 200);
  const int still_open = open.load();
  flooding = false;
  for (auto& t : attackers) t.join();
  const std::string err = testing::internal::GetCapturedStderr();

  // The honest pair's every presence arrives while the flood lasts; how long the
  // round trip takes under the flood is measured by BM_RelayHonestPairUnderFlood.
  EXPECT_EQ(trips.size(), 200u);
  EXPECT_EQ(still_open, 0) << "every flooding link is cut";
  EXPECT_GE(cut.load(), 3);
  EXPECT_NE(err.find("relais : 127.0.0.2 dépasse son débit (trames) : lien coupé"), std::string::npos) << err;
  EXPECT_NE(err.find("relais : 127.0.0.2 refusé pendant 600 s après 3 dépassements"), std::string::npos) << err;
  // The address has its strikes: its next link is closed on arrival, another address's is not.
  RawWs again(port, "127.0.0.2", false);
  EXPECT_TRUE(again.closed_within(2000ms));
  EXPECT_TRUE(RawWs(port, "127.0.0.7").ok());
}

// Out of descriptors, for the process (EMFILE) or the whole system (ENFILE):
// the relay does not spin on its listening socket, takes the connections that
// waited once descriptors are back, and says so once when it runs out, however
// often it runs out again before it has recovered, and once when it has.
TEST(Relay, AcceptWithoutDescriptorsWaitsAndSaysSoOncePerEpisode) {
  const std::string request =
      "GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
  for (const int error : {EMFILE, ENFILE}) {
    SCOPED_TRACE(error);
    RelayConfig config = on_threads();
    config.accept_settle = 1500ms;
    auto server = relay(config);
    ASSERT_TRUE(server);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(server->port());
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const auto connect_all = [&](std::vector<int>& fds, std::size_t n) {
      for (std::size_t i = 0; i < n; ++i) {
        fds.push_back(::socket(AF_INET, SOCK_STREAM, 0));
        ASSERT_EQ(::connect(fds.back(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
      }
    };
    // With descriptors again, the waiting connections are taken.
    const auto taken = [&](std::vector<int>& fds) {
      for (const int fd : fds) {
        ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
        timeval wait{3, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        char answer[13] = {};
        EXPECT_EQ(::recv(fd, answer, 12, MSG_WAITALL), 12);
        EXPECT_STREQ(answer, "HTTP/1.1 101");
        ::close(fd);
      }
      fds.clear();
    };
    testing::internal::CaptureStderr();
    std::vector<int> fds;
    double used = 0;
    {
      test::AcceptFails none(error);
      connect_all(fds, 4);
      const double before = test::process_cpu_ms();
      std::this_thread::sleep_for(1000ms);
      used = test::process_cpu_ms() - before;
    }
    taken(fds);
    // Out again before the relay has settled: the same episode.
    {
      test::AcceptFails again(error);
      connect_all(fds, 1);
      std::this_thread::sleep_for(300ms);
    }
    taken(fds);
    std::this_thread::sleep_for(config.accept_settle + 500ms);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_LT(used, 200.0) << "processor time in ms over one second without descriptors";
    const std::string out = "relais : plus de ressources pour une nouvelle connexion";
    const std::string back = "relais : ressources revenues : les connexions sont de nouveau acceptées";
    EXPECT_NE(err.find(out), std::string::npos) << err;
    EXPECT_EQ(err.find(out), err.rfind(out)) << err;
    EXPECT_NE(err.find(back), std::string::npos) << err;
    EXPECT_EQ(err.find(back), err.rfind(back)) << err;
    EXPECT_GT(err.find(back), err.find(out)) << err;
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
  std::vector<std::string> args{program,       "--listen", "127.0.0.1:0", "--print-port",
                                "--max-rooms", "1",        "--threads",   "2"};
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
  // One room at most, as the command line asked.
  RawWs second(static_cast<std::uint16_t>(std::stoi(line)));
  ASSERT_TRUE(second.send_text(net::open_message("S")));
  EXPECT_EQ(reply(second), "busy");

  // Stopping the relay ends the room's links: the host hears that its relay is gone.
  ::kill(child, SIGTERM);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(room.inbox->wait<net::event::RelayLost>());
  EXPECT_TRUE(b.wait<net::event::Closed>());
}

// The relay program started under the common soft limit of 1,024 open files
// raises it to the hard limit, says what that holds, and pairs 1,000 players:
// 500 rooms of a host and a guest, from 125 machines so that none passes the
// limits of one address, on 1,500 links.
TEST(Relay, ProgramTakesTheDescriptorsItNeeds) {
  constexpr std::size_t ROOMS = 500;
  constexpr rlim_t SOFT = 1024;
  // The relay's links and this process's ends of them, each with some to spare.
  constexpr rlim_t NEEDED = 3 * ROOMS + 200;
  rlimit own{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &own), 0);
  if (own.rlim_max < NEEDED)
    GTEST_SKIP() << "the hard limit of open files, " << own.rlim_max << ", is below the " << NEEDED
                 << " this test needs";
  struct Restore {
    rlimit was;
    ~Restore() { ::setrlimit(RLIMIT_NOFILE, &was); }
  } restore{own};
  rlimit mine = own;
  mine.rlim_cur = std::max(own.rlim_cur, NEEDED);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &mine), 0);

  int out[2];
  int err[2];
  ASSERT_EQ(::pipe(out), 0);
  ASSERT_EQ(::pipe(err), 0);
  std::string program = LUMO_RELAY_PROGRAM;
  std::vector<std::string> args{program, "--listen", "127.0.0.1:0", "--print-port", "--threads", "2"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const rlimit common{SOFT, own.rlim_max};
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Only plain system calls between fork and exec.
    ::setrlimit(RLIMIT_NOFILE, &common);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    ::close(out[0]);
    ::close(err[0]);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  const auto read_line = [](int fd) {
    std::string line;
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
    return line;
  };
  const std::string port_line = read_line(out[0]);
  const std::string start_line = read_line(err[0]);
  ::close(out[0]);
  struct Stop {
    pid_t child;
    int err;
    std::string rest;
    // Ends the relay and gathers what it said after its first line.
    void operator()() {
      if (child <= 0) return;
      ::kill(child, SIGTERM);
      char buf[4096];
      for (ssize_t n; (n = ::read(err, buf, sizeof buf)) > 0;) rest.append(buf, static_cast<std::size_t>(n));
      ::close(err);
      ::waitpid(child, nullptr, 0);
      child = 0;
    }
    ~Stop() { (*this)(); }
  } stop{child, err[0], {}};
  ASSERT_FALSE(port_line.empty()) << start_line;
  EXPECT_TRUE(start_line.starts_with(
      fmt::format("relais : descripteurs {} au plus (limite relevée de {}) : de quoi tenir ", own.rlim_max, SOFT)))
      << start_line;
  EXPECT_NE(start_line.find(" joueurs en salons de deux, "), std::string::npos) << start_line;
  const auto port = static_cast<std::uint16_t>(std::stoi(port_line));

  std::vector<RawRoom> rooms;
  std::vector<RawPair> pairs;
  for (std::size_t i = 0; i < ROOMS; ++i) {
    const std::string machine = fmt::format("127.0.4.{}", 1 + i / 4);
    auto room = open_room(port, machine.c_str());
    ASSERT_TRUE(room) << "room " << i;
    auto p = pair(port, *room, machine.c_str());
    ASSERT_TRUE(p) << "room " << i;
    rooms.push_back(std::move(*room));
    pairs.push_back(std::move(*p));
  }
  // Every pair carries its room's bytes, all links open at once.
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const std::string bytes = fmt::format("salon {}", i);
    ASSERT_TRUE(pairs[i].joiner->send_binary(bytes)) << i;
    auto f = pairs[i].host->receive();
    ASSERT_TRUE(f) << i;
    EXPECT_EQ(f->payload, bytes);
  }
  stop();
  EXPECT_EQ(stop.rest.find("plus de ressources"), std::string::npos) << stop.rest;
}

}  // namespace
}  // namespace lumo::platform
