// The cast of a map: the characters its placement tables put there for the
// story stage, kept across a refresh where a character stays the same, and
// the indexes into it that must follow when it changes.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "runtime/field/walk/villagers.hpp"
#include "runtime/map/placement.hpp"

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

}  // namespace lumo::field
