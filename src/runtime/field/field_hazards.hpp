// The floor hazards and the walking regain in the running field: the party
// as the hazards see it (its battle figures, poison, what its worn pieces
// do), the ground kind under the hero, and the figures written back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/party/item_data.hpp"

namespace lumo::field {

class Field;

// The harm sound: archive 100, sound 120.
inline constexpr std::uint32_t HARM_ARCHIVE = 100;
inline constexpr std::uint32_t HARM_SOUND = 120;
// The map-list value that allows walking regain when it is 1.
inline constexpr std::size_t REGAIN_SLOT = 9;

// One frame of free exploration's hazards; `walking` when the hero moved.
void hazards_frame(Field& field, const party::PartyTables& tables, float dt, bool walking);

}  // namespace lumo::field
