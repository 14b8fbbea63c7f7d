// The sample cartridge's colours as the field lights them, for the checks
// of screenshots: a chest's wood and lid (reddish brown), the grotto's
// stone flags (greys) and its bricks (brown), and the flat red that a floor
// of untextured squares once drew.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <functional>

#include "runtime/gfx/image.hpp"

namespace lumo::test {

inline bool chest_wood(int r, int g, int b) { return r >= 180 && r - g >= 50 && g - b >= 30; }
inline bool stone(int r, int g, int b) { return r >= 60 && r <= 180 && std::abs(r - g) < 20 && std::abs(g - b) < 30; }
inline bool brick(int r, int g, int b) { return r >= 90 && r - b >= 35 && r - g >= 15 && g >= b; }
inline bool flat_red(int r, int g, int b) { return r >= 200 && g < 40 && b < 40; }

// How many pixels of a screenshot `is` holds.
inline std::size_t pixels(const gfx::Image& image, const std::function<bool(int r, int g, int b)>& is) {
  std::size_t n = 0;
  for (std::size_t k = 0; k + 3 < image.rgba.size(); k += 4)
    if (is(image.rgba[k], image.rgba[k + 1], image.rgba[k + 2])) ++n;
  return n;
}

}  // namespace lumo::test
