// The sRGB byte that a linear colour value is stored as, for GPU probes.
#pragma once

#include <algorithm>
#include <cmath>

namespace lumo::test {

inline int srgb(double linear) {
  const double s = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
  return static_cast<int>(std::lround(std::clamp(s, 0.0, 1.0) * 255.0));
}

}  // namespace lumo::test
