// STRM streams: recorded sound cut into blocks, channels interleaved block by block.
//
// | Offset  | Width | Meaning                                                  |
// |---------|-------|----------------------------------------------------------|
// | 0       | 4     | "STRM"                                                   |
// | 12      | u16   | H, offset of the HEAD block                              |
// | H + 0   | 4     | "HEAD"                                                   |
// | H + 8   | u8    | coding: 0 PCM8, 1 PCM16, 2 IMA-ADPCM                     |
// | H + 9   | u8    | loop flag (non-zero: loops)                              |
// | H + 10  | u8    | channel count                                            |
// | H + 12  | u16   | sample rate in Hz                                        |
// | H + 16  | u32   | loop start, samples per channel                          |
// | H + 20  | u32   | total samples per channel                                |
// | H + 24  | u32   | offset of the first data block                           |
// | H + 28  | u32   | block count                                              |
// | H + 32  | u32   | block size per channel                                   |
// | H + 40  | u32   | size of the last block per channel                       |
//
// Data: block 0 of every channel in order, then block 1 of every channel, ...
// An ADPCM block starts with its own header: i16 predictor, u8 step index, one
// unused byte, then 4-bit codes, low nibble first.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "formats/bytes.hpp"

namespace lumo::formats {

enum class Coding : std::uint8_t { Pcm8 = 0, Pcm16 = 1, Adpcm = 2 };

struct Strm {
  // Present when the stream loops and the loop start lies inside the stream.
  std::optional<std::uint32_t> loop_start;
  // One list of samples per channel, in file order; none longer than the
  // declared total sample count.
  std::vector<std::vector<std::int16_t>> channels;
  std::uint16_t rate = 0;
  std::uint8_t coding = 0;

  // Decodes the whole stream.
  static Read<Strm> parse(Bytes data);

  // Left and right samples alternating, left first. A mono stream plays its
  // channel on both sides; channels past the second are ignored.
  std::vector<std::int16_t> samples() const;
};

// The handheld's IMA-ADPCM block: a 4-byte header then two codes per byte.
// Blocks of 4 bytes or fewer give nothing.
std::vector<std::int16_t> decode_adpcm(Bytes block);

// The same, appending to `out` (no allocation beyond the samples themselves).
void decode_adpcm_into(Bytes block, std::vector<std::int16_t>& out);

}  // namespace lumo::formats
