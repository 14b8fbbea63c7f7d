/*
 * Reads sprite sheets of the battle archive into textures and sorts them into number styles, where
 * a sheet that is missing or does not parse becomes an empty list and leaves its digits or frame
 * unset while the remaining sets still load.
 */
#include "runtime/battle/draw/battle_sprites.hpp"

#include <fmt/format.h>

#include "formats/spr.hpp"
#include "runtime/assets.hpp"

namespace lumo::battle {

std::vector<gfx::TexId> battle_sprites(const Assets& assets, gfx::GpuDevice& gpu, gfx::Textures& textures,
                                       std::string_view name) {
  std::vector<gfx::TexId> out;
  const auto bytes = assets.read(fmt::format("data/bin/btarc.nsarc/{}.spr", name));
  if (!bytes) return out;
  auto sheet = formats::spr::parse(*bytes);
  if (!sheet) return out;
  for (auto& frame : sheet->frames) {
    // An empty frame has no picture to show.
    if (frame.width == 0 || frame.height == 0) continue;
    out.push_back(textures.add_sprite(gpu, gfx::Image{frame.width, frame.height, std::move(frame.rgba)}));
  }
  return out;
}

std::vector<NumberStyle> number_styles(const Assets& assets, gfx::GpuDevice& gpu, gfx::Textures& textures) {
  std::vector<NumberStyle> styles;
  for (const std::string_view set : NUMBER_SETS) {
    NumberStyle style;
    const auto digits = battle_sprites(assets, gpu, textures, fmt::format("{}_num", set));
    // Stops at the shorter of the two: with seven frames, digits 7 to 9 stay unset, and frames
    // past the tenth are not used.
    for (std::size_t d = 0; d < style.digits.size() && d < digits.size(); ++d) style.digits[d] = digits[d];
    const auto frame = battle_sprites(assets, gpu, textures, fmt::format("{}_waku", set));
    if (!frame.empty()) style.icon = frame.front();
    styles.push_back(style);
  }
  return styles;
}

}  // namespace lumo::battle
