// The treasures of the map the party stands on: chests, pots, barrels and
// furniture placed from the map's treasure spots, what examining one gives,
// and the bodies they put in the hero's way.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/assets.hpp"
#include "runtime/field/field_state.hpp"
#include "runtime/field/walk/movement.hpp"
#include "runtime/map/map_data.hpp"
#include "runtime/map/treasure.hpp"
#include "runtime/scene/sound.hpp"

namespace lumo::field {

// The numbered texts an examined treasure shows.
inline constexpr std::uint32_t TEXT_CHEST_LOCKED = 41;
inline constexpr std::uint32_t TEXT_CHEST_OPENS = 43;
inline constexpr std::uint32_t TEXT_FOUND_ITEM = 84;
inline constexpr std::uint32_t TEXT_FOUND_GOLD = 1012;
inline constexpr std::uint32_t TEXT_NOTHING = 45;
// The effects (archive 100) of examining.
inline constexpr std::uint32_t TREASURE_SOUNDS = 100;
inline constexpr std::uint32_t SE_CHEST = 13;
inline constexpr std::uint32_t SE_FOUND = 14;
inline constexpr std::uint32_t SE_POT = 16;
inline constexpr std::uint32_t SE_BARREL = 17;
inline constexpr std::uint32_t SE_FURNITURE = 18;

struct FieldTreasure {
  map::treasure::Spot spot;
  bool opened = false;
  // The field time a pot or barrel was broken; it comes back whole at the
  // next load of the map.
  std::optional<double> broken_at;
  // Furniture: whether its drawer or door stands open.
  bool gimmick_open = false;

  bool breakable() const;
  // 0.45 for a chest, 0.25 for a whole pot or barrel, else 0 (never blocks).
  float radius() const;
};

// The map's treasures: furniture n at the centre of the map's furniture zone
// n (skipped when the map has none), every other spot on the ground under it
// (searched from 1 above, its own height when none). A key in `opened` marks
// the treasure opened; furniture starts shut at every load.
std::vector<FieldTreasure> place_treasures(std::span<const map::treasure::Spot> spots, const map::MapData& map,
                                           const std::set<std::uint32_t>& opened);

// The bodies the treasures put in the hero's way.
std::vector<TreasureSpot> treasure_bodies(std::span<const FieldTreasure> treasures);

// The treasure in front of a hero at `position` facing `facing`, of height
// `h`: the nearest one within reach, in front (a dot product above 0.3 with
// the facing) and less than 1.5 h apart in height. A broken pot or barrel,
// and a treasure exactly at the hero's place, are never in front.
std::optional<std::size_t> treasure_in_front(std::span<const FieldTreasure> treasures, Vec3 position, float facing,
                                             float h);

// One line of an examined treasure's message: a numbered text and what it names.
struct TreasureLine {
  std::uint32_t text = 0;
  std::uint32_t item = 0;
  std::uint32_t gold = 0;
  friend bool operator==(const TreasureLine&, const TreasureLine&) = default;
};

// What examining gave: the lines of the message (joined with "<PAGE>" in the
// dialogue), the sounds, and whether the story answered instead.
struct Examined {
  std::vector<TreasureLine> lines;
  std::vector<scene::Sound> sounds;
  map::treasure::Content found = map::treasure::Nothing{};
  // The rising icon of a found item: from a chest, or from a pot, barrel or furniture.
  bool from_chest = false;
  bool by_story = false;
  // A found item the bag has no room for: nothing was opened, drawn or changed.
  bool bag_full = false;
  // The treasure's place, where a found item's icon rises from.
  Vec3 at{0.0F};
};

// The message of an examined treasure: each line's text of the standard
// texts rendered with the hero as its actor (the chest opened, the item
// found), the found item, and for gold the hero as a lone leader with the
// amount; the lines joined as pages. A line whose text is missing is left out; empty without any.
std::string treasure_message(const Assets& assets, std::span<const TreasureLine> lines, std::string_view hero,
                             bool female);

// The story's answer to a pot or barrel examined: true when a record of its
// object number (the key's low 16 bits) ran.
using ExamineStory = std::function<bool(std::uint32_t object)>;
// The contents of a spot; the generator advances as the treasure module says.
using DrawContents = std::function<map::treasure::Content(const map::treasure::Spot&, map::treasure::Rng&)>;

// Puts one found item among the hero's free item slots when it is an item
// that lives there and a slot is free; false leaves it for the bag.
using PocketGive = std::function<bool(Saved&, std::uint32_t item)>;

// What the hero examining treasure `t` does to it and to the saved records.
// None when the treasure does not answer (a chest already opened). A found
// item goes to the hero's free item slots through `pocket` when it takes it,
// else into the bag; found gold saturates at the gold cap.
std::optional<Examined> examine_treasure(FieldTreasure& t, Saved& saved, map::treasure::Rng& rng, double time,
                                         const DrawContents& draw, const ExamineStory& story,
                                         const PocketGive& pocket = {});

}  // namespace lumo::field
