// The shared-world messages: everything the fields of one room tell each other
// about their common world, carried as the `body` of a `Share` message. A
// message is one object whose single key names the variant; its value trees
// list every object's keys in byte order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "runtime/battle/state/fighter.hpp"
#include "runtime/battle/state/state.hpp"
#include "runtime/net/records.hpp"

namespace lumo::net {

// Limits of one received message, past which it is dropped whole: the views of
// one map (searched on every frame), the entries of one change (which the host
// keeps in its journal), and the champions of one battle (four players).
inline constexpr std::size_t MAX_VIEWS = 64;
inline constexpr std::size_t MAX_CHANGE_ENTRIES = 4096;
inline constexpr std::size_t MAX_CHAMPIONS = 4;
// The only map a realm call may send a player to.
inline constexpr std::int32_t REALM_MAP = 4400;

// The set an entry of a change belongs to, as the number it travels as. Any
// other number names no set and its entry is passed over.
using ChangeKind = std::uint8_t;
namespace change_kind {
inline constexpr ChangeKind FLAG = 0;    // story flags
inline constexpr ChangeKind MARK = 1;    // marks
inline constexpr ChangeKind GLOBAL = 2;  // global flags
inline constexpr ChangeKind OPENED = 3;  // opened chests
}  // namespace change_kind

// The state of a node entry of a change: hidden, shown, or gone from the
// sender's world (the receiver drops its entry). Any other number names no
// state and the entry is passed over.
namespace node_state {
inline constexpr std::uint8_t HIDDEN = 0;
inline constexpr std::uint8_t SHOWN = 1;
inline constexpr std::uint8_t GONE = 2;
}  // namespace node_state

// What changed in the shared world since the sender's previous change.
struct Change {
  std::vector<std::pair<ChangeKind, std::int64_t>> on;
  std::vector<std::pair<ChangeKind, std::int64_t>> off;
  std::vector<std::tuple<std::int32_t, std::int32_t, std::uint8_t>> nodes;  // map, node, NodeState
  std::vector<std::pair<std::string, std::optional<double>>> gathered;      // key, time (none: removed)
  std::optional<WorldState> rest;  // the host's whole world when it changed; never from a guest
  friend bool operator==(const Change&, const Change&) = default;
};

constexpr auto json_fields(std::type_identity<Change>) {
  return json::fields<Change>("Change", json::field<&Change::on>("on"), json::field<&Change::off>("off"),
                              json::field<&Change::nodes>("nodes"), json::field<&Change::gathered>("gathered"),
                              json::field<&Change::rest>("rest", json::Absent::Optional));
}

// A roaming monster's behaviour state.
namespace state {
template <int N>
struct Unit {
  friend bool operator==(const Unit&, const Unit&) = default;
};
using Appear = Unit<0>;
using Rest = Unit<1>;
using Walk = Unit<2>;
struct Teleport {
  bool moved = false;
  friend bool operator==(const Teleport&, const Teleport&) = default;
};
using Chase = Unit<4>;
using Charge = Unit<5>;
using Flee = Unit<6>;
struct FleeVanish {
  bool fading = false;
  friend bool operator==(const FleeVanish&, const FleeVanish&) = default;
};
using Frozen = Unit<8>;
using Spotted = Unit<9>;
using Shake = Unit<10>;

constexpr auto json_fields(std::type_identity<Teleport>) {
  return json::fields<Teleport>("Teleport", json::field<&Teleport::moved>("moved"));
}
constexpr auto json_fields(std::type_identity<FleeVanish>) {
  return json::fields<FleeVanish>("FleeVanish", json::field<&FleeVanish::fading>("fading"));
}
}  // namespace state

using State = std::variant<state::Appear, state::Rest, state::Walk, state::Teleport, state::Chase, state::Charge,
                           state::Flee, state::FleeVanish, state::Frozen, state::Spotted, state::Shake>;

// One roaming monster as the player that runs the map's monsters shows it.
struct View {
  std::uint32_t id = 0;
  std::uint32_t monster = 0;
  std::uint32_t zone = 0;
  float scale = 1;
  std::array<float, 3> pos{};
  float facing = 0;
  float alpha = 1;
  State state;
  float state_ms = 0;
  friend bool operator==(const View&, const View&) = default;
};

constexpr auto json_fields(std::type_identity<View>) {
  return json::fields<View>(
      "View", json::field<&View::id>("id"), json::field<&View::monster>("monster"), json::field<&View::zone>("zone"),
      json::field<&View::scale>("scale"), json::field<&View::pos>("pos"), json::field<&View::facing>("facing"),
      json::field<&View::alpha>("alpha"), json::field<&View::state>("state"), json::field<&View::state_ms>("state_ms"));
}

// A view whose floats are all finite: the sender leaves out the others, so
// that one bad roamer does not get the whole list dropped by every reader.
bool finite(const View& v);

namespace shared {

struct Door {
  std::int32_t map = 0;
  std::int64_t node = 0;
};
struct GatherAnswer {
  std::string key;
  bool ok = false;
};
struct Roamers {
  std::int32_t map = 0;
  std::vector<View> views;
};
struct RoamTouch {
  std::int32_t map = 0;
  std::uint32_t id = 0;
};
struct RoamDone {
  std::int32_t map = 0;
  std::uint32_t id = 0;
  bool fled = false;
};
struct BattleJoin {
  std::int32_t map = 0;
  std::uint32_t id = 0;
  Champion champion;
};
struct BattleRoster {
  std::int32_t map = 0;
  std::uint32_t id = 0;
  std::vector<Champion> champions;
  battle::BattleState state;
};
struct BattlePlans {
  std::int32_t map = 0;
  std::uint32_t id = 0;
  std::uint32_t turn = 0;
  std::uint8_t player = 0;
  std::optional<battle::WireOrder> order;
};
struct BattleGear {
  std::int32_t map = 0;
  std::uint32_t id = 0;
  std::uint8_t player = 0;
  std::int32_t attack = 0;
  battle::Gear gear;
  std::optional<std::uint32_t> weapon;
};
struct BattlePrint {
  std::int32_t map = 0;
  std::uint32_t id = 0;
  std::uint32_t turn = 0;
  std::uint8_t player = 0;
  std::uint64_t print = 0;
};
struct BattleClose {
  std::int32_t map = 0;
  std::uint32_t id = 0;
};
struct RealmCall {
  std::int32_t map = 0;
  std::uint8_t player = 0;
  bool visit = false;
};

constexpr auto json_fields(std::type_identity<Door>) {
  return json::fields<Door>("Door", json::field<&Door::map>("map"), json::field<&Door::node>("node"));
}
constexpr auto json_fields(std::type_identity<GatherAnswer>) {
  return json::fields<GatherAnswer>("GatherAnswer", json::field<&GatherAnswer::key>("key"),
                                    json::field<&GatherAnswer::ok>("ok"));
}
constexpr auto json_fields(std::type_identity<Roamers>) {
  return json::fields<Roamers>("Roamers", json::field<&Roamers::map>("map"), json::field<&Roamers::views>("views"));
}
constexpr auto json_fields(std::type_identity<RoamTouch>) {
  return json::fields<RoamTouch>("RoamTouch", json::field<&RoamTouch::map>("map"), json::field<&RoamTouch::id>("id"));
}
constexpr auto json_fields(std::type_identity<RoamDone>) {
  return json::fields<RoamDone>("RoamDone", json::field<&RoamDone::map>("map"), json::field<&RoamDone::id>("id"),
                                json::field<&RoamDone::fled>("fled"));
}
constexpr auto json_fields(std::type_identity<BattleJoin>) {
  return json::fields<BattleJoin>("BattleJoin", json::field<&BattleJoin::map>("map"),
                                  json::field<&BattleJoin::id>("id"), json::field<&BattleJoin::champion>("champion"));
}
constexpr auto json_fields(std::type_identity<BattleRoster>) {
  using B = BattleRoster;
  return json::fields<B>("BattleRoster", json::field<&B::map>("map"), json::field<&B::id>("id"),
                         json::field<&B::champions>("champions"), json::field<&B::state>("state"));
}
constexpr auto json_fields(std::type_identity<BattlePlans>) {
  using B = BattlePlans;
  return json::fields<B>("BattlePlans", json::field<&B::map>("map"), json::field<&B::id>("id"),
                         json::field<&B::turn>("turn"), json::field<&B::player>("player"),
                         json::field<&B::order>("order", json::Absent::Optional));
}
constexpr auto json_fields(std::type_identity<BattleGear>) {
  using B = BattleGear;
  return json::fields<B>("BattleGear", json::field<&B::map>("map"), json::field<&B::id>("id"),
                         json::field<&B::player>("player"), json::field<&B::attack>("attack"),
                         json::field<&B::gear>("gear"), json::field<&B::weapon>("weapon", json::Absent::Optional));
}
constexpr auto json_fields(std::type_identity<BattlePrint>) {
  using B = BattlePrint;
  return json::fields<B>("BattlePrint", json::field<&B::map>("map"), json::field<&B::id>("id"),
                         json::field<&B::turn>("turn"), json::field<&B::player>("player"),
                         json::field<&B::print>("print"));
}
constexpr auto json_fields(std::type_identity<BattleClose>) {
  return json::fields<BattleClose>("BattleClose", json::field<&BattleClose::map>("map"),
                                   json::field<&BattleClose::id>("id"));
}
constexpr auto json_fields(std::type_identity<RealmCall>) {
  return json::fields<RealmCall>("RealmCall", json::field<&RealmCall::map>("map"),
                                 json::field<&RealmCall::player>("player"), json::field<&RealmCall::visit>("visit"));
}

}  // namespace shared

// Change, Time (the day clock), Door, GatherAsk (a gathering point's key),
// GatherAnswer, Roamers, RoamTouch, RoamDone, BattleOpen, BattleJoin,
// BattleRoster, BattlePlans, BattleGear, BattlePrint, BattleClose, RealmCall.
using SharedMsg =
    std::variant<Change, float, shared::Door, std::string, shared::GatherAnswer, shared::Roamers, shared::RoamTouch,
                 shared::RoamDone, Opening, shared::BattleJoin, shared::BattleRoster, shared::BattlePlans,
                 shared::BattleGear, shared::BattlePrint, shared::BattleClose, shared::RealmCall>;

namespace shared_index {
inline constexpr std::size_t CHANGE = 0;
inline constexpr std::size_t TIME = 1;
inline constexpr std::size_t GATHER_ASK = 3;
}  // namespace shared_index

// The message as a value tree.
json::Value shared_to_value(const SharedMsg& m);
// The `body` of a `Share`: the compact text of the message's value tree,
// written straight from the message.
std::string shared_to_text(const SharedMsg& m);
// A received body as a message, or "message partagé : {why}". Nothing of a
// message that fails is kept: a bad element, a float out of range or a list
// past its limit drops it whole.
core::Result<SharedMsg> shared_from_value(json::Value body);
// A received `Share` body as a message, read straight from its text; the same
// message, or the same error, as `shared_from_value` of its tree.
core::Result<SharedMsg> shared_from_text(std::string_view body);
// The network trace's form: "Door { map: 3, node: 12 }", "Time(300.0)", ….
std::string shared_debug(const SharedMsg& m);

}  // namespace lumo::net

template <>
struct lumo::core::json::VariantNames<lumo::net::State> {
  static constexpr std::array<std::string_view, 11> values{
      "Appear", "Rest", "Walk", "Teleport", "Chase", "Charge", "Flee", "FleeVanish", "Frozen", "Spotted", "Shake"};
};
template <>
struct lumo::core::json::VariantNames<lumo::net::SharedMsg> {
  static constexpr std::array<std::string_view, 16> values{"Change",       "Time",        "Door",         "GatherAsk",
                                                           "GatherAnswer", "Roamers",     "RoamTouch",    "RoamDone",
                                                           "BattleOpen",   "BattleJoin",  "BattleRoster", "BattlePlans",
                                                           "BattleGear",   "BattlePrint", "BattleClose",  "RealmCall"};
};
