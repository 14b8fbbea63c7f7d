// cfgbin record tables: a flat list of entries, each a 16-bit id and up to 255
// typed 32-bit values, with every string in a table at the end of the file.
//
//   offset  size  meaning
//   0       u32   entry count
//   4       u32   string table offset (at least 16, a multiple of 16)
//   8       u32   string table length (the strings with their NULs, no padding)
//   12      u32   number of distinct strings (written, never read)
//   16      ...   entries, back to back, each starting at a multiple of 4:
//                   u16 id, u8 value count n, ceil(n / 4) type-code bytes
//                   (two bits per value, lowest pair first: 0 string, 1 integer,
//                   2 float), 0xFF padding to a multiple of 4, then n u32 values
//                   (an integer, float bits, or a string offset; 0xFFFFFFFF for
//                   no string)
//   ...           0xFF padding to a multiple of 16
//   table         the NUL-terminated strings, then 0xFF padding to a multiple of 16
//
// Strings are kept as raw game-text bytes (see formats/text.hpp to decode them).
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "formats/bytes.hpp"

namespace lumo::formats {

namespace cfgbin {

// A string value; `bytes` holds nothing (the string is absent) when the stored
// offset is 0xFFFFFFFF, and may hold an empty string, which is not the same. The
// bytes hold no terminating NUL.
struct Str {
  std::optional<std::vector<std::uint8_t>> bytes;
  friend bool operator==(const Str&, const Str&) = default;
};

// An integer as stored; callers reinterpret it as signed where they need.
struct Int {
  std::uint32_t value = 0;
  friend bool operator==(const Int&, const Int&) = default;
};

// A float as stored. Two floats are equal when their bits are, so that a table
// holding a NaN still equals itself once written and read back.
struct Float {
  float value = 0.0F;
  friend bool operator==(const Float& a, const Float& b) {
    return std::bit_cast<std::uint32_t>(a.value) == std::bit_cast<std::uint32_t>(b.value);
  }
};

using Value = std::variant<Str, Int, Float>;

// The bytes of the NUL-terminated string starting at `offset` inside `area`
// (without the NUL), borrowed from `area`. Fails with "chaîne hors table (0x..)"
// when the offset lies past the area and "chaîne non terminée (0x..)" when no NUL
// follows it.
Read<Bytes> string_at(Bytes area, std::uint64_t offset);

}  // namespace cfgbin

struct Entry {
  std::uint16_t id = 0;
  std::vector<cfgbin::Value> values;
  friend bool operator==(const Entry&, const Entry&) = default;
};

struct CfgBin {
  std::vector<Entry> entries;

  // Reads a whole table; the result owns its strings.
  static Read<CfgBin> parse(Bytes data);

  // The same function as cfgbin::string_at, under the name the table readers use.
  static Read<Bytes> string(Bytes area, std::uint64_t offset) { return cfgbin::string_at(area, offset); }

  // Writes the table so that `parse` gives it back: equal strings are stored
  // once, in order of first appearance. Fails, rather than writing a file that
  // reads back differently, for an entry of more than 255 values, a string
  // holding a NUL byte, or a table too large for the 32-bit header fields.
  Read<std::vector<std::uint8_t>> to_bytes() const;

  friend bool operator==(const CfgBin&, const CfgBin&) = default;
};

}  // namespace lumo::formats
