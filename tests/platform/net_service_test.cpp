// Rooms over loopback: two or more participants in one process (and one in a
// child process), on ports the system chooses.
#include "platform/net_service.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <thread>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "config/language.hpp"
#include "support/accept_failure.hpp"
#include "support/net_inbox.hpp"
#include "support/raw_peer.hpp"

namespace lumo::platform {
namespace {

using namespace std::chrono_literals;
using test::Inbox;
using test::RawPeer;

net::Player hero(std::string name) { return net::Player{0, std::move(name), {}}; }

struct Room {
  NetService service;
  std::unique_ptr<HostRoom> host;
  explicit Room(NetOptions options = {}) : service(options) {
    auto h = start_host(service, "Salon de Ana", hero("Ana"), 0, "127.0.0.1");
    EXPECT_TRUE(h.has_value()) << (h ? "" : h.error().to_string());
    if (h) host = std::move(*h);
  }
  std::unique_ptr<net::RoomLink> join(std::string name) {
    return join_room(service, "127.0.0.1", host->port(), std::move(name), {});
  }
};

net::Presence at(float x) {
  net::Presence p;
  p.map = 12;
  p.pos = {x, 0, 1};
  p.anim = "walk";
  return p;
}

TEST(NetRoom, GuestsJoinSeeEachOtherMoveAndLeave) {
  Room room;
  Inbox host(*room.host);
  auto bo = room.join("Bo");
  Inbox b(*bo);
  auto welcome_b = b.wait<net::event::Welcome>();
  ASSERT_TRUE(welcome_b);
  EXPECT_EQ(welcome_b->id, 1);
  ASSERT_EQ(welcome_b->players.size(), 1u);
  EXPECT_EQ(welcome_b->players[0].name, "Ana");
  ASSERT_TRUE(host.wait<net::event::Joined>());

  auto cy = room.join("Cy");
  Inbox c(*cy);
  auto welcome_c = c.wait<net::event::Welcome>();
  ASSERT_TRUE(welcome_c);
  EXPECT_EQ(welcome_c->id, 2);
  ASSERT_EQ(welcome_c->players.size(), 2u);  // the host, then Bo; never the newcomer
  EXPECT_EQ(welcome_c->players[1].name, "Bo");
  auto joined = b.wait<net::event::Joined>();
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->player.name, "Cy");
  ASSERT_TRUE(host.wait<net::event::Joined>());
  const auto guests = room.host->current();
  ASSERT_EQ(guests.size(), 2u);
  EXPECT_EQ(guests[0].name, "Bo");
  EXPECT_EQ(guests[1].name, "Cy");

  // A guest's presence reaches the host and the other guest with the guest's own id.
  bo->send_presence(at(3));
  auto p_host = host.wait<net::event::Presence>();
  ASSERT_TRUE(p_host);
  EXPECT_EQ(p_host->id, 1);
  EXPECT_EQ(p_host->presence, at(3));
  auto p_c = c.wait<net::event::Presence>();
  ASSERT_TRUE(p_c);
  EXPECT_EQ(p_c->id, 1);

  // The host's own messages go to every guest with id 0.
  room.host->send_presence(at(5));
  auto p_b = b.wait<net::event::Presence>();
  ASSERT_TRUE(p_b);
  EXPECT_EQ(p_b->id, 0);
  EXPECT_EQ(p_b->presence, at(5));
  cy->send_share("9");
  auto s_b = b.wait<net::event::Share>();
  ASSERT_TRUE(s_b);
  EXPECT_EQ(s_b->from, 2);
  EXPECT_EQ(s_b->body, "9");
  ASSERT_TRUE(host.wait<net::event::Share>());

  // Leaving: the others learn it, and the room counts one fewer.
  cy->close();
  ASSERT_TRUE(c.wait<net::event::Closed>());
  auto left = host.wait<net::event::Left>();
  ASSERT_TRUE(left);
  EXPECT_EQ(left->id, 2);
  auto left_b = b.wait<net::event::Left>();
  ASSERT_TRUE(left_b);
  EXPECT_EQ(left_b->id, 2);
  EXPECT_EQ(room.host->room().players, 2u);

  // Closing the room: the guest gets exactly one `Closed`.
  room.host->close();
  EXPECT_EQ(b.count<net::event::Closed>(300ms), 1u);
}

TEST(NetRoom, FourthGuestIsRefusedAndIdsAreReused) {
  Room room;
  Inbox host(*room.host);
  std::vector<std::unique_ptr<net::RoomLink>> guests;
  for (const char* name : {"B", "C", "D"}) {
    guests.push_back(room.join(name));
    ASSERT_TRUE(host.wait<net::event::Joined>());
  }
  auto extra = room.join("E");
  Inbox e(*extra);
  auto refused = e.wait<net::event::Refused>();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->reason, "salon plein");
  EXPECT_TRUE(e.wait<net::event::Closed>());
  EXPECT_EQ(room.host->room().players, 4u);

  guests[1]->close();  // id 2 frees
  auto left = host.wait<net::event::Left>();
  ASSERT_TRUE(left);
  EXPECT_EQ(left->id, 2);
  auto again = room.join("F");
  Inbox f(*again);
  auto welcome = f.wait<net::event::Welcome>();
  ASSERT_TRUE(welcome);
  EXPECT_EQ(welcome->id, 2);
}

TEST(NetRoom, HostLookGoesIntoLaterWelcomes) {
  Room room;
  net::json::Value look;
  look.kind = net::json::Value::Kind::String;
  look.text = "rouge";
  room.host->send_look(look);
  auto bo = room.join("Bo");
  Inbox b(*bo);
  auto welcome = b.wait<net::event::Welcome>();
  ASSERT_TRUE(welcome);
  EXPECT_EQ(welcome->players[0].look.text, "rouge");
}

// Connections that do not greet properly are closed without an answer.
TEST(NetRoom, BadFirstMessagesCloseWithoutAnswer) {
  NetOptions quick;
  quick.hello_timeout = 300ms;
  Room room(quick);
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"silence", ""},
      {"presence first", test::frame_of(net::msg::Presence{7, at(1)})},
      {"length over 1 MiB", std::string("\x01\x00\x10\x00", 4)},
      {"garbage JSON", std::string("\x05\x00\x00\x00{{{{{", 9)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RawPeer peer(room.host->port());
    ASSERT_TRUE(peer.ok());
    if (!c.bytes.empty()) {
      ASSERT_TRUE(peer.send(c.bytes));
    }
    EXPECT_FALSE(peer.receive(2000ms).has_value());
  }
  EXPECT_TRUE(room.host->current().empty());
  EXPECT_EQ(room.host->room().players, 1u);
}

// Frames cut anywhere are put back together; a hostile frame after admission
// drops only the guest that sent it.
TEST(NetRoom, SplitFramesJoinAndHostileFramesDropTheSender) {
  Room room;
  Inbox host(*room.host);
  auto bo = room.join("Bo");
  Inbox b(*bo);
  ASSERT_TRUE(b.wait<net::event::Welcome>());
  ASSERT_TRUE(host.wait<net::event::Joined>());

  std::string deep = "{\"Share\":{\"from\":0,\"body\":" + std::string(200, '[') + std::string(200, ']') + "}}";
  const std::string nan_presence =
      R"({"Presence":{"id":1,"presence":{"map":1,"pos":[NaN,0,0],"facing":0,"anim":"walk"}}})";
  const std::string huge_float =
      R"({"Presence":{"id":1,"presence":{"map":1,"pos":[1e39,0,0],"facing":0,"anim":"walk"}}})";
  const std::string hostile[] = {deep, nan_presence, huge_float, R"({"Teleport":{"id":1}})", "[1,2,3]"};
  for (const auto& body : hostile) {
    SCOPED_TRACE(body.substr(0, 40));
    RawPeer peer(room.host->port());
    const std::string hello = test::frame_of(net::msg::Hello{4, "Raw", {}});
    for (const char c : hello) ASSERT_TRUE(peer.send(std::string_view(&c, 1)));
    auto welcome = peer.receive();
    ASSERT_TRUE(welcome);
    ASSERT_TRUE(std::holds_alternative<net::msg::Welcome>(*welcome));
    ASSERT_TRUE(host.wait<net::event::Joined>());
    std::string frame(4, '\0');
    for (int i = 0; i < 4; ++i) frame[static_cast<std::size_t>(i)] = static_cast<char>((body.size() >> (8 * i)) & 0xFF);
    ASSERT_TRUE(peer.send(frame + body));
    auto left = host.wait<net::event::Left>();
    ASSERT_TRUE(left);
    EXPECT_EQ(left->id, 2);
    EXPECT_TRUE(peer.closed_within(3000ms));
  }
  // The first guest never noticed more than the comings and goings.
  room.host->send_presence(at(2));
  EXPECT_TRUE(b.wait<net::event::Presence>());
  EXPECT_EQ(room.host->current().size(), 1u);
}

TEST(NetRoom, OtherVersionIsRefusedEvenWhenFull) {
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  Room room;
  RawPeer peer(room.host->port());
  ASSERT_TRUE(peer.send(net::msg::Hello{3, "Old", {}}));
  auto m = peer.receive();
  ASSERT_TRUE(m);
  auto* refused = std::get_if<net::msg::Refused>(&*m);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->reason, "version 3 (l'hôte a la 4)");
  EXPECT_TRUE(peer.closed_within(3000ms));
}

std::size_t thread_count() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

TEST(NetRoom, SilentConnectionsAreCappedPerAddressWithoutNewThreads) {
  Room room;
  const auto threads = thread_count();
  // One machine (127.0.0.2) floods the room with connections that never greet.
  std::vector<std::unique_ptr<RawPeer>> peers;
  for (int i = 0; i < 1000; ++i) peers.push_back(std::make_unique<RawPeer>(room.host->port(), "127.0.0.2"));
  std::this_thread::sleep_for(500ms);
  std::size_t held = 0;
  for (auto& p : peers)
    if (p->ok() && !p->closed_within(1ms)) ++held;
  EXPECT_LE(held, MAX_PENDING_HELLOS_PER_ADDRESS);
  EXPECT_EQ(thread_count(), threads);
  // A newcomer from another machine is admitted while the flood goes on.
  std::vector<std::unique_ptr<RawPeer>> more;
  for (int i = 0; i < 50; ++i) more.push_back(std::make_unique<RawPeer>(room.host->port(), "127.0.0.2"));
  auto bo = room.join("Bo");
  Inbox b(*bo);
  EXPECT_TRUE(b.wait<net::event::Welcome>(2000ms));
  // The held ones are closed once their wait for a `Hello` is over.
  std::size_t closed = 0;
  for (auto& p : peers)
    if (p->closed_within(NetOptions{}.hello_timeout + 1000ms)) ++closed;
  EXPECT_EQ(closed, peers.size());
}

// Two silent connections from each of 40 machines, renewed every 2.5 s and made
// again as soon as the room drops them, hold the table of connections waiting
// for a `Hello`; a guest from another machine, who sends its `Hello` at once,
// gets in every time it tries.
TEST(NetRoom, SilentLinksFromManyAddressesNeverKeepAGuestOut) {
  Room room;
  Inbox host(*room.host);
  const std::uint16_t port = room.host->port();
  std::atomic<bool> attacking{true};
  std::atomic<std::size_t> most_held{0};
  std::thread attacker([&] {
    std::vector<std::string> machines;
    for (int a = 1; a <= 40; ++a) machines.push_back(fmt::format("127.0.1.{}", a));
    std::vector<std::unique_ptr<RawPeer>> links(2 * machines.size());
    auto renewed = std::chrono::steady_clock::now();
    while (attacking) {
      const bool renew = std::chrono::steady_clock::now() - renewed >= 2500ms;
      if (renew) renewed = std::chrono::steady_clock::now();
      std::size_t held = 0;
      for (std::size_t i = 0; i < links.size(); ++i) {
        auto& link = links[i];
        if (renew || !link || !link->ok() || link->closed_within(0ms)) {
          link.reset();
          link = std::make_unique<RawPeer>(port, machines[i / 2].c_str());
        } else {
          ++held;
        }
      }
      most_held = std::max(most_held.load(), held);
      std::this_thread::sleep_for(20ms);
    }
  });
  const auto filled_by = std::chrono::steady_clock::now() + 3000ms;
  while (most_held < MAX_PENDING_HELLOS && std::chrono::steady_clock::now() < filled_by)
    std::this_thread::sleep_for(10ms);
  EXPECT_GE(most_held.load(), MAX_PENDING_HELLOS) << "the silent connections fill the table";

  NetService elsewhere;  // the guest's own program
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    const auto next = std::chrono::steady_clock::now() + 500ms;
    auto guest = join_room(elsewhere, "127.0.0.1", port, fmt::format("G{}", i), {});
    Inbox g(*guest);
    EXPECT_TRUE(g.wait<net::event::Welcome>(2000ms));
    guest->close();
    EXPECT_TRUE(host.wait<net::event::Left>(2000ms));
    std::this_thread::sleep_until(next);
  }
  attacking = false;
  attacker.join();
}

// A full table gives up the place of the oldest connection that has sent nothing
// for a while; when every one has sent something lately, of the oldest.
TEST(NetRoom, AFullTableGivesUpTheOldestQuietPlace) {
  NetOptions patient;
  patient.hello_timeout = 10'000ms;
  Room room(patient);
  const std::uint16_t port = room.host->port();
  const std::string hello = test::frame_of(net::msg::Hello{4, "Slow", {}});
  std::vector<std::unique_ptr<RawPeer>> waiting;
  for (std::size_t i = 0; i < MAX_PENDING_HELLOS; ++i) {
    waiting.push_back(std::make_unique<RawPeer>(port, fmt::format("127.0.2.{}", 1 + i / 2).c_str()));
    ASSERT_TRUE(waiting.back()->ok());
  }
  std::this_thread::sleep_for(HELLO_QUIET + 200ms);
  // The oldest is sending its `Hello` slowly, a byte at a time: the next oldest goes.
  ASSERT_TRUE(waiting[0]->send(hello.substr(0, 1)));
  std::this_thread::sleep_for(100ms);
  RawPeer first_newcomer(port, "127.0.3.1");
  EXPECT_TRUE(waiting[1]->closed_within(2000ms));
  EXPECT_FALSE(waiting[0]->closed_within(100ms));

  // Every one has just sent a byte: the oldest goes.
  for (std::size_t i = 0; i < waiting.size(); ++i) {
    if (i != 1) {
      ASSERT_TRUE(waiting[i]->send(hello.substr(1, 1)));
    }
  }
  ASSERT_TRUE(first_newcomer.send(hello.substr(0, 1)));
  std::this_thread::sleep_for(100ms);
  RawPeer second_newcomer(port, "127.0.3.2");
  EXPECT_TRUE(waiting[0]->closed_within(2000ms));
  for (std::size_t i = 2; i < waiting.size(); ++i) EXPECT_FALSE(waiting[i]->closed_within(0ms)) << i;
  EXPECT_FALSE(first_newcomer.closed_within(0ms));
}

// Two guests with names of 600 KB: a room keeps ten characters of each, so a
// third guest's `Welcome` stays small, reaches it, and lists everyone.
TEST(NetRoom, NamesAreKeptToACardsLength) {
  Room room;
  Inbox host(*room.host);
  std::vector<std::unique_ptr<RawPeer>> long_named;
  for (const char c : {'x', 'y'}) {
    long_named.push_back(std::make_unique<RawPeer>(room.host->port()));
    ASSERT_TRUE(long_named.back()->send(net::msg::Hello{4, std::string(600'000, c), {}}));
    auto joined = host.wait<net::event::Joined>();
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->player.name, std::string(10, c));
    auto welcome = long_named.back()->receive();
    ASSERT_TRUE(welcome && std::holds_alternative<net::msg::Welcome>(*welcome));
  }
  auto cy = room.join("Cy");
  Inbox c(*cy);
  auto welcome = c.wait<net::event::Welcome>();
  ASSERT_TRUE(welcome);
  ASSERT_EQ(welcome->players.size(), 3u);
  EXPECT_EQ(welcome->players[0].name, "Ana");
  EXPECT_EQ(welcome->players[1].name, std::string(10, 'x'));
  EXPECT_EQ(welcome->players[2].name, std::string(10, 'y'));
  auto joined = host.wait<net::event::Joined>();
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->player.name, "Cy");
}

// A message too large for a frame is never dropped in silence: it ends the
// link it was for, on the host and on a guest, with a line on the error output.
TEST(NetRoom, MessageTooLargeToSendEndsItsLinkAndSaysSo) {
  net::json::Value huge;
  huge.kind = net::json::Value::Kind::String;
  huge.text = std::string(net::MAX_MSG_LEN, 'z');
  struct Case {
    const char* what;
    bool from_host;
    std::string line;
  };
  const Case cases[] = {
      {"the host's world to one guest", true, "réseau : World non envoyé: message de "},
      {"a guest's shared message", false, "réseau : Share non envoyé: message de "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Room room;
    Inbox host(*room.host);
    auto bo = room.join("Bo");
    Inbox b(*bo);
    ASSERT_TRUE(b.wait<net::event::Welcome>());
    ASSERT_TRUE(host.wait<net::event::Joined>());
    testing::internal::CaptureStderr();
    if (c.from_host)
      room.host->send_to(1, net::msg::World{huge});
    else
      bo->send_share('"' + huge.text + '"');
    const bool closed = b.wait<net::event::Closed>().has_value();
    const bool left = host.wait<net::event::Left>().has_value();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(left);
    EXPECT_NE(err.find(c.line), std::string::npos) << err;
  }
}

// Out of descriptors, for the process (EMFILE) or the whole system (ENFILE):
// the room does not spin on its listening socket, says so once, takes the guest
// that waited once descriptors are back, and says so once it has settled.
TEST(NetRoom, AcceptWithoutDescriptorsWaitsAndSaysSoOnce) {
  for (const int error : {EMFILE, ENFILE}) {
    SCOPED_TRACE(error);
    NetOptions options;
    options.accept_settle = 1500ms;
    Room room(options);
    Inbox host(*room.host);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const std::uint16_t port = room.host->port();
    testing::internal::CaptureStderr();
    double used = 0;
    {
      test::AcceptFails none(error);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_port = htons(port);
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
      const double before = test::process_cpu_ms();
      std::this_thread::sleep_for(1000ms);
      used = test::process_cpu_ms() - before;
    }
    // With descriptors again, the waiting guest is taken.
    const std::string hello = test::frame_of(net::msg::Hello{4, "Late", {}});
    ASSERT_EQ(::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL), static_cast<ssize_t>(hello.size()));
    auto joined = host.wait<net::event::Joined>();
    std::this_thread::sleep_for(options.accept_settle + 500ms);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->player.name, "Late");
    EXPECT_LT(used, 200.0) << "processor time in ms over one second without descriptors";
    for (const std::string line : {"réseau : plus de ressources pour une nouvelle connexion",
                                   "réseau : ressources revenues : les connexions sont de nouveau acceptées"}) {
      EXPECT_NE(err.find(line), std::string::npos) << err;
      EXPECT_EQ(err.find(line), err.rfind(line)) << err;
    }
    ::close(fd);
  }
}

TEST(NetRoom, GuestThatStopsReadingIsDroppedAndOthersGoOn) {
  Room room;
  Inbox host(*room.host);
  RawPeer stalled(room.host->port());
  stalled.shrink_receive_buffer();
  ASSERT_TRUE(stalled.send(net::msg::Hello{4, "Stuck", {}}));
  ASSERT_TRUE(host.wait<net::event::Joined>());
  auto bo = room.join("Bo");
  Inbox b(*bo);
  ASSERT_TRUE(b.wait<net::event::Welcome>());
  ASSERT_TRUE(host.wait<net::event::Joined>());

  const std::string big = '"' + std::string(60000, 'x') + '"';
  std::size_t received = 0;
  std::optional<net::event::Left> left;
  for (int i = 0; i < 400 && !left; ++i) {
    const auto before = std::chrono::steady_clock::now();
    room.host->send_share(big);
    // A send that waited for the stalled guest would wait for ever; a loaded machine may take some ms.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms);
    if (b.wait<net::event::Share>(1000ms)) ++received;
    left = host.wait<net::event::Left>(0ms);
  }
  ASSERT_TRUE(left);
  EXPECT_EQ(left->id, 1);
  EXPECT_GT(received, 0u);
  room.host->send_share(big);
  EXPECT_TRUE(b.wait<net::event::Share>());
}

TEST(NetRoom, KilledChildPeerLeaves) {
  Room room;
  Inbox host(*room.host);
  const std::string hello = test::frame_of(net::msg::Hello{4, "Child", {}});
  const std::uint16_t port = room.host->port();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Only plain system calls here: the child shares nothing with the parent's threads.
    RawPeer peer(port);
    if (peer.ok()) (void)peer.send(hello);
    while (true) ::pause();
  }
  auto joined = host.wait<net::event::Joined>();
  ASSERT_TRUE(joined);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  auto left = host.wait<net::event::Left>(25000ms);
  ASSERT_TRUE(left);
  EXPECT_EQ(left->id, joined->player.id);
}

TEST(NetRoom, StartErrorsNameThePort) {
  NetService service;
  auto first = start_host(service, "A", hero("A"), 0, "127.0.0.1");
  ASSERT_TRUE(first);
  auto second = start_host(service, "B", hero("B"), (*first)->port(), "127.0.0.1");
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().message(), fmt::format("port {} pris", (*first)->port()));
}

TEST(NetDiscovery, FindsEachRoomOnce) {
  NetService service;
  auto a = start_host(service, "Salon A", hero("A"), 0);
  auto b = start_host(service, "Salon B", hero("B"), 0);
  ASSERT_TRUE(a && b);
  const auto pa = (*a)->port();
  const auto pb = (*b)->port();
  // Room A is probed twice: its two answers give one room.
  auto search = discover_rooms(service, "127.255.255.255", {pa, pa, pb}, 400ms);
  EXPECT_FALSE(search->rooms());
  std::optional<std::vector<net::Room>> rooms;
  for (int i = 0; i < 200 && !rooms; ++i) {
    std::this_thread::sleep_for(10ms);
    rooms = search->rooms();
  }
  ASSERT_TRUE(rooms);
  ASSERT_EQ(rooms->size(), 2u);
  std::sort(rooms->begin(), rooms->end(), [](const auto& x, const auto& y) { return x.name < y.name; });
  EXPECT_EQ((*rooms)[0].name, "Salon A");
  EXPECT_EQ((*rooms)[0].port, pa);
  EXPECT_EQ((*rooms)[0].host, "A");
  EXPECT_FALSE((*rooms)[0].addr.empty());
  EXPECT_EQ((*rooms)[1].port, pb);

  auto none = discover_rooms(service, "127.255.255.255", {pa}, 0ms);
  std::optional<std::vector<net::Room>> empty;
  for (int i = 0; i < 200 && !empty; ++i) {
    std::this_thread::sleep_for(5ms);
    empty = none->rooms();
  }
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST(NetJoin, UnreachableHostGivesRefusedThenClosed) {
  NetService service;
  // A port just released, so nothing listens on it.
  std::uint16_t port = 0;
  {
    auto h = start_host(service, "A", hero("A"), 0, "127.0.0.1");
    ASSERT_TRUE(h);
    port = (*h)->port();
  }
  std::this_thread::sleep_for(100ms);
  auto link = join_room(service, "127.0.0.1", port, "Bo", {});
  Inbox in(*link);
  auto refused = in.wait<net::event::Refused>();
  ASSERT_TRUE(refused);
  EXPECT_TRUE(refused->reason.starts_with(fmt::format("connexion à 127.0.0.1:{} impossible", port)));
  EXPECT_TRUE(in.wait<net::event::Closed>());
}

}  // namespace
}  // namespace lumo::platform
