// The battle's sprite sheets: every frame of a sheet of the battle archive as
// a sprite texture, and the five sets of floating-number digits.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "runtime/battle/draw/battle_screen.hpp"

namespace lumo {
class Assets;
}

namespace lumo::battle {

// The number sets in the order of the numbers' styles.
inline constexpr std::array<std::string_view, 5> NUMBER_SETS{"damage", "damage_m", "recovery", "recovery_m", "tension"};

// The frames of "data/bin/btarc.nsarc/{name}.spr" in sheet order; none for a
// sheet that is missing or does not read.
std::vector<gfx::TexId> battle_sprites(const Assets& assets, gfx::GpuDevice& gpu, gfx::Textures& textures,
                                       std::string_view name);

// Per set, its "_num" sheet's frames as the digits 0 to 9 and the first frame
// of its "_waku" sheet as the frame.
std::vector<NumberStyle> number_styles(const Assets& assets, gfx::GpuDevice& gpu, gfx::Textures& textures);

}  // namespace lumo::battle
