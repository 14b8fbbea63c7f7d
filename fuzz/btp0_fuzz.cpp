// Pattern animation files from outside: parsing fails cleanly or gives tracks
// whose lookups name one of their keys at any frame.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "formats/nitro/btp0.hpp"
#include "fuzz/support/seeds.hpp"
#include "support/nitro_animation_writer.hpp"

namespace {

std::vector<std::vector<std::uint8_t>> seeds() {
  using namespace lumo::test;
  Btp0Desc blink{.name = "blink", .frames = 30};
  blink.textures = {"eye_open", "eye_half", "eye_shut"};
  blink.palettes = {"eye_pl"};
  // The keys of mouth are out of frame order, 10 before 0, and its first one asks for texture 5
  // and palette 9 where the animation names three textures and one palette.
  blink.materials = {Btp0Material{.name = "eyes", .keys = {{0, 0, 0}, {20, 1, 0}, {24, 2, 0}, {28, 1, 0}}},
                     Btp0Material{.name = "mouth", .keys = {{10, 5, 9}, {0, 1, 1}}}};
  return {btp0_file({blink})};
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace btp0 = lumo::formats::nitro::btp0;
  const auto animations = btp0::parse(std::span<const std::uint8_t>(data, size));
  if (!animations) return 0;
  for (const auto& a : *animations) {
    for (const auto& m : a.materials) {
      for (const std::uint32_t frame : {0u, a.frames, 0xFFFFFFFFu}) {
        const auto p = m.at(frame);
        // Aborts on either mismatch: a material with keys that gives no answer, or one without
        // keys that gives one.
        if (p.has_value() == m.keys.empty()) std::abort();
        // Texture and palette must come from the same key. For mouth, with pairs (5, 9) and (1,
        // 1), an answer of (5, 1) aborts. Which key suits the frame is not checked.
        if (p && std::none_of(m.keys.begin(), m.keys.end(),
                              [&](const btp0::Key& k) { return k.texture == p->texture && k.palette == p->palette; })) {
          std::abort();
        }
      }
    }
  }
  return 0;
}
