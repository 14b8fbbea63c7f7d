#include "runtime/battle/flow/shared.hpp"

#include <algorithm>

#include "runtime/battle/flow/flow_detail.hpp"
#include "runtime/battle/rules/shared_steps.hpp"

namespace lumo::battle {

using namespace detail;

void SharedPlay::set_players(std::vector<std::pair<Who, std::uint8_t>> players) {
  players_ = std::move(players);
  for (const auto& [w, player] : players_)
    if (who::is_mate(w)) mate_owners_[who::index_of(w)] = player;
}

void SharedPlay::add(const Who& mate, std::uint8_t player) {
  players_.emplace_back(mate, player);
  if (who::is_mate(mate)) mate_owners_[who::index_of(mate)] = player;
}

void SharedPlay::release(std::uint8_t player) {
  std::erase_if(players_, [player](const auto& entry) { return entry.second == player; });
}

std::optional<std::uint8_t> SharedPlay::player_of(const Who& w) const {
  for (const auto& [entry, player] : players_)
    if (same_fighter(entry, w)) return player;
  return std::nullopt;
}

std::optional<Who> SharedPlay::champion_of(std::uint8_t player) const {
  for (const auto& [entry, p] : players_)
    if (p == player) return entry;
  return std::nullopt;
}

std::optional<std::uint8_t> SharedPlay::owner_of(const Who& w) const {
  if (!who::is_mate(w)) return std::nullopt;
  const auto it = mate_owners_.find(who::index_of(w));
  return it == mate_owners_.end() ? std::nullopt : std::optional(it->second);
}

std::optional<Order> SharedPlay::to_wire(const Order& order) const {
  const auto player_at = [&](std::uint8_t slot) { return player_of(friend_of(slot)); };
  switch (order.index()) {
    case order::SPELL:
    case order::ABILITY:
      return remap_aim(order, [&](const Target& aim) -> std::optional<Target> {
        if (aim.index() != target::FRIEND) return aim;
        const auto p = player_at(std::get<target::FRIEND>(aim));
        if (!p) return std::nullopt;
        return Target{std::in_place_index<target::FRIEND>, *p};
      });
    case order::ITEM: {
      const ItemOrder& item = std::get<order::ITEM>(order);
      const auto owner = player_at(item.owner);
      const auto to = player_at(item.to);
      if (!owner || !to) return std::nullopt;
      return Order{std::in_place_index<order::ITEM>, ItemOrder{*owner, item.id, *to}};
    }
    default: return order;
  }
}

std::optional<Order> SharedPlay::from_wire(const Order& order, const Core& state) const {
  const std::size_t foes = state.foes.size();
  const auto map_aim = [&](const Target& aim) -> std::optional<Target> {
    if (aim.index() == target::FOE && std::get<target::FOE>(aim) >= foes) return std::nullopt;
    if (aim.index() != target::FRIEND) return aim;
    const auto champion = champion_of(std::get<target::FRIEND>(aim));
    const auto slot = champion ? slot_of(*champion) : std::nullopt;
    if (!slot) return std::nullopt;
    return Target{std::in_place_index<target::FRIEND>, *slot};
  };
  switch (order.index()) {
    case order::ATTACK: {
      const Target& aim = std::get<order::ATTACK>(order);
      // A peer's foe index reaches the rules only when it names a foe.
      if (aim.index() != target::FOE || std::get<target::FOE>(aim) >= foes) return std::nullopt;
      return order;
    }
    case order::SPELL:
    case order::ABILITY: return remap_aim(order, map_aim);
    case order::ITEM: {
      const ItemOrder& item = std::get<order::ITEM>(order);
      const auto owner = champion_of(item.owner);
      const auto to = champion_of(item.to);
      const auto owner_slot = owner ? slot_of(*owner) : std::nullopt;
      const auto to_slot = to ? slot_of(*to) : std::nullopt;
      if (!owner_slot || !to_slot) return std::nullopt;
      const bool stocked = std::any_of(state.pockets.begin(), state.pockets.end(), [&](const PocketItem& p) {
        return p.owner == *owner_slot && p.id == item.id && p.count > 0;
      });
      if (!stocked) return std::nullopt;
      return Order{std::in_place_index<order::ITEM>, ItemOrder{*owner_slot, item.id, *to_slot}};
    }
    default: return order;
  }
}

bool SharedPlay::plans_ready(std::span<const Who> able, std::uint32_t next) const {
  for (const Who& w : able) {
    if (who::is_hero(w)) continue;
    // A fighter without a roster entry has nobody to wait for: it acts on its own.
    const auto player = player_of(w);
    if (!player) continue;
    const bool in = std::any_of(remote_plans_.begin(), remote_plans_.end(),
                                [&](const RemotePlan& p) { return p.player == *player && p.turn == next; });
    if (!in) return false;
  }
  return true;
}

// ---- The battle's side -------------------------------------------------------

void Battle::set_players(std::vector<std::pair<Who, std::uint8_t>> players) {
  shared_.set_players(std::move(players));
  core_.state.party = party();
}

void Battle::release_player(std::uint8_t player) {
  shared_.release(player);
  core_.state.party = party();
}

bool Battle::plans_ready() const { return shared_.plans_ready(can_act(party()), core_.state.turn + 1); }

void Battle::join_player(Champion champion) {
  if (shared_.champion_of(champion.player) || core_.state.companions.size() >= MAX_MATES) return;
  Fighter& fighter = champion.fighter;
  if (fighter.spells.size() > MAX_CHAMPION_ENTRIES) fighter.spells.resize(MAX_CHAMPION_ENTRIES);
  if (fighter.gear.pieces.size() > MAX_CHAMPION_ENTRIES) fighter.gear.pieces.resize(MAX_CHAMPION_ENTRIES);
  if (champion.items.size() > MAX_CHAMPION_ENTRIES) champion.items.resize(MAX_CHAMPION_ENTRIES);
  const std::size_t k = core_.state.companions.size();
  core_.state.companions.push_back(std::move(fighter));
  add_weapon_params(core_.state.companions.back().gear);
  const Who mate = who::mate(k);
  bodies_.party[mate] = Body{"start", 0, true, 1, false, {}};
  std::vector<hero::CarriedItem> items;
  for (const auto& [id, count] : champion.items) items.push_back({k + 1, id, count});
  stock_pockets(items);
  if (tactics_.size() < k + 2) tactics_.resize(k + 2, FOLLOW_ORDERS);
  if (core_.back_line.size() < k + 2) core_.back_line.resize(k + 2, false);
  core_.back_line[k + 1] = champion.back;
  if (champion.poisoned) core_.state.status[mate].poison = true;
  const auto ally =
      std::find_if(core_.state.party.begin(), core_.state.party.end(), [](const Who& w) { return who::is_ally(w); });
  core_.state.party.insert(ally, mate);
  shared_.add(mate, champion.player);
  core_.state.party = party();
  line_up();
  // The champion's spells join the action table.
  if (data_ != nullptr) load_spells(*data_);
}

void Battle::set_remote_gear(std::uint8_t player, std::int32_t attack, Gear gear) {
  const auto champion = shared_.champion_of(player);
  if (!champion || !who::is_mate(*champion) || who::index_of(*champion) >= core_.state.companions.size()) return;
  Fighter& f = core_.state.companions[who::index_of(*champion)];
  f.attack = attack;
  f.gear = std::move(gear);
  add_weapon_params(f.gear);
}

}  // namespace lumo::battle
