/*
 * Builds guest characters from rows of the preset table and answers lookups of names, arrivals,
 * treasures and records. Rows are decoded into plain fields, then the chosen one is completed with
 * slot numbers from lists the caller lends and a build picked by sex and body. The world object
 * owns its names and records, forwards to the free functions for arrivals and records, and
 * remembers treasure tables per map. A lookup that finds nothing gives an empty optional.
 */
#include "runtime/map/guests.hpp"

#include <variant>

#include <fmt/format.h>

#include "formats/bytes.hpp"
#include "runtime/map/cfg_value.hpp"
#include "runtime/map/treasure.hpp"
#include "runtime/map/zone_file.hpp"

namespace lumo::map {
namespace {

// Rows 0 to 4 serve the male bodies and rows 5 to 9 the female ones, so their order is part of the
// lookup. A female body 2 takes row 7, {3809, 3973}: about 0.93 wide and 0.97 high.
constexpr std::array<Build, 10> kBuilds{{{3768, 4255},
                                         {3637, 4136},
                                         {3850, 4014},
                                         {4132, 3891},
                                         {3870, 3764},
                                         {3768, 4177},
                                         {3641, 4091},
                                         {3809, 3973},
                                         {4132, 3891},
                                         {3768, 3764}}};

// An integer as it is; any other kind of value gives 0.
std::int32_t int_of(const formats::Entry& e, std::size_t k) {
  const auto* v = cfg::at(e, k);
  return cfg::is_int(v) ? cfg::as_i32(v) : 0;
}

// A missing file and a table that does not parse both come back as none. The explicit move
// matters: returning `*t` alone would copy the table.
std::optional<formats::CfgBin> table_at(const Assets& assets, const std::string& path) {
  const auto bytes = assets.read(path);
  if (!bytes) return std::nullopt;
  auto t = formats::CfgBin::parse(*bytes);
  if (!t) return std::nullopt;
  return std::move(*t);
}

}  // namespace

Build preset_build(bool female, std::int32_t body) {
  // The range check must precede the cast, which would turn a negative body into a huge index.
  if (body < 0 || body > 4) return DEFAULT_BUILD;
  return kBuilds[(female ? 5U : 0U) + static_cast<std::size_t>(body)];
}

std::optional<PresetRecord> preset_record(const formats::Entry& row) {
  if (row.values.size() < PRESET_VALUES) return std::nullopt;
  PresetRecord r;
  r.number = int_of(row, 0);
  r.name = cfg::as_text(cfg::at(row, 1)).value_or("");
  r.female = (int_of(row, 2) & 1) != 0;
  // The masks drop high bits and do not clamp: a stored 9 becomes 1 here.
  r.value_5 = static_cast<std::uint8_t>(int_of(row, 5) & 7);
  r.value_6 = static_cast<std::uint8_t>(int_of(row, 6) & 15);
  r.value_7 = static_cast<std::uint8_t>(int_of(row, 7) & 15);
  r.body = int_of(row, 8);
  for (std::size_t k = 0; k < r.optional_numbers.size(); ++k) {
    const std::int32_t v = int_of(row, 9 + k);
    if (v > 0) r.optional_numbers[k] = v;
  }
  for (std::size_t k = 0; k < SLOT_COUNT; ++k) r.slots[k] = static_cast<std::uint8_t>(int_of(row, 19 + k));
  r.value_32 = int_of(row, 32);
  r.value_34 = static_cast<std::uint8_t>(int_of(row, 34) & 7);
  return r;
}

std::optional<GuestPreset> guest_preset_of(const formats::CfgBin& table, std::int64_t n, const SlotLists& lists) {
  if (n < 0) return std::nullopt;
  std::vector<PresetRecord> rows;
  // Rows that are too short are dropped before counting, so preset 0 is the eighth row that
  // decodes, not the eighth table entry.
  for (const formats::Entry& e : table.entries) {
    if (auto r = preset_record(e)) rows.push_back(std::move(*r));
  }
  const auto index = static_cast<std::uint64_t>(n) + PRESET_FIRST_ROW;
  if (index >= rows.size()) return std::nullopt;
  GuestPreset g;
  g.record = rows[index];
  for (std::size_t k = 0; k < SLOT_COUNT; ++k) {
    const std::uint8_t slot = g.record.slots[k];
    // Slot values 0 and 1 leave the number 0. From 2 on, the value less one is the record index: 3
    // reads the u32 at byte 88.
    if (slot < 2) continue;
    const auto list = lists ? lists(k) : std::span<const std::uint8_t>{};
    const std::uint64_t at = std::uint64_t{slot - 1U} * SLOT_RECORD;
    // The fit check makes the dereference valid; a short list, or no list function, leaves 0.
    if (core::fits(at, SLOT_RECORD, list.size())) g.slots[k] = *formats::read_u32(list, at);
  }
  g.build = preset_build(g.record.female, g.record.body);
  return g;
}

std::optional<GuestPreset> guest_preset(const Assets& assets, std::int64_t n, const SlotLists& lists) {
  if (n < 0) return std::nullopt;
  const auto t = table_at(assets, "data/bin/presetdt.gp2/presetdt_<LG>.bin");
  if (!t) return std::nullopt;
  return guest_preset_of(*t, n, lists);
}

std::optional<std::uint16_t> record_by_id(std::span<const std::uint8_t> table, std::uint16_t id, bool second) {
  const auto count = formats::read_u16(table, 0);
  if (!count) return std::nullopt;
  for (std::uint64_t r = 0; r < *count; ++r) {
    const std::uint64_t at = 12 + r * 32;
    // The stored count can exceed the table, so the walk also stops at the first record that does
    // not fit whole.
    if (!core::fits(at, 32, table.size())) break;
    if (*formats::read_u16(table, at + 24) != id) continue;
    // A word of 0xC05 holds 5 as its first number and 3 as its second.
    const std::uint32_t word = *formats::read_u32(table, at + 16);
    return static_cast<std::uint16_t>((second ? word >> 10 : word) & 0x3FFU);
  }
  return std::nullopt;
}

PresetWorld::PresetWorld(Assets assets, formats::CfgBin names, std::vector<std::uint8_t> records)
    : assets_(std::move(assets)), names_(std::move(names)), records_(std::move(records)) {}

std::optional<std::string> PresetWorld::entry_name(std::int32_t id) const {
  for (const formats::Entry& e : names_.entries) {
    if (e.values.size() >= 5 && cfg::is_int(cfg::at(e, 0)) && cfg::as_i32(cfg::at(e, 0)) == id) {
      // The first entry with this id settles the answer, even when its value 4 gives no text.
      return cfg::as_text(cfg::at(e, 4));
    }
  }
  return std::nullopt;
}

std::optional<std::pair<Vec3, float>> PresetWorld::map_arrival(const std::string& code) const {
  return first_arrival(assets_, code);
}

std::optional<std::pair<Vec3, float>> first_arrival(const Assets& assets, const std::string& code) {
  const std::string base = map_base_name(code);
  const auto t = table_at(assets, fmt::format("data/map/{}.amdj/{}.bmbl", code, base));
  if (!t) return std::nullopt;
  // The handheld's character decoder takes the first arrival of the file,
  // where the map's own spawn is the last one.
  for (const formats::Entry& e : t->entries) {
    if (e.id != 110 || e.values.size() < 4) continue;
    const auto num = [&](std::size_t k) { return cfg::as_finite(cfg::at(e, k)); };
    return std::pair{Vec3{num(0), num(1), num(2)}, num(3)};
  }
  return std::nullopt;
}

// The first question about a map fills its cache entry, which is why this method is not const. A
// map without spots is cached as an empty table, so it is not read again.
std::optional<std::int32_t> PresetWorld::treasure(const std::string& code, std::uint32_t key) {
  auto it = treasures_.find(code);
  if (it == treasures_.end()) {
    std::unordered_map<std::uint32_t, std::int32_t> by_key;
    // `emplace` keeps the earliest spot when two share a key.
    for (const auto& s : treasure::spots(assets_, code)) by_key.emplace(s.key, s.content);
    it = treasures_.emplace(code, std::move(by_key)).first;
  }
  const auto found = it->second.find(key);
  if (found == it->second.end()) return std::nullopt;
  return found->second;
}

std::optional<std::uint16_t> PresetWorld::record(std::uint16_t id, bool second) const {
  return record_by_id(records_, id, second);
}

}  // namespace lumo::map
