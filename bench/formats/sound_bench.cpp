#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "formats/seq_player.hpp"
#include "formats/strm.hpp"
#include "support/sound_writers.hpp"

namespace {

constexpr std::uint32_t RATE = 32728;
constexpr std::uint32_t SECONDS = 600;
constexpr std::size_t BLOCK = 0x200;  // bytes per channel and block, header included

// A 10-minute stereo ADPCM stream of pseudo-random codes, in blocks of the
// usual size.
std::vector<std::uint8_t> ten_minute_stream() {
  lumo::test::StrmWriter s;
  s.coding = 2;
  s.rate = RATE;
  const std::size_t per_block = 2 * (BLOCK - 4);
  const std::size_t blocks = (std::size_t{RATE} * SECONDS + per_block - 1) / per_block;
  std::uint32_t state = 1;
  s.blocks.resize(2);
  for (auto& channel : s.blocks) {
    channel.reserve(blocks);
    for (std::size_t b = 0; b < blocks; ++b) {
      std::vector<std::uint8_t> codes(per_block);
      for (auto& c : codes) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<std::uint8_t>(state >> 28);
      }
      channel.push_back(lumo::test::adpcm_block(0, 0, codes));
    }
  }
  s.total = RATE * SECONDS;
  return s.build();
}

// Decodes the stream and interleaves it as the audio output plays it; the
// counter gives seconds of sound decoded per second of work.
void BM_StrmAdpcmTenMinutesStereo(benchmark::State& state) {
  const std::vector<std::uint8_t> file = ten_minute_stream();
  for (auto _ : state) {
    auto strm = lumo::formats::Strm::parse(file);
    if (!strm) {
      state.SkipWithError(strm.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(strm->samples());
  }
  state.counters["x_real_time"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * SECONDS, benchmark::Counter::kIsRate);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
}
BENCHMARK(BM_StrmAdpcmTenMinutesStereo)->Unit(benchmark::kMillisecond);

// Renders 60 s of a score that keeps all 16 voices sounding (waves, square
// waves and noise with modulation and sweeps), in the audio output's buffer
// size, on one core; the counter gives seconds of sound per second of work.
void BM_SeqPlayerSixteenVoicesSixtySeconds(benchmark::State& state) {
  constexpr std::size_t SECONDS_PLAYED = 60;
  constexpr std::size_t BUFFER = 2048;  // floats: 1024 pairs
  const auto kit = lumo::test::player_kit();
  const auto code = std::make_shared<const std::vector<std::uint8_t>>(lumo::test::busy_sequence());
  std::vector<float> buffer(BUFFER);
  std::size_t voices = 0;
  for (auto _ : state) {
    auto player =
        lumo::formats::SeqPlayer::create(kit.instruments, kit.waves, code, 0, lumo::formats::OUTPUT_RATE, 127, 0);
    for (std::size_t pairs = 0; pairs < SECONDS_PLAYED * lumo::formats::OUTPUT_RATE; pairs += BUFFER / 2) {
      player.render(buffer);
      voices += player.voices.size();
      benchmark::DoNotOptimize(buffer.data());
    }
  }
  const double buffers = static_cast<double>(state.iterations()) *
                         std::ceil(static_cast<double>(SECONDS_PLAYED * lumo::formats::OUTPUT_RATE) / (BUFFER / 2));
  state.counters["x_real_time"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * SECONDS_PLAYED, benchmark::Counter::kIsRate);
  state.counters["mean_voices"] = static_cast<double>(voices) / buffers;
}
BENCHMARK(BM_SeqPlayerSixteenVoicesSixtySeconds)->Unit(benchmark::kMillisecond);

}  // namespace
