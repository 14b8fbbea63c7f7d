// The extraction of an image of about 233 MiB and 7,700 files (5,000 plain,
// 2,000 LZ10, 400 LZ11, 300 NARCs of 8 LZ10 members; a compressed ARM9 of
// 2 MiB and 120 compressed overlays, which the check decodes) in each mode of
// `lumo-extract`, beside a baseline in the same process: the cartridge's files
// written one after another with plain calls (a folder made once, then
// open, write, close per file), what copying them costs. Each mode reports
// its time as a ratio to that baseline ("x_baseline", the median of the
// iterations), the two measured in turn in each iteration, and the ratio of
// their CPU time, user and system, of all threads ("cpu_x_baseline"). Between runs, outside the timing, the output
// folder is removed and the dirty pages are written out, so that no run pays for the write-back of the one before.
// The full mode's own output (raw and unpacked files) written with the
// baseline's plain calls gives the part of its ratios that the output alone
// costs the file system, and with the baseline the cost of one more file and
// of one more MiB written.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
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

// What the baseline writes: its files and their bytes.
struct Volume {
  double files = 0;
  double bytes = 0;
};
Volume baseline_volume() {
  Volume v;
  const auto rom = lumo::formats::Rom::parse(image());
  if (!rom) return v;
  const auto files = rom->file_names();
  const auto arm9 = rom->arm9();
  const auto arm7 = rom->arm7();
  if (!files || !arm9 || !arm7) return v;
  v.files = static_cast<double>(files->size() + 2);
  v.bytes = static_cast<double>(arm9->size() + arm7->size());
  for (const auto& f : *files) v.bytes += static_cast<double>(f.end - f.start);
  return v;
}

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

// The CPU time of the whole process so far, every thread's, user and system.
struct Cpu {
  double user = 0.0;
  double sys = 0.0;
};
Cpu cpu_seconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec);
  };
  return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

struct Took {
  double wall = -1.0;
  double cpu = 0.0;
  double user = 0.0;
  double sys = 0.0;
};

template <typename Run>
Took timed(const Run& run) {
  fs::remove_all(scratch());
  fs::create_directories(scratch());
  ::sync();
  const Cpu before = cpu_seconds();
  const auto start = std::chrono::steady_clock::now();
  const bool ok = run(scratch() / "out");
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  const Cpu after = cpu_seconds();
  const double user = after.user - before.user;
  const double sys = after.sys - before.sys;
  return {ok ? took.count() : -1.0, user + sys, user, sys};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

// The median of the iterations' ratios: robust to a run that another load on
// the machine slowed down. The CPU ratio compares the user and system time of
// all threads, which the load on the machine moves far less than the wall time.
void report(benchmark::State& state, std::vector<double> ratios, std::vector<double> cpu_ratios = {1.0}) {
  state.counters["x_baseline"] = median(std::move(ratios));
  state.counters["cpu_x_baseline"] = median(std::move(cpu_ratios));
  state.counters["load"] = [] {
    double load[1] = {0.0};
    return ::getloadavg(load, 1) == 1 ? load[0] : -1.0;
  }();
  state.counters["image_MiB"] = static_cast<double>(image().size()) / 1048576.0;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(image().size()));
}

void BM_BaselinePlainWrites(benchmark::State& state) {
  for (auto _ : state) {
    const double s = timed(write_baseline).wall;
    if (s < 0) state.SkipWithError("baseline write failed");
    state.SetIterationTime(s);
  }
  report(state, {1.0});
  fs::remove_all(scratch());
}

// The medians of the user and system CPU time of a run and of its baseline, in milliseconds.
struct Split {
  std::vector<double> user, sys, base_user, base_sys;
  void add(const Took& run, const Took& base) {
    user.push_back(run.user);
    sys.push_back(run.sys);
    base_user.push_back(base.user);
    base_sys.push_back(base.sys);
  }
  void report(benchmark::State& state) {
    state.counters["user_ms"] = 1e3 * median(user);
    state.counters["sys_ms"] = 1e3 * median(sys);
    state.counters["baseline_user_ms"] = 1e3 * median(base_user);
    state.counters["baseline_sys_ms"] = 1e3 * median(base_sys);
  }
};

void extract(benchmark::State& state, lumo::extract::ExtractOptions options) {
  Quiet quiet;
  std::vector<double> ratios;
  std::vector<double> cpu_ratios;
  Split split;
  for (auto _ : state) {
    const Took b = timed(write_baseline);
    const Took s = timed(
        [&](const fs::path& out) { return lumo::extract::extract_rom(image(), out, options, quiet).has_value(); });
    if (s.wall < 0 || b.wall < 0) state.SkipWithError("extraction failed");
    state.SetIterationTime(s.wall);
    ratios.push_back(s.wall / b.wall);
    cpu_ratios.push_back(s.cpu / std::max(b.cpu, 1e-6));
    split.add(s, b);
  }
  report(state, std::move(ratios), std::move(cpu_ratios));
  split.report(state);
  fs::remove_all(scratch());
}

// The files of the full mode's output (raw files and unpacked files, read
// back from one extraction before the timing), written with the baseline's
// plain calls on one thread: what the output alone costs the file system,
// without the digest, the decoding or any thread, for the full mode's ratios
// to be read against.
struct OutputFile {
  fs::path path;
  std::vector<std::uint8_t> bytes;
};

const std::vector<OutputFile>& full_output() {
  static const auto files = [] {
    std::vector<OutputFile> out;
    Quiet quiet;
    const auto dir = fs::temp_directory_path() / "lumo-extract-bench-output";
    fs::remove_all(dir);
    if (!lumo::extract::extract_rom(image(), dir, {.unpack = true, .pack = false, .raw_fs = true}, quiet)) return out;
    for (const char* top : {"fs", "assets"})
      for (const auto& entry : fs::recursive_directory_iterator(dir / top)) {
        if (!entry.is_regular_file()) continue;
        OutputFile f{fs::relative(entry.path(), dir), std::vector<std::uint8_t>(entry.file_size())};
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        const bool read = fd >= 0 && ::read(fd, f.bytes.data(), f.bytes.size()) == static_cast<ssize_t>(f.bytes.size());
        if (fd >= 0) ::close(fd);
        if (read) out.push_back(std::move(f));
      }
    fs::remove_all(dir);
    return out;
  }();
  return files;
}

bool write_full_output(const fs::path& out) {
  std::set<fs::path> folders;
  for (const auto& f : full_output()) {
    const auto path = out / f.path;
    if (folders.insert(path.parent_path()).second) fs::create_directories(path.parent_path());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool ok = ::write(fd, f.bytes.data(), f.bytes.size()) == static_cast<ssize_t>(f.bytes.size());
    if (::close(fd) != 0 || !ok) return false;
  }
  return !full_output().empty();
}

// The CPU of plain writes split into a cost per file (creation, closing,
// its folder's share) and a cost per byte, from two runs of different
// volumes: `a` writes `va`, `b` writes `vb`.
void per_file_and_byte(benchmark::State& state, double a, Volume va, double b, Volume vb) {
  const double det = va.files * vb.bytes - vb.files * va.bytes;
  if (det == 0) return;
  const double per_file = (a * vb.bytes - b * va.bytes) / det;
  const double per_byte = (va.files * b - vb.files * a) / det;
  state.counters["cpu_us_per_file"] = 1e6 * per_file;
  state.counters["cpu_ms_per_MiB"] = 1e3 * per_byte * 1048576.0;
}

void BM_PlainWritesOfTheFullOutput(benchmark::State& state) {
  std::vector<double> ratios;
  std::vector<double> cpu_ratios;
  std::vector<double> base_cpu, cpu;
  Split split;
  Volume full;
  full.files = static_cast<double>(full_output().size());
  for (const auto& f : full_output()) full.bytes += static_cast<double>(f.bytes.size());
  for (auto _ : state) {
    const Took b = timed(write_baseline);
    const Took s = timed(write_full_output);
    if (s.wall < 0 || b.wall < 0) state.SkipWithError("plain writes failed");
    state.SetIterationTime(s.wall);
    ratios.push_back(s.wall / b.wall);
    cpu_ratios.push_back(s.cpu / std::max(b.cpu, 1e-6));
    base_cpu.push_back(b.cpu);
    cpu.push_back(s.cpu);
    split.add(s, b);
  }
  report(state, std::move(ratios), std::move(cpu_ratios));
  split.report(state);
  per_file_and_byte(state, median(base_cpu), baseline_volume(), median(cpu), full);
  state.counters["files"] = full.files;
  state.counters["output_MiB"] = full.bytes / 1048576.0;
  fs::remove_all(scratch());
}

// The modes as the command line runs them.
void BM_NoUnpack(benchmark::State& state) { extract(state, {.unpack = false, .pack = false, .raw_fs = true}); }
void BM_Full(benchmark::State& state) { extract(state, {.unpack = true, .pack = false, .raw_fs = true}); }
void BM_Pack(benchmark::State& state) { extract(state, {.unpack = true, .pack = true, .raw_fs = false}); }

BENCHMARK(BM_BaselinePlainWrites)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK(BM_NoUnpack)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK(BM_Full)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK(BM_PlainWritesOfTheFullOutput)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK(BM_Pack)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

}  // namespace
