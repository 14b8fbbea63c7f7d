// A textured rectangle in window pixels, by texture handle: the unit of all
// two-dimensional drawing.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "runtime/gfx/frame.hpp"

namespace lumo::gfx {

// An index into a texture registry (`Textures`), handed out from 0 upwards.
using TexId = std::size_t;

// x, y, width, height.
using Rect = std::array<float, 4>;
// Red, green, blue, alpha.
using Color = std::array<float, 4>;
inline constexpr Color kWhiteColor{1.0f, 1.0f, 1.0f, 1.0f};

struct Sprite {
  TexId tex = 0;
  std::array<float, 4> rect{};                         // x, y, width, height; origin top left, y down
  std::array<float, 4> color{1.0f, 1.0f, 1.0f, 1.0f};  // multiplies the texture's colour
  std::array<float, 4> uv = kFullUv;                   // u0, v0, u1, v1

  friend bool operator==(const Sprite&, const Sprite&) = default;
};

using Sprites = std::vector<Sprite>;

}  // namespace lumo::gfx
