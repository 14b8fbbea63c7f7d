// Backward LZ, decoded from the end of a block towards its start, in place.
//
// Footer, at the end of a block of L bytes (little-endian):
//   L-8  u24  C: compressed length, counted back from the end, footer included
//   L-5  u8   H: bytes at the end that hold no stream data (footer and padding)
//   L-4  u32  I: how much longer the output is than the block; 0 = not compressed
//
// Bytes [0, L-C) are stored plainly; the stream occupies [L-C, L-H) and is read
// backward; its output fills [L-C, L+I) from the top down. Tokens: a flag byte
// (bits 7 to 0), then per bit a literal (0) or a two-byte reference (1) whose
// byte at the higher address h and lower address l give the displacement
// (h & 0x0F) << 8 | l, plus 3, and the count (h >> 4) + 3.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/bytes.hpp"

namespace lumo::formats::blz {

// The decompressed block (L + I bytes), or a copy of the block when I is 0.
// The input is left untouched.
Read<std::vector<std::uint8_t>> decompress(Bytes block);

}  // namespace lumo::formats::blz
