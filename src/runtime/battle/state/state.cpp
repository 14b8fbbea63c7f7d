/*
 * Converts a battle state to compact JSON text, a value tree, debug text or a hash, and reads it
 * back, all driven by the `json_fields` lists declared beside the types. The hash covers exactly
 * the text of `write_battle_state`, so renaming or reordering a field changes the fingerprints.
 */
#include "runtime/battle/state/state.hpp"

#include "core/json_pull.hpp"
#include "core/json_write.hpp"

namespace lumo::battle {

namespace json = core::json;

std::string write_battle_state(const BattleState& state) { return json::to_text(state, json::Writer::Style::Compact); }

core::Result<std::string> battle_state_text(const BattleState& state) {
  json::Writer w(json::Writer::Style::Compact);
  json::write(w, state);
  // The writer counts as it goes, so the check has to come after the whole state is written. Two
  // NaN floats give an error with count 2 and the text is dropped.
  if (const std::size_t n = w.non_finite(); n != 0)
    return std::unexpected(core::Error::format("JSON : nombre non fini (NaN ou infini), {} fois", n));
  return w.take();
}

json::Value battle_state_value(const BattleState& state) { return json::to_value(state); }

core::Result<BattleState> read_battle_state(std::string_view text) { return json::from_text<BattleState>(text); }

core::Result<BattleState> read_battle_state_value(json::Value value) {
  return json::from_value<BattleState>(std::move(value));
}

core::Result<FoeState> read_foe_state(std::string_view text) { return json::from_text<FoeState>(text); }

core::Result<QuestLoot> read_quest_loot(std::string_view text) { return json::from_text<QuestLoot>(text); }

StateText write_and_hash(const BattleState& state) {
  // The whole text, then its fingerprint two bytes a step: quicker than a
  // running hash kept as the text is written.
  std::string text = write_battle_state(state);
  // Must run before the return statement, which moves the text away.
  const std::uint64_t hash = fnv1a_pairs(text);
  return StateText{std::move(text), hash};
}

std::uint64_t state_hash(const BattleState& state) { return write_and_hash(state).hash; }

std::string debug_text(const BattleState& state) { return json::debug_form(state); }
std::string debug_text(const FoeState& foe) { return json::debug_form(foe); }

}  // namespace lumo::battle
