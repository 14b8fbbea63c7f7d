#include "runtime/battle/flow/menu_presets.hpp"

#include <algorithm>
#include <cmath>

namespace lumo::battle {

namespace {

// Rows: species, eye (x, y, z), target (x, y, z). The foes stand on the
// stage's far side (one alone at (0, 0, -4.5)), the party on the near side
// at z = 4.5.
constexpr std::array<MenuPreset, 10> PRESETS{{
    {257, {0.0F, 1.06F, 2.27F}, {0.0F, 1.08F, 0.0F}},
    {262, {0.0F, 2.71F, 9.26F}, {0.0F, 3.27F, 0.0F}},
    // The sample's bats, one or two and a wolf beside them: from behind
    // the party and above its heads, far enough for the three.
    {7, {0.8F, 4.2F, 10.8F}, {0.0F, 0.8F, -3.0F}},
    // The sample's wolf, alone, in a pair, and with the packmate its call
    // brings: from over the party's left shoulder, wide enough for the
    // whole row of the foes.
    {15, {-2.6F, 2.7F, 8.2F}, {0.3F, 0.5F, -3.3F}},
    // The sample's stone golem, the grotto's boss: low in front of it and
    // to its right, looking up at it.
    {20, {1.9F, 0.9F, 2.6F}, {-0.2F, 1.25F, -4.5F}},
    // The sample's rats and gluants, small: from behind the party and above
    // its heads, a little to one side, far enough for a pair and the one of
    // the other kind standing nearer on either side of them.
    {5, {0.8F, 4.0F, 10.8F}, {0.0F, 0.3F, -3.0F}},
    {1, {-0.8F, 4.0F, 10.8F}, {0.0F, 0.3F, -3.0F}},
    // Three views of one great foe.
    {277, {1.46F, 2.24F, -0.41F}, {-0.03F, 2.87F, -2.40F}},
    {277, {-1.46F, 2.24F, -0.41F}, {0.03F, 2.87F, -2.40F}},
    {277, {0.0F, 1.6F, 0.6F}, {0.0F, 2.9F, -2.40F}},
}};

}  // namespace

std::span<const MenuPreset> menu_presets() { return PRESETS; }

std::optional<MenuPreset> menu_preset(std::span<const MenuPreset> table, std::span<const std::uint32_t> species,
                                      const std::function<float()>& draw) {
  const auto found = std::find_if(table.begin(), table.end(), [&](const MenuPreset& row) {
    return std::find(species.begin(), species.end(), row.species) != species.end();
  });
  if (found == table.end()) return std::nullopt;
  auto at = static_cast<std::size_t>(found - table.begin());
  const std::size_t first_alternative =
      table.size() >= MENU_PRESET_ALTERNATIVES ? table.size() - MENU_PRESET_ALTERNATIVES : 0;
  if (at >= first_alternative && draw) {
    const float f = draw();
    const auto pick = std::isfinite(f) ? static_cast<std::size_t>(std::max(f * 3.0F, 0.0F)) % 3 : 0;
    at = std::min(at + pick, table.size() - 1);
  }
  return table[at];
}

}  // namespace lumo::battle
