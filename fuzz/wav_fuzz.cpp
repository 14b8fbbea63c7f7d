// Any bytes as a movie's sound track: the WAV reader gives 16-bit stereo
// frames at a rate that is not 0, or its error, and the stream that plays
// them gives finite samples and ends.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/support/seeds.hpp"
#include "runtime/audio/mixer.hpp"
#include "runtime/audio/streams.hpp"
#include "runtime/movie/wav.hpp"
#include "support/wav_writer.hpp"

LUMO_FUZZ_SEEDS([] {
  using lumo::test::wav_file;
  return std::vector<std::vector<std::uint8_t>>{wav_file(8000, 1, 8, {128, 255, 0, 7}),
                                                wav_file(48000, 2, 16, {0x01, 0x00, 0xFF, 0xFF, 0x34, 0x12, 9, 9}),
                                                wav_file(1, 2, 16, {0, 0x80, 0xFF, 0x7F})};
})

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto pcm = lumo::movie::decode_wav({data, size});
  if (!pcm) return 0;
  if (pcm->rate == 0 || pcm->samples.size() % 2 != 0 || pcm->samples.size() > 2 * size) std::abort();
  // A few blocks of what the mixer asks, at its rate.
  lumo::audio::PcmStream stream(std::move(pcm->samples), pcm->rate, 48000, 1.0F, lumo::audio::command_cell());
  std::vector<float> block(2 * 256);
  for (int i = 0; i < 8; ++i) {
    const std::size_t frames = stream.render(block);
    if (frames > 256) std::abort();
    for (std::size_t k = 0; k < 2 * frames; ++k)
      if (!std::isfinite(block[k]) || std::abs(block[k]) > 1.0F) std::abort();
    if (frames < 256) break;
  }
  return 0;
}
