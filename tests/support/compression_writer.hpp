// Encoders for the handheld's compressions and for BLZ, to build round-trip
// fixtures in memory. They search real back-references (hash chains over the
// window), build real Huffman trees, and give the payload without a header
// unless the name says otherwise. Test tools: correct, reasonably compact,
// not tuned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "formats/compression/compression.hpp"

namespace lumo::test {

using ByteSpan = std::span<const std::uint8_t>;

std::vector<std::uint8_t> encode_lz10(ByteSpan data);
std::vector<std::uint8_t> encode_lz11(ByteSpan data);
// `bits` is 4 or 8. Data with fewer than two distinct symbols gets a two-leaf
// tree with an unused second symbol.
std::vector<std::uint8_t> encode_huffman(ByteSpan data, int bits);
std::vector<std::uint8_t> encode_rle(ByteSpan data);

// The Nintendo header (the extended form for a size of 0 or of 16 MiB and
// more) followed by the payload of `kind`.
std::vector<std::uint8_t> nintendo_file(formats::compression::NintendoKind kind, ByteSpan data);
// The maker's header followed by the payload of `method` (the data itself for
// `None`).
std::vector<std::uint8_t> corvan_file(formats::compression::CorvanMethod method, ByteSpan data);

// A BLZ block that decodes to `data`, keeping at least `plain` leading bytes
// stored as they are (more when the stream would overwrite itself while it is
// decoded in place). The footer is padded with 0xFF to a multiple of 4 bytes.
// Nothing when the data does not shrink.
std::optional<std::vector<std::uint8_t>> encode_blz(ByteSpan data, std::size_t plain = 0);

// Deterministic sample data: text-like (words from a small vocabulary),
// binary-like (little-endian records with slowly changing fields) and
// incompressible (a pseudo-random generator), each `size` bytes.
std::vector<std::uint8_t> sample_text(std::size_t size, std::uint32_t seed = 1);
std::vector<std::uint8_t> sample_binary(std::size_t size, std::uint32_t seed = 1);
std::vector<std::uint8_t> sample_noise(std::size_t size, std::uint32_t seed = 1);

}  // namespace lumo::test
