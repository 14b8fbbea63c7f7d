// What the rules ask of the battle flow while a turn is resolved: applying a
// result to a foe and letting a foe fall. The base class applies the plain
// rule (hit points never below 0, gone at 0, the message and the shown hit
// points); the flow overrides it to stage rewards, the defeat log and motions.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "runtime/battle/rules/rage.hpp"
#include "runtime/battle/rules/rules.hpp"

namespace lumo::battle {

// The turn's hit points by foe index.
using FoeHp = std::vector<std::int32_t>;

// What a foe joining the battle starts from: its record (maximum hit points
// in `fighter.max_hp`), its behaviour and its noun without a letter.
struct FoeProfile {
  Foe foe;
  FoeBehaviour behaviour;
  Noun noun;
};

// One target's result of a party spell's damage: a reaction turns the amount back on the caster.
struct ActionHit {
  Who target;
  std::int32_t amount = 0;
  bool reaction = false;
  friend bool operator==(const ActionHit&, const ActionHit&) = default;
};

class BattleHost {
 public:
  BattleHost() = default;
  BattleHost(const BattleHost&) = delete;
  BattleHost& operator=(const BattleHost&) = delete;
  virtual ~BattleHost() = default;

  // Takes `amount` from foe `foe` with message `message`; `kind` says what
  // struck (5 a confused blow). Below 1 it says message 7; otherwise the foe
  // plays "damage" (unless `quiet`: a show plays it) or "death", its number
  // floats up and the message names the amount. A blow of the hero or a
  // companion that takes the foe below a half or a quarter of its maximum
  // tries its rage trigger 3 or 4. A foe at 0 falls with message 9.
  virtual void fighter_result(Rules& r, std::uint64_t foe, std::int32_t amount, std::uint32_t message,
                              std::uint8_t kind, FoeHp& foe_hp, GoneFlags& foe_gone, bool quiet = false);
  // Fighter `actor` attacks foe `foe` with power `power`: the whole plain
  // attack of the party side (`stage_attack`).
  virtual void stage_action(Rules& r, const Who& actor, std::uint64_t foe, std::int32_t power, HpMap& hp, FoeHp& foe_hp,
                            GoneFlags& foe_gone);
  // The attack show of a weapon's motion class (0 bare hands), none when the
  // battle has not loaded one: the attack then queues its own swings, sounds
  // and hit marks.
  virtual EffectHandle weapon_show(std::uint32_t motion) const;
  // The battle is won; `earners` holds (earns, level) per party slot.
  virtual void victory(Rules& r, const std::vector<std::pair<bool, std::uint32_t>>& earners);
  // Whether the flow has loaded a model of the species (then it stages blows itself).
  virtual bool has_model(std::uint32_t species) const;
  // Foe `foe` falls: message, its gone flag, with `motion` its "death" motion.
  virtual void record_death(Rules& r, std::uint64_t foe, GoneFlags& foe_gone, std::uint32_t message, bool motion);
  // A new foe of the species as its monster data make it (none when they are not loaded).
  virtual std::optional<FoeProfile> foe_profile(std::uint32_t species) const;
  // The damage of a party spell of power `power` on each target: the cast
  // amount (one draw each) times the target's resistance, its spell or breath
  // guard and, for an action of flag 0x10, its stance and defence; a foe's
  // reflect ward turns a reflectable spell back on the caster, who takes it
  // with its own resistance, guards and stance. The others combo (`set_focus`).
  virtual std::vector<ActionHit> action_damage(Rules& r, const Who& caster, const ActionRecord& action,
                                               const std::vector<Who>& targets, std::int32_t power);
  // Whether party fighter `who` may use ability `action` with what it holds
  // now (a weapon-bound ability needs its weapon); the plain rule: always.
  virtual bool usable(const Who& who, std::uint32_t action) const;
  // The height of the battle stage's ground at (x, z), 0 where there is none.
  virtual float ground_height(float x, float z) const;
  // Where a fighter stands when it is at home: a foe at its own place (the
  // plain rule knows no other), the party in its row; none when unknown.
  virtual std::optional<Place> home_of(Rules& r, const Who& who) const;
};

// The host of the rules, or the plain one when the context has none.
BattleHost& host_of(Rules& r);

}  // namespace lumo::battle
