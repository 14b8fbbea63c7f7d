// Texture SRT animation files from outside: parsing fails cleanly or gives
// tracks that answer at any frame.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <variant>
#include <vector>

#include "formats/nitro/bta0.hpp"
#include "fuzz/support/seeds.hpp"
#include "support/nitro_animation_writer.hpp"

namespace {

std::vector<std::vector<std::uint8_t>> seeds() {
  using namespace lumo::test;
  Bta0Desc scroll{.name = "scroll", .frames = 10};
  scroll.arrays = {{"s16", i16_array({0, 1024, 2048, 3072, 4096})}, {"s32", i32_array({4096, 8192, 4096})}};
  Bta0Material water{.name = "water"};
  water.tracks[0] = {0x9000, 0, "s32"};
  water.tracks[3] = {0x5000, 0, "s16"};
  // This track names no array and carries its value in the word itself; 0xFFFFF000 is -4096 when
  // read as a signed 32-bit number.
  water.tracks[4] = {0x2000, 0xFFFFF000, {}};
  scroll.materials = {water, Bta0Material{.name = "sky"}};
  // The second animation has neither frames nor materials, which puts an empty entry next to a
  // full one in the same file.
  return {bta0_file({scroll, Bta0Desc{.name = "empty"}})};
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace bta0 = lumo::formats::nitro::bta0;
  const auto animations = bta0::parse(std::span<const std::uint8_t>(data, size));
  if (!animations) return 0;
  for (const auto& a : *animations) {
    for (const auto& m : a.materials) {
      for (const bta0::Track* t : {&m.scale[0], &m.scale[1], &m.translation[0], &m.translation[1]}) {
        // The pointer is null when the track holds something other than samples. The step check is
        // then skipped, but the track must still answer at every frame below.
        const auto* s = std::get_if<bta0::Samples>(t);
        // Only steps 1, 2 and 4 are accepted; a 0 or a 3 that got through parsing aborts here.
        if (s && s->step != 1 && s->step != 2 && s->step != 4) std::abort();
        for (const std::uint32_t frame : {0u, a.frames, 0xFFFFFFFFu}) (void)t->at(frame);
      }
    }
  }
  return 0;
}
