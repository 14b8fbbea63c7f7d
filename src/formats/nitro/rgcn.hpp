// RGCN character graphics: the tile bytes of sprites and screens (".NCGR").
//
// Blocks (offsets from the block's tag):
//   "RAHC" (required)
//     0x08 u16 height in tiles, 0x0A u16 width in tiles (0xFFFF: see "SOPC")
//     0x0C u32 depth: 3 = 4 bits per pixel, 4 = 8 bits per pixel
//     0x10 u32 mapping, 0x14 u8 bit 0 = linear
//     0x18 u32 size of the character data, 0x1C u32 its offset from 0x08
//   "SOPC" (optional, read only after a 0xFFFF)
//     0x0C u16 width in tiles, 0x0E u16 height in tiles
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "formats/bytes.hpp"

namespace lumo::formats::nitro {

struct Rgcn {
  std::vector<std::uint8_t> data;  // the character data, copied
  // (width, height) in tiles, when the file gives one.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
  std::uint32_t bits = 4;  // 4 or 8
  std::uint32_t mapping = 0;
  bool linear = false;
};

namespace rgcn {

Read<Rgcn> parse(Bytes data);

}  // namespace rgcn

}  // namespace lumo::formats::nitro
