/*
 * Builds the name-to-location map of a pack by walking its rows in one pass, without touching the
 * entries' bytes. Rows vary in length, so each one is found only from the end of the row before,
 * and the first bad row fails the whole read.
 */
#include "formats/pak.hpp"

#include <string_view>

#include "core/utf8.hpp"

namespace lumo::formats {
namespace {

// Little-endian, from the top byte down: 01 02 followed by zeros gives 0x201. The caller must have
// checked that 8 bytes are there.
std::uint64_t u64_at(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

Read<PakIndex> read_pak_index(Bytes pack) {
  const std::uint64_t size = pack.size();
  const auto* p = pack.data();
  if (size < 4 || p[0] != 'L' || p[1] != 'M' || p[2] != 'O' || p[3] != 'P')
    return invalid("paquet d'assets : signature absente");
  if (size < 8 || *read_u32(pack, 4) != 1) return invalid("paquet d'assets : version inconnue");
  if (size < 12) return invalid("paquet d'assets tronqué");
  const std::uint32_t count = *read_u32(pack, 8);

  PakIndex index;
  std::uint64_t at = 20;
  // A count too large for the file ends in an error at the first row that does not fit; nothing is
  // reserved from it.
  for (std::uint32_t row = 0; row < count; ++row) {
    if (!core::fits(at, 2, size)) return invalid("index tronqué");
    const std::uint64_t name_length = *read_u16(pack, at);
    if (!core::fits(at + 2, name_length, size)) return invalid("index tronqué");
    const std::string_view name(reinterpret_cast<const char*>(p + at + 2), static_cast<std::size_t>(name_length));
    if (!core::utf8_valid(name)) return invalid("chemin non UTF-8");
    const std::uint64_t fields = at + 2 + name_length;
    if (!core::fits(fields, 16, size)) return invalid("index tronqué");
    const PakEntry entry{u64_at(p + fields), u64_at(p + fields + 8)};
    if (!core::fits(entry.offset, entry.size, size)) return invalid("paquet d'assets : {} hors du fichier", name);
    index.insert_or_assign(std::string(name), entry);
    at = fields + 16;
  }
  return index;
}

}  // namespace lumo::formats
