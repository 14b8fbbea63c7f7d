/*
 * Sorts SDL's events between the input and the touch pad. Keys and text go straight to the input.
 * Mouse and finger presses first compete for the single pointer held in `pointer_`: the first
 * press off the pad takes it, and its moves and release alone reach the input until it lets go.
 * The pad is told of the same mouse and finger events whether or not the pointer took them.
 */
#include "platform/game_events.hpp"

#include "platform/keyboard.hpp"

namespace lumo::platform {
namespace {

glm::vec2 to_surface(float x, float y, const EventScale& s) {
  // A window without a size leaves the position unscaled instead of dividing by zero. With an
  // 800-wide window on a 1600-wide surface, x = 100 becomes 200.
  if (s.window_w <= 0 || s.window_h <= 0) return {x, y};
  return {x * s.surface_w / s.window_w, y * s.surface_h / s.window_h};
}

}  // namespace

void GameEvents::press_at(PointerId id, glm::vec2 at, input::Input& in, const input::TouchPad& pad) {
  // A second press while the pointer is held is dropped, not queued: that finger does not take
  // over when the first one lifts.
  if (pointer_ || pad.over_pad(at)) return;
  pointer_ = id;
  in.pointer_start(at);
}

void GameEvents::release(PointerId id, input::Input& in) {
  // An empty `pointer_` equals no id, so the release of a press that was refused or left to the
  // pad ends nothing.
  if (pointer_ != id) return;
  pointer_.reset();
  in.pointer_release();
}

bool GameEvents::handle(const SDL_Event& e, input::Input& in, input::TouchPad& pad, const EventScale& scale) {
  using input::TouchPadEvent;
  using input::TouchPhase;
  const float pad_scale = scale.window_w > 0 ? scale.surface_w / scale.window_w : 1.0f;
  const auto to_pad = [&](const TouchPadEvent& event) {
    pad.handle_event(event, scale.surface_w, scale.surface_h, pad_scale);
  };
  bool toggle = false;
  switch (e.type) {
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // The release may go to another window once the focus is gone, so the hold ends here;
        // otherwise the pointer would stay taken and refuse later presses.
        pointer_.reset();
        in.pointer_release();
        to_pad(TouchPadEvent::focus_lost());
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const auto key = key_from_scancode(e.key.keysym.scancode);
      if (!key) break;
      const bool down = e.type == SDL_KEYDOWN;
      // F11 toggles once per press: a held key's repeats would flicker the window.
      toggle = down && e.key.keysym.scancode == SDL_SCANCODE_F11 && e.key.repeat == 0;
      in.key_event(*key, down);
      break;
    }
    case SDL_TEXTINPUT: in.add_text(e.text.text); break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      cursor_ = to_surface(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y), scale);
      if (pointer_ && pointer_->mouse) in.pointer_move(cursor_);
      to_pad(TouchPadEvent::cursor(cursor_));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      if (down) {
        in.record_click();
        // The press lands where the last motion event left the cursor.
        press_at(PointerId{.mouse = true}, cursor_, in, pad);
      } else {
        release(PointerId{.mouse = true}, in);
      }
      to_pad(TouchPadEvent::left_button(down));
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
      // SDL gives finger positions as fractions of the window, so the surface size alone scales
      // them: 0.5 on a 1600-wide surface is 800.
      const glm::vec2 at{e.tfinger.x * scale.surface_w, e.tfinger.y * scale.surface_h};
      const PointerId id{.finger = e.tfinger.fingerId};
      TouchPhase phase = TouchPhase::Moved;
      if (e.type == SDL_FINGERDOWN) {
        phase = TouchPhase::Started;
        press_at(id, at, in, pad);
      } else if (e.type == SDL_FINGERMOTION) {
        if (pointer_ == id) in.pointer_move(at);
      } else {
        phase = TouchPhase::Ended;
        release(id, in);
      }
      to_pad(TouchPadEvent::touch(static_cast<std::uint64_t>(e.tfinger.fingerId), phase, at));
      break;
    }
    default: break;
  }
  return toggle;
}

}  // namespace lumo::platform
