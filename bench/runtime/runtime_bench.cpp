// Assets::read of every file of the sample cartridge's extraction (with 64 MiB
// of filler files), from the extracted folder and from the mapped pack.
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "extract/extract.hpp"
#include "runtime/assets.hpp"
#include "support/sample_rom.hpp"

namespace {

namespace fs = std::filesystem;

// Drops the lines and progress that extraction reports, so they do not mix with the benchmark's
// own output.
class Quiet final : public lumo::extract::Reporter {
 public:
  void line(std::string) override {}
  void progress(float) override {}
};

// Both extractions of one image, made once and removed at exit.
struct Extracted {
  // The process id in the name keeps two runs at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("lumo-runtime-bench-" + std::to_string(::getpid()));
  bool ok = false;
  Extracted() {
    const auto image = lumo::test::sample_rom(std::size_t{64} << 20);
    Quiet quiet;
    // The pack extraction is tried only if the folder one succeeded, and ok is true only when both
    // did; readers must check it first.
    ok = lumo::extract::extract_rom(image, dir / "folder", {.unpack = true, .pack = false, .raw_fs = false}, quiet) &&
         lumo::extract::extract_rom(image, dir / "pack", {.unpack = true, .pack = true, .raw_fs = false}, quiet);
  }
  ~Extracted() {
    // The error_code form does not throw on a failed removal; an exception leaving a destructor
    // would end the process.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

const Extracted& extracted() {
  // Built on the first call and shared by both benchmarks, so the extraction is paid once, before
  // the timed loop of whichever runs first.
  static const Extracted e;
  return e;
}

// Every file below `dir`, as game paths.
void all_files(const lumo::Assets& assets, const std::string& dir, std::vector<std::string>& out) {
  for (auto& file : assets.files_in(dir)) out.push_back(std::move(file));
  // The root is the empty path, so its children get no leading slash: "data" under "" stays
  // "data", then "bin" under it becomes "data/bin".
  for (const auto& sub : assets.dirs_in(dir)) all_files(assets, dir.empty() ? sub : dir + "/" + sub, out);
}

void read_all(benchmark::State& state, const char* mode) {
  const auto& e = extracted();
  if (!e.ok) {
    state.SkipWithError("extraction failed");
    return;
  }
  // The mode is also the name of the extraction's folder, so it must be "folder" or "pack", as the
  // Extracted constructor writes them.
  const auto assets = lumo::Assets::open_root(e.dir / mode / "assets", e.dir / "mods");
  if (!assets) {
    state.SkipWithError(assets.error().to_string().c_str());
    return;
  }
  std::vector<std::string> files;
  all_files(*assets, "", files);
  std::int64_t bytes = 0;
  for (auto _ : state) {
    for (const auto& file : files) {
      auto data = assets->read(file);
      if (!data) {
        state.SkipWithError(data.error().to_string().c_str());
        return;
      }
      bytes += static_cast<std::int64_t>(data->size());
      benchmark::DoNotOptimize(data->data());
    }
  }
  // The sum already covers every round, so it is not multiplied by the iterations.
  state.SetBytesProcessed(bytes);
  state.counters["files"] = static_cast<double>(files.size());
}

void BM_ReadAllFolder(benchmark::State& state) { read_all(state, "folder"); }
void BM_ReadAllPack(benchmark::State& state) { read_all(state, "pack"); }

BENCHMARK(BM_ReadAllFolder)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadAllPack)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
