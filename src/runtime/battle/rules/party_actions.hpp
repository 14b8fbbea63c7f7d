// A party fighter's spells and abilities: the action executor (MP, seal,
// announcement, the coup state, then the effect by kind) and party casting
// (the spells that cost MP, healing and damage by the caster's power).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "runtime/battle/rules/host.hpp"
#include "runtime/battle/rules/rules.hpp"

namespace lumo::battle {

inline constexpr std::array<std::uint32_t, 13> COUP_OF_VOCATION{505, 505, 506, 507, 508, 509, 510,
                                                                511, 512, 513, 514, 527, 516};
inline constexpr std::array<std::uint32_t, 6> UNITY_COUPS{517, 522, 523, 524, 525, 530};

// The coup of a vocation; vocations of 12 and above use the last.
std::uint32_t coup_of(std::uint32_t vocation);
bool unity_coup(std::uint32_t action);

// The value with one decimal, rounded: a point in language 1, a comma in the others.
std::string multiplier_text(float value, std::uint8_t lang);
// Says action message `number` with every "%.1f" of it made the multiplier `value` (`multiplier_text`).
void say_multiplied(Rules& r, std::uint32_t number, float value, std::uint8_t lang, std::optional<Who> actor,
                    std::optional<Who> target);

// Heals a party fighter by up to `amount` (never above its maximum): popup, hit points and message 569.
void heal_fighter(Rules& r, const Who& who, std::int32_t amount, HpMap& hp);

// The power-scaled amount of a cast: the stat between the thresholds, then one draw of the spread, 0 to the cap.
std::int32_t cast_amount(Draws& draws, const ActionRecord& action, std::int32_t power);

// The action executor: fighter `actor` (hero or companion) carries out action `number`.
void act(Rules& r, const Who& actor, std::uint32_t number, const std::optional<Target>& aim, HpMap& hp, FoeHp& foe_hp,
         GoneFlags& foe_gone, std::uint8_t lang = 3);

// A spell of the hero or a companion.
void party_cast(Rules& r, const Who& caster, std::uint32_t number, const std::optional<Target>& aim, HpMap& hp,
                FoeHp& foe_hp, GoneFlags& foe_gone);

}  // namespace lumo::battle
