#include "runtime/field/game/field.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/json_write.hpp"
#include "runtime/field/draw/minimap.hpp"
#include "runtime/field/game/arrival_rules.hpp"
#include "runtime/field/game/cast.hpp"
#include "runtime/field/game/landing.hpp"
#include "runtime/field/game/map_list.hpp"
#include "runtime/field/game/map_music.hpp"
#include "runtime/field/game/sky_landing.hpp"
#include "runtime/field/game/story_pieces.hpp"
#include "runtime/field/game/trace_text.hpp"
#include "runtime/map/map_nodes.hpp"
#include "runtime/party/member.hpp"
#include "runtime/scene/event_list.hpp"

namespace lumo::field {

namespace {

constexpr std::int32_t SHIP_DECK_FIRST = 5900;
constexpr std::int32_t SHIP_DECK_LAST = 5903;

std::set<std::uint32_t> unsigned_flags(const std::set<std::int32_t>& flags) {
  std::set<std::uint32_t> out;
  for (const std::int32_t f : flags) out.insert(static_cast<std::uint32_t>(f));
  return out;
}

map::npc::Story story_of(const StoryStage& s) { return {s.major, s.minor, s.step, s.night}; }

std::uint32_t occupied(const net::Register& r) {
  return static_cast<std::uint32_t>(std::ranges::count_if(r.places, [](const auto& p) { return p.has_value(); }));
}

// The characters the tables place on map `id` for the story, with the rest
// house's guest places filled from the tag-mode register.
std::vector<map::npc::Placement> cast_of(const Assets& assets, const std::string& area, std::int32_t id,
                                         const Progress& progress, const std::set<std::int32_t>& global,
                                         const net::Register& guests) {
  return net::cast_guests(
      map::npc::placements(assets, area, id, story_of(progress.story), unsigned_flags(global), progress.quests), guests,
      id);
}

// The height of the ground of a map under a point, searched down from `max_y`.
GroundAt ground_of(const map::Ground& floor) {
  return [&floor](float x, float z, float max_y) { return floor.height(x, z, max_y); };
}

}  // namespace

std::vector<std::string> Field::party_key() const {
  if (companions_away()) return {std::string(VISIT_KEY)};
  std::vector<std::string> key;
  key.reserve(saved().party.size());
  for (const party::Member& member : saved().party)
    key.push_back(fmt::format("{} {}", member.name, core::json::debug(member.look)));
  return key;
}

std::optional<GatherTrace> Field::gather_trace() const {
  if (!env_.vars.debug_gather) return std::nullopt;
  return GatherTrace{env_.trace, assets_.is_dir(SPARKLE_MODEL)};
}

void Field::place_items(PerMap& m, const map::MapData& next, map::treasure::Rng& rng) const {
  const auto trace = gather_trace();
  m.sparkles = place_sparkles(field_items(assets_, next.code), next.code, saved_.gathered, saved_.playtime,
                              ground_of(next.ground), rng, trace ? &*trace : nullptr);
  m.treasures = place_treasures(map::treasure::spots(assets_, next.code), next, saved_.opened);
}

void Field::sync_sparkles() {
  const std::string& code = map_.code;
  const auto back = [&](const GatherPoint& p) { return point_back(p, code, saved_.gathered, saved_.playtime); };
  auto& sparkles = per_map_.sparkles;
  std::erase_if(sparkles, [&](const Sparkle& s) { return !back(s.point); });
  std::vector<GatherPoint> missing;
  for (GatherPoint& p : field_items(assets_, code)) {
    const bool shown = std::ranges::any_of(sparkles, [&](const Sparkle& s) { return s.point.id == p.id; });
    if (!shown && back(p)) missing.push_back(std::move(p));
  }
  // The generator is drawn only when a point comes back.
  if (missing.empty()) return;
  const auto trace = gather_trace();
  auto fresh = place_sparkles(missing, code, saved_.gathered, saved_.playtime, ground_of(map_.ground), rng_,
                              trace ? &*trace : nullptr);
  sparkles.insert(sparkles.end(), std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
}

void Field::sync_opened() {
  for (FieldTreasure& t : per_map_.treasures)
    if (!t.opened && saved_.opened.contains(t.spot.key)) t.opened = true;
}

namespace {

// Without a celestial state set by the story, the hero is celestial through
// the first chapter.
bool stage_skyborn(const StoryStage& story) { return story.major <= 1; }

}  // namespace

std::optional<std::uint8_t> saved_celestial(bool skyborn, const StoryStage& story) {
  if (skyborn == stage_skyborn(story)) return std::nullopt;
  return skyborn ? std::uint8_t{1} : std::uint8_t{0};
}

void Field::follow_celestial() {
  const bool skyborn = celestial ? *celestial != 0 : stage_skyborn(progress_.story);
  if (saved_.look.skyborn == skyborn) return;
  saved_.look.skyborn = skyborn;
  outbox_.hero_reload = true;
}

void Field::recast(bool anew) {
  follow_celestial();
  Cast& cast = per_map_.cast;
  if (anew) {
    cast.npcs.clear();
    cast.talking.reset();
    place_items(per_map_, map_, rng_);
  }
  apply_story_pieces(map_, progress_.story);
  refresh_cast(cast, cast_of(assets_, map::npc::area_of(map_.code), per_map_.map_id, progress_, progress_.global,
                             saved_.rencontre.register_));
  trace_cast();
}

void Field::trace_cast() const {
  if (!env_.vars.debug_npc) return;
  for (const map::npc::Placement& p : per_map_.cast.npcs) {
    const auto ground = map_.ground.height(p.position.x, p.position.z, p.position.y + 2.0F);
    env_.trace(fmt::format("PNJ {} {} type {} en {} orientation {:.2f} sol {}\n", p.id, trace::maybe(p.name), p.kind,
                           trace::point(p.position), p.facing, trace::maybe(ground)));
  }
}

std::string no_ground(std::string_view code) { return fmt::format("{} : aucun sol praticable", code); }

struct Field::Arrival {
  map::MapData map;
  glm::vec3 wanted{0.0F};
  glm::vec3 position{0.0F};
  float facing = 0.0F;
  PerMap per_map;
  // The story as the map finds it: its own thread live, its flags raised.
  Progress progress;
  std::vector<scene::Sound> sounds;
  std::string area;
  std::optional<std::string> town;
  map::treasure::Rng rng;
};

core::Result<Field::Arrival> Field::prepare(map::MapData&& next, glm::vec3 p, float yaw, bool run_triggers,
                                            bool need_ground) const {
  Arrival a;
  const float h = hero_.height;
  const std::int32_t id = map_id(assets_, next.code).value_or(0);
  PerMap& m = a.per_map;
  m.map_id = id;
  if (id >= SHIP_DECK_FIRST && id <= SHIP_DECK_LAST) m.camera_bob = std::pair{1.0F, 1.0F};

  // The nearest ground around the wanted place; a scene about to play places
  // its characters itself, so a map made for scenes may have none.
  a.wanted = p;
  if (const auto g = next.snap(p, h))
    a.position = *g;
  else if (need_ground)
    return std::unexpected(core::Error(no_ground(next.code)));
  else
    a.position = p;
  a.facing = yaw;

  a.progress = progress_;
  a.progress.enter_map(id);
  const std::int32_t mother = map_value(assets_, id, 1).value_or(id);
  for (const std::int32_t f : arrival_flags(id, mother)) a.progress.global.insert(f);
  // The place is seen: the world map shows its icon from now on.
  if (const auto seen = minimap::visit_flag(id)) a.progress.global.insert(*seen);

  const auto kind = map_value(assets_, id, 3);
  m.clock_runs = kind == 0 || kind == 7;
  m.sky = map_value(assets_, id, 8) == 1;
  m.world_place = {kind.value_or(0),
                   {map_number(assets_, id, 14).value_or(0.0F), map_number(assets_, id, 15).value_or(0.0F)}};
  m.default_yaw = env_.vars.indoor_yaw ? *env_.vars.indoor_yaw : map_float(assets_, id, 13).value_or(0.0F);
  m.yaw = m.default_yaw;

  a.sounds.emplace_back(scene::sound::QuietMap{(map_value(assets_, id, 16).value_or(0) & 1) != 0});
  if (run_triggers) {
    const auto music = map_music(assets_, music_map(id, saved_.ship), a.progress.story.night, a.progress.global);
    if (music)
      a.sounds.emplace_back(scene::sound::Bgm{*music});
    else
      a.sounds.emplace_back(scene::sound::StopBgm{0});
  }

  a.area = map::npc::area_of(next.code);
  if (is_town(next.code)) a.town = next.code;
  refresh_cast(m.cast, cast_of(assets_, a.area, id, a.progress, a.progress.global, saved_.rencontre.register_));
  // Never inside a character: he could not walk out of two at once.
  a.position = clear_of_cast(next, m.cast.npcs, a.position, a.facing, h);

  for (std::size_t k = 0; k < next.warps.size(); ++k)
    if (next.warps[k].contains(a.position, EXIT_MARGIN * h)) {
      m.ignore_warp = k;
      break;
    }
  a.rng = rng_;
  place_items(m, next, a.rng);
  m.doors = doors_of(next);
  apply_story_pieces(next, a.progress.story);
  a.map = std::move(next);
  return a;
}

void Field::commit(Arrival a) {
  map_ = std::move(a.map);
  arrival_wanted_ = a.wanted;
  place_ = {map_.code, a.position, a.facing};
  per_map_ = std::move(a.per_map);
  rng_ = a.rng;
  progress_ = std::move(a.progress);
  for (auto& s : a.sounds) outbox_.sounds.push_back(std::move(s));
  if (a.area != triggers_area_) {
    triggers_area_ = std::move(a.area);
    ++trigger_loads_;
  }
  if (a.town) last_town_ = std::move(*a.town);
  follow_celestial();
  trace_cast();
  ++file_resets;
  // The hero shows on the new map at once, unless a zoom that left the old
  // map lands on this one.
  travel.hero_visible = true;
  travel.mates_shown = false;
  if (std::exchange(travel.zoom_arrival, false)) zoom::start_zoom_arrival(travel);
}

core::Result<Field> Field::load(const Assets& assets, MapLoader& maps, HeroLoader& heroes, const FieldEnv& env,
                                const FieldStart& start) {
  const FieldTestVars& vars = env.vars;
  const save::SaveData* saved = start.saved;
  const Appearance look = saved ? saved->look : start.look ? *start.look : Appearance::initial();
  auto hero = heroes.load(assets, look);
  if (!hero) return std::unexpected(std::move(hero).error());

  const bool ending = saved && std::ranges::find(saved->global, GAME_CLEARED_FLAG) != saved->global.end();
  std::optional<std::int32_t> scene;
  if (start.new_game)
    scene = OPENING_SCENE;
  else if (ending)
    scene = ENDING_EPILOGUE;
  else
    scene = vars.event;
  // The first map: the saved game's, else the start scene's, else the test
  // variable's or the first village.
  std::optional<std::string> code;
  if (saved)
    code = saved->map;
  else if (scene)
    if (const auto info = scene::event::lookup(assets, *scene)) code = map_code(assets, info->map);
  if (!code) code = vars.map.value_or("M01");

  auto next = maps.load(assets, *code, 2.0F * hero->height);
  if (!next) return std::unexpected(std::move(next).error());

  Field f(assets);
  f.env_ = env;
  f.hero_ = *hero;
  const StoryStart stage = vars.story.value_or(StoryStart{});
  f.progress_ = Progress::make({stage.major, stage.minor, stage.step, stage.night});
  for (const std::int32_t flag : vars.flags) f.progress_.flags.insert(flag);
  f.progress_.realm_visit = vars.realm;
  f.seed_ = seed_of(vars.seed, env.nanoseconds_since_1970());
  f.rng_ = map::treasure::Rng::seeded(f.seed_);
  f.saved_.look = look;
  f.saved_.hero_name = saved ? saved->name : start.name ? *start.name : std::string();
  if (saved && apply_save(f.saved_, f.progress_, *saved)) fill_pockets(f.saved_, env.pocket_item);
  // The journal keeps the look, not the story's celestial state: a look the
  // stage alone would not give was the story's doing, and stays.
  if (saved) f.celestial = saved_celestial(saved->look.skyborn, f.progress_.story);
  if (vars.gold) f.saved_.gold = *vars.gold;

  if (f.saved_.party.empty()) {
    for (std::size_t k = 0; k < vars.party.size() && k < 3; ++k) {
      const bool female = k % 2 == 1;
      Appearance a = Appearance::initial();
      a.hair = female ? 12 : 3;
      a.face = female ? 11 : 2;
      a.hair_colour = static_cast<std::uint32_t>((3 * k) % 10);
      a.skin = static_cast<std::uint32_t>(k % 4);
      // A name of the creation texts for that sex, drawn by the field's generator.
      std::string name = party::given_name(assets, female, f.rng_.below(1000));
      party::Member m = party::Member::make(std::move(name), female, vars.party[k], a);
      m.exp = f.saved_.exp;
      f.saved_.party.push_back(std::move(m));
    }
  }

  auto [p, yaw] = map::arrival_of(next->spawn);
  if (saved && !saved->spawn) {
    p = {saved->position[0], saved->position[1], saved->position[2]};
    yaw = saved->facing;
  }
  if (vars.place) {
    p = {vars.place->position[0], vars.place->position[1], vars.place->position[2]};
    if (vars.place->facing) yaw = *vars.place->facing;
  }

  auto arrival = f.prepare(std::move(*next), p, yaw, !scene.has_value(), !scene.has_value());
  if (!arrival) return std::unexpected(std::move(arrival).error());
  f.commit(std::move(*arrival));
  f.pending_battle_ = vars.battle;
  f.started_scene_ = scene;
  return f;
}

core::Result<void> Field::enter(MapLoader& maps, map::Warp warp) {
  const std::int32_t requested = map_id(assets_, warp.destination).value_or(0);
  std::string destination = warp.destination;
  std::uint32_t rank = saved_.rencontre.register_.rank;
  if (const auto hall = rest_hall(requested, per_map_.map_id, occupied(saved_.rencontre.register_), rank))
    if (auto code = map_code(assets_, *hall)) destination = std::move(*code);

  auto next = maps.load(assets_, destination, 2.0F * hero_.height);
  if (!next) return std::unexpected(std::move(next).error());
  auto [p, yaw] = warp.spawn ? map::arrival_of(next->spawn) : std::pair{warp.arrival, warp.arrival_yaw};
  // A landing puts the party ashore where the ship is tied; arriving on the
  // ocean with the ship puts it to sea.
  Ship ship = saved_.ship;
  const std::int32_t arrived = map_id(assets_, next->code).value_or(0);
  if (ship_landing) {
    const sailing::Landing landing = sailing::land(ship, *ship_landing, arrived, *next, yaw);
    ship = landing.ship;
    if (landing.place) std::tie(p, yaw) = *landing.place;
  }
  // After a descent the party lands in the map's landing region below the express.
  if (sky_landing) {
    const auto regions = sky::landing_regions(next->regions);
    const float x0 = map_number(assets_, arrived, sky::WORLD_X_SLOT).value_or(0.0F);
    const float z0 = map_number(assets_, arrived, sky::WORLD_Z_SLOT).value_or(0.0F);
    if (const auto k = sky::landing_region(regions, sky::onto_map(*sky_landing, x0, z0))) {
      p = regions[*k].centre;
      yaw = regions[*k].facing;
    }
  }
  if (arrived == OCEAN && progress_.global.contains(HAS_SHIP)) ship.at_sea = true;
  auto arrival = prepare(std::move(*next), p, yaw, !warp.event.has_value(), !warp.event.has_value());
  if (!arrival) return std::unexpected(std::move(arrival).error());
  saved_.ship = ship;
  ship_landing.reset();
  sky_landing.reset();

  // The map has loaded and the hero has ground: now the change is made.
  saved_.rencontre.register_.rank = rank;
  // The map left frees its buffers and textures, once the new one holds its own.
  maps.release(map_);
  commit(std::move(*arrival));
  progress_.requested_map = requested;
  started_scene_ = warp.event;
  // Any map change but a grotto's next floor ends the run under way.
  if (grotto.run || grotto.floor_next) {
    grotto.run.reset();
    grotto.floor_next.reset();
    grotto::purge_grotto_keys(saved_.opened);
  }
  return {};
}

core::Result<void> Field::arrive_on(map::MapData next, glm::vec3 p, float yaw,
                                    const std::function<void(map::MapData&)>& release) {
  auto arrival = prepare(std::move(next), p, yaw, false, true);
  if (!arrival) {
    // Refused, the map is still whole here.
    if (release) release(next);
    return std::unexpected(std::move(arrival).error());
  }
  if (release) release(map_);
  commit(std::move(*arrival));
  started_scene_.reset();
  return {};
}

Place Field::resume_place() const {
  if (grotto.run)
    if (auto code = map_code(assets_, grotto.run->return_map))
      return Place{std::move(*code), grotto.run->return_pos, grotto.run->return_yaw};
  return place_;
}

std::optional<Examined> Field::examine(double time, const ExamineStory& story, const PocketGive& pocket) {
  auto& treasures = per_map_.treasures;
  if (env_.vars.debug_treasure) {
    const glm::vec3 hero = place_.position;
    for (const FieldTreasure& t : treasures)
      env_.trace(fmt::format("trésor {} en {} : distance {:.2f} (héros {}, taille {:.2f})\n", t.spot.kind.debug(),
                             trace::point(t.spot.pos), std::hypot(t.spot.pos.x - hero.x, t.spot.pos.z - hero.z),
                             trace::point(hero), hero_.height));
  }
  const auto k = treasure_in_front(treasures, place_.position, place_.facing, hero_.height);
  if (!k) return std::nullopt;
  const Assets& assets = assets_;
  const DrawContents draw = [&assets](const map::treasure::Spot& s, map::treasure::Rng& r) {
    return map::treasure::contents(assets, s, r);
  };
  FieldTreasure& t = treasures[*k];
  const bool furniture = t.spot.kind.type == map::treasure::Kind::Type::Furniture;
  const auto gimmick = static_cast<std::int32_t>(t.spot.kind.number);
  if (furniture) t.gimmick_open = map::gimmick_open(map_, gimmick);
  auto out = examine_treasure(t, saved_, rng_, time, draw, story, pocket);
  if (!out) return out;
  // The furniture's drawer or door opens on the map.
  if (furniture && !out->bag_full && !out->by_story) map::open_gimmick(map_, gimmick, time);
  for (const auto& s : out->sounds) outbox_.sounds.push_back(s);
  return out;
}

save::SaveData Field::snapshot() const { return field::snapshot(saved_, progress_, resume_place(), home_world); }

std::optional<std::uint32_t> Field::map_bgm() const {
  return map_music(assets_, music_map(per_map_.map_id, saved_.ship), progress_.story.night, progress_.global);
}

}  // namespace lumo::field
