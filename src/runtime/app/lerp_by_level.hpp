// The amount of an action's effect for the level of the one who uses it: the
// value at the first level, growing (or falling) in a straight line to the
// value at the second level.
#pragma once

#include <cstdint>

namespace lumo::app {

// The fields of an action record that the interpolation reads.
struct LevelCurve {
  std::int32_t first_level = 0;
  std::int32_t second_level = 0;
  std::int32_t first_value = 0;
  std::int32_t second_value = 0;
  bool grows = false;  // whether the value follows the level at all
};

// V1 at or below L1 (or when the value does not grow), V2 at or above L2,
// else V1 + (V2 − V1) / (L2 − L1) × (level − L1) in 32-bit floats, the step
// truncated toward zero. Never overflows: the result saturates to the 32-bit
// range.
std::int32_t lerp_by_level(const LevelCurve& curve, std::int32_t level);

}  // namespace lumo::app
