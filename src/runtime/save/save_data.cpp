/*
 * Ties the saved record to the JSON layer: text and value trees are converted by core::json for
 * the type `SaveData`, and key numbers come from its field table.
 */
#include "runtime/save/save_data.hpp"

#include "core/json_pull.hpp"
#include "core/json_write.hpp"

namespace lumo::save {

std::optional<std::size_t> SaveData::field_index(std::string_view key) {
  const auto& table = core::json::table_of<SaveData>();
  const std::size_t i = table.index(key);
  // The table answers its own size for an unknown key.
  if (i == table.list.size()) return std::nullopt;
  return i;
}

std::string serialize(const SaveData& data) { return core::json::to_text(data); }

core::Result<SaveData> deserialize_json(std::string_view text) { return core::json::from_text<SaveData>(text); }

core::Result<SaveData> deserialize_value(core::json::Value value) {
  return core::json::from_value<SaveData>(std::move(value));
}

}  // namespace lumo::save
