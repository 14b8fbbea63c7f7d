/*
 * Chooses the action a foe takes in its turn and tells which fighters it may aim at. A slot comes
 * from a weighted draw or from the foe's turn count, then the six slots are tried in a fixed order
 * until one passes the usability test. That test applies a few rules of its own, turns the action
 * into a target mode and checks the mode's condition against the fighters still in play. The
 * battle core is only read, and the hit points of the running turn come from the caller's `Sides`.
 */
#include "runtime/battle/rules/foe_ai.hpp"

#include <algorithm>

#include "core/checked.hpp"
#include "runtime/battle/rules/ailment_turns.hpp"
#include "runtime/battle/rules/conditions.hpp"
#include "runtime/battle/rules/foe_steps.hpp"

namespace lumo::battle {

// Each row adds up to 256, which lets weighted_slot find a slot for every draw up to 255. Keep
// that sum when changing a weight.
std::array<std::uint16_t, 6> slot_weights(std::uint8_t pattern) {
  switch (pattern) {
    case 1: return {68, 58, 48, 38, 27, 17};
    case 2: return {210, 29, 10, 4, 2, 1};
    case 4: return {70, 70, 70, 16, 15, 15};
    default: return {43, 42, 43, 43, 42, 43};
  }
}

// Takes the first slot whose running total exceeds the draw. With pattern 2 the totals start 210,
// 239, 249, so a draw of 238 gives slot 1 and 239 gives slot 2.
std::size_t weighted_slot(std::uint8_t pattern, std::uint32_t a) {
  // A draw of exactly 1.0 gives 256, which no running total exceeds.
  a = std::min<std::uint32_t>(a, 255);
  const std::array<std::uint16_t, 6> weights = slot_weights(pattern);
  std::uint32_t total = 0;
  for (std::size_t slot = 0; slot < weights.size(); ++slot) {
    total += weights[slot];
    if (total > a) return slot;
  }
  // Not reached while the weights add up to 256; it keeps a valid index if a row falls short.
  return weights.size() - 1;
}

std::int32_t foe_mp(const BattleCore& core, std::uint64_t foe) {
  const auto it = core.state.foe_mp.find(foe);
  return it != core.state.foe_mp.end() ? it->second : behaviour_of(core, foe).mp;
}

std::uint16_t foe_action(Rules& r, std::uint64_t foe, const Sides& sides) {
  const FoeBehaviour& b = behaviour_of(r.core, foe);
  std::size_t slot = 0;
  if (b.pattern == 3) {
    // Turn counts 0 and 1 both give slot 0, and 7 starts the round again. Zero needs its own case
    // because the unsigned subtraction would wrap and give slot 3.
    const std::uint64_t turns = foe < r.core.state.foes.size() ? r.core.state.foes[foe].turns : 0;
    slot = turns == 0 ? 0 : static_cast<std::size_t>((turns - 1) % 6);
  } else {
    // Patterns other than 3 take exactly one draw here, however many slots are tried afterwards;
    // pattern 3 takes none.
    slot = weighted_slot(b.pattern, core::saturating_cast<std::uint32_t>(r.draws.fraction() * 256.0F));
  }
  // The chosen slot comes first, then the lower ones downwards, then the higher ones upwards: slot
  // 2 gives 2, 1, 0, 3, 4, 5.
  std::vector<std::size_t> order{slot};
  for (std::size_t s = slot; s-- > 0;) order.push_back(s);
  for (std::size_t s = slot + 1; s < 6; ++s) order.push_back(s);
  for (std::size_t s : order) {
    if (usable(r.core, foe, b.slots[s], sides)) return b.slots[s];
  }
  // The fallback is returned without a usability test, so a foe always has an action.
  return PLAIN_ATTACK;
}

// Mode 0 sets no condition in mode_allows. Styles other than 1 and 2 get it for every action, and
// so do actions without a record.
std::uint16_t foe_target_mode(const BattleCore& core, std::uint64_t foe, std::uint16_t action) {
  const std::uint8_t style = behaviour_of(core, foe).target_style;
  if (style != 1 && style != 2) return 0;
  if (action == PLAIN_ATTACK) return style == 1 ? 0 : 1;
  const ActionRecord* record = action_record(core, action);
  if (record == nullptr) return 0;
  // Style 1 reads the first entry and style 2 the second; the check above keeps the index in
  // range.
  const std::uint16_t mode = record->target_modes[style - 1U];
  return mode > 160 ? 0 : mode;
}

namespace {

std::vector<Who> living_party(const BattleCore& core, const HpMap& hp) {
  std::vector<Who> list;
  for (const Who& who : core.party()) {
    const auto it = hp.find(who);
    // A fighter without an entry in the map counts as not living.
    if (it != hp.end() && it->second >= 1) list.push_back(who);
  }
  return list;
}

std::vector<std::uint64_t> remaining(const Sides& sides) {
  std::vector<std::uint64_t> list;
  for (std::size_t i = 0; i < sides.foe_gone.size(); ++i) {
    if (sides.foe_gone[i] == 0) list.push_back(i);
  }
  return list;
}

// A foe outside the list reads as 0 hit points, the same as a fallen one.
std::int32_t hp_of_foe(const Sides& sides, std::uint64_t foe) {
  return foe < sides.foe_hp.size() ? sides.foe_hp[foe] : 0;
}

std::int32_t max_hp_of_foe(const BattleCore& core, std::uint64_t foe) {
  return foe < core.state.foes.size() ? core.state.foes[foe].max_hp : 0;
}

bool held(const Ailments& a) { return a.sleep || a.paralysis || a.confusion || a.lost; }

// The foe itself is counted when it is awake and not gone.
std::size_t awake_of_species(const BattleCore& core, std::uint64_t foe, const Sides& sides) {
  if (foe >= core.state.foes.size()) return 0;
  std::size_t n = 0;
  for (std::uint64_t i : remaining(sides)) {
    if (i < core.state.foes.size() && core.state.foes[i].species == core.state.foes[foe].species &&
        !ailments(core, who::foe(i)).sleep) {
      ++n;
    }
  }
  return n;
}

// A call of a kind-12 action brings its species only while the battle holds
// that species already, or holds a species none of whose foes is left in the turn.
bool call_allowed(const BattleCore& core, std::uint16_t action) {
  const ActionRecord* record = action_record(core, action);
  const std::optional<std::uint32_t> called = called_species(action);
  // Only calls of kind 12 with a known species are restricted; everything else passes.
  if (record == nullptr || record->kind != 12 || !called) return true;
  const auto& foes = core.state.foes;
  if (std::any_of(foes.begin(), foes.end(), [&](const Foe& f) { return f.species == *called; })) return true;
  return std::any_of(foes.begin(), foes.end(), [&](const Foe& f) {
    return std::none_of(foes.begin(), foes.end(), [&](const Foe& g) { return g.species == f.species && !g.out; });
  });
}

// Conditions on the party look at living fighters only, so with nobody living each `some_party`
// test fails.
bool mode_allows(const BattleCore& core, std::uint64_t foe, std::uint16_t action, std::uint16_t mode,
                 const Sides& sides) {
  const Who self = who::foe(foe);
  const std::vector<Who> party = living_party(core, sides.hp);
  const std::vector<std::uint64_t> foes = remaining(sides);
  const auto some_party = [&](auto&& test) { return std::any_of(party.begin(), party.end(), test); };
  const auto some_foe = [&](auto&& test) { return std::any_of(foes.begin(), foes.end(), test); };
  const std::int64_t hp = hp_of_foe(sides, foe);
  const std::int64_t max = max_hp_of_foe(core, foe);
  // A foe without a buff entry counts as below 2, and with no buffs recorded at all the condition
  // holds at once.
  const auto buff_below_2 = [&](std::size_t kind) {
    return core.state.buffs.empty() || some_foe([&](std::uint64_t i) {
             return !core.state.buffs.contains(who::foe(i)) || buff_level(core, who::foe(i), kind) < 2;
           });
  };
  switch (mode) {
    case 1: {
      const std::int64_t attack = attack_of(core, self);
      // Twice the attack is the defence at which `blow` yields nothing: attack 20 against defence
      // 40 leaves 20 - 40 * 0.5 = 0 when no buff applies.
      return !wards_of(core, self).dazzle.on &&
             some_party([&](const Who& w) { return defence_of(core, w) < 2 * attack; });
    }
    case 2:
    case 77:
    case 117: return !foe_target_list(core, foe, mode, sides.hp).empty();
    case 3:
    case 4: {
      const auto reflecting =
          std::count_if(party.begin(), party.end(), [&](const Who& w) { return wards_of(core, w).reflect.on; });
      // Fewer than a third of the living party may reflect: one of four passes (3 < 4), one of
      // three does not.
      return 3 * static_cast<std::size_t>(reflecting) < party.size();
    }
    // Holds at a third of the maximum or less: with 90 at most, 30 hit points pass and 31 do not.
    case 5: return max >= 3 * hp;
    case 6: return max >= 2 * hp;
    case 11:
      return some_foe(
          [&](std::uint64_t i) { return 2 * static_cast<std::int64_t>(hp_of_foe(sides, i)) < max_hp_of_foe(core, i); });
    case 16: {
      // Needs fewer than five foes standing and at least one without hit points. The second loop
      // looks at hit points alone, whether or not the foe is marked out.
      std::size_t standing = 0;
      bool fallen = false;
      for (std::size_t i = 0; i < core.state.foes.size(); ++i) {
        if (!core.state.foes[i].out && hp_of_foe(sides, i) > 0) ++standing;
      }
      for (std::size_t i = 0; i < core.state.foes.size(); ++i) {
        if (hp_of_foe(sides, i) <= 0) {
          fallen = true;
          break;
        }
      }
      return standing < 5 && fallen;
    }
    case 18:
    case 19: return buff_below_2(1);
    case 26: return buff_below_2(2);
    case 22:
    case 23:
    case 24:
    // True while someone in the party is above the lowest level, -2, and can still be lowered.
    case 25: return some_party([&](const Who& w) { return buff_level(core, w, 1) >= -1; });
    case 32: return some_party([&](const Who& w) { return buff_level(core, w, 2) >= -1; });
    case 40: return some_party([&](const Who& w) { return !ailments(core, w).confusion; });
    case 42:
    case 43:
    case 44:
    case 45:
    case 113:
    case 158: return some_party([&](const Who& w) { return !ailments(core, w).sleep; });
    case 54: return some_party([&](const Who& w) { return !wards_of(core, w).dazzle.on; });
    case 96: return tension_of(core, self) < 4;
    case 99:
      // Looks for another foe, alive and free to act, whose tension can still rise; the foe itself
      // does not count.
      return some_foe([&](std::uint64_t i) {
        return i != foe && hp_of_foe(sides, i) >= 1 && !held(ailments(core, who::foe(i))) &&
               tension_of(core, who::foe(i)) < 4;
      });
    case 112: {
      const std::int64_t own = static_cast<std::int64_t>(attack_of(core, self)) + defence_of(core, self);
      return side_strengths(core, sides).first >= 3 * own;
    }
    case 114:
      return some_party([&](const Who& w) {
        const Ailments a = ailments(core, w);
        return !a.poison && !a.venom;
      });
    case 116: {
      // Species 266 may call while up to seven foes remain, the others while up to four do.
      const bool big = foe < core.state.foes.size() && core.state.foes[foe].species == 266;
      return foes.size() < (big ? 8U : 5U) && call_allowed(core, action);
    }
    case 131: return tension_of(core, self) < 3;
    // Exactly eight awake foes of the species, this one included; more or fewer refuse the action.
    case 132: return awake_of_species(core, foe, sides) == 8;
    case 149:
      return some_foe([&](std::uint64_t i) { return hp_of_foe(sides, i) > 0 && tension_of(core, who::foe(i)) < 4; });
    case 150: return awake_of_species(core, foe, sides) == 3;
    default:
      // Modes 12 and 17 and those without a condition of their own.
      return true;
  }
}

}  // namespace

bool usable(const BattleCore& core, std::uint64_t foe, std::uint16_t action, const Sides& sides) {
  const Who self = who::foe(foe);
  const FoeBehaviour& b = behaviour_of(core, foe);
  if (action == PSYCHE_UP && tension_of(core, self) >= 4) return false;
  // A foe with a target style flees only from a party whose average strength is at least three
  // times its own: with attack 10 and defence 10 it needs 60, and 59 refuses. Style 0 skips this
  // test.
  if (action == FLEE && b.target_style != 0) {
    const std::int64_t own = static_cast<std::int64_t>(attack_of(core, self)) + defence_of(core, self);
    if (side_strengths(core, sides).first < 3 * own) return false;
  }
  const ActionRecord* record = action_record(core, action);
  if (record != nullptr && record->kind == 2) {
    const std::vector<std::uint64_t> foes = remaining(sides);
    // An action of kind 2 is refused while every remaining foe is at full hit points. It is also
    // refused when none remains, since all_of holds for an empty list.
    if (std::all_of(foes.begin(), foes.end(),
                    [&](std::uint64_t i) { return hp_of_foe(sides, i) >= max_hp_of_foe(core, i); })) {
      return false;
    }
  }
  // Only style 2 foes are held to the cost. Having exactly the cost is enough, and UNLIMITED_MP
  // pays for anything.
  if (record != nullptr && b.target_style == 2 && record->mp >= 1) {
    const std::int32_t mp = foe_mp(core, foe);
    if (mp != UNLIMITED_MP && static_cast<std::int64_t>(mp) < record->mp) return false;
  }
  return mode_allows(core, foe, action, foe_target_mode(core, foe, action), sides);
}

std::vector<Who> foe_target_list(const BattleCore& core, std::uint64_t foe, std::uint16_t mode, const HpMap& hp) {
  std::vector<Who> list;
  const auto& watched = ailments(core, who::foe(foe)).watched;
  const auto it = watched ? hp.find(watched->second) : hp.end();
  // A watched fighter who is still alive becomes the only candidate; otherwise the whole living
  // party is considered.
  if (watched && it != hp.end() && it->second >= 1) {
    list.push_back(watched->second);
  } else {
    list = living_party(core, hp);
  }
  // The filter also applies to a watched fighter, so the list can end up empty. Modes 2, 77 and
  // 117 rely on that in mode_allows to refuse the action.
  std::erase_if(list, [&](const Who& w) {
    switch (mode) {
      case 117: {
        const Fighter* f = core.member(w);
        return f == nullptr || f->mp < 1;
      }
      case 77: return ailments(core, w).lost.has_value();
      case 2: return wards_of(core, w).reflect.on;
      default: return false;
    }
  });
  return list;
}

// The party is selected by the turn's hit points, the foes by the `out` flag of the state, so a
// foe at 0 hit points counts until it is marked out.
std::pair<std::int64_t, std::int64_t> side_strengths(const BattleCore& core, const Sides& sides) {
  std::int64_t party_sum = 0;
  std::int64_t party_n = 0;
  for (const Who& w : living_party(core, sides.hp)) {
    party_sum += static_cast<std::int64_t>(attack_of(core, w)) + defence_of(core, w);
    ++party_n;
  }
  std::int64_t foe_sum = 0;
  std::int64_t foe_n = 0;
  for (std::size_t i = 0; i < core.state.foes.size(); ++i) {
    if (core.state.foes[i].out) continue;
    foe_sum += static_cast<std::int64_t>(core.state.foes[i].fighter.attack) + core.state.foes[i].fighter.defense;
    ++foe_n;
  }
  // The count is tested before dividing, so an empty side gives 0. The averages drop their
  // fraction: 125 over 2 fighters gives 62.
  return {party_n == 0 ? 0 : party_sum / party_n, foe_n == 0 ? 0 : foe_sum / foe_n};
}

}  // namespace lumo::battle
