// The screen arithmetic of character creation: the handheld's two screens
// side by side (the figurine in the left one), the viewport's growth when the
// creation is confirmed, and the figurine camera.
#pragma once

#include <optional>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "runtime/gfx/sprite.hpp"

namespace lumo::gfx {

struct SideBySide {
  float unit = 0.0f;  // window pixels per handheld pixel
  float left = 0.0f;  // x of the left screen
  float top = 0.0f;   // y of both screens

  Rect left_screen() const { return {left, top, 256 * unit, 192 * unit}; }
  Rect right_screen() const { return {left + 256 * unit, top, 256 * unit, 192 * unit}; }
};

// The two screens in a w × h window whose right `reserve` pixels the touch pad
// takes (negative or NaN counts as 0): centred, moved left to clear the
// reserve, never past the left edge. None for an empty window.
std::optional<SideBySide> side_by_side(float w, float h, float reserve);

// 0 outside the confirmation phase (4); in it a smooth step over its first 0.6 s.
float confirm_growth(int phase, float timer);

// The figurine's viewport: the left screen grown by g towards a centred 4:3
// box of the window's height.
Rect figurine_viewport(const SideBySide& screens, float w, float h, float g);

struct FigurineCamera {
  glm::mat4 view{1.0f};
  glm::mat4 view_proj{1.0f};
};

// Look-at from eye to target (both times `hero_scale`), up +Y; a 30° 4:3
// perspective (near 0.05, far 100) moved onto the viewport of the w × h window.
// None when the camera or the window is degenerate.
std::optional<FigurineCamera> figurine_camera(glm::vec3 eye, glm::vec3 target, float hero_scale, Rect viewport, float w,
                                              float h);

}  // namespace lumo::gfx
