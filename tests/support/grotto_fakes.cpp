/*
 * Answers a grotto run from public fields that a test fills in beforehand, and records the
 * requests in others that it reads afterwards. Lookups with no scripted entry give nullopt, while
 * maps and floors fall back to a default when no function is set.
 */
#include "support/grotto_fakes.hpp"

#include <fmt/format.h>

namespace lumo::grotto::test {

std::optional<std::string> FakeGrottoServices::map_code(std::int32_t map_id) const {
  const auto it = codes.find(map_id);
  if (it == codes.end()) return std::nullopt;
  return it->second;
}

std::optional<std::int64_t> FakeGrottoServices::map_value(std::int32_t map_id, std::size_t n) const {
  const auto it = values.find({map_id, n});
  if (it == values.end()) return std::nullopt;
  return it->second;
}

core::Result<map::MapData> FakeGrottoServices::load_map(std::string_view code, float /*cell*/) {
  // Recorded before the answer is chosen, so a load scripted to fail is listed too. Floors share
  // this list, floor 3 as "étage 3".
  loaded.emplace_back(code);
  if (maps) return maps(code);
  map::MapData m;
  m.code = std::string(code);
  return m;
}

core::Result<GrottoMap> FakeGrottoServices::build_floor(const GrottoInfo& grotto, std::uint8_t floor) {
  loaded.push_back(fmt::format("étage {}", floor));
  if (floors) return floors(grotto, floor);
  return build_grotto_floor(assets_, grotto, floor);
}

void FakeGrottoServices::replace_map(map::MapData map) { current_map = map.code; }

core::Result<void> FakeGrottoServices::arrive(glm::vec3 pos, float yaw) {
  // A refused arrival leaves no record, unlike a refused battle, which is already in `battles`.
  if (arrival_fails) return std::unexpected(core::Error("arrivée impossible"));
  arrivals.emplace_back(pos, yaw);
  return {};
}

void FakeGrottoServices::start_roaming(std::uint32_t code, map::GrottoPaths /*paths*/) { roaming = code; }

bool FakeGrottoServices::load_boss_model(std::uint16_t /*monster*/) { return boss_model; }

std::optional<gfx::TexId> FakeGrottoServices::picture(std::string_view path) {
  if (!assets_.exists(path)) return std::nullopt;
  pictures.emplace_back(path);
  // Ids count from 1, so id n belongs to `pictures[n - 1]`; asking for the same path twice gives
  // two ids.
  return static_cast<gfx::TexId>(pictures.size());
}

core::Result<void> FakeGrottoServices::start_battle(const GrottoBattle& battle) {
  battles.push_back(battle);
  if (battles_fail) return std::unexpected(core::Error("combat impossible"));
  return {};
}

std::optional<std::uint32_t> FakeGrottoServices::quest_bits(std::int32_t quest) const {
  const auto it = quests.find(quest);
  if (it == quests.end()) return std::nullopt;
  return it->second;
}

}  // namespace lumo::grotto::test
