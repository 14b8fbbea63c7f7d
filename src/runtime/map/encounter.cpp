/*
 * Gathers what a map's roaming monsters need from several data files. field_monsters() drives the
 * work: it reads the zones first, since their values decide which battle tables are kept, then the
 * monster rows and scales, and finally seeds the draws. The functions ending in _of decode bytes
 * already in memory, while their partners fetch the file and treat a missing one as an empty
 * result.
 */
#include "runtime/map/encounter.hpp"

#include <variant>

#include "core/checked.hpp"
#include "formats/bytes.hpp"
#include "formats/cfgbin.hpp"
#include "runtime/map/cfg_value.hpp"

namespace lumo::map::encounter {
namespace {

using formats::cfgbin::Float;
using formats::cfgbin::Int;

std::optional<formats::CfgBin> parse(std::span<const std::uint8_t> bytes) {
  auto t = formats::CfgBin::parse(bytes);
  if (!t) return std::nullopt;
  return std::move(*t);
}

std::uint32_t number(const formats::Entry& e) { return cfg::as_bits(cfg::at(e, 0)); }

// An integer's low bits, or a float saturated to the field's range.
template <typename T>
T narrow(const cfg::Value* v) {
  if (v == nullptr) return 0;
  // The two kinds narrow differently: for an 8-bit field the integer 300 wraps to 44, while the
  // float 300.0 saturates to 255.
  if (const auto* n = std::get_if<Int>(v)) return static_cast<T>(n->value);
  if (const auto* x = std::get_if<Float>(v)) return core::saturating_cast<T>(x->value);
  return 0;
}

// Advances the caller's state in place and returns it. A state of 0 maps to itself, so the
// generator needs a nonzero start to produce varying numbers.
std::uint64_t xorshift(std::uint64_t& x) {
  x ^= x << 13;
  x ^= x >> 7;
  x ^= x << 17;
  return x;
}

}  // namespace

Draws seed_draws(std::uint64_t& rng) {
  Draws d;
  // The low 16 bits are dropped, and the remainder keeps each seed at 4294967294 or below.
  for (auto& s : d.seeds) s = static_cast<std::uint32_t>((xorshift(rng) >> 16) % 4294967295ULL);
  return d;
}

std::vector<Zone> zones_of(std::span<const std::uint8_t> bytes, std::uint32_t map_id) {
  std::vector<Zone> out;
  const auto t = parse(bytes);
  if (!t) return out;
  // Only the block of one map is read. The entry 105 with its number opens the block, and the next
  // entry 105 closes it whatever its number, so a later block for the same map is ignored.
  enum class At { Before, In, After } at = At::Before;
  for (const formats::Entry& e : t->entries) {
    if (at == At::After) break;
    const std::uint32_t n = number(e);
    if (e.id == 105) {
      if (at == At::Before && n == map_id)
        at = At::In;
      else if (at == At::In)
        at = At::After;
      continue;
    }
    if (at != At::In) continue;
    if (e.id == 104) {
      if (out.size() < MAX_ZONES) out.push_back({{}, n, 0});
    } else if (e.id == 103) {
      // The low 12 bits are the id, and an id of 0 makes no slot. The word 0x3045 gives id 0x45
      // and klass 3.
      if ((n & 0xFFFU) == 0 || out.empty() || out.back().slots.size() >= MAX_SLOTS) continue;
      const cfg::Value* w = cfg::at(e, 1);
      // A missing or text weight stays at 1, and a stored 0 is raised to 1 below, which upholds
      // the rule that a slot's weight is never 0.
      float weight = 1.0F;
      if (w != nullptr && !std::holds_alternative<formats::cfgbin::Str>(*w)) weight = cfg::as_f32(w);
      if (weight == 0.0F) weight = 1.0F;
      out.back().slots.push_back({n & 0xFFFU, (n >> 12) & 7U, weight});
    } else if (e.id == 102) {
      if (!out.empty()) out.back().second = n;
    }
  }
  return out;
}

std::vector<Zone> zones(const Assets& assets, std::uint32_t map_id) {
  const auto bytes = assets.read("data/prm/encfld.bin");
  if (!bytes) return {};
  return zones_of(*bytes, map_id);
}

Battles battles_of(std::span<const std::uint8_t> bytes, const std::vector<Zone>& zones) {
  Battles out;
  const auto t = parse(bytes);
  if (!t) return out;
  std::uint32_t key = 0;
  bool kept = false;
  for (const formats::Entry& e : t->entries) {
    const std::uint32_t n = number(e);
    if (e.id == 104) {
      key = n;
      kept = false;
      // An entry 104 starts a table, and the rows after it are kept only if some zone names its
      // number.
      for (const Zone& z : zones) kept = kept || z.value == n;
    } else if (kept && (e.id == 102 || e.id == 103)) {
      // The table is created on its first row, so one that a zone names but that has no rows is
      // absent from the result. If a key appears again, its rows join the same table under the
      // same limits.
      BattleTable& b = out[key];
      b.key = key;
      if (e.id == 102 && b.rows.size() < MAX_ROWS) b.rows.emplace_back(n, cfg::as_bits(cfg::at(e, 1)));
      if (e.id == 103 && b.members.size() < MAX_ROWS) b.members.push_back(n);
    }
  }
  return out;
}

Battles battles(const Assets& assets, const std::vector<Zone>& zones) {
  const auto bytes = assets.read("data/prm/encbtl.bin");
  if (!bytes) return {};
  return battles_of(*bytes, zones);
}

std::vector<Leader> zone_leaders(const Assets& assets, std::uint32_t map_id) {
  std::vector<Leader> out;
  for (const Zone& z : zones(assets, map_id)) {
    for (const Slot& s : z.slots) out.push_back({s, z.value});
  }
  return out;
}

std::unordered_map<std::uint32_t, float> scales_of(std::span<const std::uint8_t> file) {
  std::unordered_map<std::uint32_t, float> out;
  const auto head = formats::read_u32(file, 0);
  if (!head) return out;
  const std::uint32_t count = *head & 0xFFFU;
  for (std::uint32_t i = 0; i < count; ++i) {
    // Records of 28 bytes follow a 4-byte head, so record 2 starts at 60. The offset is computed
    // in 64 bits so that it cannot wrap.
    const std::uint64_t at = 4 + std::uint64_t{i} * 28;
    // The whole record must lie inside the file, which is what allows the unchecked dereferences
    // below. A file cut short keeps the records before the cut.
    if (!core::fits(at, 28, file.size())) break;
    const std::uint32_t id = *formats::read_u32(file, at + 8);
    // The scale is signed fixed point with 4096 as 1.0: 6144 gives 1.5. The last record with a
    // given id wins.
    out[id] = static_cast<float>(*formats::read_i16(file, at + 14)) / 4096.0F;
  }
  return out;
}

std::unordered_map<std::int32_t, FieldMonster> monsters_of(std::span<const std::uint8_t> bytes) {
  std::unordered_map<std::int32_t, FieldMonster> out;
  const auto t = parse(bytes);
  if (!t) return out;
  for (const formats::Entry& e : t->entries) {
    // Index 6 is the highest one read, so a row needs at least seven values.
    if (e.id != 101 || e.values.size() <= 6) continue;
    FieldMonster m;
    m.value_1 = narrow<std::uint8_t>(cfg::at(e, 1));
    m.value_4 = cfg::as_f32(cfg::at(e, 4));
    // Adding in 64 bits avoids signed overflow; the sum is then saturated back to 32 bits.
    const std::int64_t sum = std::int64_t{cfg::as_i32(cfg::at(e, 5))} + cfg::as_i32(cfg::at(e, 6));
    m.value_5_6 = core::saturating_cast<std::int32_t>(sum);
    const std::uint16_t bits = narrow<std::uint16_t>(cfg::at(e, 3));
    // Five fields use 15 of the 16 bits: the value 83 (binary 1 010 011) gives 3, 2, 1, 0, 0.
    for (std::size_t k = 0; k < m.fields.size(); ++k) m.fields[k] = static_cast<std::uint8_t>((bits >> (3 * k)) & 7U);
    out[cfg::as_i32(cfg::at(e, 0))] = m;
  }
  return out;
}

std::optional<State> field_monsters(const Assets& assets, std::uint32_t map_id, std::uint64_t& rng) {
  State s;
  s.zones = zones(assets, map_id);
  bool any = false;
  for (const Zone& z : s.zones) any = any || !z.slots.empty();
  // Leaving before seed_draws() means that a map without slots does not advance the caller's
  // random state.
  if (!any) return std::nullopt;
  s.battles = battles(assets, s.zones);
  if (const auto b = assets.read("data/prm/fld_mondata.bin")) s.monsters = monsters_of(*b);
  if (const auto b = assets.read("data/prm/mon_data.gp2/mon_data_<LG>.nat")) s.scales = scales_of(*b);
  s.draws = seed_draws(rng);
  return s;
}

}  // namespace lumo::map::encounter
