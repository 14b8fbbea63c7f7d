// The pixels of a screenshot, for the tests that look at what the window drew:
//
//   const test::Rgb p = test::rgb_at(image, 12, 40);
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/gfx/image.hpp"

namespace lumo::test {

// A pixel's colour without its alpha, 0 to 255 a channel.
struct Rgb {
  int r, g, b;
};

// The colour of the pixel at (x, y), which lies inside the picture.
inline Rgb rgb_at(const gfx::Image& image, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = &image.rgba[(std::size_t{y} * image.width + x) * 4];
  return {p[0], p[1], p[2]};
}

}  // namespace lumo::test
