// The gamepads through SDL's game-controller layer, as the input's gamepad service.
//
// The window loop passes every SDL event to `handle_event`: controllers are
// opened and closed as they come and go, and button presses are queued from the
// events, so that a press shorter than a frame still counts. Held buttons and
// sticks are read from the controllers when the input polls.
#pragma once

#include <memory>
#include <vector>

#include <SDL_events.h>
#include <SDL_gamecontroller.h>

#include "core/error.hpp"
#include "runtime/input/input.hpp"

namespace lumo::platform {

class SdlGamepads : public input::GamepadSource {
 public:
  // Starts SDL's game-controller service and opens the controllers present.
  static core::Result<std::unique_ptr<SdlGamepads>> open();
  ~SdlGamepads() override;
  SdlGamepads(const SdlGamepads&) = delete;
  SdlGamepads& operator=(const SdlGamepads&) = delete;

  // True when the event was a controller's.
  bool handle_event(const SDL_Event& event);

  void take_presses(std::vector<input::Button>& out) override;
  std::span<const input::GamepadState> pads() override;

  // The button of an SDL controller button; Unknown for those with no name here.
  static input::Button button_of(SDL_GameControllerButton b);

 private:
  SdlGamepads() = default;
  struct Pad {
    SDL_GameController* controller;
    SDL_JoystickID id;
    // The lower triggers are axes: down past a threshold.
    bool left_trigger = false;
    bool right_trigger = false;
  };
  void add(int device_index);
  void remove(SDL_JoystickID id);
  Pad* find(SDL_JoystickID id);

  std::vector<Pad> open_;
  std::vector<input::Button> presses_;
  std::vector<input::GamepadState> states_;
};

// The game's input: the bindings of saves/controls.json over SDL's gamepads.
// `pads` is set to the service the window loop passes SDL's events to, or to
// nullptr when the gamepads cannot start (they are then ignored, silently).
input::Input open_input(SdlGamepads*& pads);

}  // namespace lumo::platform
