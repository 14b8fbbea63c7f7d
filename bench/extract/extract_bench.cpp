// The extraction of an image of about 230 MiB and 7,700 files (5,000 plain,
// 2,000 LZ10, 400 LZ11, 300 NARCs of 8 LZ10 members) in each mode of
// `lumo-extract`, beside a baseline in the same process: the cartridge's files
// written one after another with plain calls (a folder made once, then
// open, write, close per file), what copying them costs. Each mode reports
// its time as a ratio to that baseline ("x_baseline", the median of the
// iterations), the two measured in turn in each iteration. Between runs, outside the timing, the output folder
// is removed and the dirty pages are written out, so that no run pays for the
// write-back of the one before.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include "extract/extract.hpp"
#include "formats/nds.hpp"
#include "support/sample_rom.hpp"

namespace {

namespace fs = std::filesystem;

class Quiet final : public lumo::extract::Reporter {
 public:
  void line(std::string) override {}
  void progress(float) override {}
};

const std::vector<std::uint8_t>& image() {
  static const auto bytes = lumo::test::mixed_rom();
  return bytes;
}

fs::path scratch() { return fs::temp_directory_path() / "lumo-extract-bench"; }

// The cartridge's files and the code, written one after another.
bool write_baseline(const fs::path& out) {
  const auto rom = lumo::formats::Rom::parse(image());
  if (!rom) return false;
  const auto files = rom->file_names();
  const auto arm9 = rom->arm9();
  const auto arm7 = rom->arm7();
  if (!files || !arm9 || !arm7) return false;
  std::set<fs::path> folders;
  const auto put = [&](const fs::path& path, std::span<const std::uint8_t> bytes) {
    if (folders.insert(path.parent_path()).second) fs::create_directories(path.parent_path());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    return ::close(fd) == 0 && ok;
  };
  bool ok = put(out / "code/arm9.bin", *arm9) && put(out / "code/arm7.bin", *arm7);
  const auto all = std::span(image());
  for (const auto& f : *files) ok = ok && put(out / "fs" / f.path, all.subspan(f.start, f.end - f.start));
  return ok;
}

template <typename Run>
double timed(const Run& run) {
  fs::remove_all(scratch());
  fs::create_directories(scratch());
  ::sync();
  const auto start = std::chrono::steady_clock::now();
  const bool ok = run(scratch() / "out");
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return ok ? took.count() : -1.0;
}

// The median of the iterations' ratios: robust to a run that another load on
// the machine slowed down.
void report(benchmark::State& state, std::vector<double> ratios) {
  std::sort(ratios.begin(), ratios.end());
  state.counters["x_baseline"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
  state.counters["image_MiB"] = static_cast<double>(image().size()) / 1048576.0;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(image().size()));
}

void BM_BaselinePlainWrites(benchmark::State& state) {
  for (auto _ : state) {
    const double s = timed(write_baseline);
    if (s < 0) state.SkipWithError("baseline write failed");
    state.SetIterationTime(s);
  }
  report(state, {1.0});
  fs::remove_all(scratch());
}

void extract(benchmark::State& state, lumo::extract::ExtractOptions options) {
  Quiet quiet;
  std::vector<double> ratios;
  for (auto _ : state) {
    const double b = timed(write_baseline);
    const double s = timed(
        [&](const fs::path& out) { return lumo::extract::extract_rom(image(), out, options, quiet).has_value(); });
    if (s < 0 || b < 0) state.SkipWithError("extraction failed");
    state.SetIterationTime(s);
    ratios.push_back(s / b);
  }
  report(state, std::move(ratios));
  fs::remove_all(scratch());
}

// The modes as the command line runs them.
void BM_NoUnpack(benchmark::State& state) { extract(state, {.unpack = false, .pack = false, .raw_fs = true}); }
void BM_Full(benchmark::State& state) { extract(state, {.unpack = true, .pack = false, .raw_fs = true}); }
void BM_Pack(benchmark::State& state) { extract(state, {.unpack = true, .pack = true, .raw_fs = false}); }

BENCHMARK(BM_BaselinePlainWrites)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK(BM_NoUnpack)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK(BM_Full)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK(BM_Pack)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

}  // namespace
