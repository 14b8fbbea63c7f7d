/*
 * Resolves status actions: it finds the targets, rolls whether the action lands, and changes
 * wards, tension, buffs or the watched state. cast_status is the entry point; it queues the effect
 * for the whole target list before working through the targets one at a time. Kinds 51 and 56
 * leave early and go through spell_lands, which has its own draws, while the remaining kinds roll
 * with lands and then branch by kind. Wards and ailments are kept in core.state by fighter, so a
 * later action finds what an earlier one left there.
 */
#include "runtime/battle/rules/status_spells.hpp"

#include <algorithm>
#include <tuple>

#include "core/checked.hpp"
#include "runtime/battle/rules/conditions.hpp"
#include "runtime/battle/rules/effects.hpp"
#include "runtime/battle/rules/lists.hpp"
#include "runtime/battle/rules/shared_steps.hpp"
#include "runtime/battle/rules/targets.hpp"

namespace lumo::battle {

namespace {

std::int32_t trunc(float x) { return core::saturating_cast<std::int32_t>(x); }

// Serves the kinds that cast_status handles itself. guard_step writes its own 5 or 6 turns for
// kinds 22, 23 and 50, so a change for those belongs there.
std::uint8_t ward_turns(std::uint32_t kind) {
  switch (kind) {
    case 16: return 6;  // fizzle
    case 19: return 4;  // dazzle
    case 50: return 6;  // charm
    default: return 5;  // reflect, reverse, spell and breath guards
  }
}

// Stops at 99, and the comparison comes before the addition, so a byte of 255 gives 99 and does
// not wrap to 0.
void tally(std::uint8_t& counter) {
  // A value from outside below −1 as a signed byte also starts again at 99.
  counter = counter >= 99 ? 99 : static_cast<std::uint8_t>(counter + 1);
}

std::vector<Who> status_targets(Rules& r, const Who& actor, const ActionRecord& action,
                                const std::optional<Target>& aim, const HpMap& hp, const GoneFlags& foe_gone) {
  const std::vector<Who> party = retain_targets(r.core.party(), hp);
  const std::vector<Who> foes = as_foes(standing_foes(foe_gone));
  const bool foe_actor = who::is_foe(actor);
  const bool own = action.side == 2;
  // Two equal flags mean the foes: a foe acting on its own side, or a party fighter acting on the
  // other side. Unequal flags mean the party.
  const std::vector<Who>& side = foe_actor == own ? foes : party;
  const bool foe_side = foe_actor == own;
  if (action.reach == 1) return {actor};
  if (!foe_actor) {
    if (!aim) return side;
    switch (aim->index()) {
      case target::FRIEND: return {std::get<target::FRIEND>(*aim)};
      case target::MYSELF: return {actor};
      case target::FOE: return {who::foe(std::get<target::FOE>(*aim))};
      case target::FOES:
        if (foe_side && std::get<target::FOES>(*aim)) {
          return as_foes(group_of(r.core, foe_gone, std::get<target::FOES>(*aim)));
        }
        return side;
      default: return side;
    }
  }
  // For a foe these two reaches stand for a single target: itself on its own side, otherwise the
  // one foe_target picks. When that finds no one the list is empty.
  if (action.reach == 2 || action.reach == 8) {
    if (own) return {actor};
    const std::optional<Who> t = foe_target(r, who::index_of(actor), hp);
    return t ? std::vector<Who>{*t} : std::vector<Who>{};
  }
  return side;
}

void say_all(Rules& r, const std::vector<std::uint32_t>& messages, const Who& actor, const Who& target) {
  for (std::uint32_t m : messages) {
    if (m != 0) say(r, m, actor, target);
  }
}

// The guard kinds: spell guard (22), breath guard (23), charm (50).
void guard_step(Rules& r, const Who& actor, const ActionRecord& action, const Who& t, bool alive, bool landed,
                std::uint32_t success, std::uint32_t miss) {
  // The pointers lead into this local copy, so nothing reaches the battle state until the copy is
  // written back, which happens only when the level moves.
  Wards w = wards_of(r.core, t);
  Ward* ward = &w.spell_guard;
  std::int8_t* level = &w.spell_level;
  if (action.kind == 23) {
    ward = &w.breath_guard;
    level = &w.breath_level;
  } else if (action.kind == 50) {
    ward = &w.charm;
    level = &w.charm_level;
  }
  const std::int32_t step = std::clamp<std::int32_t>(action.step, -2, 2);
  const bool raising = action.step >= 0;
  const std::int32_t old = *level;
  // Levels run from −2 to 2, and a guard already at the end it is pushed towards cannot move. From
  // level 1 a step of 2 sums to 3 and is stored as 2.
  const bool movable = raising ? old < 2 : old >= -1;
  const std::int32_t sum = old + step;
  const std::int32_t clamped = std::clamp(sum, -2, 2);
  const bool moves = movable && alive && landed;
  if (moves) {
    *level = static_cast<std::int8_t>(clamped);
    // Level 0 means no guard: a step of −1 from level 1 switches the ward off with 0 turns, while
    // levels on either side of 0 keep it on.
    const bool on = sum != 0;
    *ward = Ward{on, static_cast<std::uint8_t>(on ? (action.kind == 50 ? 6 : 5) : 0), 0};
    r.core.state.wards[t] = w;
  }
  std::vector<std::uint32_t> messages;
  if (action.kind == 22) {
    if (movable && alive) {
      if (!landed) {
        messages = {miss};
      } else if (sum == 0) {
        messages = {174};
      } else if (raising) {
        messages = {clamped == 2 ? 171U : 172U};
      } else {
        messages = {sum < -1 ? 175U : 173U};
      }
    } else {
      messages = {!raising && landed ? 31U : miss};
    }
  } else if (action.kind == 23) {
    if (moves) {
      std::uint32_t second = 431;
      // Breath guards report twice: the action's own message, then one for the new level, being
      // back at 0, lowered, at the top, or raised short of it.
      if (clamped != 0) second = !raising ? 430 : (clamped == 2 ? 432 : 433);
      messages = {success, second};
    } else {
      messages = {success, miss};
    }
  } else {
    messages = {moves ? (clamped >= 2 ? 247U : success) : miss};
  }
  say_all(r, messages, actor, t);
}

}  // namespace

// The bound is tested before the shift because shifting by the width of the type or more is
// undefined. Kind 0 is accepted apart from the mask.
bool status_kind(std::uint32_t kind) { return kind == 0 || (kind <= 56 && ((STATUS_KINDS >> kind) & 1U) != 0); }

// An action whose resisted field is not 1 lands without using a draw. For the others the chance
// comes from the foe's fixed value or from the party actor's stat.
bool lands(Rules& r, const Who& actor, const ActionRecord& action, const Who& target) {
  if (action.resisted != 1) return true;
  std::int64_t chance = 0;
  if (who::is_foe(actor)) {
    chance = action.foe_chance;
  } else {
    const Fighter* f = r.core.member(actor);
    const std::int64_t s = f == nullptr ? 0 : (action.power_stat == 2 ? f->mending : f->might);
    const std::int64_t lo = action.stat_low;
    const std::int64_t hi = action.stat_high;
    if (lo >= hi || lo >= s) {
      chance = action.chance;
    } else if (s < hi) {
      // Linear between the limits: chances 50 and 100, limits 100 and 200 and a stat of 150 add
      // 25, for a chance of 75.
      const float per = (static_cast<float>(action.chance_high) - static_cast<float>(action.chance)) /
                        static_cast<float>(hi - lo) * static_cast<float>(s - lo);
      chance = static_cast<std::int64_t>(action.chance) + trunc(per);
    } else {
      chance = action.chance_high;
    }
  }
  const float f = r.draws.fraction();
  float factor = 1.0F;
  if (action.resist_element >= 1 && action.resist_element <= 21 && !who::is_ally(target)) {
    factor = resist_factor(r.core, target, action.resist_element);
  }
  // The scaled chance is rounded to a whole percent and must exceed the draw. A chance of 75 with
  // a factor of 0.5 becomes 38, so a draw of 0.37 lands; a chance of 0 cannot land.
  return static_cast<float>(trunc(static_cast<float>(chance) * factor + 0.5F)) > f * 100.0F;
}

bool spell_lands(Rules& r, std::uint64_t foe, std::uint8_t trigger, const Who& actor) {
  if (!who::is_hero(actor) && !who::is_mate(actor)) return false;
  // Drawn before the foe's state is examined, so a foe that is already watched, calm or asleep
  // still uses up this draw.
  const float f1 = r.draws.fraction();
  const Ailments a = ailments(r.core, who::foe(foe));
  const FoeBehaviour& b = behaviour_of(r.core, foe);
  if (a.watched || b.calm || a.lost || a.sleep || a.paralysis || a.confusion) return false;
  // The second slot is the fallback when the first does not match, which is why its trigger is
  // tested again on the next line.
  const auto* pair = b.rage_triggers[0].first == trigger ? &b.rage_triggers[0] : &b.rage_triggers[1];
  if (pair->first != trigger) return false;
  const std::int32_t p = std::clamp(trunc(f1 * 100.0F), 0, 255);
  if (p >= pair->second) return false;
  const float f2 = r.draws.fraction();
  const auto [lo, hi] = b.rage_turns;
  const std::int64_t span = std::max<std::int64_t>(static_cast<std::int64_t>(hi) - lo, 0);
  // Spreads the draw evenly over lo to hi, both included. With 2 and 4 the span is 2, and a draw
  // of 0.5 gives 1.5, cut to 1, so 3 turns. The min below covers a draw of 1.
  const float product = static_cast<float>(span + 1) * f2;
  const std::int64_t pick = product > 0.0F ? core::saturating_cast<std::int64_t>(product) : 0;
  const std::int64_t turns = lo + std::min(pick, span);
  if (turns == 0) return false;
  Ailments& st = r.core.state.status[who::foe(foe)];
  // Must be stored before raise_rage_event, which returns at once for an unwatched foe and reads
  // the watcher from here.
  st.watched = std::pair{static_cast<std::uint8_t>(std::clamp<std::int64_t>(turns, 0, 255)), actor};
  st.spotlit = false;
  raise_rage_event(r, foe);
  return true;
}

bool cast_status(Rules& r, const Who& actor, const ActionRecord& action, const std::optional<Target>& aim,
                 const HpMap& hp, const GoneFlags& foe_gone) {
  if (!status_kind(action.kind)) return false;
  const auto number = static_cast<std::int32_t>(action.number);
  if (action.kind == 0) {
    queue_effect(r, number, actor, {{actor, ORDINARY_TARGET}});
    return true;
  }
  const std::vector<Who> targets = status_targets(r, actor, action, aim, hp, foe_gone);
  std::vector<std::pair<Who, std::uint8_t>> coded;
  for (const Who& t : targets) coded.emplace_back(t, ORDINARY_TARGET);
  queue_effect(r, number, actor, std::move(coded));

  if (action.kind == 51) {
    bool provoked = false;
    for (const Who& t : targets) {
      if (!who::is_foe(t)) continue;
      const std::uint64_t i = who::index_of(t);
      Ailments& a = r.core.state.status[t];
      if (a.watched) {
        // A foe already watching keeps its remaining turns and just changes its watcher. That
        // comes before the rage event, which records the watcher, and the spotlight comes after it
        // because the event clears that flag.
        a.watched->second = actor;
        raise_rage_event(r, i);
        r.core.state.status[t].spotlit = true;
        provoked = true;
      } else if (spell_lands(r, i, 18, actor)) {
        r.core.state.status[t].spotlit = true;
        provoked = true;
      }
    }
    if (!provoked) no_effect(r);
    return true;
  }
  if (action.kind == 56) {
    for (const Who& t : targets) {
      if (who::is_foe(t)) spell_lands(r, who::index_of(t), 17, actor);
    }
    return true;
  }

  for (const Who& t : targets) {
    const bool foe = who::is_foe(t);
    bool alive = false;
    if (foe) {
      alive = !gone(foe_gone, who::index_of(t));
    } else if (const auto it = hp.find(t); it != hp.end()) {
      alive = it->second > 0;
    }
    // Rolled even for a target that is not alive, so a resisted action uses one draw per target
    // whatever their state.
    const bool landed = lands(r, actor, action, t);
    std::uint32_t success = foe ? action.foe_message : action.party_message;
    std::uint32_t miss = foe ? action.foe_miss_message : action.party_miss_message;
    const bool fails = !alive || !landed;
    const std::uint8_t turns = ward_turns(action.kind);
    switch (action.kind) {
      case 16: {
        if (fails) {
          say(r, miss, actor, t);
        } else if (wards_of(r.core, t).fizzle.on) {
          say(r, foe ? 26 : 25, actor, t);
        } else {
          r.core.state.wards[t].fizzle = Ward{true, turns, 0};
          say(r, success, actor, t);
        }
        break;
      }
      case 19: {
        const auto kind = static_cast<std::uint8_t>(std::clamp<std::int32_t>(action.step, 0, 7));
        const Wards w = wards_of(r.core, t);
        // Repeating the dazzle a target already has swaps both messages, for kind 2 to 320 and
        // 321. The ward is still renewed below if the action lands.
        if (w.dazzle.on && w.dazzle_kind == kind) {
          static constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 4> AGAIN{
              {{38, 39}, {320, 321}, {294, 311}, {317, 319}}};
          if (kind >= 1 && kind <= 4) std::tie(success, miss) = AGAIN[kind - 1U];
        }
        if (fails) {
          say(r, miss, actor, t);
        } else {
          Wards& stored = r.core.state.wards[t];
          stored.dazzle = Ward{true, turns, 0};
          stored.dazzle_kind = kind;
          say(r, success, actor, t);
        }
        break;
      }
      case 31:
      case 32: {
        if (fails) {
          say(r, miss, actor, t);
        } else {
          Wards& stored = r.core.state.wards[t];
          (action.kind == 31 ? stored.reflect : stored.reverse) = Ward{true, turns, 0};
          say(r, success, actor, t);
        }
        break;
      }
      case 22:
      case 23:
      case 50: guard_step(r, actor, action, t, alive, landed, success, miss); break;
      case 49: {
        if (fails) {
          say(r, miss, actor, t);
        } else {
          r.core.state.tension.erase(t);
          r.core.state.buffs.erase(t);
          if (const auto it = r.core.state.wards.find(t); it != r.core.state.wards.end()) {
            // Starting from a fresh Wards drops the guards and their levels together with the
            // other wards; the dazzle and its kind are the part carried over.
            Wards kept;
            kept.dazzle = it->second.dazzle;
            kept.dazzle_kind = it->second.dazzle_kind;
            it->second = kept;
          }
          say(r, success, actor, t);
        }
        break;
      }
      default: {  // 53, calm
        std::vector<std::uint32_t> messages;
        if (!fails) {
          if (const auto it = r.core.state.tension.find(t); it != r.core.state.tension.end()) {
            // The clamp keeps the message index within 0 to 3. Tension 3 says the third message
            // and is stored as 2, while tension 1 removes the entry, so no 0 is stored.
            const std::uint8_t old = std::clamp<std::uint8_t>(it->second, 1, 4);
            messages.push_back(TENSION_CALM_MESSAGES[old - 1U]);
            if (old <= 1) {
              r.core.state.tension.erase(it);
            } else {
              it->second = static_cast<std::uint8_t>(old - 1);
            }
          }
        }
        // Stands outside the landing test, so a watched target is released even when the roll
        // failed. The miss message is used when neither tension nor watching changed.
        if (const auto it = r.core.state.status.find(t); it != r.core.state.status.end() && it->second.watched) {
          it->second.watched.reset();
          messages.push_back(356);
          if (action.number == 198 && !who::is_foe(actor)) tally(r.core.calms);
        }
        if (messages.empty()) messages.push_back(miss);
        say_all(r, messages, actor, t);
        break;
      }
    }
  }
  return true;
}

}  // namespace lumo::battle
