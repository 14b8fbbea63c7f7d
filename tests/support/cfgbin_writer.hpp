// Builds cfgbin tables field by field, with type codes and value words as the
// test gives them, so that tests can write tables the system's own writer never
// would (unknown type codes, dangling string offsets, misplaced string tables).
//
//   CfgBinWriter w;
//   const auto name = w.string("Slime");
//   w.entry(0x64, {raw_int(7), raw_str(name)});
//   std::vector<std::uint8_t> file = w.build();
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace lumo::test {

// A value as stored: its two-bit type code and its 32-bit word.
struct RawValue {
  std::uint8_t code;
  std::uint32_t word;
};

inline RawValue raw_str(std::uint32_t offset) { return {0, offset}; }
inline RawValue raw_int(std::uint32_t v) { return {1, v}; }
RawValue raw_float(float v);

class CfgBinWriter {
 public:
  // Entries are laid out in the order given, each padded with 0xFF to 4 bytes.
  CfgBinWriter& entry(std::uint16_t id, std::vector<RawValue> values);
  // Appends a NUL-terminated string to the string table and returns its offset.
  std::uint32_t string(std::string_view text);
  // Raw bytes appended to the string table (no NUL added).
  CfgBinWriter& string_bytes(std::vector<std::uint8_t> bytes);
  // Extra 0xFF bytes after the last entry, before the padding to 16.
  CfgBinWriter& gap(std::size_t bytes);
  // Header words written instead of the true ones.
  CfgBinWriter& count(std::uint32_t v);
  CfgBinWriter& table_offset(std::uint32_t v);
  CfgBinWriter& table_length(std::uint32_t v);

  std::vector<std::uint8_t> build() const;

 private:
  struct RawEntry {
    std::uint16_t id;
    std::vector<RawValue> values;
  };
  std::vector<RawEntry> entries_;
  std::vector<std::uint8_t> strings_;
  std::uint32_t distinct_ = 0;
  std::size_t gap_ = 0;
  std::optional<std::uint32_t> count_;
  std::optional<std::uint32_t> table_offset_;
  std::optional<std::uint32_t> table_length_;
};

}  // namespace lumo::test
