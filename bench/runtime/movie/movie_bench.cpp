// Movie conversion against the decoder alone, on 200 pictures of 256×192
// (the decoder benchmark's video): pictures per second. The conversion
// decodes on two threads (the luma on one, the chroma on the other) and
// converts and writes in parallel, so that it can pass the decoder's own
// speed. Each stage of the writers is also measured alone, on one thread:
// colour conversion, PNG encoding (from RGBA, and from the decoded planes as
// the writers do it), and the file writes.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <tbb/global_control.h>

#include "core/file.hpp"
#include "runtime/movie/convert.hpp"
#include "runtime/movie/frame_png.hpp"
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

// The decoded pictures, kept.
std::vector<lumo::movie::YuvPicture> pictures() {
  const auto file = clip_file();
  auto source = lumo::movie::ModsSource::open(file).value();
  std::vector<lumo::movie::YuvPicture> out(PICTURES);
  for (auto& p : out) source.next(p).value();
  return out;
}

std::vector<std::vector<std::uint8_t>> rgba_pictures() {
  std::vector<std::vector<std::uint8_t>> out;
  for (const auto& p : pictures()) out.push_back(lumo::movie::yuv_to_rgba(p));
  return out;
}

void BM_MovieYuvToRgba256x192(benchmark::State& state) {
  const auto all = pictures();
  std::vector<std::uint8_t> rgba;
  for (auto _ : state)
    for (const auto& p : all) {
      lumo::movie::yuv_to_rgba_into(p, rgba);
      benchmark::DoNotOptimize(rgba.data());
    }
  rate(state);
}
BENCHMARK(BM_MovieYuvToRgba256x192)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same pictures read as BT.601, the other colour mode.
void BM_MovieBt601ToRgba256x192(benchmark::State& state) {
  auto all = pictures();
  for (auto& p : all) p.ycgco = false;
  std::vector<std::uint8_t> rgba;
  for (auto _ : state)
    for (const auto& p : all) {
      lumo::movie::yuv_to_rgba_into(p, rgba);
      benchmark::DoNotOptimize(rgba.data());
    }
  rate(state);
}
BENCHMARK(BM_MovieBt601ToRgba256x192)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MovieFramePng256x192(benchmark::State& state) {
  const auto all = rgba_pictures();
  lumo::movie::FramePngEncoder encoder;
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const auto& rgba : all) {
      const auto png = encoder.encode(lumo::test::CLIP_WIDTH, lumo::test::CLIP_HEIGHT, rgba).value();
      bytes += png.size();
      benchmark::DoNotOptimize(png.data());
    }
  }
  rate(state);
  state.counters["bytes/picture"] = static_cast<double>(bytes) / PICTURES;
}
BENCHMARK(BM_MovieFramePng256x192)->Unit(benchmark::kMillisecond)->UseRealTime();

// The writers' work on a picture as the conversion does it: from the decoded
// planes, each row converted and filtered in turn, then coded.
void BM_MovieEncodePicture256x192(benchmark::State& state) {
  const auto all = pictures();
  lumo::movie::FramePngEncoder encoder;
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const auto& p : all) {
      const auto png = lumo::movie::encode_picture(p, encoder).value();
      bytes += png.size();
      benchmark::DoNotOptimize(png.data());
    }
  }
  rate(state);
  state.counters["bytes/picture"] = static_cast<double>(bytes) / PICTURES;
}
BENCHMARK(BM_MovieEncodePicture256x192)->Unit(benchmark::kMillisecond)->UseRealTime();

// The files of the frames, written one after the other into a fresh folder.
void BM_MovieWriteFrames256x192(benchmark::State& state) {
  const auto all = rgba_pictures();
  lumo::movie::FramePngEncoder encoder;
  std::vector<std::vector<std::uint8_t>> files;
  for (const auto& rgba : all) {
    const auto png = encoder.encode(lumo::test::CLIP_WIDTH, lumo::test::CLIP_HEIGHT, rgba).value();
    files.emplace_back(png.begin(), png.end());
  }
  const lumo::test::TempDir dir;
  int round = 0;
  for (auto _ : state) {
    const auto folder = dir / std::to_string(round++);
    std::filesystem::create_directories(folder);
    for (std::size_t i = 0; i < files.size(); ++i)
      if (!lumo::core::write_plain_file(folder / lumo::movie::frame_file_name(i + 1), files[i])) {
        state.SkipWithError("a write failed");
        return;
      }
    state.PauseTiming();
    std::filesystem::remove_all(folder);
    state.ResumeTiming();
  }
  rate(state);
}
BENCHMARK(BM_MovieWriteFrames256x192)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each round converts into a fresh folder, as the launcher's first conversion
// does; the folder is removed outside the timing, so that the removal of an
// earlier conversion (a reimport's cost, not the conversion's) is not counted.
//
// The pool is limited to the argument's number of threads (the two decoding
// threads and the writers). On a shared machine the wall time follows the
// share of the processors the process gets, so the CPU time is given too:
// "cpu_us/picture", all threads, user and system; "decoder_us/picture",
// the wall time of the source's calls alone (on the thread that every
// picture waits for: the luma's decoding, then the wait for the chroma), and
// "handoff_us/picture", that thread's time between its calls; "start_us", the time before the first call, and
// "tail_us", the time after the last one, per conversion. On n free cores the conversion makes about min(1 /
// decoder_us, n / cpu_us) pictures a second ("pictures/s_8_cores" for n = 8, to compare with the decoder's own rate).
double process_cpu_seconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec);
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The decoder as the conversion drives it, with the time of its calls. The
// clock is read through the vDSO (a thread CPU clock costs a system call,
// which would slow down the thread measured).
class TimedSource final : public lumo::movie::FrameSource {
 public:
  using Clock = std::chrono::steady_clock;
  explicit TimedSource(lumo::movie::ModsSource source) : source_(std::move(source)) {}
  std::uint32_t rate() const override { return source_.rate(); }
  std::size_t count() const override { return source_.count(); }
  bool use_second_thread(SpareWork spare) override { return source_.use_second_thread(std::move(spare)); }
  void end_spare_work() override { source_.end_spare_work(); }
  lumo::core::Result<bool> next(lumo::movie::YuvPicture& out) override {
    const auto called = Clock::now();
    if (returned)
      between += seconds_between(*returned, called);
    else
      first = called;
    auto more = source_.next(out);
    returned = Clock::now();
    seconds += seconds_between(called, *returned);
    return more;
  }
  static double seconds_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
  }
  // The decoder's calls.
  double seconds = 0.0;
  // The decoding thread's wall time between two pictures: taking a free
  // buffer (or writing a picture itself while none is free) and handing the
  // picture on.
  double between = 0.0;
  std::optional<Clock::time_point> first;
  std::optional<Clock::time_point> returned;

 private:
  lumo::movie::ModsSource source_;
};

void BM_MovieConvert256x192(benchmark::State& state) {
  const tbb::global_control threads(tbb::global_control::max_allowed_parallelism,
                                    static_cast<std::size_t>(state.range(0)));
  const auto file = clip_file();
  const lumo::test::TempDir dir;
  int round = 0;
  double cpu = 0.0;
  double decoder = 0.0;
  double handoff = 0.0;
  double start = 0.0;
  double tail = 0.0;
  for (auto _ : state) {
    const auto folder = dir / std::to_string(round++);
    const double cpu_start = process_cpu_seconds();
    TimedSource source(lumo::movie::ModsSource::open(file).value());
    const auto started = TimedSource::Clock::now();
    const auto stats = lumo::movie::convert_movie(source, folder);
    const auto ended = TimedSource::Clock::now();
    if (!stats || !source.first) {
      state.SkipWithError("the conversion failed");
      return;
    }
    decoder += source.seconds;
    handoff += source.between;
    start += TimedSource::seconds_between(started, *source.first);
    tail += TimedSource::seconds_between(*source.returned, ended);
    cpu += process_cpu_seconds() - cpu_start;
    state.PauseTiming();
    std::filesystem::remove_all(folder);
    state.ResumeTiming();
  }
  rate(state);
  const double pictures = static_cast<double>(state.iterations()) * PICTURES;
  const double cpu_us = 1e6 * cpu / pictures;
  const double decoder_us = 1e6 * decoder / pictures;
  state.counters["cpu_us/picture"] = cpu_us;
  state.counters["decoder_us/picture"] = decoder_us;
  state.counters["handoff_us/picture"] = 1e6 * handoff / pictures;
  const double rounds = static_cast<double>(state.iterations());
  state.counters["start_us"] = 1e6 * start / rounds;
  state.counters["tail_us"] = 1e6 * tail / rounds;
  state.counters["pictures/s_8_cores"] = std::min(1e6 / std::max(decoder_us, 1e-3), 8e6 / std::max(cpu_us, 1e-3));
}
BENCHMARK(BM_MovieConvert256x192)->Arg(4)->Arg(8)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
