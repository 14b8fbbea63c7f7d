// The LBAL name block of cell banks and cell animation banks.
//
// After the 8-byte block header: a table of u32 name offsets with no count,
// then the names, each ending at a NUL byte. Offsets count from the first byte
// after the table; the table ends at the first offset that does not point
// inside the bytes that follow it.
#pragma once

#include <string>
#include <vector>

#include "formats/bytes.hpp"

namespace lumo::formats::nitro {

// The longest name kept; the rest of a longer one is cut. Real names are short
// identifiers; the limit keeps a table whose offsets all point into one long
// unterminated run from copying that run once per offset.
inline constexpr std::size_t kMaxLabelBytes = 256;

// The names in table order (lossy UTF-8). Never fails: a damaged block gives
// fewer or empty names.
std::vector<std::string> labels(Bytes block);

}  // namespace lumo::formats::nitro
