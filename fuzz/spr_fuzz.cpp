// spr::parse never fails unsafely, and every frame it composes has the size it
// claims.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "formats/spr.hpp"
#include "fuzz/support/seeds.hpp"
#include "support/spr_writer.hpp"

namespace {

std::vector<std::vector<std::uint8_t>> seeds() {
  using namespace lumo::test;
  // The 16 * 8 = 128 values cycle through 0 to 10, while the nine colours below have indexes 0 to
  // 8, so 9 and 10 lie past the list. The first frame also has a part starting left of its edge,
  // and the second has no parts.
  std::vector<std::uint8_t> values(16 * 8);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<std::uint8_t>(i % 11);
  return {SprWriter()
              .frame({16, 8, {{.x = -4, .width_code = 1, .values = values}, {.x = 8, .y = 4, .values = values}}})
              .frame({8, 8, {}})
              .colours({0, 0x001F, 0x03E0, 0x7C00, 0x7FFF, 1, 2, 3, 4})
              .animation({.name = "walk_up", .keys = {{0, 0, 1}, {1, 2, 0}}})
              .animation({.name = "stand_down", .keys = {{5, 5, 0}}})
              .build()};
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto sheet = lumo::formats::spr::parse(std::span<const std::uint8_t>(data, size));
  if (!sheet) return 0;
  for (const auto& f : sheet->frames) {
    // Widening the first factor keeps the product from wrapping in 32 bits. A 16 by 8 frame needs
    // 16 * 8 * 4 = 512 bytes.
    if (f.rgba.size() != std::uint64_t{f.width} * f.height * 4) std::abort();
  }
  for (const auto& a : sheet->animations) {
    // Names may repeat, so the lookup may return another animation, provided it has the same name.
    const auto* found = sheet->animation(a.name);
    if (found == nullptr || found->name != a.name) std::abort();
  }
  return 0;
}
