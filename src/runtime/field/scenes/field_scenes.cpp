#include "runtime/field/scenes/field_scenes.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "config/language.hpp"
#include "core/checked.hpp"
#include "runtime/field/game/doors.hpp"
#include "runtime/field/game/field.hpp"
#include "runtime/field/game/map_list.hpp"
#include "runtime/field/talk/story_actions.hpp"
#include "runtime/field/walk/camera.hpp"
#include "runtime/field/walk/doorways.hpp"
#include "runtime/field/walk/scene_start.hpp"
#include "runtime/field/walk/scene_steps.hpp"
#include "runtime/input/input.hpp"
#include "runtime/map/map_nodes.hpp"
#include "runtime/scene/event_list.hpp"

namespace lumo::field {
namespace {

// What a scene asks of the current map: the requests go to the map's cells,
// which the field applies at its next frame.
class FieldSceneMap final : public scene::SceneMap {
 public:
  explicit FieldSceneMap(map::MapData& map) : map_(map) {}

  void door_request(std::int32_t function, std::int64_t node) override {
    map_.cells->door_requests.emplace_back(function, node);
  }
  void show_node(std::int64_t node, bool visible) override {
    if (!map_.nodes.contains(node)) return;
    if (visible)
      map_.cells->hidden.erase(node);
    else
      map_.cells->hidden.insert(node);
  }
  void move_node(std::int64_t node, glm::vec3 position) override {
    map::move_node(map_, node, {map::NodeChange::Kind::Position, position});
  }
  void turn_node(std::int64_t node, float yaw) override {
    map::move_node(map_, node, {map::NodeChange::Kind::Yaw, {yaw, 0.0F, 0.0F}});
  }
  void scale_node(std::int64_t node, glm::vec3 scale) override {
    map::move_node(map_, node, {map::NodeChange::Kind::Scale, scale});
  }
  std::optional<float> ground(float x, float z, float top) const override { return map_.ground.height(x, z, top); }

 private:
  map::MapData& map_;
};

std::string game_lang() {
  const auto lang = config::current_language();
  return lang < config::ALL_LANGS.size() ? std::string(config::lang_code(config::ALL_LANGS[lang])) : "fr";
}

std::pair<glm::vec3, glm::vec3> field_camera(const Field& field, const Explore& explore) {
  const View v = field_view(explore.camera, field.map(), field.place().position, field.hero_height());
  return {v.eye, v.target};
}

// The hero's facing of an actor's rotation, kept finite.
float facing_of(const scene::Actor& a) { return std::isfinite(a.rot.y) ? a.rot.y : 0.0F; }

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

const scene::Actor* hero_actor(const scene::Stage& st) {
  for (const auto& [n, a] : st.actors)
    if (a.body.kind == scene::BodyKind::Hero) return &a;
  return nullptr;
}

// The scene's sprite sheets, each read once a field.
class SceneSprites final : public scene::SpriteLoader {
 public:
  SceneSprites(FieldScenes& scenes, SceneGpu gpu) : scenes_(scenes), gpu_(gpu) {}

  std::shared_ptr<const scene::SpriteBody> load(std::string_view name) override {
    if (const auto it = scenes_.sprites.find(name); it != scenes_.sprites.end()) return it->second;
    auto sprite = scenes_.load_sprite ? scenes_.load_sprite(gpu_.gpu, gpu_.textures, name) : nullptr;
    scenes_.sprites.emplace(std::string(name), sprite);
    return sprite;
  }

 private:
  FieldScenes& scenes_;
  SceneGpu gpu_;
};

// The running scene as the step loop drives it: each step lends the field as
// the World and moves the stage's requests into the loop's record.
class EventRun final : public SceneRun {
 public:
  EventRun(FieldScenes& scenes, Field& field, Explore& explore, std::int32_t face_buttons, scene::PuppetLoader* puppets,
           scene::SpriteLoader* sprites)
      : scenes_(scenes),
        field_(field),
        explore_(explore),
        face_buttons_(face_buttons),
        lang_(game_lang()),
        puppets_(puppets),
        sprites_(sprites) {}

  core::Result<void> step(bool confirm, bool nav) override {
    scene::Event& ev = *scenes_.event;
    // The end-of-game save was written since the last step: the script sees it.
    if (requests_.end_save == EndSave::Written) {
      if (ev.stage.end_save.state == scene::EndSave::State::Requested)
        ev.stage.end_save.state = scene::EndSave::State::Written;
      requests_.end_save = EndSave::None;
    }
    FieldSceneMap map(field_.map());
    scene::World world = make_world(map, confirm);
    auto r = ev.update(world, scenes_.game_vars, confirm, nav);
    take(ev.stage);
    return r;
  }
  StageRequests& stage() override { return requests_; }
  bool done() const override { return scenes_.event->done; }
  void finish() override {}

 private:
  scene::World make_world(scene::SceneMap& map, bool confirm) const {
    const Saved& s = field_.saved();
    scene::World w;
    w.map = &map;
    w.assets = &field_.assets();
    w.hero_name = s.hero_name;
    w.lang = lang_;
    w.field_camera = field_camera(field_, explore_);
    w.hero_place = {field_.place().position, field_.place().facing};
    w.progress = &field_.progress();
    w.sounds = &field_.outbox().sounds;
    w.clock_phase = phase(explore_.clock.value);
    w.hero_female = s.look.face >= 10;
    w.hero_down = s.hp == 0;
    w.face_buttons = std::max(face_buttons_, confirm ? 1 : 0);
    w.mates_down.push_back(w.hero_down);
    for (const auto& m : s.party) w.mates_down.push_back(m.hp == 0);
    w.pending_scene = scenes_.express_next;
    w.puppets = puppets_;
    w.sprites = sprites_;
    w.npcs = &field_.per_map().cast.npcs;
    w.npc_models = &scenes_.npc_models;
    w.hero_bone = scenes_.hero_bone;
    w.scale = scenes_.scale;
    w.hero_motions = scenes_.hero_motions;
    w.mate_motions = scenes_.mate_motions;
    w.hero_bones = scenes_.hero_bones;
    return w;
  }

  // The stage's requests for the field, each taken once.
  void take(scene::Stage& st) {
    StageRequests& q = requests_;
    if (auto p = std::exchange(st.clock_phase, std::nullopt)) q.clock_phase = p;
    if (auto h = std::exchange(st.clock_held, std::nullopt)) q.clock_held = h;
    if (auto b = std::exchange(st.bob, std::nullopt)) q.bob = b;
    q.revive_hero = q.revive_hero || std::exchange(st.revive_hero, false);
    if (auto r = std::exchange(st.recover, std::nullopt); r && !q.recover)
      q.recover = Recover{r->revive, r->clear, r->points};
    q.game_cleared = q.game_cleared || std::exchange(st.game_cleared, false);
    if (st.end_save.state == scene::EndSave::State::Requested && q.end_save == EndSave::None)
      q.end_save = EndSave::Requested;
    q.pending_taken = q.pending_taken || std::exchange(st.pending_taken, false);
    if (auto m = std::exchange(st.movie, std::nullopt)) q.movie = m;
    // The scene's gear swaps wait for the field's party tables; the fog
    // switch holds until the next arrival.
    for (const auto& swap : st.gear_swaps) scenes_.fx.gear_swaps.push_back(swap);
    st.gear_swaps.clear();
    if (auto fog = std::exchange(st.fog, std::nullopt)) field_.per_map().fog_off = !*fog;
    // The battle transition, which the field plays beside the scene.
    if (auto wipe = std::exchange(st.battle_wipe, std::nullopt)) scenes_.fx.battle_wipe = wipe;
  }

  FieldScenes& scenes_;
  Field& field_;
  Explore& explore_;
  std::int32_t face_buttons_ = 0;
  std::string lang_;
  scene::PuppetLoader* puppets_ = nullptr;
  scene::SpriteLoader* sprites_ = nullptr;
  StageRequests requests_;
};

// The actions of the scene's end records: a scene starts here at once, the
// rest are the field's story actions.
void apply_end(FieldScenes& scenes, Field& f, Explore& explore, std::vector<scene::Action> actions) {
  std::vector<scene::Action> rest;
  for (auto& a : actions) {
    if (const auto* e = std::get_if<scene::action::Event>(&a)) {
      apply_story_actions(f, explore.talk, std::exchange(rest, {}), &explore.camera);
      play_scene(scenes, f, explore, e->scene);
    } else {
      rest.push_back(std::move(a));
    }
  }
  apply_story_actions(f, explore.talk, std::move(rest), &explore.camera);
}

void finish_event(FieldScenes& scenes, Field& f, Explore& explore) {
  if (!scenes.event) return;
  scene::Event ev = std::move(*scenes.event);
  scenes.event.reset();
  const std::int32_t id = ev.stage.info.id;
  const scene::Outcome outcome = ev.stage.outcome;
  scenes.ended.push_back(id);
  const StoryStage before = f.progress().story;
  if (scenes.trace_story) {
    fmt::print(stderr, "fin de la scène {} : {} (histoire {}.{}.{})\n", id, outcome.debug(), before.major, before.minor,
               before.step);
  }
  // The hero stays where the scene left him.
  if (const scene::Actor* hero = hero_actor(ev.stage); hero && finite(hero->pos)) {
    f.place().position = hero->pos;
    f.place().facing = facing_of(*hero);
  }
  // The villagers the scene played walk their own way again (their gaits
  // were the scene's), and the party lines up behind the hero.
  ++f.file_resets;
  if (outcome.chain) {
    play_scene(scenes, f, explore, *outcome.chain, std::move(ev).into_stage());
    return;
  }
  // A scene that ends a realm visit takes the party back to the temple.
  if (outcome.realm_return && leave_realm(f, *outcome.realm_return)) explore.talk.realm_talk = outcome.realm_talk;
  scene::Context ended = field_context(f, explore.talk);
  ended.event = id;
  ended.answer = ev.stage.answer;
  const auto actions = run_kind(f, explore.talk, scene::kind::EVENT_END, ended).value_or(std::vector<scene::Action>{});
  // A map change to a grotto floor during a run goes back into the run's
  // floor; another needs the map's code.
  if (outcome.map) {
    if (auto floor = grotto::grotto_scene_return(f.grotto, outcome.map->map)) {
      f.outbox().pending = std::move(*floor);
    } else if (auto code = map_code(f.assets(), outcome.map->map)) {
      f.outbox().pending =
          map::Warp::to(std::move(*code), std::pair{outcome.map->position, outcome.map->facing}, outcome.map->scene);
    }
  }
  const StoryStage& after = f.progress().story;
  if (after.major != before.major || after.minor != before.minor || after.step != before.step) f.recast(false);
  const std::optional<map::Warp> asked = f.outbox().pending;
  apply_end(scenes, f, explore, actions);
  // An action that replaced the grotto floor's warp leaves the run's floor be.
  if (f.grotto.floor_next && asked && (!f.outbox().pending || f.outbox().pending->destination != asked->destination))
    f.grotto.floor_next.reset();
  if (!scenes.event && scenes.express_next) play_scene(scenes, f, explore, *std::exchange(scenes.express_next, {}));
  // After the lift's ride scene, the floor it rode to.
  if (!scenes.event && !f.outbox().pending && f.lift_warp)
    f.outbox().pending = std::exchange(f.lift_warp, std::nullopt);
}

// The hero and the map's characters where the scene shows them between its
// two last steps.
void show_cast(const FieldScenes& scenes, Field& f) {
  if (!scenes.event) return;
  const scene::Stage& st = scenes.event->stage;
  const float alpha = scenes.clock / EVENT_STEP;
  if (const auto hero = scene::party_pose(st, std::nullopt, alpha); hero && finite(hero->pos)) {
    f.place().position = hero->pos;
    f.place().facing = std::isfinite(hero->facing) ? hero->facing : 0.0F;
  }
  auto& npcs = f.per_map().cast.npcs;
  for (const scene::NpcPose& p : scene::npc_poses(st, alpha)) {
    if (p.index >= npcs.size() || !finite(p.pos)) continue;
    npcs[p.index].position = p.pos;
    npcs[p.index].facing = std::isfinite(p.facing) ? p.facing : 0.0F;
  }
}

std::int32_t held_buttons(const input::Input* in) {
  if (!in) return 0;
  std::int32_t n = 0;
  for (const auto action : {input::Action::Confirm, input::Action::Cancel, input::Action::Menu, input::Action::Run})
    if (in->held(action)) ++n;
  return n;
}

}  // namespace

FieldScenes start_scenes(const EnvLookup& env) {
  FieldScenes s;
  s.trace_story = env("LUMO_DEBUG_STORY").has_value();
  s.trace_models = env("LUMO_TRACE").has_value();
  s.trace_cast = env("LUMO_DEBUG_CAST").has_value();
  return s;
}

void play_scene(FieldScenes& scenes, Field& field, Explore& explore, std::int32_t id,
                std::optional<scene::Stage> previous, bool scene_arrival) {
  const Assets& assets = field.assets();
  auto info = scene::event::lookup(assets, id);
  if (!info) {
    fmt::print(stderr, "scène {} introuvable\n", id);
    return;
  }
  std::optional<SceneEntry> entry = SceneEntry{.id = info->id, .map = info->map, .place = {}, .flags = info->flags};
  if (info->place) entry->place = std::pair{info->place->position, info->place->facing};
  const float h = field.hero_height();
  const map::MapData& map = field.map();
  const PlayPlan plan =
      plan_play(entry, field.per_map().map_id, scene_arrival, [&](map::Vec3 p) { return map.snap(p, h); });
  if (const auto* there = std::get_if<OnMap>(&plan)) {
    scenes.chained = std::move(previous);
    if (auto code = map_code(assets, there->map))
      field.outbox().pending = map::Warp::to(std::move(*code), std::nullopt, id);
    else
      fmt::print(stderr, "scène {} : carte {} inconnue\n", id, there->map);
    return;
  }
  const Here& here = std::get<Here>(plan);
  if (here.position) field.place().position = *here.position;
  if (here.facing) field.place().facing = *here.facing;
  if (scenes.trace_story) {
    const auto p = field.place().position;
    fmt::print(stderr, "scène {} ({}) carte {}, héros en ({:.2f}, {:.2f}, {:.2f})\n", id, info->script, map.code, p.x,
               p.y, p.z);
  }
  if (here.clears_game_cleared) field.progress().global.erase(GAME_CLEARED_FLAG);
  auto ev = scene::Event::start(assets, *info, field_camera(field, explore));
  if (!ev) {
    fmt::print(stderr, "scène {} : {}\n", id, ev.error().to_string());
    return;
  }
  if (previous) ev->inherit(std::move(*previous));
  explore.talk.talk.dialogue.reset();
  scenes.event = std::move(*ev);
  scenes.clock = 0.0F;
}

void play_started(FieldScenes& scenes, Field& field, Explore& explore) {
  // A trip on the express: its arrival scene follows the departure scene.
  if (auto arrival = std::exchange(field.express_arrival, std::nullopt)) scenes.express_next = arrival;
  const auto id = field.started_scene();
  if (!id) {
    scenes.chained.reset();
    return;
  }
  auto chained = std::exchange(scenes.chained, std::nullopt);
  play_scene(scenes, field, explore, *id, std::nullopt, true);
  if (scenes.event && chained) scenes.event->inherit_globals(std::move(*chained));
}

void scene_frame(FieldScenes& scenes, Field& field, Explore& explore, const FrameInput& input, float dt,
                 std::optional<SceneGpu> gpu) {
  if (!scenes.event) return;
  if (!std::isfinite(dt) || dt < 0.0F) dt = 0.0F;
  // The clock and the play time go on under the scene; it holds the inhabitants.
  housekeeping(field, explore, dt, false);
  // LUMO_AUTO confirms about three times a second.
  const bool auto_confirm =
      explore.talk.talk.auto_talk && std::fmod(explore.time * 3.0, 1.0) < static_cast<double>(dt) * 3.0;
  const bool confirm = input.confirm || input.cancel || auto_confirm;
  const bool nav = input.up || input.down;
  std::optional<scene::PuppetLoader> loader;
  if (gpu) loader.emplace(field.assets(), gpu->gpu, gpu->textures, scenes.puppets, scenes.trace_models);
  std::optional<SceneSprites> sprites;
  if (gpu) sprites.emplace(scenes, *gpu);
  EventRun run(scenes, field, explore, held_buttons(input.input), loader ? &*loader : nullptr,
               sprites ? &*sprites : nullptr);
  Saved& saved = field.saved();
  std::optional<std::int32_t> movie;
  std::optional<std::pair<float, float>> bob = explore.camera.bob;
  SceneTargets to{explore.clock,       field.progress().story.night, field.map(),         bob,  saved.hp,
                  saved.hero_poisoned, field.progress().global,      scenes.express_next, movie};
  const SceneFrame frame = run_scene(run, scenes.clock, dt, confirm, nav, to);
  explore.camera.bob = bob;
  if (movie) field.outbox().movie = movie;
  if (frame.finished) finish_event(scenes, field, explore);
  if (frame.end_save) {
    scenes.save_error = end_save(field.snapshot(), map_code(field.assets(), END_SAVE_MAP), explore.talk.write_journal,
                                 scenes.trace_story);
  }
  if (frame.recover) {
    // The party's recovery, as the story's action heals it.
    apply_story_actions(
        field, explore.talk,
        {scene::action::Restore{frame.recover->revive, frame.recover->cure, frame.recover->amount, true}},
        &explore.camera);
  }
  show_cast(scenes, field);
  if (scenes.trace_cast && scenes.event) {
    for (std::string& line : scene::cast_report(scenes.event->stage, field.per_map().cast.npcs))
      if (!scenes.cast_said.contains(line)) {
        fmt::print(stderr, "distribution : {}\n", line);
        scenes.cast_said.insert(std::move(line));
      }
  }
  // The doors: the scene's requests, and the scene's people push them open.
  const std::vector<glm::vec3> people = scenes.event ? scenes.event->stage.people() : std::vector<glm::vec3>{};
  const Place& place = field.place();
  update_doors(field.map(), field.per_map().doors, place.position, place.facing, false, dt, field.outbox().sounds,
               {.people = people, .keepers = nullptr});
  if (gpu) {
    // The models and sprites face the eye the scene is seen from.
    const gfx::Extent size = gpu->gpu.size();
    const std::optional<View> view = scene_view(scenes, explore.camera);
    const scene::Viewer viewer{view ? view->eye : field_camera(field, explore).first,
                               static_cast<float>(size.width) / static_cast<float>(std::max(size.height, 1U))};
    std::vector<scene::ScenePose> poses = scene_poses(scenes, viewer);
    if (scenes.event) {
      for (auto& p : scene::pose_sprites(scenes.event->stage, viewer.eye, scenes.clock / EVENT_STEP))
        poses.push_back(std::move(p));
    }
    scenes.meshes.update(gpu->gpu, poses);
  }
  if (gpu && scenes.event)
    scene::step_particles(scenes.event->stage, scenes.scale, scenes.clock / EVENT_STEP, dt, gpu->gpu);
}

std::vector<scene::ScenePose> scene_poses(const FieldScenes& scenes, const scene::Viewer& viewer) {
  if (!scenes.event) return {};
  return scene::pose_actors(scenes.event->stage, scenes.scale, scenes.clock / EVENT_STEP, viewer);
}

std::optional<event::PartyPose> scene_party_pose(const FieldScenes& scenes, std::optional<std::int32_t> mate) {
  if (!scenes.event) return std::nullopt;
  return scene::party_pose(scenes.event->stage, mate, scenes.clock / EVENT_STEP);
}

namespace {

std::optional<event::Tint> tint_of(const std::optional<std::pair<std::uint8_t, glm::vec3>>& t) {
  if (!t) return std::nullopt;
  return event::Tint{t->first, t->second};
}

}  // namespace

std::optional<ScenePartyShow> scene_party_show(FieldScenes& scenes, std::size_t walkers, double time) {
  if (!scenes.event) return std::nullopt;
  scene::Stage& st = scenes.event->stage;
  ScenePartyShow show;
  show.hero = scene_party_pose(scenes, std::nullopt);
  show.party_hidden = st.hides_party();
  show.hero_tint = tint_of(st.party_tint(std::nullopt));
  show.gear.push_back(st.party_gear(0));
  for (std::size_t k = 0; k < walkers; ++k) {
    const auto mate = static_cast<std::int32_t>(k);
    show.mates.push_back(scene_party_pose(scenes, mate));
    show.mate_tints.push_back(tint_of(st.party_tint(mate)));
    show.gear.push_back(st.party_gear(static_cast<std::int64_t>(k) + 1));
  }
  const float now = std::isfinite(time) ? static_cast<float>(time) : 0.0F;
  show.npc_time = st.npc_time(now);
  for (const scene::NpcPose& p : scene::npc_poses(st, 1.0F)) {
    using Kind = map::npc::Gait::Kind;
    show.npc_gaits[p.index] = p.gait ? map::npc::Gait{Kind::Walk, *p.gait} : map::npc::Gait{Kind::Still};
  }
  return show;
}

namespace {

// The equipment category of each scene slot 0 to 9; none for slots 2 and 3.
constexpr std::array<std::optional<std::uint32_t>, 10> SLOT_CATEGORY{2, 3, std::nullopt, std::nullopt, 5, 6, 4, 0,
                                                                     1, 7};

// Puts the piece on when what it takes off fits in the bag, which then takes
// it; false, with nothing changed, otherwise.
bool wear_back(const party::PartyTables& tables, Appearance& look, std::uint32_t piece, party::Bag& bag) {
  Appearance trial = look;
  const party::Equipped done = party::equip(tables, trial, piece);
  if (!done.applied) return false;
  std::map<std::uint32_t, std::uint32_t> back;
  for (const std::uint32_t id : done.given_back) ++back[id];
  for (const auto& [id, n] : back)
    if (n > bag.room(id)) return false;
  look = std::move(trial);
  for (const std::uint32_t id : done.given_back) (void)bag.put(id, 1);
  return true;
}

}  // namespace

std::vector<std::size_t> apply_gear_swaps(FieldScenes& scenes, Field& field, const party::PartyTables& tables) {
  std::vector<std::size_t> changed;
  party::Bag bag = party::Bag::from_pairs(field.saved().bag);
  const party::Bag before = bag;
  for (const auto& swap : std::exchange(scenes.fx.gear_swaps, {})) {
    if (swap.member < 0 || swap.slot < 0 || static_cast<std::size_t>(swap.slot) >= SLOT_CATEGORY.size()) continue;
    const auto category = SLOT_CATEGORY[static_cast<std::size_t>(swap.slot)];
    if (!category) continue;
    auto& party = field.saved().party;
    const auto member = static_cast<std::size_t>(swap.member);
    if (member > party.size()) continue;
    Appearance& look = member == 0 ? field.saved().look : party[member - 1].look;
    if (swap.restore) {
      // The piece put aside is worn again in an empty category; a category
      // filled meanwhile keeps its piece and the one put aside goes to the
      // bag. With no room anywhere it stays put aside: nothing is lost.
      if (const auto piece = std::exchange(scenes.stashed_piece, std::nullopt)) {
        const bool worn = !party::worn_in(tables, look, *category) && wear_back(tables, look, *piece, bag);
        if (!worn && bag.put(*piece, 1) != 0) scenes.stashed_piece = piece;
      }
    } else {
      // A take-off of an empty category keeps what was put aside; a piece
      // put aside and never given back goes to the bag before another takes
      // its place, and without room there the new one stays on.
      Appearance trial = look;
      const auto off = party::unequip(tables, trial, *category);
      if (!off) continue;
      if (scenes.stashed_piece && bag.put(*scenes.stashed_piece, 1) != 0) continue;
      look = std::move(trial);
      scenes.stashed_piece = off;
    }
    if (member == 0)
      field.outbox().hero_reload = true;
    else
      changed.push_back(member - 1);
  }
  // The bag is written back only when a piece went in or out of it.
  if (!(bag == before)) field.saved().bag = bag.pairs();
  return changed;
}

std::optional<View> scene_view(const FieldScenes& scenes, const FieldCamera& camera) {
  if (!scenes.event) return std::nullopt;
  const scene::SceneCamera c = scene::scene_camera(scenes.event->stage, scenes.clock / EVENT_STEP);
  if (!finite(c.eye) || !finite(c.target) || !std::isfinite(c.fov)) return std::nullopt;
  const float bob = bob_offset(camera);
  View v;
  v.eye = c.eye + glm::vec3(0.0F, bob, 0.0F);
  v.target = c.target + glm::vec3(0.0F, bob, 0.0F);
  v.fov = c.fov;
  return v;
}

std::optional<DialogueView> scene_dialogue_view(const FieldScenes& scenes) {
  if (!scenes.event || !scenes.event->stage.message) return std::nullopt;
  const scene::Message& m = *scenes.event->stage.message;
  if (m.closed || m.pages.empty()) return std::nullopt;
  DialogueView v;
  v.text = m.pages[std::min(m.page, m.pages.size() - 1)];
  v.shown = core::saturating_cast<std::size_t>(m.shown);
  v.centered = m.centered;
  v.boxless = m.boxless;
  v.alpha = m.alpha();
  v.silent = m.silent;
  v.outlined = m.outlined;
  v.voice = m.voice;
  if (m.cursor) v.choice = static_cast<std::size_t>(std::clamp(*m.cursor, 0, 1));
  if (m.shake) v.shake = shake_offset(static_cast<float>(m.shake->left));
  return v;
}

}  // namespace lumo::field
