// The cast of a map: the characters its placement tables put there for the
// story stage, kept across a refresh where a character stays the same, and
// the indexes into it that must follow when it changes.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

#include "runtime/field/walk/villagers.hpp"
#include "runtime/map/placement.hpp"

namespace lumo::map {
struct MapData;
}

namespace lumo::field {

// A re-placement of the cast that the story asks for fades to black in this
// time, places the cast again, and fades back in as long.
inline constexpr float RECAST_FADE = 15.0F / 60.0F;

struct Cast {
  std::vector<map::npc::Placement> npcs;
  // The character Confirm would talk to, and the one being talked to.
  std::optional<std::size_t> talk_hint;
  std::optional<std::size_t> talking;
  // The characters' wandering and turning, by placement id.
  Villagers villagers{};
};

// The new cast from fresh placements: a character already on the map with
// the same id, kind and name keeps its place and facing (a scene may have moved
// it); each old character is claimed at most once. The talk hint is cleared
// and `talking` follows its character, or is cleared when it left.
void refresh_cast(Cast& cast, std::vector<map::npc::Placement> fresh);
// Removes character `index`; the indexes into the cast follow.
void remove_from_cast(Cast& cast, std::size_t index);

// Whether a character stops the hero: every placed character with a look,
// but those of placement kind 1. Its body is the one its placement gives
// (`map::npc::body`), and it touches the hero, HERO_HALF_WIDTH across, within
// HERO_HALF_WIDTH + its radius.
bool blocks(const map::npc::Placement& npc);
inline constexpr float HERO_HALF_WIDTH = 0.5F;

// Where an arrival puts a hero of height `h` wanted at `p`, facing `facing`:
// `p` when no character touches him there, else the nearest place on the
// map's ground that none touches, looked for in rings a quarter unit apart
// (up to 3 units), each ring from ahead of the hero round; `p` again when there
// is none.
glm::vec3 clear_of_cast(const map::MapData& map, std::span<const map::npc::Placement> npcs, glm::vec3 p, float facing,
                        float h);

}  // namespace lumo::field
