/*
 * Checks the layout, camera and draw list of the figurine view. side_by_side places two 4:3
 * screens in the window, figurine_viewport moves from the left screen to the centre as
 * confirm_growth goes from 0 to 1, and figurine_camera aims at the target within that box.
 * draw_figurine joins these steps and fills a Frame, which the last test inspects without drawing
 * anything.
 */
#include "runtime/gfx/figurine.hpp"

#include <cmath>

#include <glm/vec4.hpp>
#include <gtest/gtest.h>

#include "support/fake_gpu.hpp"

namespace lumo::gfx {
namespace {

TEST(SideBySide, ScreensCentredOrClearOfThePad) {
  struct Case {
    float w, h, reserve, unit, left, top;
  };
  // A screen is 256 × 192 units. With no reserve the height decides: 480 / 192 = 2.5, each screen
  // is 640 wide and (1600 − 1280) / 2 = 160 is left on each side. A reserve of 400 leaves 1200, so
  // 600 / 256 = 2.34375, and the 450-pixel height is centred at 15. A negative or NaN reserve
  // counts as none.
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
  // In phase 4 the growth is the timer over 0.6, held between 0 and 1; phase 3 or a NaN timer
  // gives 0.
  EXPECT_FLOAT_EQ(confirm_growth(4, 0.3f), 0.5f);
  EXPECT_EQ(confirm_growth(4, 0.6f), 1.0f);
  EXPECT_EQ(confirm_growth(4, 5.0f), 1.0f);
  EXPECT_EQ(confirm_growth(4, -1.0f), 0.0f);
  EXPECT_EQ(confirm_growth(4, NAN), 0.0f);

  const SideBySide s = *side_by_side(1600, 480, 0);
  EXPECT_EQ(figurine_viewport(s, 1600, 480, 0), s.left_screen());
  // Fully grown, the box keeps its size and is centred: (1600 − 640) / 2 = 480.
  EXPECT_EQ(figurine_viewport(s, 1600, 480, 1), (Rect{480, 0, 640, 480}));
}

TEST(Figurine, CameraPutsTheTargetAtTheViewportCentre) {
  const Rect viewport{160, 0, 640, 480};
  const auto camera = figurine_camera({0, 1, 5}, {0, 1, 0}, 2.0f, viewport, 1600, 480);
  ASSERT_TRUE(camera);
  // The scale of 2 lifts the target from height 1 to 2.
  const glm::vec4 clip = camera->view_proj * glm::vec4(0, 2, 0, 1);
  // The centre of the left screen: x = (160 + 320) / 1600 × 2 − 1.
  EXPECT_NEAR(clip.x / clip.w, -0.4f, 1e-5f);
  EXPECT_NEAR(clip.y / clip.w, 0.0f, 1e-5f);
  // No camera exists when the eye is on the target, straight above it, or when the window has no
  // width.
  EXPECT_FALSE(figurine_camera({0, 1, 0}, {0, 1, 0}, 1, viewport, 1600, 480));
  EXPECT_FALSE(figurine_camera({0, 5, 0}, {0, 1, 0}, 1, viewport, 1600, 480));
  EXPECT_FALSE(figurine_camera({0, 1, 5}, {0, 1, 0}, 1, viewport, 0, 480));
}

// The frame of the figurine: the extra mesh first, the figurine (told to hide
// its wings and halo only while the confirmation shows the second model),
// then that second model's parts with their blend flags.
TEST(Figurine, DrawsTheExtraTheFigurineAndWhileConfirmingTheSecondModel) {
  lumo::testing::FakeGpu gpu;
  Textures textures;
  const TexId white = textures.white(gpu);
  const auto mesh = [](GpuHandle handle) {
    Mesh m;
    m.handle = handle;
    return m;
  };
  // The frame stores pointers to these meshes and the cases compare addresses, so they must
  // outlive each frame.
  const Mesh extra = mesh(1), figure = mesh(2), second_a = mesh(3), second_b = mesh(4);
  struct Case {
    int phase;
    float timer;
    bool second;
    std::vector<const Mesh*> meshes;
    std::array<bool, 2> hidden;
  };
  // The second model needs phase 4, a growth above 0 and parts to draw; each of the first three
  // cases lacks one of them.
  const Case cases[] = {
      {2, 0.3f, true, {&extra, &figure}, {false, false}},
      {4, -0.1f, true, {&extra, &figure}, {false, false}},
      {4, 0.3f, false, {&extra, &figure}, {false, false}},
      {4, 0.3f, true, {&extra, &figure, &second_a, &second_b}, {true, true}},
  };
  for (const Case& c : cases) {
    FigurineView view;
    view.phase = c.phase;
    view.timer = c.timer;
    view.eye = {0, 1, 5};
    view.target = {0, 1, 0};
    view.extra = FigurinePart{&extra, white, true};
    std::array<bool, 2> hidden{};
    view.figurine = [&](Frame& f, std::array<bool, 2> hide) {
      hidden = hide;
      f.meshes.push_back({&figure, &textures.get(white), false});
    };
    if (c.second) view.second = std::vector<FigurinePart>{{&second_a, white, false}, {&second_b, white, true}};
    Frame frame;
    draw_figurine(view, frame, 1600, 480, textures);
    ASSERT_EQ(frame.meshes.size(), c.meshes.size()) << c.phase << " " << c.timer;
    for (std::size_t i = 0; i < c.meshes.size(); ++i) EXPECT_EQ(frame.meshes[i].mesh, c.meshes[i]);
    EXPECT_FALSE(frame.meshes[0].blend);  // the extra mesh is never blended
    if (c.meshes.size() == 4) {
      EXPECT_TRUE(frame.meshes[3].blend);
    }
    EXPECT_EQ(hidden, c.hidden);
    EXPECT_NE(frame.view_proj, glm::mat4(1.0f));
  }
  // At the end of the growth the target sits at the centre of the window's 4:3 box.
  FigurineView view;
  view.phase = 4;
  view.timer = 1.0f;
  view.eye = {0, 1, 5};
  view.target = {0, 1, 0};
  view.hero_scale = 2.0f;
  Frame frame;
  draw_figurine(view, frame, 1600, 480, textures);
  const glm::vec4 clip = frame.view_proj * glm::vec4(0, 2, 0, 1);
  EXPECT_NEAR(clip.x / clip.w, 0.0f, 1e-5f);
  // An empty window draws nothing.
  Frame none;
  draw_figurine(view, none, 0, 480, textures);
  EXPECT_TRUE(none.meshes.empty());
  EXPECT_EQ(none.view_proj, glm::mat4(1.0f));
}

}  // namespace
}  // namespace lumo::gfx
