// The journal's record of a field and back: a saved game applied over the
// records a load starts from, and the snapshot that a save writes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "runtime/field/field_state.hpp"
#include "runtime/save/save_data.hpp"

namespace lumo::field {

// Applies a saved game over a fresh progress and field records. The clock is
// brought into [0, 420); `live` is at most 4; absent optional keys keep the
// starting values. Returns whether the record had no pocket (an old journal,
// whose pockets are to be filled from the bag).
bool apply_save(Saved& saved, Progress& progress, const save::SaveData& data);

// The record of the field as it is: `place` is where the journal resumes
// (the grotto run's surface during a run, else the hero on the current map).
save::SaveData to_save(const Saved& saved, const Progress& progress, const Place& place);

// What the online session keeps of the player's own world during a visit.
struct KeptWorld {
  save::SaveData world;       // only the 19 world keys are read
  std::optional<Place> home;  // the way home
};

// The record for the journal: during a visit, the player's own world and way
// home replace the visited ones, so that the journal never records another
// player's world.
save::SaveData snapshot(const Saved& saved, const Progress& progress, const Place& place,
                        const std::optional<KeptWorld>& visit);

// Whether a bag item may be moved into a pocket (a battle item of category 8
// that does not belong in the bag).
using PocketItem = std::function<bool(std::uint32_t item)>;
// Fills the pockets of an old journal from the bag, the hero first, then the
// companions in order, at most 4 slots each; stops at the first unit that
// has no room.
void fill_pockets(Saved& saved, const PocketItem& pocket_item);

}  // namespace lumo::field
