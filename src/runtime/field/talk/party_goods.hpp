// The party's goods and members as the town counters see them: how much of
// an item the party holds and can still carry, giving and putting away
// without losing a unit, the best level the story reads, and the changes of
// the abbey applied to a member.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "runtime/field/field_state.hpp"
#include "runtime/party/gear/equipment.hpp"
#include "runtime/party/gear/item_data.hpp"
#include "runtime/party/gear/stats.hpp"
#include "runtime/town/abbey.hpp"

namespace lumo::field {

// The equipment categories a curse can sit in.
inline constexpr std::uint32_t CURSE_CATEGORIES = 8;
// Whether the look wears a cursed piece.
bool wears_curse(const party::PartyTables& tables, const Appearance& look);

// How many units of the item the party holds: the bag and every pocket.
std::uint32_t holding(const Saved& s, std::uint32_t item);

// Whether the item lives in the members' item slots: a common item whose
// record does not send it to the bag.
bool goes_to_pocket(const party::PartyTables& tables, std::uint32_t item);

// How many more units the hero can be given: the bag's room, and for an item
// of the slots the hero's free slots too.
std::uint32_t hero_room(const party::PartyTables& tables, const Saved& s, std::uint32_t item);
// How many more units a purchase can put away: the bag's room, and for a
// common item the free slots of every member.
std::uint32_t purchase_room(const party::PartyTables& tables, const Saved& s, std::uint32_t item);

// Gives `n` units to the hero: an item of the slots fills his free slots
// first, the rest goes to the bag. Gives back how many found no place.
std::uint32_t give_hero(const party::PartyTables& tables, Saved& s, std::uint32_t item, std::uint32_t n);
// Puts `n` bought units away: the bag first, then for a common item the free
// slots of the members in order, the hero first. Gives back how many found
// no place, which the buyer is paid back for.
std::uint32_t put_bought(const party::PartyTables& tables, Saved& s, std::uint32_t item, std::uint32_t n);

// The hero as a fighter is made: his vocation (none while skyborn),
// experience, look, seeds and skills.
party::Profile hero_profile(const Saved& s);
// Member `who` (0 the hero, k companion k) as the wear rules see it trying a
// piece on; past the party, the hero.
party::Wearer member_wearer(const party::PartyTables& tables, const Saved& s, std::size_t who);
// The highest level of the hero and of the companions still standing.
std::int32_t best_level(const party::PartyTables& tables, const Saved& s);

// The party as the abbey sees it, the hero first: one candidate per member,
// each with its level in every vocation and whether the renewal medal fits.
std::vector<town::abbey::Candidate> abbey_candidates(const party::PartyTables& tables, const Saved& s);

// Carries out the abbey's change on the member it names. A member past the
// party is nobody: nothing changes. Gives whether the hero's look changed,
// so that his model is rebuilt.
bool apply_abbey(const party::PartyTables& tables, Saved& s, const town::abbey::Change& change);

}  // namespace lumo::field
