// The room protocol's codec: a presence written and read back (sent 15 times a
// second by every participant and relayed to each other), and a large world read.
#include <string>

#include <benchmark/benchmark.h>

#include "runtime/net/msg.hpp"
#include "runtime/net/shared.hpp"

namespace {

namespace net = lumo::net;
namespace json = lumo::core::json;

void presence_round_trip(benchmark::State& state) {
  const net::Presence p{
      .map = 1201, .pos = {312.25f, -4.5f, 88.0625f}, .facing = 1.5707964f, .anim = "walk", .teleport = 0, .trick = 0};
  for (auto _ : state) {
    auto frame = net::encode_frame(net::msg::Presence{2, p});
    auto m = net::parse_msg(std::string_view(*frame).substr(4));
    benchmark::DoNotOptimize(m);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(presence_round_trip);

// A map's roaming monsters as their runner sends them ten times a second:
// message, text, the room's message with its body as text, message.
void roamers_round_trip(benchmark::State& state) {
  net::shared::Roamers roamers{1201, {}};
  for (std::uint32_t i = 0; i < 20; ++i)
    roamers.views.push_back(net::View{.id = i,
                                      .monster = 40 + i,
                                      .zone = 2,
                                      .scale = 1.25f,
                                      .pos = {10.5f * static_cast<float>(i), 0.0f, -3.75f},
                                      .facing = 0.3f,
                                      .alpha = 1.0f,
                                      .state = net::state::Walk{},
                                      .state_ms = 412.0f});
  for (auto _ : state) {
    const std::string text = net::msg_json(net::msg::Share{0, net::shared_to_text(roamers)});
    auto m = net::parse_msg(text);
    auto back = net::shared_from_text(std::get<net::msg::Share>(*m).body);
    benchmark::DoNotOptimize(back);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(roamers_round_trip);

// A world of about 100 KB: lists of numbers and flags as the host's world state carries them.
std::string big_world() {
  std::string text = R"({"World":{"world":{"opened":[)";
  for (int i = 0; i < 12000; ++i) text += (i ? "," : "") + std::to_string(i * 7);
  text += R"(],"flags":[)";
  for (int i = 0; i < 6000; ++i) text += i ? ",true" : "false";
  text += R"(],"clock":1234.5,"name":"Salon de Ana"}}})";
  return text;
}

void world_read(benchmark::State& state) {
  const std::string body = big_world();
  for (auto _ : state) {
    auto m = net::parse_msg(body);
    benchmark::DoNotOptimize(m);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(body.size()));
}
BENCHMARK(world_read);

}  // namespace
