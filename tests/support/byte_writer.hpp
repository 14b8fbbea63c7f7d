// Builds binary fixtures in memory: little-endian fields, tags, padding, and
// slots for sizes and offsets that are only known later.
//
//   ByteWriter w;
//   w.tag("NARC").u16(0xFFFE);
//   auto size = w.slot_u32();    // patched once the file is complete
//   ...
//   w.patch_u32(size, w.size());
//   std::vector<std::uint8_t> file = w.take();
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::test {

class ByteWriter {
 public:
  // The position of a field reserved for later.
  struct Slot {
    std::size_t at;
    std::size_t width;
  };

  ByteWriter& u8(std::uint8_t v);
  ByteWriter& u16(std::uint16_t v);
  ByteWriter& u32(std::uint32_t v);
  ByteWriter& u64(std::uint64_t v);
  ByteWriter& i8(std::int8_t v) { return u8(static_cast<std::uint8_t>(v)); }
  ByteWriter& i16(std::int16_t v) { return u16(static_cast<std::uint16_t>(v)); }
  ByteWriter& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
  ByteWriter& f32(float v);

  // Raw characters, no terminator ("NARC", "SDAT").
  ByteWriter& tag(std::string_view text);
  // Characters followed by one NUL byte.
  ByteWriter& cstr(std::string_view text);
  ByteWriter& bytes(std::span<const std::uint8_t> data);
  ByteWriter& bytes(std::initializer_list<std::uint8_t> data);
  ByteWriter& fill(std::size_t count, std::uint8_t value = 0);
  // Pads with `value` up to the next multiple of `alignment`.
  ByteWriter& align(std::size_t alignment, std::uint8_t value = 0);
  // Pads with `value` up to `offset` (which must not lie behind the end).
  ByteWriter& pad_to(std::size_t offset, std::uint8_t value = 0);

  // Reserves a zero field to fill in later.
  Slot slot_u8();
  Slot slot_u16();
  Slot slot_u32();
  void patch(Slot slot, std::uint64_t value);
  void patch_u8(std::size_t at, std::uint8_t v);
  void patch_u16(std::size_t at, std::uint16_t v);
  void patch_u32(std::size_t at, std::uint32_t v);
  void patch_u32(Slot slot, std::size_t v) { patch(slot, v); }
  // Fills the slot with the current position (an offset to what comes next).
  void patch_here(Slot slot) { patch(slot, size()); }

  // Named positions, for offsets that several places refer to.
  ByteWriter& mark(const std::string& name);
  std::size_t at(const std::string& name) const;

  std::size_t size() const { return data_.size(); }
  const std::vector<std::uint8_t>& data() const { return data_; }
  std::vector<std::uint8_t>& data() { return data_; }
  std::vector<std::uint8_t> take() { return std::move(data_); }

 private:
  std::vector<std::uint8_t> data_;
  std::map<std::string, std::size_t> marks_;
};

// Little-endian encodings, for assembling bytes outside a writer.
std::vector<std::uint8_t> le16(std::uint16_t v);
std::vector<std::uint8_t> le32(std::uint32_t v);

}  // namespace lumo::test
