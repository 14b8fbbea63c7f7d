#include "formats/swav.hpp"

#include <algorithm>

#include "core/try.hpp"
#include "formats/strm.hpp"

namespace lumo::formats::swav {

Read<Wave> parse(Bytes swar, std::uint64_t pos) {
  const std::uint64_t length = swar.size();
  LUMO_TRY_ASSIGN(const std::uint8_t format, read_u8(swar, pos));
  LUMO_TRY_ASSIGN(const std::uint8_t loop_flag, read_u8(swar, pos + 1));
  LUMO_TRY_ASSIGN(const std::uint16_t sample_rate, read_u16(swar, pos + 2));
  LUMO_TRY_ASSIGN(const std::uint16_t timer, read_u16(swar, pos + 4));
  LUMO_TRY_ASSIGN(const std::uint16_t loop_words, read_u16(swar, pos + 6));
  LUMO_TRY_ASSIGN(const std::uint32_t loop_length, read_u32(swar, pos + 8));

  // pos + 8 fits, so pos + 12 <= length + 4 and nothing here can wrap.
  const std::uint64_t start = std::min(pos + 12, length);
  const std::uint64_t declared = 4 * (std::uint64_t{loop_words} + loop_length);
  const std::uint64_t end = std::min(start + declared, length);
  const Bytes body = swar.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));

  Wave wave;
  std::uint32_t loop_sample = 0;
  switch (format) {
    case 0:
      wave.samples.reserve(body.size());
      for (const std::uint8_t b : body) {
        wave.samples.push_back(static_cast<std::int16_t>(static_cast<std::int8_t>(b) * 256));
      }
      loop_sample = std::uint32_t{loop_words} * 4;
      break;
    case 1:
      wave.samples.reserve(body.size() / 2);
      for (std::size_t i = 0; i + 1 < body.size(); i += 2) {
        wave.samples.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(body[i] | (body[i + 1] << 8))));
      }
      loop_sample = std::uint32_t{loop_words} * 2;
      break;
    case 2:
      // The first word of the data is the block header, so the loop start
      // counts from the first code after it.
      wave.samples = decode_adpcm(body);
      loop_sample = loop_words == 0 ? 0 : std::uint32_t{loop_words} * 8 - 8;
      break;
    default: return invalid("SWAV : format {} inconnu", format);
  }
  // An empty loop (loop start at or past the last sample) plays once.
  if (loop_flag != 0 && loop_sample < wave.samples.size()) wave.loop_start = loop_sample;
  if (timer != 0) {
    wave.rate = TIMER_CLOCK / timer;
  } else {
    wave.rate = sample_rate <= 1 ? 1.0 : static_cast<double>(sample_rate);
  }
  return wave;
}

}  // namespace lumo::formats::swav
