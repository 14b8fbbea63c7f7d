// A character's skill points, the skill panels of the game's tables and what
// the points placed in the trees unlock.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "core/json.hpp"
#include "runtime/assets.hpp"

namespace lumo::party {

inline constexpr std::size_t SKILL_TREES = 27;
// The most skill points a pool or the seeds' count holds.
inline constexpr std::uint32_t SKILL_POINTS_MAX = 2600;

// One panel of the skill table.
struct SkillPanel {
  std::string name{};
  std::uint32_t bonus_kind = 0;  // the stored kind, capped at 18
  std::uint32_t kind_stored = 0;
  std::int32_t id = 0;
  std::uint32_t points = 0;  // points needed in the tree
  std::uint32_t ability = 0;
  std::uint32_t field_action = 0;
  std::uint32_t value_7 = 0;
  std::int32_t bonus = 0;
  std::uint32_t value_8 = 0;
  std::uint8_t tree = 0;
  friend bool operator==(const SkillPanel&, const SkillPanel&) = default;
};

struct Skills {
  std::uint32_t pool = 0;                         // points not yet placed
  std::array<std::uint8_t, SKILL_TREES> trees{};  // points placed in each tree
  friend bool operator==(const Skills&, const Skills&) = default;

  // Indices into `panels` of the learned panels, trees 1 to 26 in order.
  std::vector<std::size_t> panels(const std::vector<SkillPanel>& panels) const;
  // The battle abilities of the learned panels, runs of one number kept once.
  std::vector<std::uint32_t> abilities(const std::vector<SkillPanel>& panels) const;
  // Adds `n` points, the pool ending at most at 2600 (one above it from a
  // journal comes down). Gives the points actually gained, never negative.
  std::uint32_t earn(std::uint32_t n);
};

constexpr auto json_fields(std::type_identity<Skills>) {
  namespace json = core::json;
  // Both keys are required; an absent `Skills` as a whole takes the default record.
  return json::fields<Skills>("Skills", json::field<&Skills::pool>("pool"), json::field<&Skills::trees>("trees"));
}

namespace skills {

// The panels of "data/prm/skilltable.bin" in table order, named from the
// panel-name and tree-name tables. Read anew at each call; nothing fails.
std::vector<SkillPanel> panels(const Assets& assets);

}  // namespace skills

// Indices into `panels` of the panels of tree `t` learned with `p` points:
// the tree's panels in list order while they need fewer than `p`, then the
// first needing `p` or more when it needs exactly `p`. This one rule serves
// the statistics, the abilities and the skill-point screen.
std::vector<std::size_t> tree_panels(const std::vector<SkillPanel>& panels, std::uint8_t t, std::uint32_t p);

}  // namespace lumo::party
