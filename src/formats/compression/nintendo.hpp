// The Nintendo type-byte header in front of a compressed stream.
//
//   0  u8   type: 0x10 LZ10, 0x11 LZ11, 0x24 Huffman 4-bit, 0x28 Huffman 8-bit, 0x30 RLE
//   1  u24  decompressed size; 0 announces the extended header
//   4  u32  decompressed size (extended header only)
//   4 or 8  payload
#pragma once

#include <cstdint>
#include <vector>

#include "formats/bytes.hpp"
#include "formats/compression/compression.hpp"

namespace lumo::formats::compression {

struct NintendoDecoded {
  std::vector<std::uint8_t> bytes;
  std::uint64_t consumed = 0;  // payload bytes read by the decoder
  NintendoKind kind = NintendoKind::Lz10;
  std::uint64_t payload_len = 0;  // data length minus the header
};

// Reads the header and runs the decoder of its type on the rest of `data`.
// Header errors count offsets from the start of `data`, decoder errors from
// the start of the payload.
Read<NintendoDecoded> decompress_nintendo(Bytes data);
// The same, decoding into the memory of `storage` (see decompress_lz10): the
// result's bytes are that memory.
Read<NintendoDecoded> decompress_nintendo(Bytes data, std::vector<std::uint8_t>& storage);

}  // namespace lumo::formats::compression
