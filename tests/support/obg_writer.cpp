/*
 * Serialises the collected picture as header, 16 colours, packed tiles and map, each u16 low byte
 * first.
 */
#include "support/obg_writer.hpp"

namespace lumo::test {

namespace {

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

}  // namespace

std::vector<std::uint8_t> ObgWriter::build() const {
  std::vector<std::uint8_t> out{width_, height_, 0, 0};
  put16(out, count_.value_or(static_cast<std::uint16_t>(tiles_.size())));
  put16(out, 0);
  for (const std::uint16_t c : palette_) put16(out, c);
  for (const auto& tile : tiles_) {
    // Two pixels share a byte, the left one in the low nibble: 1 and 2 give 0x21.
    for (std::size_t i = 0; i < 64; i += 2)
      out.push_back(static_cast<std::uint8_t>((tile[i] & 0x0F) | (tile[i + 1] & 0x0F) << 4));
  }
  const std::size_t entries = std::size_t{width_} * height_;
  // Map entries beyond width × height are dropped.
  for (std::size_t i = 0; i < entries; ++i) put16(out, i < map_.size() ? map_[i] : 0);
  return out;
}

}  // namespace lumo::test
