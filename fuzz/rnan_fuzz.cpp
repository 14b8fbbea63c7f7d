// rnan::parse never fails unsafely, and frame_at always answers with a frame
// of the animation asked about.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "formats/nitro/rnan.hpp"
#include "fuzz/support/seeds.hpp"
#include "support/nitro_2d_writer.hpp"
#include "support/nitro_writer.hpp"

namespace {

namespace nitro = lumo::formats::nitro;

std::vector<std::vector<std::uint8_t>> seeds() {
  using namespace lumo::test;
  return {nitro_2d_file(
      "RNAN",
      {knba_block({
           {.frames = {{4, element_0(1)}, {4, element_0(2)}, {4, element_0(3)}}, .kind = 0, .mode = 4, .loop_start = 1},
           {.frames = {{2, element_1(1, 0x4000, 0x1000, 0x800, 3, -3)}}, .kind = 1, .mode = 2},
           {.frames = {{0, element_2(5, 1, 2)}, {9, element_2(6, 3, 4)}}, .kind = 2, .mode = 3},
       }),
       lbal_block({"idle", "walk", "run"})})};
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parsed = nitro::rnan::parse(std::span<const std::uint8_t>(data, size));
  if (!parsed) return 0;
  for (const auto& a : parsed->animations) {
    for (const std::uint32_t tick : {0u, 1u, 7u, 100u, 65535u, 1000003u, 0xFFFFFFFFu}) {
      const nitro::RnanFrame* f = nitro::Rnan::frame_at(a, tick);
      if (a.frames.empty() != (f == nullptr)) std::abort();
      if (f && (f < a.frames.data() || f >= a.frames.data() + a.frames.size())) std::abort();
    }
  }
  return 0;
}
