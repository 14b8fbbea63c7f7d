#include "platform/launcher_input.hpp"

#include <SDL.h>

#include "platform/gamepads.hpp"
#include "platform/keyboard.hpp"

namespace lumo::platform {

void LauncherInputCollector::handle_event(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
      if (event.key.repeat == 0) {
        if (const auto key = key_from_scancode(event.key.keysym.scancode)) pending_.keys_down.push_back(*key);
      }
      break;
    case SDL_DROPFILE:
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
