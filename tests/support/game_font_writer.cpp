/*
 * Collects glyph entries and set pixels, then serialises them on request: `fd` writes the sheet,
 * `fi` the entry table. Both are const and build a fresh buffer, so drawing may go on between
 * calls.
 */
#include "support/game_font_writer.hpp"

#include <algorithm>

namespace lumo::test {

// Rows are packed without padding and the total is rounded up to whole bytes: 9 × 1 pixels take 2
// bytes.
GameFontWriter::GameFontWriter(std::uint16_t sheet_width, std::uint16_t height)
    : sheet_width_(sheet_width), height_(height), bits_((std::size_t{sheet_width} * height + 7) / 8, 0) {}

GameFontWriter& GameFontWriter::glyph(std::string name, std::uint16_t x, std::uint8_t width) {
  entries_.push_back({std::move(name), x, width});
  return *this;
}

GameFontWriter& GameFontWriter::set(std::uint32_t x, std::uint32_t y) {
  // The leftmost pixel is the high bit: on a sheet 10 wide, (1, 1) is bit 11, so byte 1, mask
  // 0x10. An x past the width runs into the next row; `at` throws only beyond the buffer.
  const std::size_t n = std::size_t{y} * sheet_width_ + x;
  bits_.at(n / 8) |= static_cast<std::uint8_t>(0x80u >> (n % 8));
  return *this;
}

std::vector<std::uint8_t> GameFontWriter::fd() const {
  std::vector<std::uint8_t> out(16 + bits_.size(), 0);
  out[4] = static_cast<std::uint8_t>(sheet_width_);
  out[5] = static_cast<std::uint8_t>(sheet_width_ >> 8);
  out[6] = static_cast<std::uint8_t>(height_);
  out[7] = static_cast<std::uint8_t>(height_ >> 8);
  out[12] = 16;
  std::copy(bits_.begin(), bits_.end(), out.begin() + 16);
  return out;
}

std::vector<std::uint8_t> GameFontWriter::fi() const {
  const auto put32 = [](std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(x >> (8 * i));
  };
  const std::size_t table = 20;
  std::vector<std::uint8_t> out(table + 8 * entries_.size(), 0);
  put32(out, 4, static_cast<std::uint32_t>(entries_.size()));
  put32(out, 16, static_cast<std::uint32_t>(table));
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const std::size_t at = table + 8 * i;
    // The current end is where this entry's name will go, so it is taken before the append. With
    // two entries the names start at 36; "A" and its zero fill 36 and 37, and the second name
    // starts at 38.
    put32(out, at, static_cast<std::uint32_t>(out.size()));
    out[at + 4] = entries_[i].width;
    out[at + 6] = static_cast<std::uint8_t>(entries_[i].x);
    out[at + 7] = static_cast<std::uint8_t>(entries_[i].x >> 8);
    out.insert(out.end(), entries_[i].name.begin(), entries_[i].name.end());
    out.push_back(0);
  }
  return out;
}

}  // namespace lumo::test
