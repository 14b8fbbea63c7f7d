// The sample cartridge's living map pieces:
//
//   village roofs  on M01, the intact roof "M01M00E1" (green) and the damaged
//                  one "M01M00E2" (orange), crossed upright quads standing at
//                  the same place; the story shows one of them
//   hall K01       a map of its own (no map-list row) with a floor and a
//                  spawn at (0, 0, 1) facing +z, and on it:
//                  - a flowing tile "K01M02F1", a flat textured quad whose
//                    texture (red on its left half, blue on its right)
//                    scrolls by half its width between frames 60 and 119 of a
//                    120-frame loop;
//                  - a wardrobe "K01M03G1", furniture 1 of the hall's
//                    treasure table, an upright textured quad in front of
//                    the spawn whose texture (yellow left, blue right)
//                    shifts by half its width once it is opened;
//                  - a fog, the screen effect "K01fog": one layer of a grey
//                    half-transparent square tiled over the screen,
//                    scrolling sideways.
//
//   add_village_roofs(village_writer, rom);
//   add_world_features(rom);
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "support/map_writer.hpp"
#include "support/rom_writer.hpp"

namespace lumo::test {

inline constexpr std::string_view FEATURES_MAP = "K01";
// Where the roofs stand on M01, and their colours (8-bit RGB).
inline constexpr std::array<float, 3> ROOF_AT{2.5F, 0.0F, -5.0F};
inline constexpr std::array<std::uint8_t, 3> ROOF_INTACT_RGB{0, 255, 0};
inline constexpr std::array<std::uint8_t, 3> ROOF_DAMAGED_RGB{255, 132, 0};
// The flowing tile's and the wardrobe's places on K01.
inline constexpr std::array<float, 3> FLOW_AT{1.4F, 0.02F, 1.6F};
inline constexpr std::array<float, 3> WARDROBE_AT{0.0F, 0.0F, 1.8F};
// The fog's ".dat" of K01 that names it; laid over with a table without
// entry 109, the hall has no effect.
inline constexpr std::string_view FEATURES_EFFECT_NAME = "data/map/K01.ambl/K01.dat";

void add_village_roofs(MapWriter& village, RomWriter& rom);
void add_world_features(RomWriter& rom);

}  // namespace lumo::test
