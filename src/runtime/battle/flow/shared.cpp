/*
 * Translates battle orders between the local form, which names fighters and item positions, and
 * the wire form, which names players and item ids, and records which player runs which fighter. An
 * order that cannot be mapped yields nothing rather than a partial order. Two records back this:
 * the roster, which loses a player on release, and the owners of mates, which release leaves
 * alone. The Battle methods at the end change the roster first and then take the party anew from
 * party().
 */
#include "runtime/battle/flow/shared.hpp"

#include <algorithm>

#include "runtime/battle/flow/flow_detail.hpp"
#include "runtime/battle/flow/menus.hpp"
#include "runtime/battle/rules/shared_steps.hpp"

namespace lumo::battle {

using namespace detail;

void SharedPlay::set_players(std::vector<std::pair<Who, std::uint8_t>> players) {
  players_ = std::move(players);
  // Owners are added or overwritten here, never cleared, so a mate absent from the new list keeps
  // its earlier owner.
  for (const auto& [w, player] : players_)
    if (who::is_mate(w)) mate_owners_[who::index_of(w)] = player;
}

void SharedPlay::add(const Who& mate, std::uint8_t player) {
  players_.emplace_back(mate, player);
  if (who::is_mate(mate)) mate_owners_[who::index_of(mate)] = player;
}

void SharedPlay::release(std::uint8_t player) {
  // Only the roster forgets the player: player_of then finds nothing for the fighter, while
  // owner_of still names who ran the mate.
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

namespace {

// An action order with its aim in the other form; none when the aim does not map.
template <typename To, typename From, typename F>
std::optional<To> with_aim(std::size_t kind, const From& action, F&& map) {
  // The number passes through unchanged; only the aim is mapped, and an aim without a counterpart
  // drops the whole order.
  const auto& [number, aim] = action;
  auto mapped = map(aim);
  if (!mapped) return std::nullopt;
  using Action = std::variant_alternative_t<order::SPELL, To>;
  // The spell alternative's type builds both results, so the ability alternative must accept it
  // too. The index, not the type, tells the two apart.
  if (kind == order::SPELL) return To{std::in_place_index<order::SPELL>, Action{number, std::move(*mapped)}};
  return To{std::in_place_index<order::ABILITY>, Action{number, std::move(*mapped)}};
}

// Whether a battle item is thrown at the foes (its receiver is then a foe index).
bool item_on_foes(const BattleCore& core, std::uint32_t id) {
  // An item with no battle action counts as not thrown at foes, so from_wire reads its receiver as
  // a player number.
  const auto found = core.item_actions->find(id);
  return found != core.item_actions->end() && strikes_foes(found->second);
}

}  // namespace

std::optional<WireOrder> SharedPlay::to_wire(const Order& order, const BattleCore& core) const {
  const auto aim_out = [&](const Target& aim) -> std::optional<WireTarget> {
    switch (aim.index()) {
      case target::FOE: return WireTarget{std::in_place_index<target::FOE>, std::get<target::FOE>(aim)};
      case target::FOES: return WireTarget{std::in_place_index<target::FOES>, std::get<target::FOES>(aim)};
      case target::FRIEND: {
        // A friend travels as the number of its player, which the receiving side turns back into a
        // fighter with champion_of. A fighter outside the roster therefore cannot be aimed at over
        // the wire.
        const auto p = player_of(std::get<target::FRIEND>(aim));
        if (!p) return std::nullopt;
        return WireTarget{std::in_place_index<target::FRIEND>, *p};
      }
      case target::FRIENDS: return WireTarget{FriendsTarget{}};
      default: return WireTarget{MyselfTarget{}};
    }
  };
  switch (order.index()) {
    case order::ATTACK: return WireOrder{std::in_place_index<order::ATTACK>, std::get<order::ATTACK>(order)};
    case order::SPELL: return with_aim<WireOrder>(order::SPELL, std::get<order::SPELL>(order), aim_out);
    case order::ABILITY: return with_aim<WireOrder>(order::ABILITY, std::get<order::ABILITY>(order), aim_out);
    case order::DEFEND: return WireOrder{DefendOrder{}};
    case order::ITEM: {
      const ItemOrder& use = std::get<order::ITEM>(order);
      // The local order holds a position in core.items, while the wire carries owner and id.
      // from_wire searches its own list for them, so the two lists need not share an order.
      if (use.item >= core.items.size()) return std::nullopt;
      const BattleItem& item = core.items[use.item];
      const auto owner = player_of(item.owner);
      std::optional<std::uint8_t> to;
      if (who::is_foe(use.to)) {
        // The receiver is one byte on the wire: without this test a foe index of 256 would be cast
        // to 0 and name the first foe.
        if (who::index_of(use.to) <= UINT8_MAX) to = static_cast<std::uint8_t>(who::index_of(use.to));
      } else {
        to = player_of(use.to);
      }
      if (!owner || !to) return std::nullopt;
      return WireOrder{std::in_place_index<order::ITEM>, WireItem{*owner, item.id, *to}};
    }
    case order::FLEE: return WireOrder{FleeOrder{}};
    default: return std::nullopt;  // Auto: the others let the fighter act on its own too
  }
}

std::optional<Order> SharedPlay::from_wire(const WireOrder& order, const BattleCore& core) const {
  const std::size_t foes = core.state.foes.size();
  const auto aim_in = [&](const WireTarget& aim) -> std::optional<Target> {
    switch (aim.index()) {
      case target::FOE:
        // With three foes, index 2 passes and 3 is refused.
        if (std::get<target::FOE>(aim) >= foes) return std::nullopt;
        return Target{std::in_place_index<target::FOE>, std::get<target::FOE>(aim)};
      case target::FOES: return Target{std::in_place_index<target::FOES>, std::get<target::FOES>(aim)};
      case target::FRIEND: {
        const auto champion = champion_of(std::get<target::FRIEND>(aim));
        // Being in the roster is not enough: the fighter must also have a slot in this battle.
        if (!champion || !slot_of(*champion)) return std::nullopt;
        return Target{std::in_place_index<target::FRIEND>, *champion};
      }
      case target::FRIENDS: return Target{FriendsTarget{}};
      default: return Target{MyselfTarget{}};
    }
  };
  switch (order.index()) {
    case order::ATTACK: {
      // A peer's foe index reaches the rules only when it names a foe.
      const std::uint64_t foe = std::get<order::ATTACK>(order);
      if (foe >= foes) return std::nullopt;
      return Order{std::in_place_index<order::ATTACK>, foe};
    }
    case order::SPELL: return with_aim<Order>(order::SPELL, std::get<order::SPELL>(order), aim_in);
    case order::ABILITY: return with_aim<Order>(order::ABILITY, std::get<order::ABILITY>(order), aim_in);
    case order::DEFEND: return Order{DefendOrder{}};
    case order::ITEM: {
      const WireItem& item = std::get<order::ITEM>(order);
      const auto owner = champion_of(item.owner);
      if (!owner || !slot_of(*owner)) return std::nullopt;
      std::optional<Who> to;
      // The wire's receiver is a bare number, a foe index or a player number. The item's own
      // action decides which, so both sides need the same action table to read it alike.
      if (item_on_foes(core, item.id)) {
        if (item.to < foes) to = who::foe(item.to);
      } else if (const auto receiver = champion_of(item.to); receiver && slot_of(*receiver)) {
        to = *receiver;
      }
      if (!to) return std::nullopt;
      for (std::size_t i = 0; i < core.items.size(); ++i) {
        const BattleItem& b = core.items[i];
        // Used-up stacks are skipped, so a later stack of the same item and owner can serve. When
        // none is left the order is refused.
        if (same_fighter(b.owner, *owner) && b.id == item.id && b.count > 0)
          return Order{std::in_place_index<order::ITEM>, ItemOrder{i, *to}};
      }
      return std::nullopt;
    }
    default: return Order{FleeOrder{}};
  }
}

bool SharedPlay::plans_ready(std::span<const Who> able, std::uint32_t next) const {
  for (const Who& w : able) {
    // The hero is not waited for. Every other able fighter with a player needs a plan stamped with
    // exactly the turn `next`; with `next` at 4, a plan for turn 3 does not count. An empty list
    // is ready at once.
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
  // The companion itself stays in core_.state.companions here, so the indices of the mates after
  // it do not shift.
  shared_.release(player);
  core_.state.party = party();
}

// Plans are stamped with the coming turn: while the state's turn is 3, those for turn 4 are
// awaited.
bool Battle::plans_ready() const { return shared_.plans_ready(can_act(party()), core_.state.turn + 1); }

void Battle::join_player(Champion champion) {
  // A player who already has a fighter, or a full set of companions, makes the call do nothing.
  if (shared_.champion_of(champion.player) || core_.state.companions.size() >= MAX_MATES) return;
  Fighter& fighter = champion.fighter;
  // Overlong lists lose their tail before anything below walks them.
  if (fighter.spells.size() > MAX_CHAMPION_ENTRIES) fighter.spells.resize(MAX_CHAMPION_ENTRIES);
  if (fighter.gear.pieces.size() > MAX_CHAMPION_ENTRIES) fighter.gear.pieces.resize(MAX_CHAMPION_ENTRIES);
  if (champion.items.size() > MAX_CHAMPION_ENTRIES) champion.items.resize(MAX_CHAMPION_ENTRIES);
  // Taken before the push, the count is the new mate's index: the first to join gets k = 0.
  const std::size_t k = core_.state.companions.size();
  core_.state.companions.push_back(std::move(fighter));
  // `fighter` has been moved from by now, so the weapon parameters go to the stored companion.
  add_weapon_params(core_.state.companions.back().gear);
  const Who mate = who::mate(k);
  bodies_.party[mate] = Body{"start", 0, true, 1, false, {}};
  std::vector<hero::CarriedItem> items;
  // Slots run one ahead of mate indices: mate 0 uses slot 1, which is why the per-slot lists below
  // need k + 2 entries.
  for (const auto& [id, count] : champion.items) items.push_back({k + 1, id, count});
  stock_pockets(items);
  // The lists only grow, so tactics already chosen for other slots are kept.
  if (tactics_.size() < k + 2) tactics_.resize(k + 2, FOLLOW_ORDERS);
  if (core_.back_line.size() < k + 2) core_.back_line.resize(k + 2, false);
  core_.back_line[k + 1] = champion.back;
  if (champion.poisoned) core_.state.status[mate].poison = true;
  // The mate goes in ahead of the first ally, or at the end when there is none.
  const auto ally =
      std::find_if(core_.state.party.begin(), core_.state.party.end(), [](const Who& w) { return who::is_ally(w); });
  core_.state.party.insert(ally, mate);
  // The roster entry must exist before the party is taken anew, so that player lookups already
  // find the mate.
  shared_.add(mate, champion.player);
  core_.state.party = party();
  line_up();
  // The champion's spells join the action table.
  if (data_ != nullptr) load_spells(*data_);
}

void Battle::set_remote_gear(std::uint8_t player, std::int32_t attack, Gear gear) {
  const auto champion = shared_.champion_of(player);
  // Only a player's mate takes remote gear; a player whose fighter is the hero is passed over, as
  // is an index beyond the companions.
  if (!champion || !who::is_mate(*champion) || who::index_of(*champion) >= core_.state.companions.size()) return;
  Fighter& f = core_.state.companions[who::index_of(*champion)];
  f.attack = attack;
  f.gear = std::move(gear);
  // The gear was replaced whole, so its weapon parameters have to be added again.
  add_weapon_params(f.gear);
}

}  // namespace lumo::battle
