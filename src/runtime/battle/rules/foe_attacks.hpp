// A foe's plain blow on one party fighter: announcement, target and cover,
// dodge, parry and counters, the damage with tension and guard, the wound,
// an added ailment and the recoil from spiked gear.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "runtime/battle/rules/host.hpp"
#include "runtime/battle/rules/rules.hpp"

namespace lumo::battle {

// The flags of an action without a record.
inline constexpr std::uint32_t DEFAULT_BLOW_FLAGS = 0x01FF3BF8;
inline constexpr std::array<float, 5> TENSION_BLOW_FACTORS{1.0F, 1.3F, 2.0F, 3.0F, 4.5F};
inline constexpr std::array<float, 4> STANCE_FACTORS{1.0F, 0.5F, 0.1F, 0.0F};

struct AddedAilment {
  std::uint8_t kind = 0;
  std::uint32_t chance = 0;
  std::uint32_t resist_index = 0;
};
// The ailment a blow of the action may add.
std::optional<AddedAilment> added_ailment(std::uint32_t action);

// The blow of effective attack `attack` on defence `defence` with defence
// factor `factor`: none drawn when it cannot hurt, one at or below a
// sixteenth of the attack, two above.
std::int32_t blow(Draws& draws, std::int32_t attack, std::int32_t defence, float factor);

// Foe `foe` strikes with action `action` (1, 230, 231, 244, 273-275 or a blow-like action).
void foe_attack(Rules& r, std::uint64_t foe, std::uint16_t action, HpMap& hp, FoeHp& foe_hp, GoneFlags& foe_gone);

}  // namespace lumo::battle
