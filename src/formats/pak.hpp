// The index of the asset pack "assets.pak", which keeps the extracted game files
// in one file.
//
//   offset  size  meaning
//   0       4     magic "LMOP"
//   4       u32   version, 1
//   8       u32   entry count N
//   12      u64   index length in bytes (not read)
//   20      ...   N index rows: u16 name length n, n bytes of UTF-8 name (the game
//                 path), u64 offset of the entry's bytes from the pack's start,
//                 u64 size of the entry
//   ...           the entries' bytes, reached through the rows' offsets
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "formats/bytes.hpp"

namespace lumo::formats {

// Where an entry's bytes lie in the pack.
struct PakEntry {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  friend bool operator==(const PakEntry&, const PakEntry&) = default;
};

// Entry names in byte-wise order.
using PakIndex = std::map<std::string, PakEntry>;

// Reads the header and index of a whole pack. Every error is Invalid; of two
// rows with the same name the later one wins. Bytes after the index, gaps and
// overlaps between entries are not examined.
Read<PakIndex> read_pak_index(Bytes pack);

}  // namespace lumo::formats
