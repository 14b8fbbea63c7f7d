#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "formats/seq_player.hpp"
#include "runtime/audio/mixer.hpp"
#include "runtime/audio/streams.hpp"
#include "support/sound_writers.hpp"

namespace {

constexpr std::uint32_t RATE = 48000;
constexpr std::size_t BLOCK_FRAMES = RATE / 100;  // 10 ms

// What the audio callback costs for one 10 ms block while the game plays a
// busy score with 16 voices, a decoded stream and `effects` sound effects,
// each a sequence of its own: the work the device thread must finish well
// within the block's 10 ms.
void BM_AudioCallbackTenMilliseconds(benchmark::State& state) {
  const auto effects = static_cast<std::size_t>(state.range(0));
  const auto kit = lumo::test::player_kit();
  const auto code = std::make_shared<const std::vector<std::uint8_t>>(lumo::test::busy_sequence());
  lumo::audio::Mixer mixer(RATE);
  const auto sequence = [&] {
    return std::make_unique<lumo::audio::Stream>(
        lumo::formats::SeqPlayer::create(kit.instruments, kit.waves, code, 0, RATE, 127, 0),
        lumo::audio::command_cell());
  };
  mixer.play(sequence(), 0.8f);
  // 60 s of stream: longer than the 5000 blocks (50 s) measured.
  std::vector<std::int16_t> pcm(2 * 32728 * 60);
  for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<std::int16_t>((i * 7919) % 20000 - 10000);
  mixer.play(std::make_unique<lumo::audio::PcmStream>(pcm, 32728, RATE, 0.5f, lumo::audio::command_cell()), 0.8f);
  for (std::size_t e = 0; e < effects; ++e) mixer.play(sequence(), 0.5f);
  std::vector<float> block(2 * BLOCK_FRAMES);
  for (auto _ : state) {
    mixer.pull(block);
    benchmark::DoNotOptimize(block.data());
  }
  state.counters["blocks_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AudioCallbackTenMilliseconds)->Arg(0)->Arg(12)->Iterations(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
