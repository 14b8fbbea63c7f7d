/*
 * Looks up maps and travel destinations in binary tables. Each table scan loads its file through
 * read_table and walks the entries in file order; it returns at the first match, except for the
 * zoom list, which gathers every fitting entry. The strict slot readers give nothing for a missing
 * slot or another type, while the lenient ones give 0. No table is kept between calls.
 */
#include "runtime/field/game/map_list.hpp"

#include <cmath>
#include <cstdlib>
#include <variant>

#include "core/checked.hpp"
#include "core/utf8.hpp"
#include "formats/cfgbin.hpp"
#include "runtime/battle/data/data.hpp"
#include "runtime/text/layout.hpp"

namespace lumo::field {

namespace {

using formats::CfgBin;
using formats::Entry;
using formats::cfgbin::Float;
using formats::cfgbin::Int;
using formats::cfgbin::Str;
using formats::cfgbin::Value;

std::optional<CfgBin> read_table(const Assets& assets, std::string_view path) {
  auto bytes = assets.read(path);
  if (!bytes) return std::nullopt;
  auto table = CfgBin::parse(*bytes);
  if (!table) return std::nullopt;
  return std::move(*table);
}

// Null past the end of the entry, so the readers below can probe any slot of an entry of any
// length.
const Value* slot_of(const Entry& e, std::size_t slot) { return slot < e.values.size() ? &e.values[slot] : nullptr; }

std::optional<std::int32_t> int_at(const Entry& e, std::size_t slot) {
  const Value* v = slot_of(e, slot);
  if (v == nullptr) return std::nullopt;
  if (const auto* i = std::get_if<Int>(v)) return static_cast<std::int32_t>(i->value);
  return std::nullopt;
}

const std::vector<std::uint8_t>* str_at(const Entry& e, std::size_t slot) {
  const Value* v = slot_of(e, slot);
  if (v == nullptr) return nullptr;
  // A text value may carry no bytes, which also reads as null. The pointer leads into the parsed
  // table, so it must not outlive it.
  if (const auto* s = std::get_if<Str>(v); s != nullptr && s->bytes) return &*s->bytes;
  return nullptr;
}

// A lenient table number: a float as it is, an integer as signed, a text 0.
float lenient(const Entry& e, std::size_t slot) {
  const Value* v = slot_of(e, slot);
  if (v == nullptr) return 0.0F;
  if (const auto* f = std::get_if<Float>(v)) return f->value;
  if (const auto* i = std::get_if<Int>(v)) return static_cast<float>(static_cast<std::int32_t>(i->value));
  return 0.0F;
}
// Lenient floats that end in the field's state must be finite.
float lenient_finite(const Entry& e, std::size_t slot) {
  const float v = lenient(e, slot);
  return std::isfinite(v) ? v : 0.0F;
}
std::int32_t lenient_int(const Entry& e, std::size_t slot) {
  // Integers and floats both pass through float here, which is exact for whole numbers up to
  // 16777216 in size; a larger integer may be rounded.
  return core::saturating_cast<std::int32_t>(lenient(e, slot));
}

}  // namespace

std::optional<std::uint32_t> zoom_flag(std::int64_t n) {
  // n = 5 gives 0x205; n = -513 gives -1, which is no flag, so the result is empty.
  const std::int64_t flag = 0x200 + n;
  if (flag < 0 || flag > 0xFFFF'FFFF) return std::nullopt;
  return static_cast<std::uint32_t>(flag);
}

std::string start_map() {
  const char* v = std::getenv("LUMO_MAP");
  return v != nullptr ? std::string(v) : std::string("M01");
}

std::optional<std::int32_t> map_id(const Assets& assets, std::string_view code) {
  const auto table = read_table(assets, MAP_LIST);
  if (!table) return std::nullopt;
  for (const Entry& e : table->entries) {
    const auto id = int_at(e, 0);
    const auto* s = str_at(e, 4);
    // An entry that lacks its identifier (slot 0) or its code (slot 4) is passed over and does not
    // end the search.
    if (!id || s == nullptr) continue;
    // The raw bytes are compared, with no decoding, whereas map_code decodes them as UTF-8; only a
    // validly encoded code is sure to survive the trip through both.
    if (std::string_view(reinterpret_cast<const char*>(s->data()), s->size()) == code) return id;
  }
  return std::nullopt;
}

std::optional<std::string> map_code(const Assets& assets, std::int32_t id) {
  const auto table = read_table(assets, MAP_LIST);
  if (!table) return std::nullopt;
  for (const Entry& e : table->entries) {
    const auto* s = str_at(e, 4);
    if (int_at(e, 0) == id && s != nullptr) return core::utf8_lossy(std::span<const std::uint8_t>(*s));
  }
  return std::nullopt;
}

std::optional<std::int32_t> map_value(const Assets& assets, std::int32_t id, std::size_t slot) {
  const auto table = read_table(assets, MAP_LIST);
  if (!table) return std::nullopt;
  for (const Entry& e : table->entries)
    if (int_at(e, 0) == id)
      if (const auto v = int_at(e, slot)) return v;
  return std::nullopt;
}

std::optional<float> map_float(const Assets& assets, std::int32_t id, std::size_t slot) {
  const auto table = read_table(assets, MAP_LIST);
  if (!table) return std::nullopt;
  for (const Entry& e : table->entries) {
    // An empty optional differs from every id, so entries without an integer in slot 0 are skipped
    // here too.
    if (int_at(e, 0) != id) continue;
    const Value* v = slot_of(e, slot);
    if (const auto* f = v != nullptr ? std::get_if<Float>(v) : nullptr) {
      if (std::isfinite(f->value)) return f->value;
      // A non-finite float is no value: it would make the camera or a place NaN.
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<float> map_number(const Assets& assets, std::int32_t id, std::size_t slot) {
  // A non-finite float makes map_float give up, and the integer search then still runs over all
  // entries of the id. The fallback reads and parses the table a second time.
  if (const auto f = map_float(assets, id, slot)) return f;
  if (const auto v = map_value(assets, id, slot)) return static_cast<float>(*v);
  return std::nullopt;
}

std::vector<ZoomPlace> zoom_places(const Assets& assets) {
  std::vector<ZoomPlace> out;
  const auto table = read_table(assets, ZOOM_TABLE);
  if (!table) return out;
  for (const Entry& e : table->entries) {
    // Nine values are required because slots up to 8 are read below; the name must also be a text,
    // while bad numbers only become 0.
    if (e.id != 103 || e.values.size() < 9) continue;
    const auto* name = str_at(e, 2);
    if (name == nullptr) continue;
    out.push_back({.number = lenient_int(e, 0),
                   .name = text::clean(battle::data::game_text(*name)),
                   .map = lenient_int(e, 4),
                   .pos = {lenient_finite(e, 6), lenient_finite(e, 7), lenient_finite(e, 8)}});
  }
  return out;
}

std::optional<EvacExit> evac_exit(const Assets& assets, std::int32_t map, std::int32_t parent) {
  const auto table = read_table(assets, EVAC_TABLE);
  if (!table) return std::nullopt;
  for (const Entry& e : table->entries) {
    if (e.id != 102 || e.values.size() < 7) continue;
    const std::int32_t from = lenient_int(e, 0);
    const std::int32_t to = lenient_int(e, 2);
    // File order decides: an earlier row that leaves from the parent wins over a later one that
    // leaves from the map itself. A row whose destination is 0 is no exit.
    if ((from != map && from != parent) || to == 0) continue;
    return EvacExit{.map = to,
                    .place = {lenient_finite(e, 4), lenient_finite(e, 5), lenient_finite(e, 6)},
                    .facing = lenient_finite(e, 3)};
  }
  return std::nullopt;
}

std::optional<std::uint32_t> spell_of_place(const Assets& assets, std::int64_t place) {
  const auto table = read_table(assets, SPELL_TABLE);
  if (!table) return std::nullopt;
  for (const Entry& e : table->entries) {
    if (e.id != 0x66) continue;
    const auto p = int_at(e, 0);
    const auto action = int_at(e, 1);
    if (!p || !action) continue;
    // The stored place is widened to 64 bits for the comparison, so a place outside the 32-bit
    // range matches nothing instead of wrapping onto another one.
    if (*p == place) return static_cast<std::uint32_t>(*action);
  }
  return std::nullopt;
}

}  // namespace lumo::field
