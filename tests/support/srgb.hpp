// The sRGB byte that a linear colour value is stored as, and back, for GPU probes.
#pragma once

#include <algorithm>
#include <cmath>

namespace lumo::test {

inline int srgb(double linear) {
  const double s = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
  return static_cast<int>(std::lround(std::clamp(s, 0.0, 1.0) * 255.0));
}

// The linear value that an sRGB byte stands for.
inline double linear(int byte) {
  const double s = std::clamp(byte, 0, 255) / 255.0;
  return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

}  // namespace lumo::test
