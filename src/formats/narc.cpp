/*
 * Splits an archive into its files by following chained blocks, where each later block starts at
 * the previous block's start plus its size. parse has block check a tag before it uses that
 * block's size, then takes names from fnt::parse and slices from the offset rows. The two are
 * joined by file id, which is the row number. A failed step returns an error instead of a partial
 * list.
 */
#include "formats/narc.hpp"

#include <algorithm>
#include <cstring>

#include "core/try.hpp"
#include "formats/nds.hpp"

namespace lumo::formats::narc {

Read<void> block(Bytes archive, std::uint64_t offset, std::string_view tag) {
  LUMO_TRY_ASSIGN(const auto bytes, read_bytes(archive, offset, 4));
  if (std::memcmp(bytes.data(), tag.data(), 4) != 0) return invalid("NARC : bloc {} attendu à {:#x}", tag, offset);
  return {};
}

Read<std::vector<NarcFile>> parse(Bytes archive) {
  if (archive.size() < 4 || std::memcmp(archive.data(), "NARC", 4) != 0) return invalid("signature NARC absente");
  LUMO_TRY_ASSIGN(const std::uint64_t h, read_u16(archive, 0x0C));
  LUMO_TRY(block(archive, h, "BTAF"));
  LUMO_TRY_ASSIGN(const auto count, read_u16(archive, h + 8));
  LUMO_TRY_ASSIGN(const std::uint64_t btaf_size, read_u32(archive, h + 4));

  // Block offsets are summed in 64 bits, so 32-bit sizes from the archive cannot wrap them.
  const std::uint64_t b = h + btaf_size;
  LUMO_TRY(block(archive, b, "BTNF"));
  LUMO_TRY_ASSIGN(const std::uint64_t btnf_size, read_u32(archive, b + 4));

  const std::uint64_t g = b + btnf_size;
  LUMO_TRY(block(archive, g, "GMIF"));
  const std::uint64_t data_start = g + 8;

  // Names of the files the table reaches; a later pair for one id wins, and
  // ids past the count are dropped.
  std::vector<std::optional<std::string>> names(count);
  // A block size below 8 would wrap the subtraction to a huge length.
  const std::uint64_t names_len = btnf_size >= 8 ? btnf_size - 8 : 0;
  LUMO_TRY_ASSIGN(const auto table, read_bytes(archive, b + 8, names_len));
  LUMO_TRY_ASSIGN(auto pairs, fnt::parse(table));
  for (auto& [path, id] : pairs) {
    if (id < count) names[id] = std::move(path);
  }

  std::vector<NarcFile> out;
  out.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t row = h + 12 + 8 * i;
    LUMO_TRY_ASSIGN(const std::uint64_t start, read_u32(archive, row));
    LUMO_TRY_ASSIGN(const std::uint64_t end, read_u32(archive, row + 4));
    if (end < start) return invalid("NARC : fichier {} de taille négative", i);
    LUMO_TRY_ASSIGN(const auto data, read_bytes(archive, data_start + start, end - start));
    // The name can be moved out because i never repeats; an id without a name keeps an empty
    // optional.
    out.push_back(NarcFile{std::move(names[i]), data});
  }
  return out;
}

}  // namespace lumo::formats::narc
