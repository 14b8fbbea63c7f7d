// Writing the sample cartridge, which the tests and `./dev run` do before
// anything else: the whole image, and the parts drawn, rasterised and
// synthesised in code. The whole image stays well under 2 s.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "support/sample_creation.hpp"
#include "support/sample_font.hpp"
#include "support/sample_looks.hpp"
#include "support/sample_rom.hpp"
#include "support/sample_sound.hpp"

namespace {

void BM_WriteTheSampleCartridge(benchmark::State& state) {
  std::int64_t bytes = 0;
  for (auto _ : state) {
    const auto image = lumo::test::sample_rom_with_tables();
    bytes += static_cast<std::int64_t>(image.size());
    benchmark::DoNotOptimize(image.data());
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_WriteTheSampleCartridge)->Unit(benchmark::kMillisecond);

template <auto Files>
void BM_WriteSampleFiles(benchmark::State& state) {
  for (auto _ : state) {
    const auto files = Files();
    benchmark::DoNotOptimize(files.size());
  }
}
BENCHMARK(BM_WriteSampleFiles<lumo::test::sample_font_files>)->Name("BM_WriteTheFont")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSampleFiles<lumo::test::sample_sound_files>)
    ->Name("BM_SynthesiseTheSoundArchives")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSampleFiles<lumo::test::sample_creation_files>)
    ->Name("BM_DrawTheCreationScreens")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSampleFiles<lumo::test::sample_look_files>)->Name("BM_ModelTheLooks")->Unit(benchmark::kMillisecond);

}  // namespace
