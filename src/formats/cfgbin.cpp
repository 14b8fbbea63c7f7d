/*
 * Converts cfgbin bytes to a list of typed entries and back. Reading checks the header, cuts out
 * the string table, then walks the entries with one cursor that has to stop within the padding
 * just before that table. Writing goes over the entries twice: the first pass validates them,
 * measures the body and gives each distinct string an offset, and the second emits bytes relying
 * on those results. The header is filled in last, over zeroes reserved at the start. Both
 * directions compute entry sizes with the same arithmetic, so a layout change has to be made in
 * both.
 */
#include "formats/cfgbin.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "core/try.hpp"

namespace lumo::formats {
namespace cfgbin {

Read<Bytes> string_at(Bytes area, std::uint64_t offset) {
  // An offset equal to the area's size passes here and is then reported as unterminated, since no
  // byte is left to search. The comparison is done in 64 bits, before the offset is narrowed to
  // size_t.
  if (offset > area.size()) return invalid("chaîne hors table ({:#x})", offset);
  const auto start = static_cast<std::size_t>(offset);
  const void* nul = start < area.size() ? std::memchr(area.data() + start, 0, area.size() - start) : nullptr;
  if (nul == nullptr) return invalid("chaîne non terminée ({:#x})", offset);
  const auto end = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - area.data());
  return area.subspan(start, end - start);
}

}  // namespace cfgbin

namespace {

constexpr std::uint32_t NO_STRING = 0xFFFFFFFF;
constexpr std::uint64_t HEADER_SIZE = 16;
constexpr std::size_t MAX_VALUES = 255;

// A multiple stays as it is: with `to` = 16, 0x24 gives 0x30 and 0x30 gives 0x30. `to` must not be
// zero.
constexpr std::uint64_t round_up(std::uint64_t v, std::uint64_t to) { return (v + to - 1) / to * to; }

// Built byte by byte, so `p` needs no alignment and the host's byte order does not matter. The
// caller must already have checked that four bytes are there.
std::uint32_t word_at(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The variant's alternatives are in the order of their type codes: Str 0, Int 1, Float 2.
unsigned type_code(const cfgbin::Value& v) { return static_cast<unsigned>(v.index()); }

// The view borrows the vector's bytes, so it holds only while the vector is neither changed nor
// destroyed.
std::string_view view_of(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

Read<CfgBin> CfgBin::parse(Bytes data) {
  const std::uint64_t size = data.size();
  LUMO_TRY_ASSIGN(const std::uint32_t count, read_u32(data, 0));
  LUMO_TRY_ASSIGN(const std::uint32_t table_offset, read_u32(data, 4));
  // Checked before the table offset is judged, so a file cut inside this field fails for its
  // length and not for a misplaced table.
  LUMO_TRY(check(data, 8, 4));
  if (table_offset < HEADER_SIZE || table_offset % 16 != 0)
    return invalid("cfgbin : table des chaînes mal placée ({:#x})", table_offset);
  LUMO_TRY_ASSIGN(const std::uint32_t table_length, read_u32(data, 8));
  LUMO_TRY_ASSIGN(const Bytes strings, read_bytes(data, table_offset, table_length));

  CfgBin table;
  // Every entry takes at least 4 bytes before the string table, so the file
  // bounds the reservation whatever the count says.
  table.entries.reserve(std::min<std::uint64_t>(count, (table_offset - HEADER_SIZE) / 4));
  std::uint64_t cursor = HEADER_SIZE;
  for (std::uint32_t e = 0; e < count; ++e) {
    if (!core::fits(cursor, 2, size)) return out_of_bounds(cursor, 2, size);
    if (!core::fits(cursor + 2, 1, size)) return out_of_bounds(cursor + 2, 1, size);
    const std::uint8_t* head = data.data() + cursor;
    const auto id = static_cast<std::uint16_t>(head[0] | (head[1] << 8));
    const std::size_t n = head[2];
    const std::uint64_t code_bytes = (n + 3) / 4;
    if (!core::fits(cursor + 3, code_bytes, size)) return out_of_bounds(cursor + 3, code_bytes, size);
    const std::uint64_t codes = cursor + 3;
    // Skips the three head bytes and the code bytes, rounded up to 4. With n = 5 there are 2 code
    // bytes: 3 + 2 = 5 rounds to 8, and (2 + 6) / 4 * 4 is 8.
    cursor += (code_bytes + 6) / 4 * 4;

    Entry entry{id, {}};
    entry.values.reserve(std::min<std::uint64_t>(n, cursor < size ? (size - cursor) / 4 : 0));
    for (std::size_t i = 0; i < n; ++i) {
      if (!core::fits(cursor, 4, size)) return out_of_bounds(cursor, 4, size);
      const std::uint32_t word = word_at(data.data() + cursor);
      // Value 5, for example, has its code in the second byte (5 / 4 = 1), shifted right by 2 * (5
      // % 4) = 2.
      const unsigned code = (static_cast<unsigned>(data[codes + i / 4]) >> (2 * (i % 4))) & 3U;
      switch (code) {
        case 0:
          if (word == NO_STRING) {
            entry.values.emplace_back(cfgbin::Str{});
          } else {
            LUMO_TRY_ASSIGN(const Bytes s, cfgbin::string_at(strings, word));
            entry.values.emplace_back(cfgbin::Str{std::vector<std::uint8_t>(s.begin(), s.end())});
          }
          break;
        case 1: entry.values.emplace_back(cfgbin::Int{word}); break;
        case 2: entry.values.emplace_back(cfgbin::Float{std::bit_cast<float>(word)}); break;
        default: return invalid("cfgbin : type de valeur inconnu {}", code);
      }
      cursor += 4;
    }
    // The reads above are bounded by the file, not by the string table, so an entry running into
    // the table is caught only here. This also keeps `table_offset - cursor` in the message below
    // from wrapping.
    if (cursor > table_offset) return invalid("cfgbin : les entrées débordent sur la table des chaînes");
    table.entries.push_back(std::move(entry));
  }
  // Leaves room for less than 16 bytes of padding: entries ending at 0x24 need a table at 0x30,
  // and one at 0x40 is refused. The padding's content is not looked at.
  if (round_up(cursor, 16) != table_offset)
    return invalid("cfgbin : {:#x} octets inexpliqués après les entrées", table_offset - cursor);
  return table;
}

Read<std::vector<std::uint8_t>> CfgBin::to_bytes() const {
  // The string table, distinct strings in order of first appearance. The map
  // refers to the values' own bytes, which outlive this call.
  std::vector<std::uint8_t> strings;
  std::unordered_map<std::string_view, std::uint32_t> offsets;
  std::uint64_t body_size = HEADER_SIZE;
  for (std::size_t e = 0; e < entries.size(); ++e) {
    const Entry& entry = entries[e];
    const std::size_t n = entry.values.size();
    // The count is one byte: more values would read back as fewer.
    if (n > MAX_VALUES)
      return invalid("cfgbin : entrée {} (id {:#x}) : {} valeurs, au plus {}", e, entry.id, n, MAX_VALUES);
    // Must match what the second pass emits for this entry, because the table offset is derived
    // from this sum before any entry is written.
    body_size += (((n + 3) / 4 + 6) / 4 * 4) + 4 * n;
    for (std::size_t i = 0; i < n; ++i) {
      const auto* str = std::get_if<cfgbin::Str>(&entry.values[i]);
      // An absent string takes no room in the table, while an empty one goes on and takes a single
      // NUL.
      if (str == nullptr || !str->bytes) continue;
      const auto& bytes = *str->bytes;
      // A NUL would end the string early when read back.
      if (std::find(bytes.begin(), bytes.end(), std::uint8_t{0}) != bytes.end())
        return invalid("cfgbin : entrée {} (id {:#x}), valeur {} : chaîne contenant un octet nul", e, entry.id, i);
      // The 0 is a placeholder, replaced below when the string is new; a repeated string keeps the
      // offset it already has.
      const auto [it, added] = offsets.try_emplace(view_of(bytes), 0);
      if (!added) continue;
      if (strings.size() >= NO_STRING) return invalid("cfgbin : table des chaînes trop grande");
      it->second = static_cast<std::uint32_t>(strings.size());
      strings.insert(strings.end(), bytes.begin(), bytes.end());
      strings.push_back(0);
    }
  }
  const std::uint64_t table_offset = round_up(body_size, 16);
  const std::uint64_t total = round_up(table_offset + strings.size(), 16);
  // Offsets and lengths are stored in 32 bits, and a string offset of
  // 0xFFFFFFFF would read back as no string.
  if (entries.size() > std::numeric_limits<std::uint32_t>::max() || table_offset > NO_STRING ||
      strings.size() >= NO_STRING)
    return invalid("cfgbin : table trop grande ({} octets)", total);

  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(total));
  out.resize(HEADER_SIZE, 0);
  for (const Entry& entry : entries) {
    const std::size_t n = entry.values.size();
    append_u16(out, entry.id);
    // The cast loses nothing, since the first pass refused entries with more than 255 values.
    out.push_back(static_cast<std::uint8_t>(n));
    const std::size_t codes = out.size();
    out.resize(codes + (n + 3) / 4, 0);
    for (std::size_t i = 0; i < n; ++i)
      out[codes + i / 4] =
          static_cast<std::uint8_t>(out[codes + i / 4] | (type_code(entry.values[i]) << (2 * (i % 4))));
    while (out.size() % 4 != 0) out.push_back(0xFF);
    for (const auto& value : entry.values) {
      if (const auto* i = std::get_if<cfgbin::Int>(&value)) {
        append_u32(out, i->value);
      } else if (const auto* f = std::get_if<cfgbin::Float>(&value)) {
        append_u32(out, std::bit_cast<std::uint32_t>(f->value));
      } else {
        const auto& str = std::get<cfgbin::Str>(value);
        // `at` finds its key because the first pass entered every present string and the entries
        // have not changed since.
        append_u32(out, str.bytes ? offsets.at(view_of(*str.bytes)) : NO_STRING);
      }
    }
  }
  out.resize(static_cast<std::size_t>(table_offset), 0xFF);
  out.insert(out.end(), strings.begin(), strings.end());
  out.resize(static_cast<std::size_t>(total), 0xFF);

  store_u32(out, 0, static_cast<std::uint32_t>(entries.size()));
  store_u32(out, 4, static_cast<std::uint32_t>(table_offset));
  store_u32(out, 8, static_cast<std::uint32_t>(strings.size()));
  store_u32(out, 12, static_cast<std::uint32_t>(offsets.size()));
  return out;
}

}  // namespace lumo::formats
