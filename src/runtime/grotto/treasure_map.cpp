#include "runtime/grotto/treasure_map.hpp"

#include <algorithm>

#include "core/checked.hpp"

namespace lumo::grotto {
namespace {

// The quality a roll draws: a base from the party's level and the hero's
// revocations, spread by a tenth of it (unevenly, as the game truncates).
int quality_figure(std::uint32_t level, std::uint32_t bonus, GenState& gen) {
  const float base_f =
      5.0F * static_cast<float>(std::min(bonus, 10U)) + 1.5F * static_cast<float>(std::min(level, 99U));
  const int base = core::saturating_cast<int>(base_f);
  const float spread_f = static_cast<float>(base) * 0.1F;
  const int spread = core::saturating_cast<int>(spread_f);
  const int r = gen.draw();
  const float offset_f = static_cast<float>(r % (2 * spread + 1));
  return base + core::saturating_cast<int>(offset_f - spread_f);
}

// Locations a quality may lie under; saved maps rely on these counts.
std::uint8_t drawn_location(int quality, GenState& gen) {
  const int n = quality <= 50 ? 47 : quality <= 80 ? 131 : 150;
  return static_cast<std::uint8_t>(gen.draw() % n + 1);
}

}  // namespace

TreasureMap TreasureMap::roll(std::uint8_t quality, std::uint16_t seed, std::uint8_t location, std::uint32_t level,
                              std::uint32_t bonus, GenState& gen) {
  TreasureMap map;
  map.state = 1;
  map.kind = 1;
  map.quality = quality;
  if (quality < 2 || quality > 248) {
    map.quality = static_cast<std::uint8_t>(std::clamp(quality_figure(level, bonus, gen), 2, 248));
  }
  map.seed = seed != 0 ? seed : static_cast<std::uint16_t>(gen.draw());
  map.location = location != 0 ? location : drawn_location(map.quality, gen);
  return map;
}

TreasureMap TreasureMap::legendary(std::uint32_t boss, std::uint32_t legend_level, std::uint32_t level,
                                   std::uint32_t bonus, GenState& gen) {
  TreasureMap map;
  map.state = 1;
  map.kind = 2;
  map.quality = boss >= 1 && boss <= 13 ? static_cast<std::uint8_t>(boss) : std::uint8_t{1};
  map.legend_level =
      legend_level >= 1 && legend_level <= 99 ? static_cast<std::uint8_t>(legend_level) : std::uint8_t{1};
  map.location = drawn_location(quality_figure(level, bonus, gen), gen);
  return map;
}

}  // namespace lumo::grotto
