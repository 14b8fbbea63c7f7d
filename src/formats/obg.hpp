// Minimap pictures (".obg"): 4-bit tiles with one 16-colour palette.
//
//   offset      size   meaning
//   0           u8     width w in 8-pixel tiles
//   1           u8     height h in tiles
//   2           2      not read
//   4           u16    tile count n
//   6           2      not read
//   8           32     palette: 16 colours, 5-5-5 (red bits 0-4, green 5-9, blue 10-14)
//   40          32 n   tiles: 8 rows of 4 bytes, low nibble the left pixel
//   40 + 32 n   2 w h  tile map, row by row; the low 10 bits are the tile number
//
// Colour index 0 is transparent; a tile number of n or more leaves its block
// transparent. A channel c widens to floor(255 c / 31).
#pragma once

#include <cstdint>

#include "formats/bytes.hpp"
#include "formats/pac.hpp"

namespace lumo::formats::obg {

inline constexpr std::size_t kHeaderSize = 40;

// The picture, 8w × 8h RGBA pixels. Fails with "image de mini-carte : ..."
// for a file too short for its header, its tiles or its tile map, and for a
// width or height of 0 (a picture of no pixels is none).
Read<ScreenImage> decode(Bytes data);

}  // namespace lumo::formats::obg
