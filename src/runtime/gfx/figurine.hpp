// The screen arithmetic of character creation: the handheld's two screens
// side by side (the figurine in the left one), the viewport's growth when the
// creation is confirmed, and the figurine camera; and the figurine's frame.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "runtime/gfx/frame.hpp"
#include "runtime/gfx/sprite.hpp"
#include "runtime/gfx/textures.hpp"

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

// One mesh of a model drawn as it is: its texture and its blend flag.
struct FigurinePart {
  const Mesh* mesh = nullptr;
  TexId texture = 0;
  bool blend = false;
};

// What the figurine's frame is drawn from: the creation's phase and timer,
// its camera, the touch pad's reserve, and its models, which their owner
// draws (the figurine is told whether to hide its wings and its halo).
struct FigurineView {
  int phase = 0;
  float timer = 0.0f;
  glm::vec3 eye{0.0f};
  glm::vec3 target{0.0f};
  float reserve = 0.0f;
  float hero_scale = 1.0f;
  std::optional<FigurinePart> extra;  // drawn first, never blended
  std::function<void(Frame&, std::array<bool, 2>)> figurine;
  std::optional<std::vector<FigurinePart>> second;  // the second model, shown while confirming
};

// The phase in which the creation is confirmed and the view grows.
inline constexpr int CONFIRM_PHASE = 4;

// Sets the frame's camera onto the figurine's viewport in a w × h window and
// appends the extra mesh, the figurine and, while confirming, the second
// model. A degenerate window or camera draws nothing.
void draw_figurine(const FigurineView& view, Frame& frame, float w, float h, const Textures& textures);

}  // namespace lumo::gfx
