// The plain attack of a party-side fighter (the hero, a companion or the
// attendant guest) on the foes: its targets by the weapon's bits, the foe's
// deflection, counter, dodge and block, the attacker's misses, the damage
// with buffs, criticals, tension, the foe's guard and hard body, the combo
// of successive party blows on one foe, and the rage a heavy loss rouses.
// Everything the player sees of it is queued in the battle's events.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/battle/rules/host.hpp"
#include "runtime/battle/rules/rules.hpp"

namespace lumo::battle {

// The bits of a weapon's flags that the plain attack reads.
namespace weapon_bit {
inline constexpr std::uint32_t GROUP = 0x1;        // the chosen foe's whole species
inline constexpr std::uint32_t SWEEP = 0x2;        // every standing foe
inline constexpr std::uint32_t TWICE = 0x4;        // two strikes
inline constexpr std::uint32_t HARD_BONUS = 0x10;  // one more point on a hard body
inline constexpr std::uint32_t UNBLOCKABLE = 0x20;
inline constexpr std::uint32_t SURE = 0x400;    // always lands, for exactly 1 point
inline constexpr std::uint32_t CLUMSY = 0x800;  // misses one time in four
}  // namespace weapon_bit

// The damage factor by hit ordinal of a sweep (the last for every later hit).
inline constexpr std::array<float, 5> SWEEP_FALL_OFF{1.0F, 0.8F, 0.6F, 0.4F, 0.2F};
// The damage factor of the attacker's tension stage 0-4.
inline constexpr std::array<float, 5> ATTACK_TENSION_FACTORS{1.0F, 1.5F, 2.5F, 4.0F, 6.0F};
// The damage factor of the combo count 0-3, and the sound of counts 1-3.
inline constexpr std::array<float, 4> COMBO_FACTORS{1.0F, 1.2F, 1.5F, 2.0F};
inline constexpr std::array<std::uint64_t, 3> COMBO_SOUNDS{26, 23, 24};
// The chance of a critical hit, shared by the hits of one attack.
inline constexpr float CRITICAL_CHANCE = 0.02F;
// A blow runs in to stand this far before its target, over BLOW_RUN_SECONDS,
// and back home as fast; weapons of the motion classes
// STRIKE_IN_PLACE_FIRST..STRIKE_IN_PLACE_LAST strike from where they stand.
inline constexpr Place BLOW_STAND_OFF{0.0F, 0.0F, 1.6F};
inline constexpr float BLOW_RUN_SECONDS = 0.3F;
inline constexpr std::uint32_t STRIKE_IN_PLACE_FIRST = 8;
inline constexpr std::uint32_t STRIKE_IN_PLACE_LAST = 10;
// The camera's shot of a plain blow: the group of its targets.
inline constexpr std::int32_t BLOW_SHOT = 3;
// The action number of a plain attack.
inline constexpr std::uint32_t PLAIN_ATTACK = 1;

// Stance codes that the attack reads on its target.
namespace stance_code {
inline constexpr std::uint8_t COUNTER = 4;
inline constexpr std::uint8_t DEFLECT = 9;
}  // namespace stance_code

// The damage factor of a stance code: 1 to 3 take half, a tenth, nothing; the others all.
float stance_factor(std::uint8_t code);
// The fighter's stance code this turn (0 none), apart from defending.
std::uint8_t stance_code_of(const BattleCore& core, const Who& who);
// Whether the fighter defends this turn (its damage is halved).
bool defending(const BattleCore& core, const Who& who);

// Fighter `actor` attacks foe `target` with attack power `power`.
void stage_attack(Rules& r, const Who& actor, std::uint64_t target, std::int32_t power, HpMap& hp, FoeHp& foe_hp,
                  GoneFlags& foe_gone);

// The combo: a party blow of `action` on foe `target` that follows another
// fighter's blow of the same action on it raises the count (at most 3) and
// multiplies the damage; any other blow starts a new chain. A foe's blow, a
// blow of no damage or one not `enabled` breaks the chain.
std::int32_t set_focus(Rules& r, const Who& actor, std::uint32_t action, bool enabled, std::uint64_t target,
                       std::int32_t damage);

// The rage a party blow rouses when it takes foe `foe` from `before` to
// `after` hit points across a half (trigger 3) or a quarter (trigger 4) of its maximum.
void rage_on_loss(Rules& r, std::uint64_t foe, std::int32_t before, std::int32_t after);

}  // namespace lumo::battle
