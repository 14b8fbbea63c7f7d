// Joint-animation files from outside: parsing fails cleanly or gives
// animations whose channels hold one sample or one per frame, and whose
// evaluation gives one matrix per object at any frame or blend.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "formats/nitro/bca0.hpp"
#include "formats/nitro/bmd0.hpp"
#include "fuzz/support/seeds.hpp"
#include "support/nitro_animation_writer.hpp"

namespace {

std::vector<std::vector<std::uint8_t>> seeds() {
  using namespace lumo::test;
  Bca0Desc walk{.name = "walk", .frames = 8};
  walk.pivots = {{0x0028, 0, 4096}, {0x0010, 2048, 1024}};
  walk.bases = {basis_entry({0.6f, 0, 0.8f, -0.8f, 0}, 0.6f)};
  walk.arrays = {{"x", i16_array({0, 4096, 8192, 4096, 0, 0, 0, 0})},
                 {"r", u16_array({0x8000, 0x8001, 0, 0x8000, 0x8001})},
                 {"s", i32_array({4096, 0, 8192, 0, 4096, 0, 4096, 0})}};
  walk.records = {
      {.flags = 0x30 | 0x400, .data = {{track_info(1, 4, true), "x"}, {0}, {0}, {track_info(1, 4, false), "r"}}},
      {.flags = 1u << 24 | 0x4 | 0x100 | 0x3000,
       .data = {{0}, {track_info(2, 8, false), "s"}, {0}, {4096}, {0}, {4096}, {0}}},
      {.flags = 2u << 24 | 0x1},
  };
  Bca0Desc still{.name = "still"};
  still.records = {{.flags = 0x484}};
  return {bca0_file({walk, still})};
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace nitro = lumo::formats::nitro;
  const auto animations = nitro::bca0::parse(std::span<const std::uint8_t>(data, size));
  if (!animations) return 0;
  for (const auto& a : *animations) {
    const std::size_t per_frame = std::max<std::uint32_t>(a.frames, 1);
    const auto check = [&](const auto& channel) {
      if (channel && channel->size() != 1 && channel->size() != per_frame) std::abort();
    };
    for (const auto& n : a.nodes) {
      check(n.translation);
      check(n.rotation);
      check(n.scale);
    }
    // One more object than the animation has nodes, within reason.
    const std::vector<nitro::bmd0::Object> objects(std::min<std::size_t>(a.nodes.size() + 1, 300));
    for (const std::uint32_t frame : {0u, a.frames / 2, a.frames + 5}) {
      if (a.locals_at(objects, frame).size() != objects.size()) std::abort();
    }
    if (a.locals_between(objects, 0, a.frames, 0.5f).size() != objects.size()) std::abort();
  }
  return 0;
}
