// Rooms held by one relay: each guest sends a presence, the relay forwards it to
// its host. One iteration is one round of presences from every guest of every
// room, until every host has taken its guest's; the relay runs on one thread.
#include <chrono>
#include <thread>

#include <benchmark/benchmark.h>

#include "platform/relay_client.hpp"
#include "platform/relay_server.hpp"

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
    for (auto& e : link.take_events()) got += std::holds_alternative<T>(e) ? 1 : 0;
    if (got < n) std::this_thread::yield();
  }
  return got;
}

void BM_RelayForwardsPresences(benchmark::State& state) {
  // Every link comes from this machine: the per-address limits are lifted.
  platform::RelayConfig config;
  config.links_per_ip = 1'000'000;
  config.joins_per_minute = 1'000'000;
  auto server = platform::RelayServer::start(config);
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

}  // namespace
