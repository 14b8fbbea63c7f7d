/*
 * Collects commands in call order and turns them into one byte stream at the end. The named
 * methods pack their arguments into 32-bit words through `pair` and `tens` and hand them to
 * `command`, which appends and returns the writer for chaining. Nothing checks that the word count
 * suits the opcode.
 */
#include "support/gx_writer.hpp"

#include "support/byte_writer.hpp"

namespace lumo::test {

GxWriter& GxWriter::command(std::uint8_t opcode, std::initializer_list<std::uint32_t> words) {
  commands_.push_back(Command{opcode, std::vector<std::uint32_t>(words)});
  return *this;
}

GxWriter& GxWriter::command(std::uint8_t opcode, const std::vector<std::uint32_t>& words) {
  commands_.push_back(Command{opcode, words});
  return *this;
}

GxWriter& GxWriter::scale(std::int32_t x, std::int32_t y, std::int32_t z) {
  return command(0x1B, {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(z)});
}

GxWriter& GxWriter::translate(std::int32_t x, std::int32_t y, std::int32_t z) {
  return command(0x1C, {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(z)});
}

GxWriter& GxWriter::color(unsigned r, unsigned g, unsigned b) {
  return command(0x20, {(r & 31u) | ((g & 31u) << 5) | ((b & 31u) << 10)});
}

GxWriter& GxWriter::normal(int x, int y, int z) { return command(0x21, {tens(x, y, z)}); }

GxWriter& GxWriter::texcoord(std::int16_t s, std::int16_t t) { return command(0x22, {pair(s, t)}); }

GxWriter& GxWriter::vtx16(std::int16_t x, std::int16_t y, std::int16_t z) {
  // The cast to 16 bits keeps a negative z from filling the upper half: -1 gives 0x0000FFFF.
  return command(0x23, {pair(x, y), static_cast<std::uint16_t>(z)});
}

GxWriter& GxWriter::vtx10(int x, int y, int z) { return command(0x24, {tens(x, y, z)}); }

GxWriter& GxWriter::vtx_diff(int x, int y, int z) { return command(0x28, {tens(x, y, z)}); }

std::uint32_t GxWriter::pair(std::int16_t low, std::int16_t high) {
  // `low` goes through an unsigned 16-bit type first, or its sign bits would overwrite `high`.
  return static_cast<std::uint16_t>(low) | (static_cast<std::uint32_t>(static_cast<std::uint16_t>(high)) << 16);
}

std::uint32_t GxWriter::tens(int x, int y, int z) {
  // The mask keeps two's complement in ten bits: -1 becomes 0x3FF, and 512 wraps to -512.
  const auto ten = [](int v) { return static_cast<std::uint32_t>(v) & 0x3FFu; };
  return ten(x) | (ten(y) << 10) | (ten(z) << 20);
}

std::vector<std::uint8_t> GxWriter::build() const {
  ByteWriter w;
  for (std::size_t at = 0; at < commands_.size(); at += 4) {
    // All four opcodes precede any parameter word. Three commands with 1, 2 and 0 words give 4 +
    // 12 = 16 bytes.
    for (std::size_t k = 0; k < 4; ++k) w.u8(at + k < commands_.size() ? commands_[at + k].opcode : 0);
    for (std::size_t k = at; k < at + 4 && k < commands_.size(); ++k) {
      for (auto word : commands_[k].words) w.u32(word);
    }
  }
  return w.take();
}

}  // namespace lumo::test
