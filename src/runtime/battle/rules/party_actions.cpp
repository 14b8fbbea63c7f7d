/*
 * Carries out one numbered action for a party fighter, from the announcement to its results. Both
 * act and party_cast look up the record, test the MP and the seal, name the action, take the cost
 * and then branch on the record's kind. Each has a first switch for kinds that must not reach
 * cast_status, then offers the action to cast_status, and only if that declines goes on to a
 * second switch. Within a branch the effect is queued before the popups, HP changes and messages
 * it leads to. The two differ in who counts as the party, in when random draws are taken and in
 * what an unlisted kind does, so a change to one does not simply carry over to the other.
 */
#include "runtime/battle/rules/party_actions.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/checked.hpp"
#include "runtime/battle/rules/abilities.hpp"
#include "runtime/battle/rules/ailment_turns.hpp"
#include "runtime/battle/rules/conditions.hpp"
#include "runtime/battle/rules/coups.hpp"
#include "runtime/battle/rules/effects.hpp"
#include "runtime/battle/rules/foe_steps.hpp"
#include "runtime/battle/rules/lists.hpp"
#include "runtime/battle/rules/shared_steps.hpp"
#include "runtime/battle/rules/status_spells.hpp"
#include "runtime/battle/rules/targets.hpp"
#include "runtime/battle/rules/theft.hpp"
#include "runtime/battle/rules/turn.hpp"
#include "runtime/battle/rules/wounds.hpp"

namespace lumo::battle {

namespace {

std::int32_t trunc(float x) { return core::saturating_cast<std::int32_t>(x); }

std::vector<std::pair<Who, std::uint8_t>> coded(const std::vector<Who>& targets, std::uint8_t code) {
  std::vector<std::pair<Who, std::uint8_t>> out;
  for (const Who& w : targets) out.emplace_back(w, code);
  return out;
}

std::vector<Who> without_ally(const std::vector<Who>& party) {
  std::vector<Who> out;
  for (const Who& w : party) {
    if (!who::is_ally(w)) out.push_back(w);
  }
  return out;
}

bool living(const HpMap& hp, const Who& who) {
  const auto it = hp.find(who);
  return it != hp.end() && it->second >= 1;
}

// Gives 0 for whoever is neither a member nor the present ally; heal_fighter then finds no room to
// heal.
std::int32_t max_hp_of(const BattleCore& core, const Who& who) {
  if (const Fighter* f = core.member(who)) return f->max_hp;
  if (who::is_ally(who) && core.ally) return core.ally->max_hp;
  return 0;
}

// One friend, the actor for Myself, else the party list.
std::vector<Who> friendly_aim(const Who& actor, const std::optional<Target>& aim, const std::vector<Who>& party) {
  // An aim at a foe or a group is not friendly and falls through to the party list, as does no aim
  // at all.
  if (aim && aim->index() == target::FRIEND) return {std::get<target::FRIEND>(*aim)};
  if (aim && aim->index() == target::MYSELF) return {actor};
  return party;
}

// The order's targets: its foe, its group, its fighter, the actor; else the action's side.
std::vector<Who> order_targets(const BattleCore& core, const Who& actor, const ActionRecord& action,
                               const std::optional<Target>& aim, const HpMap& hp, const GoneFlags& foe_gone) {
  // A single fighter named by the order is returned as it is, fallen or not; only the party and
  // foe lists pass through a filter.
  if (aim) {
    switch (aim->index()) {
      case target::FOE: return {who::foe(std::get<target::FOE>(*aim))};
      case target::FOES: return as_foes(group_of(core, foe_gone, std::get<target::FOES>(*aim)));
      case target::FRIEND: return {std::get<target::FRIEND>(*aim)};
      case target::MYSELF: return {actor};
      case target::FRIENDS: return retain_targets(core.party(), hp);
      default: break;
    }
  }
  return action.side == 2 ? retain_targets(core.party(), hp) : as_foes(standing_foes(foe_gone));
}

void raise_tension_once(Rules& r, const Who& who) {
  const std::uint8_t t = tension_of(r.core, who);
  // Levels run up to 4: from 0 the next level is 1, with the first points entry and text 49; from
  // 3 it is 4, with the fourth entry and text 52.
  if (t > 3) return;
  const auto next = static_cast<std::uint8_t>(t + 1);
  r.core.state.tension[who] = next;
  push(r, ev::Popup{who, popup::TENSION, TENSION_POINTS[next - 1U]});
  say(r, 48U + next, std::nullopt, who);
}

void rage_count(Rules& r, const Who& actor, const std::vector<Who>& targets) {
  for (const Who& t : targets) {
    if (!who::is_foe(t)) continue;
    const Ailments a = ailments(r.core, t);
    // Skipped foes take no draw, so this test has to stay ahead of fraction() to keep the sequence
    // of random numbers.
    if (a.sleep || a.paralysis || a.confusion || a.lost) continue;
    const std::uint64_t foe = who::index_of(t);
    const auto [lo, hi] = behaviour_of(r.core, foe).rage_turns;
    const float f = r.draws.fraction();
    // Picks a whole number of turns from lo to hi, each about equally likely. With lo 2, hi 4 and
    // a draw of 0.5, d is 2, the product 3 × 0.5 = 1.5 is cut to 1, and n is 3. The min with d
    // keeps a product that reaches d + 1 from going past hi, and a hi below lo gives lo.
    const std::int64_t d = std::max<std::int64_t>(static_cast<std::int64_t>(hi) - lo, 0);
    const float product = static_cast<float>(d + 1) * f;
    const std::int64_t n =
        lo + std::min<std::int64_t>(product > 0.0F ? core::saturating_cast<std::int64_t>(product) : 0, d);
    if (n <= 0) continue;
    Ailments& st = r.core.state.status[t];
    // The count is held in a byte, hence the limit of 255; the actor is kept with it as the one
    // being watched.
    st.watched = std::pair{static_cast<std::uint8_t>(std::min<std::int64_t>(n, 255)), actor};
    st.spotlit = false;
    raise_rage_event(r, foe);
  }
}

}  // namespace

// Vocations above 12 share the entry of 12, which keeps the index inside the table.
std::uint32_t coup_of(std::uint32_t vocation) { return COUP_OF_VOCATION[std::min<std::size_t>(vocation, 12)]; }

bool unity_coup(std::uint32_t action) {
  return std::find(UNITY_COUPS.begin(), UNITY_COUPS.end(), action) != UNITY_COUPS.end();
}

std::string multiplier_text(float value, std::uint8_t lang) {
  // Adding 0.5 before the cut rounds to the nearest tenth: 1.26 becomes 12.6 + 0.5 = 13.1, so 13
  // tenths, written "1.3" in language 1 and "1,3" in the others. Meant for values of 0 or more,
  // since the two digits are taken apart by division and remainder.
  const std::int64_t tenths = core::saturating_cast<std::int64_t>(value * 10.0F + 0.5F);
  return fmt::format("{}{}{}", tenths / 10, lang == 1 ? '.' : ',', tenths % 10);
}

void say_multiplied(Rules& r, std::uint32_t number, float value, std::uint8_t lang, std::optional<Who> actor,
                    std::optional<Who> target) {
  constexpr std::string_view MARK = "%.1f";
  const std::shared_ptr<const BattleTexts> texts = r.core.texts;
  std::string page(text_of(texts->actions, number));
  const std::string figure = multiplier_text(value, lang);
  // The search goes on behind the inserted figure, so the loop handles several marks and never
  // reads its own output again.
  for (std::size_t at = page.find(MARK); at != std::string::npos; at = page.find(MARK, at + figure.size()))
    page.replace(at, MARK.size(), figure);
  say_text(r, page, Speech{actor, target, 0, std::nullopt});
}

// Raises HP without passing the maximum, and does nothing for a fighter missing from the map. With
// a maximum of 50 and 45 HP, an amount of 20 gives a popup of 5, HP 50 and text 22; an amount of 3
// gives HP 48 and text 569. It does not ask whether the fighter stands, so act and party_cast test
// that first.
void heal_fighter(Rules& r, const Who& who, std::int32_t amount, HpMap& hp) {
  const auto entry = hp.find(who);
  if (entry == hp.end()) return;
  const std::int64_t now = entry->second;
  const std::int64_t most = who::is_foe(who) ? 0 : max_hp_of(r.core, who);
  const std::int64_t gain = std::min<std::int64_t>(amount, most - now);
  // The gain is negative when HP is already above the maximum, as for a standing foe, whose
  // maximum is taken as 0; cutting it at 0 keeps a heal from lowering HP.
  const std::int64_t gained = std::max<std::int64_t>(gain, 0);
  entry->second = core::saturating_cast<std::int32_t>(now + gained);
  // A fighter at full health shows no number, and is said to be healed whole.
  if (gain >= 1) push(r, ev::Popup{who, popup::HEALING, static_cast<std::int32_t>(gained)});
  push(r, ev::Hp{who, entry->second});
  say(r, entry->second < most ? 569 : 22, who, who, gained);
}

// Turns the caster's stat into an amount. Up to stat_low, or with power_stat 0, it is the record's
// amount; from stat_high on it is amount_high; in between it grows in a straight line. With
// amounts 20 to 70 over stats 100 to 200, a power of 150 gives 20 + 0.5 × 50 = 45.
std::int32_t cast_amount(Draws& draws, const ActionRecord& action, std::int32_t power) {
  std::int64_t base = action.amount;
  if (action.power_stat != 0 && power > action.stat_low) {
    if (power < action.stat_high) {
      const std::int64_t span =
          std::max<std::int64_t>(static_cast<std::int64_t>(action.stat_high) - action.stat_low, 1);
      const float per =
          static_cast<float>(static_cast<std::int64_t>(action.amount_high) - action.amount) / static_cast<float>(span);
      base += trunc(per * static_cast<float>(static_cast<std::int64_t>(power) - action.stat_low));
    } else {
      base = action.amount_high;
    }
  }
  // One draw is taken even when the spread is 0. It shifts the base by −spread to +spread: 45 with
  // spread 5 and a draw of 0.75 is 45 + 7.5 − 5 = 47.5, cut to 47.
  const float f = draws.fraction();
  const auto spread = static_cast<float>(action.spread);
  const std::int32_t amount = std::max(trunc(static_cast<float>(base) + f * 2.0F * spread - spread), 0);
  // A cap below 1 means no cap.
  return action.cap >= 1 ? std::min(amount, action.cap) : amount;
}

void act(Rules& r, const Who& actor, std::uint32_t number, const std::optional<Target>& aim, HpMap& hp, FoeHp& foe_hp,
         GoneFlags& foe_gone, std::uint8_t lang) {
  BattleCore& core = r.core;
  const ActionRecord* found = action_record(core, number);
  Fighter* f = member_of(core, actor);
  if (found == nullptr || f == nullptr) return;
  const ActionRecord action = *found;
  // A running zero_zone, set by kind 68 below, waives the cost: MP is neither tested nor taken.
  const bool waived = ailments(core, actor).zero_zone != 0;
  const bool short_of_mp = !waived && static_cast<std::int64_t>(f->mp) < action.mp;
  // The seal is asked only when the cost can be met. Short of MP, the action is still announced
  // and then fails below; sealed, it ends here before the announcement and before anything is
  // paid.
  if (!short_of_mp && sealed(r, actor, action)) return;
  push(r, ev::Clear{});
  std::optional<Who> named;
  if (aim && aim->index() == target::FRIEND) named = std::get<target::FRIEND>(*aim);
  if (aim && aim->index() == target::MYSELF) named = actor;
  say_named(r, action.message, actor, named, action.name);
  // This return comes before the payment and before the ready marks are cleared, so a failed try
  // costs neither MP nor a ready coup.
  if (short_of_mp) {
    no_effect(r);
    return;
  }
  if (!waived && action.mp > 0 && static_cast<std::int64_t>(f->mp) >= action.mp) {
    f->mp = core::saturating_cast<std::int32_t>(static_cast<std::int64_t>(f->mp) - action.mp);
    push(r, ev::Mp{actor, f->mp});
  }
  // Only the coup of the actor's own vocation uses up the actor's mark; a unity coup clears the
  // marks of the whole party except the ally.
  if (core.state.ready.contains(actor) && number == coup_of(f->vocation)) core.state.ready.erase(actor);
  if (unity_coup(number)) {
    for (const Who& w : core.party()) {
      if (!who::is_ally(w)) core.state.ready.erase(w);
    }
  }
  const auto effect = static_cast<std::int32_t>(action.number);
  // The ally is left out here, so an unaimed heal of kind 2 passes it by; branches that call
  // core.party() themselves do not filter it.
  const std::vector<Who> party = without_ally(core.party());
  // Every case of this switch returns, which keeps these kinds from cast_status.
  switch (action.kind) {
    case 10: {
      std::vector<Who> targets = order_targets(core, actor, action, aim, hp, foe_gone);
      // The executor's targets are the order's, each tried.
      std::vector<bool> tried(targets.size(), true);
      ailment_action(r, actor, action, pair_targets(std::move(targets), std::move(tried)));
      if (action.variant == 10) raise_tension_once(r, actor);
      return;
    }
    case 68: {
      const std::vector<Who> targets = action.reach == 1 ? std::vector<Who>{actor} : core.party();
      queue_effect(r, effect, actor, coded(targets, ORDINARY_TARGET));
      for (const Who& t : targets) {
        // Read back as the waiver at the top of act and party_cast.
        core.state.status[t].zero_zone = 5;
        say(r, action.party_message, t, t);
      }
      return;
    }
    case 69: {
      std::optional<std::uint64_t> foe;
      if (aim && aim->index() == target::FOE) foe = std::get<target::FOE>(*aim);
      if (aim && aim->index() == target::FOES) {
        const std::vector<std::uint64_t> group = group_of(core, foe_gone, std::get<target::FOES>(*aim));
        // An order on a group comes down to its first foe; an empty group leaves none, and the
        // action ends without an effect.
        if (!group.empty()) foe = group.front();
      }
      if (!foe || *foe >= core.state.foes.size()) return;
      const Who t = who::foe(*foe);
      queue_effect(r, effect, actor, {{t, ORDINARY_TARGET}});
      const FoeBehaviour& b = behaviour_of(core, *foe);
      const std::uint32_t species = core.state.foes[*foe].species;
      const bool known =
          std::find(core.state.itemised.begin(), core.state.itemised.end(), species) != core.state.itemised.end();
      // The species is remembered, not the foe: a second try on another foe of the same species
      // gets the miss message, as does a foe without an item or with a drop class above 6.
      if (b.drop_item != 0 && b.drop_class <= 6 && !known) {
        core.state.itemised.push_back(species);
        say(r, action.foe_message, actor, t);
      } else {
        say(r, action.foe_miss_message, actor, t);
      }
      return;
    }
    case 70:
      queue_effect(r, effect, actor, {{actor, ORDINARY_TARGET}});
      core.state.status[actor].flashdance = 5;
      say(r, action.party_message, actor, actor);
      return;
    case 72: {
      float s = 0.02F;
      // The rate lies between 1.1 and a ceiling of 1 + (level + 11) / 100, at most 2. At level 39
      // the ceiling is 1.5, so s is 0.4 and a draw of 0.5 gives 1.3. The ally has no level to use
      // here and gets the fixed 0.02, a rate of 1.1 to 1.12.
      if (!who::is_ally(actor)) s = std::min(1.0F + static_cast<float>(f->level + 11) * 0.01F, 2.0F) - 1.1F;
      const float rate = 1.1F + r.draws.fraction() * s;
      // Replaces an earlier rate; repeated use does not add up.
      core.state.exp_rate = rate;
      say_multiplied(r, action.party_message, rate, lang, actor, std::nullopt);
      return;
    }
    case 73: {
      const std::vector<Who> targets = order_targets(core, actor, action, aim, hp, foe_gone);
      std::vector<Who> foes;
      for (const Who& t : targets) {
        if (who::is_foe(t)) foes.push_back(t);
      }
      queue_effect(r, effect, actor, coded(foes, ORDINARY_TARGET));
      rage_count(r, actor, foes);
      if (action.variant == 9) core.state.status[actor].paradin = 3;
      return;
    }
    case 74:
      queue_effect(r, effect, actor, {{actor, ORDINARY_TARGET}});
      change_buff(r, actor, buff::DEFENCE, 1);
      change_buff(r, actor, buff::ATTACK, 1);
      return;
    default: break;
  }
  // True means the action was dealt with there, and the second switch must not run as well.
  if (cast_status(r, actor, action, aim, hp, foe_gone)) return;
  switch (action.kind) {
    case 1: ability(r, actor, action, aim, f->might, hp, foe_hp, foe_gone); return;
    case 2: {
      const std::vector<Who> targets = friendly_aim(actor, aim, party);
      std::vector<std::int32_t> amounts;
      const std::int32_t base = party_amount(action, f->mending);
      // The amounts are drawn for all targets before the first heal, fallen ones included, so the
      // number of draws depends only on the number of targets. party_cast draws nothing for a
      // fallen target.
      for (std::size_t i = 0; i < targets.size(); ++i) amounts.push_back(spread_amount(r.draws, action, base));
      queue_effect(r, effect, actor, coded(targets, TRANSFER_RECEIVER));
      for (std::size_t i = 0; i < targets.size(); ++i) {
        if (living(hp, targets[i])) {
          heal_fighter(r, targets[i], amounts[i], hp);
        } else {
          no_effect(r);
        }
      }
      return;
    }
    case 3:
    case 4:
    case 5: buff_action(r, actor, action, aim, party, standing_foes(foe_gone)); return;
    case 8:
    case 21: cure(r, actor, action, aim, hp, party, foe_gone); return;
    case 13:
    case 14: {
      // With the actor as the fallback list there is always one receiver, so front() is valid.
      const std::vector<Who> one = friendly_aim(actor, aim, {actor});
      const Who receiver = one.front();
      const float fr = r.draws.fraction();
      const auto spread = static_cast<float>(action.spread);
      std::int32_t amount = trunc(static_cast<float>(party_amount(action, f->mending)) + fr * 2.0F * spread - spread);
      if (action.cap >= 1) amount = std::min(amount, action.cap);
      queue_effect(r, effect, actor, {{receiver, TRANSFER_RECEIVER}});
      transfer(r, actor, receiver, action, amount, hp);
      return;
    }
    case 15: {
      queue_effect(r, effect, actor, {{actor, ORDINARY_TARGET}});
      // Read before psyche_up changes it, so that the record counts only the step that reaches the
      // top, not a repeat at the top. The count stops at 99.
      const std::uint8_t before = tension_of(core, actor);
      psyche_up(r, actor);
      if (number == 168 && before < TOP_TENSION && tension_of(core, actor) == TOP_TENSION) {
        core.tension_records = static_cast<std::uint8_t>(std::min(core.tension_records + 1, 99));
      }
      return;
    }
    case 39:
    case 46:
    case 48:
    case 64: {
      std::vector<Who> targets;
      if (aim && aim->index() == target::FRIEND) {
        targets = {std::get<target::FRIEND>(*aim)};
      } else if ((aim && aim->index() == target::MYSELF) || action.reach == 1) {
        targets = {actor};
      } else {
        targets = core.party();
      }
      queue_effect(r, effect, actor, coded(targets, ORDINARY_TARGET));
      std::vector<std::pair<Who, bool>> flagged;
      // A fallen target stays in the list with a false flag, and raise_wards decides what becomes
      // of it.
      for (const Who& t : targets) flagged.emplace_back(t, living(hp, t));
      raise_wards(r, action, flagged);
      return;
    }
    case 66:
      queue_effect(r, effect, actor, {{actor, ORDINARY_TARGET}});
      // Only the low ten bits are the message number: a field of 3077 says text 5. When they are
      // all 0, nothing is said.
      if ((action.party_message & 0x3FFU) != 0) say(r, action.party_message & 0x3FFU, actor, actor);
      return;
    case 71: {
      const std::vector<Who> targets = action.reach == 3 ? retain_targets(core.party(), hp) : std::vector<Who>{actor};
      queue_effect(r, effect, actor, coded(targets, ORDINARY_TARGET));
      for (const Who& t : targets) {
        // Goes straight to the top from whatever level the target had, with the points and text
        // that raise_tension_once uses for its last step.
        core.state.tension[t] = TOP_TENSION;
        push(r, ev::Popup{t, popup::TENSION, TENSION_POINTS[3]});
        say(r, 52, std::nullopt, t);
      }
      return;
    }
    case 26:
      if (action.sub_kind == 48) {
        queue_effect(r, effect, actor, coded(core.party(), ORDINARY_TARGET));
        restore_mp_all(r, hp);
        return;
      }
      // Other sub-kinds of 26 leave the switch and end in the common fallback.
      break;
    case 67:
      queue_effect(r, effect, actor, coded(core.party(), ORDINARY_TARGET));
      heal_all(r, hp);
      return;
    case 44: {
      // The chosen foe; without one, or for one beyond the list, the first standing foe.
      std::optional<std::uint64_t> foe;
      if (aim && aim->index() == target::FOE && std::get<target::FOE>(*aim) < foe_gone.size()) {
        foe = std::get<target::FOE>(*aim);
      } else if (const std::vector<std::uint64_t> standing = standing_foes(foe_gone); !standing.empty()) {
        foe = standing.front();
      }
      // A chosen foe that has already left is not replaced by another: the action ends here. The
      // last test guards the HP read below, as the two lists may differ in length.
      if (!foe || gone(foe_gone, *foe) || *foe >= foe_hp.size()) return;
      queue_effect(r, effect, actor, {{who::foe(*foe), ORDINARY_TARGET}});
      steal(r, actor, *foe, foe_hp[*foe]);
      return;
    }
    case 75: tiered_strike(r, actor, number, foe_hp, foe_gone); return;
    case 76: fortune(r, actor, number, foe_gone, lang); return;
    case 77: ward_party(r, actor, number, action.party_message, hp); return;
    default: break;
  }
  // The kinds without a step of their own.
  queue_effect(r, effect, actor, {{actor, ORDINARY_TARGET}});
  // The announcement is already out and the MP spent by now, so an unlisted kind still costs its
  // price.
  no_effect(r);
}

void party_cast(Rules& r, const Who& caster, std::uint32_t number, const std::optional<Target>& aim, HpMap& hp,
                FoeHp& foe_hp, GoneFlags& foe_gone) {
  BattleCore& core = r.core;
  const ActionRecord* found = action_record(core, number);
  Fighter* f = member_of(core, caster);
  if (found == nullptr || f == nullptr) return;
  const ActionRecord action = *found;
  const bool free = ailments(core, caster).zero_zone != 0;
  const std::int64_t cost = free ? 0 : action.mp;
  // As in act, too little MP skips the seal test and leads to the announced failure below. A
  // waived cost is 0 and goes through the same payment, which then sends an unchanged MP value.
  if (static_cast<std::int64_t>(f->mp) >= cost && sealed(r, caster, action)) return;
  push(r, ev::Clear{});
  std::optional<Who> named;
  if (aim && aim->index() == target::FRIEND) named = std::get<target::FRIEND>(*aim);
  if (aim && aim->index() == target::MYSELF) named = caster;
  say_named(r, action.message, caster, named, action.name);
  if (f->mp < cost) {
    no_effect(r);
    return;
  }
  f->mp = core::saturating_cast<std::int32_t>(static_cast<std::int64_t>(f->mp) - cost);
  push(r, ev::Mp{caster, f->mp});
  // The stat that feeds cast_amount and the damage: might for power_stat 1, mending for every
  // other value.
  const std::int32_t power = action.power_stat == 1 ? f->might : f->mending;
  const auto effect = static_cast<std::int32_t>(action.number);
  const std::vector<Who> party = core.party();
  switch (action.kind) {
    case 7:
    case 8:
    case 9:
    case 18:
    case 20:
    // The cures leave the ally out, while the other branches here use the party list with it.
    case 21: cure(r, caster, action, aim, hp, without_ally(party), foe_gone); return;
    case 17: {
      DeathReach reach = DeathReach::All;
      std::uint64_t foe = 0;
      if (aim && aim->index() == target::FOE) {
        reach = DeathReach::One;
        foe = std::get<target::FOE>(*aim);
      } else if (aim && aim->index() == target::FOES && std::get<target::FOES>(*aim)) {
        reach = DeathReach::Species;
        foe = *std::get<target::FOES>(*aim);
      }
      instant_death(r, caster, action, reach, foe, foe_hp, foe_gone);
      return;
    }
    default: break;
  }
  if (cast_status(r, caster, action, aim, hp, foe_gone)) return;
  switch (action.kind) {
    case 3:
    case 4:
    case 5: buff_action(r, caster, action, aim, party, standing_foes(foe_gone)); return;
    case 39:
    case 46:
    case 48:
    case 64: {
      std::vector<Who> targets;
      if (aim && aim->index() == target::FRIEND) {
        // The caster alone is chosen by self_target here, where act goes by a reach of 1.
        targets = {std::get<target::FRIEND>(*aim)};
      } else if ((aim && aim->index() == target::MYSELF) || action.self_target) {
        targets = {caster};
      } else {
        targets = party;
      }
      queue_effect(r, effect, caster, coded(targets, ORDINARY_TARGET));
      std::vector<std::pair<Who, bool>> flagged;
      for (const Who& t : targets) {
        const auto it = hp.find(t);
        flagged.emplace_back(t, it != hp.end() && it->second > 0);
      }
      raise_wards(r, action, flagged);
      return;
    }
    case 2: {
      const std::vector<Who> targets = friendly_aim(caster, aim, party);
      // An empty entry marks a fallen target, which gets no draw. Actions 33 and 784 take the
      // target's maximum HP as the amount, also without a draw; heal_fighter then trims it to what
      // is missing.
      std::vector<std::optional<std::int32_t>> amounts;
      for (const Who& t : targets) {
        if (!living(hp, t)) {
          amounts.emplace_back();
        } else if (number == 33 || number == 784) {
          amounts.emplace_back(max_hp_of(core, t));
        } else {
          amounts.emplace_back(cast_amount(r.draws, action, power));
        }
      }
      std::vector<std::pair<Who, std::uint8_t>> marks;
      for (std::size_t i = 0; i < targets.size(); ++i) {
        marks.emplace_back(targets[i], amounts[i] ? TRANSFER_RECEIVER : ORDINARY_TARGET);
      }
      queue_effect(r, effect, caster, std::move(marks));
      for (std::size_t i = 0; i < targets.size(); ++i) {
        if (!amounts[i]) {
          no_effect(r);
          continue;
        }
        const Who& t = targets[i];
        const std::int32_t now = hp[t];
        // Taken before the heal, with a divisor of at least 1 against a maximum of 0. For action
        // 32, a target at 10 of 200 HP has a share of 0.05 and counts as a close heal; at 20 of
        // 200 it is 0.1 and does not.
        const float share = static_cast<float>(now) / static_cast<float>(std::max(max_hp_of(core, t), 1));
        if (number == 32 && *amounts[i] > 0 && (now < 1 || share <= 0.08F)) {
          core.close_heals = static_cast<std::uint8_t>(std::min(core.close_heals + 1, 99));
        }
        heal_fighter(r, t, *amounts[i], hp);
      }
      return;
    }
    default: {
      // Stays empty unless the order names a foe or a group; no standing foe is picked in its
      // place.
      std::vector<Who> targets;
      if (aim && aim->index() == target::FOE) {
        targets = {who::foe(std::get<target::FOE>(*aim))};
      } else if (aim && aim->index() == target::FOES) {
        targets = as_foes(group_of(core, foe_gone, std::get<target::FOES>(*aim)));
      }
      const std::vector<ActionHit> hits = host_of(r).action_damage(r, caster, action, targets, power);
      std::vector<std::pair<Who, std::uint8_t>> marks;
      // The hits are worked out before the effect is queued, because its marks depend on them:
      // code 2 for an amount below 1, else 0.
      for (const ActionHit& h : hits) marks.emplace_back(h.target, h.amount < 1 ? 2 : 0);
      queue_effect(r, effect, caster, std::move(marks));
      for (const ActionHit& h : hits) {
        if (h.reaction) {
          say(r, 170, h.target, caster);
          // A reaction turns the amount on the caster. Several hits may do so, so the caster's HP
          // is tested again each time and a fallen caster is not wounded further.
          if (living(hp, caster)) wound(r, caster, h.amount, 2, hp);
          continue;
        }
        if (!who::is_foe(h.target)) continue;
        const std::uint64_t foe = who::index_of(h.target);
        // Has to come before fighter_result, which is given foe_hp to work on: the entry keeps the
        // foe's HP from before this hit, or 0 for an index beyond the list. With several targets,
        // the last foe hit is the one that remains.
        core.last_hit = LastHit{caster, number, foe < foe_hp.size() ? foe_hp[foe] : 0, 0};
        host_of(r).fighter_result(r, foe, h.amount, action.damage_message != 0 ? action.damage_message : 5, 0, foe_hp,
                                  foe_gone);
      }
      return;
    }
  }
}

}  // namespace lumo::battle
