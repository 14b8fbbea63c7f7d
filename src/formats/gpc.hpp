// The game maker's archives GPC1 and GPC2, and the listing of any archive.
//
// GPC2:  0 "GPC2" | 4 u16 count (bits 0-11) | 6 u16 entry table offset /4 |
//        8 u16 name block offset /4 | 10 u16 data area offset /4.
//        The entry table and the name block are each stored behind the maker's
//        compression header. Entry row (12 bytes): u32 CRC-32 of the name, u16 data
//        offset bits 0-15 (/4), u8 bits 16-23, u8 name offset bits 0-7, u16 size bits
//        0-15, u8 size bits 16-23, u8 name offset bits 8-15.
// GPC1:  0 "GPC1" | 4 u16 count (bits 0-11) | 6 u16 (not read) | 8 u16 name area /4 |
//        10 u16 data area /4 | 12 8 bytes (not read) | 20 + 12·i rows: u32 hash, u32
//        (bits 0-23 data offset /4 from the data area, bits 24-31 name offset from the
//        name area), u32 size. Everything is stored plainly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/bytes.hpp"
#include "formats/compression/compression.hpp"

namespace lumo::formats {

// The archive kinds, numbered as archive::files takes them.
enum class Container : std::uint8_t { Narc = 0, Gpc2 = 1, Gpc1 = 2 };

struct GpcFile {
  std::string name;
  Bytes data;  // borrowed from the archive
  std::uint32_t hash = 0;
};

struct ArchiveFile {
  std::string path;
  std::vector<std::uint8_t> data;
  std::optional<compression::Compression> compression;  // what the listing removed
};

namespace gpc2 {
Read<std::vector<GpcFile>> parse(Bytes archive);
}

namespace gpc1 {
Read<std::vector<GpcFile>> parse(Bytes archive);
}

namespace archive {
// The archive kind that the first four bytes name ("NARC", "GPC2", "GPC1"), if any.
std::optional<Container> container_of(Bytes data);

// Every member with its path and its bytes, with the compression its kind may
// carry removed. `kind` 0 is NARC, 1 GPC2, any other value GPC1.
Read<std::vector<ArchiveFile>> files(std::uint32_t kind, Bytes data);
inline Read<std::vector<ArchiveFile>> files(Container kind, Bytes data) {
  return files(static_cast<std::uint32_t>(kind), data);
}
}  // namespace archive

}  // namespace lumo::formats
