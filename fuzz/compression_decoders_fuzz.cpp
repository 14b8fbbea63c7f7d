// Any bytes: each decoder gives exactly what a plain byte-by-byte (for
// Huffman, bit-by-bit) decoding gives, the same bytes and `consumed` or the
// same error. The first two bytes choose the declared size, the third the
// codec; the rest is the payload.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/try.hpp"
#include "formats/compression/compression.hpp"
#include "fuzz/support/seeds.hpp"
#include "support/compression_writer.hpp"

namespace {

using namespace lumo::formats;

using compression::Decoded;

// Decodes both LZ variants. Each flag byte governs up to eight items, highest bit first: 0 is a
// literal byte, 1 a back reference. Flags left over once size is reached are ignored, and consumed
// ends after the last item used.
Read<Decoded> plain_lz(Bytes in, std::uint32_t size, bool lz11) {
  Decoded out;
  std::uint64_t p = 0;
  const std::uint64_t n = in.size();
  while (out.bytes.size() < size) {
    LUMO_TRY_ASSIGN(const std::uint8_t flags, read_u8(in, p));
    ++p;
    for (int bit = 7; bit >= 0 && out.bytes.size() < size; --bit) {
      if (((flags >> bit) & 1) == 0) {
        LUMO_TRY_ASSIGN(const std::uint8_t b, read_u8(in, p));
        ++p;
        out.bytes.push_back(b);
        continue;
      }
      std::uint64_t length = 0;
      std::uint64_t distance = 0;
      if (!lz11) {
        LUMO_TRY_ASSIGN(const std::uint8_t b0, read_u8(in, p));
        LUMO_TRY_ASSIGN(const std::uint8_t b1, read_u8(in, p + 1));
        p += 2;
        // Bytes 0x21 0x04 give length 2 + 3 = 5 and distance 0x104 + 1 = 261. The added 1 makes
        // distance 0 impossible.
        length = (b0 >> 4) + 3u;
        distance = ((b0 & 0x0Fu) << 8 | b1) + 1;
      } else {
        // The first two bytes are checked as a pair, so the error names position p and length 2
        // even when one of them is there. Errors are compared with the decoder's, so this shape
        // matters.
        if (p + 2 > n) return out_of_bounds(p, 2, n);
        const std::uint64_t b0 = in[p];
        const std::uint64_t b1 = in[p + 1];
        if ((b0 >> 4) == 0) {
          LUMO_TRY_ASSIGN(const std::uint8_t b2, read_u8(in, p + 2));
          p += 3;
          // The three forms cover adjoining lengths: 3 to 16 in two bytes, 17 to 272 here in
          // three, and 273 to 65808 in four.
          length = ((b0 & 0x0F) << 4 | b1 >> 4) + 0x11;
          distance = ((b1 & 0x0F) << 8 | b2) + 1;
        } else if ((b0 >> 4) == 1) {
          if (p + 4 > n) return out_of_bounds(p + 2, 2, n);
          const std::uint64_t b2 = in[p + 2];
          const std::uint64_t b3 = in[p + 3];
          p += 4;
          length = ((b0 & 0x0F) << 12 | b1 << 4 | b2 >> 4) + 0x111;
          distance = ((b2 & 0x0F) << 8 | b3) + 1;
        } else {
          p += 2;
          length = (b0 >> 4) + 1;
          distance = ((b0 & 0x0F) << 8 | b1) + 1;
        }
      }
      // Must precede the copy, whose index would otherwise wrap below zero. The message is part of
      // the comparison too, so its text has to stay equal to the decoder's.
      if (distance > out.bytes.size()) {
        return invalid("LZ : référence {} octets en arrière, seulement {} écrits", distance, out.bytes.size());
      }
      // Copies one byte at a time because the source may overlap what is being written: distance 1
      // and length 5 repeat the last byte five times. A reference that runs past size is cut
      // short, not refused.
      for (std::uint64_t k = 0; k < length && out.bytes.size() < size; ++k) {
        out.bytes.push_back(out.bytes[out.bytes.size() - distance]);
      }
    }
  }
  out.consumed = p;
  return out;
}

Read<Decoded> plain_rle(Bytes in, std::uint32_t size) {
  Decoded out;
  // Nothing is read for an empty output, so even an empty input succeeds with consumed at 0.
  if (size == 0) return out;
  std::uint64_t p = 0;
  while (true) {
    LUMO_TRY_ASSIGN(const std::uint8_t f, read_u8(in, p));
    if ((f & 0x80) != 0) {
      LUMO_TRY_ASSIGN(const std::uint8_t b, read_u8(in, p + 1));
      // A repeat run is at least 3 long: 0x80 gives 3 copies and 0xFF gives 130.
      for (int k = 0; k < (f & 0x7F) + 3 && out.bytes.size() < size; ++k) out.bytes.push_back(b);
      p += 2;
    } else {
      // The whole literal run must be present, even the part beyond size. With f = 4, five bytes
      // are copied and p moves by 6; any excess is trimmed below, yet still counts as consumed.
      if (!lumo::core::fits(p + 1, f + 1u, in.size())) return out_of_bounds(p + 1, f + 1u, in.size());
      for (int k = 0; k <= f; ++k) out.bytes.push_back(in[p + 1 + static_cast<std::uint64_t>(k)]);
      p += f + 2u;
    }
    if (out.bytes.size() >= size) {
      out.bytes.resize(size);
      out.consumed = p;
      return out;
    }
  }
}

Read<Decoded> plain_huffman(Bytes in, std::uint32_t size, int bits) {
  if (in.empty()) return out_of_bounds(0, 1, 0);
  // The first byte gives the tree's length, itself included: 3 means 8 bytes, with the bit stream
  // starting at offset 8. A cut-off tree is refused even when size is 0.
  const std::uint64_t t = 2 * static_cast<std::uint64_t>(in[0]) + 2;
  if (t > in.size()) return out_of_bounds(0, t, in.size());
  Decoded out{{}, t};
  if (size == 0) return out;
  std::uint64_t pos = t;
  std::uint32_t word = 0;
  int left = 0;
  // The root is at 1, since byte 0 holds the tree's length.
  std::uint64_t node = 1;
  int nibbles = 0;
  std::uint8_t low = 0;
  while (out.bytes.size() < size) {
    if (left == 0) {
      // A new word is fetched only when another bit is needed, so consumed grows by 4 at a time.
      // This read comes before the node check, so when both would fail, the end of the stream is
      // the error reported.
      LUMO_TRY_ASSIGN(word, read_u32(in, pos));
      pos += 4;
      left = 32;
    }
    const std::uint64_t b = (word >> --left) & 1;
    if (node >= t) return out_of_bounds(node, 1, t);
    const std::uint8_t v = in[node];
    // Children sit in pairs at an even offset. From node 5 with v = 0x03 and bit 1: 4 + 6 + 2 + 1
    // = 13.
    const std::uint64_t child = (node & ~std::uint64_t{1}) + (v & 0x3Fu) * 2u + 2 + b;
    // Bit 0x80 marks the child for 0 as a symbol, 0x40 the child for 1. Without the mark, the
    // child becomes the next node, and its range is checked only when the next bit is taken.
    if ((v & (b != 0 ? 0x40 : 0x80)) == 0) {
      node = child;
      continue;
    }
    if (child >= t) return out_of_bounds(child, 1, t);
    node = 1;
    const std::uint8_t symbol = in[child];
    if (bits == 8) {
      // At 8 bits each symbol is a byte. At 4 bits two symbols make one, low half first: 0x4 then
      // 0x1 gives 0x14.
      out.bytes.push_back(symbol);
    } else if (nibbles++ % 2 == 0) {
      low = symbol & 0x0F;
    } else {
      out.bytes.push_back(static_cast<std::uint8_t>(low | (symbol & 0x0F) << 4));
    }
  }
  out.consumed = pos;
  return out;
}

std::vector<std::vector<std::uint8_t>> seeds() {
  std::vector<std::vector<std::uint8_t>> out;
  const std::vector<std::uint8_t> data = lumo::test::sample_text(500);
  for (std::uint8_t codec = 0; codec < 5; ++codec) {
    // 0xF4, 0x01 is 500 in little-endian order, the length asked of sample_text above; the two
    // must change together. The third byte must follow the numbering of the switch below.
    std::vector<std::uint8_t> seed = {0xF4, 0x01, codec};
    const auto payload = codec == 0   ? lumo::test::encode_lz10(data)
                         : codec == 1 ? lumo::test::encode_lz11(data)
                         : codec == 2 ? lumo::test::encode_huffman(data, 4)
                         : codec == 3 ? lumo::test::encode_huffman(data, 8)
                                      : lumo::test::encode_rle(data);
    seed.insert(seed.end(), payload.begin(), payload.end());
    out.push_back(seed);
  }
  return out;
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  // Two bytes limit the declared size to 65535, which also bounds the output of each run.
  const std::uint32_t declared = static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8;
  const Bytes payload(data + 3, size - 3);
  Read<Decoded> got;
  Read<Decoded> want;
  switch (data[2] % 5) {
    case 0:
      got = compression::decompress_lz10(payload, declared);
      want = plain_lz(payload, declared, false);
      break;
    case 1:
      got = compression::decompress_lz11(payload, declared);
      want = plain_lz(payload, declared, true);
      break;
    case 2:
      got = compression::decompress_huffman(payload, declared, 4);
      want = plain_huffman(payload, declared, 4);
      break;
    case 3:
      got = compression::decompress_huffman(payload, declared, 8);
      want = plain_huffman(payload, declared, 8);
      break;
    default:
      got = compression::decompress_rle(payload, declared);
      want = plain_rle(payload, declared);
      break;
  }
  if (got.has_value() != want.has_value()) std::abort();
  if (!got) {
    // A refusal must match in full, not merely occur, so a change to a decoder's error or to the
    // order of its checks needs the same change in the plain version.
    if (got.error() != want.error()) std::abort();
    return 0;
  }
  if (got->bytes != want->bytes || got->consumed != want->consumed) std::abort();
  return 0;
}
