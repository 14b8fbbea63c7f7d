// Which map a battle is fought on: the battle's scene number names it
// through the map list.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/battle/flow/battle_data.hpp"

namespace lumo::battle {

// The scene a battle is fought on when it names none, and the stage map
// when the map list has no code for the scene.
inline constexpr std::int32_t DEFAULT_STAGE_SCENE = 30116;
inline constexpr std::string_view DEFAULT_STAGE_MAP = "B01M16";

// The scene of a battle: `scene` when positive, else DEFAULT_STAGE_SCENE.
inline std::int32_t stage_scene(std::int32_t scene) { return scene > 0 ? scene : DEFAULT_STAGE_SCENE; }

// The map code of the battle's stage for `scene`, the map list's code of a
// scene given by `code_of`.
inline std::string stage_map_code(const std::function<std::optional<std::string>(std::uint32_t)>& code_of,
                                  std::int32_t scene) {
  const auto code = code_of ? code_of(static_cast<std::uint32_t>(stage_scene(scene))) : std::nullopt;
  return code && !code->empty() ? *code : std::string(DEFAULT_STAGE_MAP);
}
inline std::string stage_map_code(const BattleData& data, std::int32_t scene) {
  return stage_map_code([&](std::uint32_t n) { return data.stage_code(n); }, scene);
}

}  // namespace lumo::battle
