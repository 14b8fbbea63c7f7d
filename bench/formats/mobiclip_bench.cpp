// Decoding speed of the video decoder: 1,000 pictures of 256×192 (a key
// picture every 100, inter pictures in between with half-sample vectors,
// references up to three pictures back, splits and residuals), reported in
// pictures per second.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "formats/mobiclip.hpp"
#include "support/mobiclip_clip.hpp"

namespace {

using lumo::formats::MobiclipDecoder;
using lumo::test::CLIP_HEIGHT;
using lumo::test::CLIP_WIDTH;

constexpr int PICTURES = 1000;

void BM_MobiclipDecode256x192(benchmark::State& state) {
  const std::vector<std::vector<std::uint8_t>> packets = lumo::test::clip_packets(PICTURES);
  {
    auto check = MobiclipDecoder::create(CLIP_WIDTH, CLIP_HEIGHT).value();
    for (const auto& packet : packets) {
      const auto picture = check.decode(packet);
      if (!picture) {
        state.SkipWithError("the benchmark's stream does not decode");
        return;
      }
    }
  }
  for (auto _ : state) {
    auto decoder = MobiclipDecoder::create(CLIP_WIDTH, CLIP_HEIGHT).value();
    for (const auto& packet : packets) {
      const auto picture = decoder.decode(packet);
      benchmark::DoNotOptimize(picture->planes[0].data());
    }
  }
  state.counters["pictures/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * PICTURES, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MobiclipDecode256x192)->Unit(benchmark::kMillisecond);

}  // namespace
