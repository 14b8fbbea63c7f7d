/*
 * Grows a byte buffer from the front, low byte first for numbers. A value not yet known gets a
 * zero-filled slot, which patch overwrites later without changing the size; marks remember
 * positions by name. Most calls return the writer so that they can be chained, while the slot
 * calls return the place to patch.
 */
#include "support/byte_writer.hpp"

#include <bit>
#include <stdexcept>

namespace lumo::test {

ByteWriter& ByteWriter::u8(std::uint8_t v) {
  data_.push_back(v);
  return *this;
}

ByteWriter& ByteWriter::u16(std::uint16_t v) {
  data_.push_back(static_cast<std::uint8_t>(v));
  data_.push_back(static_cast<std::uint8_t>(v >> 8));
  return *this;
}

ByteWriter& ByteWriter::u32(std::uint32_t v) {
  for (int i = 0; i < 4; ++i) data_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return *this;
}

ByteWriter& ByteWriter::u64(std::uint64_t v) {
  for (int i = 0; i < 8; ++i) data_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return *this;
}

// Stores the float's bit pattern unchanged, so 1.0 (0x3F800000) becomes 00 00 80 3F.
ByteWriter& ByteWriter::f32(float v) { return u32(std::bit_cast<std::uint32_t>(v)); }

// Adds no ending zero and no length; cstr is the form with a zero.
ByteWriter& ByteWriter::tag(std::string_view text) {
  data_.insert(data_.end(), text.begin(), text.end());
  return *this;
}

ByteWriter& ByteWriter::cstr(std::string_view text) {
  tag(text);
  return u8(0);
}

ByteWriter& ByteWriter::bytes(std::span<const std::uint8_t> data) {
  data_.insert(data_.end(), data.begin(), data.end());
  return *this;
}

ByteWriter& ByteWriter::bytes(std::initializer_list<std::uint8_t> data) {
  data_.insert(data_.end(), data.begin(), data.end());
  return *this;
}

ByteWriter& ByteWriter::fill(std::size_t count, std::uint8_t value) {
  data_.insert(data_.end(), count, value);
  return *this;
}

ByteWriter& ByteWriter::align(std::size_t alignment, std::uint8_t value) {
  // A zero alignment would make the remainder below undefined. Alignment counts from the start of
  // this writer, wherever its bytes are placed later: at size 5, aligning to 4 adds 3 bytes.
  if (alignment == 0) throw std::invalid_argument("ByteWriter::align: alignment 0");
  while (data_.size() % alignment != 0) data_.push_back(value);
  return *this;
}

ByteWriter& ByteWriter::pad_to(std::size_t offset, std::uint8_t value) {
  // Without this check the resize would cut off bytes already written. An offset equal to the size
  // adds nothing.
  if (offset < data_.size()) throw std::invalid_argument("ByteWriter::pad_to: offset behind the end");
  data_.resize(offset, value);
  return *this;
}

// A slot holds an offset, not a pointer, so it stays usable when the buffer grows and moves.
ByteWriter::Slot ByteWriter::slot_u8() {
  Slot s{data_.size(), 1};
  u8(0);
  return s;
}

ByteWriter::Slot ByteWriter::slot_u16() {
  Slot s{data_.size(), 2};
  u16(0);
  return s;
}

ByteWriter::Slot ByteWriter::slot_u32() {
  Slot s{data_.size(), 4};
  u32(0);
  return s;
}

// Writes only the slot's width and drops higher bytes: 0x12345 in a 2-byte slot becomes 45 23. The
// slot must lie within the data already written.
void ByteWriter::patch(Slot slot, std::uint64_t value) {
  if (slot.at + slot.width > data_.size()) throw std::out_of_range("ByteWriter::patch: slot past the end");
  for (std::size_t i = 0; i < slot.width; ++i) data_[slot.at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void ByteWriter::patch_u8(std::size_t at, std::uint8_t v) { patch({at, 1}, v); }
void ByteWriter::patch_u16(std::size_t at, std::uint16_t v) { patch({at, 2}, v); }
void ByteWriter::patch_u32(std::size_t at, std::uint32_t v) { patch({at, 4}, v); }

// Marking a name again moves the mark to the current end.
ByteWriter& ByteWriter::mark(const std::string& name) {
  marks_[name] = data_.size();
  return *this;
}

// Throws for an unknown name, so a mistyped mark cannot pass as offset 0.
std::size_t ByteWriter::at(const std::string& name) const {
  auto it = marks_.find(name);
  if (it == marks_.end()) throw std::out_of_range("ByteWriter::at: no mark " + name);
  return it->second;
}

std::vector<std::uint8_t> le16(std::uint16_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
}

std::vector<std::uint8_t> le32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 24)};
}

}  // namespace lumo::test
