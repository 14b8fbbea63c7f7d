/*
 * Plays out one battle turn from the party's orders, changing the battle state and pushing events
 * as it goes. A fresh Turn copies hit points into working tables, draws a speed for each fighter
 * in the order, plans the foes' moves and then lets the fighters act, in the main from fastest to
 * slowest. Until the tables are written back near the end, they and not the state say who stands.
 * Random numbers come from one shared source, so adding, dropping or moving a draw changes the
 * outcomes after it. A successful flight ends the turn at once; otherwise upkeep follows if both
 * sides still stand, then defeat or victory is settled.
 */
#include "runtime/battle/rules/turn.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstdlib>
#include <map>

#include "core/checked.hpp"
#include "runtime/battle/rules/ailment_turns.hpp"
#include "runtime/battle/rules/conditions.hpp"
#include "runtime/battle/rules/effects.hpp"
#include "runtime/battle/rules/foe_ai.hpp"
#include "runtime/battle/rules/foe_attacks.hpp"
#include "runtime/battle/rules/foe_skills.hpp"
#include "runtime/battle/rules/foe_steps.hpp"
#include "runtime/battle/rules/items.hpp"
#include "runtime/battle/rules/lists.hpp"
#include "runtime/battle/rules/party_actions.hpp"
#include "runtime/battle/rules/rage.hpp"
#include "runtime/battle/rules/rallies.hpp"
#include "runtime/battle/rules/shared_steps.hpp"
#include "runtime/battle/rules/status_spells.hpp"
#include "runtime/battle/rules/tactics.hpp"
#include "runtime/battle/rules/targets.hpp"
#include "runtime/battle/rules/wounds.hpp"

namespace lumo::battle {

// An empty result means that the action takes no stance. Foe planning, foe dispatch and the scan
// of the party's orders all rely on that to leave the stances alone.
std::optional<std::uint8_t> stance_of_action(std::uint32_t action) {
  for (const auto& [number, kind] : STANCE_ACTIONS) {
    if (number == action) return kind;
  }
  return std::nullopt;
}

// Multiplies the percentage in readiness_roll: with nobody ready yet, vocation 4 gets a chance of
// 2 where vocation 5 gets 1.
float ready_vocation_factor(std::uint32_t vocation) {
  return vocation == 4 || vocation == 11 || vocation == 12 ? 2.0F : 1.0F;
}

// Raises tension by one step: 0, 1 and 2 go up without fail, step 3 reaches the top on a coin
// toss, and higher values stay as they are. The announcement comes first, so it is heard even when
// the step fails.
void psyche_up(Rules& r, const Who& who) {
  say(r, 48, who);
  if (who::is_foe(who)) {
    if (r.core.psyche_effect) {
      push(r, ev::Effect{who, {{who, ORDINARY_TARGET}}, r.core.psyche_effect});
    } else {
      push(r, ev::Motion{who, "tameru", false, false});
    }
  }
  const std::uint8_t t = tension_of(r.core, who);
  if (t == 0) {
    set_tension(r, who, 1);
  } else if (t <= 2) {
    set_tension(r, who, static_cast<std::uint8_t>(t + 1));
  } else if (t == 3) {
    // The one draw in this function. It is made at step 3 alone, so the other steps leave the
    // random sequence untouched.
    if (r.draws.fraction() >= 0.5F) {
      no_effect(r);
    } else {
      set_tension(r, who, TOP_TENSION);
    }
  } else {
    no_effect(r);
  }
}

namespace {

std::int32_t trunc(float x) { return core::saturating_cast<std::int32_t>(x); }

// The result of a passed charm test, kept from planning until the foe's own turn. Kind 1 merely
// costs the foe that turn, kind 2 also paralyses it and kind 3 also confuses it.
struct Charm {
  Who charmer;
  std::uint8_t kind = 0;
};

// Actions a foe strikes with as a plain blow.
bool blow_action(std::uint16_t action) {
  return action == 1 || action == 230 || action == 231 || action == 244 || action == 273 || action == 274 ||
         action == 275;
}

// Whether a foe picks its target when it plans `action`: the plain blows
// always; any other action when its record aims at one fighter (reach 2) of
// the opposing side (the record's side byte: 2 is the foe's own side, any
// other value the party's, the byte a cartridge record leaves at 0 included).
bool plans_aim(const BattleCore& core, std::uint16_t action) {
  // These two numbers are settled before the record is looked up, so they pick a target even if no
  // record exists. The remaining blow actions have to pass the reach and side test below like any
  // other action.
  if (action == 1 || action == 244) return true;
  const ActionRecord* record = action_record(core, action);
  return record != nullptr && record->reach == 2 && record->side != 2;
}

// Abilities that cursed gear never stops.
bool free_of_curse(const std::optional<Order>& order) {
  // The index test must come before std::get, which throws when the variant holds another
  // alternative. A fighter without an explicit order is not exempt, whatever its tactic would
  // choose later.
  if (!order || order->index() != order::ABILITY) return false;
  const std::uint32_t n = std::get<0>(std::get<order::ABILITY>(*order));
  return n == 517 || n == 523 || n == 524 || n == 525 || n == 526 || n == 532;
}

// Holds the working state of a single turn. run appends to the foe tables and never empties them,
// so an object serves for one call of run; a second would list the foes twice.
class Turn {
 public:
  // Keeps references to the rules, their core and the hooks, so all of them must outlive this
  // object.
  Turn(Rules& r, const RuleHooks& hooks) : r_(r), core_(r.core), hooks_(hooks) {}

  void run(std::vector<TurnOrder> orders);

 private:
  // A fighter missing from the table counts as fallen. Looking up with find instead of the index
  // operator matters, because the latter would add an entry of 0 hit points.
  bool standing(const Who& who) const {
    const auto it = hp_.find(who);
    return it != hp_.end() && it->second >= 1;
  }
  // The ally is left out: once the hero and companions are down the battle is lost, even if the
  // ally still has hit points.
  bool party_standing() const {
    return std::any_of(hp_.begin(), hp_.end(), [](const auto& e) { return !who::is_ally(e.first) && e.second >= 1; });
  }
  // An empty table also yields true, so a battle without foes counts as won.
  bool all_foes_gone() const {
    return std::all_of(foe_gone_.begin(), foe_gone_.end(), [](std::uint8_t g) { return g != 0; });
  }
  // Keeps the given foe while it stands, otherwise takes the lowest standing index. With no foe
  // left it returns 0, which a caller cannot tell from a real hit on foe 0.
  std::uint64_t first_standing_foe(std::uint64_t foe) const {
    if (!gone(foe_gone_, foe)) return foe;
    for (std::size_t i = 0; i < foe_gone_.size(); ++i) {
      if (foe_gone_[i] == 0) return i;
    }
    return 0;
  }
  // The first standing foe of `species`, else the first standing foe.
  std::uint64_t group_foe(std::uint32_t species) const {
    const auto& foes = core_.state.foes;
    for (std::size_t i = 0; i < foes.size() && i < foe_gone_.size(); ++i)
      if (foe_gone_[i] == 0 && foes[i].species == species) return i;
    // The table's size is an index that no foe has. This relies on gone reporting such an index as
    // gone, which forces the search from the start.
    return first_standing_foe(foe_gone_.size());
  }
  float speed_of(const Who& who);
  void plan_foe(std::uint64_t foe);
  std::optional<Charm> charm_test(std::uint64_t foe);
  void ally_turn();
  void foe_turn(std::uint64_t foe);
  void foe_dispatch(std::uint64_t foe, std::uint16_t action);
  // False when the turn ends at once (a successful flight).
  bool party_turn(const TurnEntry& entry);
  bool flee(const Who& who);
  void readiness_roll(const Who& who);
  void after_action(const Who& actor, std::uint32_t category);
  void upkeep();
  void write_back();

  Rules& r_;
  BattleCore& core_;
  const RuleHooks& hooks_;
  // Hit points of the hero, companions and ally during the turn. The state keeps the old values
  // until write_back, so code that runs in between must read these.
  HpMap hp_;
  // Runs parallel to foe_gone_ and to the foes in the state: the same index names the same foe in
  // all three.
  FoeHp foe_hp_;
  GoneFlags foe_gone_;
  // Actions chosen before anyone moves. foe_turn removes its entry before use, so a plan is spent
  // even if the foe turns out to be unable to act.
  std::map<std::uint64_t, FoePlan> plans_;
  // Foes that failed the charm test this turn. Such a foe has no entry in plans_, since plan_foe
  // returns before choosing an action.
  std::map<std::uint64_t, Charm> charmed_;
};

// Scales the buffed agility by a random factor from 0.51 up to about 1. With agility 100 and a
// draw of 0.5 the speed is (0.245 + 0.51) * 100 = 75.5, so a fighter with less than about half the
// agility of another cannot outrun it.
float Turn::speed_of(const Who& who) {
  std::int32_t agility = 0;
  if (const Fighter* f = core_.member(who)) agility = f->agility;
  if (who::is_foe(who) && who::index_of(who) < core_.state.foes.size()) {
    agility = core_.state.foes[who::index_of(who)].fighter.agility;
  }
  const std::int32_t base = buffed(agility, buff::AGILITY, buff_level(core_, who, buff::AGILITY));
  const float f = r_.draws.fraction();
  return (f * 0.49F + 0.51F) * static_cast<float>(base);
}

// Tries the standing party members in party order and stops at the first who charms the foe. The
// foe's byte p scales the chance as a percentage, and 0 makes it immune. With charm 300 and p 50
// the threshold is 200 * 0.02 * 0.5 = 2, so draws below 2 percent pass. Charm of 100 or less gives
// a threshold of 0 or lower and cannot pass.
std::optional<Charm> Turn::charm_test(std::uint64_t foe) {
  const Who self = who::foe(foe);
  const FoeBehaviour& b = behaviour_of(core_, foe);
  const Ailments a = ailments(core_, self);
  const std::uint8_t p = b.resist[21];
  // These exits come before the first draw, so a foe that is immune, fallen or disabled uses up no
  // random numbers.
  if (foe_hp_[foe] < 1 || a.lost || a.sleep || a.paralysis || p == 0) return std::nullopt;
  for (const Who& who : core_.party()) {
    if (!standing(who)) continue;
    const Fighter* f = core_.member(who);
    const std::int8_t level = wards_of(core_, who).charm_level;
    // Each ward level adds half of the base charm; a negative level means no boost. The product is
    // then capped at 999, so charm 700 at level 1 counts as 999 and not 1050.
    const float boost = level >= 0 ? 1.0F + 0.5F * static_cast<float>(level) : 1.0F;
    const std::int32_t c = std::min(trunc(static_cast<float>(f != nullptr ? f->charm : 0) * boost), 999);
    const float threshold = static_cast<float>(c - 100) * 0.02F * (static_cast<float>(p) / 100.0F);
    // The draw is floored before the comparison, so a fractional threshold works as if rounded up:
    // at 3.5, draws of 0 to just under 4 pass.
    if (!(std::floor(r_.draws.percent()) < threshold)) continue;
    const bool tense = tension_of(core_, self) >= 4;
    // Drawn before the tension result is used, so a foe at tension 4 or more shrugs off the charm
    // but still consumes this number.
    const std::int32_t k = trunc(r_.draws.percent());
    if (tense) continue;
    // Of the values 0 to 99, 0 to 89 give kind 1, 90 to 94 kind 2 and 95 to 99 kind 3. If the foe
    // lacks the flag for the kind that came up, the loop goes on to the next fighter.
    if (k < 90) return Charm{who, 1};
    if (k < 95 && b.deep_charm) return Charm{who, 2};
    if (k >= 95 && k < 100 && b.charm_confuse) return Charm{who, 3};
  }
  return std::nullopt;
}

// Settles what a foe will do before anyone has acted. The charm test comes first, and a charmed
// foe draws no action; a foe whose behaviour does not act gets no plan either.
void Turn::plan_foe(std::uint64_t foe) {
  if (std::optional<Charm> charm = charm_test(foe)) {
    charmed_[foe] = *charm;
    return;
  }
  if (!behaviour_of(core_, foe).acts) return;
  const Sides sides{hp_, foe_hp_, foe_gone_};
  const std::uint16_t action = foe_action(r_, foe, sides);
  if (const std::optional<std::uint8_t> kind = stance_of_action(action)) {
    // Taken at planning time so that the stance already holds against fighters who move before
    // this foe.
    core_.stances[who::foe(foe)] = Stance{*kind, std::nullopt};
  }
  std::optional<Who> target;
  if (plans_aim(core_, action)) {
    const std::uint16_t mode = foe_target_mode(core_, foe, action);
    if (mode == 2 || mode == 77 || mode == 117) {
      target = pick_target(r_, foe, foe_target_list(core_, foe, mode, hp_));
    } else if (mode == 1) {
      // Held in 64 bits so that doubling it below cannot overflow.
      const std::int64_t attack = attack_of(core_, who::foe(foe));
      std::vector<Who> list;
      for (const Who& w : core_.party()) {
        // Mode 1 prefers fighters whom this foe can hurt: with attack 50, a defence of 99
        // qualifies and 100 does not. If nobody qualifies, the choice falls back to the ordinary
        // target pick.
        if (standing(w) && defence_of(core_, w) < 2 * attack) list.push_back(w);
      }
      target = list.empty() ? foe_target(r_, foe, hp_) : pick_target(r_, foe, list);
    } else {
      target = foe_target(r_, foe, hp_);
    }
  }
  plans_[foe] = FoePlan{action, target};
}

// The ally strikes a random standing foe. The draw is made before the check for an empty list, so
// it is consumed even when nobody is left to hit.
void Turn::ally_turn() {
  if (!standing(who::ally()) || !can_act(r_, who::ally())) return;
  const std::vector<std::uint64_t> foes = standing_foes(foe_gone_);
  const float f = r_.draws.fraction();
  if (foes.empty()) return;
  // Scales the draw to a position in the list: 3 foes and a draw of 0.5 give 1.5, hence position
  // 1. Float rounding can lift a draw just below 1 to the full size, so the position is clamped
  // when used.
  const auto at = core::saturating_cast<std::size_t>(static_cast<float>(foes.size()) * f);
  const std::int32_t power = core_.ally ? core_.ally->attack : 0;
  host_of(r_).stage_action(r_, who::ally(), foes[std::min(at, foes.size() - 1)], power, hp_, foe_hp_, foe_gone_);
}

// Routes a foe's action to its handler by the kind in its record. Seals and magic points are dealt
// with in foe_turn beforehand. Several branches fall back to a plain attack when the special
// action does not apply, so the foe still uses its turn.
void Turn::foe_dispatch(std::uint64_t foe, std::uint16_t action) {
  const Who self = who::foe(foe);
  const ActionRecord* found = action_record(core_, action);
  if (blow_action(action) || found == nullptr) {
    foe_attack(r_, foe, found == nullptr ? PLAIN_ATTACK : action, hp_, foe_hp_, foe_gone_);
    return;
  }
  const ActionRecord record = *found;
  const auto announce = [&] { say_named(r_, record.message, self, std::nullopt, record.name); };
  switch (record.kind) {
    case 0:
      say(r_, record.message, self);
      // A planned stance is in place already; this sets it too for an action chosen only now,
      // without a plan.
      if (const std::optional<std::uint8_t> kind = stance_of_action(action)) core_.stances[self] = Stance{*kind, {}};
      return;
    case 1:
      if (record.flags >= 1 || has_special_slot(action)) {
        foe_skill(r_, foe, action, hp_, foe_hp_, foe_gone_);
      } else {
        foe_attack(r_, foe, PLAIN_ATTACK, hp_, foe_hp_, foe_gone_);
      }
      return;
    case 2: foe_heal(r_, foe, action, foe_hp_, foe_gone_); return;
    case 11:
    case 12: foe_call(r_, foe, action, foe_hp_, foe_gone_); return;
    case 58: foe_merge(r_, foe, action, foe_hp_, foe_gone_); return;
    case 57:
      // A false result means that the drain did not take place, and a plain attack replaces it.
      // The tension rally below follows the same pattern.
      if (!foe_drain_mp(r_, foe, action, hp_)) foe_attack(r_, foe, PLAIN_ATTACK, hp_, foe_hp_, foe_gone_);
      return;
    case 15:
      if (!rally_tension(r_, foe, action, foe_hp_, foe_gone_)) {
        foe_attack(r_, foe, PLAIN_ATTACK, hp_, foe_hp_, foe_gone_);
      }
      return;
    case 18: rally_revive(r_, foe, action, foe_hp_, foe_gone_); return;
    case 33: rally_restore(r_, foe, action, foe_hp_, foe_gone_); return;
    case 16:
    case 19:
    case 22:
    case 23:
    case 31:
    case 49:
    case 53:
      announce();
      cast_status(r_, self, record, std::nullopt, hp_, foe_gone_);
      return;
    case 10: {
      std::vector<Who> targets;
      if (record.reach == 2) {
        targets = single_target_list(foe_target(r_, foe, hp_));
      } else {
        targets = retain_targets(core_.party(), hp_);
      }
      // A name goes into the message just when one fighter is aimed at. A whole party reduced to
      // one standing member is named as well.
      const std::optional<Who> single = targets.size() == 1 ? std::optional<Who>{targets[0]} : std::nullopt;
      say_named(r_, record.message, self, single, record.name);
      // Computed in its own statement because the next one moves the target list away; function
      // arguments have no fixed order of evaluation.
      std::vector<bool> flags = standing_flags(targets, hp_);
      ailment_action(r_, self, record, pair_targets(std::move(targets), std::move(flags)));
      return;
    }
    case 65: {
      announce();
      const std::vector<Who> party = retain_targets(core_.party(), hp_);
      std::vector<std::pair<Who, std::uint8_t>> coded;
      std::vector<std::pair<Who, bool>> living;
      for (const Who& w : party) {
        coded.emplace_back(w, ORDINARY_TARGET);
        living.emplace_back(w, true);
      }
      queue_effect(r_, action, self, std::move(coded));
      raise_wards(r_, record, living);
      return;
    }
    case 3:
    case 4:
    case 5:
      announce();
      buff_action(r_, self, record, std::nullopt, retain_targets(core_.party(), hp_), standing_foes(foe_gone_));
      return;
    default:
      if (has_special_slot(action)) {
        foe_skill(r_, foe, action, hp_, foe_hp_, foe_gone_);
      } else {
        foe_attack(r_, foe, PLAIN_ATTACK, hp_, foe_hp_, foe_gone_);
      }
      return;
  }
}

// Spends the foe's plan and charm, then goes through what can take the turn from it, in order:
// inability to act, charm, confusion. What remains is the planned action, or one chosen on the
// spot if the foe acts but has no plan.
void Turn::foe_turn(std::uint64_t foe) {
  if (gone(foe_gone_, foe) || core_.state.foes_surprised || foe >= core_.state.foes.size()) return;
  const Who self = who::foe(foe);
  // Counted before can_act, so a turn lost to an ailment still adds one. The combo is likewise
  // broken by a foe that then does nothing.
  core_.state.foes[foe].turns += 1;
  core_.state.combo.reset();
  core_.state.combo_count = 0;
  std::optional<FoePlan> plan;
  if (auto it = plans_.find(foe); it != plans_.end()) {
    plan = it->second;
    plans_.erase(it);
  }
  std::optional<Charm> charm;
  if (auto it = charmed_.find(foe); it != charmed_.end()) {
    charm = it->second;
    charmed_.erase(it);
  }
  if (!can_act(r_, self)) return;
  if (charm) {
    push(r_, ev::Clear{});
    const std::uint8_t kind = charm->kind == 0 ? 1 : charm->kind;
    // Kinds 1 to 3 map to messages 147 to 149.
    say(r_, 146U + kind, self, charm->charmer);
    if (kind == 2) {
      core_.state.tension.erase(self);
      Ailments& a = core_.state.status[self];
      a.paralysis = Countdown{3, 0};
      a.lost.reset();
      a.sleep.reset();
      a.confusion.reset();
    } else if (kind == 3) {
      // The return below skips the confusion check, so this confusion does not steer the foe
      // before its next turn.
      core_.state.status[self].confusion = Countdown{3, 0};
    }
    return;
  }
  if (ailments(core_, self).confusion) {
    confused_turn(r_, self, hp_, foe_hp_, foe_gone_);
    return;
  }
  // A foe that makes no plan of its own does nothing on its own either.
  if (!plan && !behaviour_of(core_, foe).acts) return;
  const Sides sides{hp_, foe_hp_, foe_gone_};
  const FoePlan now = plan ? *plan : FoePlan{foe_action(r_, foe, sides), std::nullopt};
  // Shared with the action functions while this foe acts, and reset at the end. A return added in
  // between would leave a stale target for the next fighter.
  core_.planned_target = now.target;
  push(r_, ev::Clear{});
  if (now.action == PSYCHE_UP) {
    psyche_up(r_, self);
  } else if (now.action == FLEE) {
    const std::shared_ptr<const BattleTexts> texts = core_.texts;
    say_text(r_, text_of(texts->strings, 1), Speech{self, std::nullopt, 0, std::nullopt});
    push(r_, ev::Sound{101, 9});
    push(r_, ev::Motion{self, "escape", false, true});
    push(r_, ev::Fade{foe, 0.5F});
    foe_gone_[foe] = 1;
  } else {
    const ActionRecord* record = action_record(core_, now.action);
    // A sealed action skips both payment and dispatch. Without a record there is nothing to seal
    // or pay for, and dispatch turns the action into a plain attack.
    bool paid = record == nullptr || !sealed(r_, self, *record);
    if (paid && record != nullptr && record->mp >= 1) {
      const std::int32_t mp = foe_mp(core_, foe);
      if (mp != UNLIMITED_MP) {
        // A foe with 7 points and an action costing 8 keeps its 7, gives the failure messages and
        // loses the turn. Otherwise the cost is taken before the action runs.
        if (static_cast<std::int64_t>(mp) < record->mp) {
          if (record->fail_message != 0) say(r_, record->fail_message, self);
          say(r_, 31);
          paid = false;
        } else {
          core_.state.foe_mp[foe] = core::saturating_cast<std::int32_t>(static_cast<std::int64_t>(mp) - record->mp);
        }
      }
    }
    if (paid) foe_dispatch(foe, now.action);
  }
  core_.planned_target.reset();
}

// Returns true when the attempt fails and the turn goes on, false when the party gets away. The
// try counter rises on both paths, and from the fourth try on the last base chance applies.
bool Turn::flee(const Who& who) {
  push(r_, ev::Clear{});
  core_.state.flee_tries += 1;
  const std::int32_t base = FLEE_CHANCES[std::min<std::uint32_t>(core_.state.flee_tries - 1, 3)];
  std::int32_t best = core_.state.hero.deftness;
  for (const Fighter& f : core_.state.companions) best = std::max(best, f.deftness);
  // Five percent of the best deftness in the party plus 10: deftness 250 gives 12 + 10 = 22. The
  // larger of this and the base chance counts, so deftness helps mainly on early tries if the base
  // chances rise.
  const std::int32_t bonus = trunc(0.05F * static_cast<float>(best)) + 10;
  std::int64_t party_sum = 0;
  std::int64_t party_n = 0;
  for (const Who& w : core_.party()) {
    if (!standing(w)) continue;
    party_sum += static_cast<std::int64_t>(attack_of(core_, w)) + defence_of(core_, w);
    ++party_n;
  }
  std::int64_t foe_sum = 0;
  std::int64_t foe_n = 0;
  for (const Foe& f : core_.state.foes) {
    if (f.out) continue;
    foe_sum += static_cast<std::int64_t>(f.fighter.attack) + f.fighter.defense;
    ++foe_n;
  }
  // Both sides are counted before dividing: an empty side averages 0.
  const std::int64_t party_avg = party_n == 0 ? 0 : party_sum / party_n;
  const std::int64_t foe_avg = foe_n == 0 ? 0 : foe_sum / foe_n;
  bool success = false;
  if (!hooks_.no_escape) {
    // Flight is certain when the party's average is at least three times the foes': 120 against 40
    // suffices. That test comes first, so no number is drawn then, nor when escape is barred.
    success = 3 * foe_avg <= party_avg || static_cast<float>(std::max(base, bonus)) > r_.draws.percent();
  }
  const std::shared_ptr<const BattleTexts> texts = core_.texts;
  const Speech speech{who, std::nullopt, 0, std::nullopt};
  if (!success) {
    say_text(r_, text_of(texts->strings, 3), speech);
    return true;
  }
  say_text(r_, text_of(texts->strings, 1), speech);
  push(r_, ev::Sound{101, 9});
  push(r_, ev::End{outcome::FLIGHT});
  return false;
}

void Turn::after_action(const Who& actor, std::uint32_t category) {
  // The foes' reactions after a party fighter's action: spells of categories
  // 5 and 12 may rile each standing foe, and a critical strike provokes it
  // too (the flag is spent here); a foe may take both tries.
  std::optional<std::uint8_t> riled;
  if (category == 5) riled = 19;
  if (category == 12) riled = 20;
  // Read and cleared before the early return, so a critical strike cannot provoke foes again after
  // a later fighter's action.
  const bool provoked = std::exchange(core_.provoked, false);
  if (!riled && !provoked) return;
  for (std::uint64_t foe : standing_foes(foe_gone_)) {
    if (foe >= foe_hp_.size() || foe_hp_[foe] <= 0) continue;
    if (riled) spell_lands(r_, foe, *riled, actor);
    if (provoked) spell_lands(r_, foe, 24, actor);
  }
}

// Gives a fighter above level 9 a small chance to become ready after acting. The base is one
// percent plus one for each fighter already ready, up to 4. With two ready and vocation 11 the
// chance is 3 * 2 = 6, so draws truncated to 0 through 5 succeed. All exclusions are tested before
// the draw.
void Turn::readiness_roll(const Who& who) {
  if (all_foes_gone()) return;
  const Ailments a = ailments(core_, who);
  const Fighter* f = core_.member(who);
  if (a.lost || a.sleep || a.paralysis || a.confusion || core_.state.ready.contains(who)) return;
  if (f == nullptr || f->level <= 9 || !standing(who)) return;
  const auto n = static_cast<float>(std::min<std::size_t>(core_.state.ready.size(), 3) + 1);
  const std::int32_t chance = trunc(n * ready_vocation_factor(f->vocation));
  if (trunc(r_.draws.percent()) < chance) make_ready(r_, who);
}

// Carries out one fighter's order and returns false just for a successful flight. Curse and
// confusion are checked before the order is looked at, and losing the turn to either skips the
// readiness roll.
bool Turn::party_turn(const TurnEntry& entry) {
  const Who& who = entry.who;
  if (!standing(who) || !can_act(r_, who)) return true;
  const Fighter* f = core_.member(who);
  if (f == nullptr) return true;
  const bool cursed = std::any_of(f->gear.pieces.begin(), f->gear.pieces.end(),
                                  [](const Piece& p) { return (p.flags & 0x200000U) != 0; });
  if (cursed && !free_of_curse(entry.order)) {
    // The draw stands first in the condition, so a cursed fighter uses a number even at tension 4,
    // where the curse cannot stop it.
    if (r_.draws.fraction() < 0.25F && tension_of(core_, who) < 4) {
      push(r_, ev::Clear{});
      say(r_, 476, who, who);
      return true;
    }
  }
  if (ailments(core_, who).confusion) {
    confused_turn(r_, who, hp_, foe_hp_, foe_gone_);
    return true;
  }
  // Fighters who were given no order get this far, so curse or confusion can still strike them,
  // but they do nothing of their own.
  if (!entry.paired) return true;
  const bool by_tactic = is_auto(entry.order);
  // An empty order must count as automatic, since the other branch dereferences it. The tactic is
  // consulted now rather than at the start, so it sees the hit points as earlier actions left
  // them.
  const Order order = by_tactic ? tactic_order(r_, who, tactic_of(core_, who), hp_, foe_hp_, foe_gone_) : *entry.order;
  // Explicit defend orders are registered before anyone acts; a tactic's choice is not known until
  // here, so it protects from this point on.
  if (by_tactic && order.index() == order::DEFEND) core_.defenders.push_back(who);
  switch (order.index()) {
    case order::ATTACK: {
      const std::uint64_t foe = std::get<order::ATTACK>(order);
      // If the chosen foe has fallen since the order was given, the blow moves to the first one
      // standing.
      host_of(r_).stage_action(r_, who, first_standing_foe(foe), f->attack, hp_, foe_hp_, foe_gone_);
      after_action(who, 0);
      break;
    }
    case order::DEFEND: {
      push(r_, ev::Clear{});
      const std::shared_ptr<const BattleTexts> texts = core_.texts;
      // Battle string 10 (the battle's own texts; the menus' table numbers weapon kinds there).
      say_text(r_, text_of(texts->strings, 10), Speech{who, std::nullopt, 0, std::nullopt});
      push(r_, ev::Motion{who, "guard", false, true});
      break;
    }
    case order::SPELL:
    case order::ABILITY: {
      const auto& [number, given] =
          order.index() == order::SPELL ? std::get<order::SPELL>(order) : std::get<order::ABILITY>(order);
      Target aim = given;
      if (aim.index() == target::FOE)
        aim = Target{std::in_place_index<target::FOE>, first_standing_foe(std::get<target::FOE>(aim))};
      // An order names a group by its species; the rules below by one of its
      // foes, the first still standing (a group that fell: the first foe standing).
      if (aim.index() == target::FOES && std::get<target::FOES>(aim)) {
        aim = Target{std::in_place_index<target::FOES>,
                     static_cast<std::uint32_t>(group_foe(*std::get<target::FOES>(aim)))};
      }
      if (order.index() == order::SPELL) {
        party_cast(r_, who, number, aim, hp_, foe_hp_, foe_gone_);
      } else {
        act(r_, who, number, aim, hp_, foe_hp_, foe_gone_, hooks_.lang);
      }
      const ActionRecord* record = action_record(core_, number);
      after_action(who, record != nullptr ? record->category : 0);
      break;
    }
    case order::ITEM: use_item(r_, who, std::get<order::ITEM>(order), hp_, foe_gone_, foe_hp_); break;
    case order::FLEE: return flee(who);
    default: break;
  }
  readiness_roll(who);
  return true;
}

// End-of-turn effects, in a fixed order: healing, venom, then the countdown of buffs and wards.
// Healing comes before venom, so a fighter near 0 may be saved by it, and a rain ward on its last
// turn still heals before it wears off.
void Turn::upkeep() {
  // Regeneration.
  std::vector<std::pair<Who, std::int32_t>> healed;
  for (const Who& who : core_.party()) {
    if (!standing(who)) continue;
    const Fighter* f = core_.member(who);
    std::int64_t total = 0;
    if (f != nullptr && std::any_of(f->gear.pieces.begin(), f->gear.pieces.end(),
                                    [](const Piece& p) { return (p.flags & 0x1000U) != 0; })) {
      total += 25;
    }
    // The ward gives 10 below level 22, then half the level: 11 at level 22, 22 at level 45. It
    // adds to the 25 from gear, for 47 in the latter case.
    if (wards_of(core_, who).rain.on) total += f == nullptr || f->level < 22 ? 10 : f->level / 2;
    const std::int32_t max = f != nullptr ? f->max_hp : (core_.ally ? core_.ally->max_hp : 0);
    // Caps the gain at what is missing. Fighters at full health are skipped and neither show a
    // popup nor count for the message.
    const std::int64_t room = static_cast<std::int64_t>(max) - hp_[who];
    if (total == 0 || room < 1) continue;
    const auto gain = static_cast<std::int32_t>(std::min(total, room));
    hp_[who] += gain;
    healed.emplace_back(who, gain);
  }
  if (!healed.empty()) {
    push(r_, ev::Clear{});
    for (const auto& [who, gain] : healed) {
      push(r_, ev::Popup{who, popup::HEALING, gain});
      push(r_, ev::Hp{who, hp_[who]});
    }
    // With several healed, the message still carries the name and amount of the first.
    say(r_, healed.size() == 1 ? 569 : 570, healed[0].first, healed[0].first, healed[0].second);
  }
  // Venom.
  std::vector<Who> venomous;
  // Gathers the names first, since dealing the damage may change the status map and upset a loop
  // over it.
  for (const auto& [who, a] : core_.state.status) {
    if (a.venom) venomous.push_back(who);
  }
  for (const Who& who : venomous) {
    const std::uint64_t i = who::index_of(who);
    if (who::is_foe(who)) {
      if (gone(foe_gone_, i) || i >= foe_hp_.size() || foe_hp_[i] < 1) continue;
    } else if (!standing(who)) {
      continue;
    }
    std::int32_t max = 0;
    if (const Fighter* f = core_.member(who)) max = f->max_hp;
    if (who::is_ally(who) && core_.ally) max = core_.ally->max_hp;
    if (who::is_foe(who) && i < core_.state.foes.size()) max = core_.state.foes[i].max_hp;
    // A sixteenth of the maximum, at least 1 and at most 999: 160 gives 10, 15 gives 1. The upper
    // bound joins smoothly, as 15984 / 16 is exactly 999.
    const std::int32_t damage = max < 16 ? 1 : max >= 15984 ? 999 : max / 16;
    say(r_, 436, std::nullopt, who, damage);
    if (who::is_foe(who)) {
      // Foes take the damage through the host, which receives the foe tables; party members are
      // lowered right here, held at 0 and reported as fallen when they reach it.
      host_of(r_).fighter_result(r_, i, damage, 2, 0, foe_hp_, foe_gone_);
    } else {
      hp_[who] = std::max(hp_[who] - damage, 0);
      push(r_, ev::Hp{who, hp_[who]});
      if (hp_[who] == 0) fall(r_, who);
    }
  }
  for (const Who& who : buff_holders(core_)) count_down_buffs(r_, who);
  std::vector<Who> warded;
  // The keys are copied so that a ward can be removed from the map while the second loop runs.
  for (const auto& entry : core_.state.wards) warded.push_back(entry.first);
  for (const Who& who : warded) wear_off_wards(r_, who);
}

// Stores the working tables in the state. Both ways out of run must pass through here, or the
// turn's damage and healing would be lost.
void Turn::write_back() {
  for (const auto& [who, value] : hp_) {
    if (who::is_hero(who)) core_.state.hero.hp = value;
    if (who::is_mate(who) && who::index_of(who) < core_.state.companions.size()) {
      core_.state.companions[who::index_of(who)].hp = value;
    }
    if (who::is_ally(who) && core_.state.guest_hp) core_.state.guest_hp = value;
  }
  // Foes that fled, fell or were swapped out this turn stay out on the next.
  for (std::size_t i = 0; i < core_.state.foes.size(); ++i) {
    // The sizes are checked one by one, so a state with more foes than the tables leaves the extra
    // ones unchanged.
    if (i < foe_hp_.size()) core_.state.foes[i].hp = foe_hp_[i];
    if (i < foe_gone_.size()) core_.state.foes[i].out = foe_gone_[i] != 0;
  }
}

// Runs the phases in a fixed order: register orders, load hit points, draw speeds, plan foes, act,
// upkeep, write back, settle the result. Speeds are drawn before the foes plan, and planning ends
// before the first action.
void Turn::run(std::vector<TurnOrder> orders) {
  core_.state.turn += 1;
  // Only the hero and companions take orders; a second order of one fighter is dropped.
  std::vector<TurnOrder> given;
  for (TurnOrder& o : orders) {
    if (!who::is_hero(o.first) && !who::is_mate(o.first)) continue;
    // The first order of a fighter wins; the list is short enough for a plain search.
    if (std::any_of(given.begin(), given.end(), [&](const TurnOrder& g) { return g.first == o.first; })) continue;
    given.push_back(std::move(o));
  }
  core_.defenders.clear();
  core_.guards.clear();
  core_.stances.clear();
  for (const auto& [who, order] : given) {
    if (!order) continue;
    // Defenders, guards and stances are registered before anyone acts, so they hold from the start
    // of the turn even if their owner is slow.
    if (order->index() == order::DEFEND) core_.defenders.push_back(who);
    if (order->index() == order::SPELL || order->index() == order::ABILITY) {
      const auto& [number, aim] =
          order->index() == order::SPELL ? std::get<order::SPELL>(*order) : std::get<order::ABILITY>(*order);
      if (order->index() == order::ABILITY) {
        const ActionRecord* record = action_record(core_, number);
        if (record != nullptr && record->kind == 66) core_.guards.push_back(who);
      }
      const std::optional<std::uint8_t> kind = stance_of_action(number);
      // Kinds below 2 are not registered here. For the rest, an aim at a group leaves the single
      // target empty.
      if (kind && *kind >= 2) {
        std::optional<Who> single;
        if (aim.index() == target::FOE) single = who::foe(std::get<target::FOE>(aim));
        if (aim.index() == target::FRIEND) single = std::get<target::FRIEND>(aim);
        if (aim.index() == target::MYSELF) single = who;
        core_.stances[who] = Stance{*kind, single};
      }
    }
  }

  // The party's hit points and the foes' at the start.
  for (const Who& who : core_.party()) {
    if (const Fighter* f = core_.member(who)) {
      hp_[who] = f->hp;
    } else if (who::is_ally(who)) {
      // An ally without stored hit points enters with 0 and so does not stand.
      hp_[who] = core_.state.guest_hp.value_or(0);
    }
  }
  for (const Foe& f : core_.state.foes) {
    foe_hp_.push_back(f.hp);
    foe_gone_.push_back(f.out ? 1 : 0);
  }

  // Speeds, in walking order: ordered fighters, unordered ones, the ally, the foes.
  std::vector<TurnEntry> entries;
  // No check for standing here: an ordered fighter at 0 keeps a place, and can act if raised
  // before that place comes up. Unordered fighters below must stand to get one.
  for (const auto& [who, order] : given) {
    TurnEntry e{who, true, order, 0};
    e.speed = speed_of(who);
    entries.push_back(std::move(e));
  }
  for (const Who& who : core_.party()) {
    if (who::is_ally(who) || !standing(who)) continue;
    if (std::any_of(given.begin(), given.end(), [&](const TurnOrder& g) { return g.first == who; })) continue;
    TurnEntry e{who, false, std::nullopt, 0};
    e.speed = speed_of(who);
    entries.push_back(std::move(e));
  }
  if (core_.ally && standing(who::ally())) {
    const float f = r_.draws.fraction();
    // Same formula as speed_of but on the ally's own agility, without the buff step.
    entries.push_back(
        TurnEntry{who::ally(), false, std::nullopt, (f * 0.49F + 0.51F) * static_cast<float>(core_.ally->agility)});
  }
  for (std::uint64_t foe : standing_foes(foe_gone_)) {
    TurnEntry e{who::foe(foe), false, std::nullopt, 0};
    e.speed = speed_of(e.who);
    entries.push_back(std::move(e));
  }
  // Sorted by index: the entries themselves stay where they were built.
  std::vector<std::size_t> turn_order(entries.size());
  for (std::size_t i = 0; i < turn_order.size(); ++i) turn_order[i] = i;
  // The strong order is total even for unusual float values, which the sort requires. Being
  // stable, it leaves equal speeds in building order, so an ordered fighter moves before a foe of
  // the same speed.
  std::stable_sort(turn_order.begin(), turn_order.end(), [&](std::size_t a, std::size_t b) {
    return std::strong_order(entries[a].speed, entries[b].speed) == std::strong_ordering::greater;
  });
  // Attacks, and abilities marked to strike first, by a wielder of a weapon of flag 0x40 go first.
  const auto strikes_first = [&](const Order& order) {
    if (order.index() == order::ATTACK) return true;
    if (order.index() != order::ABILITY) return false;
    const ActionRecord* record = action_record(core_, std::get<0>(std::get<order::ABILITY>(order)));
    return record != nullptr && record->first_strike;
  };
  // Stable again, so speed still decides within both groups. A fighter led by a tactic has no
  // explicit order yet and is not moved forward.
  std::stable_partition(turn_order.begin(), turn_order.end(), [&](std::size_t i) {
    const TurnEntry& e = entries[i];
    const Fighter* f = core_.member(e.who);
    return e.order && strikes_first(*e.order) && f != nullptr && f->gear.weapon && (f->gear.weapon->flags & 0x40U) != 0;
  });

  // Foes choose from the hit points at the start of the turn; a target picked here may have fallen
  // by the time the foe moves.
  for (std::uint64_t foe : standing_foes(foe_gone_)) plan_foe(foe);

  if (hooks_.everyone_ready) {
    for (const Who& who : core_.party()) {
      if (!who::is_ally(who) && standing(who) && !core_.state.ready.contains(who)) core_.state.ready[who] = 7;
    }
  }

  for (std::size_t i : turn_order) {
    const TurnEntry& entry = entries[i];
    announce_rages(r_, hp_, foe_gone_);
    // Checked before each entry, so the remaining fighters do not act once a side is beaten.
    if (hp_.empty() || !party_standing() || all_foes_gone()) break;
    core_.attacker = entry.who;
    if (hooks_.foes_only && !who::is_foe(entry.who)) continue;
    if (who::is_ally(entry.who)) {
      ally_turn();
    } else if (who::is_foe(entry.who)) {
      foe_turn(who::index_of(entry.who));
    } else if (!party_turn(entry)) {
      // Flight skips upkeep and the closing scenes; its end event has been pushed already.
      write_back();
      return;
    }
  }

  // Venom can fell fighters here, so both sides are tested again afterwards.
  if (party_standing() && !all_foes_gone()) upkeep();
  core_.state.foes_surprised = false;

  write_back();
  // Tested before victory: if both sides are down at once, the result is defeat.
  if (!party_standing()) {
    push(r_, ev::Clear{});
    push(r_, ev::Music{58});
    const std::shared_ptr<const BattleTexts> texts = core_.texts;
    say_text(r_, text_of(texts->results, 20), Speech{});
    push(r_, ev::End{outcome::DEFEAT});
    return;
  }
  if (!all_foes_gone()) return;
  push(r_, ev::Pause{0.4F});
  push(r_, ev::Clear{});
  push(r_, ev::Music{54});
  say_victory_line(r_, foe_hp_, hooks_.lang);
  // The count is the companions plus the hero. By now the state is written back, so the victory
  // steps find the final hit points there.
  host_of(r_).victory(r_, earners(core_, core_.state.companions.size() + 1, hp_));
}

}  // namespace

// The variable's presence is what counts: setting it to 0 also makes everyone ready. Hooks not
// assigned here keep their defaults.
RuleHooks read_rule_hooks(std::uint8_t lang) {
  RuleHooks hooks;
  hooks.lang = lang;
  hooks.everyone_ready = std::getenv("LUMO_READY") != nullptr;
  return hooks;
}

// An unset variable gives no hook; a set one goes to the parser even when it is empty.
std::optional<ActionHook> read_action_hook() {
  const char* text = std::getenv("LUMO_ACTION");
  return text == nullptr ? std::nullopt : parse_action_hook(text);
}

// Builds a new Turn for each call, so no plans, charms or hit point tables carry over; what lasts
// between turns lives in the core's state.
void resolve_turn(Rules& r, const RuleHooks& hooks, std::vector<TurnOrder> orders) {
  Turn turn(r, hooks);
  turn.run(std::move(orders));
}

}  // namespace lumo::battle
