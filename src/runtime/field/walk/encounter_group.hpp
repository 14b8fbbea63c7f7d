// The draw of the foes' group when the hero meets a roaming foe or the
// whistle is answered: a prepared battle by chance, else the leader's kind,
// up to two more kinds by weight, cut to the zone's cap, in a drawn order.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "formats/cfgbin.hpp"
#include "runtime/assets.hpp"
#include "runtime/map/treasure.hpp"

namespace lumo::field::encounter {

// A zone of the map: its id and its extra value G (bits 0 to 2 the day and
// night mask, 10 to 12 the monster cap, 13 and up one bit per ground region).
struct GroupZone {
  std::uint32_t id = 0;
  std::uint32_t g = 0;
};

// The battles of one zone: list A (word, second) and list B rows.
struct ZoneBattles {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> a;
  std::vector<std::uint32_t> b;
};
using GroupBattles = std::unordered_map<std::uint32_t, ZoneBattles>;

// The two generators of the draw: W (64 bits) for the foes, C (32 bits) for
// the prepared battles, and how many C draws were made.
struct GroupDraws {
  std::uint64_t w = 0;
  std::uint32_t c = 0;
  std::uint32_t count = 0;
  friend bool operator==(const GroupDraws&, const GroupDraws&) = default;
};

// A fresh pair of generators from the field's: two draws below 0xFFFFFFFF
// make W, one more makes C.
GroupDraws fresh_draws(map::treasure::Rng& rng);

// The monsters of the battle, (species, count) in order; or a prepared battle.
struct Monsters {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> groups;
  friend bool operator==(const Monsters&, const Monsters&) = default;
};
struct Prepared {
  std::uint32_t battle = 0;
  friend bool operator==(const Prepared&, const Prepared&) = default;
};
using Group = std::variant<Monsters, Prepared>;

// Foes of these species always come alone.
inline constexpr std::uint32_t LONE_FIRST = 38;
inline constexpr std::uint32_t LONE_LAST = 40;
// The cap of a zone that is not in the list.
inline constexpr std::int32_t DEFAULT_CAP = 5;

// The zone whose battles are drawn: for a ground region of 0 to 7, the first
// zone that holds at this time of day and has the region's bit; else `zone`.
std::uint32_t combat_zone(std::span<const GroupZone> zones, std::optional<std::int32_t> region, bool night,
                          std::uint32_t zone);

// The group met with `leader` in `zone`, drawn in `combat`.
Group group(std::span<const GroupZone> zones, const GroupBattles& battles, std::uint32_t combat, std::uint32_t zone,
            std::uint32_t leader, GroupDraws& draws);

// The battle stage when nothing names one.
inline constexpr std::int32_t DEFAULT_BATTLE_SCENE = 30116;

// The battle stage of an area in the map list: value 0 of the first entry
// with more than five values whose value 3 is the integer 4 and whose value 5
// is a text that starts with the area's code.
std::optional<std::int32_t> battle_scene_of(const formats::CfgBin& list, std::string_view area);
std::optional<std::int32_t> battle_scene(const Assets& assets, std::string_view area);

// The stage of a meeting: the ground's stage when the map list has a code for
// it, else the area's, else 30116.
std::int32_t meeting_scene(std::optional<std::int32_t> ground_stage, bool ground_stage_listed,
                           std::optional<std::int32_t> area_scene);

}  // namespace lumo::field::encounter
