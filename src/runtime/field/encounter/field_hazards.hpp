// The floor hazards and the walking regain in the running field: the party
// as the hazards see it (its battle figures, poison, what its worn pieces
// do), the ground kind under the hero, and the figures written back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>

#include "runtime/party/gear/item_data.hpp"

namespace lumo::field {

class Field;
class BattleMaker;
struct Encounters;
struct Explore;

// The harm sound: archive 100, sound 120.
inline constexpr std::uint32_t HARM_ARCHIVE = 100;
inline constexpr std::uint32_t HARM_SOUND = 120;
// The map-list value that allows walking regain when it is 1.
inline constexpr std::size_t REGAIN_SLOT = 9;

// One frame of free exploration's hazards; `walking` when the hero moved.
void hazards_frame(Field& field, const party::PartyTables& tables, float dt, bool walking);

// The standard text said when nothing answers the whistle off the sea.
inline constexpr std::uint32_t WHISTLE_UNANSWERED = 39;

// One frame of the whistle's answer, in free exploration after the hazards:
// once its delay has run out (and no window is open) a monster answers. At
// sea a leader of the ocean's zones drawn by weight, elsewhere a roaming foe
// near the hero, is met with no meeting place; off the sea with no answer
// the standard text 39 opens, at sea nothing is said.
void update_whistle(Field& field, Explore& explore, Encounters& enc, BattleMaker& maker, const Assets& assets, float dt,
                    std::ostream& err);

}  // namespace lumo::field
