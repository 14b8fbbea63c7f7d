// A character's skill points.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "core/json.hpp"

namespace lumo::party {

inline constexpr std::size_t SKILL_TREES = 27;

struct Skills {
  std::uint32_t pool = 0;                         // points not yet placed
  std::array<std::uint8_t, SKILL_TREES> trees{};  // points placed in each tree
  friend bool operator==(const Skills&, const Skills&) = default;
};

constexpr auto json_fields(std::type_identity<Skills>) {
  namespace json = core::json;
  return json::fields<Skills>("Skills", json::field<&Skills::pool>("pool", json::Absent::Defaulted),
                              json::field<&Skills::trees>("trees", json::Absent::Defaulted));
}

}  // namespace lumo::party
