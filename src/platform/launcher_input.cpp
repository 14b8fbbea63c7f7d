#include "platform/launcher_input.hpp"

#include <optional>

#include <SDL.h>
#ifndef SDL_VIDEO_DRIVER_X11
#define SDL_VIDEO_DRIVER_X11 1
#endif
#include <SDL_syswm.h>

#include "platform/gamepads.hpp"
#include "platform/keyboard.hpp"

namespace lumo::platform {
namespace {

// Files dragged over the window, as the X11 drag-and-drop protocol tells it
// (SDL itself only tells the drop): entering starts the hover, leaving or
// dropping ends it. Other window systems give nothing, and no hover is shown.
std::optional<bool> drag_hover(const SDL_SysWMmsg* msg) {
  if (msg == nullptr || msg->subsystem != SDL_SYSWM_X11) return std::nullopt;
  const XEvent& e = msg->msg.x11.event;
  if (e.type != ClientMessage || e.xclient.display == nullptr) return std::nullopt;
  Display* d = e.xclient.display;
  const Atom type = e.xclient.message_type;
  if (type == XInternAtom(d, "XdndEnter", False) || type == XInternAtom(d, "XdndPosition", False)) return true;
  if (type == XInternAtom(d, "XdndLeave", False) || type == XInternAtom(d, "XdndDrop", False)) return false;
  return std::nullopt;
}

}  // namespace

LauncherInputCollector::LauncherInputCollector() { SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE); }

void LauncherInputCollector::handle_event(const SDL_Event& event) {
  switch (event.type) {
    case SDL_SYSWMEVENT:
      if (const auto hover = drag_hover(event.syswm.msg)) hovering_ = *hover;
      break;
    case SDL_DROPCOMPLETE: hovering_ = false; break;
    case SDL_KEYDOWN:
      if (event.key.repeat == 0) {
        if (const auto key = key_from_scancode(event.key.keysym.scancode)) pending_.keys_down.push_back(*key);
      }
      break;
    case SDL_DROPFILE:
      hovering_ = false;
      if (event.drop.file != nullptr) {
        pending_.dropped.emplace_back(event.drop.file);
        SDL_free(event.drop.file);
      }
      break;
    default: break;
  }
}

launcher::LauncherInput LauncherInputCollector::take(SdlGamepads* pads, float window_height) {
  launcher::LauncherInput input = std::exchange(pending_, {});
  input.window_height = window_height;
  input.hovering = hovering_;
  const SDL_Keymod mods = SDL_GetModState();
  input.modifiers = {.alt = (mods & KMOD_ALT) != 0,
                     .ctrl = (mods & KMOD_CTRL) != 0,
                     .shift = (mods & KMOD_SHIFT) != 0,
                     .super = (mods & KMOD_GUI) != 0};
  if (pads != nullptr) {
    std::vector<input::Button> presses;
    pads->take_presses(presses);
    for (const auto b : presses) {
      if (b != input::Button::Unknown) input.buttons_down.emplace_back(input::button_name(b));
    }
    input.gamepads = pads->pads().size();
  }
  return input;
}

}  // namespace lumo::platform
