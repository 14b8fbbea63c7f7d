/*
 * Collects entries and string bytes, then lays them out in one pass: a 16-byte header, the
 * entries, and the string table at a multiple of 16. The header is reserved first and patched as
 * the true values become known, unless a test has set its own.
 */
#include "support/cfgbin_writer.hpp"

#include <bit>

#include "support/byte_writer.hpp"

namespace lumo::test {

RawValue raw_float(float v) { return {2, std::bit_cast<std::uint32_t>(v)}; }

CfgBinWriter& CfgBinWriter::entry(std::uint16_t id, std::vector<RawValue> values) {
  entries_.push_back({id, std::move(values)});
  return *this;
}

std::uint32_t CfgBinWriter::string(std::string_view text) {
  const auto offset = static_cast<std::uint32_t>(strings_.size());
  strings_.insert(strings_.end(), text.begin(), text.end());
  strings_.push_back(0);
  // Each call appends and counts, even for text given before; string_bytes() leaves the count
  // alone.
  ++distinct_;
  return offset;
}

CfgBinWriter& CfgBinWriter::string_bytes(std::vector<std::uint8_t> bytes) {
  strings_.insert(strings_.end(), bytes.begin(), bytes.end());
  return *this;
}

CfgBinWriter& CfgBinWriter::gap(std::size_t bytes) {
  gap_ = bytes;
  return *this;
}

CfgBinWriter& CfgBinWriter::count(std::uint32_t v) {
  count_ = v;
  return *this;
}

CfgBinWriter& CfgBinWriter::table_offset(std::uint32_t v) {
  table_offset_ = v;
  return *this;
}

CfgBinWriter& CfgBinWriter::table_length(std::uint32_t v) {
  table_length_ = v;
  return *this;
}

std::vector<std::uint8_t> CfgBinWriter::build() const {
  ByteWriter w;
  const auto count = w.slot_u32();
  const auto offset = w.slot_u32();
  const auto length = w.slot_u32();
  const auto distinct = w.slot_u32();
  for (const auto& entry : entries_) {
    const std::size_t n = entry.values.size();
    w.u16(entry.id).u8(static_cast<std::uint8_t>(n));
    // Four codes share a byte, the first value lowest: an int, a string and a float pack as 1 | 0
    // << 2 | 2 << 4 = 0x21.
    std::vector<std::uint8_t> codes((n + 3) / 4, 0);
    for (std::size_t i = 0; i < n; ++i)
      codes[i / 4] = static_cast<std::uint8_t>(codes[i / 4] | ((entry.values[i].code & 3U) << (2 * (i % 4))));
    w.bytes(codes).align(4, 0xFF);
    for (const auto& value : entry.values) w.u32(value.word);
  }
  w.fill(gap_, 0xFF).align(16, 0xFF);
  // Must come before the strings are written, while the writer's size is still the table's start.
  w.patch(offset, table_offset_.value_or(static_cast<std::uint32_t>(w.size())));
  w.bytes(strings_).align(16, 0xFF);
  w.patch(count, count_.value_or(static_cast<std::uint32_t>(entries_.size())));
  w.patch(length, table_length_.value_or(static_cast<std::uint32_t>(strings_.size())));
  w.patch(distinct, distinct_);
  return w.take();
}

}  // namespace lumo::test
