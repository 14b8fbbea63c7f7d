// Any bytes as content: each test encoder's stream decodes back to it exactly,
// reading the whole stream, and so does a BLZ block when the data shrinks.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats/compression/blz.hpp"
#include "formats/compression/compression.hpp"
#include "fuzz/support/seeds.hpp"
#include "support/compression_writer.hpp"

namespace {

using namespace lumo::formats;
using namespace lumo::formats::compression;
using lumo::test::ByteSpan;

// The inputs here are plain content, not compressed streams, so samples of different kinds serve
// as they are.
std::vector<std::vector<std::uint8_t>> seeds() {
  return {lumo::test::sample_text(1000), lumo::test::sample_binary(1000), lumo::test::sample_noise(200)};
}

void expect_round_trip(const std::vector<std::uint8_t>& payload, const Read<Decoded>& decoded, ByteSpan data) {
  // Equal bytes are not enough: the decoder must also stop exactly at the end of the stream,
  // neither leaving encoder output unread nor counting past it.
  if (!decoded || decoded->consumed != payload.size()) std::abort();
  // This form of std::equal also compares the lengths, so a decoded prefix of the data does not
  // pass.
  if (!std::equal(decoded->bytes.begin(), decoded->bytes.end(), data.begin(), data.end())) std::abort();
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Contents of up to 65536 bytes are tried; longer ones are skipped, as each input goes through
  // all the encoders.
  if (size > (1u << 16)) return 0;
  const ByteSpan in(data, size);
  const auto n = static_cast<std::uint32_t>(size);
  auto payload = lumo::test::encode_lz10(in);
  // The stream does not carry its own size, so the decoder is told the original length.
  expect_round_trip(payload, decompress_lz10(payload, n), in);
  payload = lumo::test::encode_lz11(in);
  expect_round_trip(payload, decompress_lz11(payload, n), in);
  payload = lumo::test::encode_huffman(in, 4);
  expect_round_trip(payload, decompress_huffman(payload, n, 4), in);
  payload = lumo::test::encode_huffman(in, 8);
  expect_round_trip(payload, decompress_huffman(payload, n, 8), in);
  payload = lumo::test::encode_rle(in);
  expect_round_trip(payload, decompress_rle(payload, n), in);
  // The encoder may give no block, and that is not a failure. Once there is one, refusing to
  // decode it aborts.
  if (const auto block = lumo::test::encode_blz(in)) {
    const auto out = blz::decompress(*block);
    if (!out || !std::equal(out->begin(), out->end(), in.begin(), in.end())) std::abort();
  }
  return 0;
}
