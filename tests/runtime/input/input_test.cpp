/*
 * Feeds keys, text, fake gamepads, on-screen controls and pointer events to Input and checks what
 * a game would read from it, then checks how bindings are loaded and how hint labels are chosen. A
 * frame has a fixed order: events come in, poll_gamepads works out presses and movement, the game
 * reads, and end_frame drops what lasts one frame. Held keys, the stick latch and the device last
 * used survive end_frame, so the scripted tests depend on the order of their steps.
 */
#include "runtime/input/input.hpp"

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "config/game_folder.hpp"
#include "support/fake_gamepads.hpp"

namespace lumo::input {
namespace {

using test::FakeGamepads;

Bindings default_bindings() { return bindings_from(config::Controls::default_controls()); }

// An Input over a fake gamepad service, with the default bindings.
struct Rig {
  // Declared before `input`, whose fake service keeps a pointer to it: members are built in this
  // order and destroyed in reverse, so the state outlives its reader.
  FakeGamepads::State pads;
  Input input{default_bindings(), std::make_unique<FakeGamepads>(&pads)};

  // One frame: the events already given, the poll; the caller reads, then `next`.
  void poll() { input.poll_gamepads(); }
  void next() { input.end_frame(); }
  // Replaces the whole pad list with one pad that has no button down, so it also lets go of
  // buttons set earlier.
  void stick(float x, float y, float rx = 0) {
    pads.pads.assign(1, GamepadState{.name = "pad", .down = {}, .left_x = x, .left_y = y, .right_x = rx});
  }
};

TEST(Input, KeyScript) {
  // Each step: events of the frame, then what the game reads after the poll.
  enum Ev { None, EnterDown, EnterUp, BackDown, BackUp };
  struct Step {
    Ev event;
    bool confirm_pressed, start_pressed, confirm_held, backspace, cancel_pressed;
  };
  // One Rig plays all the rows, so the held state of a row is the starting point of the next;
  // moving a row changes what the later ones should read.
  const Step steps[] = {
      {EnterDown, true, true, true, false, false},    // one key, two actions pressed
      {EnterDown, false, false, true, false, false},  // a repeat presses nothing
      {EnterDown, false, false, true, false, false}, {EnterUp, false, false, false, false, false},
      {EnterDown, true, true, true, false, false},  // pressed again after release
      {EnterUp, false, false, false, false, false},  {BackDown, false, false, false, true, true},
      {BackDown, false, false, false, true, false},  // repeats still set the Backspace flag
      {BackUp, false, false, false, false, false},
  };
  Rig rig;
  int frame = 0;
  for (const Step& s : steps) {
    ++frame;
    switch (s.event) {
      case EnterDown: rig.input.key_event(Key::Enter, true); break;
      case EnterUp: rig.input.key_event(Key::Enter, false); break;
      case BackDown: rig.input.key_event(Key::Backspace, true); break;
      case BackUp: rig.input.key_event(Key::Backspace, false); break;
      case None: break;
    }
    rig.poll();
    // All reads sit between the poll and `next`: before the poll the frame is not worked out yet,
    // and end_frame clears its presses.
    EXPECT_EQ(rig.input.pressed(Action::Confirm), s.confirm_pressed) << "frame " << frame;
    EXPECT_EQ(rig.input.pressed(Action::Start), s.start_pressed) << "frame " << frame;
    EXPECT_EQ(rig.input.held(Action::Confirm), s.confirm_held) << "frame " << frame;
    EXPECT_EQ(rig.input.backspace(), s.backspace) << "frame " << frame;
    EXPECT_EQ(rig.input.pressed(Action::Cancel), s.cancel_pressed) << "frame " << frame;
    rig.next();
  }
}

// A key sent twice in a frame is listed once, and the keys keep their order of arrival.
TEST(Input, FrameKeysAndTextLastOneFrame) {
  Rig rig;
  rig.input.key_event(Key::KeyX, true);
  rig.input.key_event(Key::KeyX, true);
  rig.input.key_event(Key::Tab, true);
  rig.input.add_text("x");
  rig.poll();
  EXPECT_EQ(std::vector<Key>(rig.input.frame_keys().begin(), rig.input.frame_keys().end()),
            (std::vector<Key>{Key::KeyX, Key::Tab}));
  EXPECT_EQ(rig.input.text(), "x");
  EXPECT_TRUE(rig.input.pressed(Action::Menu));
  rig.next();
  rig.poll();
  EXPECT_TRUE(rig.input.frame_keys().empty());
  EXPECT_TRUE(rig.input.text().empty());
  EXPECT_TRUE(rig.input.held(Action::Menu)) << "held keys last until released";
}

TEST(Input, StickLatchScript) {
  struct Step {
    float x, y;
    bool right_pressed, up_pressed;
  };
  // The two thresholds stop a stick that trembles around 0.6 from pressing again and again. In the
  // row (0.5, 0.45), y is still above 0.4, so Up alone would stay latched; x is now the larger
  // axis, which clears the latch, yet 0.5 is below 0.6, so Right is not pressed. That is why the
  // next push up counts as new.
  const Step steps[] = {
      {0.7f, 0, true, false},   // a push above 0.6 presses once
      {0.7f, 0, false, false},  // still held: no new press
      {0.5f, 0, false, false},  // eased off, still latched
      {0.3f, 0, false, false},  // released below 0.4
      {0.7f, 0, true, false},   // a new push
      {0.1f, 0.7f, false, true},
      {0.5f, 0.45f, false, false},  // the dominant axis changed at 0.5: latch cleared, no press
      {0.1f, 0.7f, false, true},    // so Up presses again
      {0.7f, 0.1f, true, false},    // a turn to the right above 0.6 presses Right
  };
  Rig rig;
  int frame = 0;
  for (const Step& s : steps) {
    ++frame;
    rig.stick(s.x, s.y);
    rig.poll();
    EXPECT_EQ(rig.input.pressed(Action::Right), s.right_pressed) << "frame " << frame;
    EXPECT_EQ(rig.input.pressed(Action::Up), s.up_pressed) << "frame " << frame;
    EXPECT_FALSE(rig.input.held(Action::Right)) << "a stick presses, it does not hold";
    rig.next();
  }
}

TEST(Input, MovementVector) {
  struct Case {
    const char* what;
    float sx, sy;
    std::vector<Key> keys;
    float x, y;
  };
  const float d = 1.0f / std::sqrt(2.0f);
  // The dead zone works on each axis alone: x = 0.15 is dropped while y = 0.9 passes unchanged.
  // Stick and keys are added, so 0.8 + 1 = 1.8 is cut to 1, whereas a vector shorter than 1, such
  // as (0, -0.5), is not stretched.
  const Case cases[] = {
      {"x inside the dead zone", 0.15f, 0.9f, {}, 0, 0.9f},
      {"Right and Up held", 0, 0, {Key::ArrowRight, Key::ArrowUp}, d, d},
      {"Left alone", 0, 0, {Key::KeyA}, -1, 0},
      {"stick plus key is cut to length 1", 0.8f, 0, {Key::ArrowRight}, 1, 0},
      {"stick down", 0, -0.5f, {}, 0, -0.5f},
      {"not a number counts as 0", NAN, 0.5f, {}, 0, 0.5f},
  };
  for (const Case& c : cases) {
    // A new Rig for each case, since keys held in one would still count in the next.
    Rig rig;
    rig.stick(c.sx, c.sy);
    for (Key k : c.keys) rig.input.key_event(k, true);
    rig.poll();
    EXPECT_NEAR(rig.input.movement().x, c.x, 1e-6) << c.what;
    EXPECT_NEAR(rig.input.movement().y, c.y, 1e-6) << c.what;
  }
}

TEST(Input, ForcedMovementIgnoresKeysAndSticks) {
  Rig rig;
  rig.input.set_forced_move(glm::vec2{0, -1});
  rig.stick(0.9f, 0.9f);
  rig.input.key_event(Key::ArrowRight, true);
  rig.poll();
  // `hold` works the movement out again after the poll, so the forced vector has to win there too.
  rig.input.hold(Action::Up);
  EXPECT_EQ(rig.input.movement(), (glm::vec2{0, -1}));
  EXPECT_TRUE(rig.input.held(Action::Right));
  // Length 5 is cut to 1: (3/5, 4/5). The new value is read after another poll.
  rig.input.set_forced_move(glm::vec2{3, 4});
  rig.poll();
  EXPECT_EQ(rig.input.movement(), (glm::vec2{0.6f, 0.8f}));
  // Each component that is not finite counts as 0. Dividing infinity by an infinite length would
  // give NaN instead.
  rig.input.set_forced_move(glm::vec2{INFINITY, NAN});
  rig.poll();
  EXPECT_EQ(rig.input.movement(), (glm::vec2{0, 0}));
}

TEST(Input, TimedHoldIsHeldNotPressed) {
  Rig rig;
  rig.stick(0.9f, 0);
  rig.poll();
  rig.input.hold(Action::Confirm);
  // The stick still points right at 0.9. Added to Left it would give -0.1, so the -1 read below
  // shows that `hold` leaves the stick out.
  rig.input.hold(Action::Left);
  EXPECT_TRUE(rig.input.held(Action::Confirm));
  EXPECT_FALSE(rig.input.pressed(Action::Confirm));
  EXPECT_EQ(rig.input.movement(), (glm::vec2{-1, 0})) << "recomputed from held directions alone";
  rig.next();
  rig.poll();
  EXPECT_FALSE(rig.input.held(Action::Confirm)) << "a hold lasts one frame";
}

TEST(Input, GamepadPressesHeldButtonsAndCamera) {
  Rig rig;
  // `presses` lists button events and `down` the buttons held at the poll. A tap shorter than a
  // frame, like North here, appears only in the first, so it is pressed but never held.
  rig.pads.presses = {Button::South, Button::Unknown, Button::North};
  rig.pads.pads.assign(1, GamepadState{.name = "pad", .down = {Button::South, Button::LeftTrigger}, .right_x = 0.5f});
  EXPECT_FALSE(rig.input.pad_in_use());
  rig.poll();
  EXPECT_TRUE(rig.input.pressed(Action::Confirm));
  EXPECT_TRUE(rig.input.pressed(Action::Menu));
  EXPECT_TRUE(rig.input.held(Action::Confirm));
  EXPECT_TRUE(rig.input.held(Action::CameraLeft));
  EXPECT_FALSE(rig.input.held(Action::Menu)) << "North was pressed and let go";
  EXPECT_EQ(std::vector<Button>(rig.input.frame_buttons().begin(), rig.input.frame_buttons().end()),
            (std::vector<Button>{Button::South, Button::North}))
      << "the unknown button is not listed";
  // Here right_x = 0.5 counts toward the same side as CameraLeft, so the sum falls below -1 and is
  // clamped. The drag of the on-screen pad counts the other way: with CameraLeft, a drag of 0.5
  // gives -1 + 0.5 = -0.5.
  EXPECT_FLOAT_EQ(rig.input.camera(), -1.0f) << "CameraLeft and the right stick, clamped";
  EXPECT_TRUE(rig.input.pad_in_use());
  EXPECT_TRUE(rig.input.pad_activity());
  rig.pads.pads[0].down = {};
  rig.pads.pads[0].right_x = 0.19f;
  rig.next();
  rig.poll();
  EXPECT_FLOAT_EQ(rig.input.camera(), 0.0f) << "inside the dead zone";
  EXPECT_FALSE(rig.input.pad_activity()) << "a resting pad";
  // 0.19 was still rest, but 0.3 is outside the dead zone and counts as activity, although it is
  // too weak for a direction press.
  rig.stick(0, -0.3f);
  rig.next();
  rig.poll();
  EXPECT_TRUE(rig.input.pad_activity());
}

TEST(Input, DebugLineOfEachPad) {
  Rig rig;
  rig.input.set_debug_pad(true);
  // The stick values are exact in binary, so the printed text does not depend on how they are
  // stored; 0.125 lies halfway between two results and is printed as 0.12.
  rig.pads.pads.assign(
      1,
      GamepadState{.name = "Manette 1", .down = {Button::South}, .left_x = 0.5f, .left_y = -0.25f, .right_x = 0.125f});
  rig.input.key_event(Key::KeyQ, true);
  testing::internal::CaptureStderr();
  rig.poll();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "manette Manette 1 : stick gauche (0.50, -0.25), droit 0.12, tenus [Confirm]\n")
      << "held actions so far: the pads' buttons, not yet the keys";
}

TEST(Input, NoGamepadServiceStillReadsKeysAndTouch) {
  Input input(default_bindings());
  // The on-screen pad is given as a state, not as events: it stays in force over the following
  // frames until the next call, and a press is derived from a button that was not down before.
  input.set_touch_pad({Button::South, Button::DPadUp}, {0.3f, 0.4f}, 0.5f);
  input.key_event(Key::KeyQ, true);
  input.poll_gamepads();
  EXPECT_TRUE(input.pressed(Action::Confirm));
  EXPECT_TRUE(input.held(Action::Up));
  // DPadUp holds Up, yet adds nothing to the stick, unlike an arrow key, which is summed with it.
  EXPECT_EQ(input.movement(), (glm::vec2{0.3f, 0.4f})) << "the pad's stick wins over held directions";
  EXPECT_FLOAT_EQ(input.camera(), -0.5f) << "CameraLeft plus the drag";
  EXPECT_FALSE(input.pad_in_use());
  input.end_frame();
  input.poll_gamepads();
  EXPECT_FALSE(input.pressed(Action::Confirm)) << "on-screen buttons press on their first frame only";
  EXPECT_TRUE(input.held(Action::Confirm));
  // An empty state is how the on-screen buttons are released.
  input.set_touch_pad({}, {0, 0}, 0);
  input.end_frame();
  input.poll_gamepads();
  EXPECT_FALSE(input.held(Action::Confirm));
}

TEST(Input, WindowButtonEvents) {
  Rig rig;
  rig.input.button_event(Button::East, true);
  rig.poll();
  EXPECT_TRUE(rig.input.pressed(Action::Cancel));
  // True with no pad in the fake service's list: a window event is enough.
  EXPECT_TRUE(rig.input.pad_in_use());
  rig.next();
  rig.input.button_event(Button::East, true);
  rig.poll();
  EXPECT_FALSE(rig.input.pressed(Action::Cancel));
  EXPECT_TRUE(rig.input.held(Action::Cancel));
  // Sent before end_frame, the release must still count in the next frame, because end_frame does
  // not touch held buttons.
  rig.input.button_event(Button::East, false);
  rig.next();
  rig.poll();
  EXPECT_FALSE(rig.input.held(Action::Cancel));
}

TEST(Input, PointerState) {
  Input input(default_bindings());
  input.pointer_move({5, 5});
  EXPECT_FALSE(input.pointer().down);
  input.pointer_start({10, 20});
  input.pointer_move({11, 21});
  EXPECT_TRUE(input.pointer().down);
  EXPECT_EQ(input.pointer().pos, (glm::vec2{11, 21}));
  EXPECT_EQ(input.pointer().start, (glm::vec2{10, 20}));
  input.end_frame();
  // `start` marks the frame in which the touch began, while `down` lasts until the release.
  EXPECT_FALSE(input.pointer().start.has_value());
  EXPECT_TRUE(input.pointer().down);
  input.pointer_release();
  EXPECT_FALSE(input.pointer().down);
}

TEST(Bindings, LoadFromFileWithUnknownNames) {
  config::test::GameFolder game;
  // Written before load_bindings, which takes no path. "Jump" and "confirm" are not action names,
  // and each is skipped without a message, even though "Nope" is no key either; only unknown keys
  // and buttons of a known action are reported.
  game.write("saves/controls.json", R"({"keys": {"Up": ["KeyI", "KeyFoo"], "Jump": ["Nope"], "confirm": ["KeyC"]},
 "buttons": {"Cancel": ["Jump", "West"]}})");
  testing::internal::CaptureStderr();
  const Bindings b = load_bindings();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "touches : \"KeyFoo\" inconnue (Up)\n"
            "touches : bouton \"Jump\" inconnu (Cancel)\n");
  EXPECT_EQ(b.of(Key::KeyI), ActionSet{Action::Up});
  EXPECT_EQ(b.of(Key::ArrowUp), ActionSet{}) << "the file's list replaces the default";
  EXPECT_EQ(b.of(Key::KeyC), ActionSet{}) << "action names are case-sensitive";
  EXPECT_EQ(b.of(Key::Enter), (ActionSet{Action::Confirm, Action::Start}));
  // One button can carry several actions: West keeps its default Run and gains Cancel, while East
  // loses Cancel because the file's list replaces the old one.
  EXPECT_EQ(b.of(Button::West), (ActionSet{Action::Cancel, Action::Run}));
  EXPECT_EQ(b.of(Button::East), ActionSet{});
}

TEST(HintLabels, PadKeysAndMissingBindings) {
  config::test::GameFolder game;
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  config::Controls c = config::Controls::default_controls();
  // The labels stand in the order Confirm, Cancel, Map, Menu. The second argument picks pad or
  // keyboard, the third the AZERTY layout.
  EXPECT_EQ(hint_labels(c, true, false), (std::array<std::string, 4>{"A", "B", "Select", "Y"}));
  c.keys["Cancel"] = {};
  c.keys["Menu"] = {"KeyA"};
  c.buttons["Map"] = {"DPadUp"};
  c.buttons["Menu"] = {};
  // An action with an empty list gets the same fixed label for keys and for buttons, not an empty
  // string.
  EXPECT_EQ(hint_labels(c, false, false)[1], "\xE2\x80\x94");
  // Key names mean positions on a QWERTY keyboard, so KeyA is labelled Q on AZERTY.
  EXPECT_EQ(hint_labels(c, false, true)[3], "Q");
  EXPECT_EQ(hint_labels(c, false, false)[2], ";");
  EXPECT_EQ(hint_labels(c, true, false)[2], "Croix haut");
  EXPECT_EQ(hint_labels(c, true, false)[3], "\xE2\x80\x94");

  // Without the third argument, the layout follows the interface language.
  EXPECT_EQ(hint_labels(c, false)[2], "M") << "French interface: AZERTY labels";
  // The literal is split because a hex escape takes every hex digit after it: an "e" right after
  // \xA9 would become part of the escape.
  EXPECT_EQ(hint_labels(c, false)[0],
            "Entr\xC3\xA9"
            "e");
  config::apply_language(config::Language::builtin(config::Lang::En));
  EXPECT_EQ(hint_labels(c, false)[2], ";");
  EXPECT_EQ(hint_labels(c, true)[2], "Croix haut") << "pad labels alike in every language";
  EXPECT_EQ(hint_label(c, "Run", true), "X");
  EXPECT_EQ(hint_label(c, "Run", false), "Left Shift");
}

// Hints follow the device of the last press; before any, a connected pad.
TEST(Input, HintsFollowTheDeviceOfTheLastPress) {
  Rig rig;
  rig.poll();
  EXPECT_FALSE(rig.input.pad_in_use()) << "nothing pressed, no pad connected";
  rig.pads.pads.assign(1, GamepadState{.name = "pad", .down = {}});
  rig.next();
  rig.poll();
  EXPECT_TRUE(rig.input.pad_in_use()) << "nothing pressed, a pad connected";
  rig.input.key_event(Key::KeyQ, true);
  rig.poll();
  EXPECT_FALSE(rig.input.pad_in_use()) << "a key, although a pad is connected";
  rig.next();
  rig.input.key_event(Key::KeyQ, true);  // a repeat
  rig.stick(0.9f, 0);
  rig.poll();
  EXPECT_TRUE(rig.input.pad_in_use()) << "a stick push";
  rig.next();
  // Releasing first makes the next event a real press, not a repeat. The stick is still at 0.9 but
  // already latched, so it makes no new push and the key wins.
  rig.input.key_event(Key::KeyQ, false);
  rig.input.key_event(Key::KeyQ, true);
  rig.poll();
  EXPECT_FALSE(rig.input.pad_in_use());
  rig.next();
  rig.pads.presses = {Button::South};
  rig.poll();
  EXPECT_TRUE(rig.input.pad_in_use()) << "a pad button";
  rig.next();
  rig.input.key_event(Key::Enter, true);
  rig.input.button_event(Button::East, false);
  rig.poll();
  EXPECT_FALSE(rig.input.pad_in_use()) << "a button let go is no press";
  rig.next();
  rig.input.button_event(Button::East, true);
  rig.poll();
  EXPECT_TRUE(rig.input.pad_in_use()) << "a button of a window event";
}

}  // namespace
}  // namespace lumo::input
