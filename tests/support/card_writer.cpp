/*
 * Sets the fields of a 232-byte card in place and copies the card out at the end. Fields that
 * share a 32-bit word go through one masked read-modify-write, so setting one leaves its
 * neighbours alone. Text fields are fixed-width runs of bytes.
 */
#include "support/card_writer.hpp"

#include <algorithm>

namespace lumo::test {

namespace {

// Writes all `max` bytes: shorter text is followed by zeros, longer text is cut and gets no
// terminator.
void put(std::vector<std::uint8_t>& b, std::size_t at, std::size_t max, std::string_view text) {
  for (std::size_t k = 0; k < max; ++k) b[at + k] = k < text.size() ? static_cast<std::uint8_t>(text[k]) : 0;
}

}  // namespace

// For born(1990, 12, 25) the three calls give 0x7C6 | 12 << 12 | 25 << 16 = 0x19C7C6, stored as C6
// C7 19 00.
void CardWriter::word(std::size_t at, std::uint32_t value, std::uint32_t shift, std::uint32_t mask) {
  std::uint32_t w = 0;
  for (std::size_t k = 0; k < 4; ++k) w |= static_cast<std::uint32_t>(bytes_[at + k]) << (8U * k);
  w = (w & ~(mask << shift)) | ((value & mask) << shift);
  for (std::size_t k = 0; k < 4; ++k) bytes_[at + k] = static_cast<std::uint8_t>(w >> (8U * k));
}

CardWriter& CardWriter::name(std::string_view bytes) {
  put(bytes_, 0, 11, bytes);
  return *this;
}
CardWriter& CardWriter::room(std::uint32_t room) {
  bytes_[12] = static_cast<std::uint8_t>((bytes_[12] & 0x0FU) | (room << 4U));
  return *this;
}
CardWriter& CardWriter::player(std::uint32_t id) {
  word(16, id, 2, 0x3FFFFFFFU);
  return *this;
}
CardWriter& CardWriter::born(std::uint32_t year, std::uint32_t month, std::uint32_t day) {
  word(108, year, 0, 0xFFFU);
  word(108, month, 12, 0xFU);
  word(108, day, 16, 0x1FU);
  return *this;
}
CardWriter& CardWriter::style(std::uint32_t style) {
  word(108, style, 21, 0xFU);
  return *this;
}
CardWriter& CardWriter::woman(bool on) {
  word(108, on ? 1U : 0U, 25, 1U);
  return *this;
}
CardWriter& CardWriter::flag31(bool on) {
  word(108, on ? 1U : 0U, 31, 1U);
  return *this;
}
CardWriter& CardWriter::low9(std::uint32_t v) {
  word(112, v, 0, 0x1FFU);
  return *this;
}
CardWriter& CardWriter::home(std::int32_t home) {
  // A negative home keeps its low ten bits in two's complement, so -1 is stored as 0x3FF.
  word(112, static_cast<std::uint32_t>(home), 9, 0x3FFU);
  return *this;
}
CardWriter& CardWriter::title(std::uint32_t title) {
  word(112, title, 19, 0x7FFU);
  return *this;
}
CardWriter& CardWriter::message(std::string_view bytes) {
  put(bytes_, 116, 116, bytes);
  return *this;
}
CardWriter& CardWriter::map(std::uint8_t flags, std::uint16_t seed, std::uint8_t location) {
  // name() stops at byte 10, so this bit survives a later name().
  bytes_[11] = static_cast<std::uint8_t>(bytes_[11] | 0x80U);
  bytes_[80] = flags;
  bytes_[80 + 21] = location;
  bytes_[80 + 23] = 50;
  bytes_[80 + 26] = static_cast<std::uint8_t>(seed & 0xFFU);
  bytes_[80 + 27] = static_cast<std::uint8_t>(seed >> 8U);
  return *this;
}
CardWriter& CardWriter::talked(bool on) {
  bytes_[15] = static_cast<std::uint8_t>(on ? bytes_[15] | 0x40U : bytes_[15] & ~0x40U);
  return *this;
}
CardWriter& CardWriter::size(std::size_t n) {
  size_ = n;
  return *this;
}

std::vector<std::uint8_t> CardWriter::build() const {
  std::vector<std::uint8_t> out = bytes_;
  // Only the copy is resized: the setters' fixed offsets need the full 232 bytes whatever size()
  // was given.
  out.resize(size_, 0);
  return out;
}

}  // namespace lumo::test
