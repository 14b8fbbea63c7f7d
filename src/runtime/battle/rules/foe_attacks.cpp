/*
 * Plays a foe's physical blow from the announcement to the recoil. A target is found and may be
 * replaced by a fighter who covers it, then the outcome is settled in a fixed order: counter
 * stance, dodge, parry and at last the hit with its damage. Tension, stance and guard adjust the
 * damage before the outcome is shown and the hit points change. All chances come from one source
 * of draws, so adding, dropping or moving a test shifts the results of the later ones.
 */
#include "runtime/battle/rules/foe_attacks.hpp"

#include <algorithm>

#include "core/checked.hpp"
#include "runtime/battle/rules/ailment_turns.hpp"
#include "runtime/battle/rules/conditions.hpp"
#include "runtime/battle/rules/effects.hpp"
#include "runtime/battle/rules/lists.hpp"
#include "runtime/battle/rules/targets.hpp"
#include "runtime/battle/rules/wounds.hpp"

namespace lumo::battle {

namespace {

std::int32_t trunc(float x) { return core::saturating_cast<std::int32_t>(x); }

// The sum is made as an int, so a full byte cannot wrap to 0 before the cap applies.
void tally(std::uint8_t& counter) { counter = static_cast<std::uint8_t>(std::min<int>(counter + 1, MAX_TALLY)); }

bool in(const std::vector<Who>& list, const Who& who) { return std::find(list.begin(), list.end(), who) != list.end(); }

float defence_factor(const BattleCore& core, const Who& who) {
  return buff_factor(buff::DEFENCE, buff_level(core, who, buff::DEFENCE));
}

bool wears(const BattleCore& core, const Who& who, std::uint32_t bit) {
  const Fighter* f = core.member(who);
  return f != nullptr && std::any_of(f->gear.pieces.begin(), f->gear.pieces.end(),
                                     [&](const Piece& p) { return (p.flags & 0xFFU & bit) != 0; });
}

// An empty optional of this type means that nothing is decided yet. `Hit` also covers a blow that
// missed through dazzle, with damage 0.
enum class Outcome : std::uint8_t { Hit, Dodged, Parried, Counter, RedirectedCounter };

}  // namespace

std::optional<AddedAilment> added_ailment(std::uint32_t action) {
  switch (action) {
    case 53: return AddedAilment{0, 37, 10};
    case 228: return AddedAilment{0, 25, 10};
    case 230: return AddedAilment{0, 12, 10};
    case 231: return AddedAilment{3, 12, 16};
    case 273: return AddedAilment{1, 12, 17};
    case 274: return AddedAilment{2, 12, 13};
    case 275: return AddedAilment{4, 12, 16};
    default: return std::nullopt;
  }
}

// Example: attack 40, defence 20 and factor 1 give x = (40 - 10) * 0.5 = 15. The draws move it by
// up to 0.9375 and 1 either way, so the damage is 13 to 16.
std::int32_t blow(Draws& draws, std::int32_t attack, std::int32_t defence, float factor) {
  // Adding 0.5 before the cut rounds the changed defence to the nearest whole number.
  const std::int32_t e = trunc(static_cast<float>(defence) * factor + 0.5F);
  const auto a = static_cast<float>(attack);
  const float x = (a - static_cast<float>(e) * 0.5F) * 0.5F;
  // A defence of twice the attack or more ends here without using a draw.
  if (!(x > 0.0F)) return 0;
  float value = 0.0F;
  // Against a high defence the damage is drawn between 0 and a sixteenth of the attack: attack 40
  // and defence 76 give x = 1, below 2.5, so the result is 0, 1 or 2. This path takes one draw,
  // the other two.
  if (x <= a / 16.0F) {
    value = a / 16.0F * draws.fraction();
  } else {
    const float r1 = draws.fraction();
    const float r2 = draws.fraction();
    value = x + x / 16.0F * (2.0F * r1 - 1.0F) + (2.0F * r2 - 1.0F);
  }
  const std::int32_t damage = trunc(value);
  return damage < 1 ? 0 : damage;
}

void foe_attack(Rules& r, std::uint64_t foe, std::uint16_t action, HpMap& hp, FoeHp& foe_hp, GoneFlags& foe_gone) {
  BattleCore& core = r.core;
  const Who attacker = who::foe(foe);
  const ActionRecord* record = action_record(core, action);
  say(r, action != 1 && record != nullptr ? record->announce : 1, attacker);
  push(r, ev::Sound{101, 8});

  std::optional<Who> found = foe_target(r, foe, hp);
  // Without a target the turn ends after the announcement, and the foe keeps its tension.
  if (!found) return;
  Who target = *found;
  const std::uint32_t flags = record != nullptr ? record->flags : DEFAULT_BLOW_FLAGS;
  // The coverer takes over the target's place before any test, so stance, dodge, parry and wounds
  // below are the coverer's.
  if (const std::optional<Who> coverer = cover_for(r, target, flags, hp)) {
    say(r, 126, *coverer, target);
    target = *coverer;
  }
  if (spirit_stops(r, target)) return;

  const Ailments a = ailments(core, target);
  // A held target can neither counter, dodge nor parry. Confusion does not count as held here.
  const bool held = a.sleep || a.paralysis || a.lost;
  std::optional<Outcome> outcome;
  std::uint64_t counter_victim = foe;
  if ((flags & 0x80U) != 0 && !held) {
    // Stance 4 strikes back at the attacker without a draw. Stance 5 draws one of the standing
    // foes, and if none stands the blow goes on undecided.
    if (stance(core, target) == 4) {
      outcome = Outcome::Counter;
    } else if (stance(core, target) == 5) {
      const std::vector<std::uint64_t> standing = standing_foes(foe_gone);
      if (!standing.empty()) {
        const float f = r.draws.fraction();
        const auto at = core::saturating_cast<std::size_t>(static_cast<float>(standing.size()) * f);
        // A draw of exactly 1.0 would give an index one past the end; the cap turns it into the
        // last foe.
        counter_victim = standing[std::min(at, standing.size() - 1)];
        outcome = Outcome::RedirectedCounter;
      }
    }
  }
  if (!held && !outcome) {
    // The draw is made for every target that is free and undecided. With flashdance it means half
    // dodged, a quarter countered and a quarter let through; without it a 2 percent dodge.
    const float f = r.draws.fraction();
    if (a.flashdance != 0) {
      const float p = f * 100.0F;
      if (p < 50.0F) {
        outcome = Outcome::Dodged;
      } else if (p < 75.0F) {
        outcome = Outcome::Counter;
      }
    } else if (f < 0.02F) {
      outcome = Outcome::Dodged;
    }
  }
  std::int32_t damage = 0;
  const Fighter* target_record = core.member(target);
  const float parry = target_record != nullptr ? target_record->gear.parry : 0.0F;
  if (!held && !outcome && (flags & 0x40U) != 0 && parry > 0.0F) {
    // The draw is cut to a whole number before the comparison, so a parry of 3.5 beats 0, 1, 2 and
    // 3, about 4 percent.
    const auto q = static_cast<float>(core::saturating_cast<std::uint32_t>(r.draws.fraction() * 100.0F));
    if (parry > q) {
      tally(core.parries);
      outcome = Outcome::Parried;
    }
  }
  const FoeBehaviour& behaviour = behaviour_of(core, foe);
  const Foe* foe_record = foe < core.state.foes.size() ? &core.state.foes[foe] : nullptr;
  const std::int32_t foe_attack_value = foe_record != nullptr ? foe_record->fighter.attack : 0;
  if (!outcome) {
    bool missed = false;
    // Five chances in eight to miss, drawn only for a dazzled attacker whose action has flag 0x08.
    if ((flags & 0x08U) != 0 && wards_of(core, attacker).dazzle.on) missed = r.draws.fraction() * 8.0F < 5.0F;
    // Checked only when the blow did not miss. It ends the blow before tension is spent and before
    // any damage.
    if (!missed && a.paradin != 0) {
      push(r, ev::Staging{attacker, {{target, 4}}});
      push(r, ev::Mark{target, 25});
      push(r, ev::Sound{101, 59});
      say(r, 597, std::nullopt, target);
      return;
    }
    if (!missed) {
      if (action == 244) {
        // Action 244 ignores defence and buffs and takes about 85 to 95 percent of the foe's plain
        // attack.
        damage = trunc((0.85F + 0.099999964F * r.draws.fraction()) * static_cast<float>(foe_attack_value));
      } else {
        const std::int32_t effective = buffed(foe_attack_value, buff::ATTACK, buff_level(core, attacker, buff::ATTACK));
        damage = blow(r.draws, effective, defence_of(core, target), defence_factor(core, target));
      }
    }
    outcome = Outcome::Hit;
  }

  // Tension is spent by every blow that gets this far.
  const std::uint8_t t = std::min<std::uint8_t>(tension_of(core, attacker), 4);
  // Erased whatever the outcome, so a dodged or parried blow uses up the tension as well.
  core.state.tension.erase(attacker);
  if (t >= 1 && damage >= 1) {
    const std::int64_t level = foe_record != nullptr ? (foe_record->fighter.level & 0x7FU) : 0;
    // The bonus grows with tension and level: tension 2 at level 25 adds 2 * (2 + 1) = 6 to the
    // multiplied damage. The sum is made in 64 bits so that it cannot overflow before the cast.
    const std::int64_t sum = static_cast<std::int64_t>(trunc(static_cast<float>(damage) * TENSION_BLOW_FACTORS[t])) +
                             static_cast<std::int64_t>(t) * (level / 10 + 1);
    damage = core::saturating_cast<std::int32_t>(sum);
  }
  if ((flags & 0x10U) != 0) {
    float value = static_cast<float>(damage);
    const std::uint8_t s = stance(core, target);
    // Stances 4 and 5 have no factor, and the test keeps them from indexing the table. A guard
    // halves the damage on top of the stance, and the fraction is dropped once, after both.
    if (s <= 3) value *= STANCE_FACTORS[s];
    if (in(core.guards, target)) value *= 0.5F;
    damage = trunc(value);
  }
  // Counts blows aimed at a defending fighter, whatever their outcome or damage.
  if (stance(core, target) == 1) tally(core.defended_hits);
  const std::uint8_t style = damage < 1 ? 0 : (record != nullptr ? record->hit_style : 0);
  const std::uint8_t mark = damage < 1 ? 2 : style;
  // A foe with a model is shown through a staging that carries the mark. The others get a plain
  // motion here and their sounds and marks in the branches below.
  const bool staged = foe_record != nullptr && host_of(r).has_model(foe_record->species);
  if (staged) {
    push(r, ev::Staging{attacker, {{target, mark}}});
  } else {
    push(r, ev::Motion{attacker, "attack1a", false, false});
  }

  // The damage worked out above is dropped on a counter: the target loses nothing and strikes with
  // its own buffed attack.
  if (*outcome == Outcome::Counter || *outcome == Outcome::RedirectedCounter) {
    const bool redirected = *outcome == Outcome::RedirectedCounter;
    say(r, redirected ? 322 : 440, std::nullopt, target);
    const Who victim = who::foe(counter_victim);
    const std::int32_t effective =
        target_record != nullptr ? buffed(target_record->attack, buff::ATTACK, buff_level(core, target, buff::ATTACK))
                                 : 0;
    const std::int32_t counter = blow(r.draws, effective, defence_of(core, victim), defence_factor(core, victim));
    if (!redirected) {
      // A shake of 0.05 for 1000 ms, then after 50 ms slow motion at a tenth of the speed for 600
      // ms.
      push(r, ev::Screen{2, 0.05F, 1000.0F, 0.0F});
      push(r, ev::Screen{0, 0.1F, 600.0F, 50.0F});
    }
    push(r, ev::Sound{101, 68});
    push(r, ev::Mark{target, redirected ? 35U : 34U});
    const bool counter_motion = who::is_hero(target) && core.hero_counter_motion && !redirected;
    push(r, ev::Motion{target, counter_motion ? "counter" : "attack1a", false, false});
    core.last_hit = LastHit{target, 1, 0, 0};
    host_of(r).fighter_result(r, counter_victim, counter, 5, 0, foe_hp, foe_gone);
    return;
  }
  if (*outcome == Outcome::Hit) {
    if (damage >= 1 && !staged) {
      push(r, ev::Sound{101, 31U + 8U * style});
      push(r, ev::Mark{target, style == 0 ? 1U : 36U});
      push(r, ev::Motion{target, "damage", false, true});
    }
    const bool alive = wound(r, target, damage, 2, hp);
    // Waking and the added ailment need a survivor and real damage.
    if (alive && damage >= 1) {
      wake_on_hit(r, target);
      if (const std::optional<AddedAilment> added = added_ailment(action)) {
        float factor = 1.0F;
        if (const std::optional<std::int32_t> percent = resist_byte(core, target, added->resist_index)) {
          factor = static_cast<float>(warded_resist(wards_of(core, target), added->resist_index, *percent)) / 100.0F;
        }
        // The resistance scales the chance: 12 percent at a factor of 0.5 succeeds below 6. A
        // factor of 0 skips the draw.
        if (factor > 0.0F && r.draws.fraction() * 100.0F < static_cast<float>(added->chance) * factor) {
          inflict(r, target, added->kind);
        }
      }
    }
    // Recoil from spiked gear or a guard.
    if ((flags & 0x80U) != 0 && !gone(foe_gone, foe) && foe < foe_hp.size()) {
      // Recoil does not ask whether the target survived. A guard returns a quarter of the damage
      // for certain and goes before spiked gear, which returns a fifth half of the time and needs
      // a draw.
      const bool guarded = in(core.guards, target);
      const bool spiked = wears(core, target, 0x02);
      std::optional<float> factor;
      if (guarded) {
        factor = 0.25F;
      } else if (spiked && r.draws.fraction() * 100.0F < 50.0F) {
        factor = 0.2F;
      }
      if (factor) {
        // A hard body takes 0 or 1 whatever the damage; the cap covers a draw of exactly 1.0,
        // which would give 2.
        const std::int32_t amount = behaviour.hard_body ? std::min(trunc(2.0F * r.draws.fraction()), 1)
                                                        : trunc(*factor * static_cast<float>(damage));
        if (amount >= 1) {
          push(r, ev::Motion{attacker, "damage", false, true});
          push(r, ev::Popup{attacker, popup::DAMAGE, amount});
          say(r, 555, attacker, std::nullopt, amount);
          const std::int32_t before = foe_hp[foe];
          core.last_hit = LastHit{target, 0, before, 0};
          // Shown hit points stop at 0, while the death test below uses the uncapped difference.
          foe_hp[foe] = std::max(before - amount, 0);
          push(r, ev::Hp{attacker, foe_hp[foe]});
          if (static_cast<std::int64_t>(before) - amount <= 0) host_of(r).record_death(r, foe, foe_gone, 554, true);
        }
      }
    }
    return;
  }
  // Only a dodge or a parry gets this far. The target's motion and text are pushed for a staged
  // blow too; only the sound is left out.
  const bool parried = *outcome == Outcome::Parried;
  if (!staged) push(r, ev::Sound{101, parried ? 57U : 54U});
  push(r, ev::Motion{target, parried ? "guard" : "sake", false, true});
  say(r, parried ? 150 : 151, std::nullopt, target);
}

}  // namespace lumo::battle
