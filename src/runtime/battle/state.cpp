/*
 * Turns a battle state and its parts into JSON and back, and gives a hash and debug texts of it.
 * The hash is taken over the compact text, so a change to that text form changes the hash of an
 * equal state.
 */
#include "runtime/battle/state.hpp"

namespace lumo::battle {

namespace json = core::json;

std::string write_battle_state(const BattleState& state) { return json::to_text(state, json::Writer::Style::Compact); }

json::Value battle_state_value(const BattleState& state) { return json::to_value(state); }

core::Result<BattleState> read_battle_state(std::string_view text) { return json::from_text<BattleState>(text); }

core::Result<BattleState> read_battle_state_value(json::Value value) {
  return json::from_value<BattleState>(std::move(value));
}

core::Result<FoeState> read_foe_state(std::string_view text) { return json::from_text<FoeState>(text); }

core::Result<QuestLoot> read_quest_loot(std::string_view text) { return json::from_text<QuestLoot>(text); }

std::uint64_t fnv1a(std::string_view bytes) {
  std::uint64_t h = FNV_OFFSET;
  for (const char c : bytes) {
    // Where char is signed, a byte above 127 would otherwise widen to a negative number and flip
    // the upper bits of the hash.
    h ^= static_cast<std::uint8_t>(c);
    h *= FNV_PRIME;
  }
  return h;
}

std::uint64_t state_hash(const BattleState& state) { return fnv1a(write_battle_state(state)); }

std::string debug_text(const BattleState& state) { return json::debug_form(state); }
std::string debug_text(const FoeState& foe) { return json::debug_form(foe); }

}  // namespace lumo::battle
