#include "runtime/app/lerp_by_level.hpp"

#include <algorithm>

#include "core/checked.hpp"

namespace lumo::app {

std::int32_t lerp_by_level(const LevelCurve& c, std::int32_t level) {
  if (level <= c.first_level || !c.grows) return c.first_value;
  if (level >= c.second_level) return c.second_value;
  // Differences of two 32-bit values need 33 bits.
  const std::int64_t levels = std::int64_t{c.second_level} - c.first_level;
  const float span = levels >= 2 ? static_cast<float>(levels) : 1.0F;
  const float rise = static_cast<float>(std::int64_t{c.second_value} - c.first_value);
  const float climbed = static_cast<float>(std::int64_t{level} - c.first_level);
  const float step = rise / span * climbed;
  // Any step beyond ±2^40 saturates the result anyway; bounded, the sum with V1
  // cannot wrap.
  constexpr std::int64_t limit = std::int64_t{1} << 40;
  const std::int64_t t = std::clamp(core::saturating_cast<std::int64_t>(step), -limit, limit);
  return core::saturating_cast<std::int32_t>(std::int64_t{c.first_value} + t);
}

}  // namespace lumo::app
