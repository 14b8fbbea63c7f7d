#include "extract/pak.hpp"

#include <limits>

#include "core/try.hpp"
#include "formats/bytes.hpp"

namespace lumo::extract {

core::Result<void> write_pak(core::AtomicFile& out, const PackMap& files) {
  if (files.size() > std::numeric_limits<std::uint32_t>::max())
    return std::unexpected(core::Error::format("paquet d'assets : {} fichiers, trop pour le format", files.size()));
  std::uint64_t index_len = 0;
  for (const auto& [name, bytes] : files) {
    if (name.size() > std::numeric_limits<std::uint16_t>::max())
      return std::unexpected(core::Error::format("paquet d'assets : nom de {} octets trop long", name.size()));
    index_len += 18 + name.size();
  }
  // Header and index are assembled first (they are small), then the blobs follow in the same order.
  std::vector<std::uint8_t> head{'L', 'M', 'O', 'P'};
  head.reserve(20 + index_len);
  formats::append_u32(head, 1);
  formats::append_u32(head, static_cast<std::uint32_t>(files.size()));
  formats::append_u64(head, index_len);
  std::uint64_t offset = 20 + index_len;
  for (const auto& [name, bytes] : files) {
    formats::append_u16(head, static_cast<std::uint16_t>(name.size()));
    head.insert(head.end(), name.begin(), name.end());
    formats::append_u64(head, offset);
    formats::append_u64(head, bytes.size());
    offset += bytes.size();
  }
  LUMO_TRY(out.write(head));
  for (const auto& [name, bytes] : files) LUMO_TRY(out.write(bytes));
  return {};
}

}  // namespace lumo::extract
