/*
 * Chooses the foes of an encounter and the scene it is fought in. combat_zone first maps the foe's
 * zone to the one whose lists apply; group then tries a prepared battle of the own zone and
 * otherwise draws kinds, counts and order from the combat zone. The draws come from two separate
 * states in GroupDraws, c for the prepared battle and w for the rest, so the number and order of
 * steps decide the later results.
 */
#include "runtime/field/walk/encounter_group.hpp"

#include <algorithm>
#include <array>

#include "core/checked.hpp"
#include "runtime/field/game/map_list.hpp"

namespace lumo::field::encounter {
namespace {

constexpr std::uint64_t W_MUL = 0x5D588B656C078965ULL;
constexpr std::uint64_t W_ADD = 0x269EC3ULL;
constexpr std::int32_t MAX_COUNT = 7;
constexpr int CAP_ROUNDS = 64;

std::uint32_t bits(std::uint32_t v, unsigned from, unsigned n) { return (v >> from) & ((1U << n) - 1U); }

// One W step: a fraction in [0, 1].
float step_w(GroupDraws& d) {
  // The product wraps modulo 2^64 by design of unsigned arithmetic. The upper 32 bits make the
  // fraction, which can be exactly 1.
  d.w = d.w * W_MUL + W_ADD;
  return static_cast<float>(static_cast<double>(d.w >> 32) / 4294967295.0);
}

// min(int(u × n), n − 1) for a count of n ≥ 1.
std::int32_t pick(float u, std::int32_t n) {
  // The bound matters for u = 1: with n = 6 the product is 6, one past the last index, and 5 is
  // returned.
  return std::min(core::saturating_cast<std::int32_t>(u * static_cast<float>(n)), n - 1);
}

// lo + min(int(u × (hi − lo + 1)), hi − lo), in signed arithmetic: a range
// with hi below lo gives hi. Kept within 0 to 7.
std::int32_t count_in(float u, std::int32_t lo, std::int32_t hi) {
  const std::int32_t span = hi - lo + 1;
  // For 2 to 4 and u = 0.5: the span is 3, 1.5 is cut to 1, and the count is 3.
  const std::int32_t n = lo + std::min(core::saturating_cast<std::int32_t>(u * static_cast<float>(span)), hi - lo);
  return std::clamp(n, 0, MAX_COUNT);
}

const GroupZone* find_zone(std::span<const GroupZone> zones, std::uint32_t id) {
  for (const GroupZone& z : zones)
    if (z.id == id) return &z;
  return nullptr;
}

bool holds_now(std::uint32_t g, bool night) {
  // The low three bits are 1 or 2 at night, 0 or 2 by day, so a zone with 2 holds at both times.
  if (night) return (g & 7U) == 1 || (g & 7U) == 2;
  return (g & 5U) == 0;
}

}  // namespace

GroupDraws fresh_draws(map::treasure::Rng& rng) {
  const auto below = [&](std::uint64_t n) { return (rng.next() >> 16) % n; };
  GroupDraws d;
  // Drawn in a statement of its own, ahead of the lower half: inside one expression the order of
  // the two calls would not be fixed.
  const std::uint64_t hi = below(0xFFFFFFFFULL);
  d.w = (hi << 32) | below(0xFFFFFFFFULL);
  d.c = static_cast<std::uint32_t>(below(0xFFFFFFFFULL));
  return d;
}

std::uint32_t combat_zone(std::span<const GroupZone> zones, std::optional<std::int32_t> region, bool night,
                          std::uint32_t zone) {
  if (!region || *region < 0 || *region >= 8 || zones.empty()) return zone;
  // Regions 0 to 7 use bits 13 to 20, so region 2 tests bit 15. The first zone that holds now and
  // has the bit wins.
  const std::uint32_t bit = 1U << (13 + static_cast<unsigned>(*region));
  for (const GroupZone& z : zones) {
    if (holds_now(z.g, night) && (z.g & bit) != 0) return z.id;
  }
  return zone;
}

Group group(std::span<const GroupZone> zones, const GroupBattles& battles, std::uint32_t combat, std::uint32_t zone,
            std::uint32_t leader, GroupDraws& draws) {
  const Monsters alone{{{leader, 1}}};
  // A prepared battle of the foe's own zone, by its chance.
  if (const auto own = battles.find(zone); own != battles.end()) {
    for (const auto& [word, second] : own->second.a) {
      // The low 12 bits of a word are the species. Rows skipped here do not advance draws.c.
      if ((word & 0xFFFU) != leader || second == 0) continue;
      draws.c = draws.c * 1103515245U + 12345U;
      ++draws.count;
      // Signed, so that 15 bits of 0 give a fraction below 0 and r = 0.
      const auto raw = static_cast<std::int32_t>((draws.c >> 16) & 0x7FFFU) - 1;
      const float fraction = std::clamp(static_cast<float>(raw) / 32767.0F, 0.0F, 1.0F);
      std::int32_t r = core::saturating_cast<std::int32_t>(fraction * 100.0F);
      if (r < 1) r = 0;
      // r runs from 0 to 99 and is compared with the chance in bits 8 to 15: for a chance of 60, r
      // = 59 wins and r = 60 loses. The low byte names the prepared battle.
      if (r < static_cast<std::int32_t>(bits(second, 8, 8))) return Prepared{second & 0xFFU};
      // One roll at most: after a miss no further row is tried and the random group follows.
      break;
    }
  }

  const auto list = battles.find(combat);
  // Tested after the prepared battle, which these leaders can still get, and before the first step
  // of w, which therefore stays as it was.
  if (leader >= LONE_FIRST && leader <= LONE_LAST) return alone;
  if (list == battles.end() || list->second.a.empty()) return alone;
  const auto pair = std::ranges::find_if(list->second.a, [&](const auto& p) { return (p.first & 0xFFFU) == leader; });
  if (pair == list->second.a.end()) return alone;
  const std::uint32_t word = pair->first;
  const std::vector<std::uint32_t>& rows = list->second.b;

  std::array<std::pair<std::uint32_t, std::int32_t>, 3> kinds{};
  std::size_t n = 1;
  const auto lo_of = [](std::uint32_t v, unsigned at) { return static_cast<std::int32_t>(bits(v, at, 3)); };
  // The leader's word holds the least count in bits 12 to 14 and the greatest in bits 15 to 17.
  kinds[0] = {leader, count_in(step_w(draws), lo_of(word, 12), lo_of(word, 15))};

  const std::int32_t a = lo_of(word, 18), b = lo_of(word, 21), c = lo_of(word, 24);
  const std::int32_t v = a + b + c;
  const std::int32_t f = v == 0 ? 1 : pick(step_w(draws), v) + 1;
  // a, b and c are weights for one, two and three kinds. With 2, 1, 1 and u = 0.6: v = 4, f = 3,
  // which is above a but not above a + b, so two kinds are wanted.
  std::size_t wanted = f <= a ? 1 : f <= a + b ? 2 : 3;
  std::int32_t h = 0;
  for (const std::uint32_t row : rows) h += lo_of(row, 12);
  // Without any weight among the rows there is no companion to draw, and the leader's kind stays
  // alone.
  if (h == 0) wanted = 1;
  for (; n < wanted; ++n) {
    // Two steps of w per companion, the row and then its count. With row weights 1 and 3, m = 1
    // takes the first row and 2 to 4 the second. A row is not removed once chosen, so it can come
    // up twice.
    const std::int32_t m = h == 0 ? 1 : pick(step_w(draws), h) + 1;
    std::int32_t sum = 0;
    std::uint32_t chosen = rows.empty() ? 0 : rows.back();
    for (const std::uint32_t row : rows) {
      sum += lo_of(row, 12);
      if (sum >= m) {
        chosen = row;
        break;
      }
    }
    // Bits 12 to 14 of a row are its weight, so its count range sits three bits higher than in the
    // leader's word.
    kinds[n] = {chosen & 0xFFFU, count_in(step_w(draws), lo_of(chosen, 15), lo_of(chosen, 18))};
  }

  // The cap of the combat zone.
  const GroupZone* cz = find_zone(zones, combat);
  const std::int32_t cap = cz ? static_cast<std::int32_t>(bits(cz->g, 10, 3)) : DEFAULT_CAP;
  std::int32_t total = 0;
  for (std::size_t k = 0; k < n; ++k) total += kinds[k].second;
  std::int32_t excess = total - cap;
  // Fixed once, before the loop: an excess of 9 removes 3 at a time, an excess of 4 removes 2.
  const std::int32_t step = excess > 0 ? std::max(excess / 3, 2) : 1;
  // The limit on rounds ends the loop when the cap is 0, as the leader's last monster is kept and
  // the excess can then never reach 0.
  for (int round = 0; round < CAP_ROUNDS && excess > 0; ++round) {
    auto& [species, count] = kinds[static_cast<std::size_t>(round) % n];
    // Index 0 is still the leader here, since the order is shuffled later. Companions may drop to
    // 0.
    const std::int32_t keep = round % static_cast<int>(n) == 0 ? 1 : 0;
    const std::int32_t take = std::clamp(step, 0, std::max(count - keep, 0));
    count -= take;
    // The step is not cut to the excess: counts of 4 and 3 under a cap of 6 become 2 and 3.
    excess -= take;
  }

  // The order of the kinds.
  static constexpr std::array<std::array<std::size_t, 3>, 6> ORDERS{
      {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}}};
  std::array<std::size_t, 3> order{0, 1, 2};
  if (n == 2) {
    // u = 1 gives 2, so the test is against 0 and not for 1. A single kind takes no step of w.
    if (core::saturating_cast<std::int32_t>(step_w(draws) * 2.0F) != 0) order = {1, 0, 2};
  } else if (n == 3) {
    order = ORDERS[static_cast<std::size_t>(pick(step_w(draws), 6))];
  }
  Monsters out;
  for (std::size_t k = 0; k < n; ++k) {
    const auto& [species, count] = kinds[order[k]];
    // Kinds emptied by the cap are dropped here, so fewer may come out than were drawn.
    if (species != 0 && count > 0) out.groups.emplace_back(species, static_cast<std::uint32_t>(count));
  }
  return out;
}

std::optional<std::int32_t> battle_scene_of(const formats::CfgBin& list, std::string_view area) {
  using formats::cfgbin::Int;
  using formats::cfgbin::Str;
  for (const formats::Entry& e : list.entries) {
    // Index 5 is read below, so an entry needs at least six values.
    if (e.values.size() <= 5) continue;
    const auto* kind = std::get_if<Int>(&e.values[3]);
    const auto* name = std::get_if<Str>(&e.values[5]);
    const auto* scene = std::get_if<Int>(&e.values[0]);
    if (!kind || kind->value != 4 || !name || !name->bytes || !scene) continue;
    const std::string_view text(reinterpret_cast<const char*>(name->bytes->data()), name->bytes->size());
    // A match on the beginning of the name is enough, and the first such entry in the list wins.
    if (text.starts_with(area)) return static_cast<std::int32_t>(scene->value);
  }
  return std::nullopt;
}

std::optional<std::int32_t> battle_scene(const Assets& assets, std::string_view area) {
  const auto bytes = assets.read(MAP_LIST);
  // An unreadable or unparsable list gives none, the same answer as an area without an entry, and
  // meeting_scene can then fall back on its default.
  if (!bytes) return std::nullopt;
  const auto list = formats::CfgBin::parse(*bytes);
  if (!list) return std::nullopt;
  return battle_scene_of(*list, area);
}

std::int32_t meeting_scene(std::optional<std::int32_t> ground_stage, bool ground_stage_listed,
                           std::optional<std::int32_t> area_scene) {
  // A stage that is not listed is passed over in favour of the area's scene.
  if (ground_stage && ground_stage_listed) return *ground_stage;
  return area_scene.value_or(DEFAULT_BATTLE_SCENE);
}

}  // namespace lumo::field::encounter
