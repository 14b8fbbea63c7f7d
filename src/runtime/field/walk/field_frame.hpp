// The running field's frame as far as it is built: the world step's time,
// clock, bob, camera zone and tremor, then free exploration (camera turn and
// walking). The records here are the members the field keeps for the frame.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <glm/vec2.hpp>

#include "runtime/assets.hpp"
#include "runtime/field/game/test_vars.hpp"
#include "runtime/field/game/treasures.hpp"
#include "runtime/field/talk/field_talk.hpp"
#include "runtime/field/walk/camera.hpp"
#include "runtime/field/walk/day_clock.hpp"
#include "runtime/field/walk/frame_rules.hpp"
#include "runtime/field/walk/free_exploration.hpp"
#include "runtime/field/walk/free_hooks.hpp"
#include "runtime/field/walk/mapfx.hpp"
#include "runtime/field/walk/sky.hpp"
#include "runtime/field/walk/test_walk.hpp"
#include "runtime/map/treasure.hpp"

namespace lumo::input {
class Input;
}

namespace lumo::field {

class Field;

// The frame's members of the field.
struct FrameInput;
struct Explore;

// The grotto run's part of free exploration, given by the scene that holds
// the renderer and the battles; without it no grotto code runs.
class GrottoStep {
 public:
  virtual ~GrottoStep() = default;
  // The discovery notice after a first dig: true while it runs.
  virtual bool notice(Field& field, Explore& explore, float dt) = 0;
  // The boss and its battle, or the stairs: true when the frame ends.
  virtual bool run(Field& field) = 0;
  // Confirm, before the treasures: a mimic woken.
  virtual bool chest(Field& field) = 0;
  // Confirm, after the treasures: digging; true when the frame ends.
  virtual bool dig(Field& field) = 0;
  // The marker at the chosen map's spot and the top screen's picture.
  virtual void pose(Field& field) = 0;
};

struct Explore {
  double time = 0.0;  // field seconds; a double, so that it never stalls
  Clock clock;
  FieldCamera camera;
  Motion motion;
  mapfx::MapFx mapfx;
  map::treasure::Rng rng;
  bool trace_walk = false;    // LUMO_DEBUG_WARP
  bool trace_camera = false;  // LUMO_DEBUG_CAM
  // This frame's Confirm reached free exploration and found nothing to do
  // there: no treasure, grotto chest or spot, door or exit, sparkle,
  // character, ship or shelf (a window, a counter, a desk, a flight or a
  // transition that took the frame used it or held it). Enter presses
  // Confirm and Start together; the menu opens on it only then.
  bool confirm_unanswered = false;
  // What the last Confirm on a treasure gave; its lines open as the message window.
  std::optional<Examined> examined;
  // The icon of an item just obtained, and how the scene, which holds the
  // renderer, loads an icon sheet (none: every pickup goes without icon).
  std::optional<Pickup> pickup;
  LoadPickupIcon load_icon;
  // Whether free exploration had this frame (no transition, lift or express
  // desk took it): only then may the roaming foes, the floor hazards and the
  // whistle's answer move on.
  bool explored = false;
  // Confirm at a sparkle (its index): the field scene gathers there, or asks
  // the host first during a visit; none leaves the sparkles alone.
  std::function<void(Field&, Explore&, std::size_t)> gather;
  // The message window, the characters' talk and the counters they opened.
  FieldTalk talk;
  // The area whose talk counters are kept.
  std::string talk_area;
  // LUMO_ZOOM: the zoom the test hook starts once the field has run a second.
  std::optional<std::string> zoom_hook;
  // The party's group tricks, run by the game session, which holds the
  // hero's model: true while a trick takes the frame from free exploration.
  std::function<bool(Field&, Explore&, const FrameInput&, float)> tricks{};
  // Cancel held with no trick under way: the group gathers.
  bool band = false;
  // A trick the test walk asked for; the group tricks start it.
  std::optional<std::uint32_t> trick_request;
  // The test walk (LUMO_WALK, LUMO_TALK, LUMO_TAKE_WARP).
  TestWalk test_walk;
  // LUMO_AUTOSAVE: the journal is written once the hero has control after an arrival.
  bool autosave = false;
  bool save_pending = false;
  // Run's hold, and the story page a tap asks the field menu for.
  StoryTap story_tap;
  bool story_page = false;
  // 1/60-s frames the ship has spent pushing against a shore.
  float ship_push = 0.0F;
  // On the sky map: the flying express, which takes free exploration's place.
  std::optional<sky::Flight> flight;
  // The express question last asked (its number; 0 none) and its text.
  std::pair<std::int32_t, std::string> sky_text{0, {}};
  // The grotto run's steps; none: no grotto code runs.
  GrottoStep* grotto = nullptr;
};

// The frame's input: the stick (x right, y forward), the camera actions and axis.
struct FrameInput {
  glm::vec2 movement{0.0F, 0.0F};
  bool camera_left = false;
  bool camera_right = false;
  float camera_axis = 0.0F;
  bool confirm = false;
  bool cancel = false;
  bool up = false;
  bool down = false;
  bool run = false;  // held
  // The pointer: where a touch started this frame, where one is held, and the
  // drawn screen's size in the same pixels (0 when unknown: no touch is read).
  std::optional<glm::vec2> tap{};
  std::optional<glm::vec2> touch{};
  glm::vec2 screen{0.0F, 0.0F};
  // The whole input, for the counters; none in headless runs.
  const input::Input* input = nullptr;
};
FrameInput frame_input(const input::Input& input);

// The records of a loaded game: the clock from the saved game, the traces
// from the environment, the generator from the field's seed; then the map's.
Explore start_explore(const Field& field, const EnvLookup& env);
// After every arrival: the clock's map rule, the map's yaw, bob and approach,
// and the map's screen effect.
void arrive_explore(Explore& explore, const Field& field, const Assets& assets);
// The story's hooks of a map entered, after `arrive_explore`: the records of
// kind MAP_LOADED, then those of kind AREAS, both asked with one context taken
// before either runs, each applied at once; the cast placed again when one of
// them ran; then, unless the arrival carries a scene, the records of kind
// ARRIVAL. A grotto's floor runs none of them.
void arrival_story(Field& field, Explore& explore);
// LUMO_DEBUG_WARP's lines after an arrival: the place wanted and the place
// found, whether the walls push the hero there by more than IN_WALL, and
// each exit of the map.
inline constexpr float IN_WALL = 0.05F;
std::string arrival_trace(const Field& field);

// One frame. A frame with a map change waiting leaves everything alone (the
// approach aside), so that the change is returned first. A dt below 0 or not
// finite counts as 0.
void field_frame(Field& field, Explore& explore, const FrameInput& input, float dt, const RecruiterKit* kit = nullptr);
// The map's screen effect (fog, rain) by the clock's phase and the ground
// under the hero: on every frame of the field, whatever holds it (a scene, a
// battle, the menu, a map change waiting).
void mapfx_frame(const Field& field, Explore& explore, float dt);
// The zoom family's frame, first in the world step: the line a menu command
// left opens as the window, the test hook's start is queued once the field
// has run a second, a queued start begins when no window is open, and the
// running zoom advances. True when the zoom took the frame.
bool travel_frame(Field& field, Explore& explore, float dt);

// The field's own time, on every frame that no transition holds, whatever
// mode has it (a battle, a scene, a window or free exploration): the field
// time, the pickup icon, the characters' voice (the sexes of the hero and
// the party their lines follow), the day's clock (the inhabitants replaced at
// nightfall and daybreak only when `recast`), the camera's bob and tremor,
// and the play time.
void housekeeping(Field& field, Explore& explore, float dt, bool recast);

// The world step and free exploration alone, without the approach and the effect.
void world_frame(Field& field, Explore& explore, const FrameInput& input, float dt, const RecruiterKit* kit = nullptr);

}  // namespace lumo::field
