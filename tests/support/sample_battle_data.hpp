// The sample cartridge's battles beyond the first gluants: three more monster
// species with their whole profile and blows, the party's weapons, the
// vocations' level tables, the scripted battles, the battle's message tables
// and the prologue's attendant guest.
//
//   species   7 the bat (two of a kind fly together), 15 the wolf (calls its
//             own kind for help), 20 the stone golem (the grotto's boss,
//             hard-bodied), 30 the boar (roams the far field F03 alone and
//             fells a level-1 hero in a few blows)
//   actions   300 the bite, 301 the wolf's call, 302 the golem's stomp
//   weapons   20001 the sweeping sword (0x2), 20002 the twin daggers (0x4),
//             20003 the sure spear (0x400), sold by the village's shop 4
//   levels    vocations 0 (the hero's first), 1 (warrior, kept as it was)
//             and 2 (priest), ten levels each
//   battles   2 the bats, 3 the wolf, 4 the golem, 5 two rats, 6 the wolf
//             beside the attendant guest of the prologue, 7 two wolves
//   texts     the action messages, the battle strings and the result texts
//             in every language
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "support/battle_tables_writer.hpp"
#include "support/rom_writer.hpp"

namespace lumo::test {

inline constexpr std::uint32_t SAMPLE_BAT = 7;
inline constexpr std::uint32_t SAMPLE_WOLF = 15;
inline constexpr std::uint32_t SAMPLE_GOLEM = 20;
inline constexpr std::uint32_t SAMPLE_BOAR = 30;
inline constexpr std::uint32_t SAMPLE_BITE = 300;
inline constexpr std::uint32_t SAMPLE_CALL = 301;
inline constexpr std::uint32_t SAMPLE_STOMP = 302;
// Weapons: ids of the swords' hundred (20000), worn in the weapon place (category 0).
// The article forms of the sample's French nouns: the numbers of the
// indefinite singular (+100), indefinite plural (+300), definite singular
// and definite plural (+200) texts of the article table, in fields of six
// bits, then the gender (bit 24, feminine) and the vowel start (bit 28).
inline constexpr std::uint32_t SAMPLE_ARTICLES_MASCULINE =
    0U | (1U << 6U) | (1U << 12U) | (1U << 18U);  // un, des, le, les
inline constexpr std::uint32_t SAMPLE_ARTICLES_FEMININE_VOWEL =
    1U | (1U << 6U) | (2U << 12U) | (1U << 18U) | (1U << 24U) | (1U << 28U);  // une, des, l’, les
inline constexpr std::uint32_t SAMPLE_ARTICLES_FEMININE = 1U | (1U << 6U) | (3U << 12U) | (1U << 18U) | (1U << 24U);
inline constexpr std::uint32_t SAMPLE_ARTICLES_PLURAL_ONLY =
    2U | (1U << 6U) | (4U << 12U) | (1U << 18U) | (1U << 24U) | (1U << 26U);  // des, des, les, les
// The Evac bell of the shop: rung, it leads out of a grotto.
inline constexpr std::uint32_t SAMPLE_EVAC_BELL = 22256;
inline constexpr std::uint32_t SAMPLE_SWEEP_SWORD = 20001;
inline constexpr std::uint32_t SAMPLE_TWIN_DAGGERS = 20002;
inline constexpr std::uint32_t SAMPLE_SURE_SPEAR = 20003;
// The scripted battles: one per new species, the rats, and the one the
// attendant guest of the prologue fights in.
inline constexpr std::int32_t SAMPLE_BATS_BATTLE = 2;
inline constexpr std::int32_t SAMPLE_WOLF_BATTLE = 3;
inline constexpr std::int32_t SAMPLE_GOLEM_BATTLE = 4;
inline constexpr std::int32_t SAMPLE_RATS_BATTLE = 5;
inline constexpr std::int32_t SAMPLE_GUEST_BATTLE = 6;
// Two wolves: while the hero fights the first, the second lives to call for help.
inline constexpr std::int32_t SAMPLE_WOLVES_BATTLE = 7;
// The name the attendant guest's sheet gives it.
inline constexpr std::string_view SAMPLE_GUEST_NAME = "Armand";

// The species' names, blows and profiles, the weapons and their battle
// flags, into the writers of the battle tables.
void add_sample_battle_entries(ItemTablesWriter& items, ActionTablesWriter& actions, MonsterTablesWriter& monsters);

// The battle's message tables of language `lang`: the action messages
// (actmsg), the battle strings (strbtl) and the result texts (str_bres).
GameFiles sample_battle_texts(std::string_view lang);

// The level tables of vocations 0 and 2, the scripted battles, the attendant
// sheets and the guest's and the new species' models.
void add_sample_battle_files(RomWriter& rom);

// The scripted battles as the table stores them: number, three (species,
// count) groups, music and stage scene.
std::vector<std::vector<std::uint32_t>> sample_event_battles();

}  // namespace lumo::test
