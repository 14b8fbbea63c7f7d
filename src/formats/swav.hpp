// SWAV waves, read from inside their SWAR wave archive.
//
// | Offset   | Width | Meaning                                              |
// |----------|-------|------------------------------------------------------|
// | pos + 0  | u8    | format: 0 PCM8, 1 PCM16, 2 IMA-ADPCM                 |
// | pos + 1  | u8    | loop flag (non-zero: loops)                          |
// | pos + 2  | u16   | sample rate in Hz                                    |
// | pos + 4  | u16   | timer (0: use the sample rate)                       |
// | pos + 6  | u16   | loop start, in 4-byte words                          |
// | pos + 8  | u32   | loop length, in 4-byte words                         |
// | pos + 12 | ...   | data, loop start + loop length words, cut at the end |
//
// The SWAR archive around them: "SWAR" at 0, u32 wave count at 56, u32 offset
// of each wave's header from 60.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "formats/bytes.hpp"

namespace lumo::formats {

// A decoded wave; immutable once built and shared by every player using it.
struct Wave {
  std::vector<std::int16_t> samples;
  // Where playback goes on after the last sample; always below the sample count.
  std::optional<std::uint32_t> loop_start;
  double rate = 1.0;
};

namespace swav {

// The hardware timer clock that a wave's timer divides.
inline constexpr double TIMER_CLOCK = 16756991.0;

// Decodes the wave whose header lies at `pos` of the whole SWAR file `swar`.
Read<Wave> parse(Bytes swar, std::uint64_t pos);

}  // namespace swav
}  // namespace lumo::formats
