// Battles shared between players: the roster, the orders on the wire and
// the champions that join.
#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "core/checked.hpp"
#include "core/utf8.hpp"
#include "runtime/battle/flow/condition.hpp"
#include "runtime/battle/flow/flow.hpp"
#include "runtime/battle/flow/flow_detail.hpp"
#include "runtime/battle/flow/menus.hpp"
#include "runtime/battle/flow/show_camera.hpp"
#include "runtime/battle/flow/show_names.hpp"
#include "runtime/battle/rules/shared_steps.hpp"
#include "runtime/text/layout.hpp"

namespace lumo::battle {

using namespace detail;

std::optional<std::uint8_t> Battle::player_of(const Who& w) const {
  for (const auto& [entry, player] : players_)
    if (same_fighter(entry, w)) return player;
  return std::nullopt;
}

std::optional<Who> Battle::champion_of(std::uint8_t player) const {
  for (const auto& [entry, p] : players_)
    if (p == player) return entry;
  return std::nullopt;
}

std::optional<std::uint8_t> Battle::owner_of(const Who& w) const {
  if (!who::is_mate(w)) return std::nullopt;
  const auto it = mate_owners_.find(who::index_of(w));
  return it == mate_owners_.end() ? std::nullopt : std::optional(it->second);
}

void Battle::set_players(std::vector<std::pair<Who, std::uint8_t>> players) {
  players_ = std::move(players);
  for (const auto& [w, player] : players_)
    if (who::is_mate(w)) mate_owners_[who::index_of(w)] = player;
  core_.state.party = party();
}

std::optional<Order> Battle::to_wire(const Who& who, const Order& order) const {
  (void)who;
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

std::optional<Order> Battle::from_wire(const Order& order) const {
  const std::size_t foes = core_.state.foes.size();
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
      const bool stocked =
          std::any_of(core_.state.pockets.begin(), core_.state.pockets.end(),
                      [&](const PocketItem& p) { return p.owner == *owner_slot && p.id == item.id && p.count > 0; });
      if (!stocked) return std::nullopt;
      return Order{std::in_place_index<order::ITEM>, ItemOrder{*owner_slot, item.id, *to_slot}};
    }
    default: return order;
  }
}

void Battle::join_player(Champion champion) {
  if (champion_of(champion.player) || core_.state.companions.size() >= MAX_MATES) return;
  Fighter& fighter = champion.fighter;
  if (fighter.spells.size() > MAX_CHAMPION_ENTRIES) fighter.spells.resize(MAX_CHAMPION_ENTRIES);
  if (fighter.gear.pieces.size() > MAX_CHAMPION_ENTRIES) fighter.gear.pieces.resize(MAX_CHAMPION_ENTRIES);
  if (champion.items.size() > MAX_CHAMPION_ENTRIES) champion.items.resize(MAX_CHAMPION_ENTRIES);
  const std::size_t k = core_.state.companions.size();
  core_.state.companions.push_back(std::move(fighter));
  add_weapon_params(core_.state.companions.back().gear);
  const Who mate = who::mate(k);
  party_bodies_[mate] = Body{"start", 0, true, 1, false, {}};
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
  players_.emplace_back(mate, champion.player);
  mate_owners_[k] = champion.player;
  core_.state.party = party();
  line_up();
  // The champion's spells join the action table.
  if (data_ != nullptr) load_spells(*data_);
}

void Battle::set_remote_gear(std::uint8_t player, std::int32_t attack, Gear gear) {
  const auto champion = champion_of(player);
  if (!champion || !who::is_mate(*champion) || who::index_of(*champion) >= core_.state.companions.size()) return;
  Fighter& f = core_.state.companions[who::index_of(*champion)];
  f.attack = attack;
  f.gear = std::move(gear);
  add_weapon_params(f.gear);
}

bool Battle::plans_ready() const {
  const std::uint32_t next = core_.state.turn + 1;
  for (const Who& w : can_act(party())) {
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

}  // namespace lumo::battle
