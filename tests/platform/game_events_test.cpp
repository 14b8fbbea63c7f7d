/*
 * Feeds hand-built SDL events to a GameEvents and checks what they leave in the Input. Each
 * builder zeroes an event and fills in the few fields the tests need, and the fixture's take()
 * passes it on with the same Input, touch pad and scale. Which device holds the pointer carries
 * over from one event to the next, so the order of events within a test matters.
 */
#include "platform/game_events.hpp"

#include <gtest/gtest.h>

namespace lumo::platform {
namespace {

using input::Action;

SDL_Event key(SDL_Scancode code, bool down, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = code;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}
SDL_Event motion(int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.which = which;
  return e;
}
SDL_Event button(bool down, Uint32 which = 0) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.which = which;
  return e;
}
// SDL gives a touch position as a fraction of the window, not in pixels: (0.25, 0.5) on the 1280 ×
// 960 surface is (320, 480). The default touch id is an ordinary device's, unlike
// SDL_MOUSE_TOUCHID.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID touch = 1) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = touch;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

class GameEventsTest : public ::testing::Test {
 protected:
  bool take(const SDL_Event& e) { return events.handle(e, in, pad, scale); }

  GameEvents events;
  input::Input in{input::bindings_from(config::Controls::default_controls())};
  input::TouchPad pad{config::TouchMode::Never, false, false};
  // A HiDPI window: 640 × 480 window pixels, 1280 × 960 surface pixels.
  EventScale scale{640, 480, 1280, 960};
};

TEST_F(GameEventsTest, F11TogglesOncePerPressNotOnRepeats) {
  EXPECT_TRUE(take(key(SDL_SCANCODE_F11, true)));
  // A key kept down sends further key-down events, told apart by the repeat flag alone.
  EXPECT_FALSE(take(key(SDL_SCANCODE_F11, true, true)));
  EXPECT_FALSE(take(key(SDL_SCANCODE_F11, false)));
  EXPECT_FALSE(take(key(SDL_SCANCODE_RETURN, true)));
}

TEST_F(GameEventsTest, TheMouseHoldsThePointerInSurfacePixels) {
  take(motion(100, 50));
  // The button event's own position is left at zero, so the press starts where the last motion put
  // the pointer: (100, 50) doubled to (200, 100).
  take(button(true));
  EXPECT_TRUE(in.pointer().down);
  EXPECT_TRUE(in.pointer().click);
  EXPECT_EQ(in.pointer().start, glm::vec2(200, 100));
  take(motion(110, 60));
  EXPECT_EQ(in.pointer().pos, glm::vec2(220, 120));
  // A finger while the mouse holds the pointer neither takes it nor lets it go.
  take(finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f));
  take(finger(SDL_FINGERUP, 7, 0.5f, 0.5f));
  EXPECT_TRUE(in.pointer().down);
  take(button(false));
  EXPECT_FALSE(in.pointer().down);
}

TEST_F(GameEventsTest, SyntheticEventsAreDroppedSoNothingCountsTwice) {
  // SDL can mirror touches as mouse events and the mouse as touches; these reserved ids mark the
  // copies.
  take(motion(100, 50, SDL_TOUCH_MOUSEID));
  take(button(true, SDL_TOUCH_MOUSEID));
  EXPECT_FALSE(in.pointer().down);
  EXPECT_FALSE(in.pointer().click);
  take(finger(SDL_FINGERDOWN, 1, 0.25f, 0.5f, SDL_MOUSE_TOUCHID));
  EXPECT_FALSE(in.pointer().down);

  take(finger(SDL_FINGERDOWN, 3, 0.25f, 0.5f));
  EXPECT_TRUE(in.pointer().down);
  EXPECT_EQ(in.pointer().start, glm::vec2(320, 480));
  take(finger(SDL_FINGERMOTION, 3, 0.5f, 0.5f));
  EXPECT_EQ(in.pointer().pos, glm::vec2(640, 480));
  take(finger(SDL_FINGERUP, 3, 0.5f, 0.5f));
  EXPECT_FALSE(in.pointer().down);
}

TEST_F(GameEventsTest, LosingTheFocusReleasesThePointer) {
  take(button(true));
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  take(e);
  EXPECT_FALSE(in.pointer().down);
  // The mouse no longer holds it: its release changes nothing, a new press takes it.
  take(button(false));
  take(button(true));
  EXPECT_TRUE(in.pointer().down);
}

TEST_F(GameEventsTest, KeysAndTextReachTheInput) {
  take(key(SDL_SCANCODE_RETURN, true));
  SDL_Event t{};
  t.type = SDL_TEXTINPUT;
  SDL_strlcpy(t.text.text, "é", sizeof t.text.text);
  take(t);
  EXPECT_EQ(in.text(), "é");
  // The text event adds no key of its own: the one counted is Return.
  EXPECT_EQ(in.frame_keys().size(), 1u);
}

}  // namespace
}  // namespace lumo::platform
