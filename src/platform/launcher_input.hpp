// What the launcher window needs from SDL each frame: the window loop passes
// every event to `handle_event`, then `take` hands over the frame's keys,
// dropped files and files dragged over it, modifiers and pad presses as the launcher's input.
#pragma once

#include <filesystem>
#include <vector>

#include <SDL_events.h>

#include "runtime/launcher/launcher.hpp"

namespace lumo::platform {

class SdlGamepads;

class LauncherInputCollector {
 public:
  // Asks the window for its system messages, where a drag over it shows.
  LauncherInputCollector();
  void handle_event(const SDL_Event& event);
  // The frame's input; `pads` may be null when the pad service could not start.
  launcher::LauncherInput take(SdlGamepads* pads, float window_height);

 private:
  launcher::LauncherInput pending_;
  bool hovering_ = false;  // files dragged over the window now
};

}  // namespace lumo::platform
