// NARC archives.
//
//   0x00 4   "NARC"
//   0x04 8   byte order, version, file size (not read)
//   0x0C u16 header size H: the BTAF block starts there
//   0x0E u16 block count (not read)
// BTAF at H: tag, u32 block size, u16 file count N, u16, then N × {u32 start,
//   u32 end} relative to the GMIF data.
// BTNF at B = H + BTAF size: tag, u32 block size, then a file name table (the
//   cartridge's layout) of block size − 8 bytes.
// GMIF at G = B + BTNF size: tag, u32 size (not read), then the file data.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/bytes.hpp"

namespace lumo::formats {

struct NarcFile {
  std::optional<std::string> name;  // from the name block, "/"-separated
  Bytes data;                       // borrowed from the archive
};

namespace narc {

// The files in file id order, one per BTAF entry.
Read<std::vector<NarcFile>> parse(Bytes archive);

// Succeeds when the four bytes at `offset` are `tag`.
Read<void> block(Bytes archive, std::uint64_t offset, std::string_view tag);

}  // namespace narc
}  // namespace lumo::formats
