// The boarding and teleport timelines at the frame rate and in long frames.
#include "runtime/field/game/transitions.hpp"

#include <cmath>

#include <gtest/gtest.h>

namespace lumo::field {
namespace {

// Each moment keeps the 1-based number of the last frame it fired on; 0 means it never did.
struct Fired {
  int flash = 0, hide = 0, done = 0;
  int frames = 0;
};

Fired run(Timeline t, float dt) {
  Fired f;
  // The cap of 999 frames makes a timeline that never ends fail on its zeros instead of hanging
  // the test.
  for (int frame = 1; frame < 1000 && f.done == 0; ++frame) {
    const auto s = t.step(dt);
    if (s.flash) f.flash = frame;
    if (s.hide_hero) f.hide = frame;
    if (s.done) f.done = frame;
    f.frames = frame;
  }
  return f;
}

TEST(FieldTransitions, BoardingAtTheFrameRate) {
  const Fired f = run(Timeline::boarding(), 1.0F / 30);
  EXPECT_EQ(f.flash, 50);
  EXPECT_EQ(f.hide, 88);
  EXPECT_EQ(f.done, 168);
}

TEST(FieldTransitions, LongFramesFireEveryMomentOnce) {
  // A step of 0.4 s is 12 frames, so frame 50 falls inside the fifth step and 88 inside the
  // eighth: a moment must fire when it is passed, not only when hit.
  Timeline t = Timeline::boarding();
  std::vector<TransitionStep> steps;
  while (t.frames() < 168.0F) steps.push_back(t.step(0.4F));
  int flashes = 0, hides = 0, ends = 0;
  for (const auto& s : steps) {
    flashes += s.flash;
    hides += s.hide_hero;
    ends += s.done;
  }
  EXPECT_EQ(flashes, 1);
  EXPECT_EQ(hides, 1);
  EXPECT_EQ(ends, 1);
  EXPECT_TRUE(steps.back().done);

  Timeline once = Timeline::teleport();
  EXPECT_EQ(once.step(2.0F), (TransitionStep{true, true, true})) << "one frame past every moment";
  // A NaN length fires nothing and leaves the count at the 60 frames that 2 s made.
  EXPECT_EQ(once.step(std::nanf("")), TransitionStep{});
  EXPECT_EQ(once.frames(), 60.0F);
}

}  // namespace
}  // namespace lumo::field
