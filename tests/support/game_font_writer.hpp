// Builds the two files of the cartridge's bitmap font (fd_me.bin, the glyph
// sheet; fi_me.bin, the glyph entries) from a sheet drawn in code.
//
//   GameFontWriter w(8, 2);           // 8 columns, 2 rows
//   w.glyph("A", 0, 2).set(0, 0);     // "A" at column 0, 2 wide; pixel (0, 0) set
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumo::test {

class GameFontWriter {
 public:
  GameFontWriter(std::uint16_t sheet_width, std::uint16_t height);

  // An entry whose name (game-text bytes) is `name`.
  GameFontWriter& glyph(std::string name, std::uint16_t x, std::uint8_t width);
  // Sets the sheet pixel at column x, row y.
  GameFontWriter& set(std::uint32_t x, std::uint32_t y);

  std::vector<std::uint8_t> fd() const;
  std::vector<std::uint8_t> fi() const;

 private:
  struct Entry {
    std::string name;
    std::uint16_t x;
    std::uint8_t width;
  };
  std::uint16_t sheet_width_;
  std::uint16_t height_;
  std::vector<std::uint8_t> bits_;
  std::vector<Entry> entries_;
};

}  // namespace lumo::test
