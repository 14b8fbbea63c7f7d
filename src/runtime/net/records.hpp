// The records of the shared world that travel inside room messages: the
// host's world as its guests see it, the opening of a shared battle and one
// player's entry in it. A fighter's `Gear` and `Piece` are the battle's own
// records. All are read from an object by key or from an array of exactly
// their fields, and turned into value trees with their keys in byte order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/json_pull.hpp"
#include "core/json_write.hpp"
#include "runtime/battle/state/fighter.hpp"
#include "runtime/field/ship.hpp"

namespace lumo::net {

namespace json = core::json;

// A member held as a JSON value tree (any value, carried unchanged): read as a
// tree, so a repeated key keeps its last value and keys stand in byte order.
template <auto M>
struct ValueField {
  using R = typename json::MemberPointer<M>::Record;
  static core::Result<void> read(const json::Value& v, R& r) {
    r.*M = json::tree(v);
    return {};
  }
  static bool pull(json::detail::Pull& in, R& r) {
    json::Value v;
    if (!in.value(v)) return false;
    r.*M = json::tree(std::move(v));
    return true;
  }
  static void write(json::Writer& w, const R& r) { json::write_value(w, r.*M); }
  static json::Value to_value(const R& r) { return r.*M; }
  static void debug_form(std::string& out, const R& r) {
    json::Writer w(json::Writer::Style::Compact);
    json::write_value(w, r.*M);
    out += w.text();
  }
};

template <auto M>
constexpr json::FieldDef<ValueField<M>> value_field(std::string_view key) {
  return {key, json::Absent::Required};
}

// The host's world as its guests see it.
struct WorldState {
  std::array<std::int32_t, 3> story{};  // major, minor, step
  bool night = false;
  std::vector<std::int32_t> flags;
  std::vector<std::int32_t> marks;
  std::vector<std::int32_t> global;
  std::vector<std::tuple<std::int32_t, std::int32_t, bool>> nodes;  // map, node, shown
  std::vector<std::tuple<std::array<std::int32_t, 3>, std::vector<std::int32_t>, std::vector<std::int32_t>>> threads;
  std::uint64_t live = 0;
  std::vector<std::pair<std::int32_t, std::uint8_t>> quests;
  std::vector<std::uint32_t> opened;
  std::vector<std::pair<std::string, double>> gathered;  // "{map code}:{point}", play time when taken
  std::optional<float> clock;
  std::optional<std::int32_t> companion;
  std::int32_t express_stop = 0;
  std::optional<field::Ship> ship;
  std::uint8_t realm_visit = 0;
  std::uint32_t guests = 0;
  std::uint32_t royal_guests = 0;
  bool quest_news = false;
  friend bool operator==(const WorldState&, const WorldState&) = default;
};

constexpr auto json_fields(std::type_identity<WorldState>) {
  using W = WorldState;
  constexpr auto opt = json::Absent::Optional;
  return json::fields<W>(
      "WorldState", json::field<&W::story>("story"), json::field<&W::night>("night"), json::field<&W::flags>("flags"),
      json::field<&W::marks>("marks"), json::field<&W::global>("global"), json::field<&W::nodes>("nodes"),
      json::field<&W::threads>("threads"), json::field<&W::live>("live"), json::field<&W::quests>("quests"),
      json::field<&W::opened>("opened"), json::field<&W::gathered>("gathered"), json::field<&W::clock>("clock", opt),
      json::field<&W::companion>("companion", opt), json::field<&W::express_stop>("express_stop"),
      json::field<&W::ship>("ship", opt), json::field<&W::realm_visit>("realm_visit"),
      json::field<&W::guests>("guests"), json::field<&W::royal_guests>("royal_guests"),
      json::field<&W::quest_news>("quest_news"));
}

// The opening of a shared battle against a roaming monster.
struct Opening {
  std::int32_t map = 0;
  std::uint32_t id = 0;                                         // the roaming monster
  std::uint8_t master = 0;                                      // the player whose battle the others join
  std::vector<std::pair<std::uint32_t, std::uint32_t>> groups;  // species, count
  std::int32_t scene = 0;
  friend bool operator==(const Opening&, const Opening&) = default;
};

constexpr auto json_fields(std::type_identity<Opening>) {
  return json::fields<Opening>("Opening", json::field<&Opening::map>("map"), json::field<&Opening::id>("id"),
                               json::field<&Opening::master>("master"), json::field<&Opening::groups>("groups"),
                               json::field<&Opening::scene>("scene"));
}

// One player's entry in a shared battle.
struct Champion {
  std::uint8_t player = 0;  // 255 while a guest does not know its id yet
  battle::Fighter fighter;
  std::vector<std::uint32_t> abilities;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> items;  // item id, count
  std::optional<std::uint32_t> weapon;
  bool back = false;
  bool poisoned = false;
  json::Value look;  // the hero's appearance, any value
};

constexpr auto json_fields(std::type_identity<Champion>) {
  using C = Champion;
  return json::fields<C>("Champion", json::field<&C::player>("player"), json::field<&C::fighter>("fighter"),
                         json::field<&C::abilities>("abilities"), json::field<&C::items>("items"),
                         json::field<&C::weapon>("weapon", json::Absent::Optional), json::field<&C::back>("back"),
                         json::field<&C::poisoned>("poisoned"), value_field<&C::look>("look"));
}

// Each record from a value (object or exact array): the reader's error, else the record.
// A float field beyond ±FLT_MAX is refused ("hors des limites d'un f32"), never an infinity.
core::Result<WorldState> world_state_from_value(json::Value v);
core::Result<Opening> opening_from_value(json::Value v);
core::Result<Champion> champion_from_value(json::Value v);
core::Result<battle::Gear> gear_from_value(json::Value v);

// Whether every float of the record is finite (a read turns a too large number into an infinity).
bool finite(const WorldState& w);
bool finite(const Champion& c);
bool finite(const battle::Gear& g);

// The refusal of a record holding a float out of range.
core::Error f32_out_of_range(std::string_view record);

}  // namespace lumo::net
