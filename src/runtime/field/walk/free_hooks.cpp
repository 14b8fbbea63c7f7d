#include "runtime/field/walk/free_hooks.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <utility>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "runtime/field/game/arrival_rules.hpp"
#include "runtime/field/game/field.hpp"
#include "runtime/field/game/map_list.hpp"
#include "runtime/field/talk/story_actions.hpp"
#include "runtime/field/walk/doorways.hpp"
#include "runtime/field/walk/field_frame.hpp"
#include "runtime/field/walk/sailing.hpp"

namespace lumo::field {
namespace {

// LUMO_TAKE_WARP's exit: a whole decimal index.
std::optional<std::size_t> exit_index(std::string_view text) {
  std::size_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return n;
}

// Reads the hooks into steps: LUMO_TALK's step goes in front of LUMO_WALK's.
// The first free frame also takes LUMO_TAKE_WARP's exit off the start map.
bool read_hooks(Field& field, TestWalk& w) {
  w.read = true;
  const std::string& here = field.map().code;
  if (w.walk) w.steps = parse_walk(*w.walk);
  if (w.talk) w.steps.push_front(talk_step(here, *w.talk));
  if (!w.take_warp || here != start_map()) return false;
  const auto n = exit_index(*w.take_warp);
  const auto& warps = field.map().warps;
  if (!n || *n >= warps.size()) return false;
  field.outbox().pending = warps[*n];
  return true;
}

// A character step: talks to the first character of that placement number,
// with the step's label, else that of its first talk box, else 0.
// False when no such character is on the map (it is reported).
bool talk_step_to(Field& field, Explore& explore, const WalkStep& step, std::int32_t number) {
  const auto& npcs = field.per_map().cast.npcs;
  for (std::size_t k = 0; k < npcs.size(); ++k) {
    if (npcs[k].id != number) continue;
    const std::int32_t label = step.label.value_or(npcs[k].boxes.empty() ? 0 : npcs[k].boxes.front().number);
    field_talk_to(explore.talk, field, k, label);
    return true;
  }
  const auto& stage = field.progress().story;
  fmt::print(stderr, "parcours : personnage {} absent de {} (histoire {}.{}.{})\n", number, field.map().code,
             stage.major, stage.minor, stage.step);
  return false;
}

}  // namespace

bool story_tap_step(StoryTap& tap, bool run_held, glm::vec2 movement, float dt) {
  if (run_held) {
    if (!tap.held) {
      tap.held = 0.0F;
      tap.moved = false;
    }
    *tap.held += dt;
    // The stick is cleaned before it gets here; a NaN length does not count.
    if (glm::length(movement) > STORY_TAP_MOVE) tap.moved = true;
    return false;
  }
  const auto held = std::exchange(tap.held, std::nullopt);
  return held && !tap.moved && *held < STORY_TAP;
}

void autosave_step(Field& field, Explore& explore) {
  if (!std::exchange(explore.save_pending, false) || !explore.autosave) return;
  if (auto written = explore.talk.write_journal(field.snapshot()); !written)
    fmt::print(stderr, "journal : {}\n", written.error().to_string());
}

bool test_walk_step(Field& field, Explore& explore, DoorKeepers& keepers) {
  TestWalk& w = explore.test_walk;
  if (!w.read && read_hooks(field, w)) return true;
  if (w.steps.empty()) return false;
  const std::string& here = field.map().code;
  if (w.steps.front().map != here) {
    if (w.sent) {
      // The story took the walk elsewhere: this step is given up, and the
      // next one asks for its own map again.
      fmt::print(stderr, "parcours : {} quitté par l'histoire pour {}\n", w.steps.front().map, here);
      w.steps.pop_front();
      w.sent = false;
      return false;
    }
    w.sent = true;
    field.outbox().pending = map::Warp::to(w.steps.front().map, std::nullopt, std::nullopt);
    return true;
  }
  w.sent = false;
  const WalkStep step = std::move(w.steps.front());
  w.steps.pop_front();
  if (w.trace) fmt::print(stderr, "parcours : {}, personnage {}\n", step.map, step.target);
  const Target target = decode_target(step.target);
  switch (target.kind) {
    case TargetKind::Trick: explore.trick_request = static_cast<std::uint32_t>(target.number); break;
    case TargetKind::Doorway: {
      const auto& warps = field.map().warps;
      for (std::size_t k = 0; k < warps.size(); ++k) {
        if (std::find(warps[k].numbers.begin(), warps[k].numbers.end(), target.number) == warps[k].numbers.end())
          continue;
        if (!keepers.doorway_refuses(k)) field.outbox().pending = warps[k];
        break;
      }
      break;
    }
    case TargetKind::Area: run_area(field, explore, target.number); break;
    case TargetKind::Character: return talk_step_to(field, explore, step, target.number);
  }
  return true;
}

bool sea_frame(Field& field, Explore& explore, glm::vec2 movement, float dt) {
  Ship& ship = field.saved().ship;
  if (field.per_map().map_id != OCEAN || !ship.at_sea) return false;
  Place& p = field.place();
  if (const auto shore =
          sailing::sail(ship, explore.ship_push, p.position, p.facing, field.map(), movement, explore.camera.yaw, dt))
    ask_landing(explore.talk, field, shore->map, shore->kind);
  return true;
}

void run_area(Field& field, Explore& explore, std::int32_t area) {
  field.per_map().current_area = area;
  scene::Context c = field_context(field, explore.talk);
  c.area = area;
  const scene::Record* r =
      area_triggers(explore.talk, field).find(scene::kind::AREA, c, field.progress(), scene::Ask::Run);
  if (!r) return;
  apply_story_actions(field, explore.talk, scene::Triggers::run(*r, field.progress()), &explore.camera);
}

}  // namespace lumo::field
