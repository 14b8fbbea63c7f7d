// The question the story's trigger records are asked about the hero's
// situation: who he is, where and when, what the party wears and how strong
// it stands. The field builds it before every trigger run.
#pragma once

#include <cstdint>

#include "runtime/field/game/field.hpp"
#include "runtime/party/gear/item_data.hpp"
#include "runtime/scene/triggers.hpp"

namespace lumo::field {

// The general fields: the map, the party's size, the hero's vocation (none
// while skyborn), the clock's phase, the title worn (else the vocation's),
// the register's rank, today's date from `now` (seconds since 1970) and
// whether the hero stands in a talk box of character 0. With the party's
// tables also the best level, the vocations mastered and the cursed pieces
// worn; without them those stay 0.
scene::Context story_context(const Field& f, const party::PartyTables* tables, std::int64_t now);

// Whether the hero stands strictly inside a talk box of the first placed
// character numbered `character`; none when no such character stands here.
std::optional<bool> in_talk_box(const Field& f, std::int32_t character);

// A talk to a character (records of kind CHARACTER) also reads the hero's
// charms and the pieces the standing members wear (the hero first, each
// member's head piece after its look's).
void talk_context(scene::Context& c, const Field& f, const party::PartyTables& tables);

}  // namespace lumo::field
