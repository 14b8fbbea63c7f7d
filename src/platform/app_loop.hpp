// The game in its window: the window and the renderer, then the launcher or
// the game session, and the frame loop between them. One frame is one pass
// over SDL's events followed by a launcher frame or a game frame (time step,
// touch pad, gamepads, timed test inputs, update, drawing, capture). The loop
// ends on a close request, the launcher's quit code, the end of a screenshot
// run, a fatal error, or the end of a game started without the launcher.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>

#include "core/error.hpp"
#include "platform/gfx.hpp"
#include "runtime/app/options.hpp"
#include "runtime/app/platform_services.hpp"
#include "runtime/assets.hpp"
#include "runtime/input/input.hpp"
#include "runtime/session/services.hpp"

namespace lumo::platform {

// The codes a launcher frame returns besides a start scene.
inline constexpr std::uint8_t LAUNCHER_STAY = 255;
inline constexpr std::uint8_t LAUNCHER_STAY_TOO = 254;
inline constexpr std::uint8_t LAUNCHER_IMPORT = 8;
inline constexpr std::uint8_t LAUNCHER_QUIT = 9;

// The launcher as the loop drives it: the import window or the launcher
// screen. Each frame it draws itself and answers a code: stay (254, 255),
// back to the import window (8), quit (9) or start the game on that scene.
class LauncherView {
 public:
  virtual ~LauncherView() = default;
  // Every SDL event of the frame, before `frame`.
  virtual void handle_event(const void* sdl_event) = 0;
  // One frame: `presses` are the "--keys" actions of this frame; a capture
  // requested on `gfx` copies this frame.
  virtual core::Result<std::uint8_t> frame(Gfx& gfx, float dt, std::span<const input::Action> presses) = 0;
};

// How the launcher opens: on the assets folder, from the start or back from
// the launcher screen (`import` set: the import window shows at once), with
// the welcome page or not.
struct LauncherRequest {
  std::filesystem::path folder;
  bool welcome = false;
  bool import = false;
};
using OpenLauncher = std::function<core::Result<std::unique_ptr<LauncherView>>(Gfx&, const LauncherRequest&,
                                                                               std::shared_ptr<app::PlatformServices>)>;

struct LoopServices {
  std::function<core::Result<Assets>(const std::filesystem::path&)> open_assets;
  // The session's services for a new game (font, audio, journal…).
  std::function<session::SessionServices()> session_services;
  OpenLauncher open_launcher;
};

// Runs the window until it ends; the error that ended it, if any, already
// printed as "erreur : …". A screenshot run that ends before its capture is
// an error too.
core::Result<void> run(app::RunOptions options, std::shared_ptr<app::PlatformServices> platform, LoopServices services);

// The program's services: the asset store, the session with the game's font
// (Font::load over the run's font sources) and the sound device, and the
// stand-in launcher.
LoopServices game_services();

// The launcher that stands in until the real one exists: with extracted game
// files it starts the game on the logos at once; without, it says how to
// import a cartridge and quits.
OpenLauncher stub_launcher();

// The window's icon: our own 256 × 256 RGBA artwork, drawn in code.
std::vector<std::uint8_t> icon_pixels();

}  // namespace lumo::platform
