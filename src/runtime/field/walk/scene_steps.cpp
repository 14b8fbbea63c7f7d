/*
 * Advances a running scene in fixed 1/30 s steps and carries its requests out to the field.
 * run_scene calls take_requests after each step, so what one step asks is in force before the next
 * one runs. Recovery and the end save are only noted in the returned SceneFrame, for the caller to
 * act on. end_save stands apart and works on its own copy of the save data.
 */
#include "runtime/field/walk/scene_steps.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "runtime/field/field_state.hpp"

namespace lumo::field {

// Each request is emptied as it is read, so a later step of the same frame cannot apply it again.
void take_requests(StageRequests& stage, SceneTargets& to, SceneFrame& frame) {
  if (const auto p = std::exchange(stage.clock_phase, std::nullopt)) {
    set_phase(to.clock, to.story_night, to.map, std::min(*p, 3U));
  }
  if (const auto h = std::exchange(stage.clock_held, std::nullopt)) to.clock.held = *h;
  if (auto b = std::exchange(stage.bob, std::nullopt)) to.bob = *b;
  if (std::exchange(stage.revive_hero, false) && to.hp == 0) {
    to.hp = 1;
    to.poisoned = false;
  }
  // A second recovery in the same frame is still taken out of the stage, but dropped.
  if (auto r = std::exchange(stage.recover, std::nullopt); r && !frame.recover) frame.recover = *r;
  if (std::exchange(stage.game_cleared, false)) to.global.insert(GAME_CLEARED_FLAG);
  if (stage.end_save == EndSave::Requested) {
    frame.end_save = true;
    stage.end_save = EndSave::Written;
  }
  if (std::exchange(stage.pending_taken, false)) to.express_next.reset();
}

SceneFrame run_scene(SceneRun& scene, float& event_clock, float dt, bool confirm, bool nav, SceneTargets to) {
  const float step = std::isfinite(dt) && dt > 0.0F ? dt : 0.0F;
  if (!std::isfinite(event_clock) || event_clock < 0.0F) event_clock = 0.0F;
  // A long frame loses time instead of catching up: after dt = 0.5 the clock holds 4/30 s, four
  // steps run and the rest is gone.
  event_clock = std::min(event_clock + step, static_cast<float>(MAX_EVENT_STEPS) * EVENT_STEP);
  SceneFrame frame;
  // Whole steps counted once, so that rounding in the clock cannot add a fifth.
  while (event_clock >= EVENT_STEP && frame.steps < MAX_EVENT_STEPS) {
    event_clock -= EVENT_STEP;
    ++frame.steps;
    bool done = false;
    if (auto r = scene.step(confirm, nav); !r) {
      fmt::print(stderr, "{}\n", r.error().to_string());
      done = true;
    }
    // This also runs after a failed step, so requests made before the error still reach the field.
    take_requests(scene.stage(), to, frame);
    // One press must not answer two prompts when several steps run in one frame.
    confirm = false;
    nav = false;
    if (auto m = std::exchange(scene.stage().movie, std::nullopt)) to.movie = *m;
    if (done || scene.done()) {
      scene.finish();
      frame.finished = true;
      break;
    }
  }
  // Repeated subtraction can leave a tiny remainder, even a negative one; it counts as zero.
  if (event_clock < 1e-6F) event_clock = 0.0F;
  return frame;
}

std::optional<std::string> end_save(save::SaveData data, std::optional<std::string> code_of_109,
                                    const std::function<core::Result<void>(const save::SaveData&)>& write, bool trace) {
  if (code_of_109) {
    data.map = std::move(*code_of_109);
    data.spawn = true;
  }
  if (trace)
    fmt::print(stderr, "sauvegarde de fin : reprise en {} (jeu fini : {})\n", data.map,
               std::ranges::find(data.global, GAME_CLEARED_FLAG) != data.global.end());
  if (auto r = write(data); !r) {
    const std::string line = fmt::format("journal : {}", r.error().to_string());
    fmt::print(stderr, "{}\n", line);
    return line;
  }
  return std::nullopt;
}

}  // namespace lumo::field
