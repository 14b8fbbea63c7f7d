// The launcher screen in the game's window: SDL's events become the screen's
// keys, pointer and wheel; each frame it runs and is drawn by the renderer.
#pragma once

#include "platform/app_loop.hpp"

namespace lumo::platform {

// Opens the launcher screen when the game files are extracted and the
// player is not sent back to import the cartridge image; otherwise `window`.
OpenLauncher screen_launcher(OpenLauncher window);

}  // namespace lumo::platform
