/*
 * Drives SdlGamepads with a virtual SDL controller and checks the actions and buttons that come
 * out of the Input. A value set on the virtual joystick has no effect until SDL is pumped, the
 * pads are handed the events and the Input polls them, which is the order frame() keeps. The tests
 * without the fixture cover a pad attached before the service opens, the service with no pad set
 * up, and the button names.
 */
#include "platform/gamepads.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

namespace lumo::platform {
namespace {

using input::Action;
using input::Button;

// SDL's game-controller service with one virtual controller, no window.
class VirtualPad : public testing::Test {
 protected:
  // The service opens before the virtual pad is attached, so the pad has to come in through its
  // arrival event, in the pump below.
  void SetUp() override {
    auto opened = SdlGamepads::open();
    ASSERT_TRUE(opened) << opened.error().to_string();
    // Kept before the pointer is moved into the Input; the object stays where it is, so pads_
    // holds good until input_ is reset.
    pads_ = opened->get();
    device_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                        SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(device_, 0) << SDL_GetError();
    input_.emplace(input::bindings_from(config::Controls::default_controls()), std::move(*opened));
    pump();
    ASSERT_EQ(pads_->pads().size(), 1u) << "opened when SDL announced it";
    // SDL finds a joystick by instance id only once it has been opened, so this has to follow the
    // pump.
    joystick_ = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device_));
    ASSERT_NE(joystick_, nullptr);
  }
  void TearDown() override {
    input_.reset();
    SDL_JoystickDetachVirtual(device_);
  }

  // What the window loop does each frame: every SDL event to the pads.
  void pump() {
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PollEvent(&e)) pads_->handle_event(e);
  }
  // Ending the old frame first clears its presses. A button set before this call is thus pressed
  // for one frame, then only held.
  void frame() {
    input_->end_frame();
    pump();
    input_->poll_gamepads();
  }
  void button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0); }
  void axis(SDL_GameControllerAxis a, Sint16 v) { SDL_JoystickSetVirtualAxis(joystick_, a, v); }
  // The left lower trigger at that fraction of its travel.
  void trigger(float f) { axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, static_cast<Sint16>(f * 65535.0f - 32768.0f)); }

  SdlGamepads* pads_ = nullptr;
  int device_ = -1;
  SDL_Joystick* joystick_ = nullptr;
  // Optional because the Input can be built only once SetUp has a service to give it.
  std::optional<input::Input> input_;
};

TEST_F(VirtualPad, SouthGivesConfirm) {
  button(SDL_CONTROLLER_BUTTON_A, true);
  frame();
  EXPECT_TRUE(input_->pressed(Action::Confirm));
  EXPECT_TRUE(input_->held(Action::Confirm));
  ASSERT_EQ(input_->frame_buttons().size(), 1u);
  EXPECT_EQ(input_->frame_buttons()[0], Button::South);
  frame();
  EXPECT_FALSE(input_->pressed(Action::Confirm));
  EXPECT_TRUE(input_->held(Action::Confirm));
  button(SDL_CONTROLLER_BUTTON_A, false);
  frame();
  EXPECT_FALSE(input_->held(Action::Confirm));
}

TEST_F(VirtualPad, StickUpGivesUp) {
  axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);  // SDL's y points down
  frame();
  EXPECT_TRUE(input_->pressed(Action::Up));
  // The sign is turned over: the raw -32768 becomes a full +1 upwards.
  EXPECT_FLOAT_EQ(input_->movement().y, 1.0f);
  EXPECT_FLOAT_EQ(input_->movement().x, 0.0f);
  axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
  axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
  frame();
  EXPECT_FALSE(input_->pressed(Action::Up));
  // The camera also runs against its axis: the right stick fully right gives -1.
  EXPECT_FLOAT_EQ(input_->camera(), -1.0f);
}

TEST_F(VirtualPad, LowerTriggerPressesPastItsThreshold) {
  // A virtual trigger's raw axis spans the whole range: -32768 is released,
  // 32767 fully pressed, and the controller reports (raw + 32768) / 2.
  trigger(0.3f);
  // 0.3 sets the raw axis to -13107, reported as (-13107 + 32768) / 2 = 9830 of 32767, too little
  // to press.
  frame();
  EXPECT_FALSE(input_->held(Action::VolumeDown));
  trigger(0.9f);
  frame();
  EXPECT_TRUE(input_->pressed(Action::VolumeDown));
  EXPECT_TRUE(input_->held(Action::VolumeDown));
  trigger(0.45f);  // between the two thresholds: still down
  frame();
  EXPECT_FALSE(input_->pressed(Action::VolumeDown));
  EXPECT_TRUE(input_->held(Action::VolumeDown));
  trigger(0.0f);
  frame();
  EXPECT_FALSE(input_->held(Action::VolumeDown));
}

TEST_F(VirtualPad, UnpluggedPadIsDropped) {
  SDL_JoystickDetachVirtual(device_);
  // Detaching only queues the removal; the pad leaves the list when its event is handled.
  pump();
  EXPECT_TRUE(pads_->pads().empty());
}

TEST(GamepadService, PadPresentAtStartIsOpenedOnce) {
  // Attaching a pad before the service exists needs the joystick subsystem running. SDL counts its
  // starts, so the service closing inside the block does not stop it, and the quit at the end
  // matches this call.
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
  const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                               SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(device, 0) << SDL_GetError();
  {
    auto pads = SdlGamepads::open();
    ASSERT_TRUE(pads);
    // No event has been handled yet: opening the service found the pad by itself.
    EXPECT_EQ((*pads)->pads().size(), 1u);
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PollEvent(&e)) (*pads)->handle_event(e);
    EXPECT_EQ((*pads)->pads().size(), 1u) << "its arrival event opens nothing more";
    EXPECT_FALSE((*pads)->pads()[0].name.empty());
  }
  SDL_JoystickDetachVirtual(device);
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

TEST(GamepadService, InputOverSdl) {
  SdlGamepads* pads = nullptr;
  // The call fills in pads through its reference argument.
  input::Input in = open_input(pads);
  ASSERT_NE(pads, nullptr);
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  EXPECT_FALSE(pads->handle_event(e)) << "not a controller's event";
  in.poll_gamepads();
  EXPECT_FALSE(in.pad_in_use());
}

TEST(GamepadButtons, SdlNames) {
  EXPECT_EQ(SdlGamepads::button_of(SDL_CONTROLLER_BUTTON_GUIDE), Button::Mode);
  EXPECT_EQ(SdlGamepads::button_of(SDL_CONTROLLER_BUTTON_BACK), Button::Select);
  EXPECT_EQ(SdlGamepads::button_of(SDL_CONTROLLER_BUTTON_X), Button::West);
  // LeftTrigger is the upper shoulder button; the lower trigger arrives as an axis.
  EXPECT_EQ(SdlGamepads::button_of(SDL_CONTROLLER_BUTTON_LEFTSHOULDER), Button::LeftTrigger);
  EXPECT_EQ(SdlGamepads::button_of(SDL_CONTROLLER_BUTTON_MISC1), Button::Unknown);
}

}  // namespace
}  // namespace lumo::platform
