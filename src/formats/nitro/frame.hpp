// The frame shared by every Nitro resource, 3D or 2D, and its name dictionary.
//
// Common header (first 16 bytes):
//   0   4 bytes  magic ("BMD0", "BTX0", "RGCN", ...): compared by find_block only
//   4   4 bytes  byte-order mark and version: not read
//   8   u32      file size: not read
//   12  u16      header size: offset of the first block of a 2D file
//   14  u16      number of sections (3D) or blocks (2D)
// 3D files: at 16, one u32 per section, the section's offset from the file start.
// 2D files: blocks follow one another from the header size.
// A section or block starts with its tag (4 bytes, 2D tags stored reversed) and
// a u32 size that counts the whole section, header included.
//
// Name dictionary at `pos` (offsets from `pos`):
//   1   u8   number of entries N
//   6   u16  offset D of the data block
// Data block at pos + D (offsets from the data block):
//   0   u16  unit: size of one data row
//   2   u16  offset M of the names
//   4   N rows of `unit` bytes
//   M   N names of 16 bytes (text up to the first zero byte, lossy UTF-8)
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/bytes.hpp"

namespace lumo::formats::nitro {

// Four bytes as they stand in a file: a magic or a tag ("RGCN", "RAHC").
struct FourCC {
  std::array<std::uint8_t, 4> bytes{};

  constexpr FourCC() = default;
  // From a four-letter literal: FourCC("MDL0").
  constexpr FourCC(const char (&text)[5])  // NOLINT(google-explicit-constructor)
      : bytes{static_cast<std::uint8_t>(text[0]), static_cast<std::uint8_t>(text[1]),
              static_cast<std::uint8_t>(text[2]), static_cast<std::uint8_t>(text[3])} {}
  constexpr explicit FourCC(std::array<std::uint8_t, 4> raw) : bytes(raw) {}

  // The four bytes read as a little-endian integer ("MDL0" is 0x304C444D).
  constexpr std::uint32_t value() const {
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
  }
  // The bytes as text, invalid UTF-8 replaced.
  std::string text() const;

  friend constexpr bool operator==(const FourCC&, const FourCC&) = default;
};

inline constexpr std::uint32_t TAG_MDL0 = FourCC("MDL0").value();
inline constexpr std::uint32_t TAG_TEX0 = FourCC("TEX0").value();

// A section of a 3D file: its tag as a little-endian integer and its bytes
// from the tag, exactly its declared size long (borrowed from the file).
struct Section {
  std::uint32_t tag = 0;
  Bytes bytes;
};

// An entry of a name dictionary: its name (owned) and its data row (borrowed).
struct DictEntry {
  std::string name;
  Bytes data;
};

// The sections of a 3D file, in the order of its offset table.
Read<std::vector<Section>> sections(Bytes data);

// The first section carrying `tag`, if any, or the failure of `sections`.
Read<std::optional<Bytes>> section(Bytes data, std::uint32_t tag);

// The entries of the name dictionary at `pos`, entry 0 first.
Read<std::vector<DictEntry>> dictionary(Bytes data, std::uint64_t pos);

// The block of a 2D file that carries `tag`, after checking the file's magic.
// Every block is walked and checked before the search.
Read<Bytes> find_block(Bytes data, FourCC magic, FourCC tag);

// Like find_block without the magic check, for a block that may be absent.
Read<std::optional<Bytes>> optional_block(Bytes data, FourCC tag);

// Nitro fixed point with 12 fraction bits.
inline float fx32(std::uint32_t raw) { return static_cast<float>(static_cast<std::int32_t>(raw)) / 4096.0f; }
inline float fx16(std::uint16_t raw) { return static_cast<float>(static_cast<std::int16_t>(raw)) / 4096.0f; }

// offset + add, saturated: a sum past 64 bits becomes an offset that no slice holds.
constexpr std::uint64_t offset_add(std::uint64_t offset, std::uint64_t add) {
  return add > UINT64_MAX - offset ? UINT64_MAX : offset + add;
}

}  // namespace lumo::formats::nitro
