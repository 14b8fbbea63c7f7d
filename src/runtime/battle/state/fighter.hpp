// A combatant's profile (`Fighter` with its `Gear` and `Piece`s) and the
// orders of a turn (`Order`, `Target`), with their JSON forms. The JSON form
// of `Noun` and `Forms` (a fighter's weapon noun) is here too, so that the
// noun's own header stays free of JSON.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/json.hpp"
#include "runtime/battle/data/noun.hpp"
#include "runtime/battle/state/who.hpp"

namespace lumo::battle {

// Every key of a noun is optional; an array form may be short.
constexpr auto json_fields(std::type_identity<Forms>) {
  namespace json = core::json;
  constexpr auto def = json::Absent::Defaulted;
  return json::fields<Forms>("Forms", json::field<&Forms::name>("name", def),
                             json::field<&Forms::plural>("plural", def),
                             json::field<&Forms::articles>("articles", def));
}

constexpr auto json_fields(std::type_identity<Noun>) {
  namespace json = core::json;
  constexpr auto def = json::Absent::Defaulted;
  return json::fields<Noun>("Noun", json::field<&Noun::name>("name", def), json::field<&Noun::plural>("plural", def),
                            json::field<&Noun::count>("count", def), json::field<&Noun::word>("word", def),
                            json::field<&Noun::forms>("forms", def));
}

// One carried item as the battle rules hold it.
struct Piece {
  std::uint32_t id = 0;
  std::uint32_t flags = 0;
  std::uint32_t riders = 0;
  std::array<std::int8_t, 13> kin{};
  std::uint32_t motion = 0;
  friend bool operator==(const Piece&, const Piece&) = default;
};

struct Gear {
  std::optional<Piece> weapon;
  std::optional<Noun> weapon_noun;
  std::vector<Piece> pieces;
  float parry = 0;
  bool shield = false;
  friend bool operator==(const Gear&, const Gear&) = default;
};

struct Fighter {
  std::string name;
  bool masculine = false;
  std::uint32_t level = 0;
  std::uint32_t vocation = 0;
  std::uint32_t exp = 0;
  std::int32_t hp = 0;
  std::int32_t max_hp = 0;
  std::int32_t mp = 0;
  std::int32_t max_mp = 0;
  std::int32_t attack = 0;
  std::int32_t defense = 0;
  std::int32_t agility = 0;
  std::int32_t deftness = 0;
  std::int32_t might = 0;
  std::int32_t mending = 0;
  std::int32_t charm = 0;
  std::vector<std::uint32_t> spells;
  std::array<std::uint8_t, 22> resist{};
  Gear gear;
  bool fixed = false;
  friend bool operator==(const Fighter&, const Fighter&) = default;
};

constexpr auto json_fields(std::type_identity<Piece>) {
  namespace json = core::json;
  return json::fields<Piece>("Piece", json::field<&Piece::id>("id"), json::field<&Piece::flags>("flags"),
                             json::field<&Piece::riders>("riders"), json::field<&Piece::kin>("kin"),
                             json::field<&Piece::motion>("motion"));
}

constexpr auto json_fields(std::type_identity<Gear>) {
  namespace json = core::json;
  constexpr auto opt = json::Absent::Optional;
  return json::fields<Gear>("Gear", json::field<&Gear::weapon>("weapon", opt),
                            json::field<&Gear::weapon_noun>("weapon_noun", opt), json::field<&Gear::pieces>("pieces"),
                            json::field<&Gear::parry>("parry"), json::field<&Gear::shield>("shield"));
}

constexpr auto json_fields(std::type_identity<Fighter>) {
  namespace json = core::json;
  using F = Fighter;
  return json::fields<F>(
      "Fighter", json::field<&F::name>("name"), json::field<&F::masculine>("masculine"),
      json::field<&F::level>("level"), json::field<&F::vocation>("vocation"), json::field<&F::exp>("exp"),
      json::field<&F::hp>("hp"), json::field<&F::max_hp>("max_hp"), json::field<&F::mp>("mp"),
      json::field<&F::max_mp>("max_mp"), json::field<&F::attack>("attack"), json::field<&F::defense>("defense"),
      json::field<&F::agility>("agility"), json::field<&F::deftness>("deftness"), json::field<&F::might>("might"),
      json::field<&F::mending>("mending"), json::field<&F::charm>("charm"), json::field<&F::spells>("spells"),
      json::field<&F::resist>("resist"), json::field<&F::gear>("gear"),
      json::field<&F::fixed>("fixed", json::Absent::Defaulted));
}

// Whom an order aims at, in two forms with the same alternatives in the same
// order. The fighter form, which the turn resolves: Foe(index), Foes(species:
// every foe when absent), Friend(Who), Friends, Myself. The wire form, which a
// shared battle sends to the other players: the friend is a player number.
struct FriendsTarget {
  friend bool operator==(const FriendsTarget&, const FriendsTarget&) = default;
};
struct MyselfTarget {
  friend bool operator==(const MyselfTarget&, const MyselfTarget&) = default;
};
using Target = std::variant<std::uint64_t, std::optional<std::uint32_t>, Who, FriendsTarget, MyselfTarget>;
using WireTarget = std::variant<std::uint64_t, std::optional<std::uint32_t>, std::uint8_t, FriendsTarget, MyselfTarget>;

namespace target {
inline constexpr std::size_t FOE = 0;
inline constexpr std::size_t FOES = 1;
inline constexpr std::size_t FRIEND = 2;
inline constexpr std::size_t FRIENDS = 3;
inline constexpr std::size_t MYSELF = 4;
}  // namespace target

// A battle item used on a fighter: the item's place in the battle's item list.
struct ItemOrder {
  std::size_t item = 0;
  Who to;
  friend bool operator==(const ItemOrder&, const ItemOrder&) = default;
};

constexpr auto json_fields(std::type_identity<ItemOrder>) {
  namespace json = core::json;
  return json::fields<ItemOrder>("Item", json::field<&ItemOrder::item>("item"), json::field<&ItemOrder::to>("to"));
}

// An item order on the wire: the owner and the receiver by player number (a
// foe by its index for an item thrown at the foes), the item by its id.
struct WireItem {
  std::uint8_t owner = 0;
  std::uint32_t id = 0;
  std::uint8_t to = 0;
  friend bool operator==(const WireItem&, const WireItem&) = default;
};

constexpr auto json_fields(std::type_identity<WireItem>) {
  namespace json = core::json;
  return json::fields<WireItem>("Item", json::field<&WireItem::owner>("owner"), json::field<&WireItem::id>("id"),
                                json::field<&WireItem::to>("to"));
}

struct DefendOrder {
  friend bool operator==(const DefendOrder&, const DefendOrder&) = default;
};
struct FleeOrder {
  friend bool operator==(const FleeOrder&, const FleeOrder&) = default;
};
struct AutoOrder {
  friend bool operator==(const AutoOrder&, const AutoOrder&) = default;
};

// What one fighter does in a turn: Attack(foe index), Spell(number, target),
// Ability(number, target), Defend, Item { item, to }, Flee, and Auto (no
// order: the fighter acts by its tactic). The wire form has the first six
// alternatives in the same order, without Auto.
using ActionOrder = std::tuple<std::uint32_t, Target>;
using Order = std::variant<std::uint64_t, ActionOrder, ActionOrder, DefendOrder, ItemOrder, FleeOrder, AutoOrder>;
using WireAction = std::tuple<std::uint32_t, WireTarget>;
using WireOrder = std::variant<std::uint64_t, WireAction, WireAction, DefendOrder, WireItem, FleeOrder>;

namespace order {
inline constexpr std::size_t ATTACK = 0;
inline constexpr std::size_t SPELL = 1;
inline constexpr std::size_t ABILITY = 2;
inline constexpr std::size_t DEFEND = 3;
inline constexpr std::size_t ITEM = 4;
inline constexpr std::size_t FLEE = 5;
inline constexpr std::size_t AUTO = 6;
}  // namespace order

// An order that leaves the fighter to its tactic.
inline bool is_auto(const std::optional<Order>& o) { return !o || o->index() == order::AUTO; }

// Debug texts: "Foes(Some(3))", "Spell(12, Foe(0))", "Item { owner: 0, id: 5, to: 1 }",
// "Gear { weapon: None, ... }".
std::string debug_text(const Target& t);
std::string debug_text(const Order& o);
std::string debug_text(const WireTarget& t);
std::string debug_text(const WireOrder& o);
std::string debug_text(const Piece& p);
std::string debug_text(const Gear& g);

}  // namespace lumo::battle

template <>
struct lumo::core::json::VariantNames<lumo::battle::Target> {
  static constexpr std::array<std::string_view, 5> values{"Foe", "Foes", "Friend", "Friends", "Myself"};
};
template <>
struct lumo::core::json::VariantNames<lumo::battle::Order> {
  static constexpr std::array<std::string_view, 7> values{"Attack", "Spell", "Ability", "Defend",
                                                          "Item",   "Flee",  "Auto"};
};
// The wire form goes under the names "Target" and "Order".
template <>
struct lumo::core::json::VariantNames<lumo::battle::WireTarget> {
  static constexpr std::string_view type = "Target";
  static constexpr std::array<std::string_view, 5> values{"Foe", "Foes", "Friend", "Friends", "Myself"};
};
template <>
struct lumo::core::json::VariantNames<lumo::battle::WireOrder> {
  static constexpr std::string_view type = "Order";
  static constexpr std::array<std::string_view, 6> values{"Attack", "Spell", "Ability", "Defend", "Item", "Flee"};
};
