#include "runtime/field/session/field_scene.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <iostream>

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>

#include "core/try.hpp"
#include "runtime/battle/data/data.hpp"
#include "runtime/battle/draw/battle_sprites.hpp"
#include "runtime/field/game/map_list.hpp"
#include "runtime/field/online/online_fight.hpp"
#include "runtime/field/online/online_start.hpp"
#include "runtime/field/session/field_story_host.hpp"
#include "runtime/field/session/gpu_maps.hpp"
#include "runtime/field/session/villager_sprite.hpp"
#include "runtime/field/talk/desk_frames.hpp"
#include "runtime/field/talk/story_actions.hpp"
#include "runtime/field/walk/sky_flight.hpp"
#include "runtime/map/map_animation.hpp"
#include "runtime/map/map_nodes.hpp"
#include "runtime/session/creation_view.hpp"

namespace lumo::field {
namespace {

// The other players' hero models for the held battle, made with the frame's renderer.
class LentModels final : public ChampionModels {
 public:
  LentModels(gfx::GpuDevice& gpu, gfx::Textures& textures, const Assets& assets, const Online& online,
             RemoteModels& models)
      : gpu_(gpu), textures_(textures), assets_(assets), online_(online), models_(models) {}
  std::optional<std::string> build(std::uint8_t player, const net::json::Value& look) override {
    return models_.lend(gpu_, textures_, assets_, online_, player, look);
  }
  void fights_as(std::uint8_t player, std::optional<std::size_t> mate) override {
    if (mate)
      models_.fights_as(player, *mate);
    else
      models_.give_back(assets_, player);
  }

 private:
  gfx::GpuDevice& gpu_;
  gfx::Textures& textures_;
  const Assets& assets_;
  const Online& online_;
  RemoteModels& models_;
};

}  // namespace

FieldSceneImpl::FieldSceneImpl(Field field, Assets assets, const EnvLookup& env, FieldDrawing drawing)
    : field_(std::move(field)),
      assets_(std::move(assets)),
      explore_(start_explore(field_, env)),
      scenes_(start_scenes(env)),
      drawing_(std::move(drawing)),
      tables_(std::make_unique<party::AssetTables>(assets_)),
      battles_(std::make_unique<TableBattles>(assets_, *tables_, battle::BattleHooks::read(battle::process_env()))),
      tricks_(
          assets_, [this]() -> std::optional<hero::Hero>& { return drawing_.hero_model(); },
          env("LUMO_DEBUG_STORY").has_value()) {
  arrive_explore(explore_, field_, assets_);
  explore_.tricks = [this](Field& f, Explore& e, const FrameInput& in, float dt) {
    return tricks_.frame(f, e, in, dt);
  };
  arrive_encounters(encounters_, field_, assets_, explore_.rng.state);
  // A sparkle is gathered at once, or during a visit once the host said yes.
  explore_.gather = [this](Field& f, Explore& e, std::size_t i) {
    if (!online_.host && online_.link && f.home_world)
      ask_gather(online_, f, i);
    else
      gather_sparkle(f, e, *tables_, i);
  };
  // The icon of an item obtained: its sheet's first image, read once per
  // sheet with the renderer of the running frame.
  explore_.load_icon = [this](const PickupSheet& sheet) -> std::optional<PickupIcon> {
    if (frame_gpu_ == nullptr || frame_textures_ == nullptr) return std::nullopt;
    const auto tex = gfx::d_sheet(icon_sheets_, assets_, *frame_gpu_, *frame_textures_, sheet.letter, sheet.number);
    if (!tex) return std::nullopt;
    const gfx::GpuTexture& t = frame_textures_->get(*tex);
    return PickupIcon{*tex, {static_cast<float>(t.width), static_cast<float>(t.height)}};
  };
  // A new companion is made on the creation screen, with the renderer of the running frame.
  recruiter_kit_.create = [this](std::int32_t vocation, bool female,
                                 const std::string& name) -> core::Result<std::unique_ptr<party::CreationScreen>> {
    if (frame_gpu_ == nullptr || frame_textures_ == nullptr)
      return std::unexpected(core::Error::format("création d'un compagnon : aucun rendu"));
    LUMO_TRY_ASSIGN(
        auto run, session::CreationRun::make(*frame_gpu_, assets_, *frame_textures_,
                                             {.recruit = true, .vocation = vocation, .female = female, .name = name}));
    return std::make_unique<session::BarCreation>(std::move(run));
  };
  recruiter_kit_.tables = tables_.get();
  explore_.talk.story_host = std::make_shared<FieldStoryHost>(*tables_, encounters_, menu_);
  menu_.records.grotto = &field_.grotto;
  // The scenes' sprites are read as the map's villagers are; a sheet without
  // frames still makes a body, which takes its place and shows nothing.
  scenes_.load_sprite = [this](gfx::GpuDevice& gpu, gfx::Textures& textures,
                               std::string_view name) -> std::shared_ptr<const scene::SpriteBody> {
    auto frames = load_sprite_sheet(gpu, assets_, textures, name);
    if (!frames) return nullptr;
    return std::make_shared<const scene::SpriteBody>(
        scene::SpriteBody{std::move(frames->frames), {frames->width, frames->height}});
  };
  // The first map's story hooks, then the scene the game starts with.
  arrival_story(field_, explore_);
  play_started(scenes_, field_, explore_);
}

void FieldSceneImpl::grotto_frame_start(gfx::GpuDevice& gpu, gfx::Textures& textures) {
  if (!grotto_models_) {
    grotto_models_ = std::make_unique<GpuGrottoModels>(gpu, textures, cache_, models_);
    grotto_ = std::make_unique<FieldGrotto>(encounters_, *battles_, *grotto_models_, std::cerr);
    explore_.grotto = grotto_.get();
  }
  grotto_models_->lend(gpu, textures);
  grotto_->time = explore_.time;
}

bool FieldSceneImpl::grotto_floor(gfx::GpuDevice& gpu, gfx::Textures& textures) {
  const FieldGrotto::Floor floor = grotto_->enter_floor(field_, explore_);
  if (floor == FieldGrotto::Floor::NotAFloor) return false;
  if (floor == FieldGrotto::Floor::Entered) {
    drawing_.arrive(gpu, assets_, textures, field_);
    play_started(scenes_, field_, explore_);
    drawing_.pose(gpu, textures, assets_, field_, explore_, 0.0F);
  }
  return true;
}

void FieldSceneImpl::draw(gfx::Frame& frame, float w, float h, gfx::Textures& textures, gfx::Sprites& sprites) {
  draw::FieldDrawInput in = drawing_.input(field_, explore_, w, h);
  in.something_open = dialogue_view().has_value();
  if (const battle::Battle* b = running_battle(); b != nullptr && stage_origin_) {
    // The battle is fought where it met, on the map's own ground, seen by its camera.
    const battle::EyeView eye = battle::moved_eye(b->view().eye, *stage_origin_);
    in.view = View{{eye.eye[0], eye.eye[1], eye.eye[2]}, {eye.target[0], eye.target[1], eye.target[2]}, eye.fov};
    in.hero_visible = false;
    // A show dims the stage while it plays, and may colour its light.
    const float light =
        std::isfinite(b->scene_light().brightness) ? std::clamp(b->scene_light().brightness, 0.0F, 1.0F) : 1.0F;
    std::array<float, 3> color = b->scene_light().color;
    for (float& c : color) c = std::isfinite(c) ? std::clamp(c, 0.0F, 1.0F) * light : light;
    in.battle = draw::BattleView{[this, parts = in.parts, color](gfx::Frame& f, const gfx::Textures& t) {
      for (std::size_t k = 0; k < f.tint.size(); ++k) f.tint[k] *= color[k];
      if (stage_map_.loaded()) {
        stage_map_.draw(f, t);
      } else {
        for (const draw::MapPart& part : parts)
          f.meshes.push_back(gfx::MeshDraw{part.item.mesh, &t.get(part.item.tex), part.item.blend});
      }
      stage_.draw(f, t);
    }};
  }
  // A running scene is seen by its own camera, in its lighting and
  // brightness, with its own cast and layers.
  if (!in.battle && scenes_.running()) {
    if (const auto view = scene_view(scenes_, explore_.camera)) {
      in.view = *view;
      in.roll = scenes_.event->stage.roll;
    }
    in.scene = scene_view_of(scenes_.event->stage);
  }
  in.menu_open = menu_.open();
  in.remotes = remote_models_.draw();
  in.online = drawing_.online_lines();
  if (field_.grotto.dig) in.grotto_dig = field_.grotto.dig->first;
  // The equipment page's picture holds the member's model and nothing of
  // the field, also while a model that cannot be built leaves it empty.
  if (in.menu_open && equip_model_) {
    const PreviewModel* model = equip_model_->model.get();
    in.equip_preview =
        draw::EquipPreview{hero::hero_scale(), [model](gfx::Frame& f, const gfx::Textures& t) { model->draw(f, t); }};
  } else if (in.menu_open && equip_page_) {
    in.equip_preview = draw::EquipPreview{hero::hero_scale(), nullptr};
  }
  draw::draw_field(in, frame, w, h, textures, sprites);
  // Outside scenes, the grotto's marker or boss.
  if (!scenes_.running() && grotto_models_ && !in.battle) grotto_models_->append(frame, textures);
}

draw::SceneView FieldSceneImpl::scene_view_of(const scene::Stage& stage) const {
  draw::SceneView v;
  const auto [slot, multiplier] = stage.light.shown(phase(explore_.clock.value));
  v.slot = static_cast<std::uint8_t>(std::min<std::uint32_t>(slot, 255));
  v.multiplier = multiplier;
  v.hides_chests = stage.hides_treasure(true);
  v.hides_pots = stage.hides_treasure(false);
  v.hides_celestial = stage.hides_celestial();
  // The map characters it plays or doubles.
  v.hides_npc = [this, &stage](std::size_t i) {
    const auto& npcs = field_.per_map().cast.npcs;
    return i < npcs.size() && stage.hides_npc(static_cast<std::int32_t>(i), npcs[i].id);
  };
  v.walkers_shown = drawing_.walkers_shown();
  v.brightness = stage.top.level;
  // Its own models, posed in world space by the last scene frame, and their particles.
  v.actors = [this, &stage](gfx::Frame& f, const gfx::Textures& t) {
    scenes_.meshes.append(f, t);
    scene::append_particles(stage, f, t);
  };
  v.planes = stage.layers.main;
  // The layers loaded for the images it names now.
  const auto loaded = [](const std::optional<SceneLayer>& layer, const std::optional<std::string>& path) {
    return layer && path && layer->path == *path ? std::optional(layer->texture) : std::nullopt;
  };
  v.main_image = loaded(drawing_.scene_layers()[0], stage.layers.image);
  v.top_image = loaded(drawing_.scene_layers()[1], stage.layers.sub_image);
  return v;
}

std::optional<session::MessageView> FieldSceneImpl::message_view() const {
  // The flying express asks its own questions in the window.
  if (auto sky = sky_question_view(explore_)) {
    session::MessageView v;
    v.choice = sky->cursor;
    v.shown = sky->text.size();
    v.text = std::move(sky->text);
    return v;
  }
  const auto view = dialogue_view();
  if (!view) return std::nullopt;
  return session::MessageView{view->choice, std::string(view->text), view->shown, view->centered, view->boxless,
                              view->alpha,  view->outlined,          view->shake};
}

std::optional<session::CounterListView> FieldSceneImpl::counter_list() const {
  // The counters' lists show the party's gold beside them; the lift's floors
  // and the portal desk's rooms have nothing to do with gold.
  const std::uint32_t gold = field_.saved().gold;
  if (const auto& desk = field_.express; desk && desk->listing() && !desk->yes_no())
    return session::CounterListView{desk->entries(), desk->cursor(), gold};
  if (const auto& lift = field_.lift) {
    std::vector<std::pair<std::string, bool>> rows;
    for (const std::string& label : lift->labels) rows.emplace_back(label, true);
    return session::CounterListView{std::move(rows), lift->cursor, std::nullopt};
  }
  auto menu = field_counter_menu(explore_.talk);
  if (!menu) return std::nullopt;
  const bool portal = explore_.talk.desk.portal.has_value();
  return session::CounterListView{std::move(menu->rows), menu->cursor,
                                  portal ? std::nullopt : std::optional<std::uint32_t>(gold)};
}

std::optional<std::array<std::uint32_t, 4>> FieldSceneImpl::attitude_band() const {
  const bool idle = !explore_.talk.talk.dialogue && !explore_.talk.desk.open() && !scenes_.running() &&
                    !encounters_.battle && !menu_.open() && !tricks_.state().trick;
  // The texts are those of the attitudes set for up, left, right and down.
  const map::attitudes::Slots slots = field_.saved().attitudes.value_or(map::attitudes::Slots{});
  std::array<std::uint32_t, 4> numbers{};
  for (std::size_t k = 0; k < numbers.size(); ++k) numbers[k] = static_cast<std::uint32_t>(std::max<int>(slots[k], 0));
  return draw::attitude_band(explore_.band, idle, numbers);
}

namespace {
// The frame's input with the size of the screen its touches are on.
FrameInput sized_input(const input::Input& input, const gfx::GpuDevice& gpu) {
  FrameInput in = frame_input(input);
  in.screen = {static_cast<float>(gpu.size().width), static_cast<float>(gpu.size().height)};
  return in;
}
}  // namespace

void FieldSceneImpl::set_tag(std::shared_ptr<net::TagNet> tag) {
  explore_.talk.tag = std::move(tag);
  offer_own_card(explore_.talk, field_, tables_.get());
}

std::optional<session::Warp> FieldSceneImpl::update(gfx::GpuDevice& gpu, gfx::Textures& textures,
                                                    const input::Input& input, float dt) {
  frame_gpu_ = &gpu;
  frame_textures_ = &textures;
  grotto_frame_start(gpu, textures);
  // The room's traffic goes on whatever holds the frame.
  poll_search(online_, field_, std::cerr);
  // What the room's step needs of this frame: whether anything holds the
  // field, and how the hero moves.
  online_.busy = scenes_.running() || explore_.talk.talk.dialogue || explore_.talk.desk.open() || encounters_.battle ||
                 encounters_.wipe || menu_.open() || field_.travel.boarding || field_.travel.zooming ||
                 field_.travel.teleporting;
  const hero::TrickState& trick = tricks_.state();
  online_.hero_motion = trick.trick ? trick.anim : std::string(explore_.motion.name);
  online_.hero_trick = trick.trick.value_or(0);
  update_shared(online_, field_, dt);
  tag_clock_ += clean_dt(dt);
  if (tag_clock_ >= TAG_REFRESH_SECONDS) {
    tag_clock_ = 0.0F;
    offer_own_card(explore_.talk, field_, tables_.get());
  }
  explore_.talk.desk.online_open = online_.link != nullptr;
  // Invisibility and holy water run out in real time, battles and scenes
  // included; their end is said only when the hero has control.
  if (!field_.outbox().pending) {
    const bool quiet = !explore_.talk.talk.dialogue && !explore_.talk.desk.open() && !scenes_.running() &&
                       !encounters_.battle && !menu_.open();
    stealth_frame(field_, explore_.talk.talk, clean_dt(dt), quiet);
  }
  // Frames taken by a map change or a flight leave the panels as they are.
  if (!field_.outbox().pending && !field_.travel.boarding && !field_.travel.zooming && !field_.travel.teleporting)
    update_top_panels(dt);
  const bool menu_was_open = menu_.open();
  // Enter is bound to both Confirm and Start. In the field it acts as
  // Confirm when Confirm has something to do (a character, a thing to
  // search, a window to advance, a door), else as Start: the menu opens
  // once this frame's free exploration found nothing for Confirm. The Enter
  // that ends a battle, a window or a counter opens no menu.
  const bool enter = !menu_was_open && input.pressed(input::Action::Confirm) && input.pressed(input::Action::Start);
  explore_.confirm_unanswered = false;
  if (!scenes_.running() && menu_frame(input, dt, enter)) {
    explore_.story_tap = {};
    // Map and Menu in one frame: the minimap toggles as the menu opens.
    if (!menu_was_open && input.pressed(input::Action::Map)) drawing_.toggle_minimap();
    if (std::exchange(field_.show_minimap, false)) drawing_.show_minimap();
    preview_frame(gpu, textures, dt);
    map_frame(gpu, dt);
    drawing_.prepare(gpu, textures, field_, explore_, running_stage(), encounters_.battle != nullptr);
    drawing_.prepare_online(gpu, textures, shown_lines(online_));
    return std::nullopt;
  }
  // Scenes play the hero with his own motions, at the characters' scale.
  scenes_.scale = hero::hero_scale();
  if (const auto& model = drawing_.hero()) {
    scenes_.hero_motions = model->motions();
    scenes_.hero_bones = model->body_objects().size();
  }
  scenes_.mate_motions.clear();
  for (const auto& walker : drawing_.walkers())
    scenes_.mate_motions.push_back(walker.model ? walker.model->motions() : nullptr);
  // What a scene hangs on the hero's bones, and which map characters are models.
  scenes_.hero_bone = [this](const scene::Actor& a, std::string_view bone) -> std::optional<glm::mat4> {
    const auto& model = drawing_.hero();
    if (!model) return std::nullopt;
    glm::mat4 at = glm::translate(glm::mat4(1.0F), a.pos);
    at = glm::rotate(at, a.rot.y, {0.0F, 1.0F, 0.0F});
    at = glm::scale(at, glm::vec3(hero::hero_scale()));
    const auto fade = a.blend ? a.fade(a.blend->remaining / scene::BLEND_MS) : std::nullopt;
    const auto bones = model->bones(a.anim, a.at(a.frame), !a.once, fade, at);
    const auto it = bones.find(std::string(bone));
    if (it == bones.end()) return std::nullopt;
    return it->second;
  };
  scenes_.npc_models.clear();
  for (const PropModel& c : drawing_.cast_models()) scenes_.npc_models.push_back(c.model.has_value());
  equip_model_.reset();
  equip_page_ = false;
  // The treasure marks show the minimap; a vocation change cast from the
  // menu opens the abbey for its caster.
  if (std::exchange(field_.show_minimap, false)) drawing_.show_minimap();
  if (field_.abbey_asked && !scenes_.running()) {
    auto [who, said] = *std::exchange(field_.abbey_asked, std::nullopt);
    open_abbey(explore_.talk, field_, assets_, *tables_, Reconversion{who, std::move(said)});
  }
  // The portal counter runs on the room of this field, before the counters' frame, which it holds.
  if (!scenes_.running()) {
    Desk& desk = explore_.talk.desk;
    if (std::exchange(desk.portal_asked, false)) open_portal_counter(explore_.talk, field_, assets_, &online_);
    if (desk.portal) update_portal_counter(explore_.talk, field_, &online_, input, dt, std::cerr);
    if (std::exchange(desk.card_editor_asked, false))
      open_card_editor(menu_, field_, MenuKit{*tables_, explore_.rng, explore_.talk.write_journal});
    // A shared change of the story's flags places the cast again once nothing holds the field.
    if (online_.recast && !explore_.talk.talk.dialogue && !desk.open() && !encounters_.battle) {
      online_.recast = false;
      field_.recast(false);
    }
  }
  // A running scene takes the frame from exploration and encounters; the
  // battle transition it asked for spins beside it and holds once complete,
  // until the battle that follows starts.
  if (scenes_.running()) {
    scene_frame(scenes_, field_, explore_, frame_input(input), dt, SceneGpu{gpu, textures});
    drawing_.sync_save_icon(gpu, textures, assets_, running_stage(), std::cerr);
    if (const auto n = std::exchange(scenes_.fx.battle_wipe, std::nullopt)) {
      const auto record = *n >= 0 ? battle::data::event_battle(assets_, *n) : std::nullopt;
      const auto music =
          record ? std::optional(static_cast<std::uint32_t>(std::max(record->extra.first, 0))) : std::nullopt;
      scene_wipe(encounters_, *n, music, explore_.time, scenes_.trace_story, std::cerr);
    }
    if (encounters_.wipe && !encounters_.wipe->over()) update_wipe(field_, explore_, encounters_, *tables_, dt);
  } else {
    // The shared world's roamers and battles around the encounters of the frame.
    before_encounters(online_, field_, encounters_);
    if (encounter_frame(field_, explore_, encounters_, *battles_, assets_, *tables_, sized_input(input, gpu), dt,
                        std::cerr, battle_keys(input), &recruiter_kit_))
      grotto_->battle_over(field_, encounters_.hand.legend_end);
    LentModels lent(gpu, textures, assets_, online_, remote_models_);
    after_encounters(online_, field_, explore_, encounters_,
                     {*battles_, *tables_, std::cerr, fight_trace_, {}, &lent, fight_hook_}, dt);
    // The other players' heroes of a battle that ended go back to their players.
    for (const std::uint8_t player : std::exchange(encounters_.models_back, {}))
      remote_models_.give_back(assets_, player);
  }
  if (enter && explore_.confirm_unanswered && !scenes_.running() && !busy())
    open_main_menu(menu_, field_, MenuKit{*tables_, explore_.rng, explore_.talk.write_journal});
  // A call into the realm from another player waits for a free field.
  const bool free = !scenes_.running() && !explore_.talk.talk.dialogue && !explore_.talk.desk.open() &&
                    !encounters_.battle && !encounters_.wipe && !field_.travel.boarding && !field_.travel.zooming &&
                    !field_.travel.teleporting;
  take_realm_call(online_, field_, free);
  // A tap of Run in free exploration opens the menu on the story page.
  if (scenes_.running()) explore_.story_tap = {};
  if (std::exchange(explore_.story_page, false))
    open_story_page(menu_, field_, MenuKit{*tables_, explore_.rng, explore_.talk.write_journal});
  if (std::exchange(field_.map_list_asked, false))
    open_maps_page(menu_, field_, MenuKit{*tables_, explore_.rng, explore_.talk.write_journal});
  // The gear a scene took off or gave back; a companion's model is made
  // again at once from his new look.
  if (!scenes_.fx.gear_swaps.empty())
    for (const std::size_t k : apply_gear_swaps(scenes_, field_, *tables_))
      drawing_.remake_walker(gpu, textures, assets_, k, field_, std::cerr);
  // What a battle's story left for the field: its actions, and the hero's
  // model to rebuild after his weapon changed.
  if (!encounters_.story_actions.empty())
    apply_story_actions(field_, explore_.talk, std::exchange(encounters_.story_actions, {}), &explore_.camera);
  if (std::exchange(encounters_.rebuild_hero, false)) field_.outbox().hero_reload = true;
  // The titles a won battle asked for; their news waits for a free field.
  if (!encounters_.titles_due.empty())
    judge_due_titles(menu_, field_, *tables_, std::exchange(encounters_.titles_due, {}));
  if (std::exchange(field_.outbox().hero_reload, false)) {
    // A model that fails to load keeps the one shown.
    ModelHero hero(gpu, textures);
    (void)hero.load(assets_, field_.saved().look);
    if (hero.error())
      std::cerr << fmt::format("héros : {}\n", hero.error()->message());
    else
      drawing_.set_hero(hero.take());
  }
  if (input.pressed(input::Action::Map) && !menu_open()) drawing_.toggle_minimap();
  map_frame(gpu, dt);
  // The scene's 2D layers, read again only when their images change; none once it is over.
  drawing_.sync_scene_layers(gpu, textures, assets_, running_stage(), std::cerr);
  // The party as the scene plays it; the shadows then lie where everyone is shown.
  const auto party = scene_party_show(scenes_, drawing_.walkers().size(), explore_.time);
  drawing_.pose(gpu, textures, assets_, field_, explore_, dt, party ? &*party : nullptr);
  drawing_.prepare(gpu, textures, field_, explore_, running_stage(), encounters_.battle != nullptr);
  drawing_.prepare_online(gpu, textures, shown_lines(online_));
  drawing_.pose_roamers(gpu, textures, assets_, encounters_.roaming ? &*encounters_.roaming : nullptr);
  drawing_.pose_transitions(gpu, textures, assets_, field_);
  remote_models_.pose(gpu, textures, assets_, online_, field_.per_map().map_id, field_.map().code, dt, online_.trace);
  // After the field's posing: the battle poses the party's models again on its stage.
  prepare_battle(gpu, textures, dt);
  if (grotto_floor(gpu, textures)) return std::nullopt;
  auto pending = std::exchange(field_.outbox().pending, std::nullopt);
  if (!pending) return std::nullopt;
  // A map missing from the map list is entered all the same, its map-list
  // values taking their defaults.
  session::Warp w{.map = std::move(pending->destination), .position = {}, .facing = {}, .scene = pending->event};
  if (!pending->spawn) {
    w.position = std::array<float, 3>{pending->arrival.x, pending->arrival.y, pending->arrival.z};
    w.facing = pending->arrival_yaw;
  }
  return w;
}

void FieldSceneImpl::map_frame(gfx::GpuDevice& gpu, float dt) {
  // The map's pieces that scenes and doors moved, and its own animations
  // (water, flames, scrolling textures, opening furniture) at the field time.
  map::apply_node_moves(field_.map(), gpu);
  map::animate(field_.map(), gpu, explore_.time);
  mapfx_frame(field_, explore_, dt);
  drawing_.pose_mapfx(gpu, field_, explore_, static_cast<float>(gpu.size().width),
                      static_cast<float>(gpu.size().height));
}

void FieldSceneImpl::update_top_panels(float dt) {
  // One panel for the hero, then one per companion shown (none set aside on a visit).
  const std::size_t shown = 1 + (field_.companions_away() ? 0 : field_.saved().party.size());
  std::vector<topscreen::Values> values;
  values.reserve(shown);
  for (std::size_t who = 0; who < shown; ++who) {
    const battle::Fighter f = member_fighter(field_, *tables_, who);
    topscreen::Values v{f.hp, f.max_hp, f.mp, f.max_mp};
    // The hero's battle figures stand a fallen hero up at 1 hit point; his panel shows him down.
    if (const auto& hp = field_.saved().hp; who == 0 && hp && *hp <= 0) v.hp = 0;
    values.push_back(v);
  }
  drawing_.update_panels(values, menu_.open(), clean_dt(dt));
}

bool FieldSceneImpl::busy() {
  const FieldTalk& talk = explore_.talk;
  return encounters_.battle || encounters_.wipe || talk.talk.dialogue || talk.desk.open() ||
         field_.outbox().pending.has_value() || field_.travel.zooming || field_.travel.queued ||
         field_.travel.teleporting;
}

bool FieldSceneImpl::menu_frame(const input::Input& input, float dt, bool start_waits) {
  if (!menu_.open() && busy()) return false;
  // News of titles earned waits for the field to be free.
  if (show_title_news(menu_, explore_.talk.talk, field_.saved().hero_name)) return true;
  const MenuKit kit{*tables_, explore_.rng, explore_.talk.write_journal, nullptr, nullptr, &explore_.talk};
  if (!update_menu(menu_, field_, kit, input, start_waits)) return false;
  if (std::exchange(menu_.portal_asked, false)) explore_.talk.desk.portal_asked = true;
  // The characters stand still under the menu; the field's time, the day's
  // clock and the play time go on, as on every frame of the field.
  housekeeping(field_, explore_, dt, false);
  return true;
}

std::uint64_t FieldSceneImpl::input_screen() const {
  enum : std::uint64_t { FIELD, BATTLE, MENU, SKILLS, PROFILE, COUNTER, WINDOW, QUESTION };
  const auto screen = [](std::uint64_t kind, std::uint64_t detail = 0) { return kind | detail << 8U; };
  if (const battle::Battle* b = running_battle()) return screen(BATTLE, static_cast<std::uint64_t>(b->phase()));
  if (menu_.skills) return screen(SKILLS);
  if (menu_.profile) return screen(PROFILE);
  if (const auto& menu = menu_.menu) {
    // Each page, note and card over the menu is a screen of its own.
    const std::uint64_t top = menu->pages.empty() ? 0 : static_cast<std::uint64_t>(menu->pages.back().kind);
    return screen(MENU, menu->pages.size() | top << 8U | std::uint64_t{menu->note.has_value()} << 16U |
                            std::uint64_t{menu->details.has_value()} << 17U);
  }
  const auto view = dialogue_view();
  const bool asking = view && view->choice;
  // A counter's list and its yes/no are screens of their own.
  if (explore_.talk.desk.open() || field_.express || field_.lift)
    return screen(COUNTER, std::uint64_t{counter_list().has_value()} | std::uint64_t{asking} << 1U);
  if (view) return screen(asking ? QUESTION : WINDOW);
  return screen(FIELD);
}

std::optional<session::FieldMenuView> FieldSceneImpl::menu_view() const {
  if (!menu_.menu || !menu_.data) return std::nullopt;
  session::FieldMenuView v{menu_view_of(menu_), menu_.data->gold, {}};
  for (const party::MenuMember& m : menu_.data->members)
    v.party.push_back({m.name, m.hp, m.max_hp, m.mp, m.level, m.max_mp});
  return v;
}

void FieldSceneImpl::draw_story_map(gfx::Sprites& sprites, gfx::Rect rect) const {
  drawing_.story_map(field_, explore_, sprites, rect);
}

std::optional<std::uint32_t> FieldSceneImpl::take_movie() {
  const auto movie = std::exchange(field_.outbox().movie, std::nullopt);
  if (!movie || *movie < 0) return std::nullopt;
  return static_cast<std::uint32_t>(*movie);
}

session::CreationDrawing* FieldSceneImpl::creation() const {
  const auto& bar = explore_.talk.desk.recruiter;
  if (!bar || !bar->making || !bar->making->screen) return nullptr;
  auto* made = dynamic_cast<session::BarCreation*>(bar->making->screen.get());
  return made != nullptr ? &made->run() : nullptr;
}

void FieldSceneImpl::preview_frame(gfx::GpuDevice& gpu, gfx::Textures& textures, float dt) {
  Preview preview;
  if (menu_.menu && menu_.data) preview = menu_.menu->equip_preview(*menu_.data);
  preview_time_ = preview ? preview_time_ + clean_dt(dt) : 0.0;
  equip_page_ = preview.has_value();
  HeroPreviewLoader loader(gpu, assets_, textures);
  update_equip_model(equip_model_, loader, *tables_, field_.saved(), preview, preview_time_, hero::hero_scale(),
                     std::cerr);
}

std::array<double, 3> FieldSceneImpl::clear_color() const {
  if (creation() != nullptr) return {0.0, 0.0, 0.0};
  // The preview's model stands on dark brown.
  if (menu_.open() && (equip_model_ || equip_page_)) return draw::clear_color({.equip_preview = true});
  // A battle's stage stands under the open sky, but inside a grotto.
  return drawing_.clear_color(field_, running_battle() != nullptr);
}

const scene::Stage* FieldSceneImpl::running_stage() const {
  return scenes_.running() && scenes_.event ? &scenes_.event->stage : nullptr;
}

const battle::Battle* FieldSceneImpl::running_battle() const {
  return dynamic_cast<const battle::Battle*>(encounters_.battle.get());
}

void FieldSceneImpl::prepare_battle(gfx::GpuDevice& gpu, gfx::Textures& textures, float dt) {
  const battle::Battle* b = running_battle();
  if (b == nullptr) {
    if (stage_origin_) stage_.finish(assets_, battle_party());
    stage_origin_.reset();
    // The stage's buffers and textures go with the battle.
    if (stage_map_.loaded()) stage_map_.clear([&](map::MapData& m) { map::release_map(m, gpu, textures, cache_); });
    return;
  }
  if (!number_styles_read_) {
    number_styles_ = battle::number_styles(assets_, gpu, textures);
    number_styles_read_ = true;
  }
  if (!stage_origin_) {
    // The battle's own stage, whole or not at all; without it the battle is
    // fought where it met, on the field's map.
    GpuMaps maps(gpu, textures, cache_, models_);
    const float cell = 2.0F * field_.hero_height();
    // The stage the battle was built with, read whole then, goes onto the renderer.
    auto built = battles_->take_stage();
    const battle::StageMap::Loader loader = [&](std::string_view code) -> core::Result<map::MapData> {
      if (!built || built->first != code) return maps.load(assets_, code, cell);
      map::MapData stage = std::move(built->second);
      map::upload(stage, gpu, textures, cache_);
      return stage;
    };
    const auto loaded = b->stage().empty()
                            ? core::Result<void>(std::unexpected(core::Error::format("aucune carte nommée")))
                            : stage_map_.load(loader, b->stage());
    if (loaded) {
      stage_origin_ = battle::Vec3{0.0F, 0.0F, 0.0F};
    } else {
      if (!b->stage().empty())
        std::cerr << fmt::format("combat : carte de combat {} : {}\n", b->stage(), loaded.error().message());
      const glm::vec3 at = field_.place().position;
      stage_origin_ = battle::Vec3{at.x, at.y, at.z};
    }
  }
  std::string failed;
  battle::GroundAt ground;
  if (stage_map_.loaded()) ground = [this](float x, float z) { return stage_map_.ground(x, z); };
  stage_.prepare(gpu, textures, assets_, *b, *stage_origin_, battle_party(), dt, ground, &failed);
  if (auto* fought = dynamic_cast<battle::Battle*>(encounters_.battle.get())) stage_.lend_motions(*fought);
  if (!failed.empty()) std::cerr << fmt::format("combat : {}\n", failed);
}

battle::PartyModels FieldSceneImpl::battle_party() {
  battle::PartyModels party;
  if (auto& hero = drawing_.hero_model()) party.hero = &*hero;
  for (WalkerModel& w : drawing_.walker_models()) party.mates.push_back(w.model ? &*w.model : nullptr);
  // Another player's hero fights in its own model, lent by the field's drawing of that player.
  if (const battle::Battle* b = running_battle())
    remote_models_.lend_to(party.mates, b->core().state.companions.size());
  return party;
}

std::optional<battle::BattleScreen> FieldSceneImpl::battle_screen() const {
  const battle::Battle* b = running_battle();
  if (b == nullptr || !stage_origin_) return std::nullopt;
  return battle::BattleScreen{battle::screen_view(*b), number_styles_};
}

core::Result<void> FieldSceneImpl::enter(gfx::GpuDevice& gpu, gfx::Textures& textures, const session::Warp& warp) {
  std::optional<std::pair<map::Vec3, float>> at;
  if (warp.position)
    at =
        std::pair{map::Vec3{(*warp.position)[0], (*warp.position)[1], (*warp.position)[2]}, warp.facing.value_or(0.0F)};
  GpuMaps maps(gpu, textures, cache_, models_);
  LUMO_TRY(field_.enter(maps, map::Warp::to(warp.map, at, warp.scene)));
  arrive_explore(explore_, field_, assets_);
  arrival_story(field_, explore_);
  drawing_.arrive(gpu, assets_, textures, field_);
  arrive_encounters(encounters_, field_, assets_, explore_.rng.state);
  play_started(scenes_, field_, explore_);
  drawing_.pose(gpu, textures, assets_, field_, explore_, 0.0F);
  return {};
}

void FieldSceneImpl::start_online(std::shared_ptr<net::NetStarter> net, const EnvLookup& env) {
  online_.net = std::move(net);
  online_.trace = env("LUMO_DEBUG_NET").has_value();
  const auto fight = env("LUMO_FIGHT");
  fight_trace_ = fight.has_value();
  fight_hook_ = fight ? fight_hook(*fight) : std::nullopt;
  online_.log = &std::cerr;
  online_.realm_call_hook = env("LUMO_REALM_CALL").has_value();
  online_.trace_story = env("LUMO_DEBUG_STORY").has_value();
  if (const auto value = env("LUMO_NET")) apply_net_request(online_, field_, parse_net_request(*value), std::cerr);
}

core::Result<std::unique_ptr<session::FieldScene>> load_field_scene(const session::FieldLoad& load) {
  FieldEnv env;
  const EnvLookup lookup = process_env();
  env.vars = FieldTestVars::read(lookup);
  if (!env.vars.battle) env.vars.battle = load.battle;
  env.nanoseconds_since_1970 = [] {
    return static_cast<std::int64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
  };
  map::MapTextures cache;
  map::NitroModels models;
  GpuMaps maps(load.gpu, load.textures, cache, models);
  ModelHero hero(load.gpu, load.textures);
  auto field =
      Field::load(load.assets, maps, hero, env,
                  {.new_game = load.new_game, .look = &load.look, .name = &load.hero_name, .saved = load.saved});
  if (!field) return std::unexpected(std::move(field).error());
  // The arrival gave the hero the look of the story's stage.
  if (std::exchange(field->outbox().hero_reload, false)) (void)hero.load(load.assets, field->saved().look);
  FieldDrawing drawing(load.gpu, load.assets, load.textures, &load.font, lookup("LUMO_DEBUG_MINIMAP").has_value());
  drawing.arrive(load.gpu, load.assets, load.textures, *field);
  if (hero.error()) std::cerr << fmt::format("héros : {}\n", hero.error()->message());
  drawing.set_hero(hero.take());
  auto scene = std::make_unique<FieldSceneImpl>(std::move(*field), load.assets, lookup, std::move(drawing));
  scene->set_tag(load.tag);
  scene->start_online(load.net, lookup);
  scene->textures_cache() = std::move(cache);
  // Posed before the first frame is drawn.
  scene->drawing().pose(load.gpu, load.textures, load.assets, scene->field(), scene->explore(), 0.0F);
  return scene;
}

}  // namespace lumo::field
