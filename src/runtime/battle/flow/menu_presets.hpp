// The views of the command menus for the foes that have one of their own:
// a table of presets by foe species, each an eye and the point it looks at,
// that the camera takes while orders are given against such a foe. The
// table is searched in its order; its last rows are alternatives for one
// species, of which the battle draws one.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace lumo::battle {

struct MenuPreset {
  std::uint32_t species = 0;
  std::array<float, 3> eye{};
  std::array<float, 3> target{};
  friend bool operator==(const MenuPreset&, const MenuPreset&) = default;
};

// The alternatives at the end of the table, all for one species.
inline constexpr std::size_t MENU_PRESET_ALTERNATIVES = 3;

// The table, in its search order.
std::span<const MenuPreset> menu_presets();

// The preset of the first row whose species is among `species`; a row among
// the alternatives is replaced by the one `draw` picks (a fraction f gives
// the row f × 3 places on, modulo 3, never past the last). None when no row
// names one of the species; `draw` is called only for an alternative.
std::optional<MenuPreset> menu_preset(std::span<const MenuPreset> table, std::span<const std::uint32_t> species,
                                      const std::function<float()>& draw);

}  // namespace lumo::battle
