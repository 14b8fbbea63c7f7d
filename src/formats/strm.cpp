/*
 * Decodes a recorded stream into one list of 16-bit samples per channel and provides the ADPCM
 * block decoder, which the wave parser uses as well. parse checks the header, reserves room,
 * appends the blocks in file order through append_block, trims the lists to the declared total and
 * only then judges the loop start. samples turns the result into stereo pairs.
 */
#include "formats/strm.hpp"

#include <algorithm>
#include <array>

#include "core/try.hpp"

namespace lumo::formats {
namespace {

// Step sizes for indices 0 to 88. The start index and the updated one are both limited to this
// range, so the table's length and those limits must change together.
constexpr std::array<std::int32_t, 89> STEP_TABLE = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Indexed by the low three bits of a code: 0 to 3 move towards smaller steps, 4 to 7 towards
// larger ones.
constexpr std::array<std::int32_t, 8> INDEX_TABLE = {-1, -1, -1, -1, 2, 4, 6, 8};

void append_pcm8(Bytes block, std::vector<std::int16_t>& out) {
  // The signed byte becomes the high byte of the sample: 0x80 gives -32768, 0x7F gives 32512.
  for (const std::uint8_t b : block) out.push_back(static_cast<std::int16_t>(static_cast<std::int8_t>(b) * 256));
}

void append_pcm16(Bytes block, std::vector<std::int16_t>& out) {
  // An odd last byte is dropped.
  for (std::size_t i = 0; i + 1 < block.size(); i += 2) {
    out.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(block[i] | (block[i + 1] << 8))));
  }
}

void append_block(Coding coding, Bytes block, std::vector<std::int16_t>& out) {
  switch (coding) {
    case Coding::Pcm8: append_pcm8(block, out); break;
    case Coding::Pcm16: append_pcm16(block, out); break;
    case Coding::Adpcm: decode_adpcm_into(block, out); break;
  }
}

// Samples a block of `size` bytes can give at most, whatever its coding.
std::uint64_t samples_per_block(Coding coding, std::uint64_t size) {
  switch (coding) {
    case Coding::Pcm8: return size;
    case Coding::Pcm16: return size / 2;
    // The four header bytes give no sample and the others two each: 12 bytes give 16.
    case Coding::Adpcm: return size > 4 ? 2 * (size - 4) : 0;
  }
  return 0;
}

}  // namespace

void decode_adpcm_into(Bytes block, std::vector<std::int16_t>& out) {
  if (block.size() <= 4) return;
  std::int32_t predictor = static_cast<std::int16_t>(static_cast<std::uint16_t>(block[0] | (block[1] << 8)));
  // The header byte can hold up to 255, which would index past the end of STEP_TABLE.
  std::int32_t index = std::min<std::int32_t>(block[2], 88);
  const auto step_code = [&](std::uint32_t code) {
    const std::int32_t step = STEP_TABLE[static_cast<std::size_t>(index)];
    // Each shift truncates by itself, so folding the sum into one multiplication would change the
    // samples. Step 7 with code 7 gives 0 + 7 + 3 + 1 = 11; the index then goes from 0 to 8, which
    // makes the next step 16.
    std::int32_t diff = step >> 3;
    if (code & 4) diff += step;
    if (code & 2) diff += step >> 1;
    if (code & 1) diff += step >> 2;
    // The handheld clamps the low end at -32767, not -32768.
    if (code & 8) {
      predictor = std::max(predictor - diff, -32767);
    } else {
      predictor = std::min(predictor + diff, 32767);
    }
    index = std::clamp(index + INDEX_TABLE[code & 7], 0, 88);
    out.push_back(static_cast<std::int16_t>(predictor));
  };
  for (std::size_t i = 4; i < block.size(); ++i) {
    step_code(block[i] & 0x0Fu);
    step_code(block[i] >> 4);
  }
}

std::vector<std::int16_t> decode_adpcm(Bytes block) {
  std::vector<std::int16_t> out;
  if (block.size() > 4) out.reserve(2 * (block.size() - 4));
  decode_adpcm_into(block, out);
  return out;
}

Read<Strm> Strm::parse(Bytes data) {
  const std::uint64_t length = data.size();
  if (length < 4 || data[0] != 'S' || data[1] != 'T' || data[2] != 'R' || data[3] != 'M') {
    return invalid("STRM : signature absente");
  }
  LUMO_TRY_ASSIGN(const std::uint64_t head, read_u16(data, 12));
  // The four tag bytes must be known to lie inside the data before they are indexed below.
  if (!core::fits(head, 4, length)) return out_of_bounds(head, 4, length);
  if (data[head] != 'H' || data[head + 1] != 'E' || data[head + 2] != 'A' || data[head + 3] != 'D') {
    return invalid("STRM : bloc HEAD absent");
  }
  LUMO_TRY_ASSIGN(const std::uint8_t coding, read_u8(data, head + 8));
  LUMO_TRY_ASSIGN(const std::uint8_t loop_flag, read_u8(data, head + 9));
  LUMO_TRY_ASSIGN(const std::uint8_t channel_count, read_u8(data, head + 10));
  LUMO_TRY_ASSIGN(const std::uint16_t rate, read_u16(data, head + 12));
  LUMO_TRY_ASSIGN(const std::uint32_t loop_start, read_u32(data, head + 16));
  LUMO_TRY_ASSIGN(const std::uint32_t total, read_u32(data, head + 20));
  LUMO_TRY_ASSIGN(const std::uint32_t data_offset, read_u32(data, head + 24));
  LUMO_TRY_ASSIGN(const std::uint32_t block_count, read_u32(data, head + 28));
  LUMO_TRY_ASSIGN(const std::uint32_t block_size, read_u32(data, head + 32));
  LUMO_TRY_ASSIGN(const std::uint32_t last_size, read_u32(data, head + 40));
  // Later code depends on both tests: with no channels the reserve below would divide by zero and
  // channels[0] would not exist, and a coding of 3 or more matches no Coding value.
  if (channel_count == 0 || coding >= 3) return invalid("STRM : {} canaux, codage {}", channel_count, coding);

  const auto kind = static_cast<Coding>(coding);
  Strm out;
  out.rate = rate;
  out.coding = coding;
  out.channels.resize(channel_count);
  if (block_count > 0) {
    // Room for what the bytes present can hold, never more than the declared total.
    const std::uint64_t available = data_offset < length ? length - data_offset : 0;
    const std::uint64_t bound = std::min<std::uint64_t>(total, samples_per_block(kind, available / channel_count));
    for (auto& channel : out.channels) channel.reserve(static_cast<std::size_t>(bound));
  }

  std::uint64_t p = data_offset;
  std::uint32_t first = 0;
  if (block_size == 0 && block_count > 1) {
    // Every block but the last is empty: only the first of them can fail, and
    // only when the data offset itself lies past the end.
    if (p > length) return out_of_bounds(p, 0, length);
    // Going straight to the last block keeps a huge block count from looping through empty reads.
    first = block_count - 1;
  }
  for (std::uint32_t b = first; b < block_count; ++b) {
    const std::uint64_t size = b + 1 == block_count ? last_size : block_size;
    // Channels form the inner loop because block b of every channel comes before block b + 1 of
    // the first. A block that does not fit in the data fails the whole parse.
    for (auto& channel : out.channels) {
      LUMO_TRY_ASSIGN(const Bytes block, read_bytes(data, p, size));
      append_block(kind, block, channel);
      p += size;
    }
  }
  for (auto& channel : out.channels) {
    // The blocks may decode to more samples than declared; a shorter channel is left short, not
    // padded.
    if (channel.size() > total) channel.resize(total);
  }
  // The declared total may promise more than the blocks hold: a loop start
  // past the decoded samples would send the caller outside them. Every
  // channel decodes the same block sizes, so they all have one length.
  if (loop_flag != 0 && loop_start < total && loop_start < out.channels[0].size()) out.loop_start = loop_start;
  return out;
}

std::vector<std::int16_t> Strm::samples() const {
  std::vector<std::int16_t> out;
  // A Strm not filled by parse may have no channels, and channels[0] below needs one.
  if (channels.empty()) return out;
  const auto& left = channels[0];
  const auto& right = channels.size() > 1 ? channels[1] : channels[0];
  const std::size_t n = std::min(left.size(), right.size());
  out.resize(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    out[2 * i] = left[i];
    out[2 * i + 1] = right[i];
  }
  return out;
}

}  // namespace lumo::formats
