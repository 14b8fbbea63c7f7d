// WAV sound files as the movie player plays them: RIFF "WAVE" with a "fmt "
// chunk of integer PCM (8 or 16 bits, mono or stereo) and a "data" chunk.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/error.hpp"

namespace lumo::movie {

// 16-bit stereo samples, interleaved (left, right), at `rate` frames a second.
struct Pcm {
  std::vector<std::int16_t> samples;
  std::uint32_t rate = 0;
};

// Decodes a WAV file; mono is doubled into both channels and 8-bit samples
// widened. Chunks other than "fmt " and "data" are skipped. A data chunk
// longer than the file is cut at the file's end. Errors begin with "WAV : ".
core::Result<Pcm> decode_wav(std::span<const std::uint8_t> file);

}  // namespace lumo::movie
