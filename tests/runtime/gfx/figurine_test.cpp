#include "runtime/gfx/figurine.hpp"

#include <cmath>

#include <glm/vec4.hpp>
#include <gtest/gtest.h>

namespace lumo::gfx {
namespace {

TEST(SideBySide, ScreensCentredOrClearOfThePad) {
  struct Case {
    float w, h, reserve, unit, left, top;
  };
  const Case cases[] = {
      {1600, 480, 0, 2.5f, 160, 0},   {1600, 480, 400, 2.34375f, 0, 15}, {1600, 480, -50, 2.5f, 160, 0},
      {1600, 480, NAN, 2.5f, 160, 0}, {1600, 480, 1200, 1.5625f, 0, 90},  // more than half: W = w / 2
  };
  for (const auto& c : cases) {
    const auto s = side_by_side(c.w, c.h, c.reserve);
    ASSERT_TRUE(s);
    EXPECT_FLOAT_EQ(s->unit, c.unit) << c.reserve;
    EXPECT_FLOAT_EQ(s->left, c.left) << c.reserve;
    EXPECT_FLOAT_EQ(s->top, c.top) << c.reserve;
  }
  EXPECT_EQ(side_by_side(1600, 480, 0)->right_screen(), (Rect{800, 0, 640, 480}));
  EXPECT_FALSE(side_by_side(0, 480, 0));
  EXPECT_FALSE(side_by_side(800, 0, 0));
}

TEST(Figurine, GrowthAndViewport) {
  EXPECT_EQ(confirm_growth(3, 0.3f), 0.0f);
  EXPECT_FLOAT_EQ(confirm_growth(4, 0.3f), 0.5f);
  EXPECT_EQ(confirm_growth(4, 0.6f), 1.0f);
  EXPECT_EQ(confirm_growth(4, 5.0f), 1.0f);
  EXPECT_EQ(confirm_growth(4, -1.0f), 0.0f);
  EXPECT_EQ(confirm_growth(4, NAN), 0.0f);

  const SideBySide s = *side_by_side(1600, 480, 0);
  EXPECT_EQ(figurine_viewport(s, 1600, 480, 0), s.left_screen());
  EXPECT_EQ(figurine_viewport(s, 1600, 480, 1), (Rect{480, 0, 640, 480}));
}

TEST(Figurine, CameraPutsTheTargetAtTheViewportCentre) {
  const Rect viewport{160, 0, 640, 480};
  const auto camera = figurine_camera({0, 1, 5}, {0, 1, 0}, 2.0f, viewport, 1600, 480);
  ASSERT_TRUE(camera);
  const glm::vec4 clip = camera->view_proj * glm::vec4(0, 2, 0, 1);
  // The centre of the left screen: x = (160 + 320) / 1600 × 2 − 1.
  EXPECT_NEAR(clip.x / clip.w, -0.4f, 1e-5f);
  EXPECT_NEAR(clip.y / clip.w, 0.0f, 1e-5f);
  EXPECT_FALSE(figurine_camera({0, 1, 0}, {0, 1, 0}, 1, viewport, 1600, 480));
  EXPECT_FALSE(figurine_camera({0, 5, 0}, {0, 1, 0}, 1, viewport, 1600, 480));
  EXPECT_FALSE(figurine_camera({0, 1, 5}, {0, 1, 0}, 1, viewport, 0, 480));
}

}  // namespace
}  // namespace lumo::gfx
