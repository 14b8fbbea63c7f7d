#include "extract/pak.hpp"

#include <cstring>
#include <limits>

#include <tbb/parallel_for.h>

#include "core/try.hpp"
#include "formats/bytes.hpp"

namespace lumo::extract {

namespace {

std::span<const std::uint8_t> bytes_of(const std::vector<std::uint8_t>& bytes) { return bytes; }
std::span<const std::uint8_t> bytes_of(const PackBlob& blob) { return blob.bytes; }

// The header and the index (they are small); the blobs follow in the same order.
template <typename Map>
core::Result<std::vector<std::uint8_t>> pak_head(const Map& files) {
  if (files.size() > std::numeric_limits<std::uint32_t>::max())
    return std::unexpected(core::Error::format("paquet d'assets : {} fichiers, trop pour le format", files.size()));
  std::uint64_t index_len = 0;
  for (const auto& [name, bytes] : files) {
    if (name.size() > std::numeric_limits<std::uint16_t>::max())
      return std::unexpected(core::Error::format("paquet d'assets : nom de {} octets trop long", name.size()));
    index_len += 18 + name.size();
  }
  std::vector<std::uint8_t> head{'L', 'M', 'O', 'P'};
  head.reserve(20 + index_len);
  formats::append_u32(head, 1);
  formats::append_u32(head, static_cast<std::uint32_t>(files.size()));
  formats::append_u64(head, index_len);
  std::uint64_t offset = 20 + index_len;
  for (const auto& [name, value] : files) {
    const auto size = bytes_of(value).size();
    formats::append_u16(head, static_cast<std::uint16_t>(name.size()));
    head.insert(head.end(), name.begin(), name.end());
    formats::append_u64(head, offset);
    formats::append_u64(head, size);
    offset += size;
  }
  return head;
}

}  // namespace

core::Result<void> write_pak(core::AtomicFile& out, const PackMap& files) {
  LUMO_TRY_ASSIGN(const auto head, pak_head(files));
  LUMO_TRY(out.write(head));
  for (const auto& [name, bytes] : files) LUMO_TRY(out.write(bytes));
  return {};
}

core::Result<void> write_pak_parallel(core::AtomicFile& out, PackBlobs& files) {
  LUMO_TRY_ASSIGN(const auto head, pak_head(files));
  struct Part {
    std::uint64_t offset;
    PackBlob* blob;
  };
  std::vector<Part> parts;
  parts.reserve(files.size());
  std::uint64_t offset = head.size();
  for (auto& [name, blob] : files) {
    parts.push_back({offset, &blob});
    offset += blob.bytes.size();
  }
  // Writes to one file take its lock one at a time; copies into its mapping
  // do not, so the pool fills the mapped file. (Letting each blob go as it is
  // copied would unmap memory while the pool takes page faults on the file:
  // both wait on the same lock, and the whole is slower.) Where the file
  // cannot be mapped, one thread writes it.
  if (auto mapped = out.map(offset)) {
    const auto dest = *mapped;
    std::memcpy(dest.data(), head.data(), head.size());
    tbb::parallel_for(std::size_t{0}, parts.size(), [&](std::size_t i) {
      PackBlob& blob = *parts[i].blob;
      if (!blob.bytes.empty()) std::memcpy(dest.data() + parts[i].offset, blob.bytes.data(), blob.bytes.size());
    });
    return {};
  }
  LUMO_TRY(out.write_at(0, head));
  for (const auto& p : parts) LUMO_TRY(out.write_at(p.offset, p.blob->bytes));
  return {};
}

}  // namespace lumo::extract
