// Builds nat text tables from a header word given as is, so that tests can
// write headers that the system's own writer refuses.
//
//   nat_file(nat_header(3, 10), {1, 2, 3, 4, 5, 6}, "abc\0def\0gh")
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace lumo::test {

// count | text length << 12.
constexpr std::uint32_t nat_header(std::uint32_t count, std::uint32_t text_length) {
  return count | (text_length << 12);
}

// The header word, then the cells as u32, then the text area's bytes.
std::vector<std::uint8_t> nat_file(std::uint32_t header, const std::vector<std::uint32_t>& cells,
                                   std::string_view texts);

}  // namespace lumo::test
