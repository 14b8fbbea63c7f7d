// Balloon sheets that draw nothing but one sprite row per call: the icon as
// the texture, the anchor and frame counter in the rectangle, and the kind of
// call in the colour's red (0 over, 1 billboard, 2 scene).
#pragma once

#include "runtime/field/talk/balloons.hpp"

namespace lumo::testing {

class RecordingIcons : public field::balloon::Icons {
 public:
  void draw_over(std::uint32_t icon, field::Vec3 anchor, const glm::mat4&, gfx::Extent, std::uint32_t frame,
                 std::vector<gfx::Sprite>& sprites) override {
    sprites.push_back(row(icon, anchor, static_cast<float>(frame), 0.0F));
  }
  void draw_billboard(std::uint32_t icon, field::Vec3 anchor, const glm::mat4&, const glm::mat4&, gfx::Extent,
                      std::vector<gfx::Sprite>& sprites) override {
    sprites.push_back(row(icon, anchor, 0.0F, 1.0F));
  }
  void draw_scene(const scene::SceneBalloon& b, gfx::Extent, std::uint32_t frame,
                  std::vector<gfx::Sprite>& sprites) override {
    sprites.push_back(row(b.icon, b.anchor, static_cast<float>(frame), 2.0F));
  }

  static gfx::Sprite row(std::uint32_t icon, field::Vec3 anchor, float frame, float kind) {
    gfx::Sprite s;
    s.tex = icon;
    s.rect = {anchor.x, anchor.y, anchor.z, frame};
    s.color = {kind, 1.0F, 1.0F, 1.0F};
    return s;
  }
};

}  // namespace lumo::testing
