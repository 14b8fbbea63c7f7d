/*
 * Lists the members of an archive whose kind the first four bytes name. The two GPC parsers hand
 * back data borrowed from the input, so the archive must outlive their result, while files fills
 * vectors of its own. It picks a parser by kind number, then tries to unpack each NARC or GPC2
 * member and keeps the output only when the stream ends close to the member's end. A broken
 * header, row or name fails the whole listing, but a member that does not unpack is listed with
 * its stored bytes.
 */
#include "formats/gpc.hpp"

#include <algorithm>
#include <cstring>

#include "core/checked.hpp"
#include "core/try.hpp"
#include "core/utf8.hpp"
#include "formats/compression/nintendo.hpp"
#include "formats/crc32.hpp"
#include "formats/narc.hpp"

namespace lumo::formats {
namespace {

bool starts_with(Bytes data, const char (&tag)[5]) { return data.size() >= 4 && std::memcmp(data.data(), tag, 4) == 0; }

// The text from `offset` to the first zero byte or the end.
std::string name_at(Bytes data, std::size_t offset) {
  // subspan needs an offset inside the data or exactly at its end, so both callers check it first.
  // An offset equal to the size gives an empty name.
  const auto rest = data.subspan(offset);
  const auto nul = std::find(rest.begin(), rest.end(), std::uint8_t{0});
  return core::utf8_lossy(rest.first(static_cast<std::size_t>(nul - rest.begin())));
}

Bytes as_bytes(const std::string& s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

// A member's stream counts only when it ends within the last three bytes.
constexpr std::uint64_t SPARE_BYTES = 3;

}  // namespace

namespace gpc2 {

Read<std::vector<GpcFile>> parse(Bytes archive) {
  if (!starts_with(archive, "GPC2")) return invalid("signature GPC2 absente");
  LUMO_TRY_ASSIGN(const auto count_word, read_u16(archive, 4));
  const std::size_t count = count_word & 0x0FFF;
  LUMO_TRY_ASSIGN(const std::uint64_t table_at, read_u16(archive, 6));
  // Offsets count 4-byte units, so 5 means byte 20. Clamping turns an offset past the end into an
  // empty span, which subspan accepts.
  const auto table_from = archive.subspan(std::min<std::size_t>(table_at * 4, archive.size()));
  LUMO_TRY_ASSIGN(const auto table, compression::decompress_corvanco(table_from));
  LUMO_TRY_ASSIGN(const std::uint64_t names_at, read_u16(archive, 8));
  const auto names_from = archive.subspan(std::min<std::size_t>(names_at * 4, archive.size()));
  LUMO_TRY_ASSIGN(const auto names, compression::decompress_corvanco(names_from));
  LUMO_TRY_ASSIGN(const std::uint64_t data_at, read_u16(archive, 10));
  const std::uint64_t area = data_at * 4;

  const Bytes rows = table.bytes;
  const Bytes name_block = names.bytes;
  // Checked once here so that no 12-byte row taken in the loop can leave the table; surplus bytes
  // are accepted.
  if (rows.size() < count * 12) return invalid("GPC2 : table de {} octets pour {} fichiers", rows.size(), count);

  std::vector<GpcFile> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto row = rows.subspan(12 * i, 12);
    const std::uint32_t hash = static_cast<std::uint32_t>(row[0]) | (static_cast<std::uint32_t>(row[1]) << 8) |
                               (static_cast<std::uint32_t>(row[2]) << 16) | (static_cast<std::uint32_t>(row[3]) << 24);
    // The name offset is split over the row: row[7] = 0x34 and row[11] = 0x01 give 0x134, byte 308
    // of the name block.
    const std::size_t name_offset = std::size_t{row[11]} * 256 + row[7];
    if (name_offset > name_block.size()) return invalid("GPC2 : nom {} hors de la table", i);
    std::string name = name_at(name_block, name_offset);
    if (crc32(as_bytes(name)) != hash) return invalid("GPC2 : le hash {:08x} ne correspond pas au nom {}", hash, name);
    // 24-bit little-endian, in 4-byte units: bytes 02 01 00 give 258 units, so the member starts
    // 1032 bytes into the data area.
    const std::uint64_t units = (std::uint64_t{row[6]} << 16) | row[4] | (std::uint64_t{row[5]} << 8);
    const std::uint64_t size = (std::uint64_t{row[10]} << 16) | row[8] | (std::uint64_t{row[9]} << 8);
    const std::uint64_t offset = area + units * 4;
    LUMO_TRY_ASSIGN(const auto data, read_bytes(archive, offset, size));
    out.push_back(GpcFile{std::move(name), data, hash});
  }
  return out;
}

}  // namespace gpc2

namespace gpc1 {

// Rows and names are read straight from the archive, so each row is checked as it comes, and the
// hash is passed on without being compared with the name.
Read<std::vector<GpcFile>> parse(Bytes archive) {
  if (!starts_with(archive, "GPC1")) return invalid("signature GPC1 absente");
  LUMO_TRY_ASSIGN(const auto count_word, read_u16(archive, 4));
  const std::size_t count = count_word & 0x0FFF;
  LUMO_TRY_ASSIGN(const std::uint64_t names_at, read_u16(archive, 8));
  LUMO_TRY_ASSIGN(const std::uint64_t data_at, read_u16(archive, 10));
  const std::uint64_t name_area = names_at * 4;
  const std::uint64_t data_area = data_at * 4;

  std::vector<GpcFile> out;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t row = 20 + 12 * std::uint64_t{i};
    LUMO_TRY_ASSIGN(const auto hash, read_u32(archive, row));
    LUMO_TRY_ASSIGN(const auto where, read_u32(archive, row + 4));
    LUMO_TRY_ASSIGN(const std::uint64_t size, read_u32(archive, row + 8));
    // One word holds two offsets: 0x05000010 puts the name 5 bytes into the name area and the data
    // 16 units, 64 bytes, into the data area.
    const std::uint64_t name_offset = name_area + (where >> 24);
    if (name_offset > archive.size()) return invalid("GPC1 : nom {} hors du fichier", i);
    std::string name = name_at(archive, name_offset);
    const std::uint64_t offset = data_area + std::uint64_t{where & 0xFFFFFF} * 4;
    if (!core::fits(offset, size, archive.size())) return invalid("GPC1 : fichier {} hors du fichier", name);
    out.push_back(GpcFile{std::move(name), archive.subspan(offset, size), hash});
  }
  return out;
}

}  // namespace gpc1

namespace archive {

std::optional<Container> container_of(Bytes data) {
  if (data.size() < 4) return std::nullopt;
  if (std::memcmp(data.data(), "NARC", 4) == 0) return Container::Narc;
  if (std::memcmp(data.data(), "GPC2", 4) == 0) return Container::Gpc2;
  if (std::memcmp(data.data(), "GPC1", 4) == 0) return Container::Gpc1;
  return std::nullopt;
}

Read<std::vector<ArchiveFile>> files(std::uint32_t kind, Bytes data) {
  std::vector<ArchiveFile> out;
  if (kind == static_cast<std::uint32_t>(Container::Narc)) {
    LUMO_TRY_ASSIGN(const auto members, narc::parse(data));
    out.reserve(members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
      const auto& m = members[i];
      ArchiveFile f{m.name ? *m.name : fmt::format("{:04}.bin", i), {}, std::nullopt};
      auto unpacked = compression::decompress_nintendo(m.data);
      // A plain member may begin with a valid type byte, so a successful decode alone proves
      // little. The first comparison must come before the unsigned subtraction, which would
      // otherwise wrap; a payload of 103 bytes then accepts 100 to 103 consumed.
      if (unpacked && unpacked->consumed <= unpacked->payload_len &&
          unpacked->payload_len - unpacked->consumed <= SPARE_BYTES) {
        f.data = std::move(unpacked->bytes);
        f.compression = compression::Compression{unpacked->kind};
      } else {
        f.data.assign(m.data.begin(), m.data.end());
      }
      out.push_back(std::move(f));
    }
    return out;
  }
  const bool gpc2 = kind == static_cast<std::uint32_t>(Container::Gpc2);
  LUMO_TRY_ASSIGN(const auto members, gpc2 ? gpc2::parse(data) : gpc1::parse(data));
  out.reserve(members.size());
  for (const auto& m : members) {
    ArchiveFile f{m.name, {}, std::nullopt};
    if (gpc2) {
      auto unpacked = compression::decompress_corvanco(m.data);
      // The four bytes before the payload are not counted as consumed; a shorter member gives 0
      // instead of wrapping.
      const std::uint64_t payload = m.data.size() >= 4 ? m.data.size() - 4 : 0;
      if (unpacked && unpacked->consumed <= payload && payload - unpacked->consumed <= SPARE_BYTES) {
        f.data = std::move(unpacked->bytes);
        f.compression = compression::Compression{unpacked->method};
      }
    }
    // No compression set means f.data is still empty: a GPC1 member, or a GPC2 member whose
    // unpacked bytes were not taken.
    if (!f.compression) f.data.assign(m.data.begin(), m.data.end());
    out.push_back(std::move(f));
  }
  return out;
}

}  // namespace archive
}  // namespace lumo::formats
