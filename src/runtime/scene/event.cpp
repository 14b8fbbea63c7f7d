/*
 * Runs one scripted scene from loading to its end, one fixed step at a time. start() reads the
 * script and texts and hands them to from_script(), which queues the sections and fills the stage;
 * a chained scene can then take over an earlier stage. Each update() saves the previous poses,
 * advances the message, runs the script, and only then moves actors and camera, so script commands
 * act in the same step. The stage is the state that script calls, movement and the optional traces
 * share. Once done is set, update() changes nothing.
 */
#include "runtime/scene/event.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "runtime/assets.hpp"
#include "runtime/scene/engine.hpp"
#include "runtime/scene/event_list.hpp"
#include "runtime/scene/scene_poses.hpp"

namespace lumo::scene {

namespace {

std::string triple(glm::vec3 v) { return fmt::format("[{:.2f}, {:.2f}, {:.2f}]", v.x, v.y, v.z); }

// Actors that jumped more than 0.5 in a step while the camera stayed and the
// screen was lit: a scene whose cast teleports by mistake.
void trace_jumps(Stage& stage, const std::vector<std::int32_t>& shown_before,
                 const std::optional<std::pair<glm::vec3, glm::vec3>>& camera_prev) {
  ++stage.debug_frame;
  const Camera& cam = stage.camera;
  // A missing previous camera counts as a cut, and so does an eye or target that moved more than 1
  // unit in the step, since a jump is only suspicious in a steady shot.
  const bool cut = stage.cut || !camera_prev || glm::distance(cam.eye, camera_prev->first) > 1.0F ||
                   glm::distance(cam.target, camera_prev->second) > 1.0F;
  if (cut || stage.top.level <= -8.0F || stage.top.level >= 8.0F) return;
  for (const auto& [n, a] : stage.actors) {
    // An actor cast during this step has no previous position to compare with: has_prev is set at
    // the start of update(), for actors already there.
    if (!a.has_prev || !a.visible || !a.placed || a.body.kind == BodyKind::Marker) continue;
    // An actor that was hidden or unplaced when the step began may be moved freely before it is
    // shown.
    if (std::ranges::find(shown_before, n) == shown_before.end()) continue;
    if (glm::distance(a.pos, a.prev_pos) <= 0.5F) continue;
    std::string who = "sprite";
    if (a.body.kind == BodyKind::Hero)
      who = "héros";
    else if (a.body.kind == BodyKind::Npc)
      who = fmt::format("PNJ {}", a.body.index);
    else if (a.body.kind == BodyKind::Model && a.puppet)
      who = a.puppet->name;
    const std::string line = fmt::format("saut : scène {} image {} personnage {} ({}) de {} à {}\n", stage.info.id,
                                         stage.debug_frame, n, who, triple(a.prev_pos), triple(a.pos));
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
}

const char* kind_of(BodyKind k) {
  switch (k) {
    case BodyKind::Hero: return "héros";
    case BodyKind::Mate: return "compagnon";
    case BodyKind::Npc: return "pnj";
    case BodyKind::Model: return "modèle";
    case BodyKind::Sprite: return "sprite";
    case BodyKind::Marker: return "repère";
  }
  return "repère";
}

// The camera and the cast once a second of steps: where the testers see a
// scene's camera carried off or an actor left behind.
void trace_camera(Stage& stage) {
  ++stage.debug_frame;
  // Steps last 1/30 second, so 30 of them make the second between two traces.
  if (stage.debug_frame % 30 != 0) return;
  const Camera& cam = stage.camera;
  const std::string page = stage.message && !stage.message->pages.empty()
                               ? fmt::format("Some({:?})", stage.message->pages.front())
                               : std::string("None");
  std::string out = fmt::format("image {} : œil {} visée {} champ {:.0f} lum {:.1f} message {}\n", stage.debug_frame,
                                triple(cam.eye), triple(cam.target), cam.fov, stage.top.level, page);
  for (const auto& [n, a] : stage.actors) {
    const std::string attach =
        a.attached ? fmt::format("Some(({}, {:?}))", a.attached->first, a.attached->second) : std::string("None");
    const std::string matrix =
        a.attached_matrix ? fmt::format("Some({})", triple(glm::vec3((*a.attached_matrix)[3]))) : std::string("None");
    out += fmt::format("  {} {}{} {} {} {} {}\n", n, kind_of(a.body.kind), a.visible ? "" : " (caché)", triple(a.pos),
                       a.anim, attach, matrix);
  }
  std::fwrite(out.data(), 1, out.size(), stderr);
}

}  // namespace

core::Result<Event> Event::start(const Assets& assets, const EventInfo& info,
                                 std::pair<glm::vec3, glm::vec3> field_camera) {
  auto bytes = assets.read(info.script);
  if (!bytes) return std::unexpected(bytes.error());
  auto script = formats::sb2::Script::parse(std::move(*bytes));
  if (!script) return std::unexpected(core::Error::format("{} : {}", info.script, script.error().message()));
  // Texts are optional, unlike the script: when they cannot be read the scene runs with an empty
  // table.
  auto text = assets.texts(info.text);
  return from_script(std::move(*script), info, text ? std::move(*text) : decltype(text)::value_type{}, field_camera);
}

Event Event::from_script(formats::sb2::Script script, EventInfo info,
                         std::unordered_map<std::uint32_t, std::string> text,
                         std::pair<glm::vec3, glm::vec3> field_camera) {
  Event e;
  e.script_ = std::move(script);
  // Sections run in the order cast, scene, end.
  e.queue_ = {info.sections[1], info.sections[0], info.sections[2]};
  // Reads info, so it must stay above the move on the next line.
  e.stage.celestial_shown = {!event::is_spot(info), true};
  e.stage.info = std::move(info);
  e.stage.text = std::move(text);
  e.stage.camera.eye = field_camera.first;
  e.stage.camera.target = field_camera.second;
  return e;
}

// Call it on an event already built by from_script(): its own info and text are kept, and the
// celestial line below depends on that info.
void Event::inherit(Stage p) {
  Stage& s = stage;
  s.camera = std::move(p.camera);
  s.top = p.top;
  s.actors = std::move(p.actors);
  s.zone_sprites = std::move(p.zone_sprites);
  s.slots = std::move(p.slots);
  s.motion_base = std::move(p.motion_base);
  s.mask = p.mask;
  s.alias = std::move(p.alias);
  s.party = std::move(p.party);
  s.light = p.light;
  s.gear_hidden = p.gear_hidden;
  s.weapon_in_hand = p.weapon_in_hand;
  s.extra_objects = std::move(p.extra_objects);
  s.hidden_treasures = p.hidden_treasures;
  s.npcs_held = p.npcs_held;
  // The first flag can only be switched off here: shown before and entering a spot scene gives
  // hidden, and hidden before stays hidden.
  s.celestial_shown = {p.celestial_shown[0] && !event::is_spot(s.info), p.celestial_shown[1]};
  // Moving p again is fine because the callee reads only the credits clock and the layers, which
  // are not taken above.
  inherit_globals(std::move(p));
}

void Event::inherit_globals(Stage p) {
  stage.credits_clock = p.credits_clock;
  stage.layers = std::move(p.layers);
}

Stage Event::into_stage() && {
  done = true;
  return std::move(stage);
}

core::Result<void> Event::update(World& world, formats::sb2::Variables& game, bool confirm, bool nav) {
  if (done) return {};
  ++steps;
  // Saved before anything moves. The blend is stored as the share still to run, so half of
  // BLEND_MS remaining gives 0.5.
  for (auto& [n, a] : stage.actors) {
    a.prev_pos = a.pos;
    a.prev_rot = a.rot;
    a.prev_scale = a.scale;
    a.prev_anim = a.anim;
    a.prev_frame = a.frame;
    a.prev_blend = a.blend ? std::optional<float>(a.blend->remaining / BLEND_MS) : std::nullopt;
    a.prev_attached = a.attached_matrix;
    a.has_prev = true;
  }
  stage.cut = false;
  // Latches: once the hero has been down, later steps keep it true even if the world's flag
  // clears.
  if (!stage.hero_down) stage.hero_down = world.hero_down;
  if (stage.credits_clock) *stage.credits_clock += 1000.0 / 30.0;
  std::vector<std::int32_t> shown_before;
  for (const auto& [n, a] : stage.actors)
    if (a.visible && a.placed) shown_before.push_back(n);
  stage.camera_prev = std::pair{stage.camera.eye, stage.camera.target};
  stage.camera_prev_fov = stage.camera.fov;
  const auto camera_prev = stage.camera_prev;
  // Comes before the script passes, so a script waiting on the message can see the player's answer
  // in this same step.
  if (stage.message) stage.message->advance(confirm, nav, stage.answer);
  const auto fail = [this](core::Error e) -> core::Result<void> {
    done = true;
    thread_.reset();
    return std::unexpected(std::move(e));
  };
  // A section that ends lets the next one start in the same step; a yield ends the passes until
  // the next step. The limit keeps the loop finite.
  for (std::uint32_t pass = 0; pass < STEP_PASSES && !done; ++pass) {
    if (!thread_) {
      // Reached on the pass after the last section ended. The break leaves only the loop, so
      // actors and camera still get their final step below.
      if (queue_.empty()) {
        done = true;
        break;
      }
      const std::uint32_t section = queue_.front();
      queue_.pop_front();
      const auto header = script_.section(static_cast<std::int32_t>(section));
      if (!header) continue;  // a section the script lacks is skipped
      auto t = formats::sb2::Thread::create(script_, *header);
      if (!t) return fail(core::Error(t.error().message()));
      thread_ = std::move(*t);
    }
    Engine engine(stage, world);
    const auto ran = thread_->run(script_, engine, vars_, game, STEP_BUDGET);
    if (!ran) return fail(core::Error::format("{} : {}", stage.info.script, ran.error().message()));
    if (*ran == formats::sb2::Step::Yield) break;
    thread_.reset();
    // With a movie requested, the next section waits for a later step.
    if (stage.movie) break;
  }
  for (auto& [n, a] : stage.actors) a.step(world.map);
  if (world.npcs) hide_twins(stage, *world.npcs, world.npc_models);
  attach_to_bones(stage, world);
  // Runs after the actors have moved, so the load sits on the carrier's new place: a carrier at
  // (2, 0, 3) puts it at (2, 1, 3).
  for (const auto& [carrier, carried] : stage.extra_objects) {
    const Actor* a = stage.actor(carrier);
    Actor* b = stage.actor(carried);
    if (!a || !b) continue;
    b->pos = a->pos + glm::vec3(0.0F, 1.0F, 0.0F);
    b->rot = a->rot;
    b->placed = true;
  }
  // The camera: the follow of an actor, its own moves, then the bones that
  // carry it and the actor a third bone drags.
  Camera& cam = stage.camera;
  if (cam.follow) {
    if (const Actor* a = stage.actor(cam.follow->actor)) {
      // Eye and target shift by the same amount, which keeps the angle and distance of the view.
      // With the target at x = 1 and actor plus offset at x = 3, both move by 2.
      const glm::vec3 delta = a->pos + cam.follow->offset - cam.target;
      cam.target += delta;
      cam.eye += delta;
    }
  }
  cam.step();
  camera_on_bones(stage, world);
  stage.top.step();
  stage.light.step();
  if (std::getenv("LUMO_DEBUG_JUMP")) trace_jumps(stage, shown_before, camera_prev);
  if (std::getenv("LUMO_DEBUG_CAM")) trace_camera(stage);
  // The map's characters that the scene plays stand where their actors are
  // after the step, so that the last step of a scene leaves them there too.
  if (world.npcs) {
    for (const auto& [n, a] : stage.actors) {
      // For this kind the body index is a position in world.npcs, as cast_npc stores it. A
      // character played by a scene model has kind Model and is not written back.
      if (a.body.kind != BodyKind::Npc || a.body.index < 0) continue;
      const auto i = static_cast<std::size_t>(a.body.index);
      if (i >= world.npcs->size() || !std::isfinite(a.pos.x) || !std::isfinite(a.pos.y) || !std::isfinite(a.pos.z) ||
          !std::isfinite(a.rot.y))
        continue;
      (*world.npcs)[i].position = a.pos;
      (*world.npcs)[i].facing = a.rot.y;
    }
  }
  // A scene may wait on the player's message for as long as the player
  // wants; any other wait is bounded.
  const bool player_reads = stage.message && !stage.message->closed;
  unattended_ = player_reads ? 0 : unattended_ + 1;
  // A scene that finishes on the very step the limit is reached counts as finished, not as an
  // error.
  if (!done && unattended_ >= UNATTENDED_STEPS)
    return fail(core::Error::format("scène {} : arrêtée après {} pas sans fin ({})", stage.info.id, unattended_,
                                    stage.info.script));
  return {};
}

}  // namespace lumo::scene
