/*
 * Writes pac containers and the picture blocks that tests store in them. PacWriter copies names
 * and data as entries are added and lays them out only in build(), which can be repeated since it
 * changes nothing. The block and tile functions keep no state; their results serve as entry data.
 */
#include "support/pac_writer.hpp"

#include <algorithm>

#include "support/byte_writer.hpp"

namespace lumo::test {

PacWriter& PacWriter::entry(std::string_view name, std::span<const std::uint8_t> data) {
  entries_.push_back({std::string(name.substr(0, std::min<std::size_t>(name.size(), 32))),
                      std::vector<std::uint8_t>(data.begin(), data.end())});
  return *this;
}

std::vector<std::uint8_t> PacWriter::build() const {
  ByteWriter w;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const auto& e = entries_[i];
    // Padding is measured from the entry's own start, so the header fields keep their places in
    // each entry.
    const std::size_t start = w.size();
    w.tag(e.name).pad_to(start + 32).fill(32, 0xEE);
    // Rounds up to a multiple of 4: 5 bytes become 8, which puts the next entry 84 bytes after
    // this one.
    const std::size_t padded = (e.data.size() + 3) / 4 * 4;
    const bool last = i + 1 == entries_.size();
    // The data's offset within the entry, its unpadded size, and the distance to the next entry,
    // where 0 marks the last.
    w.u32(76).u32(static_cast<std::uint32_t>(e.data.size())).u32(last ? 0 : static_cast<std::uint32_t>(76 + padded));
    w.bytes(e.data);
    // The last entry gets no padding, so the file ends with its data.
    if (!last) w.pad_to(start + 76 + padded);
  }
  return w.take();
}

std::vector<std::uint8_t> char_block(std::uint16_t at_6, std::uint16_t at_8, std::span<const std::uint8_t> tiles) {
  ByteWriter w;
  // The size comes from the real data, whatever tile count the two fields declare.
  w.tag("CHAR").u16(0).u16(at_6).u16(at_8).u16(0).u32(static_cast<std::uint32_t>(tiles.size())).bytes(tiles);
  return w.take();
}

std::vector<std::uint8_t> palt_block(std::span<const std::uint16_t> colours) {
  ByteWriter w;
  // The size is in bytes: two colours give 4.
  w.tag("PALT").u32(0).u32(static_cast<std::uint32_t>(2 * colours.size()));
  for (const std::uint16_t c : colours) w.u16(c);
  return w.take();
}

std::vector<std::uint8_t> palt_block(std::initializer_list<std::uint16_t> colours) {
  return palt_block(std::span<const std::uint16_t>(colours.begin(), colours.size()));
}

std::vector<std::uint8_t> scrn_block(std::uint16_t width, std::uint16_t height,
                                     std::span<const std::uint16_t> entries) {
  ByteWriter w;
  // Bytes 8 to 15 are not read: filled with noise.
  w.tag("SCRN").u16(width).u16(height).fill(8, 0xEE);
  for (const std::uint16_t e : entries) w.u16(e);
  return w.take();
}

std::vector<std::uint8_t> scrn_block(std::uint16_t width, std::uint16_t height,
                                     std::initializer_list<std::uint16_t> entries) {
  return scrn_block(width, height, std::span<const std::uint16_t>(entries.begin(), entries.size()));
}

std::vector<std::uint8_t> tile4(const std::array<std::uint8_t, 64>& pixels) {
  std::vector<std::uint8_t> out(32);
  for (std::size_t i = 0; i < 32; ++i) {
    // Only the low four bits of each pixel are kept.
    out[i] = static_cast<std::uint8_t>((pixels[2 * i] & 0x0F) | ((pixels[2 * i + 1] & 0x0F) << 4));
  }
  return out;
}

std::vector<std::uint8_t> tile8(const std::array<std::uint8_t, 64>& pixels) {
  return std::vector<std::uint8_t>(pixels.begin(), pixels.end());
}

}  // namespace lumo::test
