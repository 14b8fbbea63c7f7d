// The zoom family of transitions: the zoom spell or a chimaera wing leaving
// for a place, the evacuation leaving a dungeon, the bump against a ceiling
// where the zoom cannot leave, and the zoom's arrival on the new map. Time
// runs in 1/60-second units; each moment fires in the frame whose step
// crosses it (t0 < moment <= t1), so a long frame fires every moment it
// passes, in order.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "runtime/field/game/transitions.hpp"
#include "runtime/map/map_data.hpp"
#include "runtime/net/records.hpp"
#include "runtime/scene/sound.hpp"

namespace lumo::field::zoom {

// The party's height when it bumps against the ceiling, and the fall's
// acceleration in height per fall step.
inline constexpr float CEILING_HEIGHT = 9.799805F;
inline constexpr float FALL_STEP = 81.0F / 4096.0F;
// The seconds of camera shake the bump starts.
inline constexpr float QUAKE_TIME = 1.0F;
// The line of the ceiling test hook.
inline constexpr std::string_view CEILING_LINE = "Plafond !";

// What asks for a zoom.
struct Leave {
  map::Warp warp;
};
struct Ceiling {
  std::string line;
};
struct Evac {
  map::Warp warp;
};
using Start = std::variant<Leave, Ceiling, Evac>;

enum class Kind : std::uint8_t { Leave, Evac, Ceiling, Arrival };

// A running zoom.
struct Zoom {
  Kind kind = Kind::Leave;
  std::optional<map::Warp> warp;  // Leave and Evac
  std::string line;               // Ceiling: the line the bump opens
  double time = 0.0;              // 1/60-second units
  std::optional<double> landed;   // Ceiling: the time of landing
  float height = 0.0F;            // Ceiling: the party's height above the ground
};

// The express boarding: a beam of light lifts the party away, then the map
// changes to the carriage.
struct Boarding {
  map::Warp warp;
  Timeline timeline = Timeline::boarding();
};

// The travel to another player's world or back home: a light rises around
// the party and the hero vanishes in it; then the world it carries is put in
// place and the map changes.
struct Teleport {
  map::Warp warp;
  std::optional<net::WorldState> world;
  Timeline timeline = Timeline::teleport();
  bool trace = false;  // the world put in place is said on the error output
};

// The field's members of the zoom family.
struct Travel {
  std::optional<Boarding> boarding;
  std::optional<Teleport> teleporting;
  // The express the whistle called: it boards once the whistle's line is read.
  std::optional<map::Warp> whistle_warp;
  std::optional<Start> queued;  // starts once no menu and no window is open
  std::optional<Zoom> zooming;
  bool zoom_arrival = false;  // play the arrival after the next map change
  float zoom_height = 0.0F;   // the party's height during the ceiling fall
  bool hero_visible = true;
  bool mates_shown = false;  // companions shown while the hero is hidden
  // Asked by a menu command: the line that opens as the window once the
  // menu is closed, and the menu's closing.
  std::optional<std::string> say;
  bool close_menu = false;
};

// What one zoom frame asks of the rest of the field.
struct Step {
  bool took_frame = false;
  std::optional<map::Warp> pending;
  std::optional<std::string> line;  // opens as the window, replacing any
  bool quake = false;               // the camera shakes for QUAKE_TIME
  std::vector<scene::Sound> sounds;
};

// Turns a start into the running zoom; a zoom running before is replaced.
void start_zoom(Travel& travel, Start start, std::vector<scene::Sound>& sounds);
// The arrival of a zoom, after the map change.
void start_zoom_arrival(Travel& travel);
// One frame of `dt` seconds; nothing when no zoom runs. A dt that is not a
// finite length above 0 moves nothing.
Step update_zoom(Travel& travel, float dt);

// The height of the falling party `t` units after the bump; none once it
// would be below the ground.
std::optional<float> fall_height(double since_bump);

// The start the `LUMO_ZOOM` test value asks for: "plafond" bumps the
// ceiling, "evac:<code>" evacuates to that map's spawn, anything else
// leaves for the map of that code.
Start hook_start(std::string_view value);
// The hook fires once per run of the program: true for the first caller.
bool claim_hook();
// Makes the hook fire again (a test process runs several fields).
void reset_hook();

}  // namespace lumo::field::zoom
