/*
 * Copies a running battle into a `BattleState` and puts such a state back. In the state, hero and
 * companions are named by their place in the party rather than by their battle name. `snapshot`
 * translates each reference with `to_position` and `restore` translates it back with
 * `from_position`, both over the list from `party_positions`. `restore` makes its refusals first,
 * then writes the foes, then the lists that refer to fighters, because the existence test looks at
 * the foes already in place.
 */
#include "runtime/battle/state/snapshot.hpp"

#include <algorithm>
#include <unordered_map>

#include <fmt/format.h>

namespace lumo::battle {

namespace {

template <typename V>
void sort_by_rank(std::vector<std::pair<Who, V>>& list) {
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return rank_less(a.first, b.first); });
}

// Turns a battle map into a state list. `convert` works on a copy of each value, so the references
// inside it can be renamed without touching the battle.
template <typename V, typename Convert>
std::vector<std::pair<Who, V>> listed(const std::map<Who, V>& map, std::span<const Who> positions, Convert convert) {
  std::vector<std::pair<Who, V>> list;
  list.reserve(map.size());
  for (const auto& [w, v] : map) {
    V value = v;
    convert(value);
    list.emplace_back(to_position(positions, w), std::move(value));
  }
  // Renaming the keys can upset the order the map gave, so the list is sorted again by its new
  // names.
  sort_by_rank(list);
  return list;
}

// Whether a (battle-side) reference names a fighter this battle has.
bool exists(const Core& core, const Who& w) {
  // Hero and companions must be in the party, the ally needs an HP value, and a foe index must be
  // below the present foe count. With 3 foes, index 2 exists and 3 does not.
  switch (w.index()) {
    case who::HERO:
    case who::MATE: return std::find(core.party.begin(), core.party.end(), w) != core.party.end();
    case who::ALLY: return core.guest_hp.has_value();
    default: return who::index_of(w) < core.foes.size();
  }
}

// The battle's map from a state list: keys back to fighters, entries for
// fighters that do not exist dropped (a peer's list may name any index).
template <typename V, typename Fix>
std::map<Who, V> mapped(const Core& core, std::span<const Who> positions, const std::vector<std::pair<Who, V>>& list,
                        Fix fix) {
  std::map<Who, V> map;
  for (const auto& [w, v] : list) {
    const Who key = from_position(positions, w);
    if (!exists(core, key)) continue;
    V value = v;
    fix(value);
    // When two entries lead to the same fighter, the later one wins. With the hero at position 0,
    // an entry for the hero and one for `mate(0)` both end on the hero.
    map.insert_or_assign(key, std::move(value));
  }
  return map;
}

constexpr auto keep = [](auto&) {};

// Pocket owners are numbered with the hero at 0 and companions shifted by one: owner 3 is
// `mate(2)`.
Who owner_of(std::uint8_t owner) { return owner == 0 ? who::hero() : who::mate(owner - 1U); }

// Names foes by species: a lone one keeps its plain name, several get letters in list order. The
// totals need a pass of their own, because the first of a pair must already know that another
// follows. Species 7, 9, 7 give "A" to the first, no letter to the second and "B" to the third.
// The letter stops at Z.
void reletter(std::vector<Foe>& foes) {
  std::unordered_map<std::uint32_t, std::size_t> total;
  for (const Foe& f : foes) ++total[f.species];
  std::unordered_map<std::uint32_t, std::size_t> seen;
  for (Foe& f : foes) {
    if (total[f.species] < 2) {
      f.name = f.plain_name;
      continue;
    }
    const std::size_t k = seen[f.species]++;
    f.name = fmt::format("{} {}", f.plain_name, static_cast<char>('A' + std::min<std::size_t>(k, 25)));
  }
}

}  // namespace

std::string debug_text(const RestoreError& e) {
  switch (e.index()) {
    case 0: return "Members";
    case 1: {
      std::string list;
      for (const std::uint32_t s : std::get<1>(e).species) list += (list.empty() ? "" : ", ") + std::to_string(s);
      return fmt::format("Species([{}])", list);
    }
    default: return fmt::format("Foes({})", std::get<2>(e).count);
  }
}

// The index in this list is the position used throughout the state. The ally is left out and keeps
// its own name.
std::vector<Who> party_positions(const Core& core) {
  std::vector<Who> positions;
  for (const Who& w : core.party)
    if (!who::is_ally(w)) positions.push_back(w);
  return positions;
}

// The result is a `mate` whose number is a position, not a companion index. With a party of
// `mate(2)` then the hero, `mate(2)` becomes `mate(0)` and the hero becomes `mate(1)`. A fighter
// outside the party comes back unchanged.
Who to_position(std::span<const Who> positions, const Who& w) {
  if (!who::is_hero(w) && !who::is_mate(w)) return w;
  const auto at = std::find(positions.begin(), positions.end(), w);
  if (at == positions.end()) return w;
  return who::mate(static_cast<std::uint64_t>(at - positions.begin()));
}

// The reverse of `to_position`. A position past the end comes back unchanged, and `restore` then
// leaves it to `exists` to keep or drop the entry.
Who from_position(std::span<const Who> positions, const Who& w) {
  if (!who::is_mate(w)) return w;
  const std::uint64_t p = who::index_of(w);
  return p < positions.size() ? positions[p] : w;
}

BattleState snapshot(const Core& core) {
  const std::vector<Who> positions = party_positions(core);
  BattleState s;
  s.rng = core.rng;
  s.turn = core.turn;
  s.flee_tries = core.flee_tries;
  s.foes_surprised = core.foes_surprised;
  s.foes.reserve(core.foes.size());
  for (std::size_t i = 0; i < core.foes.size(); ++i) {
    const Foe& f = core.foes[i];
    FoeState fs{f.species, f.hp, f.max_hp, f.stats, f.home, f.out, f.turns, std::nullopt};
    // A foe without an entry in `foe_mp` keeps an empty `mp`, which is distinct from 0 and lets
    // `restore` leave it without an entry again.
    if (const auto mp = core.foe_mp.find(i); mp != core.foe_mp.end()) fs.mp = mp->second;
    s.foes.push_back(std::move(fs));
  }
  for (const Who& w : positions) {
    if (who::is_hero(w))
      s.members.push_back(core.hero);
    else if (const std::uint64_t i = who::index_of(w); i < core.companions.size())
      s.members.push_back(core.companions[i]);
    else
      s.members.emplace_back();  // keeps the positions aligned with the party list
  }
  s.ally_hp = core.guest_hp;
  // `watched` holds a second fighter reference inside the value, so it needs renaming just as the
  // key does.
  s.status = listed(core.status, positions, [&](Ailments& a) {
    if (a.watched) a.watched->second = to_position(positions, a.watched->second);
  });
  s.tension = listed(core.tension, positions, keep);
  s.buffs = listed(core.buffs, positions, keep);
  s.wards = listed(core.wards, positions, keep);
  s.ready = listed(core.ready, positions, keep);
  if (core.combo) {
    s.combo = core.combo;
    std::get<0>(*s.combo) = to_position(positions, std::get<0>(*core.combo));
  }
  s.combo_count = core.combo_count;
  for (const PocketItem& item : core.pockets)
    s.items.emplace_back(to_position(positions, owner_of(item.owner)), item.id, item.count);
  // Sorting by owner, then item id, keeps the pockets' own order from showing up as a difference
  // between two states.
  std::stable_sort(s.items.begin(), s.items.end(), [](const StateItem& a, const StateItem& b) {
    if (std::get<0>(a) != std::get<0>(b)) return rank_less(std::get<0>(a), std::get<0>(b));
    return std::get<1>(a) < std::get<1>(b);
  });
  s.exp = core.exp;
  s.gold = core.gold;
  s.loot = core.loot;
  s.defeated = core.defeated;
  s.defeated_species = core.defeated_species;
  s.exp_rate = core.exp_rate;
  s.gold_rate = core.gold_rate;
  s.itemised = core.itemised;
  s.rare_marked = core.rare_marked;
  s.theft = core.theft;
  return s;
}

// The refusals come before any fighter is changed, so a refused restore leaves the fighters and
// their numbers as they were. Only `core.pending` may have grown.
std::optional<RestoreError> restore(Core& core, const FoeMaker& maker, const BattleState& state) {
  if (state.foes.size() > MAX_FOES) return TooManyFoes{state.foes.size()};
  const std::vector<Who> positions = party_positions(core);
  if (positions.size() != state.members.size()) return MembersMismatch{};

  // Foes whose species already matches are kept and only get new numbers. With species 3, 5 in the
  // battle and 3, 6, 6 in the state, indexes 1 and 2 are built anew.
  std::vector<std::size_t> changed;
  for (std::size_t i = 0; i < state.foes.size(); ++i)
    if (i >= core.foes.size() || core.foes[i].species != state.foes[i].species) changed.push_back(i);
  std::vector<std::optional<Fighter>> built;
  std::vector<std::uint32_t> missing;
  for (const std::size_t i : changed) {
    built.push_back(maker.foe_fighter(state.foes[i].species));
    if (!built.back()) missing.push_back(state.foes[i].species);
  }
  if (!missing.empty()) {
    // The ids are copied into `pending` before the return moves the vector away.
    core.pending.insert(core.pending.end(), missing.begin(), missing.end());
    return UnloadedSpecies{std::move(missing)};
  }

  // `changed` is in rising order, so an index past the present end is always the next free place
  // and `push_back` puts the foe exactly there.
  for (std::size_t k = 0; k < changed.size(); ++k) {
    const std::size_t i = changed[k];
    Foe foe = maker.make_foe(state.foes[i].species, std::move(*built[k]), state.foes[i].home);
    if (i < core.foes.size())
      core.foes[i] = std::move(foe);
    else
      core.foes.push_back(std::move(foe));
  }
  if (core.foes.size() > state.foes.size()) core.foes.resize(state.foes.size());
  if (!changed.empty()) reletter(core.foes);

  // Cleared first, so that a foe the state gives no MP does not keep an old value.
  core.foe_mp.clear();
  for (std::size_t i = 0; i < core.foes.size(); ++i) {
    const FoeState& fs = state.foes[i];
    Foe& f = core.foes[i];
    f.stats = fs.stats;
    f.hp = fs.hp;
    f.max_hp = fs.max_hp;
    f.home = fs.home;
    f.turns = fs.turns;
    f.out = fs.out;
    // `hidden` and `fade` are not in the state; both follow from `out`.
    f.hidden = fs.out;
    f.fade = fs.out ? 0.0F : 1.0F;
    if (fs.mp) core.foe_mp[i] = *fs.mp;
  }

  for (std::size_t k = 0; k < positions.size(); ++k) {
    const Who& w = positions[k];
    if (who::is_hero(w))
      core.hero = state.members[k];
    else if (const std::uint64_t i = who::index_of(w); i < core.companions.size())
      core.companions[i] = state.members[k];
  }
  // The ally's HP is replaced only when both sides have one, so a restore neither adds nor removes
  // the ally.
  if (core.guest_hp && state.ally_hp) core.guest_hp = state.ally_hp;

  core.status = mapped(core, positions, state.status, [&](Ailments& a) {
    clamp_countdowns(a);
    if (a.watched) {
      a.watched->second = from_position(positions, a.watched->second);
      // Tested after the renaming, since `exists` expects battle names; a watched fighter that is
      // not there ends the watch.
      if (!exists(core, a.watched->second)) a.watched.reset();
    }
  });
  core.tension = mapped(core, positions, state.tension, keep);
  core.buffs = mapped(core, positions, state.buffs, [](Buffs& b) { clamp_countdowns(b); });
  core.wards = mapped(core, positions, state.wards, keep);
  core.ready = mapped(core, positions, state.ready, keep);

  core.combo = state.combo;
  if (core.combo) {
    std::get<0>(*core.combo) = from_position(positions, std::get<0>(*core.combo));
    if (!exists(core, std::get<0>(*core.combo))) core.combo.reset();
  }
  core.combo_count = state.combo_count;

  // An item absent from the state must end at 0, so every count is cleared before the listed ones
  // are written. Entries matching no pocket are passed over.
  for (PocketItem& item : core.pockets) item.count = 0;
  for (const auto& [owner, id, count] : state.items) {
    const Who back = from_position(positions, owner);
    for (PocketItem& item : core.pockets) {
      if (owner_of(item.owner) == back && item.id == id) {
        item.count = count;
        break;
      }
    }
  }

  core.rng = state.rng;
  core.foes_surprised = state.foes_surprised;
  core.flee_tries = state.flee_tries;
  core.turn = state.turn;
  core.exp = state.exp;
  core.gold = state.gold;
  core.exp_rate = state.exp_rate;
  core.gold_rate = state.gold_rate;
  core.theft = state.theft;
  core.loot = state.loot;
  // Indexes beyond the restored foes are dropped: with 3 foes, 0 and 3 leave only 0.
  core.defeated.clear();
  for (const std::uint64_t i : state.defeated)
    if (i < core.foes.size()) core.defeated.push_back(i);
  core.defeated_species = state.defeated_species;
  core.itemised = state.itemised;
  core.rare_marked = state.rare_marked;
  return std::nullopt;
}

// Counts the listed foes strictly below half of their first stat: with 100, 49 counts and 50 does
// not. Doubling in 64 bits avoids both overflow and the rounding of a division. Indexes without a
// foe are skipped.
std::size_t low_hp_count(const Core& core, std::span<const std::uint64_t> foes) {
  std::size_t n = 0;
  for (const std::uint64_t i : foes) {
    if (i >= core.foes.size()) continue;
    const Foe& f = core.foes[i];
    if (static_cast<std::int64_t>(f.hp) * 2 < static_cast<std::int64_t>(std::get<0>(f.stats))) ++n;
  }
  return n;
}

}  // namespace lumo::battle
