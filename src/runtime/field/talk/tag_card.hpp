// The player's own visiting card built from the game: the hero, his look and
// gear, the play record, the profile record and the identity that tag mode
// keeps in the journal, and the treasure map put on the card.
#pragma once

#include <cstdint>

#include "runtime/field/field_state.hpp"
#include "runtime/grotto/treasure_map.hpp"
#include "runtime/net/own_card.hpp"
#include "runtime/party/gear/item_data.hpp"

namespace lumo::field {

// A treasure map as a card carries it: state and kind bits, the two names in
// game text (ten bytes each), location, loot, quality, legend level and seed.
net::MapShare map_share(const grotto::TreasureMap& map);

// The map the player put on the card: the first one chosen, if any.
const grotto::TreasureMap* offered_map(const grotto::MapList& maps);

// Refreshes the stored profile record (a new one when missing or short) and
// draws the identity the first time, both kept in `s.rencontre`; then the card.
// Without the party tables the level reads 1 and no worn piece of a category is known.
net::Card own_tag_card(Saved& s, const Progress& progress, const party::PartyTables* tables, std::uint64_t seed);

}  // namespace lumo::field
