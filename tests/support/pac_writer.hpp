// Builds pac containers and their CHAR, PALT and SCRN picture blocks in memory.
//
//   auto file = PacWriter()
//                   .entry("title.NCGR", char_block(1, 1, tile4(pixels)))
//                   .entry("title.NCLR", palt_block({0x0000, 0x7FFF}))
//                   .entry("title.NSCR", scrn_block(1, 1, {0x0000}))
//                   .build();
//
// Each entry is a 76-byte header followed by its data, padded to 4 bytes; the
// header's 32 unread bytes are filled with 0xEE so that a reader that wrongly
// looks at them sees noise.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::test {

class PacWriter {
 public:
  // Names longer than 32 bytes are cut; a name of exactly 32 bytes has no terminator.
  PacWriter& entry(std::string_view name, std::span<const std::uint8_t> data);
  std::vector<std::uint8_t> build() const;

 private:
  struct Entry {
    std::string name;
    std::vector<std::uint8_t> data;
  };
  std::vector<Entry> entries_;
};

// CHAR block: the two u16 whose product is the declared tile count (at 6 and
// 8), then the tile data.
std::vector<std::uint8_t> char_block(std::uint16_t at_6, std::uint16_t at_8, std::span<const std::uint8_t> tiles);
// PALT block with these 15-bit colours.
std::vector<std::uint8_t> palt_block(std::span<const std::uint16_t> colours);
std::vector<std::uint8_t> palt_block(std::initializer_list<std::uint16_t> colours);
// SCRN block of width × height tiles with these entries, row by row.
std::vector<std::uint8_t> scrn_block(std::uint16_t width, std::uint16_t height, std::span<const std::uint16_t> entries);
std::vector<std::uint8_t> scrn_block(std::uint16_t width, std::uint16_t height,
                                     std::initializer_list<std::uint16_t> entries);

// One 8×8 tile from its 64 pixel values, row by row: 32 bytes at 4 bits
// (left pixel in the low nibble), 64 bytes at 8 bits.
std::vector<std::uint8_t> tile4(const std::array<std::uint8_t, 64>& pixels);
std::vector<std::uint8_t> tile8(const std::array<std::uint8_t, 64>& pixels);

}  // namespace lumo::test
