// The counters that change the party rather than only its purse, run from
// the field: the abbey, the alchemy pot, the mail-order shop and the
// receptionist of the guest rooms. Each opens on its copies of the field's
// records and hands back effects that are applied here, so that no item or
// gold is created or lost: room is asked for before anything is taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/field/talk/field_talk.hpp"

namespace lumo::field {

// The fanfare of a product of the pot.
inline constexpr std::uint32_t ALCHEMY_FANFARE = 62;
// The most products counted.
inline constexpr std::uint32_t ALCHEMIES_MAX = 99'999;

// Whether member `who` (0 the hero) may put the piece on now.
bool may_wear(const party::PartyTables& tables, const Saved& s, std::size_t who, std::uint32_t item);
// A bought piece put on member `who`: taken from the party first, put back
// when it cannot be worn, and the piece it replaces given back to the hero.
// True when the hero's look changed.
bool equip_bought(const party::PartyTables& tables, Saved& s, std::uint32_t who, std::uint32_t item);

// The abbey, straight at the vocation list of member `who` with `said` as
// the message when a reconversion asks for it.
struct Reconversion {
  std::size_t who = 0;
  std::string said;
};
void open_abbey(FieldTalk& t, Field& f, const Assets& assets, const party::PartyTables& tables,
                const std::optional<Reconversion>& reconversion = std::nullopt);
void abbey_frame(FieldTalk& t, Field& f, const party::PartyTables& tables, const input::Input& in, float dt);

void open_alchemy(FieldTalk& t, Field& f, const Assets& assets, const party::PartyTables& tables, std::uint64_t seed);
void alchemy_frame(FieldTalk& t, Field& f, const party::PartyTables& tables, const input::Input& in, float dt);

// Renews the stock by the clock, gives the first visit's news and opens the shop.
void open_vpc(FieldTalk& t, Field& f, const Assets& assets, const party::PartyTables& tables);
void vpc_frame(FieldTalk& t, Field& f, const party::PartyTables& tables, const input::Input& in, float dt);

void open_receptionist(FieldTalk& t, Field& f, const Assets& assets, std::string_view greeting);
// One frame of the receptionist with tag mode's canvassing (field/canvass.cpp).
void receptionist_frame(FieldTalk& t, Field& f, const party::PartyTables* tables, const input::Input& in, float dt);
// Tag mode's answers to the players nearby: the own card, rebuilt from the
// game, is what the answer service gives from now on. Nothing is offered
// before the journal holds a card record (the first exchange at the keeper
// makes it). The field offers it when it loads and again every `TAG_REFRESH_SECONDS`.
void offer_own_card(FieldTalk& t, Field& f, const party::PartyTables* tables);
inline constexpr float TAG_REFRESH_SECONDS = 5.0F;

}  // namespace lumo::field
