/*
 * Places the figurine in the window and fills the frame with its camera and meshes. draw_figurine
 * runs the chain: the side-by-side layout, the growth factor, the viewport between the two, then
 * the camera for that viewport. The layout and camera steps can give nothing, and the frame is
 * untouched until both have succeeded.
 */
#include "runtime/gfx/figurine.hpp"

#include <algorithm>
#include <cmath>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

namespace lumo::gfx {

std::optional<SideBySide> side_by_side(float w, float h, float reserve) {
  if (!(w > 0.0f) || !(h > 0.0f) || !std::isfinite(w) || !std::isfinite(h)) return std::nullopt;
  const float pad = reserve > 0.0f && std::isfinite(reserve) ? reserve : 0.0f;
  // The reserve can take at most half of the window. For 1280 × 720 with 200 reserved, 1080
  // remain, the unit is min(3.75, 2.109), left is 0 and top is 157.5.
  const float available = std::max(w / 2, w - pad);
  const float d = std::min(h / 192, available / 512);
  SideBySide s;
  s.unit = d;
  s.left = std::max(0.0f, std::min(available - 512 * d, (w - 512 * d) / 2));
  s.top = (h - 192 * d) / 2;
  return s;
}

float confirm_growth(int phase, float timer) {
  if (phase != CONFIRM_PHASE) return 0.0f;
  const float s = timer > 0.0f ? std::min(timer / 0.6f, 1.0f) : 0.0f;  // NaN gives 0
  // Starts and ends with zero slope: a timer of 0.15 gives s = 0.25 and a growth of about 0.156.
  return (3 - 2 * s) * s * s;
}

// Both ends are 4:3, so every step between them is too, matching the camera's fixed aspect. In a
// window narrower than 4:3 the grown box has a negative left.
Rect figurine_viewport(const SideBySide& screens, float w, float h, float g) {
  const auto lerp = [g](float a, float b) { return a + (b - a) * g; };
  const float d = screens.unit;
  return {lerp(screens.left, (w - 4 * h / 3) / 2), lerp(screens.top, 0.0f), lerp(256 * d, 4 * h / 3), lerp(192 * d, h)};
}

std::optional<FigurineCamera> figurine_camera(glm::vec3 eye, glm::vec3 target, float hero_scale, Rect viewport, float w,
                                              float h) {
  if (!(w > 0.0f) || !(h > 0.0f)) return std::nullopt;
  eye *= hero_scale;
  target *= hero_scale;
  const glm::vec3 forward = target - eye;
  const float len = glm::length(forward);
  // Looking straight up or down leaves the up axis undefined.
  if (!(len > 0.0f) || !std::isfinite(len) || glm::length(glm::cross(forward / len, glm::vec3(0, 1, 0))) < 1e-6f)
    return std::nullopt;
  FigurineCamera camera;
  camera.view = glm::lookAtRH(eye, target, glm::vec3(0, 1, 0));
  const glm::mat4 projection = glm::perspectiveRH_ZO(glm::radians(30.0f), 4.0f / 3.0f, 0.05f, 100.0f);
  const auto [left, top, vw, vh] = viewport;
  glm::mat4 place(1.0f);
  // Moves the projection's centre to the viewport's; y is flipped because window y runs down and
  // clip y up. A viewport centred in the window gives (0, 0).
  place = glm::translate(place, glm::vec3((left + vw / 2) / w * 2 - 1, 1 - (top + vh / 2) / h * 2, 0));
  place = glm::scale(place, glm::vec3(vw / w, vh / h, 1));
  // Applied right to left: view, projection, then placement, which leaves depth alone.
  camera.view_proj = place * projection * camera.view;
  return camera;
}

void draw_figurine(const FigurineView& view, Frame& frame, float w, float h, const Textures& textures) {
  const auto screens = side_by_side(w, h, view.reserve);
  if (!screens) return;
  const float g = confirm_growth(view.phase, view.timer);
  const Rect viewport = figurine_viewport(*screens, w, h, g);
  const auto camera = figurine_camera(view.eye, view.target, view.hero_scale, viewport, w, h);
  if (!camera) return;
  frame.view = camera->view;
  frame.view_proj = camera->view_proj;
  if (view.extra && view.extra->mesh != nullptr)
    frame.meshes.push_back({view.extra->mesh, &textures.get(view.extra->texture), false});
  // A negative or NaN timer does not count as confirming, in line with its growth of 0.
  const bool confirming = view.phase == CONFIRM_PHASE && view.timer >= 0.0f;
  const bool swap = confirming && view.second.has_value();
  if (view.figurine) view.figurine(frame, {swap, swap});
  if (!confirming || !view.second) return;
  // The frame keeps pointers to these meshes and textures, so they must outlive its rendering.
  for (const FigurinePart& part : *view.second)
    if (part.mesh != nullptr) frame.meshes.push_back({part.mesh, &textures.get(part.texture), part.blend});
}

}  // namespace lumo::gfx
