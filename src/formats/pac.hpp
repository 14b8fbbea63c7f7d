// Pac containers: a chain of named entries, some of which form a picture out of
// three blocks (CHAR tile pixels, PALT colours, SCRN tile map).
//
// Entry header, 76 bytes at its start b (the first entry starts at 0):
//   0   32 bytes  name, up to the first zero byte (all 32 bytes when none)
//   32  32 bytes  not read
//   64  u32       data offset, counted from b
//   68  u32       data size
//   72  u32       distance from b to the next entry; 0 for the last
// An entry of size 0 is not listed; a tail shorter than 76 bytes ends the chain.
//
// Blocks (offsets from the tag, the first four bytes of an entry's data):
//   CHAR  6 u16, 8 u16 (their product is a tile count, which picks the depth),
//         12 u32 n = tile data length, 16 tile data (8×8 tiles, 32 bytes at
//         4 bits per pixel with the left pixel in the low nibble, 64 at 8 bits)
//   PALT  8 u32 k = palette length in bytes, 12 k / 2 colours (15-bit BGR)
//   SCRN  4 u16 width and 6 u16 height in tiles, 16 one u16 per tile, row by
//         row: bits 0-9 tile, 10 horizontal flip, 11 vertical flip,
//         12-15 palette bank (4-bit depth only)
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/bytes.hpp"

namespace lumo::formats {

// Borrows the container's bytes.
struct PacEntry {
  std::string name;  // lossy UTF-8
  Bytes data;
};

// RGBA pixels, rows from the top, 4 bytes per pixel (red, green, blue, alpha).
struct ScreenImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

namespace pac {

// The entries in chain order.
Read<std::vector<PacEntry>> parse(Bytes data);

// The data of an entry whose data starts with `tag`. With a name: the first
// such entry whose name starts with it. Without: the largest CHAR entry (the
// last of equals), or the first entry for any other tag.
std::optional<Bytes> find_block(std::span<const PacEntry> entries, std::string_view tag,
                                std::optional<std::string_view> name);

// The picture whose blocks' names start with `name`; when no block of a kind
// matches, or without a name (the default screen), the largest CHAR, the
// first SCRN or the first PALT stands in.
Read<ScreenImage> screen(Bytes data, std::optional<std::string_view> name);

// The three entries of a picture named separately. Called with designated
// initializers, which the compiler holds to this order:
//   pac::screen_with(data, {.screen = "st_01", .character = "st_01_fr", .palette = "st_01"})
struct ScreenNames {
  // Matches a SCRN entry whose name, cut before its last ".", equals it.
  std::string_view screen;
  // Prefixes of the CHAR and PALT entries' names.
  std::string_view character;
  std::string_view palette;
};

Read<ScreenImage> screen_with(Bytes data, const ScreenNames& names);

// Draws the SCRN tile map with the CHAR tiles and the PALT colours.
Read<ScreenImage> compose_screen(Bytes character, Bytes screen, Bytes palette);

}  // namespace pac

}  // namespace lumo::formats
