/*
 * Resolves a party member's ability on the foes and prepares each fighter's ability list for a
 * battle. `strike_list` turns the aim and the action's hit code into an ordered list of foes, with
 * repeats for multiple hits. `ability` then works in two passes: it computes the strikes from that
 * list, queues the visual effect, and after that applies damage, side effects, gear reactions and
 * gains. Random draws come from one shared sequence, so the order of the steps is part of the
 * result. `set_abilities` runs beforehand and fills the action table and the lists.
 */
#include "runtime/battle/rules/abilities.hpp"

#include <algorithm>
#include <utility>

#include "core/checked.hpp"
#include "runtime/battle/rules/ailment_turns.hpp"
#include "runtime/battle/rules/attack.hpp"
#include "runtime/battle/rules/conditions.hpp"
#include "runtime/battle/rules/effects.hpp"
#include "runtime/battle/rules/foe_steps.hpp"
#include "runtime/battle/rules/gear.hpp"
#include "runtime/battle/rules/lists.hpp"
#include "runtime/battle/rules/shared_steps.hpp"
#include "runtime/battle/rules/wounds.hpp"

namespace lumo::battle {

namespace {

// Goes through the saturating cast because a plain conversion of an out-of-range float to an
// integer is undefined.
std::int32_t trunc(float x) { return core::saturating_cast<std::int32_t>(x); }

// Picks index size × fraction: 4 foes and 0.6 give 2.4, so index 2. The clamp covers a fraction
// that rounds up to the size. `base` must not be empty, as size() - 1 would wrap.
std::uint64_t pick(Draws& draws, const std::vector<std::uint64_t>& base) {
  const float f = draws.fraction();
  return base[std::min(core::saturating_cast<std::size_t>(static_cast<float>(base.size()) * f), base.size() - 1)];
}

bool in(const std::vector<Who>& list, const Who& who) { return std::find(list.begin(), list.end(), who) != list.end(); }

// `family` is the action's and `foe_family` the foe's. Some actions are strong against one family
// alone: action family 1 gives 1.5 on foe family 2 and 1.0 on others. The rest scale the same on
// all foes. Families with a rule of their own are handled in `ability` and never get here.
float family_factor(std::uint8_t family, std::uint8_t foe_family) {
  const auto against = [&](std::uint8_t n, float factor) { return foe_family == n ? factor : 1.0F; };
  switch (family) {
    case 1: return against(2, 1.5F);
    case 3:
    case 7: return 1.25F;
    case 9: return 0.75F;
    case 10: return against(1, 1.5F);
    case 11: return 0.5F;
    case 12: return against(3, 1.5F);
    case 16: return against(11, 1.25F);
    case 17: return 2.0F;
    case 18: return against(8, 1.5F);
    case 19: return 0.3F;
    case 20: return against(7, 1.5F);
    case 22: return against(12, 1.5F);
    case 23: return against(5, 1.5F);
    case 24: return 1.3F;
    case 25: return 1.2F;
    case 26: return against(6, 1.5F);
    case 27: return 0.8F;
    case 28: return against(0, 1.5F);
    case 30: return against(4, 1.5F);
    case 32: return against(10, 1.5F);
    case 33:
    case 36: return 1.5F;
    case 38: return 0.7F;
    default: return 1.0F;
  }
}

// One computed blow, kept until the whole list is worked out. `family` is the foe's and serves as
// the code shown with the effect.
struct Strike {
  std::uint64_t foe = 0;
  std::int32_t amount = 0;
  std::uint8_t family = 0;
};

// A side effect's chance factor: the foe's resistance to the element with its holy or sinister ward.
float side_factor(const BattleCore& core, std::uint64_t foe, std::uint32_t element) {
  return resist_factor(core, who::foe(foe), element);
}

}  // namespace

std::vector<std::uint64_t> strike_list(Rules& r, const Who& actor, const ActionRecord& action,
                                       const std::optional<Target>& aim, const GoneFlags& foe_gone) {
  std::vector<std::uint64_t> base;
  // A single aimed foe is taken without checking that it still stands; `ability` skips it if it
  // has gone.
  if (aim && aim->index() == target::FOE) {
    base = {std::get<target::FOE>(*aim)};
  } else if (aim && aim->index() == target::FOES) {
    base = group_of(r.core, foe_gone, std::get<target::FOES>(*aim));
  } else {
    // Any other aim, or none at all, means all the foes still standing.
    base = standing_foes(foe_gone);
  }
  // Has to come before the picks, which need at least one foe; it also leaves the random sequence
  // untouched.
  if (base.empty()) return {};
  std::size_t cycled = 1;
  std::size_t picks = 0;
  // A hit code either repeats the whole group in order or makes a number of random picks. With
  // foes 0 and 2, code 1 gives 0, 2, 0, 2, while code 4 picks twice from the pair.
  switch (action.hits) {
    case 1: cycled = 2; break;
    case 2: cycled = 3; break;
    case 6: cycled = 4; break;
    case 9: cycled = 5; break;
    // Three or four picks, decided by one draw; the clamp stops a fraction of 1 from giving five.
    // Code 11 gives six to eight in the same way.
    case 3: picks = 3 + std::min<std::size_t>(core::saturating_cast<std::size_t>(r.draws.fraction() * 2.0F), 1); break;
    case 11: picks = 6 + std::min<std::size_t>(core::saturating_cast<std::size_t>(r.draws.fraction() * 3.0F), 2); break;
    case 4: picks = 2; break;
    case 5: picks = 4; break;
    case 7: picks = 7; break;
    case 8: picks = 3; break;
    case 10: picks = 1; break;
    default: break;
  }
  std::vector<std::uint64_t> list;
  if (picks != 0) {
    // Foes are not removed once picked, so the same one can come up several times.
    for (std::size_t i = 0; i < picks; ++i) list.push_back(pick(r.draws, base));
  } else {
    for (std::size_t i = 0; i < cycled; ++i) list.insert(list.end(), base.begin(), base.end());
  }
  const Fighter* f = r.core.member(actor);
  if ((action.flags & TWICE_WITH_TWO_STRIKE_WEAPON) != 0 && f != nullptr && f->gear.weapon &&
      (f->gear.weapon->flags & 0x4U) != 0) {
    // Copied first, because a vector may not insert a range of its own elements. The whole list is
    // repeated, so 0, 2 becomes 0, 2, 0, 2.
    const std::vector<std::uint64_t> once = list;
    list.insert(list.end(), once.begin(), once.end());
  }
  return list;
}

void ability(Rules& r, const Who& actor, const ActionRecord& action, const std::optional<Target>& aim,
             std::int32_t might, HpMap& hp, FoeHp& foe_hp, GoneFlags& foe_gone) {
  BattleCore& core = r.core;
  const Fighter* f = core.member(actor);
  const bool ally = who::is_ally(actor);
  const std::vector<std::uint64_t> list = strike_list(r, actor, action, aim, foe_gone);
  // Clamped because it indexes the tension factor table below.
  const std::uint8_t tension = std::min<std::uint8_t>(tension_of(core, actor), TOP_TENSION);
  // An actor without a member record fights with attack and level 0, so code that reads `f` has to
  // allow for null.
  const std::int32_t attack = f != nullptr ? f->attack : 0;
  const std::int64_t level = f != nullptr ? f->level : 0;
  std::int32_t recoil = 0;
  std::vector<Strike> results;
  for (std::size_t position = 0; position < list.size(); ++position) {
    const std::uint64_t foe = list[position];
    // A skipped foe still uses up its position, and the diminishing factor goes by position.
    if (gone(foe_gone, foe) || foe >= foe_hp.size()) continue;
    const Who t = who::foe(foe);
    std::int32_t amount = 0;
    if (action.amount > 0 || action.amount_high > 0) {
      // Stat 2 uses the member's mending; other codes use the `might` passed in by the caller.
      const std::int64_t s = action.power_stat == 2 ? (f != nullptr ? f->mending : 0) : might;
      std::int64_t base = action.amount;
      // Between the two stat bounds the amount rises in a straight line. From 20 to 60 over stats
      // 50 to 150, a stat of 100 gives 20 + 50 × 40 / 100 = 40. At or below the low bound it stays
      // 20, and from the high bound on it is 60.
      if (action.power_stat != 0 && s > action.stat_low) {
        if (s < action.stat_high) {
          std::int64_t d = static_cast<std::int64_t>(action.stat_high) - action.stat_low;
          if (d < 2) d = 1;
          base += (s - action.stat_low) * (static_cast<std::int64_t>(action.amount_high) - action.amount) / d;
        } else {
          base = action.amount_high;
        }
      }
      const float fr = r.draws.fraction();
      const auto spread = static_cast<float>(action.spread);
      // Moves the base by up to `spread` either way: with 40 and a spread of 5, a fraction of 0
      // gives 35 and 0.5 gives 40.
      amount = trunc(static_cast<float>(base) + fr * 2.0F * spread - spread);
    } else {
      // Actions without an amount of their own strike with attack against defence, both after
      // their buffs.
      const std::int32_t a = buffed(attack, buff::ATTACK, buff_level(core, actor, buff::ATTACK));
      const std::int32_t d = buffed(defence_of(core, t), buff::DEFENCE, buff_level(core, t, buff::DEFENCE));
      const float base = (static_cast<float>(a) - static_cast<float>(d) * 0.5F) * 0.5F;
      const float sixteenth = static_cast<float>(a) / 16.0F;
      if (!(base > 0.0F)) {
        amount = 0;
      } else if (base <= sixteenth) {
        // Against a strong defence the blow is drawn between 0 and a sixteenth of attack, and so
        // may do nothing.
        amount = trunc(sixteenth * r.draws.fraction());
      } else {
        const float f1 = r.draws.fraction();
        const float f2 = r.draws.fraction();
        // Attack 100 against defence 40 gives a base of 40, then 37.5 plus up to 5, with up to 1
        // either way: roughly 36 to 43. The two draws are taken in a fixed order, so swapping them
        // changes the result.
        amount = std::max(trunc((2.0F * f2 - 1.0F) + (base - base / 16.0F + f1 * base / 8.0F)), 0);
      }
    }
    const FoeBehaviour& b = behaviour_of(core, foe);
    const Ailments fa = ailments(core, t);
    // The cases named here replace the family factor; the default applies it.
    switch (action.family) {
      case 13:
        // The bonus is given once, however many of the three ailments the foe has.
        if (fa.venom || fa.poison || fa.paralysis) amount = trunc(static_cast<float>(amount) * 1.5F);
        break;
      case 15:
        if (fa.sleep) amount = core::saturating_cast<std::int32_t>(static_cast<std::int64_t>(amount) * 2);
        break;
      case 21: amount = trunc((0.1F + r.draws.fraction() * 0.4F) * static_cast<float>(amount)); break;
      case 29: {
        // Ignores attack and defence: at level 20 the base is 165, and the draw makes it 140 to
        // 189.
        const float lv = ally ? 127.0F : static_cast<float>(level * 2 + 125);
        amount = trunc((0.85F + r.draws.fraction() * 0.3F) * lv);
        break;
      }
      case 34:
        // Shares the power over the strike list, repeats included: one strike gets double, three
        // get the plain amount and seven get half.
        amount = core::saturating_cast<std::int32_t>(static_cast<std::int64_t>(amount) * 4 /
                                                     static_cast<std::int64_t>(list.size() + 1));
        break;
      case 35: {
        // Takes 80% of the foe's present HP. No damage lands during this pass, so repeated strikes
        // on one foe start from the same figure. The recoil is set and not summed: an actor with
        // 100 HP gets 82, and loses it just when `gain` is 3.
        amount = trunc(0.8F * static_cast<float>(foe_hp[foe]));
        const auto own = hp.find(actor);
        recoil = ally ? 2 : trunc(0.8F * static_cast<float>(own == hp.end() ? 0 : own->second)) + 2;
        break;
      }
      case 45: {
        const float f1 = r.draws.fraction();
        // Half the draws miss outright; the others do 95% to 105% of attack and make no use of the
        // amount computed above.
        if (f1 >= 0.5F) {
          amount = trunc((0.95F + r.draws.fraction() * 0.1F) * static_cast<float>(attack));
          core.provoked = true;
        } else {
          amount = 0;
        }
        break;
      }
      case 65:
        amount = core::saturating_cast<std::int32_t>(static_cast<std::int64_t>(amount) +
                                                     (f != nullptr ? f->deftness : 0) / 4);
        break;
      case 66: {
        // Adds up the attack of the party members still alive, leaving out the ally. The cap for
        // this family is applied later, after the combo.
        std::int64_t sum = 0;
        for (const Who& w : core.party()) {
          const auto it = hp.find(w);
          if (who::is_ally(w) || it == hp.end() || it->second < 1) continue;
          if (const Fighter* m = core.member(w)) sum += m->attack;
        }
        amount = trunc((0.95F + r.draws.fraction() * 0.55F) * static_cast<float>(sum));
        break;
      }
      default: amount = trunc(static_cast<float>(amount) * family_factor(action.family, b.family)); break;
    }
    if (action.critical) {
      const float fr = r.draws.fraction();
      // A critical takes the better of about the actor's full attack and 1.2 times the amount, so
      // it still pays off when defence had made the blow weak.
      amount = trunc(std::max((0.95F + fr * 0.1F) * static_cast<float>(attack), static_cast<float>(amount) * 1.2F));
      core.provoked = true;
    }
    if (action.diminishing) {
      // Fifth and later strikes all share the factor at index 4.
      amount = trunc(static_cast<float>(amount) * DIMINISHING_FACTORS[std::min<std::size_t>(position, 4)]);
    }
    if (action.uses_tension && tension > 0 && amount > 0) {
      // Tension multiplies the amount and adds a flat part: at level 35 each step is worth 35 / 10
      // + 1 = 4, so tension 2 adds 8. The ally adds 1 a step.
      const std::int64_t per = ally ? 1 : level / 10 + 1;
      amount = core::saturating_cast<std::int32_t>(
          static_cast<std::int64_t>(trunc(static_cast<float>(amount) * ABILITY_TENSION_FACTORS[tension])) +
          per * tension);
    }
    // Elements outside 1 to 21 meet no resistance.
    if (action.element >= 1 && action.element <= 21) {
      amount = trunc(static_cast<float>(amount) * resist_factor(core, t, action.element));
    }
    float value = gear_block(core, actor, action.flags, action.element, action.number, foe, static_cast<float>(amount));
    // This flag subjects the action to the foe's stance and guard. Without it, a guarding foe
    // takes the full amount.
    if ((action.flags & 0x10U) != 0) {
      const std::uint8_t s = stance(core, t);
      if (s <= 3) value *= MARK_FACTORS[s];
      if (in(core.guards, t)) value *= 0.5F;
    }
    amount = trunc(value);
    // The strike joins the party's combo on the foe (an action without the combo flag breaks it).
    amount = set_focus(r, actor, action.number, action.combo, foe, amount);
    // Capped after the combo, so that a combo cannot lift the total over the limit.
    if (action.family == 66 && action.damage_cap > 0) amount = std::min(amount, action.damage_cap);
    // Strikes that do nothing are kept with 0: they still appear in the effect and count in the
    // results.
    if (amount < 1) amount = 0;
    results.push_back(Strike{foe, amount, b.family});
  }
  // Spent after all the strikes were computed, so each of them had it, and spent even when none
  // did damage.
  if (action.uses_tension) core.state.tension.erase(actor);
  if (action.number == 121) {
    // Each telling strike adds a blow on the first standing foe: the count of results so far × its amount / 8.
    const std::vector<std::uint64_t> standing = standing_foes(foe_gone);
    // The count is fixed because the loop appends to `results`; without it the added blows would
    // add blows in turn. The growing size does enter the formula: three strikes of 16 add 6, then
    // 8, then 10, before stance and guard.
    const std::size_t n = results.size();
    for (std::size_t i = 0; i < n && !standing.empty(); ++i) {
      if (results[i].amount <= 0) continue;
      float value = static_cast<float>(results.size()) * static_cast<float>(results[i].amount) * 0.125F;
      const Who t = who::foe(standing[0]);
      if ((action.flags & 0x10U) != 0) {
        const std::uint8_t s = stance(core, t);
        if (s <= 3) value *= MARK_FACTORS[s];
        if (in(core.guards, t)) value *= 0.5F;
      }
      results.push_back(Strike{standing[0], trunc(value), 0});
    }
  }
  std::vector<std::pair<Who, std::uint8_t>> coded;
  // Code 2 marks a strike without damage; otherwise the foe's family is sent. The effect is queued
  // before any damage is applied.
  for (const Strike& s : results) coded.emplace_back(who::foe(s.foe), s.amount < 1 ? 2 : s.family);
  queue_effect(r, static_cast<std::int32_t>(action.number), actor, std::move(coded));
  std::int64_t sum = 0;
  for (const Strike& s : results) {
    // A foe felled by an earlier strike takes no more, and the strikes left over do not count
    // towards `sum`, which feeds the gains.
    if (s.amount < 1 || gone(foe_gone, s.foe)) continue;
    sum += s.amount;
    // Set before the damage is applied, since a defeat record reads the striker, action and value
    // from here.
    core.last_hit = LastHit{actor, action.number, s.amount, s.family};
    host_of(r).fighter_result(r, s.foe, s.amount, action.damage_message != 0 ? action.damage_message : 5, 0, foe_hp,
                              foe_gone);
    const Who t = who::foe(s.foe);
    // Side effects are for foes that survived the blow.
    if (!gone(foe_gone, s.foe)) {
      const auto chance = [&](std::uint32_t element) {
        const float factor = side_factor(core, s.foe, element);
        // A fully resistant foe returns before the draw and so leaves the random sequence alone.
        // Otherwise the chance is scaled: 30 with a factor of 0.5 needs a draw below 15.
        if (!(factor > 0.0F)) return false;
        return r.draws.percent() < static_cast<float>(action.chance) * factor;
      };
      switch (action.side_effect) {
        case 1:
          if (chance(15)) {
            const auto reason = static_cast<std::uint8_t>(std::min<std::uint32_t>(action.ailment, 15));
            if (!lose_turn(r, t, reason, action.number, true).first) {
              if (reason == 2) say(r, 336, std::nullopt, t);
              if (reason == 5) say(r, 94, std::nullopt, t);
            }
          }
          break;
        case 4:
          if (chance(16)) inflict(r, t, ailment::VENOM);
          break;
        case 7:
          if (chance(10)) inflict(r, t, ailment::SLEEP);
          break;
        case 10:
          if (chance(13)) inflict(r, t, ailment::CONFUSION);
          break;
        case 11:
          if (chance(17)) inflict(r, t, ailment::PARALYSIS);
          break;
        case 20: {
          const float factor = side_factor(core, s.foe, 11);
          // Fells the foe outright, one time in eight at a factor of 1.
          if (factor > 0.0F && r.draws.percent() < 12.5F * factor) {
            // The HP left becomes the value of the last hit and must be read before it is zeroed;
            // the defeat record's ratio is worked out from it.
            core.last_hit.value = foe_hp[s.foe];
            foe_hp[s.foe] = 0;
            push(r, ev::Screen{2, 0.05F, 1000.0F, 0.0F});
            push(r, ev::Screen{0, 0.1F, 600.0F, 50.0F});
            push(r, ev::Motion{t, std::string(FELLED_MOTION), false, false});
            push(r, ev::Sound{101, 66});
            push(r, ev::Hp{t, 0});
            // Called with `motion` false because the felled motion has just been queued above.
            host_of(r).record_death(r, s.foe, foe_gone, 9, false);
          }
          break;
        }
        default: break;
      }
    }
    gear_reaction(r, actor, action.flags, s.foe, false, foe_hp, foe_gone);
  }
  // May be null for an actor without a member record, so the gains below test it.
  Fighter* own = member_of(core, actor);
  switch (action.gain) {
    case 1:
      if (sum >= 1 && own != nullptr) {
        // An eighth of the damage comes back as MP, up to the maximum: 100 damage restores 12.
        own->mp = core::saturating_cast<std::int32_t>(std::min<std::int64_t>(own->mp + sum / 8, own->max_mp));
        push(r, ev::Mp{actor, own->mp});
      }
      break;
    case 3:
      if (recoil >= 1) wound(r, actor, recoil, 2, hp);
      break;
    case 4:
      // `contains` is tested first because indexing the map would create an entry for the actor.
      if (sum >= 1 && own != nullptr && hp.contains(actor)) {
        // A quarter of the damage heals, limited by the HP missing: 100 damage offers 25, but
        // heals 10 when 10 are missing.
        const std::int64_t room = static_cast<std::int64_t>(own->max_hp) - hp[actor];
        const auto heal = static_cast<std::int32_t>(std::max<std::int64_t>(std::min(sum / 4, room), 0));
        hp[actor] += heal;
        push(r, ev::Hp{actor, hp[actor]});
        say(r, 569, actor, actor, heal);
      }
      break;
    case 8:
      // Half the time, a tenth of the gold of the richest foe still standing is added, at most
      // 100: 250 gives 25 and 5000 gives 100. Foes already felled do not count.
      if (sum >= 1 && r.draws.fraction() >= 0.5F) {
        std::int64_t best = 0;
        for (std::uint64_t i : standing_foes(foe_gone)) best = std::max<std::int64_t>(best, behaviour_of(core, i).gold);
        core.gold_bonus = core::saturating_cast<std::int32_t>(core.gold_bonus + std::min<std::int64_t>(best / 10, 100));
      }
      break;
    default: break;
  }
  // Comes last because it needs the full damage total.
  gear_counter(r, actor, action.flags, sum, hp);
}

// Collects the names of one panel, in table order, from the entries that hold exactly a number and
// a string.
std::vector<std::string> skill_names(const formats::CfgBin& table, std::uint32_t panel, const CfgTextReader& text) {
  std::vector<std::string> out;
  for (const formats::Entry& e : table.entries) {
    if (e.values.size() != 2) continue;
    const auto* number = std::get_if<formats::cfgbin::Int>(&e.values[0]);
    if (number == nullptr || number->value != panel) continue;
    if (!std::holds_alternative<formats::cfgbin::Str>(e.values[1])) continue;
    // Without a reader an empty name is added, so the number and position of the names stay the
    // same.
    out.push_back(text ? text(e.values[1]) : std::string{});
  }
  return out;
}

AbilitySetup set_abilities(BattleCore& core, const std::vector<std::vector<std::uint32_t>>& lists,
                           std::span<const AbilityPanel> panels, const ActionReader& action,
                           const formats::CfgBin* names, const CfgTextReader& text) {
  AbilitySetup setup;
  for (const AbilityPanel& p : panels) {
    // Panels with skill 0 are left out. For a skill listed twice the first one stands, as
    // `emplace` does not overwrite.
    if (p.skill == 0) continue;
    setup.skill_panel.emplace(p.skill, p.panel);
    core.ability_order.emplace(p.skill, p.value);
    if (!setup.skill_names.contains(p.panel))
      setup.skill_names.emplace(p.panel, names ? skill_names(*names, p.panel, text) : std::vector<std::string>{});
  }
  // One copy of the table for the battle: the others keep theirs.
  auto table = std::make_shared<ActionTable>(*core.actions);
  // Finds an action in the battle's table, or reads it once and adds it. Gives null when there is
  // no reader or the reader has no such action.
  const auto load = [&](std::uint32_t number) -> const ActionRecord* {
    if (const auto kept = table->find(number); kept != table->end()) return &kept->second;
    if (!action) return nullptr;
    std::optional<ActionRecord> record = action(number);
    if (!record) return nullptr;
    return &table->emplace(number, std::move(*record)).first->second;
  };
  // What the battle already holds (the test hook's action) follows each list.
  std::map<Who, std::vector<std::uint32_t>> held = std::exchange(core.abilities, {});
  // Slots beyond the companions name nobody.
  for (std::size_t slot = 0; slot <= core.state.companions.size(); ++slot) {
    const Who who = slot == 0 ? who::hero() : who::mate(slot - 1);
    std::vector<std::uint32_t> given = slot < lists.size() ? lists[slot] : std::vector<std::uint32_t>{};
    if (const auto h = held.find(who); h != held.end()) given.insert(given.end(), h->second.begin(), h->second.end());
    // A slot with neither a list nor held actions gets no entry; a slot whose list is empty still
    // gets an empty one.
    if (slot >= lists.size() && given.empty()) continue;
    std::vector<std::uint32_t> usable;
    for (const std::uint32_t number : given) {
      const ActionRecord* record = load(number);
      // Actions that cannot be read, of a kind above 80, or with reach 0 or 7 are left out of the
      // fighter's list, though those that were read stay in the table.
      if (record == nullptr || record->kind > 80 || record->reach == 0 || record->reach == 7) continue;
      usable.push_back(number);
      setup.effect_actions.push_back(number);
    }
    core.abilities[who] = std::move(usable);
  }
  const auto needs_effects = [](const Fighter& f) { return f.vocation == 6 || f.vocation == 11; };
  // One fighter of vocation 6 or 11 in the party is enough to ask for the vocation effects.
  bool vocation = needs_effects(core.state.hero);
  for (const Fighter& f : core.state.companions) vocation = vocation || needs_effects(f);
  if (vocation) setup.pending_effects.assign(VOCATION_EFFECTS.begin(), VOCATION_EFFECTS.end());
  // Loaded whatever the party's lists hold; the ones that cannot be read are simply not added to
  // the effects.
  for (const std::uint32_t number : BUILT_IN_ACTIONS) {
    if (load(number) != nullptr) setup.effect_actions.push_back(number);
  }
  // The finished table replaces the old one at the very end. `load` works through `table`, which
  // is empty after this move, so it must not be called again.
  core.actions = std::move(table);
  return setup;
}

}  // namespace lumo::battle
