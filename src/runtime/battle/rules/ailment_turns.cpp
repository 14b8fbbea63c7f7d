/*
 * Decides whether a fighter gets its turn, plays the turn of a confused one, and fells foes by
 * chance instead of by damage. can_act works on a copy of the fighter's ailments and stores it
 * back before each return; it can return true for a fighter still confused, and confused_turn
 * works out that fighter's blow from plain attack and defence. Turns, blows and death rolls take
 * their numbers from the same r.draws, so adding, dropping or reordering a draw shifts the results
 * after it.
 */
#include "runtime/battle/rules/ailment_turns.hpp"

#include <algorithm>

#include "core/checked.hpp"
#include "runtime/battle/rules/conditions.hpp"
#include "runtime/battle/rules/wounds.hpp"

namespace lumo::battle {

std::uint32_t lost_turn_message(std::uint8_t reason, bool foe) {
  switch (reason) {
    case 2: return 36;
    case 3: return 103;
    case 4: return 92;
    case 5: return foe ? 98 : 99;
    case 6: return 124;
    case 7: return 328;
    case 8: return 334;
    default: return 476;
  }
}

namespace {

// Tests a held ailment's chance stage; true when it ended (and was cleared).
bool wears_off(std::optional<Countdown>& held, float x, const ChanceTable& chances) {
  // An absent ailment is settled before the chance is tested, so true means that something held
  // was cleared on this very turn.
  if (!held || !stage_ends(held->second, x, chances)) return false;
  held.reset();
  return true;
}

// A sure count steps down; reaching 0 starts the chance stages.
void step_count(Countdown& c) {
  // A count of 0 is left alone together with its stage. A count of 2 goes to 1, then to 0 with the
  // stage set to MAX_STAGE.
  if (c.first == 0) return;
  --c.first;
  if (c.first == 0) c.second = MAX_STAGE;
}

}  // namespace

bool can_act(Rules& r, const Who& who) {
  // One draw serves all three ailments, so a single x can end sleep and paralysis together. Both
  // are tested before confusion because its message depends on whether one of them has just ended.
  const float x = r.draws.fraction();
  Ailments a = ailments(r.core, who);
  const bool woke = wears_off(a.sleep, x, SLEEP_WAKE_CHANCE);
  const bool freed = wears_off(a.paralysis, x, WEAR_OFF_CHANCE);
  std::uint32_t message = 0;
  bool as_actor = false;
  if (wears_off(a.confusion, x, WEAR_OFF_CHANCE)) {
    message = woke ? 116 : freed ? 115 : 367;
  } else if (!a.sleep && !a.paralysis && !woke && !freed) {
    // Reached only when neither sleep nor paralysis holds and no ailment ended this turn, so a
    // pending lost turn outlasts those. The exchange removes it before the status is stored, which
    // makes it cost one turn; this way out leaves tension alone.
    const std::optional<std::uint8_t> lost = std::exchange(a.lost, std::nullopt);
    r.core.state.status[who] = a;
    if (!lost) return true;
    push(r, ev::Clear{});
    say(r, lost_turn_message(*lost, who::is_foe(who)), who, who);
    return false;
  } else if (woke || freed) {
    // Wearing off still uses up the turn. Waking outranks the end of paralysis when both happen at
    // once.
    message = woke ? 116 : 115;
    as_actor = true;
  } else if (a.sleep) {
    // While sleep holds, the paralysis count stands still.
    step_count(*a.sleep);
    message = 68;
  } else {
    step_count(*a.paralysis);
    message = 30;
  }
  r.core.state.status[who] = a;
  push(r, ev::Clear{});
  if (as_actor) {
    say(r, message, who);
  } else {
    say(r, message, std::nullopt, who);
  }
  r.core.state.tension.erase(who);
  return false;
}

// Searches the members, then the guest ally, then the foes. Buffs are left out; a caller that
// wants them adds them, as countered does with buffed.
std::int32_t attack_of(const BattleCore& core, const Who& who) {
  if (const Fighter* f = core.member(who)) return f->attack;
  if (who::is_ally(who)) return core.ally ? core.ally->attack : 0;
  if (who::is_foe(who) && who::index_of(who) < core.state.foes.size()) {
    return core.state.foes[who::index_of(who)].fighter.attack;
  }
  return 0;
}

std::int32_t defence_of(const BattleCore& core, const Who& who) {
  if (const Fighter* f = core.member(who)) return f->defense;
  if (who::is_ally(who)) return core.ally ? core.ally->defense : 0;
  if (who::is_foe(who) && who::index_of(who) < core.state.foes.size()) {
    return core.state.foes[who::index_of(who)].fighter.defense;
  }
  return 0;
}

std::int32_t blow_damage(Draws& draws, std::int32_t attack, std::int32_t defence) {
  const auto a = static_cast<float>(attack);
  // Attack 40 on defence 20 gives base 15 over a floor of 2.5, so the damage lies between about
  // 13.06 and 16.94 before the cast. Defence 72 gives base 2, under the floor, and the result is
  // 2.5 times the draw. Defence of twice the attack or more gives 0.
  const float base = (a - static_cast<float>(defence) * 0.5F) * 0.5F;
  const float floor = a * 0.0625F;
  if (!(base > 0.0F)) return 0;
  float damage = 0.0F;
  if (base <= floor) {
    damage = floor * draws.fraction();
  } else {
    const float r3 = draws.fraction();
    const float r4 = draws.fraction();
    damage = base - base / 16.0F + r3 * base / 8.0F + (2.0F * r4 - 1.0F);
  }
  return std::max(core::saturating_cast<std::int32_t>(damage), 0);
}

void confused_turn(Rules& r, const Who& who, HpMap& hp, FoeHp& foe_hp, GoneFlags& foe_gone) {
  std::vector<Who> side;
  if (who::is_foe(who)) {
    for (std::size_t i = 0; i < foe_hp.size(); ++i) {
      if (!gone(foe_gone, i) && foe_hp[i] > 0) side.push_back(who::foe(i));
    }
  } else {
    for (const Who& w : r.core.party()) {
      const auto it = hp.find(w);
      if (it != hp.end() && it->second >= 1) side.push_back(w);
    }
  }
  push(r, ev::Clear{});
  const float r1 = r.draws.fraction();
  std::vector<Who> others;
  std::copy_if(side.begin(), side.end(), std::back_inserter(others), [&](const Who& w) { return w != who; });
  // The first draw is spent even when there is nobody to strike; the second is taken only for a
  // blow that goes ahead.
  if (r1 >= 0.5F || side.size() < 2 || others.empty()) {
    say(r, 135, who);
  } else {
    const float r2 = r.draws.fraction();
    const auto at = core::saturating_cast<std::size_t>(static_cast<float>(others.size()) * r2);
    const Who target = others[std::min(at, others.size() - 1)];
    say(r, 303, who, target);
    const std::int32_t damage = blow_damage(r.draws, attack_of(r.core, who), defence_of(r.core, target));
    if (who::is_foe(target)) {
      // Set first, so that the core already names the confused fighter when the host handles the
      // result.
      r.core.attacker = who;
      host_of(r).fighter_result(r, who::index_of(target), damage, 2, 5, foe_hp, foe_gone);
    } else {
      wound(r, target, damage, 2, hp);
    }
  }
  // The count steps whether or not a blow was struck. The status is looked up after the blow, so a
  // confusion no longer on record is not stepped.
  if (auto it = r.core.state.status.find(who); it != r.core.state.status.end() && it->second.confusion) {
    step_count(*it->second.confusion);
  }
}

void instant_death(Rules& r, const Who& actor, const ActionRecord& action, DeathReach reach, std::uint64_t foe,
                   FoeHp& foe_hp, GoneFlags& foe_gone) {
  const auto& foes = r.core.state.foes;
  std::vector<std::uint64_t> targets;
  if (reach == DeathReach::One) {
    targets.push_back(foe);
  } else {
    for (std::size_t i = 0; i < foes.size(); ++i) {
      if (gone(foe_gone, i)) continue;
      // An index out of range matches no species and leaves the target list empty; its test must
      // stay ahead of the read of foes[foe].
      if (reach == DeathReach::Species && (foe >= foes.size() || foes[i].species != foes[foe].species)) continue;
      targets.push_back(i);
    }
  }
  std::vector<std::pair<Who, std::uint8_t>> effect_targets;
  for (std::uint64_t t : targets) effect_targets.emplace_back(who::foe(t), ORDINARY_TARGET);
  // Queued before the rolls, so the effect shows each target as ordinary whatever the rolls
  // decide.
  queue_effect(r, static_cast<std::int32_t>(action.number), actor, std::move(effect_targets));
  for (std::uint64_t t : targets) {
    if (gone(foe_gone, t) || t >= foe_hp.size()) continue;
    const Who target = who::foe(t);
    const float roll = r.draws.fraction();
    float chance = static_cast<float>(action.chance);
    if (action.element >= 1 && action.element <= 21 && t < foes.size()) {
      const std::int32_t percent = behaviour_of(r.core, t).resist[action.element - 1];
      chance = static_cast<float>(warded_resist(wards_of(r.core, target), action.element, percent)) / 100.0F * chance;
    }
    const auto rounded = static_cast<float>(core::saturating_cast<std::int32_t>(chance + 0.5F));
    // With a chance of 80 and 50 percent left after wards, the chance is 40: a draw of 0.35
    // succeeds and 0.45 fails. A chance of 0 fails even on a draw of 0. In category 7 a tension
    // above 3 defeats the effect, though the draw is still spent.
    const bool fails = rounded <= roll * 100.0F || (action.category == 7 && tension_of(r.core, target) > 3);
    if (fails) {
      if (action.fail_message != 0) {
        say(r, action.fail_message, actor, target);
      } else {
        say(r, 31);
      }
      continue;
    }
    if (auto w = r.core.state.wards.find(target); w != r.core.state.wards.end() && w->second.heaven.on) {
      // The ward turns death into a drop to 1 HP and is used up, even on a foe already at 1. The
      // popup needs the old HP, so it precedes the write: 30 HP shows 29.
      w->second.heaven = Ward{};
      say(r, 200, std::nullopt, target);
      if (foe_hp[t] > 1) {
        push(r, ev::Popup{target, popup::DAMAGE, foe_hp[t] - 1});
        foe_hp[t] = 1;
      }
      push(r, ev::Hp{target, foe_hp[t]});
      continue;
    }
    say(r, action.message, actor, target);
    // Written before the HP is cleared, because it keeps what the foe had left.
    r.core.last_hit = LastHit{actor, action.number, foe_hp[t], 8};
    foe_hp[t] = 0;
    push(r, ev::Hp{target, 0});
    host_of(r).record_death(r, t, foe_gone, 9, true);
  }
}

}  // namespace lumo::battle
