/*
 * Carries out three group actions of the foes, each of which looks up its action record, chooses
 * targets, queues one effect for them and then changes tension or hit points target by target. The
 * hit points and gone flags passed in are the turn's working values: the revive and restore
 * rallies write to them and push matching events, while the tension rally only reads them. Both
 * ways of bringing a foe back go through `revive_foe`. Draws come from the shared source in a
 * fixed order, so moving or adding one changes every later result.
 */
#include "runtime/battle/rules/rallies.hpp"

#include <algorithm>
#include <vector>

#include "core/checked.hpp"
#include "runtime/battle/rules/conditions.hpp"
#include "runtime/battle/rules/effects.hpp"
#include "runtime/battle/rules/foe_steps.hpp"

namespace lumo::battle {

namespace {

bool living(const FoeHp& foe_hp, const GoneFlags& foe_gone, std::size_t i) {
  return !gone(foe_gone, i) && i < foe_hp.size() && foe_hp[i] > 0;
}

// Unlike `living`, this ignores the gone flag. A foe flagged gone with hit points above 0 is
// neither living nor fallen, so no rally brings it back.
bool fallen(const FoeHp& foe_hp, std::size_t i) { return i < foe_hp.size() && foe_hp[i] <= 0; }

// Needs n of at least 1, because n - 1 wraps around at 0; callers test for an empty list first.
// The clamp matters for a fraction of exactly 1.0: with n = 3 the product is 3, one past the end,
// and becomes 2.
std::size_t pick(Draws& draws, std::size_t n) {
  const float f = draws.fraction();
  return std::min(core::saturating_cast<std::size_t>(static_cast<float>(n) * f), n - 1);
}

std::int32_t max_hp(const BattleCore& core, std::size_t i) {
  return i < core.state.foes.size() ? core.state.foes[i].max_hp : 0;
}

}  // namespace

bool tension_can_rise(const BattleCore& core, std::uint64_t foe, bool alive) {
  if (!alive) return false;
  const Who self = who::foe(foe);
  const Ailments a = ailments(core, self);
  if (a.lost || a.sleep || tension_of(core, self) == TOP_TENSION) return false;
  return !a.paralysis;
}

// Both lists must reach the foe, otherwise nothing changes and no event is queued. Erasing the
// tension and status entries puts the foe back to having none, rather than to what it had when it
// fell.
void revive_foe(Rules& r, std::uint64_t foe, std::int32_t hp, FoeHp& foe_hp, GoneFlags& foe_gone) {
  if (foe >= foe_hp.size() || foe >= foe_gone.size()) return;
  const Who self = who::foe(foe);
  foe_hp[foe] = hp;
  foe_gone[foe] = 0;
  r.core.state.tension.erase(self);
  r.core.state.status.erase(self);
  push(r, ev::Hp{self, hp});
  push(r, ev::NewFoe{foe});
}

bool rally_tension(Rules& r, std::uint64_t foe, std::uint16_t action, const FoeHp& foe_hp, const GoneFlags& foe_gone) {
  const ActionRecord* found = action_record(r.core, action);
  if (found == nullptr) return false;
  const ActionRecord record = *found;
  const Who self = who::foe(foe);
  std::vector<std::size_t> targets;
  std::optional<Who> other;
  // Reach 3 and 4 take every living foe, the actor included, and reach 1 the actor alone. Any
  // other reach draws one foe other than the actor, and only that one is named in the message.
  if (record.reach == 3 || record.reach == 4) {
    for (std::size_t i = 0; i < foe_hp.size(); ++i) {
      if (living(foe_hp, foe_gone, i)) targets.push_back(i);
    }
  } else if (record.reach == 1) {
    targets.push_back(foe);
  } else {
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < r.core.state.foes.size(); ++i) {
      // A candidate needs hit points both in the battle state and in the turn's working list.
      if (i == foe || r.core.state.foes[i].hp < 1 || !living(foe_hp, foe_gone, i)) continue;
      const Ailments a = ailments(r.core, who::foe(i));
      if (a.lost || a.sleep || a.paralysis || a.confusion || tension_of(r.core, who::foe(i)) >= TOP_TENSION) continue;
      candidates.push_back(i);
    }
    // The draw is made only when there is a candidate, so a rally that fails here uses up no
    // chance.
    if (!candidates.empty()) {
      targets.push_back(candidates[pick(r.draws, candidates.size())]);
      other = who::foe(targets.back());
    }
  }
  if (targets.empty()) return false;
  say_named(r, record.message, self, other, record.name);
  std::vector<std::pair<Who, std::uint8_t>> coded;
  for (std::size_t i : targets) coded.emplace_back(who::foe(i), ORDINARY_TARGET);
  queue_effect(r, static_cast<std::int32_t>(record.effect), self, std::move(coded));
  const std::int32_t k = std::max<std::int32_t>(record.tension, 0);
  for (std::size_t i : targets) {
    const Who t = who::foe(i);
    const std::int32_t m = tension_of(r.core, t);
    const bool can = tension_can_rise(r.core, i, living(foe_hp, foe_gone, i));
    // The stepped effect climbs through each level up to k, without draws. From 1 with k = 4 it
    // sets 2, then 3, then the top; from 3 the loop is empty and only the top is set. A target
    // already at k or above, or unable to rise, is passed over silently.
    if (record.effect == STEPPED_TENSION_EFFECT) {
      if (m < k && can) {
        say(r, 338, t);
        for (std::int32_t level = m + 1; level <= std::min(k, 3); ++level) {
          set_tension(r, t, static_cast<std::uint8_t>(level));
        }
        if (k > 3) set_tension(r, t, TOP_TENSION);
      }
      continue;
    }
    if (!can) {
      say(r, record.second_message, self, t);
      continue;
    }
    // The steps never exceed the room left below 4, and there is at least one even when k is 0.
    // With k = 2, a target at 1 gets two steps and a target at 3 gets one.
    const std::int32_t steps = std::max(std::min(k, 4 - m), 1);
    bool stopped = false;
    for (std::int32_t s = 0; s < steps; ++s) {
      const std::uint8_t p = tension_of(r.core, t);
      // Only the step from 3 to the top is drawn, at even odds. From 2 with k = 2, the first step
      // reaches 3; a second draw of 0.7 then stops there, and the no-effect line follows although
      // the first step stays.
      if (p >= TOP_TENSION || (p == 3 && !(r.draws.fraction() < 0.5F))) {
        stopped = true;
        break;
      }
      set_tension(r, t, p == 3 ? TOP_TENSION : static_cast<std::uint8_t>(p + 1));
    }
    if (stopped) no_effect(r);
  }
  return true;
}

void rally_revive(Rules& r, std::uint64_t foe, std::uint16_t action, FoeHp& foe_hp, GoneFlags& foe_gone) {
  const ActionRecord* found = action_record(r.core, action);
  if (found == nullptr) return;
  const ActionRecord record = *found;
  const Who self = who::foe(foe);
  say(r, record.message, self);
  std::vector<std::size_t> down;
  for (std::size_t i = 0; i < foe_hp.size(); ++i) {
    if (fallen(foe_hp, i)) down.push_back(i);
  }
  if (down.empty()) {
    say(r, record.third_message);
    return;
  }
  const std::size_t chosen = down[pick(r.draws, down.size())];
  const Who t = who::foe(chosen);
  // The effect is queued before the chance is tested, so it also plays when the revival fails.
  queue_effect(r, static_cast<std::int32_t>(record.effect), self, {{t, TRANSFER_RECEIVER}});
  // A chance of 0 means no test: the revival succeeds and nothing is drawn. With a chance of 60, a
  // draw of 59.9 succeeds and 60.0 fails.
  if (record.chance != 0) {
    // A chance of 100 or more always succeeds, also on a drawn fraction of exactly 1.0.
    const float p = r.draws.percent();
    if (record.chance < 100 && p >= static_cast<float>(record.chance)) {
      say(r, 33, std::nullopt, t);
      return;
    }
  }
  // Effects 38, 39 and 84 bring the foe back with half its maximum, the others with all of it: 80
  // gives 40 or 80.
  const float f = record.effect == 38 || record.effect == 39 || record.effect == 84 ? 0.5F : 1.0F;
  std::int32_t hp = core::saturating_cast<std::int32_t>(static_cast<float>(max_hp(r.core, chosen)) * f);
  // Keeps the revived foe at 1 hit point or more; at 0 it would still count as fallen. This also
  // covers a foe beyond the state's list, whose maximum reads as 0.
  if (hp < 2) hp = 1;
  revive_foe(r, chosen, hp, foe_hp, foe_gone);
  say(r, record.second_message, std::nullopt, t);
}

void rally_restore(Rules& r, std::uint64_t foe, std::uint16_t action, FoeHp& foe_hp, GoneFlags& foe_gone) {
  const ActionRecord* found = action_record(r.core, action);
  if (found == nullptr) return;
  const ActionRecord record = *found;
  const Who self = who::foe(foe);
  say(r, record.message, self);
  std::size_t alive = 0;
  std::size_t present = 0;
  for (std::size_t i = 0; i < foe_hp.size(); ++i) {
    if (living(foe_hp, foe_gone, i)) ++alive;
    // Counts living and fallen foes, leaving out those that are gone with hit points remaining.
    if (!(gone(foe_gone, i) && foe_hp[i] > 0)) ++present;
  }
  const std::size_t n = std::min<std::size_t>(present, 5);
  std::vector<std::size_t> targets;
  // With five present and two living, 5 - 4 leaves one place for a fallen foe. With three living,
  // 5 is below 6, so there are no targets at all and the living are not healed either.
  if (n >= 2 * alive) {
    // Each living foe keeps a second place for itself: n − 2 × living fallen foes may come back.
    std::size_t places = n - 2 * alive;
    // Places go in index order, so the lowest-numbered fallen foes come back first.
    for (std::size_t i = 0; i < foe_hp.size() && targets.size() < 5; ++i) {
      if (living(foe_hp, foe_gone, i)) {
        targets.push_back(i);
      } else if (fallen(foe_hp, i) && places > 0) {
        targets.push_back(i);
        --places;
      }
    }
  }
  if (targets.empty()) {
    no_effect(r);
    return;
  }
  std::vector<std::pair<Who, std::uint8_t>> coded;
  for (std::size_t i : targets) coded.emplace_back(who::foe(i), TRANSFER_RECEIVER);
  queue_effect(r, static_cast<std::int32_t>(record.effect), self, std::move(coded));
  for (std::size_t i : targets) {
    const Who t = who::foe(i);
    const std::int32_t max = max_hp(r.core, i);
    // A fallen target returns at its full maximum, a wounded one is filled up with an hit point
    // event, and an unhurt one only gets a message.
    if (fallen(foe_hp, i)) {
      revive_foe(r, i, max, foe_hp, foe_gone);
      say(r, 32, std::nullopt, t);
    } else if (foe_hp[i] < max) {
      foe_hp[i] = max;
      push(r, ev::Hp{t, max});
      say(r, 22, std::nullopt, t);
    } else {
      say(r, 31, std::nullopt, t);
    }
  }
}

}  // namespace lumo::battle
