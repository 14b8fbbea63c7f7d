/*
 * Collects single bits in writing order; take packs them into words and leaves the writer
 * unchanged.
 */
#include "support/bit_writer.hpp"

#include <bit>

namespace lumo::test {

BitWriter& BitWriter::bit(bool b) {
  bits_.push_back(b);
  return *this;
}

BitWriter& BitWriter::bits(std::uint64_t value, unsigned count) {
  for (unsigned i = count; i-- > 0;) bits_.push_back(((value >> i) & 1) != 0);
  return *this;
}

// For 4, v is 5 (101, width 3), so two zeros go first: 00101. The sum is 64-bit so that the
// largest value does not wrap to 0.
BitWriter& BitWriter::ue(std::uint32_t value) {
  const std::uint64_t v = std::uint64_t{value} + 1;
  const auto width = static_cast<unsigned>(std::bit_width(v));
  zeros(width - 1);
  return bits(v, width);
}

// Positive values take the odd codes and the rest the even ones: 2 becomes 3, -2 becomes 4.
BitWriter& BitWriter::se(std::int32_t value) {
  const std::int64_t v = value;
  return ue(static_cast<std::uint32_t>(v > 0 ? 2 * v - 1 : -2 * v));
}

BitWriter& BitWriter::zeros(std::size_t count) {
  bits_.insert(bits_.end(), count, false);
  return *this;
}

std::vector<std::uint8_t> BitWriter::take() const {
  const std::size_t words = (bits_.size() + 15) / 16;
  std::vector<std::uint8_t> out(words * 2, 0);
  for (std::size_t i = 0; i < bits_.size(); ++i) {
    if (!bits_[i]) continue;
    const std::size_t word = i / 16;
    const std::size_t in_word = 15 - i % 16;  // bit number inside the word, from the top
    // Bit 0 of the stream lands in bit 7 of byte 1, the word's high byte.
    out[2 * word + in_word / 8] |= static_cast<std::uint8_t>(1u << (in_word % 8));
  }
  return out;
}

}  // namespace lumo::test
