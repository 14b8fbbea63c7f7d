// Movie conversion against the decoder alone, on 200 pictures of 256×192
// (the decoder benchmark's video): pictures per second. The conversion
// decodes on one thread and converts and writes in parallel, so it should
// come close to the decoder's own speed.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "runtime/movie/convert.hpp"
#include "support/mobiclip_clip.hpp"
#include "support/mods_writer.hpp"
#include "support/temp_dir.hpp"

namespace {

constexpr int PICTURES = 200;

std::vector<std::uint8_t> clip_file() {
  lumo::test::ModsWriter mods;
  mods.size(lumo::test::CLIP_WIDTH, lumo::test::CLIP_HEIGHT);
  for (auto& p : lumo::test::clip_packets(PICTURES)) mods.packet(std::move(p));
  return mods.build();
}

void rate(benchmark::State& state) {
  state.counters["pictures/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * PICTURES, benchmark::Counter::kIsRate);
}

void BM_MovieDecodeOnly256x192(benchmark::State& state) {
  const auto file = clip_file();
  lumo::movie::YuvPicture picture;
  for (auto _ : state) {
    auto source = lumo::movie::ModsSource::open(file).value();
    while (source.next(picture).value()) benchmark::DoNotOptimize(picture.planes[0].bytes.data());
  }
  rate(state);
}
BENCHMARK(BM_MovieDecodeOnly256x192)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MovieConvert256x192(benchmark::State& state) {
  const auto file = clip_file();
  const lumo::test::TempDir dir;
  for (auto _ : state) {
    auto source = lumo::movie::ModsSource::open(file).value();
    const auto stats = lumo::movie::convert_movie(source, dir / "movie");
    if (!stats) {
      state.SkipWithError("the conversion failed");
      return;
    }
  }
  rate(state);
}
BENCHMARK(BM_MovieConvert256x192)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
