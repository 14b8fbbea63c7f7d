// A scene in the field: its logic in fixed steps of 1/30 s (at most four a
// frame), the requests it leaves for the field after each step, and the
// end-of-game save. The scene engine itself sits behind `SceneRun`.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "core/error.hpp"
#include "runtime/field/walk/day_clock.hpp"
#include "runtime/map/map_data.hpp"
#include "runtime/save/save_data.hpp"

namespace lumo::field {

inline constexpr float EVENT_STEP = 1.0F / 30.0F;
inline constexpr std::uint32_t MAX_EVENT_STEPS = 4;
inline constexpr std::int32_t END_SAVE_MAP = 109;

// A party recovery a scene asks for.
struct Recover {
  bool revive = false;
  bool cure = false;
  std::int32_t amount = 0;
  friend bool operator==(const Recover&, const Recover&) = default;
};

enum class EndSave : std::uint8_t { None, Requested, Written };

// What a scene step leaves for the field; each request is taken once.
struct StageRequests {
  std::optional<std::uint32_t> clock_phase;
  std::optional<bool> clock_held;
  std::optional<std::optional<std::pair<float, float>>> bob;
  bool revive_hero = false;
  std::optional<Recover> recover;
  bool game_cleared = false;
  EndSave end_save = EndSave::None;
  bool pending_taken = false;
  std::optional<std::int32_t> movie;
};

// The running scene as the field steps it.
class SceneRun {
 public:
  virtual ~SceneRun() = default;
  // One step of the scene's logic; an error ends the scene.
  virtual core::Result<void> step(bool confirm, bool nav) = 0;
  virtual StageRequests& stage() = 0;
  virtual bool done() const = 0;
  virtual void finish() = 0;
};

// What the requests change in the field.
struct SceneTargets {
  Clock& clock;
  bool& story_night;
  map::MapData& map;
  std::optional<std::pair<float, float>>& bob;
  std::optional<std::int32_t>& hp;  // absent: full
  bool& poisoned;
  std::set<std::int32_t>& global;
  std::optional<std::int32_t>& express_next;
  std::optional<std::int32_t>& movie;
};

// What a frame of scene steps leaves for its end.
struct SceneFrame {
  std::uint32_t steps = 0;
  std::optional<Recover> recover;  // the first of the frame
  bool end_save = false;
  bool finished = false;
};

// Takes the requests of one step out of the stage.
void take_requests(StageRequests& stage, SceneTargets& to, SceneFrame& frame);

// One frame of the scene: adds dt to `event_clock` (kept within four steps)
// and runs the whole steps; confirm and nav reach only the first. A step that
// fails prints its error and ends the scene.
SceneFrame run_scene(SceneRun& scene, float& event_clock, float dt, bool confirm, bool nav, SceneTargets to);

// The end-of-game save of a snapshot: it resumes at map 109's spawn when the
// map list has its code. A failed write gives the message to show, so that
// the player does not believe the game saved. `trace` (LUMO_DEBUG_STORY)
// says where the journal resumes and whether it holds the game's end.
std::optional<std::string> end_save(save::SaveData data, std::optional<std::string> code_of_109,
                                    const std::function<core::Result<void>(const save::SaveData&)>& write,
                                    bool trace = false);

}  // namespace lumo::field
