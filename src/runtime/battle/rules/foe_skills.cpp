/*
 * Carries out one recorded foe action against the party. foe_skill announces it, gathers the
 * targets, applies cover, and has skill_damage roll the whole list before the effect is queued,
 * because the effect carries a mark per target. It then settles the targets in turn: a spirit may
 * stop the action, reversal or reflection may send it back at the foe, otherwise wound, restored
 * magic and ailment follow. Random numbers come from the shared draws, so moving a step that draws
 * shifts later results.
 */
#include "runtime/battle/rules/foe_skills.hpp"

#include <algorithm>

#include "core/checked.hpp"
#include "runtime/battle/rules/conditions.hpp"
#include "runtime/battle/rules/effects.hpp"
#include "runtime/battle/rules/foe_attacks.hpp"
#include "runtime/battle/rules/targets.hpp"
#include "runtime/battle/rules/wounds.hpp"

namespace lumo::battle {

namespace {

std::int32_t trunc(float x) { return core::saturating_cast<std::int32_t>(x); }

bool in(const std::vector<Who>& list, const Who& who) { return std::find(list.begin(), list.end(), who) != list.end(); }

// The factor of an added ailment's resistance `index` on the fighter: 1.0 above 21, for the ally and for
// a fighter that does not exist.
float ailment_factor(const BattleCore& core, const Who& who, std::uint32_t index) {
  if (index > 21 || who::is_ally(who)) return 1.0F;
  const std::optional<std::int32_t> percent = resist_byte(core, who, index);
  if (!percent) return 1.0F;
  return static_cast<float>(warded_resist(wards_of(core, who), index, *percent)) / 100.0F;
}

// One draw: whether the ailment of `chance` lands with `factor`.
bool ailment_lands(Draws& draws, std::uint32_t chance, float factor) {
  const float r = draws.fraction();
  // Chance 50 with factor 0.5 gives 25.5, cut to 25, so a draw of 0.2 lands and 0.3 does not.
  return static_cast<float>(trunc(static_cast<float>(chance) * factor + 0.5F)) > r * 100.0F;
}

void turn_back_screen(Rules& r) {
  push(r, ev::Screen{2, 0.05F, 500.0F, 0.0F});
  push(r, ev::Screen{0, 0.1F, 500.0F, 100.0F});
}

}  // namespace

bool has_special_slot(std::uint32_t action) {
  return action == 53 || action == 228 || action == 230 || action == 273 || action == 274 || action == 231 ||
         action == 275;
}

std::vector<std::pair<Who, std::int32_t>> skill_damage(Rules& r, const std::vector<Who>& targets,
                                                       const ActionRecord& action) {
  std::vector<std::pair<Who, std::int32_t>> out;
  out.reserve(targets.size());
  for (const Who& t : targets) {
    std::int32_t base = 0;
    if (action.kind == 1 && action.amount >= 1) {
      // Each target takes its own draw: amount 20 and spread 4 give 16 at draw 0, 20 at 0.5 and 22
      // at 0.75. Without an amount nothing is drawn.
      const float f = r.draws.fraction();
      base = trunc(static_cast<float>(action.amount) + static_cast<float>(action.spread) * (2.0F * f - 1.0F));
    }
    const Wards w = wards_of(r.core, t);
    float g = 1.0F;
    if ((action.flags & 0x01U) != 0 && action.kind != 2 && w.spell_guard.on) {
      // Each level takes off a quarter, so level 2 halves the damage; both guards multiply when
      // the action has both flags.
      g *= 1.0F - 0.25F * static_cast<float>(w.spell_level);
    }
    if ((action.flags & 0x04U) != 0 && w.breath_guard.on) g *= 1.0F - 0.25F * static_cast<float>(w.breath_level);
    float value = static_cast<float>(base) * resist_factor(r.core, t, action.element) * g;
    if ((action.flags & 0x10U) != 0) {
      const std::uint8_t s = stance(r.core, t);
      // The bound keeps the index inside the four factors. The guards list halves the value again,
      // so stance 1 there leaves a quarter.
      if (s <= 3) value *= STANCE_FACTORS[s];
      if (in(r.core.guards, t)) value *= 0.5F;
    }
    out.emplace_back(t, std::max(trunc(value), 0));
  }
  return out;
}

void foe_skill(Rules& r, std::uint64_t foe, std::uint16_t action, HpMap& hp, FoeHp& foe_hp, GoneFlags& foe_gone) {
  const ActionRecord* found = action_record(r.core, action);
  if (found == nullptr) return;
  // A copy, so that the record's values hold while the steps below change the core.
  const ActionRecord record = *found;
  BattleCore& core = r.core;
  const Who attacker = who::foe(foe);
  say(r, record.announce, attacker);

  std::vector<Who> targets;
  if (record.reach == 2) {
    if (const std::optional<Who> t = foe_target(r, foe, hp)) targets.push_back(*t);
  } else {
    targets = retain_targets(core.party(), hp);
  }
  apply_cover(r, targets, record.flags, hp);

  const std::optional<AddedAilment> ails = added_ailment(action);
  // A target without damage gets mark 2, unless the action may add an ailment and so can still
  // affect it.
  const std::uint8_t zero_mark = ails ? 0 : 2;
  const std::vector<std::pair<Who, std::int32_t>> damages = skill_damage(r, targets, record);
  if ((record.flags & 0x10U) != 0 && record.kind == 1 && record.amount > 0) {
    for (const Who& t : targets) {
      if (stance(core, t) == 1) core.defended_hits = static_cast<std::uint8_t>(std::min(core.defended_hits + 1, 99));
    }
  }
  std::vector<std::pair<Who, std::uint8_t>> marks;
  for (const auto& [t, damage] : damages) marks.emplace_back(t, damage >= 1 ? 0 : zero_mark);
  queue_effect(r, action, attacker, std::move(marks));

  const bool damaging = record.kind == 1 && record.amount > 0;
  for (const auto& [t, damage] : damages) {
    if (spirit_stops(r, t)) continue;
    const Wards w = wards_of(core, t);
    bool turned = false;
    // Reversal is tested first; an action with both flags reaches the reflection test only when
    // reversal is off.
    if (record.reflectable == 1 && (record.flags & 0x04U) != 0 && w.reverse.on) {
      turn_back_screen(r);
      push(r, ev::Mark{t, 32});
      push(r, ev::Sound{101, 67});
      say(r, who::is_foe(t) ? 41 : 40, std::nullopt, t);
      turned = true;
    } else if (record.reflectable == 1 && (record.flags & 0x400U) != 0) {
      bool reflects = w.reflect.on;
      if (!reflects) {
        if (const Fighter* f = core.member(t)) {
          for (const Piece& p : f->gear.pieces) {
            if ((p.flags & 0x04U) == 0) continue;
            // Each flagged piece draws for itself until one succeeds, so two such pieces reflect
            // about 44 percent of the time.
            if (r.draws.fraction() < 0.25F) {
              reflects = true;
              break;
            }
          }
        }
      }
      if (reflects) {
        turn_back_screen(r);
        push(r, ev::Mark{t, 14});
        push(r, ev::Sound{101, 67});
        say(r, 169, std::nullopt, t);
        turned = true;
      }
    }
    // The record's own index wins; otherwise the ailment's kind picks from the five-entry table
    // and must be 0 to 4.
    const std::uint32_t index =
        ails ? (record.resist_index != 0 ? record.resist_index : AILMENT_RESIST_INDEX[ails->kind]) : 0;
    if (turned) {
      // Damage turned back by an earlier target may have removed the foe; the remaining targets
      // are still settled.
      if (gone(foe_gone, foe)) continue;
      if (damaging) {
        // Turned damage is rolled afresh and scaled by the foe's own resistance, not the fighter's
        // guards or stance. Elements count from 1: element 3 reads entry 2, and 80 there gives
        // 0.8.
        const float f = r.draws.fraction();
        float s = static_cast<float>(record.amount) + static_cast<float>(record.spread) * (2.0F * f - 1.0F);
        if (record.element >= 1 && record.element <= 22) {
          s *= static_cast<float>(behaviour_of(core, foe).resist[record.element - 1]) / 100.0F;
        }
        core.last_hit = LastHit{t, action, 0, 0};
        host_of(r).fighter_result(r, foe, std::max(trunc(s), 0), record.damage_message != 0 ? record.damage_message : 2,
                                  0, foe_hp, foe_gone);
      } else if (ails) {
        if (ailment_lands(r.draws, ails->chance, ailment_factor(core, attacker, index))) {
          inflict(r, attacker, ails->kind);
        } else {
          no_effect(r);
        }
      }
      continue;
    }
    bool alive = true;
    if (damaging) alive = wound(r, t, damage, record.damage_message != 0 ? record.damage_message : 2, hp);
    if ((record.flags & 0x01U) != 0 && record.reflectable == 1 && record.mp > 0 && record.drain == 2 &&
        (damage > 0 || record.kind != 1)) {
      const auto it = hp.find(t);
      Fighter* f = member_of(core, t);
      const bool drinks = f != nullptr && std::any_of(f->gear.pieces.begin(), f->gear.pieces.end(),
                                                      [](const Piece& p) { return (p.flags & 0x10U) != 0; });
      // Read after the wound, so a fighter left without hit points gets no magic back.
      if (it != hp.end() && it->second > 0 && drinks) {
        const std::int64_t room = static_cast<std::int64_t>(f->max_mp) - f->mp;
        // The gain is the action's cost limited by the room left: cost 8 at 95 of 100 restores 5.
        const auto gain = static_cast<std::int32_t>(std::max<std::int64_t>(std::min<std::int64_t>(record.mp, room), 0));
        f->mp += gain;
        push(r, ev::Mp{t, f->mp});
        say(r, 579, std::nullopt, t, gain);
      }
    }
    if (alive && ails) {
      if (ailment_lands(r.draws, ails->chance, ailment_factor(core, t, index))) {
        inflict(r, t, ails->kind);
      } else {
        no_effect(r);
      }
    }
  }
}

}  // namespace lumo::battle
