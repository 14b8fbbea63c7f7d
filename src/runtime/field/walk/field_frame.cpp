#include "runtime/field/walk/field_frame.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "runtime/field/game/arrival_rules.hpp"
#include "runtime/field/game/cast.hpp"
#include "runtime/field/game/field.hpp"
#include "runtime/field/game/map_list.hpp"
#include "runtime/field/game/trace_text.hpp"
#include "runtime/field/talk/party_goods.hpp"
#include "runtime/field/talk/story_actions.hpp"
#include "runtime/field/talk/story_party.hpp"
#include "runtime/field/walk/doorways.hpp"
#include "runtime/field/walk/sky_flight.hpp"
#include "runtime/field/walk/villagers.hpp"
#include "runtime/field/walk/world_state.hpp"
#include "runtime/input/input.hpp"
#include "runtime/map/message.hpp"
#include "runtime/party/gear/inventory.hpp"
#include "runtime/scene/event_list.hpp"

namespace lumo::field {
namespace {

// The sound of the beam of light that lifts the party onto the express.
constexpr scene::sound::Se BOARDING_FLASH{162, 2};
// The sound of the light that takes the party to another player's world and back.
constexpr scene::sound::Se TELEPORT_FLASH{177, 0};

// Maps 5900 to 5903, the ship's deck, rock the camera.
constexpr std::int32_t DECK_FIRST = 5900;
constexpr std::int32_t DECK_LAST = 5903;
constexpr std::size_t NO_APPROACH_SLOT = 21;

// The characters that can block, each with the body its placement gives.
std::vector<Body> cast_bodies(const Field& field) {
  std::vector<Body> out;
  for (const auto& npc : field.per_map().cast.npcs) {
    if (!blocks(npc)) continue;
    const map::npc::Body body = map::npc::body(npc);
    out.push_back({body.center, body.radius});
  }
  return out;
}

}  // namespace

FrameInput frame_input(const input::Input& input) {
  return {.movement = input.movement(),
          .camera_left = input.held(input::Action::CameraLeft),
          .camera_right = input.held(input::Action::CameraRight),
          .camera_axis = input.camera(),
          .confirm = input.pressed(input::Action::Confirm),
          .cancel = input.pressed(input::Action::Cancel),
          .up = input.pressed(input::Action::Up),
          .down = input.pressed(input::Action::Down),
          .run = input.held(input::Action::Run),
          .tap = input.pointer().start,
          .touch = input.pointer().down ? std::optional(input.pointer().pos) : std::nullopt,
          .input = &input};
}

Explore start_explore(const Field& field, const EnvLookup& env) {
  Explore e;
  e.clock.value = wrap_clock(field.saved().clock);
  e.clock.night = phase(e.clock.value) == 0;
  e.rng = map::treasure::Rng::seeded(field.seed());
  e.trace_walk = env("LUMO_DEBUG_WARP").has_value();
  e.trace_camera = env("LUMO_DEBUG_CAM").has_value();
  e.talk = start_talk(env);
  e.zoom_hook = env("LUMO_ZOOM");
  e.test_walk = TestWalk{.walk = env("LUMO_WALK"),
                         .talk = env("LUMO_TALK"),
                         .take_warp = env("LUMO_TAKE_WARP"),
                         .trace = env("LUMO_DEBUG_STORY").has_value()};
  e.autosave = env("LUMO_AUTOSAVE").has_value();
  return e;
}

std::string arrival_trace(const Field& field) {
  const map::MapData& map = field.map();
  const Vec3 at = field.place().position;
  const bool in_wall = glm::length(wall_push(map, at)) > IN_WALL;
  std::string out =
      fmt::format("arrivée {} en {} -> {} : {} (héros de {:.3f})\n", map.code, trace::point(field.arrival_wanted()),
                  trace::point(at), in_wall ? "DANS UN MUR" : "libre", field.hero_height());
  for (const map::Warp& w : map.warps)
    out += fmt::format("sortie {} : centre {} demi-taille {} rotation {:.2f}\n", w.destination, trace::point(w.center),
                       trace::point(w.half), w.rotation);
  return out;
}

void arrive_explore(Explore& explore, const Field& field, const Assets& assets) {
  if (explore.trace_walk) {
    const std::string lines = arrival_trace(field);
    std::fwrite(lines.data(), 1, lines.size(), stderr);
  }
  const PerMap& m = field.per_map();
  explore.clock.runs = m.clock_runs;
  FieldCamera& c = explore.camera;
  c.bob = m.camera_bob;
  if (m.map_id >= DECK_FIRST && m.map_id <= DECK_LAST) c.bob = std::pair{1.0F, 1.0F};
  c.approach = Approach{.allowed = (map_value(assets, m.map_id, NO_APPROACH_SLOT).value_or(0) & 1) == 0};
  c.default_yaw = std::isfinite(m.default_yaw) ? m.default_yaw : 0.0F;
  c.yaw = c.default_yaw;
  c.recentering = false;
  c.zone = std::nullopt;
  c.free = true;
  explore.motion = Motion{};
  explore.save_pending = true;
  // Every arrival on the sky map boards the express where the party arrives.
  explore.flight.reset();
  if (m.map_id == SKY_MAP) explore.flight = sky::Flight::make(field.place().position, field.place().facing);
  explore.mapfx = mapfx::load_layers(assets, field.map().code);
  // A new map: the window and the talk end; the characters' counts of
  // talks start again on this map, and in a new area altogether.
  Talk& talk = explore.talk.talk;
  talk.dialogue.reset();
  talk.hint.reset();
  talk.talking.reset();
  talk.turned.clear();
  talk.bubbles.clear();
  explore.talk.desk = Desk{};
  const std::string area = map::npc::area_of(field.map().code);
  if (area != explore.talk_area) talk.counts.clear();
  for (auto& [id, counts] : talk.counts) counts.map = 0;
  explore.talk_area = area;
}

void arrival_story(Field& field, Explore& explore) {
  const scene::Context ctx = field_context(field, explore.talk);
  const bool loaded = run_story(field, explore.talk, scene::kind::MAP_LOADED, ctx, &explore.camera);
  const bool areas = run_story(field, explore.talk, scene::kind::AREAS, ctx, &explore.camera);
  // The cast follows what they changed of the story, as the arrival placed it.
  if (loaded || areas) field.recast(true);
  if (!field.started_scene()) run_story(field, explore.talk, scene::kind::ARRIVAL, ctx, &explore.camera);
}

namespace {

// The sparkle a Confirm gathers at: the first within 0.7 of the hero in x and in z.
constexpr float GATHER_REACH = 0.7F;
std::optional<std::size_t> sparkle_at(const Field& field) {
  const Vec3 p = field.place().position;
  const auto& sparkles = field.per_map().sparkles;
  for (std::size_t k = 0; k < sparkles.size(); ++k)
    if (std::abs(sparkles[k].pos.x - p.x) < GATHER_REACH && std::abs(sparkles[k].pos.z - p.z) < GATHER_REACH) return k;
  return std::nullopt;
}

// What a treasure gave comes up: a found item's icon rises from it (lifted
// out of a chest), found gold rises without icon, and its lines open as the
// message window.
void show_examined(Field& field, Explore& explore, const Examined& examined) {
  const PickupStyle style = examined.from_chest ? PickupStyle::Chest : PickupStyle::Rise;
  if (const auto* item = std::get_if<map::treasure::Item>(&examined.found)) {
    explore.pickup = show_pickup(pickup_sheet(field.assets(), item->id), examined.at, explore.time, style);
  } else if (std::holds_alternative<map::treasure::Gold>(examined.found)) {
    explore.pickup = show_pickup(std::nullopt, examined.at, explore.time, style);
  }
  const Saved& saved = field.saved();
  const std::string message = treasure_message(field.assets(), examined.lines, saved.hero_name, saved.look.female());
  if (!message.empty()) open_line(explore.talk.talk, message, saved.hero_name);
}

// The ground flag of the screen effect under the hero.
bool effect_ground(const Field& field) {
  const Vec3 p = field.place().position;
  const auto ground = ground_record(field.map(), p.x, p.z, p.y + field.hero_height());
  return ground && mapfx::ground_flag(*ground);
}

// The story's re-placement of the cast: the screen fades to black, the cast
// is placed anew, and the screen fades back in. True while it runs.
bool recast_step(Field& field, float dt) {
  auto& r = field.per_map().recast;
  if (!r) return false;
  r->elapsed += static_cast<double>(dt);
  if (r->elapsed >= static_cast<double>(RECAST_FADE) && !r->done) {
    r->done = true;
    field.recast(true);
  }
  if (r->elapsed >= 2.0 * static_cast<double>(RECAST_FADE)) r.reset();
  return true;
}

// The trigger areas: entering one runs its AREA records. True when they
// started a scene or a map change.
bool area_step(Field& field, Explore& explore, float h) {
  PerMap& m = field.per_map();
  const auto inside = trigger_area_at(m.areas, field.place().position, h);
  if (inside == m.current_area) return false;
  m.current_area = inside;
  if (!inside) return false;
  run_area(field, explore, *inside);
  return field.outbox().pending.has_value();
}

// The royal lift's question takes the frame while it is open: a floor
// chosen rides there, through the ride scene when it plays on this map.
bool lift_step(Field& field, const Explore& explore, const FrameInput& input) {
  if (!field.lift) return false;
  lift::Answer answer = lift::update(std::move(*std::exchange(field.lift, std::nullopt)),
                                     {input.up, input.down, input.cancel, input.confirm, explore.talk.talk.auto_talk});
  if (auto* open = std::get_if<lift::Lift>(&answer)) {
    field.lift = std::move(*open);
    return true;
  }
  const auto* ride = std::get_if<lift::Ride>(&answer);
  if (ride == nullptr) return true;
  auto code = map_code(field.assets(), ride->map);
  if (!code) return true;
  map::Warp warp = map::Warp::to(std::move(*code), std::pair{Vec3{ride->x, 0.0F, lift::ARRIVAL_Z}, 0.0F}, std::nullopt);
  const std::int32_t scene = lift::ride_scene(field.saved().rencontre.register_.rank);
  const auto info = scene::event::lookup(field.assets(), scene);
  if (info && info->map == field.per_map().map_id) {
    // The ride plays here, started as a talk starts a scene; its end rides on.
    field.lift_warp = std::move(warp);
    const Place& p = field.place();
    field.outbox().pending = map::Warp::to(p.map, std::pair{p.position, p.facing}, scene);
  } else {
    field.outbox().pending = std::move(warp);
  }
  return true;
}

// The express desk takes the frame while it is open: a trip plays the
// departure scene, and the arrival scene follows it; getting off where the
// train stands goes to that stop's map at once, without a scene.
bool express_step(Field& field, const Explore& explore, const FrameInput& input, float dt) {
  if (!field.express) return false;
  express::Desk desk = std::move(*std::exchange(field.express, std::nullopt));
  Progress& p = field.progress();
  const std::int32_t from = express::current_stop(p.express_stop);
  const auto outcome =
      desk.update({input.up, input.down, input.confirm, input.cancel}, dt, from, explore.talk.express_pick);
  if (!outcome) {
    field.express = std::move(desk);
    return true;
  }
  std::int32_t to = 0;
  if (const auto* trip = std::get_if<express::Trip>(&*outcome)) {
    to = trip->stop;
  } else if (const auto* stay = std::get_if<express::Stay>(&*outcome)) {
    to = stay->stop;
  } else {
    return true;
  }
  if (to == from) {
    if (auto code = map_code(field.assets(), express::arrival(to).second))
      field.outbox().pending = map::Warp::to(std::move(*code), std::nullopt, std::nullopt);
    return true;
  }
  const StoryStage& story = p.story;
  field.express_arrival = express::arrival_scene(to, desk.mode(), {story.major, story.minor, story.step}, p.global);
  p.express_stop = to;
  // The departure plays here, started as a talk starts a scene.
  const Place& here = field.place();
  field.outbox().pending = map::Warp::to(here.map, std::pair{here.position, here.facing}, express::departure(from, to));
  return true;
}

}  // namespace

void field_frame(Field& field, Explore& explore, const FrameInput& input, float dt, const RecruiterKit* kit) {
  dt = clean_dt(dt);
  explore.camera.approach.step(dt);
  world_frame(field, explore, input, dt, kit);
}

void mapfx_frame(const Field& field, Explore& explore, float dt) {
  if (explore.mapfx.layers.empty()) return;
  mapfx::update(explore.mapfx, clean_dt(dt), phase(explore.clock.value), effect_ground(field));
}

namespace {

// One frame of the journey of a visit; at its end the world it carries is put
// in place, the day's clock with it, and the map changes.
void teleport_frame(Field& field, Explore& explore, float dt) {
  zoom::Travel& t = field.travel;
  explore.talk.talk.dialogue.reset();
  const TransitionStep step = t.teleporting->timeline.step(dt);
  if (step.flash) field.outbox().sounds.emplace_back(TELEPORT_FLASH);
  if (step.hide_hero) t.hero_visible = false;
  if (!step.done) return;
  zoom::Teleport done = std::move(*std::exchange(t.teleporting, std::nullopt));
  if (done.world) {
    apply_world(field.saved(), field.progress(), *done.world, world_checks(field));
    field.given_clock = field.saved().clock;
    if (done.trace) {
      const StoryStage& story = field.progress().story;
      fmt::print(stderr, "réseau : monde mis en place à l'arrivée (histoire {}.{}.{}, heure {:.0f})\n", story.major,
                 story.minor, story.step, field.saved().clock);
    }
  }
  field.outbox().pending = std::move(done.warp);
}

}  // namespace

bool travel_frame(Field& field, Explore& explore, float dt) {
  zoom::Travel& t = field.travel;
  if (t.teleporting) {
    teleport_frame(field, explore, dt);
    return true;
  }
  if (t.boarding) {
    const TransitionStep step = t.boarding->timeline.step(dt);
    if (step.flash) field.outbox().sounds.emplace_back(BOARDING_FLASH);
    if (step.hide_hero) t.hero_visible = false;
    if (step.done) field.outbox().pending = std::move(std::exchange(t.boarding, std::nullopt)->warp);
    return true;
  }
  std::optional<Dialogue>& dialogue = explore.talk.talk.dialogue;
  if (auto line = std::exchange(t.say, std::nullopt)) open_line(explore.talk.talk, *line, field.saved().hero_name);
  // The whistle's line read: the express it called boards.
  if (t.whistle_warp && !dialogue) {
    t.boarding = zoom::Boarding{std::move(*std::exchange(t.whistle_warp, std::nullopt))};
    return true;
  }
  if (explore.time > 1.0 && explore.zoom_hook && zoom::claim_hook()) t.queued = zoom::hook_start(*explore.zoom_hook);
  if (t.queued && !dialogue) zoom::start_zoom(t, *std::exchange(t.queued, std::nullopt), field.outbox().sounds);
  if (!t.zooming) return false;
  float& quake = explore.camera.quake;
  quake = std::max(quake - dt, 0.0F);
  zoom::Step step = zoom::update_zoom(t, dt);
  for (auto& s : step.sounds) field.outbox().sounds.push_back(std::move(s));
  if (step.pending) field.outbox().pending = std::move(step.pending);
  if (step.quake) quake = zoom::QUAKE_TIME;
  if (step.line) open_line(explore.talk.talk, *step.line, field.saved().hero_name);
  return step.took_frame;
}

void housekeeping(Field& field, Explore& explore, float dt, bool recast) {
  dt = clean_dt(dt);
  explore.time += dt;
  sync_pickup(explore.pickup, explore.time, explore.load_icon);
  // The characters' lines follow the hero's sex and the party's.
  const Saved& saved = field.saved();
  map::npc::Party voice;
  voice.masculine = !saved.look.female();
  voice.solo = saved.party.empty();
  voice.female_party =
      !voice.masculine && std::ranges::all_of(saved.party, [](const party::Member& m) { return m.female; });
  map::npc::set_party(voice);
  bool& night = field.progress().story.night;
  // The host's clock during a visit: the day stands where the host's does.
  if (const auto given = std::exchange(field.given_clock, std::nullopt); given && std::isfinite(*given)) {
    explore.clock.value = wrap_clock(*given);
    explore.clock.night = phase(explore.clock.value) == 0;
    night = explore.clock.night;
  }
  // At nightfall and daybreak the inhabitants take their places for the new
  // phase when nothing holds the field; they are not replaced later then.
  if (tick_clock(explore.clock, night, field.map(), dt) && recast) field.recast(false);
  field.saved().clock = explore.clock.value;
  step_bob(explore.camera, dt);
  if (const auto shake = std::exchange(explore.talk.shake_asked, std::nullopt)) explore.camera.shaking = *shake;
  if (explore.camera.shaking || explore.camera.quake > 0.0F) {
    set_shake_signs(explore.camera, explore.rng.below(4));
  }
  field.saved().playtime += dt;
}

void world_frame(Field& field, Explore& explore, const FrameInput& input, float dt, const RecruiterKit* kit) {
  dt = clean_dt(dt);
  explore.explored = false;
  explore.confirm_unanswered = false;
  if (field.outbox().pending) return;
  if (travel_frame(field, explore, dt)) return;
  // Back from the realm by a scene: the guide asks how it went.
  if (std::exchange(explore.talk.realm_talk, false) && ask_realm(field, explore.talk)) return;

  const double before = explore.time;
  housekeeping(field, explore, dt, !explore.talk.talk.dialogue);
  const Vec3 hero = field.place().position;
  const float h = field.hero_height();
  update_camera_zone(explore.camera, field.map(), hero, h, explore.trace_camera);

  // The characters wander, and turn to the hero who talks to them, also
  // while their window is open.
  {
    PerMap& here = field.per_map();
    const Assets& assets = field.assets();
    step_villagers(here.cast.npcs, here.cast.villagers,
                   {.hero = hero,
                    .dt = dt,
                    .turned = &explore.talk.talk.turned,
                    .map_id = here.map_id,
                    .sprite = [&assets](std::string_view name) { return !assets.is_dir(cast_model_dir(name)); }});
  }

  // The story's doorway records may refuse a door or an exit.
  FieldDoorKeepers keepers(field, explore.talk);
  // The lift's and the express's desks hold the frame as modes of their own.
  explore.explored = !field.lift && !field.express;
  // A re-placement of the cast takes the frame while it runs.
  if (recast_step(field, dt)) return;
  if (lift_step(field, explore, input)) return;
  if (express_step(field, explore, input, dt)) return;
  // The notice of a grotto found holds the frame.
  if (explore.grotto && explore.grotto->notice(field, explore, dt)) return;
  // An open window or counter takes the frame from free exploration.
  const TalkInput keys{{input.confirm, input.cancel, input.up, input.down}, input.input};
  if (talk_frame(explore.talk, field, field.assets(), keys, dt, explore.time, kit)) {
    explore.story_tap = {};
    // A night at the inn sets the night flag: the clock restarts at the
    // beginning of the phase the party wakes in.
    sync_clock(explore.clock, field.progress().story.night, field.map());
    field.saved().clock = explore.clock.value;
    return;
  }
  // A treasure map the story gave is announced and listed, once the hero
  // has landed: the flight keeps its gifts waiting.
  if (!field.outbox().pending && !explore.flight && map_gift_frame(explore.talk, field)) return;
  // The flying express takes the frame from free exploration.
  if (explore.flight) {
    sky_frame(field, explore, input, dt);
    return;
  }
  explore.band = false;
  if (explore.tricks && explore.tricks(field, explore, input, dt)) return;
  // A tap of Run asks for the story page, which the field menu opens.
  if (story_tap_step(explore.story_tap, input.run, clean_movement(input.movement), dt)) {
    explore.story_page = true;
    return;
  }
  autosave_step(field, explore);
  // The story's records of every free frame; a scene, a map change or a
  // battle they ask for takes the field from the next frame.
  run_story(field, explore.talk, scene::kind::EVERY_FRAME, field_context(field, explore.talk), &explore.camera);
  if (field.outbox().pending || field.pending_battle()) return;
  if (test_walk_step(field, explore, keepers)) return;

  if (explore.grotto && explore.grotto->run(field)) return;
  if (input.confirm) {
    // A mimic or a treasure answers first, then a grotto's spot, then the
    // doors and exits in front: a shut door opens (or its keepers speak),
    // and that press is spent, as any other answer ends the frame.
    if (explore.grotto && explore.grotto->chest(field)) return;
    // A common item found goes to the hero's free item slots, as any given item.
    PocketGive pocket;
    if (kit != nullptr && kit->tables != nullptr)
      pocket = [tables = kit->tables](Saved& s, std::uint32_t item) {
        return goes_to_pocket(*tables, item) && party::into_pocket(s.pocket, item, 1, true, false) == 1;
      };
    // A pot or barrel asks the story first: a record of its object replaces the search.
    std::optional<std::vector<scene::Action>> told;
    const ExamineStory story = [&](std::uint32_t object) {
      scene::Context ctx = field_context(field, explore.talk);
      ctx.object = static_cast<std::int32_t>(object);
      told = run_kind(field, explore.talk, scene::kind::EXAMINE_OBJECT, ctx);
      return told.has_value();
    };
    if (auto examined = field.examine(explore.time, story, pocket)) {
      if (told) apply_story_actions(field, explore.talk, std::move(*told), &explore.camera);
      show_examined(field, explore, *examined);
      explore.examined = std::move(*examined);
      return;
    } else if (explore.grotto && !someone_in_front(explore.talk, field) && explore.grotto->dig(field)) {
      // A character in front, within talk reach, takes the press before
      // the spot, which reaches farther than a talk.
      return;
    } else if (const ConfirmAnswer door = confirm_step(field.map(), field.per_map().doors, field.place().position,
                                                       field.place().facing, h, field.outbox().sounds, &keepers);
               door.answered) {
      if (door.exit) field.outbox().pending = field.map().warps[*door.exit];
      return;
    } else if (const auto sparkle = sparkle_at(field); sparkle && explore.gather) {
      explore.gather(field, explore, *sparkle);
      return;
    } else {
      // Nothing nearer took the press: a character, the ship, a shelf.
      talk_confirm(explore.talk, field, field.assets());
      if (explore.talk.talk.dialogue || explore.talk.desk.open() || field.outbox().pending) return;
      explore.confirm_unanswered = true;
    }
  }
  // A press that found nothing to answer leaves the frame to the camera and the walk.
  turn_camera(explore.camera, input.camera_left, input.camera_right, input.camera_axis, dt);
  // At sea the stick steers the ship.
  if (sea_frame(field, explore, input.movement, dt)) return;
  const auto bodies = cast_bodies(field);
  const auto treasures = treasure_bodies(field.per_map().treasures);
  Place& place = field.place();
  walk({.map = field.map(),
        .position = place.position,
        .facing = place.facing,
        .height = h,
        .bodies = bodies,
        .treasures = treasures,
        .speeds = &field.hero_body().motion_speeds},
       explore.motion, explore.camera.yaw, input.movement, dt);
  if (explore.grotto) explore.grotto->pose(field);
  PerMap& m = field.per_map();
  update_doors(field.map(), m.doors, place.position, place.facing, explore.motion.name != "stand", dt,
               field.outbox().sounds, {.people = {}, .keepers = &keepers});
  if (area_step(field, explore, h)) return;
  // A doorway that spoke is tried again once its line is over; then the
  // door exit and the exit the hero stands in.
  if (field.outbox().pending) {
  } else if (const auto exit = doorway_wait_step(field.map(), m.doors, m.blocked_doorways, field.outbox().sounds)) {
    field.outbox().pending = field.map().warps[*exit];
  } else if (const auto taken = exit_step(field.map(), m.doors, m.ignore_warp, place.position, h, dt, &keepers)) {
    field.outbox().pending = field.map().warps[*taken];
  }
  talk_hint_frame(explore.talk, field, field.assets());
  if (explore.trace_walk && trace_due(before, explore.time)) {
    fmt::print(stderr, "héros ({:.2f}, {:.2f}, {:.2f}) (orientation {:.2f})\n", place.position.x, place.position.y,
               place.position.z, place.facing);
  }
}

}  // namespace lumo::field
