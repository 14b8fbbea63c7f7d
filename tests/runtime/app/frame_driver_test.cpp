/*
 * Checks what drives one frame of a run: the time step, the inputs scripted by frame number, the
 * frame a screenshot is due on and the room the touch pad takes. Scripted inputs go from a
 * RunOptions into an input::Input, whose pressed, held, pointer and text state is read back before
 * end_frame closes the frame. A loop that keeps one Input across frames must call end_frame each
 * turn, since presses and the pointer's start belong to a single frame.
 */
#include "runtime/app/frame_driver.hpp"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace lumo::app {
namespace {

using input::Action;

input::Input fresh() { return input::Input(input::Bindings{}); }

// A stall of 0.5 s advances the game by 0.1 s at most, and a negative or NaN time by nothing. In a
// screenshot run the step is 1/30 s whatever the clock says, so the same frame number gives the
// same image on a slow or a fast machine.
TEST(FrameDt, CappedAtATenthFixedInScreenshotRuns) {
  const struct {
    double elapsed;
    bool screenshot;
    float dt;
  } cases[] = {
      {0.016, false, 0.016f}, {0.5, false, 0.1f},     {-1.0, false, 0.0f},
      {NAN, false, 0.0f},     {0.5, true, 1.0f / 30}, {0.001, true, 1.0f / 30},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(frame_dt(c.elapsed, c.screenshot), c.dt) << c.elapsed;
}

TEST(TimedInputs, ConfirmAtAndKeysPressOnTheirFrameOnly) {
  RunOptions o;
  o.confirm_at = {1};
  // A press is {frame, action code} and a hold {first, last, action code}, both ends included.
  // Code 4 reads back as Confirm, 2 as Left and 3 as Right, so frame 2 has Confirm from the
  // presses while frame 1 has it from confirm_at.
  o.presses = {{2, 4}, {3, 2}};
  o.holds = {{2, 3, 3}};
  const TouchArea area{0, 0, 256, 192};
  const struct {
    std::uint32_t n;
    bool confirm, left, right_held;
  } frames[] = {{1, true, false, false}, {2, true, false, true}, {3, false, true, true}, {4, false, false, false}};
  for (const auto& f : frames) {
    // A new Input for each row keeps state from one frame out of the next, so a row shows what its
    // own frame number feeds.
    auto in = fresh();
    feed_timed_inputs(o, f.n, area, in);
    EXPECT_EQ(in.pressed(Action::Confirm), f.confirm) << f.n;
    EXPECT_EQ(in.pressed(Action::Left), f.left) << f.n;
    EXPECT_EQ(in.held(Action::Right), f.right_held) << f.n;
    EXPECT_FALSE(in.pressed(Action::Right)) << "a hold is not a press";
  }
}

TEST(TimedInputs, ATapAtFrameFiveStartsHoldsToFifteenAndReleasesAtSixteen) {
  RunOptions o;
  o.taps = {{5, 128, 96}};
  // The lower screen of a 1024 × 768 window drawn in its bottom half.
  const TouchArea area{256, 384, 512, 384};
  auto in = fresh();
  for (std::uint32_t n = 1; n <= 20; ++n) {
    feed_timed_inputs(o, n, area, in);
    const auto& p = in.pointer();
    EXPECT_EQ(p.start.has_value(), n == 5) << n;
    EXPECT_EQ(p.down, n >= 5 && n <= 15) << n;
    if (p.down) {
      // Tap positions are in the 256 × 192 lower screen and are scaled into the area: 256 + 128 ×
      // 2 = 512 and 384 + 96 × 2 = 576.
      EXPECT_EQ(p.pos, glm::vec2(512, 576)) << n;
    }
    in.end_frame();
  }
}

TEST(TimedInputs, TheLastTapInRangeHoldsThePointer) {
  RunOptions o;
  // A tap lasts eleven frames, so both cover frames 3 and 4. The later entry wins, and its (256,
  // 192) maps to the area's far corner.
  o.taps = {{1, 0, 0}, {3, 256, 192}};
  const TouchArea area{0, 0, 512, 384};
  auto in = fresh();
  for (std::uint32_t n = 1; n <= 4; ++n) {
    feed_timed_inputs(o, n, area, in);
    in.end_frame();
  }
  EXPECT_TRUE(in.pointer().down);
  EXPECT_EQ(in.pointer().pos, glm::vec2(512, 384));
}

// A key item goes through the bindings as the window's key does: Enter,
// bound to Confirm and Start, presses both on its frame, is held until its
// last frame and comes up before the next; typed text lands on its frame.
TEST(TimedInputs, KeysGoDownThroughTheBindingsAndComeUpAfterTheirLastFrame) {
  RunOptions o;
  // The two ArrowDown holds touch: frame 5 counts as a new press only because the key is released
  // between frames 4 and 5.
  o.key_holds = {{2, 2, input::Key::Enter}, {3, 4, input::Key::ArrowDown}, {5, 5, input::Key::ArrowDown}};
  o.typed = {{3, "kael"}};
  const config::Controls controls = config::Controls::default_controls();
  input::Input in(input::bindings_from(controls));
  const struct {
    std::uint32_t n;
    bool enter, down_pressed, down_held;
    const char* text;
  } frames[] = {{1, false, false, false, ""}, {2, true, false, false, ""}, {3, false, true, true, "kael"},
                {4, false, false, true, ""},  {5, false, true, true, ""},  {6, false, false, false, ""}};
  for (const auto& f : frames) {
    feed_timed_keys(o, f.n, in);
    in.poll_gamepads();
    EXPECT_EQ(in.pressed(Action::Confirm) && in.pressed(Action::Start), f.enter) << f.n;
    EXPECT_EQ(in.pressed(Action::Down), f.down_pressed) << f.n;
    EXPECT_EQ(in.held(Action::Down), f.down_held) << f.n;
    EXPECT_EQ(in.text(), f.text) << f.n;
    in.end_frame();
  }
}

TEST(CaptureDue, FromTheFrameCountOfAScreenshotRun) {
  RunOptions o;
  o.frames = 30;
  // Reaching the frame count is not enough: without a screenshot path no capture is due.
  EXPECT_FALSE(capture_due(o, 30));
  o.screenshot = "t.png";
  EXPECT_FALSE(capture_due(o, 29));
  EXPECT_TRUE(capture_due(o, 30));
}

TEST(TouchInsets, FromThePadsLayoutAndZeroWhileItIsHidden) {
  input::TouchPad hidden(config::TouchMode::Auto, false, false);
  hidden.layout(1280, 960, 1);
  EXPECT_EQ(touch_insets_of(hidden), TouchInsets{});
  EXPECT_FALSE(touch_insets_of(hidden).shown());

  // k = 1 at 1280 × 960: L is centred at (58, 40), 38 × 20 half sizes; X at
  // (1174, 798), 30 × 30; margin 8.
  input::TouchPad shown(config::TouchMode::Always, true, false);
  shown.layout(1280, 960, 1);
  const TouchInsets t = touch_insets_of(shown);
  // L's right edge is 58 + 38 = 96 and its lower edge 40 + 20 = 60; the margin of 8 gives (104,
  // 68).
  EXPECT_EQ(t.corner, (TouchInsets::Point{104, 68}));
  EXPECT_FLOAT_EQ(t.left, 152);
  EXPECT_FLOAT_EQ(t.bottom, 152);
  EXPECT_FLOAT_EQ(t.right, shown.right_inset());
  // X's top edge less the margin: 798 − 30 − 8.
  EXPECT_FLOAT_EQ(t.face_top, 760);
  EXPECT_TRUE(t.shown());
}

}  // namespace
}  // namespace lumo::app
