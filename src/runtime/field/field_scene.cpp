/*
 * Runs one loaded field for the session: each update plays a frame of exploration and encounters,
 * then turns a map change waiting in the field's outbox into a warp for the caller. The change
 * itself happens when a warp reaches enter, which loads the map and then brings exploration,
 * drawing and encounters up to date with it. The view getters and draw work from the state the
 * last update or arrival left. load_field_scene does the first load and the first drawing arrival
 * before it hands the field over.
 */
#include "runtime/field/field_scene.hpp"

#include <chrono>
#include <iostream>

#include "core/try.hpp"
#include "runtime/field/gpu_maps.hpp"
#include "runtime/field/map_list.hpp"

namespace lumo::field {

// Exploration is started from field_, and the battles from assets_ and tables_, so those members
// must be declared ahead of their users: C++ initialises members in declaration order, whatever
// the order here. The drawing must already have had its arrival on this map, as the body makes
// only the exploration and encounter arrivals.
FieldSceneImpl::FieldSceneImpl(Field field, Assets assets, const EnvLookup& env, FieldDrawing drawing)
    : field_(std::move(field)),
      assets_(std::move(assets)),
      explore_(start_explore(field_, env)),
      drawing_(std::move(drawing)),
      tables_(std::make_unique<party::AssetTables>(assets_)),
      battles_(std::make_unique<TableBattles>(assets_, *tables_, battle::BattleHooks::read(battle::process_env()))) {
  arrive_explore(explore_, field_, assets_);
  arrive_encounters(encounters_, field_, assets_, explore_.rng.state);
  // The creation of a new companion is not shown on the field yet.
  recruiter_kit_.create = [](std::int32_t, bool,
                             const std::string&) -> core::Result<std::unique_ptr<party::CreationScreen>> {
    return std::unexpected(core::Error::format("création d'un compagnon : pas encore disponible sur le terrain"));
  };
  // The kit only borrows the tables. They live on the heap behind tables_, so the pointer holds
  // for as long as tables_ keeps the same object.
  recruiter_kit_.tables = tables_.get();
}

void FieldSceneImpl::draw(gfx::Frame& frame, float w, float h, gfx::Textures& textures, gfx::Sprites& sprites) {
  draw::FieldDrawInput in = drawing_.input(field_, explore_, w, h);
  // Set here because FieldDrawing::input does not fill it; a dialogue window is the only thing
  // that raises it.
  in.something_open = dialogue_view().has_value();
  draw::draw_field(in, frame, w, h, textures, sprites);
}

std::optional<session::MessageView> FieldSceneImpl::message_view() const {
  const auto view = dialogue_view();
  if (!view) return std::nullopt;
  // The values are positional, so they must follow the field order of MessageView.
  return session::MessageView{view->choice, std::string(view->text), view->shown, view->centered, view->boxless,
                              view->alpha,  view->outlined,          view->shake};
}

std::optional<session::CounterListView> FieldSceneImpl::counter_list() const {
  auto menu = field_counter_menu(explore_.talk);
  if (!menu) return std::nullopt;
  return session::CounterListView{std::move(menu->rows), menu->cursor};
}

std::optional<session::Warp> FieldSceneImpl::update(gfx::GpuDevice& gpu, gfx::Textures& textures,
                                                    const input::Input& input, float dt) {
  // Runs before the outbox is read, so a map change requested during this frame leaves with this
  // same update.
  encounter_frame(field_, explore_, encounters_, *battles_, assets_, *tables_, frame_input(input), dt, std::cerr,
                  battle_keys(input), &recruiter_kit_);
  if (input.pressed(input::Action::Map) && !menu_open()) drawing_.toggle_minimap();
  drawing_.prepare(gpu, textures, field_);
  // Emptied as it is read, so a change is handed out once; a destination the map list does not
  // know is dropped and the field stays where it is.
  auto pending = std::exchange(field_.outbox().pending, std::nullopt);
  if (!pending) return std::nullopt;
  const auto id = map_id(assets_, pending->destination);
  if (!id) return std::nullopt;
  session::Warp w{.map = *id, .position = {}, .facing = {}, .scene = pending->event};
  // With a spawn, position and facing stay empty, and enter then passes no place of its own to the
  // map load.
  if (!pending->spawn) {
    w.position = std::array<float, 3>{pending->arrival.x, pending->arrival.y, pending->arrival.z};
    w.facing = pending->arrival_yaw;
  }
  return w;
}

std::optional<std::uint32_t> FieldSceneImpl::take_movie() {
  // Taken even when it is negative. The test before the cast matters: -1 as an unsigned number
  // would be 4294967295.
  const auto movie = std::exchange(field_.outbox().movie, std::nullopt);
  if (!movie || *movie < 0) return std::nullopt;
  return static_cast<std::uint32_t>(*movie);
}

core::Result<void> FieldSceneImpl::enter(gfx::GpuDevice& gpu, gfx::Textures& textures, const session::Warp& warp) {
  // Looked up before anything is touched, so an unknown map number leaves the present field as it
  // was.
  auto code = map_code(assets_, warp.map);
  if (!code) return std::unexpected(core::Error::format("carte {} : absente de la liste des cartes", warp.map));
  // A facing counts only together with a position, and a position without a facing looks towards
  // 0.
  std::optional<std::pair<map::Vec3, float>> at;
  if (warp.position)
    at =
        std::pair{map::Vec3{(*warp.position)[0], (*warp.position)[1], (*warp.position)[2]}, warp.facing.value_or(0.0F)};
  GpuMaps maps(gpu, textures, cache_, models_);
  LUMO_TRY(field_.enter(maps, map::Warp::to(std::move(*code), at, warp.scene)));
  // These arrivals read the field's current map, so they must follow the load above.
  arrive_explore(explore_, field_, assets_);
  drawing_.arrive(gpu, assets_, textures, field_);
  arrive_encounters(encounters_, field_, assets_, explore_.rng.state);
  return {};
}

core::Result<std::unique_ptr<session::FieldScene>> load_field_scene(const session::FieldLoad& load) {
  FieldEnv env;
  const EnvLookup lookup = process_env();
  env.vars = FieldTestVars::read(lookup);
  env.nanoseconds_since_1970 = [] {
    return static_cast<std::int64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
  };
  // Filled while the first map loads, then moved into the scene at the end so that later arrivals
  // go on with the same cache.
  map::MapTextures cache;
  map::NitroModels models;
  GpuMaps maps(load.gpu, load.textures, cache, models);
  StandingHero hero;
  auto field =
      Field::load(load.assets, maps, hero, env,
                  {.new_game = load.new_game, .look = &load.look, .name = &load.hero_name, .saved = load.saved});
  if (!field) return std::unexpected(std::move(field).error());
  FieldDrawing drawing(load.gpu, load.assets, load.textures, &load.font, lookup("LUMO_DEBUG_MINIMAP").has_value());
  // Must come before the scene is built: the next step moves the field away, and the scene's
  // constructor makes no drawing arrival.
  drawing.arrive(load.gpu, load.assets, load.textures, *field);
  auto scene = std::make_unique<FieldSceneImpl>(std::move(*field), load.assets, lookup, std::move(drawing));
  scene->textures_cache() = std::move(cache);
  return scene;
}

}  // namespace lumo::field
