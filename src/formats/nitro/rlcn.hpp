// RLCN palettes (".NCLR") and the widening of 15-bit colours to RGBA.
//
// Blocks (offsets from the block's tag):
//   "TTLP" (required)
//     0x08 u32 depth: 3 = 4 bits (16-colour palettes), 4 = 8 bits
//     0x0C u32 non-zero: extended palettes
//     0x10 u32 size of the colour data, 0x14 u32 its offset from 0x08
//   "PMCP" (optional): 0x08 u16 number of palette ids, 0x0C u32 offset of the
//     u16 id list from 0x08
// A colour run declared past the end of its block is clipped to the block.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "formats/bytes.hpp"

namespace lumo::formats::nitro {

using Rgba = std::array<std::uint8_t, 4>;

// A 15-bit BGR colour (bits 0-4 red, 5-9 green, 10-14 blue) as opaque RGBA,
// each 5-bit value v widened to (v << 3) | (v >> 2). Bit 15 is ignored.
constexpr Rgba expand_colour(std::uint16_t c) {
  const auto widen = [](std::uint32_t v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); };
  return {widen(c & 0x1Fu), widen((c >> 5) & 0x1Fu), widen((c >> 10) & 0x1Fu), 255};
}

struct Rlcn {
  std::vector<std::uint16_t> colours;      // 15-bit BGR
  std::vector<std::uint16_t> palette_ids;  // empty without a "PMCP" block
  std::uint32_t bits = 4;                  // 4 or 8
  bool extended = false;

  // Exactly `count` colours of palette `number`: the slot is `number` itself,
  // or its position in palette_ids when the file lists ids (a number not listed
  // gives zeros). Colours past the end of the list are 0.
  std::vector<std::uint16_t> palette(std::uint32_t number, std::uint32_t count) const;
};

namespace rlcn {

Read<Rlcn> parse(Bytes data);

}  // namespace rlcn

}  // namespace lumo::formats::nitro
