// A picture in memory: RGBA bytes, rows from the top.
#pragma once

#include <cstdint>
#include <vector>

namespace lumo::gfx {

struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // 4 bytes a pixel: red, green, blue, alpha

  friend bool operator==(const Image&, const Image&) = default;
};

}  // namespace lumo::gfx
