// Extraction of a 256 MiB image built by the sample writer, into a folder and
// into assets.pak, beside writing the same number of bytes as one file: the
// whole work of `lumo-extract` once the image is in memory.
#include <filesystem>

#include <benchmark/benchmark.h>

#include "core/file.hpp"
#include "extract/extract.hpp"
#include "support/sample_rom.hpp"

namespace {

namespace fs = std::filesystem;

// Drops the messages and progress, so that console output does not weigh on the timing.
class Quiet final : public lumo::extract::Reporter {
 public:
  void line(std::string) override {}
  void progress(float) override {}
};

const std::vector<std::uint8_t>& image() {
  // Built on the first call and kept for the process. The benchmarks call this before their loops,
  // so the building is not timed.
  static const auto bytes = lumo::test::sample_rom(std::size_t{256} << 20);
  return bytes;
}

// Empties the folder on each call, so a benchmark does not start on files left by another; the
// caller removes it at the end.
fs::path scratch() {
  auto dir = fs::temp_directory_path() / "lumo-extract-bench";
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

void extract(benchmark::State& state, lumo::extract::ExtractOptions options) {
  const auto& bytes = image();
  const auto dir = scratch();
  Quiet quiet;
  for (auto _ : state) {
    // Iterations share one output folder, so those after the first run over existing output.
    if (!lumo::extract::extract_rom(bytes, dir / "out", options, quiet)) state.SkipWithError("extraction failed");
  }
  // Counts the bytes of the image, not those written, so the rates compare directly with the plain
  // copy.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
  fs::remove_all(dir);
}

// raw_fs is off in both modes, so they differ in pack alone.
void BM_ExtractFolder(benchmark::State& state) { extract(state, {.unpack = true, .pack = false, .raw_fs = false}); }
void BM_ExtractPack(benchmark::State& state) { extract(state, {.unpack = true, .pack = true, .raw_fs = false}); }

void BM_CopyImageToDisk(benchmark::State& state) {
  const auto& bytes = image();
  const auto dir = scratch();
  for (auto _ : state) {
    if (!lumo::core::write_file(dir / "copy.nds", bytes, lumo::core::Sync::No)) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
  fs::remove_all(dir);
}

// Wall time is used because the extraction has worker threads, whose work the CPU time of the
// calling thread would miss.
BENCHMARK(BM_CopyImageToDisk)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ExtractFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ExtractPack)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
