/*
 * Drives the on-screen controller with synthetic touches and mouse events and checks what reaches
 * the input, the sprites and the generated shapes. A touch takes its role where it starts: a
 * button, the stick in the left part of the window, a camera drag, or nothing when it belongs to
 * the game's own screen. Sizes scale with a unit k derived from the window and its scale factor,
 * so the pixel numbers here hold for k = 1. Events change the pad at once, but actions, movement
 * and camera are read from the input after the pad has fed it and it has polled.
 */
#include "runtime/input/touch_pad.hpp"

#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include "config/game_folder.hpp"
#include "support/fake_font.hpp"
#include "support/fake_gpu.hpp"

namespace lumo::input {
namespace {

using config::TouchMode;
using Phase = TouchPhase;

// A pad in a 1280 × 960 window at scale 1 (k = 1), with an Input it feeds.
struct Rig {
  // The layout runs in the constructor because some tests read the unit and the zones before
  // sending an event.
  explicit Rig(TouchMode mode = TouchMode::Always, float width = 1280, float height = 960, float factor = 1)
      : pad(mode, false, false), w(width), h(height), scale(factor) {
    pad.layout(w, h, scale);
  }
  void touch(std::uint64_t id, Phase phase, float x, float y) {
    pad.handle_event(TouchPadEvent::touch(id, phase, {x, y}), w, h, scale);
  }
  // One frame: the pad feeds the input, the input polls.
  void frame() {
    // The previous frame is closed first, so what the poll below reports is still current when the
    // test looks at it after frame().
    input.end_frame();
    pad.feed(input);
    input.poll_gamepads();
  }

  TouchPad pad;
  float w, h, scale;
  Input input{bindings_from(config::Controls::default_controls())};
};

TEST(TouchPad, LayoutFollowsTheWindow) {
  Rig big;
  EXPECT_FLOAT_EQ(big.pad.unit(), 1.0f);
  EXPECT_EQ(big.pad.zones()[0], (PadZone{1230, 854, 30, 30})) << "A";
  EXPECT_EQ(big.pad.zones()[3], (PadZone{1118, 854, 30, 30})) << "Y";
  EXPECT_EQ(big.pad.zones()[7], (PadZone{684, 926, 36, 14})) << "START";
  // Y spans 1118 ± 30, so its left edge is 1088; a margin of 8 gives 1080, and 1280 - 1080 = 200.
  EXPECT_FLOAT_EQ(big.pad.right_inset(), 200.0f) << "Y's left edge with its margin at 1080";

  Rig small(TouchMode::Always, 320, 240);
  // In a small window the height limits the pad: 0.6 × 240 / 172 = 0.837. L's half width then
  // shrinks from 38 to about 31.8.
  const float k = 0.6f * 240 / 172;
  EXPECT_NEAR(small.pad.unit(), 0.837f, 1e-3);
  EXPECT_FLOAT_EQ(small.pad.zones()[4].hw, 38 * k) << "L shrinks with k";
  // Twice the pixels at twice the scale is the same logical window as 1280 × 960, so k is 1 per
  // scale step, 2 in all.
  Rig hidpi(TouchMode::Always, 2560, 1920, 2);
  EXPECT_FLOAT_EQ(hidpi.pad.unit(), 2.0f);
}

TEST(TouchPad, FingersOnTheFaceButtons) {
  Rig rig;
  rig.touch(1, Phase::Started, 1174, 910);  // B
  rig.frame();
  EXPECT_TRUE(rig.input.pressed(Action::Cancel));
  rig.touch(1, Phase::Moved, 1230, 854);  // slides onto A
  rig.frame();
  EXPECT_TRUE(rig.input.pressed(Action::Confirm));
  EXPECT_FALSE(rig.input.held(Action::Cancel)) << "B is let go";
  // SELECT is a zone of its own, but a finger that began on the face buttons can't press it by
  // sliding there. It keeps the last face button it touched until it lifts.
  rig.touch(1, Phase::Moved, 596, 926);  // slides on to SELECT
  rig.frame();
  EXPECT_TRUE(rig.input.held(Action::Confirm)) << "sliding off the face buttons keeps A";
  EXPECT_FALSE(rig.input.held(Action::Map));
  EXPECT_TRUE(rig.pad.over_pad({596, 926}));
  rig.touch(1, Phase::Ended, 596, 926);
  rig.frame();
  EXPECT_FALSE(rig.input.held(Action::Confirm));
}

TEST(TouchPad, StickWithHysteresis) {
  struct Step {
    float dx;
    bool right;
  };
  // The offsets count as parts of the 56-pixel radius: 40 (0.71) presses, 30 (0.54) still holds,
  // 15 (0.27) lets go, 25 (0.45) is too little to press again. With one shared threshold, 30 and
  // 25 could not give results that depend on the step before without flickering near the limit.
  const Step steps[] = {{40, true}, {30, true}, {15, false}, {25, false}, {40, true}};
  Rig rig;
  rig.touch(7, Phase::Started, 200, 500);
  for (const Step& s : steps) {
    rig.touch(7, Phase::Moved, 200 + s.dx, 500);
    rig.frame();
    EXPECT_EQ(rig.input.held(Action::Right), s.right) << "dx " << s.dx;
  }
  EXPECT_NEAR(rig.input.movement().x, 40.0f / 56.0f, 1e-6) << "the stick moves the hero";

  // This finger moves 200 pixels up, so Up would be held if it could take the stick over from
  // finger 7.
  rig.touch(8, Phase::Started, 300, 300);  // a second finger in the stick's half
  rig.touch(8, Phase::Moved, 300, 100);
  rig.frame();
  EXPECT_NEAR(rig.input.movement().x, 40.0f / 56.0f, 1e-6) << "is ignored";
  EXPECT_FALSE(rig.input.held(Action::Up));
}

TEST(TouchPad, StickStartIsKeptOffTheEdges) {
  Rig rig;
  rig.touch(1, Phase::Started, 10, 950);
  // The start at (10, 950) is moved to 82 pixels from the left and bottom edges, which is (82,
  // 878) as 960 - 82 = 878. The offset is measured from there, so a finger on that point gives no
  // movement.
  rig.touch(1, Phase::Moved, 82, 878);  // back to the clamped start: centred
  rig.frame();
  EXPECT_EQ(rig.input.movement(), (glm::vec2{0, 0}));
  // 112 pixels is twice the radius, a raw length of 2. Up on the screen is positive y for the
  // movement, although window y grows downwards.
  rig.touch(1, Phase::Moved, 82, 878 - 56 * 2);
  rig.frame();
  EXPECT_FLOAT_EQ(rig.input.movement().y, 1.0f) << "cut to length 1";
}

TEST(TouchPad, DragTurnsTheCamera) {
  Rig rig;
  rig.touch(3, Phase::Started, 800, 400);
  // 48 pixels of drag make a full turn value: 24 to the left give 0.5.
  rig.touch(3, Phase::Moved, 776, 400);
  rig.frame();
  EXPECT_FLOAT_EQ(rig.input.camera(), 0.5f) << "leftwards is positive";
  // Now 124 pixels to the right, about -2.6 before the value is cut to -1.
  rig.touch(3, Phase::Moved, 900, 400);
  rig.frame();
  EXPECT_FLOAT_EQ(rig.input.camera(), -1.0f);
}

TEST(TouchPad, GameTouchScreenKeepsItsTouches) {
  Rig rig;
  rig.pad.set_screen_rect(ScreenRect{640, 0, 640, 480});
  rig.touch(1, Phase::Started, 700, 400);  // on the game's screen
  // The finger leaves the screen rectangle here, yet still turns nothing: where it started
  // decides, not where it is now.
  rig.touch(1, Phase::Moved, 600, 400);
  rig.frame();
  EXPECT_FLOAT_EQ(rig.input.camera(), 0.0f) << "no drag from the game's touch";
  EXPECT_FALSE(rig.pad.over_pad({700, 400}));
  // The point (1222, 40) is also inside the game's rectangle, so the pad's buttons have to be
  // tested before the screen.
  rig.touch(2, Phase::Started, 1222, 40);  // R lies inside the screen's columns: still R
  rig.frame();
  EXPECT_TRUE(rig.input.pressed(Action::CameraRight));
  rig.touch(2, Phase::Ended, 1222, 40);
  rig.touch(3, Phase::Started, 900, 600);  // below the screen: a drag again
  rig.touch(3, Phase::Moved, 852, 600);
  rig.frame();
  EXPECT_FLOAT_EQ(rig.input.camera(), 1.0f);
}

TEST(TouchPad, NeverModeClaimsNothing) {
  Rig rig(TouchMode::Never);
  rig.touch(1, Phase::Started, 1230, 854);
  rig.frame();
  EXPECT_FALSE(rig.input.held(Action::Confirm));
  EXPECT_FALSE(rig.pad.over_pad({1230, 854}));
  EXPECT_FLOAT_EQ(rig.pad.right_inset(), 0.0f);
  testing::FakeGpu gpu;
  testing::FakeFont font;
  gfx::Textures textures;
  rig.pad.update(gpu, textures, font, 1);
  EXPECT_TRUE(rig.pad.sprites().empty());
  EXPECT_TRUE(gpu.textures.empty());
}

TEST(TouchPad, AutoModeShowsOnTouchAndHidesOnKeys) {
  Rig rig(TouchMode::Auto);
  EXPECT_FALSE(rig.pad.active());
  EXPECT_FALSE(rig.pad.over_pad({1230, 854}));
  rig.touch(1, Phase::Started, 1230, 854);
  EXPECT_TRUE(rig.pad.active());
  // hide_after takes what was pressed on the keyboard and the controller. It refuses while a
  // finger is down, so the pad can't vanish under a touch in progress, and returns true when it
  // did hide the pad.
  const Key keys[] = {Key::KeyX};
  const Button buttons[] = {Button::South};
  EXPECT_FALSE(rig.pad.hide_after(keys, {}, false)) << "a finger is down";
  rig.touch(1, Phase::Ended, 1230, 854);
  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(rig.pad.hide_after(keys, buttons, false));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "lumo : manette tactile cach\xC3\xA9"
            "e (touches [KeyX], boutons [South])\n");
  EXPECT_FALSE(rig.pad.active());
}

TEST(TouchPad, ForcedPadUsesTheMouse) {
  config::test::GameFolder game;
  ::setenv("LUMO_TOUCH", "1", 1);
  ::testing::internal::CaptureStdout();
  // create reads LUMO_TOUCH, so the variable is set around this one call. The second pad below is
  // made after it is unset and shows the normal behaviour.
  TouchPad pad = TouchPad::create(false);
  const std::string trace = ::testing::internal::GetCapturedStdout();
  ::unsetenv("LUMO_TOUCH");
  EXPECT_EQ(trace, "lumo : manette tactile visible (Automatique)\n");
  EXPECT_TRUE(pad.active() || pad.unit() == 0) << "visible before any layout";
  // The button event carries no position. The cursor has to be sent first, as the click lands
  // where the cursor was last seen.
  pad.handle_event(TouchPadEvent::cursor({1230, 854}), 1280, 960, 1);
  pad.handle_event(TouchPadEvent::left_button(true), 1280, 960, 1);
  Input input(bindings_from(config::Controls::default_controls()));
  pad.feed(input);
  input.poll_gamepads();
  EXPECT_TRUE(input.pressed(Action::Confirm));
  const Key keys[] = {Key::KeyX};
  // The button is released before asking, so the refusal comes from the pad being forced and not
  // from a finger that is still down.
  pad.handle_event(TouchPadEvent::left_button(false), 1280, 960, 1);
  EXPECT_FALSE(pad.hide_after(keys, {}, true)) << "a forced pad never hides";

  ::testing::internal::CaptureStdout();
  TouchPad plain = TouchPad::create(false);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "lumo : manette tactile cach\xC3\xA9"
            "e (Automatique)\n");
  plain.handle_event(TouchPadEvent::cursor({1230, 854}), 1280, 960, 1);
  plain.handle_event(TouchPadEvent::left_button(true), 1280, 960, 1);
  EXPECT_FALSE(plain.active()) << "without LUMO_TOUCH the mouse is no finger";
}

TEST(TouchPad, WindowWithoutHeightKeepsThePadInactive) {
  // Without a height there is no usable unit, and dividing an offset by 0 would put NaN or
  // infinity into the movement and the camera.
  Rig rig(TouchMode::Always, 1280, 0);
  rig.touch(1, Phase::Started, 100, 0);
  rig.touch(1, Phase::Moved, 300, 0);
  rig.frame();
  EXPECT_FALSE(rig.pad.active());
  EXPECT_EQ(rig.input.movement(), (glm::vec2{0, 0}));
  EXPECT_FALSE(std::isnan(rig.input.camera()));
  Rig nan_scale(TouchMode::Always, 1280, 960, NAN);
  EXPECT_FALSE(nan_scale.pad.active());

  Rig bad_point;
  bad_point.touch(1, Phase::Started, 200, 500);
  // The stick is already taken when the bad point arrives; the touch must keep its last good
  // position, which here is its start.
  bad_point.touch(1, Phase::Moved, NAN, 500);
  bad_point.touch(2, Phase::Started, INFINITY, 500);
  bad_point.frame();
  EXPECT_EQ(bad_point.input.movement(), (glm::vec2{0, 0})) << "points that are no numbers are dropped";
  EXPECT_FLOAT_EQ(bad_point.input.camera(), 0.0f);
}

TEST(TouchPad, Sprites) {
  Rig rig;
  testing::FakeGpu gpu;
  gpu.surface = {1280, 960};
  testing::FakeFont font;
  gfx::Textures textures;
  EXPECT_TRUE(rig.pad.sprites().empty()) << "no textures yet";
  rig.pad.update(gpu, textures, font, 1);
  // Called again at the same scale, update has to reuse its textures. If it made them anew the
  // count would be 24.
  rig.pad.update(gpu, textures, font, 1);
  EXPECT_EQ(gpu.textures.size(), 12u) << "four shapes and eight labels, made once";
  EXPECT_EQ(font.rendered.size(), 8u);
  rig.touch(1, Phase::Started, 1230, 854);
  const gfx::Sprites s = rig.pad.sprites();
  // Eight buttons with three sprites each (fill, outline, label) and three for the stick (base,
  // outline, knob): 8 × 3 + 3 = 27. Button i starts at index 3 × i, so 20 is the label of button
  // 6, and the stick starts at 24.
  ASSERT_EQ(s.size(), 27u);
  EXPECT_EQ(s[0].rect, (std::array<float, 4>{1200, 824, 60, 60}));
  EXPECT_EQ(s[0].color, (std::array<float, 4>{0.95f, 0.78f, 0.32f, 0.6f})) << "A held";
  EXPECT_EQ(s[1].color, (std::array<float, 4>{1, 1, 1, 0.55f}));
  // The fake font draws "A" at 32 px as 16 × 32: aspect 0.5, height 1.1 × 30.
  EXPECT_FLOAT_EQ(s[2].rect[2], 16.5f);
  EXPECT_FLOAT_EQ(s[2].rect[3], 33.0f);
  EXPECT_FLOAT_EQ(s[2].color[3], 1.0f);
  EXPECT_EQ(s[3].color, (std::array<float, 4>{0.16f, 0.18f, 0.32f, 0.45f})) << "B idle";
  EXPECT_FLOAT_EQ(s[5].color[3], 0.8f);
  // "SELECT": 96 × 32 at aspect 3, as high as the pill's half height.
  EXPECT_EQ(s[20].rect, (std::array<float, 4>{575, 919, 42, 14}));
  // The resting base is centred on (88, 872), 32 pixels clear of the left and bottom edges. The
  // knob shares that centre: 88 - 26 = 62.
  EXPECT_EQ(s[24].rect, (std::array<float, 4>{32, 816, 112, 112})) << "the stick base at rest";
  EXPECT_FLOAT_EQ(s[24].color[3], 0.3f);
  EXPECT_EQ(s[26].rect, (std::array<float, 4>{62, 846, 52, 52}));
  EXPECT_EQ(s[26].color, (std::array<float, 4>{0.85f, 0.85f, 0.95f, 0.45f}));

  rig.touch(2, Phase::Started, 300, 500);
  // The base jumps to the touch's start at (300, 500). The offset of 200 is cut to 56, so the
  // knob's centre is 356 and its left edge 356 - 26 = 330.
  rig.touch(2, Phase::Moved, 500, 500);  // far right: the knob stops at 56
  const gfx::Sprites used = rig.pad.sprites();
  EXPECT_EQ(used[24].rect, (std::array<float, 4>{244, 444, 112, 112}));
  EXPECT_FLOAT_EQ(used[24].color[3], 0.45f);
  EXPECT_EQ(used[26].rect, (std::array<float, 4>{330, 474, 52, 52}));
  EXPECT_EQ(used[26].color, (std::array<float, 4>{0.95f, 0.78f, 0.32f, 0.7f}));
}

TEST(TouchPad, ShapeImages) {
  const gfx::Image circle = shape_image(128, 128, 64, false);
  const gfx::Image ring = shape_image(128, 128, 64, true);
  const gfx::Image pill = shape_image(192, 96, 48, false);
  ASSERT_EQ(circle.rgba.size(), 128u * 128 * 4);
  const auto alpha = [](const gfx::Image& img, std::uint32_t x, std::uint32_t y) {
    // Pixels are stored row by row with four bytes each, alpha last.
    return int{img.rgba[(std::size_t{y} * img.width + x) * 4 + 3]};
  };
  struct Case {
    const gfx::Image* img;
    std::uint32_t x, y;
    int alpha;
  };
  // The values fit an alpha that falls over one pixel at the edge, measured from the pixel's
  // centre and rounded down. For the circle at (19, 19) the distance is 44.5 × √2 = 62.93, and
  // (63.5 - 62.93) × 255 gives 144.
  const Case cases[] = {
      {&circle, 64, 64, 255}, {&circle, 0, 0, 0},  {&circle, 0, 64, 0}, {&circle, 1, 64, 254},
      {&circle, 19, 19, 144}, {&ring, 4, 64, 255}, {&ring, 64, 64, 0},  {&ring, 23, 23, 197},
      {&pill, 10, 48, 255},   {&pill, 96, 1, 255}, {&pill, 96, 0, 0},   {&pill, 0, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(alpha(*c.img, c.x, c.y), c.alpha) << c.x << "," << c.y;
  EXPECT_EQ(circle.rgba[0], 255) << "every pixel is white";
}

}  // namespace
}  // namespace lumo::input
