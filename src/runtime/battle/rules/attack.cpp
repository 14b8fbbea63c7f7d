/*
 * Plays a fighter's ordinary weapon attack on foes, from the opening message to the run home.
 * stage_attack turns the weapon's flags into a list of hits, puts each through deflecting,
 * countering, dodging, blocking and missing, then scales its damage and hands it to the host.
 * set_focus keeps a combo in the core's state, which links equal actions of different fighters
 * from one call to the next. rage_on_loss reads the last_hit record, so that record must describe
 * the blow whose loss is being judged. Many draws are taken only after certain outcomes, so the
 * order of the tests is part of the result.
 */
#include "runtime/battle/rules/attack.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "core/checked.hpp"
#include "runtime/battle/rules/ailment_turns.hpp"
#include "runtime/battle/rules/conditions.hpp"
#include "runtime/battle/rules/effects.hpp"
#include "runtime/battle/rules/foe_attacks.hpp"
#include "runtime/battle/rules/gear.hpp"
#include "runtime/battle/rules/lists.hpp"
#include "runtime/battle/rules/status_spells.hpp"
#include "runtime/battle/rules/targets.hpp"
#include "runtime/battle/rules/wounds.hpp"

namespace lumo::battle {

namespace {

std::int32_t trunc(float x) { return core::saturating_cast<std::int32_t>(x); }

// An index of a list of `n` from one draw.
std::size_t pick(Draws& draws, std::size_t n) {
  const float r = draws.fraction();
  // The list must not be empty, since n - 1 would wrap; callers check this first. The cap covers a
  // product that rounds up to n.
  return std::min(core::saturating_cast<std::size_t>(static_cast<float>(n) * r), n - 1);
}

float defence_factor(const BattleCore& core, const Who& who) {
  return buff_factor(buff::DEFENCE, buff_level(core, who, buff::DEFENCE));
}

// The foes the attack strikes, before its strikes are counted.
std::vector<std::uint64_t> attack_targets(Rules& r, std::uint64_t target, std::uint32_t bits,
                                          const GoneFlags& foe_gone) {
  // Without either flag the target is returned even if it has fallen; stage_attack passes over
  // fallen foes in its loop.
  if ((bits & (weapon_bit::GROUP | weapon_bit::SWEEP)) == 0) return {target};
  const auto& foes = r.core.state.foes;
  // The standing foes by species, the species in the order they first come.
  std::vector<std::pair<std::uint32_t, std::vector<std::uint64_t>>> groups;
  for (std::uint64_t i = 0; i < foes.size(); ++i) {
    const auto same =
        std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == foes[i].species; });
    auto& group = same == groups.end() ? groups.emplace_back(foes[i].species, std::vector<std::uint64_t>{}) : *same;
    // A fallen foe still opens its species' group, which keeps the groups in line-up order; groups
    // left empty are removed afterwards. Standing foes of species 7, 9 and 7 come out as 0, 2, 1.
    if (!gone(foe_gone, i)) group.second.push_back(i);
  }
  std::erase_if(groups, [](const auto& g) { return g.second.empty(); });
  // Sweep wins when both flags are set.
  if ((bits & weapon_bit::SWEEP) != 0) {
    std::vector<std::uint64_t> all;
    for (const auto& g : groups) all.insert(all.end(), g.second.begin(), g.second.end());
    return all;
  }
  if (groups.empty()) return {};
  const std::uint32_t species = target < foes.size() ? foes[target].species : 0;
  const auto own = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == species; });
  if (own != groups.end() && target < foes.size()) return own->second;
  // A draw is spent here only when no foe of the target's species stands.
  return groups[pick(r.draws, groups.size())].second;
}

// The foe turns the blow aside: true when it went to another fighter.
bool deflected(Rules& r, const Who& foe, const HpMap& hp, const GoneFlags& foe_gone) {
  const float side = r.draws.fraction();
  std::vector<Who> candidates;
  // Draws from 0.4 up look to the party, where no pick can equal the foe, so the blow is turned
  // aside if there is a candidate. Lower draws pick among the standing foes and may hit on the foe
  // itself: the last one standing then takes the blow.
  if (side * 5.0F >= 2.0F) {
    candidates = retain_targets(r.core.party(), hp);
  } else {
    for (const std::uint64_t i : standing_foes(foe_gone)) candidates.push_back(who::foe(i));
  }
  if (!candidates.empty() && candidates[pick(r.draws, candidates.size())] != foe) {
    push(r, ev::Motion{foe, "sake", false, false});
    say(r, 322, std::nullopt, foe);
    return true;
  }
  say(r, 323, std::nullopt, foe);
  return false;
}

// The foe strikes back: false when the attacker fell.
bool countered(Rules& r, const Who& actor, const Who& foe, HpMap& hp) {
  BattleCore& core = r.core;
  say(r, 440, std::nullopt, foe);
  push(r, ev::Screen{2, 0.05F, 1000.0F, 0.0F});
  push(r, ev::Screen{0, 0.1F, 600.0F, 50.0F});
  push(r, ev::Sound{101, 68});
  if (who::index_of(foe) < core.state.foes.size() && core.state.foes[who::index_of(foe)].species == 244)
    push(r, ev::Mark{foe, 26});
  push(r, ev::Motion{foe, "attack1a", true, false});
  // The foe's attack counts its buffs and the actor's defence its factor. Stance and defending
  // scale the result as a float, so it is cut to a whole number once, at the end.
  const std::int32_t attack = buffed(attack_of(core, foe), buff::ATTACK, buff_level(core, foe, buff::ATTACK));
  float damage = static_cast<float>(blow(r.draws, attack, defence_of(core, actor), defence_factor(core, actor)));
  damage *= stance_factor(stance_code_of(core, actor));
  if (defending(core, actor)) damage *= 0.5F;
  const std::int32_t dealt = trunc(damage);
  // An attacker without an entry in hp takes no wound, and the lookup below then reports it as
  // fallen.
  if (hp.contains(actor)) {
    const bool stands = wound(r, actor, dealt, 2, hp);
    if (stands && dealt > 0) push(r, ev::Motion{actor, "damage", false, false});
  }
  const auto left = hp.find(actor);
  return left != hp.end() && left->second > 0;
}

}  // namespace

float stance_factor(std::uint8_t code) {
  static constexpr std::array<float, 4> factors{1.0F, 0.5F, 0.1F, 0.0F};
  // Codes past the table leave the damage whole, as does 0, which stance_code_of gives a fighter
  // without a stance. Code 2 turns 50 damage into 5.
  return code < factors.size() ? factors[code] : 1.0F;
}

std::uint8_t stance_code_of(const BattleCore& core, const Who& who) {
  const auto it = core.stances.find(who);
  return it == core.stances.end() ? 0 : it->second.kind;
}

bool defending(const BattleCore& core, const Who& who) {
  return std::find(core.defenders.begin(), core.defenders.end(), who) != core.defenders.end();
}

void stage_attack(Rules& r, const Who& actor, std::uint64_t target, std::int32_t power, HpMap& hp, FoeHp& foe_hp,
                  GoneFlags& foe_gone) {
  BattleCore& core = r.core;
  // The target indexes both lists, so it must lie within each. Otherwise nothing is queued and the
  // actor keeps its tension.
  if (target >= foe_hp.size() || target >= core.state.foes.size()) return;
  const bool guest = who::is_ally(actor);
  const Fighter* fighter = core.member(actor);
  const std::optional<Piece> weapon = fighter != nullptr ? fighter->gear.weapon : std::nullopt;
  const std::uint32_t bits = weapon ? weapon->flags : 0;
  const bool sweeping = (bits & (weapon_bit::GROUP | weapon_bit::SWEEP)) != 0;
  const bool sure = (bits & weapon_bit::SURE) != 0;
  const std::size_t strikes = !guest && (bits & weapon_bit::TWICE) != 0 ? 2 : 1;

  push(r, ev::Clear{});
  say(r, strikes == 2 ? 16 : 1, actor);
  BattleHost& host = host_of(r);
  const std::optional<Place> home = host.home_of(r, actor);
  const std::optional<Place> target_home = host.home_of(r, who::foe(target));
  const std::uint32_t motion = weapon ? weapon->motion : 0;
  // The weapon's show plays the blow's camera, motions, sounds and marks; without one they are queued here.
  const EffectHandle show = guest ? nullptr : host.weapon_show(motion);
  if (!show) push(r, ev::Camera{actor, BLOW_SHOT, who::foe(target)});
  push(r, ev::Sound{101, 7});
  const bool in_place = motion >= STRIKE_IN_PLACE_FIRST && motion <= STRIKE_IN_PLACE_LAST;
  if (in_place) push(r, ev::FaceFront{actor});
  // The show, when there is one, plays before the hits: it goes in here at the end.
  const std::size_t show_at = core.events.size();
  if (!in_place && !show && target_home) {
    const Place& t = *target_home;
    push(r,
         ev::Move{
             actor, {t[0] + BLOW_STAND_OFF[0], t[1] + BLOW_STAND_OFF[1], t[2] + BLOW_STAND_OFF[2]}, BLOW_RUN_SECONDS});
  }

  const std::vector<std::uint64_t> targets = attack_targets(r, target, bits, foe_gone);
  std::vector<std::uint64_t> hits;
  // The whole target list is repeated for each strike: two strikes on foes 0 and 2 give 0, 2, 0,
  // 2. Positions below targets.size() are the first pass.
  for (std::size_t s = 0; s < strikes; ++s) hits.insert(hits.end(), targets.begin(), targets.end());
  // The critical chance is shared out over the hits, so with four hits each has a quarter of it. A
  // sweeping weapon draws once, and that result holds for all its hits.
  const float chance = CRITICAL_CHANCE / static_cast<float>(std::max<std::size_t>(hits.size(), 1));
  const bool sweep_critical = sweeping && !guest && chance > r.draws.fraction();
  // Capped because it indexes ATTACK_TENSION_FACTORS.
  const std::uint8_t tension = std::min(tension_of(core, actor), TOP_TENSION);
  const std::int64_t level = fighter != nullptr ? fighter->level : 1;

  std::vector<std::pair<Who, std::uint8_t>> records;
  std::int64_t total = 0;
  for (std::size_t k = 0; k < hits.size(); ++k) {
    const std::uint64_t t = hits[k];
    // A foe felled by an earlier hit costs no draw and gets no record, but its position still
    // counts for the fall-off.
    if (gone(foe_gone, t)) continue;
    const Who foe = who::foe(t);
    const bool first_pass = k < targets.size();
    if (!show && (!sweeping || k % targets.size() == 0)) {
      push(r, ev::Sound{101, 40});
      push(r, ev::Motion{actor, "attack1a", true, false});
    }
    const Ailments held_by = ailments(core, foe);
    // A foe that is asleep, paralysed or due to lose a turn cannot deflect, counter, dodge or
    // block.
    const bool held = held_by.lost || held_by.sleep || held_by.paralysis;
    const std::uint8_t code = stance_code_of(core, foe);
    if (!sure && !held && code == stance_code::DEFLECT && deflected(r, foe, hp, foe_gone)) {
      records.emplace_back(foe, 2);
      continue;
    }
    // Unlike deflecting, countering is not prevented by a sure weapon. A fallen attacker ends the
    // hits, but the steps after the loop still run.
    if (!held && code == stance_code::COUNTER) {
      records.emplace_back(foe, 2);
      if (!countered(r, actor, foe, hp)) break;
      continue;
    }
    const FoeBehaviour& b = behaviour_of(core, t);
    if (!sure && !held) {
      const bool dodged = r.draws.fraction() * 100.0F < static_cast<float>(b.evasion);
      // The block draw is taken only if the foe did not dodge and the weapon can be blocked.
      const bool blocked =
          !dodged && (bits & weapon_bit::UNBLOCKABLE) == 0 && r.draws.fraction() * 100.0F < static_cast<float>(b.block);
      if (dodged || blocked) {
        records.emplace_back(foe, 2);
        if (!show) push(r, ev::Sound{101, dodged ? 55U : 57U});
        push(r, ev::Motion{foe, dodged ? "sake" : "guard", false, false});
        say(r, dodged ? 151 : 150, std::nullopt, foe);
        continue;
      }
    }
    if (!sure) {
      bool missed = (bits & weapon_bit::CLUMSY) != 0 && r.draws.fraction() < 0.25F;
      // Clumsy weapons miss one time in four, dazzled fighters five in eight; the dazzle draw is
      // skipped after a clumsy miss.
      if (!missed && wards_of(core, actor).dazzle.on) missed = r.draws.fraction() * 8.0F < 5.0F;
      if (missed) {
        records.emplace_back(foe, 2);
        if (!show) push(r, ev::Sound{101, 55});
        // A miss still goes to the host, with 0 damage; a deflected, dodged or blocked hit does
        // not.
        host_of(r).fighter_result(r, t, 0, 5, 0, foe_hp, foe_gone, show != nullptr);
        continue;
      }
    }

    const std::int32_t attack = buffed(power, buff::ATTACK, buff_level(core, actor, buff::ATTACK));
    auto damage = static_cast<float>(blow(r.draws, attack, defence_of(core, foe), defence_factor(core, foe)));
    // The position runs on through a second strike, so its hits continue the fall-off instead of
    // starting over. Past the table the last factor holds.
    if (sweeping) damage *= SWEEP_FALL_OFF[std::min<std::size_t>(k, SWEEP_FALL_OFF.size() - 1)];
    const bool critical = sweeping ? sweep_critical : !guest && chance > r.draws.fraction();
    if (critical) {
      const float q = r.draws.fraction();
      // A sweeping critical multiplies the damage by 1.5 to 2; a single one takes 95 to 105
      // percent of the attack and so ignores defence. With attack 100, damage 30 and q 0.5 the
      // values are 52.5 and 100. The result is at least 1.2 times the damage.
      const float value = sweeping ? (q * 0.5F + 1.5F) * damage : (q * 0.1F + 0.95F) * static_cast<float>(attack);
      damage = std::max({damage, value, 1.2F * damage});
    }
    if (tension > 0 && damage > 0.0F) {
      // Applied after the critical, so it multiplies that too. The flat part grows with level:
      // level 25 at tension 2 adds (2 + 1) * 2 = 6.
      const std::int64_t raised = std::int64_t{trunc(damage * ATTACK_TENSION_FACTORS[tension])} +
                                  (level / 10 + 1) * static_cast<std::int64_t>(tension);
      damage = static_cast<float>(raised);
    }
    damage = gear_block(core, actor, DEFAULT_BLOW_FLAGS, 8, PLAIN_ATTACK, t, damage);
    damage *= stance_factor(code);
    if (defending(core, foe)) damage *= 0.5F;
    std::int32_t dealt = trunc(damage);
    // The fixed 1 replaces everything worked out so far and skips the hard body rule; the combo
    // factor still applies to it.
    if (sure) {
      dealt = 1;
    } else if (b.hard_body) {
      const std::uint32_t element = weapon ? weapon_element(*weapon) : 0;
      // On a hard body a critical keeps its damage. Other hits do 0 if the weapon's element meets
      // a resistance value of 0, else 0 or 1 by a draw.
      if (element != 0 && b.resist[element - 1] == 0) {
        dealt = critical ? dealt : 0;
      } else if (!critical) {
        dealt = trunc(r.draws.fraction() * 2.0F);
      }
      // Added even to a 0, and in 64 bits so that the largest value cannot overflow.
      if ((bits & weapon_bit::HARD_BONUS) != 0) dealt = core::saturating_cast<std::int32_t>(std::int64_t{dealt} + 1);
    }
    // Only the first pass may change the combo. A second strike reuses the count reached there, so
    // one fighter's repeated blow does not extend it.
    if (first_pass) {
      dealt = set_focus(r, actor, PLAIN_ATTACK, true, t, dealt);
    } else {
      const float factor = COMBO_FACTORS[std::min<std::uint64_t>(core.state.combo_count, COMBO_FACTORS.size() - 1)];
      dealt = trunc(static_cast<float>(dealt) * factor);
    }

    // The record holds 2 for a hit without damage, 1 for a critical and 0 for an ordinary one.
    records.emplace_back(foe, dealt < 1 ? 2 : critical ? 1 : 0);
    if (!show) {
      if (dealt < 1) {
        push(r, ev::Sound{101, 55});
      } else {
        push(r, ev::Sound{101, 85});
        push(r, ev::Sound{101, critical ? 38U : 30U});
        push(r, ev::Mark{foe, critical ? 3U : 1U});
      }
    }
    if (critical) {
      core.provoked = true;
      say(r, 140, actor, foe);
    }
    // Taken before the host applies the damage, because it keeps the HP the foe had until now.
    core.last_hit = LastHit{actor, PLAIN_ATTACK, foe_hp[t], static_cast<std::uint8_t>(critical ? 1 : 0)};
    host_of(r).fighter_result(r, t, dealt, 5, 0, foe_hp, foe_gone, show != nullptr);
    if (dealt >= 1) {
      total += dealt;
      // The HP is read again after the result, so a foe that fell neither wakes nor sets off the
      // gear's reaction.
      if (!gone(foe_gone, t) && foe_hp[t] > 0) {
        wake_on_hit(r, foe);
        gear_reaction(r, actor, DEFAULT_BLOW_FLAGS, t, critical, foe_hp, foe_gone);
      }
    }
  }

  // The attack spends the actor's tension whatever came of it.
  core.state.tension.erase(actor);
  // The show's records are complete only after the loop, yet it must play before the hits. It is
  // therefore inserted at the position noted earlier, ahead of the events they queued.
  if (show) {
    const auto at = core.events.begin() + static_cast<std::ptrdiff_t>(std::min(show_at, core.events.size()));
    core.events.insert(at, ev::Effect{actor, records, show});
  }
  if (!in_place && home) push(r, ev::Move{actor, *home, BLOW_RUN_SECONDS});
  gear_counter(r, actor, DEFAULT_BLOW_FLAGS, total, hp);
}

std::int32_t set_focus(Rules& r, const Who& actor, std::uint32_t action, bool enabled, std::uint64_t target,
                       std::int32_t damage) {
  Core& state = r.core.state;
  // A blow without damage, a disabled one or one by a foe breaks the combo for the whole party.
  if (!(damage > 0 && enabled && !who::is_foe(actor))) {
    state.combo.reset();
    state.combo_count = 0;
    return damage;
  }
  // The same action continues the combo if either the fighter or the target is unchanged.
  const bool chained = state.combo && std::get<1>(*state.combo) == action &&
                       (std::get<0>(*state.combo) == actor || std::get<2>(*state.combo) == target);
  if (!chained) {
    state.combo_count = 0;
    state.combo = Combo{actor, action, target};
    return damage;
  }
  // Only a change of fighter raises the count. If one fighter hits foe 0 and a second repeats the
  // action on it, the count becomes 1, which picks COMBO_SOUNDS[0] and COMBO_FACTORS[1]; a third
  // makes it 2, and it stops at 3.
  if (std::get<0>(*state.combo) != actor) state.combo_count = std::min<std::uint64_t>(state.combo_count + 1, 3);
  state.combo = Combo{actor, action, target};
  const std::uint64_t count = std::min<std::uint64_t>(state.combo_count, 3);
  if (count > 0) push(r, ev::Sound{101, COMBO_SOUNDS[count - 1]});
  return trunc(static_cast<float>(damage) * COMBO_FACTORS[count]);
}

void rage_on_loss(Rules& r, std::uint64_t foe, std::int32_t before, std::int32_t after) {
  const LastHit& last = r.core.last_hit;
  if (!last.striker || !(who::is_hero(*last.striker) || who::is_mate(*last.striker))) return;
  if (after < 1 || after >= before || foe >= r.core.state.foes.size()) return;
  const ActionRecord* record = action_record(r.core, last.action);
  // Actions 1 and 2 count without a record; others need one of category 1.
  if (last.action != 1 && last.action != 2 && (record == nullptr || record->category != 1)) return;
  const std::int32_t top = r.core.state.foes[foe].max_hp;
  const std::int64_t m = top < 2 ? 1 : top;
  const Who striker = *last.striker;
  // The quarter is tested first, so a blow through both marks counts once. With 100 max HP, 60 to
  // 20 passes 4 and 60 to 45 passes 3, while landing exactly on 25 has not crossed the quarter.
  // The products are 64-bit to avoid overflow.
  if (std::int64_t{before} * 4 >= m && std::int64_t{after} * 4 < m) {
    spell_lands(r, foe, 4, striker);
  } else if (std::int64_t{before} * 2 >= m && std::int64_t{after} * 2 < m) {
    spell_lands(r, foe, 3, striker);
  }
}

}  // namespace lumo::battle
