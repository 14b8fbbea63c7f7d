/*
 * Turns an area's cast and placement tables into the characters that stand on one map at a given
 * story stage. The cast is read first, by character, then the placement rows are walked once from
 * top to bottom. Their order matters: a walk row belongs to the record above it, and quest rows
 * depend on quests carried over from earlier ones. Records that hold compete as candidates for
 * their character, and the winners that lie on the asked map are joined with their cast data, talk
 * boxes and walk at the end.
 */
#include "runtime/map/placement.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <tuple>
#include <unordered_map>

#include <fmt/format.h>

#include "core/utf8.hpp"
#include "runtime/map/cfg_value.hpp"

namespace lumo::map::npc {
namespace {

using formats::Entry;

// Every number of both tables goes through f32; integers are taken from it.
float num(const Entry& e, std::size_t k) { return cfg::as_f32(cfg::at(e, k)); }
// An f32 holds whole numbers exactly up to 16777216, which covers the condition words of kinds 1
// and 2 in id 17 rows.
std::int32_t int_at(const Entry& e, std::size_t k) { return cfg::sat_i32(num(e, k)); }

// 0 asks for day and 1 for night; other values hold at both times.
bool selector_holds(std::int32_t selector, bool night) {
  if (selector == 0) return !night;
  if (selector == 1) return night;
  return true;
}

// Three values from k on make one stage: 2, 4, 5 gives 2000 + 40 + 5 = 2045. The caller has
// checked the row's length.
std::int64_t stage_at(const Entry& e, std::size_t k) {
  return Story::stage_of(int_at(e, k), int_at(e, k + 1), int_at(e, k + 2));
}

// A record that holds, competing for its character. The smallest order wins: rank first, then key
// (the starting stage, or 0 where the layout sets none), then the earlier row. One without a
// position competes too.
struct Candidate {
  std::int32_t rank = 0;
  std::int64_t key = 0;
  std::size_t row = 0;
  std::int32_t map = 0;
  std::optional<std::pair<Vec3, float>> at;
  auto order() const { return std::tie(rank, key, row); }
};

struct Cast {
  std::int32_t kind = 0;
  std::optional<std::string> name;
  std::uint8_t voice = 0;
};

constexpr bool is_record(std::uint16_t id) { return id == 3 || id == 4 || id == 5 || id == 14 || id == 17 || id == 21; }
constexpr bool is_walk(std::uint16_t id) {
  return id == 7 || id == 8 || id == 9 || id == 10 || id == 11 || id == 13 || id == 18 || id == 20;
}

// Expects at least two values; value 0 is the row's counter and is skipped. A later row replaces
// the route, speed, balloon or point of an earlier one, while bits add up. A row too short for its
// fields changes none of them but is still kept in rows.
void add_walk(Walk& w, const Entry& e) {
  const std::size_t n = e.values.size();
  w.rows.push_back(e);
  const auto points = [&](bool in_order) {
    Points p{{}, in_order};
    // Takes whole triples only: with n = 8, k = 1 and k = 4 fit, and value 7 is left out.
    for (std::size_t k = 1; k + 2 < n; k += 3) {
      p.points.push_back({num(e, k), num(e, k + 1), num(e, k + 2)});
    }
    w.route = std::move(p);
  };
  switch (e.id) {
    case 7:
      if (n >= 5) w.route = Box{num(e, 1), num(e, 2), num(e, 3), num(e, 4)};
      break;
    case 8:
      if (n >= 3) w.route = Line{num(e, 1), num(e, 2)};
      break;
    case 9: points(false); break;
    case 10: points(true); break;
    case 11:
      for (std::size_t k = 1; k < n; ++k) w.bits |= cfg::sat_u32(num(e, k));
      break;
    case 13:
      // A speed that is not a number would carry the character off the map.
      if (std::isfinite(num(e, 1))) w.speed = num(e, 1);
      break;
    // The mask keeps the kind within 0 to 7 even for a negative value: -1 & 7 is 7.
    case 18: w.pair = std::pair{static_cast<std::uint8_t>(int_at(e, 1) & 7), n > 2 ? num(e, 2) : 0.0F}; break;
    case 20:
      if (n >= 4) w.point = Vec3{num(e, 1), num(e, 2), num(e, 3)};
      break;
    default: break;
  }
}

// The position block starting at value k, when the row holds one.
std::optional<std::pair<Vec3, float>> position_at(const Entry& e, std::size_t k) {
  if (e.values.size() < k + 4) return std::nullopt;
  return std::pair{Vec3{num(e, k), num(e, k + 1), num(e, k + 2)}, num(e, k + 3)};
}

}  // namespace

std::string area_of(std::string_view code) {
  // Codes are cut by code points so that a non-ASCII character is never split;
  // a byte that starts no well-formed sequence counts as one.
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(code.data()), code.size());
  // `end` counts bytes while n counts code points: for "é12x" it goes 2, 3, 4, and "é12" is
  // returned.
  std::size_t end = 0;
  for (int n = 0; n < 3 && end < bytes.size(); ++n) {
    const auto seq = core::utf8_sequence_at(bytes.subspan(end));
    end += seq ? seq->length : 1;
  }
  return std::string(code.substr(0, end));
}

std::string Story::debug() const {
  return fmt::format("Story {{ major: {}, minor: {}, step: {}, night: {} }}", major, minor, step, night);
}

// The low two bits of n hold one of four states: 0 not offered, 1 offered, 2 taken, 3 done. Bit 4
// marks given up and is tested alone. Bit 8 marks delivered; the mask 11 joins it to the low two,
// so 12 passes s = 4 (12 & 11 = 8) and 9 does not.
bool quest_state_holds(std::int32_t s, std::uint8_t n) {
  switch (s) {
    case -1: return (n & 3) == 0;
    case 0: return (n & 3) == 2;
    case 1: return (n & 4) != 0;
    case 2: return (n & 3) == 3;
    case 3: return (n & 3) == 1;
    case 4: return (n & 11) == 8;
    default: return true;
  }
}

std::vector<Placement> placements_of(const formats::CfgBin& cast_table, const formats::CfgBin& place,
                                     std::int32_t map_id, const Story& story, const std::set<std::uint32_t>& global,
                                     const std::map<std::int32_t, std::uint8_t>& quests) {
  std::unordered_map<std::int32_t, Cast> cast;
  for (const Entry& e : cast_table.entries) {
    if (e.id != 3 || e.values.size() <= 3) continue;
    Cast c;
    c.kind = int_at(e, 1);
    c.name = cfg::as_text(cfg::at(e, 3));
    c.voice = static_cast<std::uint8_t>(std::clamp(e.values.size() > 4 ? int_at(e, 4) : 0, 0, 2));
    // A later row for the same character replaces the earlier one.
    cast[int_at(e, 0)] = std::move(c);
  }

  const std::int64_t stage = story.stage();
  const auto state_of = [&](std::int32_t quest) -> std::uint8_t {
    const auto it = quests.find(quest);
    return it == quests.end() ? 0 : it->second;
  };
  const auto done = [&](std::int32_t quest) { return (state_of(quest) & 3) == 3; };

  std::map<std::int32_t, Candidate> best;
  std::map<std::size_t, Walk> walks;
  std::map<std::int32_t, std::vector<TalkBox>> boxes;
  std::optional<std::size_t> record;
  std::optional<std::int32_t> quest_character;
  std::int32_t carried_p = -1, carried_l = -1;

  for (std::size_t row = 0; row < place.entries.size(); ++row) {
    const Entry& e = place.entries[row];
    const std::size_t n = e.values.size();
    if (is_walk(e.id)) {
      if (record && n >= 2) add_walk(walks[*record], e);
      continue;
    }
    if (e.id == 6) {
      // The row gives the minimum corner first and TalkBox the maximum one, hence values 3 and 4
      // before 1 and 2.
      if (n >= 6) boxes[int_at(e, 0)].push_back({num(e, 3), num(e, 4), num(e, 1), num(e, 2), int_at(e, 5)});
      continue;
    }
    if (!is_record(e.id)) continue;
    // Set before the length and condition checks, so that walk rows below a dropped record go with
    // it instead of landing on the record before.
    record = row;

    // Each layout: where the day/night selector, the map and the character
    // stand, and whether the row holds before them.
    std::optional<std::size_t> selector;  // absent for id 3
    std::size_t map_at = 0;
    std::int32_t rank = 0;
    std::int64_t key = 0;
    bool holds = true;
    // Every `continue` in this switch drops the row. The ranks put flag rows (17) first, then
    // quest rows (21, 14), then stage rows (4, 5), and the plain row (3) last.
    switch (e.id) {
      case 3:
        if (n < 2) continue;
        map_at = 0;
        rank = 6;
        break;
      case 4:
        if (n < 6) continue;
        holds = stage == stage_at(e, 0);
        selector = 3;
        rank = 4;
        key = stage_at(e, 0);
        break;
      case 5: {
        if (n < 9) continue;
        const std::int64_t from = stage_at(e, 0), to = stage_at(e, 3);
        holds = from <= stage && stage <= to;
        selector = 6;
        // A span ranks with the exact-stage rows only when its start has a minor and its end has
        // none. From 2, 1, 0 to 3, 0, 0 gets rank 4 and key 2010, so at stage 2045 it beats an id
        // 4 row, whose key is 2045.
        if (int_at(e, 4) != 0 || int_at(e, 1) == 0) {
          rank = 5;
        } else {
          rank = 4;
          key = from;
        }
        break;
      }
      case 14:
        if (n < 5) continue;
        selector = 2;
        rank = 3;
        break;
      case 21:
        if (n < 11) continue;
        holds = stage_at(e, 2) <= stage && stage <= stage_at(e, 5);
        selector = 8;
        rank = 2;
        key = stage_at(e, 2);
        break;
      case 17: {
        std::size_t k = 0;
        bool failed = false;
        // Reads pairs of a condition word and its wanted value until a word below 0x10000, which
        // is the selector. 0x10005 is kind 1, flag 5: with a nonzero value after it the flag must
        // be in `global`, with 0 it must not. A kind other than 1 or 2 fails the row.
        for (;;) {
          if (k >= n) break;
          const std::int32_t word = int_at(e, k);
          if (word < 0x10000) break;
          // A word without its value makes the row drop out below.
          if (k + 1 >= n) {
            k = n;
            break;
          }
          const std::int32_t kind = word >> 16;
          const auto flag = static_cast<std::uint32_t>(word & 0xFFFF);
          const bool wanted = int_at(e, k + 1) != 0;
          if ((kind != 1 && kind != 2) || global.contains(flag) != wanted) failed = true;
          k += 2;
        }
        if (k >= n || failed || n - k < 3) continue;
        selector = k;
        rank = 1;
        break;
      }
      default: continue;
    }
    if (selector) map_at = *selector + 1;
    const std::int32_t map = int_at(e, map_at);
    const std::int32_t character = int_at(e, map_at + 1);
    if (e.id == 3) holds = map == map_id;
    if (selector) holds = holds && selector_holds(int_at(e, *selector), story.night);

    if (e.id == 14 || e.id == 21) {
      // The carried quests, -1 for none, last as long as the quest rows name the same character;
      // records of other ids in between do not reset them.
      if (quest_character != character) carried_p = carried_l = -1;
      quest_character = character;
      const std::int32_t q = int_at(e, 0);
      const std::int32_t carried = e.id == 14 ? carried_l : carried_p;
      if (e.id == 14 && carried_p > 0) continue;
      // With quest 7 carried and done, a later row for quest 5, also done, is passed over, even if
      // its span starts earlier and would win by key.
      if (carried >= 0 && q != carried && done(carried) && done(q) && q < carried) continue;
      holds = holds && quest_state_holds(int_at(e, 1), state_of(q));
      if (holds && map == map_id) (e.id == 14 ? carried_l : carried_p) = q;
    }
    if (!holds) continue;

    // Rows of other maps compete as well, since a better row elsewhere means that the character is
    // not here.
    Candidate c{rank, key, row, map, position_at(e, map_at + 2)};
    const auto it = best.find(character);
    if (it == best.end() || c.order() < it->second.order()) best[character] = std::move(c);
  }

  std::vector<Placement> out;
  for (const auto& [id, c] : best) {
    // There is no falling back to the next candidate: if the winner lies on another map or lacks a
    // position, the character is left out.
    if (!c.at || c.map != map_id) continue;
    Placement p;
    p.id = id;
    if (const auto it = cast.find(id); it != cast.end()) {
      p.kind = it->second.kind;
      p.name = it->second.name;
      p.voice = it->second.voice;
    }
    p.position = c.at->first;
    p.facing = c.at->second;
    if (const auto it = boxes.find(id); it != boxes.end()) p.boxes = it->second;
    // Looked up by the winning row, so the walk of a losing record is not mixed in.
    if (const auto it = walks.find(c.row); it != walks.end()) p.walk = it->second;
    out.push_back(std::move(p));
  }
  return out;  // std::map keeps the ids ascending
}

std::vector<Placement> placements(const Assets& assets, std::string_view area, std::int32_t map_id, const Story& story,
                                  const std::set<std::uint32_t>& global,
                                  const std::map<std::int32_t, std::uint8_t>& quests) {
  const std::string folder = fmt::format("data/scenario/{}.npc", area);
  const auto cast = assets.table(fmt::format("{}/{}npc.bin", folder, area));
  if (!cast) return {};
  const auto place = assets.table(fmt::format("{}/{}place.bin", folder, area));
  if (!place) return {};
  return placements_of(*cast, *place, map_id, story, global, quests);
}

}  // namespace lumo::map::npc
