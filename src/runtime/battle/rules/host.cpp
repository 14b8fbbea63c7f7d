/*
 * Applies blows to foes, records their fall and works out the damage of party spells when no flow
 * replaces these rules. The rules reach it through host_of, and calls between its own methods are
 * virtual, so a flow that overrides record_death is also used by the plain fighter_result. Hit
 * points and gone flags belong to the caller and are changed in place. The queries about models,
 * shows and profiles answer that there is nothing.
 */
#include "runtime/battle/rules/host.hpp"

#include <algorithm>

#include "core/checked.hpp"
#include "runtime/battle/rules/ailment_turns.hpp"
#include "runtime/battle/rules/attack.hpp"
#include "runtime/battle/rules/conditions.hpp"
#include "runtime/battle/rules/effects.hpp"
#include "runtime/battle/rules/foe_attacks.hpp"
#include "runtime/battle/rules/party_actions.hpp"

namespace lumo::battle {

void BattleHost::fighter_result(Rules& r, std::uint64_t foe, std::int32_t amount, std::uint32_t message, std::uint8_t,
                                FoeHp& foe_hp, GoneFlags& foe_gone, bool quiet) {
  if (foe >= foe_hp.size()) return;
  const Who who = who::foe(foe);
  const std::int32_t before = foe_hp[foe];
  const bool fells = amount >= 1 && before >= 1 && amount >= before;
  // The foe's hit points before the blow, which its defeat record reads.
  r.core.last_hit.value = before;
  if (amount < 1) {
    say(r, 7, std::nullopt, who);
  } else {
    if (fells) {
      push(r, ev::Motion{who, "death", false, false});
      // A felling blow shows 0 here, ahead of the popup, which is why the hit points are not
      // pushed again further down.
      push(r, ev::Hp{who, 0});
    } else if (!quiet) {
      push(r, ev::Motion{who, "damage", false, false});
    }
    push(r, ev::Popup{who, popup::DAMAGE, amount});
    say(r, message, std::nullopt, who, amount);
  }
  // An amount below 0 counts as 0 and does not heal. With 40 hit points and a blow of 55, the -15
  // left is held at 0.
  const std::int64_t left = static_cast<std::int64_t>(before) - std::max(amount, 0);
  foe_hp[foe] = core::saturating_cast<std::int32_t>(std::max<std::int64_t>(left, 0));
  rage_on_loss(r, foe, before, foe_hp[foe]);
  if (!fells) push(r, ev::Hp{who, foe_hp[foe]});
  // The gone flag keeps a foe from being recorded twice. A felling blow has queued its death
  // motion above, so one is asked for only when the amount was below 1.
  if (foe_hp[foe] == 0 && !gone(foe_gone, foe)) record_death(r, foe, foe_gone, 9, amount < 1);
}

void BattleHost::record_death(Rules& r, std::uint64_t foe, GoneFlags& foe_gone, std::uint32_t message, bool motion) {
  const Who who = who::foe(foe);
  say(r, message, std::nullopt, who);
  if (foe < foe_gone.size()) foe_gone[foe] = 1;
  if (motion) push(r, ev::Motion{who, "death", false, false});
}

void BattleHost::stage_action(Rules& r, const Who& actor, std::uint64_t foe, std::int32_t power, HpMap& hp,
                              FoeHp& foe_hp, GoneFlags& foe_gone) {
  stage_attack(r, actor, foe, power, hp, foe_hp, foe_gone);
}

EffectHandle BattleHost::weapon_show(std::uint32_t) const { return nullptr; }

void BattleHost::victory(Rules&, const std::vector<std::pair<bool, std::uint32_t>>&) {}

bool BattleHost::has_model(std::uint32_t) const { return false; }

bool BattleHost::usable(const Who&, std::uint32_t) const { return true; }

std::optional<FoeProfile> BattleHost::foe_profile(std::uint32_t) const { return std::nullopt; }

std::vector<ActionHit> BattleHost::action_damage(Rules& r, const Who& caster, const ActionRecord& action,
                                                 const std::vector<Who>& targets, std::int32_t power) {
  BattleCore& core = r.core;
  std::vector<ActionHit> hits;
  hits.reserve(targets.size());
  for (const Who& t : targets) {
    // One draw per target in the order given, reflected or not.
    const std::int32_t amount = cast_amount(r.draws, action, power);
    // A foe's reflect ward turns a reflectable action back on its caster,
    // who then takes it with its own resistance, guards and stance.
    const bool reflected = action.reflectable == 1 && who::is_foe(t) && wards_of(core, t).reflect.on;
    const Who& taker = reflected ? caster : t;
    float value = static_cast<float>(amount) * resist_factor(core, taker, action.element);
    const Wards w = wards_of(core, taker);
    // Each guard level takes a quarter off: level 1 turns 60 into 45. Category 2 actions pass the
    // spell guard.
    if ((action.flags & 0x01U) != 0 && action.category != 2 && w.spell_guard.on)
      value *= 1.0F - 0.25F * static_cast<float>(w.spell_level);
    if ((action.flags & 0x04U) != 0 && w.breath_guard.on) value *= 1.0F - 0.25F * static_cast<float>(w.breath_level);
    if ((action.flags & 0x10U) != 0) {
      value *= stance_factor(stance_code_of(core, taker));
      if (defending(core, taker)) value *= 0.5F;
    }
    std::int32_t damage = core::saturating_cast<std::int32_t>(value);
    // The party's successive blows of one action on one foe combo.
    if (!reflected && who::is_foe(t))
      damage = set_focus(r, caster, action.number, action.combo, who::index_of(t), damage);
    // The target stays the one aimed at even when reflected; the flag tells the reader to charge
    // the caster.
    hits.push_back(ActionHit{t, damage, reflected});
  }
  return hits;
}

float BattleHost::ground_height(float, float) const { return 0.0F; }

std::optional<Place> BattleHost::home_of(Rules& r, const Who& who) const {
  // A foe index past the list gives none rather than a read out of bounds.
  if (!who::is_foe(who) || who::index_of(who) >= r.core.state.foes.size()) return std::nullopt;
  return r.core.state.foes[who::index_of(who)].home;
}

BattleHost& host_of(Rules& r) {
  // One plain host serves every context without its own. It has no fields, so battles share
  // nothing through it.
  static BattleHost plain;
  return r.host != nullptr ? *r.host : plain;
}

}  // namespace lumo::battle
