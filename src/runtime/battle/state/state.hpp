// The serialisable battle state: what decides how a fight goes on, as one
// value. Its compact JSON text is what the replay check reads back, what a
// shared battle sends, and what `state_hash` fingerprints.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "runtime/battle/state/fighter.hpp"
#include "runtime/battle/state/status.hpp"
#include "runtime/battle/state/who.hpp"

namespace lumo::battle {

// A quest item that a foe carries and that can be taken from it.
struct QuestLoot {
  std::int32_t quest = 0;
  std::uint32_t species = 0;
  std::uint8_t state = 0;
  std::uint32_t map_hundreds = 0;
  std::uint32_t map = 0;
  std::uint32_t item = 0;
  bool rare = false;
  friend bool operator==(const QuestLoot&, const QuestLoot&) = default;
};

constexpr auto json_fields(std::type_identity<QuestLoot>) {
  namespace json = core::json;
  using Q = QuestLoot;
  return json::fields<Q>("QuestLoot", json::field<&Q::quest>("quest"), json::field<&Q::species>("species"),
                         json::field<&Q::state>("state"), json::field<&Q::map_hundreds>("map_hundreds"),
                         json::field<&Q::map>("map"), json::field<&Q::item>("item"), json::field<&Q::rare>("rare"));
}

// A foe's seven fighting values: five signed, then two unsigned.
using FoeStats =
    std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::uint32_t, std::uint32_t>;
using Place = std::array<float, 3>;

struct FoeState {
  std::uint32_t species = 0;
  std::int32_t hp = 0;
  std::int32_t max_hp = 0;
  FoeStats stats{};
  Place home{};
  bool out = false;
  std::uint64_t turns = 0;
  std::optional<std::int32_t> mp;
  friend bool operator==(const FoeState&, const FoeState&) = default;
};

constexpr auto json_fields(std::type_identity<FoeState>) {
  namespace json = core::json;
  using F = FoeState;
  return json::fields<F>("FoeState", json::field<&F::species>("species"), json::field<&F::hp>("hp"),
                         json::field<&F::max_hp>("max_hp"), json::field<&F::stats>("stats"),
                         json::field<&F::home>("home"), json::field<&F::out>("out"), json::field<&F::turns>("turns"),
                         json::field<&F::mp>("mp", json::Absent::Optional));
}

// (fighter, value, value) of the combo in progress.
using Combo = std::tuple<Who, std::uint32_t, std::uint64_t>;
// (owner, item id, count left) of a pocket item.
using StateItem = std::tuple<Who, std::uint32_t, std::uint32_t>;

struct BattleState {
  std::uint64_t rng = 0;
  std::uint32_t turn = 0;
  std::uint32_t flee_tries = 0;
  bool foes_surprised = false;
  std::vector<FoeState> foes;
  std::vector<Fighter> members;
  std::optional<std::int32_t> ally_hp;
  std::vector<std::pair<Who, Ailments>> status;
  std::vector<std::pair<Who, std::uint8_t>> tension;
  std::vector<std::pair<Who, Buffs>> buffs;
  std::vector<std::pair<Who, Wards>> wards;
  std::vector<std::pair<Who, std::uint8_t>> ready;
  std::optional<Combo> combo;
  std::uint64_t combo_count = 0;
  std::vector<StateItem> items;
  std::uint32_t exp = 0;
  std::uint32_t gold = 0;
  std::vector<std::uint32_t> loot;
  std::vector<std::uint64_t> defeated;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> defeated_species;
  std::optional<float> exp_rate;
  std::optional<float> gold_rate;
  std::vector<std::uint32_t> itemised;
  std::vector<std::uint32_t> rare_marked;
  std::optional<QuestLoot> theft;
  // Field for field; floats by value, so a NaN never matches.
  friend bool operator==(const BattleState&, const BattleState&) = default;
};

constexpr auto json_fields(std::type_identity<BattleState>) {
  namespace json = core::json;
  using S = BattleState;
  constexpr auto opt = json::Absent::Optional;
  return json::fields<S>(
      "BattleState", json::field<&S::rng>("rng"), json::field<&S::turn>("turn"),
      json::field<&S::flee_tries>("flee_tries"), json::field<&S::foes_surprised>("foes_surprised"),
      json::field<&S::foes>("foes"), json::field<&S::members>("members"), json::field<&S::ally_hp>("ally_hp", opt),
      json::field<&S::status>("status"), json::field<&S::tension>("tension"), json::field<&S::buffs>("buffs"),
      json::field<&S::wards>("wards"), json::field<&S::ready>("ready"), json::field<&S::combo>("combo", opt),
      json::field<&S::combo_count>("combo_count"), json::field<&S::items>("items"), json::field<&S::exp>("exp"),
      json::field<&S::gold>("gold"), json::field<&S::loot>("loot"), json::field<&S::defeated>("defeated"),
      json::field<&S::defeated_species>("defeated_species"), json::field<&S::exp_rate>("exp_rate", opt),
      json::field<&S::gold_rate>("gold_rate", opt), json::field<&S::itemised>("itemised"),
      json::field<&S::rare_marked>("rare_marked"), json::field<&S::theft>("theft", opt));
}

// The compact JSON text: no blanks, keys in declaration order, non-finite floats as null.
std::string write_battle_state(const BattleState& state);
// The same text, or an error when the state holds a number that is not
// finite: the text would not hold the state.
core::Result<std::string> battle_state_text(const BattleState& state);
// The state as a value tree, for messages that carry it inside a larger JSON value.
core::json::Value battle_state_value(const BattleState& state);

// One state from JSON text, then only blanks.
core::Result<BattleState> read_battle_state(std::string_view text);
// One state from a parsed value: a repeated key keeps its last value, errors carry no place.
core::Result<BattleState> read_battle_state_value(core::json::Value value);
core::Result<FoeState> read_foe_state(std::string_view text);
core::Result<QuestLoot> read_quest_loot(std::string_view text);

// FNV-1a 64 over bytes.
using core::fnv1a;
using core::fnv1a_pairs;
// The fingerprint of a state: FNV-1a 64 over its compact text.
std::uint64_t state_hash(const BattleState& state);

// The compact text and its fingerprint.
struct StateText {
  std::string text;
  std::uint64_t hash = 0;
};
StateText write_and_hash(const BattleState& state);

// "BattleState { rng: 7, ... }": every field in declaration order.
std::string debug_text(const BattleState& state);
std::string debug_text(const FoeState& foe);

}  // namespace lumo::battle
