// Any bytes: `unwrap` and both header readers never fail unsafely, and an
// accepted layer is exactly what its header reader decodes, of the declared
// size.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats/compression/compression.hpp"
#include "formats/compression/nintendo.hpp"
#include "fuzz/support/seeds.hpp"
#include "support/compression_writer.hpp"

namespace {

using namespace lumo::formats;
using namespace lumo::formats::compression;

std::vector<std::vector<std::uint8_t>> seeds() {
  const std::vector<std::uint8_t> text = lumo::test::sample_text(300);
  // The content for corvan_file starts with GPC1 because unwrap is expected to accept such a layer
  // only around content that begins with G and has 1 as its fourth byte; the other layers carry
  // plain text.
  std::vector<std::uint8_t> gpc = {'G', 'P', 'C', '1'};
  const std::vector<std::uint8_t> binary = lumo::test::sample_binary(300);
  gpc.insert(gpc.end(), binary.begin(), binary.end());
  std::vector<std::vector<std::uint8_t>> out;
  for (const auto kind :
       {NintendoKind::Lz10, NintendoKind::Lz11, NintendoKind::Huffman4, NintendoKind::Huffman8, NintendoKind::Rle}) {
    out.push_back(lumo::test::nintendo_file(kind, text));
  }
  for (const auto method :
       {CorvanMethod::None, CorvanMethod::Lz10, CorvanMethod::Huffman4, CorvanMethod::Huffman8, CorvanMethod::Rle}) {
    out.push_back(lumo::test::corvan_file(method, gpc));
  }
  return out;
}

// The size a header announces (the reader has succeeded, so it is there).
std::uint64_t nintendo_size(Bytes data) {
  // The size is in the upper 24 bits of the first word: for 300 bytes they hold 0x00012C. A zero
  // there means that the next word holds the size, which is needed from 16777216 bytes up.
  const std::uint32_t short_size = read_u32(data, 0).value() >> 8;
  return short_size != 0 ? short_size : read_u32(data, 4).value();
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes in(data, size);
  const auto nintendo = decompress_nintendo(in);
  if (nintendo && nintendo->bytes.size() != nintendo_size(in)) std::abort();
  const auto corvan = decompress_corvanco(in);
  // Here the size starts at bit 3: 304 bytes are stored as 2432 plus whatever the low three bits
  // hold.
  if (corvan && corvan->bytes.size() != (read_u32(in, 0).value() >> 3)) std::abort();

  const auto layer = unwrap(in);
  if (!layer) return 0;
  if (const auto* kind = std::get_if<NintendoKind>(&layer->compression)) {
    // The header reader must have succeeded on the same input, with the same kind and bytes.
    // Presence is tested first, as the rest looks inside the result.
    if (!nintendo || nintendo->kind != *kind || nintendo->bytes != layer->bytes) std::abort();
  } else {
    // std::get throws if the variant holds anything else, which also ends the run as a failure.
    const auto method = std::get<CorvanMethod>(layer->compression);
    if (!corvan || corvan->method != method || corvan->bytes != layer->bytes) std::abort();
    // The length test has to come first for the indexing to be valid. Only the first and fourth
    // bytes are compared, so the two between them may be anything.
    if (layer->bytes.size() < 4 || layer->bytes[0] != 'G' || layer->bytes[3] != '1') std::abort();
  }
  return 0;
}
