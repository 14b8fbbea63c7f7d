// Pieces of a grotto run that stand apart from the field: the chests of a floor,
// their treasure keys and what each holds.
#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include <glm/vec3.hpp>

#include "runtime/grotto/gen_state.hpp"

namespace lumo::grotto {

enum class ChestKind : std::uint32_t { Item = 0, ItemOther = 1, Mimic = 2, Empty = 3 };

struct GrottoChest {
  glm::vec3 pos{0.0F};
  std::uint32_t kind = 3;  // a ChestKind
  std::uint32_t item = 0;  // a mimic's monster kind
};

// The treasure key of chest i of floor f; every key from GROTTO_KEYS on is a grotto chest's.
inline constexpr std::uint32_t GROTTO_KEYS = 0xF0000000U;
inline constexpr std::uint32_t grotto_chest_key(std::uint8_t floor, std::uint8_t i) {
  return GROTTO_KEYS | static_cast<std::uint32_t>(floor) << 8 | i;
}
inline constexpr bool is_grotto_key(std::uint32_t key) { return key >= GROTTO_KEYS; }

// What a chest of `rank` holds, from the first 32 content rows of that rank
// (bits 26–31): one draw when there is a row; (kind, item).
std::pair<std::uint32_t, std::uint32_t> draw_chest_item(std::span<const std::uint32_t> table, std::int32_t rank,
                                                        GenState& gen);

}  // namespace lumo::grotto
