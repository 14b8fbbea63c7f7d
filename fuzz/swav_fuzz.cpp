// The waves of a SWAR archive decode or fail cleanly, each from the header
// offset its table gives; a wave's loop start always lies inside it.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "formats/bytes.hpp"
#include "formats/swav.hpp"
#include "fuzz/support/seeds.hpp"
#include "support/sound_writers.hpp"

LUMO_FUZZ_SEEDS([] {
  using lumo::test::SwavDesc;
  return std::vector<std::vector<std::uint8_t>>{
      lumo::test::swar_file({SwavDesc::whole(0, {1, 2, 3, 4}, 1, 0), SwavDesc::whole(1, {1, 0, 2, 0, 3, 0, 4, 0}, 1, 1),
                             SwavDesc::whole(2, lumo::test::adpcm_block(0, 0, {1, 2, 3, 4, 5, 6, 7, 8}), 1, 1)})};
})

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace formats = lumo::formats;
  const formats::Bytes swar(data, size);
  const auto check = [&](std::uint64_t pos) {
    const auto wave = formats::swav::parse(swar, pos);
    if (!wave) return;
    if (wave->loop_start && *wave->loop_start >= wave->samples.size()) std::abort();
    if (!(wave->rate > 0)) std::abort();
  };
  check(0);
  const auto count = formats::read_u32(swar, 56);
  if (!count) return 0;
  for (std::uint64_t w = 0; w < *count && w < 64; ++w) {
    const auto pos = formats::read_u32(swar, 60 + 4 * w);
    if (!pos) break;
    check(*pos);
  }
  return 0;
}
