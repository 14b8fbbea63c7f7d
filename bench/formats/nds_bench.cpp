/*
 * Times parsing a ROM image, listing its files and fetching each one by its id. The image is built
 * once and shared, so the loop holds none of that cost, and throughput is counted over the whole
 * image.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "formats/nds.hpp"
#include "support/rom_writer.hpp"

namespace {

// A 64 MiB image of 4,096 files of 16 KiB in 64 folders.
const std::vector<std::uint8_t>& big_image() {
  static const std::vector<std::uint8_t> image = [] {
    lumo::test::RomWriter w;
    for (int i = 0; i < 4096; ++i) {
      // File 65 lands in dir1 filled with byte 65; the fill wraps, so file 256 holds zeros.
      w.file("dir" + std::to_string(i % 64) + "/file" + std::to_string(i) + ".bin",
             std::vector<std::uint8_t>(16 * 1024, static_cast<std::uint8_t>(i)));
    }
    return w.build();
  }();
  return image;
}

void BM_ListAndReadEveryFile(benchmark::State& state) {
  const auto& image = big_image();
  for (auto _ : state) {
    const auto rom = lumo::formats::Rom::parse(image).value();
    std::uint64_t sum = 0;
    const auto files = rom.file_names().value();
    for (const auto& f : files) {
      const auto data = rom.file(f.file_id).value();
      // `front` and `back` need non-empty files.
      sum += static_cast<std::uint64_t>(data.front()) + data.back();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(image.size()));
}
BENCHMARK(BM_ListAndReadEveryFile)->Unit(benchmark::kMillisecond);

}  // namespace
