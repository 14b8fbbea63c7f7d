/*
 * Times the evaluation of an animation's local transforms halfway between two frames, for a whole
 * skeleton. A file is built in memory with one record per node, then parsed together with a
 * skinned model of the same node count, whose objects the evaluation takes as input. Building and
 * parsing happen once, before the loop.
 */
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "formats/nitro/bca0.hpp"
#include "formats/nitro/bmd0.hpp"
#include "support/bmd0_writer.hpp"
#include "support/nitro_animation_writer.hpp"
#include "support/skinned_model.hpp"

namespace {

namespace nitro = lumo::formats::nitro;

constexpr std::uint16_t FRAMES = 60;
constexpr std::uint32_t NODES = 30;

// Every node moves and turns over 60 frames (stored at one sample per two
// frames) with a constant scale, as a character's walk does.
std::vector<std::uint8_t> walk_file() {
  using namespace lumo::test;
  Bca0Desc walk{.name = "walk", .frames = FRAMES};
  walk.pivots = {{0x0028, 0, 4096}, {0x0010, 2048, 1024}};
  std::vector<std::uint8_t> x;
  std::vector<std::uint8_t> r;
  // One sample per two frames needs 31 of them, for frames 0, 2 and so on up to 60.
  for (std::uint32_t k = 0; k < FRAMES / 2 + 1; ++k) {
    // Stored low byte first: k = 3 gives 768, written as 0x00, 0x03.
    const auto v = static_cast<std::uint16_t>(k * 256);
    x.insert(x.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
    // Alternates between 0x8000 and 0x8001.
    r.insert(r.end(), {static_cast<std::uint8_t>(k % 2), 0x80});
  }
  walk.arrays = {{"x", x}, {"r", r}};
  // The node's number sits in the top byte of the flags, so node 29 gets 0x1D003830. All nodes
  // share the arrays "x" and "r".
  for (std::uint32_t n = 0; n < NODES; ++n) {
    // Translation x animated, y and z constant; rotation animated; scale constant.
    walk.records.push_back({.flags = n << 24 | 0x30 | 0x3800,
                            .data = {{track_info(1, FRAMES, true) | n, "x"},
                                     {1024},
                                     {0},
                                     {track_info(1, FRAMES, false) | n, "r"},
                                     {4096},
                                     {0},
                                     {4096},
                                     {0},
                                     {4096},
                                     {0}}});
  }
  return bca0_file({walk});
}

void BM_Bca0LocalsBetween30Nodes(benchmark::State& state) {
  const auto animation = nitro::bca0::parse(walk_file()).value().at(0);
  const auto model = nitro::bmd0::parse(lumo::test::bmd0_file({lumo::test::skinned_model(NODES, 60)})).value().at(0);
  std::uint32_t frame = 0;
  for (auto _ : state) {
    auto locals = animation.locals_between(model.objects, frame, frame + 1, 0.5f);
    benchmark::DoNotOptimize(locals.data());
    // `frame` runs from 0 to 59, so the second frame passed above reaches 60, equal to `FRAMES`.
    frame = (frame + 1) % FRAMES;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.SetLabel("items = evaluations of 30 nodes");
}
BENCHMARK(BM_Bca0LocalsBetween30Nodes);

}  // namespace
