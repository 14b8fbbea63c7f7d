/*
 * Chooses the order a party fighter gives itself, resting on a rough damage forecast.
 * `tactic_order` gathers the spells and moves the fighter can pay for, estimates how long the
 * fight will last, then tries healing, cures, a ready coup, support and damage, in that order, and
 * returns at the first stage that yields an order. Hit points come from the maps passed in, while
 * attack, defence, buffs and ailments come from the `BattleCore`, so both must describe the same
 * moment. The one draw made here belongs to the Mixed support stage.
 */
#include "runtime/battle/rules/tactics.hpp"

#include <algorithm>
#include <cmath>
#include <compare>

#include "core/checked.hpp"
#include "runtime/battle/rules/conditions.hpp"
#include "runtime/battle/rules/host.hpp"
#include "runtime/battle/rules/lists.hpp"
#include "runtime/battle/rules/party_actions.hpp"

namespace lumo::battle {

namespace {

std::int32_t trunc(float x) { return core::saturating_cast<std::int32_t>(x); }

// `record` points into the `spells` or `moves` vector of `tactic_order`, so neither may grow once
// a candidate has been taken. `spell` makes `with` build a SPELL order instead of an ABILITY one.
struct Candidate {
  const ActionRecord* record = nullptr;
  bool spell = false;
};

std::int32_t max_hp_of(const BattleCore& core, const Who& who) {
  if (const Fighter* f = core.member(who)) return f->max_hp;
  if (who::is_ally(who) && core.ally) return core.ally->max_hp;
  return 0;
}

std::int32_t hp_in(const HpMap& hp, const Who& who) {
  const auto it = hp.find(who);
  return it == hp.end() ? 0 : it->second;
}

float hp_share(const BattleCore& core, const HpMap& hp, const Who& who) {
  return static_cast<float>(hp_in(hp, who)) / static_cast<float>(std::max(max_hp_of(core, who), 1));
}

std::int32_t effective_attack(const BattleCore& core, const Who& who) {
  std::int32_t attack = 0;
  if (const Fighter* f = core.member(who)) attack = f->attack;
  if (who::is_ally(who) && core.ally) attack = core.ally->attack;
  return buffed(attack, buff::ATTACK, buff_level(core, who, buff::ATTACK));
}

std::int32_t foe_defence(const BattleCore& core, std::uint64_t foe) {
  const std::int32_t defence = foe < core.state.foes.size() ? core.state.foes[foe].fighter.defense : 0;
  return buffed(defence, buff::DEFENCE, buff_level(core, who::foe(foe), buff::DEFENCE));
}

std::int32_t foe_max_hp(const BattleCore& core, std::uint64_t foe) {
  return foe < core.state.foes.size() ? core.state.foes[foe].max_hp : 0;
}

// The action's amount by the stat: its low end, its high end, or between them.
std::int32_t stat_amount(const ActionRecord& a, std::int32_t stat) {
  // Between the limits the amount rises in a straight line: with amounts 30 to 80 over stats 100
  // to 200, a stat of 150 gives 30 + trunc(0.5 * 50) = 55. A `power_stat` of 0 ignores the stat.
  if (a.power_stat == 0 || stat <= a.stat_low) return a.amount;
  if (stat >= a.stat_high) return a.amount_high;
  const std::int64_t span = std::max<std::int64_t>(static_cast<std::int64_t>(a.stat_high) - a.stat_low, 1);
  const float per = static_cast<float>(static_cast<std::int64_t>(a.amount_high) - a.amount) / static_cast<float>(span);
  return core::saturating_cast<std::int32_t>(
      static_cast<std::int64_t>(a.amount) +
      trunc(per * static_cast<float>(static_cast<std::int64_t>(stat) - a.stat_low)));
}

Target friend_target(const Who& who) { return Target{std::in_place_index<target::FRIEND>, who}; }
Target foe_target(std::uint64_t foe) { return Target{std::in_place_index<target::FOE>, foe}; }
// The group of foe `foe`, named as every order names a group: by its species.
Target group_target(const BattleCore& core, std::uint64_t foe) {
  return Target{std::in_place_index<target::FOES>,
                foe < core.state.foes.size() ? core.state.foes[foe].species : std::uint32_t{0}};
}
Target every_foe() { return Target{std::in_place_index<target::FOES>, std::nullopt}; }

Order with(const Candidate& c, Target aim) {
  const ActionOrder a{c.record->number, std::move(aim)};
  return c.spell ? Order{std::in_place_index<order::SPELL>, a} : Order{std::in_place_index<order::ABILITY>, a};
}

// The aim of an action toward foes (at `foe`) or toward the party.
Target aim_of(const BattleCore& core, const ActionRecord& a, bool toward_foes, const Who& self, std::uint64_t foe) {
  // `foe` matters only for reach 2 and 4 toward foes. On the party's side reach 4 and the default
  // both become the whole party, and reach 1 is the fighter itself whatever `toward_foes` says.
  switch (a.reach) {
    case 1: return Target{MyselfTarget{}};
    case 2: return toward_foes ? foe_target(foe) : friend_target(self);
    case 4: return toward_foes ? group_target(core, foe) : Target{FriendsTarget{}};
    default: return toward_foes ? every_foe() : Target{FriendsTarget{}};
  }
}

}  // namespace

// The clamp comes before the cast because the result indexes the six entries of `HEAL_THRESHOLDS`;
// a byte of 9 becomes 5.
Tactic tactic_from_byte(std::uint8_t byte) { return static_cast<Tactic>(std::min<std::uint8_t>(byte, 5)); }
std::uint8_t tactic_byte(Tactic tactic) { return static_cast<std::uint8_t>(tactic); }

Tactic tactic_of(const BattleCore& core, const Who& who) {
  if (!who::is_mate(who)) return Tactic::FollowOrders;
  const std::uint64_t slot = who::index_of(who) + 1;
  return slot < core.tactics.size() ? tactic_from_byte(core.tactics[slot]) : Tactic::FollowOrders;
}

// Returns copies of the records and leaves out numbers that have none. Neither cost nor gear is
// checked here; `tactic_order` filters the list by both. A fighter that `core.member` does not
// find gets an empty list.
std::vector<ActionRecord> blows(Rules& r, const Who& who) {
  const BattleCore& core = r.core;
  std::vector<ActionRecord> out;
  const Fighter* f = core.member(who);
  if (f == nullptr) return out;
  if (core.state.ready.contains(who)) {
    if (const ActionRecord* own = action_record(core, coup_of(f->vocation))) out.push_back(*own);
  }
  std::vector<Who> members;
  for (const Who& w : core.party()) {
    if (!who::is_ally(w)) members.push_back(w);
  }
  // Unity coups need at least four party members besides the ally, each of them in `ready`; the
  // ally neither counts nor blocks them.
  const bool all_ready = members.size() >= 4 && std::all_of(members.begin(), members.end(),
                                                            [&](const Who& w) { return core.state.ready.contains(w); });
  if (all_ready) {
    std::array<bool, 13> marked{};
    for (const Who& w : members) {
      if (const Fighter* m = core.member(w)) marked[std::min<std::size_t>(m->vocation, 12)] = true;
    }
    const bool swap_known = std::all_of(SWAP_SPECIES.begin(), SWAP_SPECIES.end(), [&](std::uint32_t species) {
      const bool present = std::any_of(core.state.foes.begin(), core.state.foes.end(),
                                       [&](const Foe& foe) { return foe.species == species; });
      return present || host_of(r).foe_profile(species).has_value();
    });
    std::vector<std::uint32_t> unity;
    // Walks the vocations in ascending order, not the party's, and adds a coup once however many
    // share it: vocations 0, 1, 4 and 7 give 517 and 523.
    for (std::size_t v = 0; v < marked.size(); ++v) {
      const std::uint32_t u = UNITY_COUP_OF_VOCATION[v];
      if (!marked[v] || std::find(unity.begin(), unity.end(), u) != unity.end()) continue;
      if (u == 522 && !swap_known) continue;
      unity.push_back(u);
    }
    for (std::uint32_t u : unity) {
      if (const ActionRecord* a = action_record(core, u)) out.push_back(*a);
    }
  }
  if (const auto it = core.abilities.find(who); it != core.abilities.end()) {
    std::vector<std::uint32_t> learned = it->second;
    std::stable_sort(learned.begin(), learned.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return ability_order_less(core, a, b); });
    for (std::uint32_t n : learned) {
      if (const ActionRecord* a = action_record(core, n)) out.push_back(*a);
    }
  }
  return out;
}

// The plain blow is half of what attack leaves over half the defence, never below 0: attack 100
// against defence 60 gives (100 - 30) * 0.5 = 35. Two hits make 70, and a resistance of 50 brings
// that back to 35.
float damage_estimate(const BattleCore& core, const Who& attacker, const ActionRecord* action, std::uint64_t foe) {
  const float d = static_cast<float>(foe_defence(core, foe)) * 0.5F;
  const auto a = static_cast<float>(effective_attack(core, attacker));
  const float base = a - d > 0.0F ? (a - d) * 0.5F : 0.0F;
  float estimate = base;
  if (action != nullptr) {
    if (action->power_stat == 1) {
      const Fighter* f = core.member(attacker);
      estimate = static_cast<float>(stat_amount(*action, f != nullptr ? f->might : 0));
    } else {
      estimate = base * static_cast<float>(action->hits == 0 ? 1 : action->hits);
    }
    // Elements count from 1 while `resist` counts from 0; a value outside 1 to 22 leaves the
    // estimate unscaled.
    if (action->element >= 1 && action->element <= 22) {
      estimate *= static_cast<float>(behaviour_of(core, foe).resist[action->element - 1]) / 100.0F;
    }
  }
  return estimate;
}

float damage_share(const BattleCore& core, const std::vector<std::uint64_t>& targets, const Who& attacker,
                   const ActionRecord* action, const FoeHp& foe_hp) {
  float sum = 0.0F;
  for (std::uint64_t foe : targets) {
    const float hp = foe < foe_hp.size() ? static_cast<float>(foe_hp[foe]) : 0.0F;
    // Damage is capped at what the foe has left, so excess earns nothing: an estimate of 50 on a
    // foe with 20 of 80 adds 20 * 100 / 80 = 25.
    sum += std::min(damage_estimate(core, attacker, action, foe), hp) * 100.0F /
           static_cast<float>(std::max(foe_max_hp(core, foe), 1));
  }
  return sum;
}

std::uint64_t weakest_foe(const BattleCore& core, const FoeHp& foe_hp, const GoneFlags& foe_gone) {
  std::optional<std::uint64_t> best;
  float lowest = 0.0F;
  for (std::uint64_t foe : standing_foes(foe_gone)) {
    const float hp = foe < foe_hp.size() ? static_cast<float>(foe_hp[foe]) : 0.0F;
    // Shares are compared, not raw hit points: a foe at 30 of 300 is weaker than one at 20 of 40.
    const float share = hp / static_cast<float>(std::max(foe_max_hp(core, foe), 1));
    if (!best || std::strong_order(share, lowest) == std::strong_ordering::less) {
      best = foe;
      lowest = share;
    }
  }
  return best.value_or(0);
}

std::vector<std::uint64_t> standing_group(const BattleCore& core, const GoneFlags& foe_gone, std::uint64_t foe) {
  std::vector<std::uint64_t> out;
  const std::uint32_t group = behaviour_of(core, foe).group;
  for (std::uint64_t i : standing_foes(foe_gone)) {
    if (behaviour_of(core, i).group == group) out.push_back(i);
  }
  return out;
}

Order tactic_order(Rules& r, const Who& fighter, Tactic tactic, const HpMap& hp, const FoeHp& foe_hp,
                   const GoneFlags& foe_gone) {
  const BattleCore& core = r.core;
  const std::vector<std::uint64_t> foes = standing_foes(foe_gone);
  // Must come first: the code below takes `foes.front()` and dereferences `best`, and both need a
  // standing foe.
  if (foes.empty()) return Order{std::in_place_index<order::DEFEND>};
  const Fighter* self = core.member(fighter);
  const std::int32_t mp = self != nullptr ? self->mp : 0;
  const auto affordable = [&](const ActionRecord& a) {
    return static_cast<std::int64_t>(a.mp) <= mp && (tactic != Tactic::NoMagic || a.mp == 0);
  };
  std::vector<ActionRecord> spells;
  if (self != nullptr) {
    for (std::uint32_t n : self->spells) {
      if (const ActionRecord* a = action_record(core, n); a != nullptr && affordable(*a)) spells.push_back(*a);
    }
  }
  // Its coups and abilities, but those its gear does not allow now.
  std::vector<ActionRecord> moves;
  for (const ActionRecord& a : blows(r, fighter)) {
    if (affordable(a) && host_of(r).usable(fighter, a.number)) moves.push_back(a);
  }
  // Spells go in before moves, so on equal cost a spell wins below, where a heal is replaced only
  // by a strictly cheaper one.
  std::vector<Candidate> heals;
  for (const ActionRecord& a : spells) {
    if (a.kind == 2) heals.push_back({&a, true});
  }
  for (const ActionRecord& a : moves) {
    if (a.kind == 2) heals.push_back({&a, false});
  }

  // The turns the party needs to defeat the standing foes.
  std::vector<Who> fighters;
  for (const Who& w : core.party()) {
    if (hp_in(hp, w) >= 1) fighters.push_back(w);
  }
  float turns_sum = 0.0F;
  // Forecasts plain attacks only. A foe with 100 hit points and defence 40 against one fighter of
  // attack 60 loses 0.9375 * 20 + 0.5 = 19.25 a turn, about 5.2 turns. The 0.5 keeps the divisor
  // above 0 when nobody can hurt the foe.
  for (std::uint64_t foe : foes) {
    const float h = static_cast<float>(foe_defence(core, foe)) * 0.5F;
    float per_turn = 0.5F;
    if (!fighters.empty()) {
      float total = 0.0F;
      for (const Who& w : fighters) {
        total += std::max((static_cast<float>(effective_attack(core, w)) - h) * 0.5F, 0.0F);
      }
      per_turn = 0.9375F * total + 0.5F;
    }
    const float left = foe < foe_hp.size() ? static_cast<float>(foe_hp[foe]) : 0.0F;
    turns_sum += left / per_turn;
  }
  // The sum is rounded up and one is added, so 5.2 becomes 7. The `turns >= 2` tests below
  // therefore hold for a sum just above 0, and `turns >= 4` for one above 2.
  const std::uint32_t turns = core::saturating_cast<std::uint32_t>(std::ceil(turns_sum)) + 1U;
  const auto t = static_cast<std::size_t>(tactic);

  // Healing.
  std::vector<Who> hurt;
  for (const Who& w : core.party()) {
    // The threshold is inclusive, so under HealFirst a fighter at 60 of 100 counts as hurt. Fallen
    // ones are left out here and handled with the cures below.
    if (hp_in(hp, w) >= 1 && hp_share(core, hp, w) <= HEAL_THRESHOLDS[t]) hurt.push_back(w);
  }
  std::stable_sort(hurt.begin(), hurt.end(), [&](const Who& a, const Who& b) {
    return std::strong_order(hp_share(core, hp, a), hp_share(core, hp, b)) == std::strong_ordering::less;
  });
  if (!hurt.empty()) {
    const Who w = hurt.front();
    const std::int64_t missing = static_cast<std::int64_t>(max_hp_of(core, w)) - hp_in(hp, w);
    const std::int32_t mending = self != nullptr ? self->mending : 0;
    std::optional<Candidate> party_heal;
    std::optional<Candidate> single;
    std::optional<Candidate> enough;
    std::optional<Candidate> strongest;
    std::int32_t strongest_amount = 0;
    // Finds the cheapest heal for the party, the cheapest single heal that covers the loss, and
    // the strongest single one as a fallback. With 50 missing, a 60-point heal at cost 4 beats a
    // 90-point one at cost 8. Heals of reach 1 are never chosen.
    for (const Candidate& c : heals) {
      const std::int32_t estimate = stat_amount(*c.record, mending);
      if (c.record->reach != 1 && c.record->reach != 2) {
        if (!party_heal || c.record->mp < party_heal->record->mp) party_heal = c;
      }
      if (c.record->reach == 2) {
        if (estimate >= missing && (!enough || c.record->mp < enough->record->mp)) enough = c;
        if (!strongest || estimate >= strongest_amount) {
          strongest = c;
          strongest_amount = estimate;
        }
      }
    }
    single = enough ? enough : strongest;
    const std::optional<Candidate> chosen =
        hurt.size() == 1 ? (single ? single : party_heal) : (party_heal ? party_heal : single);
    if (chosen) {
      return with(*chosen, chosen->record->reach == 2 ? friend_target(w) : Target{FriendsTarget{}});
    }
    // A healing item from the fighter's own pocket.
    for (std::size_t i = 0; i < core.items.size(); ++i) {
      const BattleItem& item = core.items[i];
      if (item.owner != fighter || item.count == 0 || !item.heal || !item.heal->hp) continue;
      return Order{std::in_place_index<order::ITEM>, ItemOrder{i, w}};
    }
  }

  if (tactic != Tactic::Ruthless) {
    // Cures and revivals.
    for (const ActionRecord& a : spells) {
      // Spells form the outer loop, so the order of the fighter's spells outranks party order when
      // several members could be helped. Moves are not searched, and the ally is skipped.
      for (const Who& w : core.party()) {
        if (who::is_ally(w)) continue;
        const bool standing = hp_in(hp, w) >= 1;
        const Ailments ail = ailments(core, w);
        const bool helps = (a.kind == 18 && !standing) ||
                           (standing && ((a.kind == 7 && (ail.poison || ail.venom)) || (a.kind == 9 && ail.sleep) ||
                                         (a.kind == 20 && ail.paralysis)));
        if (helps) return with({&a, true}, a.reach == 2 ? friend_target(w) : Target{FriendsTarget{}});
      }
    }
    if (tactic == Tactic::HealFirst && hp_share(core, hp, fighter) <= 0.25F && heals.empty()) {
      return Order{std::in_place_index<order::DEFEND>};
    }
    const bool coup_time =
        (tactic == Tactic::Wise && turns >= 4) || (tactic == Tactic::Mixed && turns >= 2) || tactic == Tactic::NoMagic;
    if (coup_time && self != nullptr && core.state.ready.contains(fighter)) {
      const std::uint32_t coup = coup_of(self->vocation);
      // `moves` holds only what is affordable and usable, so a ready coup that fails either test
      // is not found and the later stages run.
      for (const ActionRecord& a : moves) {
        if (a.number != coup) continue;
        return with({&a, false}, aim_of(core, a, a.kind == 1, fighter, weakest_foe(core, foe_hp, foe_gone)));
      }
    }
  }

  const bool may_spend = tactic == Tactic::Ruthless || tactic == Tactic::FollowOrders ||
                         (tactic == Tactic::Wise && turns >= 4) || (tactic == Tactic::Mixed && turns >= 2);
  // The draw stands last so that `&&` makes it only for a Mixed fighter that may spend; moving it
  // forward would shift the draws that follow for the others.
  if (tactic == Tactic::Mixed && may_spend && r.draws.fraction() < 0.5F) {
    const std::uint64_t x0 = foes.front();
    // Kinds 3 to 5 map to buff kinds 0 to 2. A raise passes while the fighter's own level is below
    // 2, a lowering while the first foe's is -1 or higher, and kind 8 while that foe is awake.
    const auto passes = [&](const ActionRecord& a) {
      if (a.kind >= 3 && a.kind <= 5) {
        const std::size_t kind = a.kind - 3U;
        if (a.step > 0) return buff_level(core, fighter, kind) < 2;
        if (a.step < 0) return buff_level(core, who::foe(x0), kind) >= -1;
        return false;
      }
      return a.kind == 8 && !ailments(core, who::foe(x0)).sleep;
    };
    const auto support = [&](const Candidate& c) {
      const bool toward_foes = c.record->step < 0 || c.record->kind == 8;
      return with(c, aim_of(core, *c.record, toward_foes, fighter, x0));
    };
    for (const ActionRecord& a : spells) {
      if (passes(a)) return support({&a, true});
    }
    for (const ActionRecord& a : moves) {
      if (passes(a)) return support({&a, false});
    }
  }

  // The best damage: the plain attack first, then each candidate; only a strictly higher score replaces.
  std::vector<Candidate> damaging;
  for (const ActionRecord& a : spells) {
    if (a.kind == 1 && (may_spend || a.mp == 0)) damaging.push_back({&a, true});
  }
  for (const ActionRecord& a : moves) {
    if (a.kind == 1 && (may_spend || a.mp == 0)) damaging.push_back({&a, false});
  }
  std::optional<float> best;
  std::uint64_t best_foe = foes.front();
  std::optional<Candidate> best_action;
  for (std::uint64_t foe : foes) {
    const float score = damage_share(core, {foe}, fighter, nullptr, foe_hp);
    if (!best || score > *best) {
      best = score;
      best_foe = foe;
    }
  }
  for (const Candidate& c : damaging) {
    for (std::uint64_t foe : foes) {
      std::vector<std::uint64_t> targets{foe};
      if (c.record->reach == 3) targets = foes;
      if (c.record->reach == 4) targets = standing_group(core, foe_gone, foe);
      // Each point of cost takes 0.1 off the score, so an action costing 10 must forecast more
      // than one percentage point above a free rival to replace it.
      const float score =
          damage_share(core, targets, fighter, c.record, foe_hp) + static_cast<float>(c.record->mp) * -0.1F;
      if (score > *best) {
        best = score;
        best_foe = foe;
        best_action = c;
      }
    }
  }
  // Nothing is forecast to do harm, for instance when half the defence outweighs attack, so the
  // blow goes to the foe nearest defeat.
  if (!(*best > 0.0F)) return Order{std::in_place_index<order::ATTACK>, weakest_foe(core, foe_hp, foe_gone)};
  if (!best_action) return Order{std::in_place_index<order::ATTACK>, best_foe};
  return with(*best_action, aim_of(core, *best_action->record, true, fighter, best_foe));
}

}  // namespace lumo::battle
