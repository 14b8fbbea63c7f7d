/*
 * Recovers names from a block whose offset table has no count, finding the table's end before
 * resolving any offset.
 */
#include "formats/nitro/labels.hpp"

#include <algorithm>
#include <cstdint>

#include "core/utf8.hpp"

namespace lumo::formats::nitro {

std::vector<std::string> labels(Bytes block) {
  const Bytes rest = block.size() >= 8 ? block.subspan(8) : Bytes{};
  const std::uint64_t m = rest.size();
  std::vector<std::uint64_t> offsets;
  for (std::uint64_t i = 0; 4 * (i + 1) <= m; ++i) {
    const std::uint64_t offset = *read_u32(rest, 4 * i);
    // With 12 bytes holding offsets 0 and 2, then "a" and "b" with their NULs, the third word has
    // 0 bytes after it and ends the table.
    if (offset >= m - 4 * (i + 1)) break;
    offsets.push_back(offset);
  }
  const Bytes area = rest.subspan(4 * offsets.size());
  std::vector<std::string> out;
  out.reserve(offsets.size());
  for (const std::uint64_t offset : offsets) {
    // Early offsets were tested against a longer tail than the final area, so one may lie past it.
    if (offset > area.size()) continue;
    const Bytes from = area.subspan(static_cast<std::size_t>(offset));
    const auto end = std::find(from.begin(), from.end(), std::uint8_t{0});
    const auto length = std::min<std::size_t>(static_cast<std::size_t>(end - from.begin()), kMaxLabelBytes);
    out.push_back(core::utf8_lossy(from.first(length)));
  }
  return out;
}

}  // namespace lumo::formats::nitro
