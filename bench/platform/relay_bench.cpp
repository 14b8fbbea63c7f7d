// Rooms held by one relay process, which runs its links on `RELAY_THREADS` threads.
//
// BM_RelayForwardsPresences: each guest sends a presence, the relay forwards it
// to its host. One iteration is one round of presences from every guest of every
// room, until every host has taken its guest's.
//
// BM_RelayHoldsPeers: the relay's capacity. Rooms of a host and a guest, each
// peer sending a presence every 100 ms to the other for a measuring window.
// Counters: peers held; `relay_p50_ms` and `relay_p99_ms`, the time a forwarded
// presence spent in the relay (from the read that completed it to the write
// that handed it back to the system, as the relay itself reports it); `p50_ms` and
// `p99_ms`, the whole way from one peer's send to the other's receipt, timed by
// the peers; presences forwarded per second; and presences lost (sent in the
// window and never received).
//
// BM_RelayHonestPairUnderFlood: one address floods the relay on all the links it
// may hold (endless one-byte fragments on half, nothing but pings on the
// other half, each link opened again as soon as it is cut), while an honest
// pair of another address trades presences every 5 ms. Counters: `p50_ms` and
// `p99_ms` of the pair's round trip (host to guest and back), and `cut`, the
// flooding links the relay closed during the window.
//
// The client side must not be what is measured. The peers are lean WebSocket
// links speaking the relay's control messages directly (no room, no local
// bridge socket), and framing their presences by hand once paired, spread over
// `CLIENT_THREADS` threads of their own io_context each. Both peers of a room live on one client thread, so the side
// table of send times needs no lock. The whole way includes both clients' stacks and the loopback: it bounds the
// relay's own share from above.
#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <exception>
#include <functional>
#include <latch>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "platform/relay_client.hpp"
#include "platform/relay_server.hpp"
#include "runtime/net/msg.hpp"
#include "runtime/net/relay.hpp"
#include "support/raw_ws.hpp"

namespace {

using namespace lumo;

struct Pair {
  std::unique_ptr<platform::HostRoom> host;
  std::unique_ptr<net::RoomLink> guest;
};

// Events of `T` taken from `link` until `n` arrived or a second passed.
template <typename T>
std::size_t take(net::RoomLink& link, std::size_t n) {
  std::size_t got = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (got < n && std::chrono::steady_clock::now() < deadline) {
    for (auto& e : link.take_events()) got += std::holds_alternative<T>(e) ? 1U : 0U;
    if (got < n) std::this_thread::yield();
  }
  return got;
}

constexpr std::size_t RELAY_THREADS = 4;
constexpr int CLIENT_THREADS = 4;

// A relay for links that all come from this machine: the per-address limits are lifted.
core::Result<std::unique_ptr<platform::RelayServer>> loopback_relay(
    std::function<void(std::size_t, std::chrono::nanoseconds)> on_forward = {}) {
  platform::RelayConfig config;
  config.links_per_ip = 1'000'000;
  config.joins_per_minute = 1'000'000;
  config.threads = RELAY_THREADS;
  config.on_forward = std::move(on_forward);
  return platform::RelayServer::start(config);
}

void BM_RelayForwardsPresences(benchmark::State& state) {
  auto server = loopback_relay();
  if (!server) {
    state.SkipWithError("relay");
    return;
  }
  const std::string url = "ws://127.0.0.1:" + std::to_string((*server)->port()) + "/";
  platform::NetService service;
  std::vector<Pair> rooms;
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    Pair p;
    p.host = platform::start_online_host(service, url, "Salon", net::Player{0, "H", {}});
    std::string code;
    while (code.empty())
      for (auto& e : p.host->take_events())
        if (auto* c = std::get_if<net::event::Code>(&e)) code = c->code;
    p.guest = platform::join_online(service, url, code, "G", {});
    if (take<net::event::Joined>(*p.host, 1) != 1) {
      state.SkipWithError("join");
      return;
    }
    rooms.push_back(std::move(p));
  }
  net::Presence presence;
  presence.anim = "walk";
  for (auto _ : state) {
    for (auto& r : rooms) r.guest->send_presence(presence);
    for (auto& r : rooms) benchmark::DoNotOptimize(take<net::event::Presence>(*r.host, 1));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RelayForwardsPresences)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;
using Ws = beast::websocket::stream<beast::tcp_stream>;
using Clock = std::chrono::steady_clock;
template <typename T>
using Await = asio::awaitable<T>;

constexpr auto PRESENCE_EVERY = std::chrono::milliseconds(100);
// Sending starts this long before the measured window, so every link is warm.
constexpr auto WARM_UP = std::chrono::seconds(1);
constexpr auto WINDOW = std::chrono::seconds(3);
// A presence not taken this long after the window is counted lost.
constexpr auto DRAIN = std::chrono::milliseconds(500);
constexpr std::size_t SENDS = (WARM_UP + WINDOW) / PRESENCE_EVERY;

struct Peer {
  std::unique_ptr<Ws> ws;
  Peer* partner = nullptr;
  std::array<Clock::time_point, SENDS> sent{};  // by sequence number
};

struct PairedRoom {
  std::unique_ptr<Ws> control;  // the host's, kept open as a host keeps it
  Peer host;
  Peer guest;
};

// One client thread: its links, and what its peers measured.
struct ClientSide {
  asio::io_context io{1};
  asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
  std::vector<std::unique_ptr<PairedRoom>> rooms;
  std::exception_ptr failure;
  Clock::time_point from;
  Clock::time_point until;
  std::size_t sent_in_window = 0;
  std::vector<double> latencies_ms;
  std::thread thread;
};

Await<std::unique_ptr<Ws>> connect(tcp::endpoint at) {
  auto ws = std::make_unique<Ws>(co_await asio::this_coro::executor);
  co_await beast::get_lowest_layer(*ws).async_connect(at, asio::use_awaitable);
  beast::get_lowest_layer(*ws).socket().set_option(tcp::no_delay(true));
  const std::string host = "127.0.0.1";
  co_await ws->async_handshake(host, "/", asio::use_awaitable);
  co_return ws;
}

Await<net::json::Value> read_control(Ws& ws, std::string_view kind) {
  beast::flat_buffer buffer;
  co_await ws.async_read(buffer, asio::use_awaitable);
  auto v = net::parse_control(beast::buffers_to_string(buffer.data()));
  if (!v || net::message_kind(*v) != kind) throw std::runtime_error("relay reply is not " + std::string(kind));
  co_return std::move(*v);
}

Await<void> write_control(Ws& ws, std::string text) {
  ws.text(true);
  co_await ws.async_write(asio::buffer(text), asio::use_awaitable);
}

// GCC 12 at -O1 (the sanitizer build) takes this coroutine's frame for one freed by a mismatched
// operator delete; the frame's operator new and delete are Asio's own matched pair.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// Opens a room, joins it and pairs the two links, as the host's and the guest's programs do.
Await<void> pair_room(PairedRoom* room, tcp::endpoint at) {
  room->control = co_await connect(at);
  // Each message is named before its wait: this compiler mishandles temporaries inside a co_await expression.
  const std::string open = net::open_message("Salon");
  co_await write_control(*room->control, open);
  const auto opened = co_await read_control(*room->control, "opened");
  const std::string code(net::string_member(opened, "code"));
  const std::string secret(net::string_member(opened, "secret"));
  room->guest.ws = co_await connect(at);
  const std::string join = net::join_message(code);
  co_await write_control(*room->guest.ws, join);
  const auto guest = co_await read_control(*room->control, "guest");
  const net::json::Value* slot = guest.find("slot");
  room->host.ws = co_await connect(at);
  const std::string accept = net::accept_message(code, secret, slot ? *slot : net::json::Value{});
  co_await write_control(*room->host.ws, accept);
  co_await read_control(*room->host.ws, "linked");
  co_await read_control(*room->guest.ws, "linked");
  room->host.partner = &room->guest;
  room->guest.partner = &room->host;
  room->host.ws->binary(true);
  room->guest.ws->binary(true);
}
#pragma GCC diagnostic pop

// Answers the relay's pings on a link that carries nothing else.
Await<void> keep_open(Ws& ws) {
  beast::flat_buffer buffer;
  boost::system::error_code ec;
  while (!ec) {
    co_await ws.async_read(buffer, asio::redirect_error(asio::use_awaitable, ec));
    buffer.clear();
  }
}

// A hero's presence frame as the room sends it, its map number carrying the sequence number.
std::string presence_frame(std::uint32_t sequence) {
  net::Presence p;
  p.map = static_cast<std::int32_t>(sequence);
  p.pos = {112.5F, 0.0F, -340.25F};
  p.facing = 1.5F;
  p.anim = "walk";
  return *net::encode_frame(net::msg::Presence{1, p});
}

// The sequence number in a presence frame: the digits after its "map" key.
std::optional<std::uint32_t> sequence_of(std::string_view frame) {
  constexpr std::string_view key = "\"map\":";
  const auto at = frame.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  std::uint32_t seq = 0;
  const char* from = frame.data() + at + key.size();
  const auto [end, ec] = std::from_chars(from, frame.data() + frame.size(), seq);
  if (ec != std::errc()) return std::nullopt;
  return seq;
}

// Once paired, the peers speak WebSocket by hand on the link's socket, so that
// the clients' own work stays small beside the relay's: binary frames with a
// zero mask out, the relay's unmasked frames in.
std::string ws_frame(std::string_view payload) {
  std::string f(1, '\x82');
  if (payload.size() < 126) {
    f.push_back(static_cast<char>(0x80 | payload.size()));
  } else {
    f.push_back(static_cast<char>(0x80 | 126));
    f.push_back(static_cast<char>(payload.size() >> 8));
    f.push_back(static_cast<char>(payload.size() & 0xFF));
  }
  f.append(4, '\0');
  f.append(payload);
  return f;
}

Await<void> send_presences(ClientSide& side, Peer& peer, Clock::time_point first) {
  auto& socket = beast::get_lowest_layer(*peer.ws).socket();
  asio::steady_timer timer(co_await asio::this_coro::executor);
  boost::system::error_code ec;
  for (std::uint32_t seq = 0; seq < SENDS && !ec; ++seq) {
    timer.expires_at(first + seq * PRESENCE_EVERY);
    co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    const std::string frame = ws_frame(presence_frame(seq));
    const auto now = Clock::now();
    peer.sent[seq] = now;
    if (now >= side.from && now < side.until) ++side.sent_in_window;
    co_await asio::async_write(socket, asio::buffer(frame), asio::redirect_error(asio::use_awaitable, ec));
  }
}

Await<void> take_presences(ClientSide& side, Peer& peer) {
  auto& socket = beast::get_lowest_layer(*peer.ws).socket();
  std::array<char, 4096> buffer{};
  std::string in;
  boost::system::error_code ec;
  while (true) {
    const std::size_t n =
        co_await socket.async_read_some(asio::buffer(buffer), asio::redirect_error(asio::use_awaitable, ec));
    if (ec) break;
    const auto now = Clock::now();
    in.append(buffer.data(), n);
    std::size_t at = 0;
    while (in.size() - at >= 2) {
      const std::size_t len7 = static_cast<unsigned char>(in[at + 1]) & 0x7FU;
      const std::size_t head = len7 == 127 ? 10 : len7 == 126 ? 4 : 2;
      if (in.size() - at < head) break;
      std::size_t len = len7;
      if (head > 2) {
        len = 0;
        for (std::size_t i = 2; i < head; ++i) len = len << 8 | static_cast<unsigned char>(in[at + i]);
      }
      if (in.size() - at - head < len) break;
      const bool binary = (in[at] & 0x0F) == 2;
      const std::string_view payload(in.data() + at + head, len);
      at += head + len;
      const auto seq = binary ? sequence_of(payload) : std::nullopt;
      if (!seq || *seq >= SENDS || now > side.until + DRAIN) continue;
      const auto sent = peer.partner->sent[*seq];
      if (sent >= side.from && sent < side.until)
        side.latencies_ms.push_back(std::chrono::duration<double, std::milli>(now - sent).count());
    }
    in.erase(0, at);
  }
}

// The value below which `share` of the sorted values lie.
double percentile(const std::vector<double>& sorted, double share) {
  if (sorted.empty()) return 0;
  const auto i = static_cast<std::size_t>(share * static_cast<double>(sorted.size() - 1));
  return sorted[i];
}

// The relay's own report of each forwarded message, kept per relay thread while the window is open.
struct InRelay {
  std::atomic<bool> measuring{false};
  std::array<std::vector<double>, RELAY_THREADS> ms;
};

void BM_RelayHoldsPeers(benchmark::State& state) {
  // Both ends of every link are in this process, which takes the descriptors the relay program takes.
  platform::raise_descriptor_limit();
  InRelay in_relay;
  auto server = loopback_relay([&in_relay](std::size_t thread, std::chrono::nanoseconds spent) {
    if (in_relay.measuring.load(std::memory_order_relaxed))
      in_relay.ms[thread].push_back(std::chrono::duration<double, std::milli>(spent).count());
  });
  if (!server) {
    state.SkipWithError("relay");
    return;
  }
  const tcp::endpoint at(asio::ip::make_address("127.0.0.1"), (*server)->port());
  const std::int64_t room_count = state.range(0) / 2;

  std::vector<std::unique_ptr<ClientSide>> sides;
  std::latch paired(CLIENT_THREADS);
  for (int t = 0; t < CLIENT_THREADS; ++t) {
    auto& side = *sides.emplace_back(std::make_unique<ClientSide>());
    const std::int64_t share = room_count / CLIENT_THREADS + (t < room_count % CLIENT_THREADS ? 1 : 0);
    // Each thread pairs its rooms one after another: the relay never has more than a few handshakes at once.
    asio::co_spawn(
        side.io,
        [&side, at, share]() -> Await<void> {
          for (std::int64_t i = 0; i < share; ++i)
            co_await pair_room(side.rooms.emplace_back(std::make_unique<PairedRoom>()).get(), at);
          for (auto& r : side.rooms) asio::co_spawn(side.io, keep_open(*r->control), asio::detached);
        },
        [&side, &paired](std::exception_ptr e) {
          side.failure = e;
          paired.count_down();
        });
    side.thread = std::thread([&side] { side.io.run(); });
  }
  paired.wait();
  const auto stop = [&] {
    for (auto& s : sides) s->io.stop();
    for (auto& s : sides) s->thread.join();
  };
  std::size_t held = 0;
  for (auto& s : sides)
    held +=
        2 * static_cast<std::size_t>(std::ranges::count_if(s->rooms, [](const auto& r) { return r->host.partner; }));
  if (std::ranges::any_of(sides, [](const auto& s) { return s->failure != nullptr; })) {
    stop();
    state.counters["peers"] = static_cast<double>(held);
    state.SkipWithError("pairing the rooms failed");
    return;
  }

  for (auto _ : state) {
    // The peers' sends are spread evenly over the 100 ms, as independent players' would be.
    const auto start = Clock::now() + std::chrono::milliseconds(200);
    const auto from = start + WARM_UP;
    std::size_t index = 0;
    for (auto& s : sides) {
      s->from = from;
      s->until = from + WINDOW;
      std::vector<std::pair<Peer*, Clock::time_point>> peers;
      for (auto& r : s->rooms)
        for (Peer* p : {&r->host, &r->guest})
          peers.emplace_back(p, start + std::chrono::nanoseconds(PRESENCE_EVERY) * static_cast<std::int64_t>(index++) /
                                            static_cast<std::int64_t>(held));
      asio::post(s->io, [side = s.get(), peers = std::move(peers)] {
        for (auto [p, first] : peers) {
          asio::co_spawn(side->io, take_presences(*side, *p), asio::detached);
          asio::co_spawn(side->io, send_presences(*side, *p, first), asio::detached);
        }
      });
    }
    std::this_thread::sleep_until(from);
    in_relay.measuring = true;
    std::this_thread::sleep_until(from + WINDOW);
    in_relay.measuring = false;
    std::this_thread::sleep_until(from + WINDOW + DRAIN);
  }
  stop();
  server->reset();

  std::vector<double> latencies;
  std::size_t sent = 0;
  for (auto& s : sides) {
    sent += s->sent_in_window;
    latencies.insert(latencies.end(), s->latencies_ms.begin(), s->latencies_ms.end());
  }
  std::ranges::sort(latencies);
  std::vector<double> spent;
  for (const auto& v : in_relay.ms) spent.insert(spent.end(), v.begin(), v.end());
  std::ranges::sort(spent);
  const double window_s = std::chrono::duration<double>(WINDOW).count();
  state.counters["peers"] = static_cast<double>(held);
  state.counters["relay_p50_ms"] = percentile(spent, 0.50);
  state.counters["relay_p99_ms"] = percentile(spent, 0.99);
  state.counters["p50_ms"] = percentile(latencies, 0.50);
  state.counters["p99_ms"] = percentile(latencies, 0.99);
  state.counters["forwarded_per_s"] = static_cast<double>(latencies.size()) / window_s;
  state.counters["lost"] = static_cast<double>(sent - std::min(sent, latencies.size()));
}
// One measuring window per run: the relay is set up once and every peer sends for the whole window.
BENCHMARK(BM_RelayHoldsPeers)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(5000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The relay as players meet it: default per-address limits, so the flooding
// address is cut and struck.
void BM_RelayHonestPairUnderFlood(benchmark::State& state) {
  platform::RelayConfig config;
  config.threads = 3;
  auto server = platform::RelayServer::start(config);
  if (!server) {
    state.SkipWithError("relay");
    return;
  }
  const std::uint16_t port = (*server)->port();
  const std::string url = "ws://127.0.0.1:" + std::to_string(port) + "/";
  platform::NetService service;
  Pair pair;
  pair.host = platform::start_online_host(service, url, "Salon", net::Player{0, "H", {}});
  std::string code;
  for (const auto until = Clock::now() + std::chrono::seconds(5); code.empty() && Clock::now() < until;)
    for (auto& e : pair.host->take_events())
      if (auto* c = std::get_if<net::event::Code>(&e)) code = c->code;
  pair.guest = platform::join_online(service, url, code, "G", {});
  if (code.empty() || take<net::event::Joined>(*pair.host, 1) != 1) {
    state.SkipWithError("join");
    return;
  }

  std::string fragments;
  std::string pings;
  const std::string key = "\x12\x34\x56\x78";
  for (int i = 0; i < 8192; ++i) {
    fragments += std::string("\x00\x81", 2) + key + static_cast<char>('x' ^ key[0]);
    pings += std::string("\x89\x80", 2) + key;
  }
  std::atomic<bool> flooding{true};
  std::atomic<int> cut{0};
  std::vector<std::thread> attackers;
  for (int i = 0; i < 16; ++i) {
    attackers.emplace_back([&, i] {
      while (flooding) {
        test::RawWs ws(port, "127.0.0.2");
        if (!ws.ok()) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
          continue;
        }
        if (i % 2 == 0) ws.send_frame(2, "x", false);
        while (flooding && ws.send_raw(i % 2 == 0 ? fragments : pings)) {
        }
        if (flooding) ++cut;
      }
    });
  }

  const auto presence_at = [](int i) {
    net::Presence p;
    p.pos = {static_cast<float>(i), 1, 2};
    p.anim = "Run";
    return p;
  };
  std::vector<double> trips;
  int i = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    pair.host->send_presence(presence_at(i));
    const bool there = take<net::event::Presence>(*pair.guest, 1) == 1;
    pair.guest->send_presence(presence_at(i));
    const bool back = there && take<net::event::Presence>(*pair.host, 1) == 1;
    if (!back) {
      state.SkipWithError("a presence of the honest pair was lost");
      break;
    }
    trips.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    ++i;
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    state.ResumeTiming();
  }
  flooding = false;
  for (auto& t : attackers) t.join();
  std::ranges::sort(trips);
  state.counters["p50_ms"] = percentile(trips, 0.50);
  state.counters["p99_ms"] = percentile(trips, 0.99);
  state.counters["cut"] = static_cast<double>(cut.load());
}
BENCHMARK(BM_RelayHonestPairUnderFlood)->Iterations(400)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
