// A STRM stream decodes or fails cleanly; its interleaved form pairs the first
// two channels sample by sample, and a loop start lies inside the samples.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "formats/strm.hpp"
#include "fuzz/support/seeds.hpp"
#include "support/sound_writers.hpp"

LUMO_FUZZ_SEEDS([] {
  using lumo::test::StrmWriter;
  StrmWriter pcm;
  pcm.coding = 1;
  pcm.loop = 1;
  pcm.blocks = {{{1, 0, 2, 0}, {3, 0}}, {{4, 0, 5, 0}, {6, 0}}};
  StrmWriter adpcm;
  adpcm.coding = 2;
  adpcm.blocks = {{lumo::test::adpcm_block(0, 0, {7, 8, 9}), lumo::test::adpcm_block(5, 10, {1})}};
  return std::vector<std::vector<std::uint8_t>>{pcm.build(), adpcm.build()};
})

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto strm = lumo::formats::Strm::parse(std::span<const std::uint8_t>(data, size));
  if (!strm) return 0;
  if (strm->channels.empty()) std::abort();
  const auto& left = strm->channels[0];
  const auto& right = strm->channels.size() > 1 ? strm->channels[1] : left;
  if (strm->loop_start && *strm->loop_start >= left.size()) std::abort();
  const auto samples = strm->samples();
  if (samples.size() != 2 * std::min(left.size(), right.size())) std::abort();
  for (std::size_t i = 0; i < samples.size() / 2; ++i) {
    if (samples[2 * i] != left[i] || samples[2 * i + 1] != right[i]) std::abort();
  }
  return 0;
}
