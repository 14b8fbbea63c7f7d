// Material animation files from outside: parsing fails cleanly or gives
// tracks whose values cover their frames and answer at any frame.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <variant>
#include <vector>

#include "formats/nitro/bma0.hpp"
#include "fuzz/support/seeds.hpp"
#include "support/nitro_animation_writer.hpp"

namespace {

std::vector<std::vector<std::uint8_t>> seeds() {
  using namespace lumo::test;
  Bma0Desc fade{.name = "fade", .frames = 8};
  fade.arrays = {{"d", u16_array({1, 2, 3, 4})}, {"a", {31, 28, 24, 20, 16, 12, 8, 4}}};
  Bma0Material body{.name = "body"};
  body.words[0] = 0;
  body.arrays[0] = "d";
  body.words[4] = 0;
  body.arrays[4] = "a";
  Bma0Material eyes{.name = "eyes"};
  // Unlike body, which ties each word it sets to a named array, eyes sets a word alone, so the
  // seed holds both kinds of track.
  eyes.words[4] = 0x20000010;
  fade.materials = {body, eyes};
  return {bma0_file({fade})};
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace bma0 = lumo::formats::nitro::bma0;
  const auto animations = bma0::parse(std::span<const std::uint8_t>(data, size));
  if (!animations) return 0;
  for (const auto& a : *animations) {
    for (const auto& m : a.materials) {
      for (const bma0::Track* t : {&m.diffuse, &m.alpha}) {
        if (const auto* s = std::get_if<bma0::Samples>(t)) {
          // The samples must reach the last frame: at step 2, four values cover 8 frames, while
          // three cover only 6 and abort. The product is taken in 64 bits so that a large count
          // cannot wrap round and hide or fake a shortage.
          if (s->step == 0 || static_cast<std::uint64_t>(s->values.size()) * s->step < a.frames) std::abort();
        }
        // Frames count from 0, so a.frames is already one past the end, and the last value is the
        // largest a frame number can take.
        for (const std::uint32_t frame : {0u, a.frames, 0xFFFFFFFFu}) (void)t->at(frame);
      }
    }
  }
  return 0;
}
