// The part of a fighter's state that lasts from turn to turn: three buffs, the
// wards and the ailments. Plain values, copied whole, stored in the battle's
// per-fighter maps; their JSON form is part of the battle state.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "core/json.hpp"
#include "runtime/battle/state/who.hpp"

namespace lumo::battle {

// The last stage of a two-phase countdown's chance phase (4, 3, 2, 1).
inline constexpr std::uint8_t MAX_STAGE = 4;
inline constexpr std::int8_t MIN_LEVEL = -2;
inline constexpr std::int8_t MAX_LEVEL = 2;

// One buff: its step (-2..2, 0 none), sure-phase turns left and chance-phase stage.
struct Level {
  std::int8_t level = 0;
  std::uint8_t count = 0;
  std::uint8_t second = 0;
  friend bool operator==(const Level&, const Level&) = default;
};

// A fighter's buffs, kinds 0, 1 and 2.
using Buffs = std::array<Level, 3>;

struct Ward {
  bool on = false;
  std::uint8_t count = 0;
  std::uint8_t second = 0;
  friend bool operator==(const Ward&, const Ward&) = default;
};

struct Wards {
  Ward force;
  std::uint8_t force_kind = 0;
  Ward holy;
  Ward sinister;
  Ward heaven;
  Ward rain;
  Ward fizzle;
  Ward dazzle;
  std::uint8_t dazzle_kind = 0;
  Ward reflect;
  Ward reverse;
  Ward spell_guard;
  std::int8_t spell_level = 0;
  Ward breath_guard;
  std::int8_t breath_level = 0;
  Ward charm;
  std::int8_t charm_level = 0;
  Ward good_spirit;
  friend bool operator==(const Wards&, const Wards&) = default;
};

// [count, second] of a two-phase ailment.
using Countdown = std::pair<std::uint8_t, std::uint8_t>;

struct Ailments {
  std::optional<Countdown> sleep;
  std::optional<Countdown> paralysis;
  std::optional<Countdown> confusion;
  bool venom = false;
  bool poison = false;
  std::optional<std::uint8_t> lost;
  std::uint8_t zero_zone = 0;
  std::uint8_t flashdance = 0;
  std::optional<std::pair<std::uint8_t, Who>> watched;
  std::uint8_t paradin = 0;
  bool spotlit = false;
  bool riled = false;
  bool pilfered = false;
  friend bool operator==(const Ailments&, const Ailments&) = default;
};

// Bounds a record received from outside to what play can produce: stages
// above 4 become 4 (the chance tables have four rows), levels are clamped to
// -2..2 (they are packed into signed 3-bit fields of the status summary).
void clamp_countdowns(Buffs& buffs);
void clamp_countdowns(Ailments& ailments);

// "Ward { on: true, count: 5, second: 0 }"; absent values as None, present ones as Some(..).
std::string debug_text(const Level& level);
std::string debug_text(const Ward& ward);
std::string debug_text(const Wards& wards);
std::string debug_text(const Ailments& ailments);

constexpr auto json_fields(std::type_identity<Level>) {
  namespace json = core::json;
  return json::fields<Level>("Level", json::field<&Level::level>("level"), json::field<&Level::count>("count"),
                             json::field<&Level::second>("second"));
}

constexpr auto json_fields(std::type_identity<Ward>) {
  namespace json = core::json;
  return json::fields<Ward>("Ward", json::field<&Ward::on>("on"), json::field<&Ward::count>("count"),
                            json::field<&Ward::second>("second"));
}

constexpr auto json_fields(std::type_identity<Wards>) {
  namespace json = core::json;
  using W = Wards;
  return json::fields<W>("Wards", json::field<&W::force>("force"), json::field<&W::force_kind>("force_kind"),
                         json::field<&W::holy>("holy"), json::field<&W::sinister>("sinister"),
                         json::field<&W::heaven>("heaven"), json::field<&W::rain>("rain"),
                         json::field<&W::fizzle>("fizzle"), json::field<&W::dazzle>("dazzle"),
                         json::field<&W::dazzle_kind>("dazzle_kind"), json::field<&W::reflect>("reflect"),
                         json::field<&W::reverse>("reverse"), json::field<&W::spell_guard>("spell_guard"),
                         json::field<&W::spell_level>("spell_level"), json::field<&W::breath_guard>("breath_guard"),
                         json::field<&W::breath_level>("breath_level"), json::field<&W::charm>("charm"),
                         json::field<&W::charm_level>("charm_level"), json::field<&W::good_spirit>("good_spirit"));
}

constexpr auto json_fields(std::type_identity<Ailments>) {
  namespace json = core::json;
  using A = Ailments;
  constexpr auto opt = json::Absent::Optional;
  return json::fields<A>("Ailments", json::field<&A::sleep>("sleep", opt), json::field<&A::paralysis>("paralysis", opt),
                         json::field<&A::confusion>("confusion", opt), json::field<&A::venom>("venom"),
                         json::field<&A::poison>("poison"), json::field<&A::lost>("lost", opt),
                         json::field<&A::zero_zone>("zero_zone"), json::field<&A::flashdance>("flashdance"),
                         json::field<&A::watched>("watched", opt), json::field<&A::paradin>("paradin"),
                         json::field<&A::spotlit>("spotlit"), json::field<&A::riled>("riled"),
                         json::field<&A::pilfered>("pilfered"));
}

}  // namespace lumo::battle
