/*
 * Times the lossy UTF-8 conversion of about 1 MiB of file names and reports it as bytes per
 * second.
 */
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/utf8.hpp"

namespace {

// Names in archives are mostly ASCII with some accented letters.
void BM_Utf8LossyNames(benchmark::State& state) {
  std::vector<std::uint8_t> text;
  // The sample is 25 bytes, as é takes two; whole copies are appended, so no character is cut.
  const std::string_view sample = "data/menu/équipe_01.bin\n";
  while (text.size() < (1u << 20)) text.insert(text.end(), sample.begin(), sample.end());
  for (auto _ : state) benchmark::DoNotOptimize(lumo::core::utf8_lossy(text));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Utf8LossyNames);

}  // namespace
