// Any bytes: the Huffman decoder gives exactly what a plain bit-by-bit walk of
// the tree gives, the same bytes and `consumed` or the same error. The first
// two bytes choose the declared size, the third the symbol width.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats/compression/compression.hpp"
#include "support/compression_writer.hpp"
#include "support/seeds.hpp"

namespace {

using namespace lumo::formats;

// The reference decoder. Its errors are compared too, so its checks must keep their order and
// their arguments, not just refuse the same inputs.
Read<compression::Decoded> walk(Bytes in, std::uint32_t size, int bits) {
  if (in.empty()) return out_of_bounds(0, 1, 0);
  // Length of the tree with its leading size byte, and so where the bit stream starts: a first
  // byte of 3 gives 8.
  const std::uint64_t t = 2 * static_cast<std::uint64_t>(in[0]) + 2;
  if (t > in.size()) return out_of_bounds(0, t, in.size());
  compression::Decoded out{{}, t};
  // An empty output reads no word, so only the tree counts as consumed.
  if (size == 0) return out;
  std::uint64_t pos = t;
  std::uint32_t word = 0;
  int left = 0;
  std::uint64_t node = 1;
  int nibbles = 0;
  std::uint8_t low = 0;
  while (out.bytes.size() < size) {
    // A word is read only when a bit is needed, so a cut stream fails only if the output is still
    // short by then.
    if (left == 0) {
      auto w = read_u32(in, pos);
      if (!w) return std::unexpected(w.error());
      word = *w;
      pos += 4;
      left = 32;
    }
    // Bits leave the word from the top, bit 31 first.
    const std::uint64_t b = (word >> --left) & 1;
    if (node >= t) return out_of_bounds(node, 1, t);
    const std::uint8_t v = in[node];
    // Children sit in pairs at even offsets: node 5 with low bits 1 and b = 1 leads to 4 + 2 + 2 +
    // 1 = 9.
    const std::uint64_t child = (node & ~std::uint64_t{1}) + (v & 0x3Fu) * 2u + 2 + b;
    // Bit 7 marks the 0 child as a leaf, bit 6 the 1 child. An inner child is range-checked on the
    // next turn, after any word read that turn needs.
    if ((v & (b != 0 ? 0x40 : 0x80)) == 0) {
      node = child;
      continue;
    }
    if (child >= t) return out_of_bounds(child, 1, t);
    node = 1;
    const std::uint8_t symbol = in[child];
    if (bits == 8) {
      out.bytes.push_back(symbol);
    } else if (nibbles++ % 2 == 0) {
      // The first nibble is the low half: 4 then 10 gives 0xA4.
      low = symbol & 0x0F;
    } else {
      out.bytes.push_back(static_cast<std::uint8_t>(low | (symbol & 0x0F) << 4));
    }
  }
  // Whole words count, even when bits of the last one are unused.
  out.consumed = pos;
  return out;
}

std::vector<std::vector<std::uint8_t>> seeds() {
  std::vector<std::vector<std::uint8_t>> out;
  for (const int bits : {4, 8}) {
    const std::vector<std::uint8_t> data = lumo::test::sample_text(500);
    std::vector<std::uint8_t> seed = {0xF4, 0x01, static_cast<std::uint8_t>(bits)};
    const auto payload = lumo::test::encode_huffman(data, bits);
    seed.insert(seed.end(), payload.begin(), payload.end());
    out.push_back(seed);
  }
  return out;
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  // Low byte first: F4 01 declares 500 bytes.
  const std::uint32_t declared = static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8;
  const int bits = (data[2] & 1) != 0 ? 8 : 4;
  const Bytes payload(data + 3, size - 3);
  const auto got = compression::decompress_huffman(payload, declared, bits);
  const auto want = walk(payload, declared, bits);
  if (got.has_value() != want.has_value()) std::abort();
  if (!got) {
    if (got.error() != want.error()) std::abort();
    return 0;
  }
  if (got->bytes != want->bytes || got->consumed != want->consumed) std::abort();
  return 0;
}
