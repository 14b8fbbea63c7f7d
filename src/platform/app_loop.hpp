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
#include <string>

#include "core/error.hpp"
#include "platform/gfx.hpp"
#include "runtime/app/options.hpp"
#include "runtime/app/platform_services.hpp"
#include "runtime/assets.hpp"
#include "runtime/input/input.hpp"
#include "runtime/session/game_session.hpp"
#include "runtime/session/services.hpp"

namespace lumo::platform {

// The codes a launcher frame returns besides a start scene.
inline constexpr std::uint8_t LAUNCHER_STAY = 255;
inline constexpr std::uint8_t LAUNCHER_STAY_TOO = 254;
inline constexpr std::uint8_t LAUNCHER_IMPORT = 8;
inline constexpr std::uint8_t LAUNCHER_QUIT = 9;
// The import window's answer once an import has ended: the launcher screen
// replaces it, on its welcome page.
inline constexpr std::uint8_t LAUNCHER_WELCOME = 253;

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

class SdlGamepads;

// How the launcher opens: on the assets folder, from the start or back from
// the launcher screen (`import` set: the import window shows at once), with
// the welcome page or not; the run's start scene, and the window's gamepads
// (null when they could not start).
struct LauncherRequest {
  std::filesystem::path folder;
  bool welcome = false;
  bool import = false;
  std::uint8_t scene = 0;
  SdlGamepads* pads = nullptr;
  // Said to the player when the launcher opens (the window could not take
  // the size the settings ask for); empty for nothing.
  std::string notice;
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
// (Font::load over the run's font sources), the sound device that converted
// movies play their sound through too, and the launcher window.
LoopServices game_services();

// Whether the game shows a character creation, whose right-hand screen is
// then the touch screen: the creation scene itself, or the field while a
// recruit is being created at the recruiting place.
bool shows_character_creation(const session::Scene& scene);

// The window's icon: our own 256 × 256 RGBA artwork, drawn in code.
std::vector<std::uint8_t> icon_pixels();

}  // namespace lumo::platform
