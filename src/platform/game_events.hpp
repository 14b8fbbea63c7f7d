// SDL's window events as the game takes them: keys and typed text to the
// input, the mouse and fingers to the game's pointer (one pointer holds it at
// a time, the touch pad keeps the presses that land on it), and every pointer
// event to the touch pad. Positions are scaled from window to surface pixels
// (they differ on HiDPI screens). SDL's synthetic events (a mouse made of a
// finger, a finger made of the mouse) are dropped so that nothing counts twice.
#pragma once

#include <optional>

#include <SDL_events.h>

#include "runtime/input/input.hpp"
#include "runtime/input/touch_pad.hpp"

namespace lumo::platform {

// The window's size and its surface's size, in pixels.
struct EventScale {
  float window_w = 0, window_h = 0;
  float surface_w = 0, surface_h = 0;
};

class GameEvents {
 public:
  // Takes one event; true when it asks to toggle full screen (F11 pressed,
  // not a repeat of a held key).
  bool handle(const SDL_Event& e, input::Input& in, input::TouchPad& pad, const EventScale& scale);

 private:
  // The mouse or a finger.
  struct PointerId {
    bool mouse = false;
    SDL_FingerID finger = 0;
    friend bool operator==(const PointerId&, const PointerId&) = default;
  };
  void press_at(PointerId id, glm::vec2 at, input::Input& in, const input::TouchPad& pad);
  void release(PointerId id, input::Input& in);

  std::optional<PointerId> pointer_;
  glm::vec2 cursor_{0, 0};
};

}  // namespace lumo::platform
