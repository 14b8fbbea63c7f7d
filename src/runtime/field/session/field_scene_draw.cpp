/*
 * Keeps the field's models, sprites and textures on the GPU and turns the game's state into a
 * description of what one frame draws. arrive() loads what belongs to a map, and pose() then puts
 * the hero, companions, characters, treasures and sparkles in their places; roaming foes,
 * transitions and map effects have calls of their own. prepare() lays the shadows and renders the
 * top screen's texts from the positions and visibility pose() left behind. input() gathers
 * pointers and closures over these meshes, so its result holds only while they stay unchanged.
 * Characters and treasures keep the index they have in the field's lists, and a model that fails
 * to load leaves its slot empty while the frame goes on.
 */
#include "runtime/field/session/field_scene_draw.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>

#include "formats/pac.hpp"
#include "runtime/app/screen_state.hpp"
#include "runtime/app/title_texts.hpp"
#include "runtime/battle/draw/battle_stage.hpp"
#include "runtime/hero/map_ground.hpp"
#include "runtime/map/map_nodes.hpp"
#include "runtime/text/layout.hpp"

namespace lumo::field {

namespace {

constexpr gfx::Rgb TEXT_WHITE{255, 255, 255};
// The pixel height at which online play's lines are rendered.
constexpr std::uint32_t ONLINE_TEXT_PX = 24;
// A map character without a "stand" motion plays its model's only motion at this speed.
constexpr float CAST_DEFAULT_SPEED = 0.5F;
// One tick lasts 17 ms, so a second holds about 58.8 ticks; motion speeds multiply this rate.
constexpr double TICKS_PER_SECOND = 1000.0 / 17.0;

// Where a character stands and faces, at the scale of characters against maps.
glm::mat4 placed(const glm::vec3& position, float facing) {
  // The matrices apply to a vertex from right to left: it is scaled about the model's origin,
  // turned about the upright axis, then moved. Another order would scale or turn the position too.
  glm::mat4 m = glm::translate(glm::mat4(1.0F), position);
  m = glm::rotate(m, facing, {0.0F, 1.0F, 0.0F});
  return glm::scale(m, glm::vec3(hero::hero_scale()));
}

// Writes the blocks' triangles into their mesh, made on first use.
void write_blocks(gfx::GpuDevice& gpu, gfx::Mesh& mesh, bool& made, std::span<const gfx::MeshVertex> vertices) {
  // Only the count drops to zero; the buffers stay for the next time there are blocks. Returning
  // here also keeps a mesh from being made of no vertices. Callers draw the mesh only when its
  // count is above zero.
  if (vertices.empty()) {
    mesh.count = 0;
    return;
  }
  if (!made) {
    mesh = gpu.faced_mesh(vertices, gfx::Faces{gfx::Faces::kFront});
    made = true;
  } else {
    gpu.update_mesh(mesh, vertices);
  }
  // Set after both branches, since an updated mesh may hold fewer or more vertices than it did
  // last time.
  mesh.count = static_cast<std::uint32_t>(vertices.size());
}

// Gives back a character's or a treasure's buffers before it is dropped or remade.
void release_prop(gfx::GpuDevice& gpu, PropModel& prop) {
  // The meshes are released while the optionals still hold them, and the optionals are emptied
  // afterwards, so a second call finds nothing to give back. `source` and `lid` stay as they are:
  // a caller that reuses the slot sets them itself.
  if (prop.model)
    for (hero::GpuPart& part : prop.model->gpu_) gpu.release_mesh(part.mesh);
  if (prop.sprite) prop.sprite->release(gpu);
  if (prop.shards) gpu.release_mesh(*prop.shards);
  prop.model.reset();
  prop.sprite.reset();
  prop.shards.reset();
}

// The list points into the model's own parts, so it must not outlive the model or a reload of it.
draw::MeshList mesh_list(const hero::Hero& model) {
  draw::MeshList out;
  out.reserve(model.gpu_.size());
  for (const hero::GpuPart& part : model.gpu_) out.push_back({&part.mesh, part.texture, part.blend});
  return out;
}

// The idle motion's time of a map character at field time `time`, kept
// within the motion's length so that a long session never loses precision.
float idle_time(const hero::Hero& model, double time) {
  // Example: at 10 s with a "stand" motion of speed 0.5 and length 40, t is 10 * 58.82 * 0.5 =
  // 294.1 ticks, and the remainder by 40 gives 14.1. The sum stays in double until after the
  // remainder. Without a "stand" motion there is no length to wrap by, and the time runs on at the
  // default speed.
  const event::Motion* stand = nullptr;
  if (model.motions_)
    if (const auto hit = model.motions_->find("stand"); hit != model.motions_->end()) stand = &hit->second;
  const double speed = stand != nullptr ? stand->speed : CAST_DEFAULT_SPEED;
  double t = time * TICKS_PER_SECOND * speed;
  if (!std::isfinite(t)) return 0.0F;
  if (stand != nullptr && stand->duration() > 0.0F) t = std::fmod(t, static_cast<double>(stand->duration()));
  return static_cast<float>(t);
}

// Skyborn characters wear the celestial tint among humans.
bool skyborn_character(const map::npc::Placement& p) { return p.kind == 2 && p.name && p.name->starts_with("s019"); }

// The hero's and the ship's marks on the world map.
minimap::WorldMarks world_marks_of(const Field& field, const Explore& explore) {
  // The ship's mark uses entries 0 and 2 of its place, the two level axes; the height in entry 1
  // has no use on a flat map. The mark is shown only once the global flag HAS_SHIP is set.
  topscreen::WorldInput world;
  world.map_id = field.per_map().map_id;
  world.place_sort = field.per_map().world_place.first;
  world.world_place = {field.per_map().world_place.second.first, field.per_map().world_place.second.second};
  world.position = field.place().position;
  world.ship = glm::vec2{field.saved().ship.place[0], field.saved().ship.place[2]};
  world.has_ship = field.progress().global.contains(topscreen::HAS_SHIP);
  world.time = explore.time;
  return topscreen::world_marks(world);
}

}  // namespace

// A failed load is still reported as a success with a default body, so the game goes on; the error
// is kept in error_. The old model is dropped too, otherwise the hero would keep a look he no
// longer has.
core::Result<HeroBody> ModelHero::load(const Assets& assets, const Appearance& look) {
  auto model = hero::Hero::load(gpu_, assets, textures_, look);
  if (!model) {
    error_ = std::move(model).error();
    model_.reset();
    return HeroBody{};
  }
  error_.reset();
  model_ = std::move(*model);
  HeroBody body{model_->height_};
  // Only motions the model really has get an entry, so whoever reads the speeds must cope with a
  // missing name.
  if (model_->motions_)
    for (const char* name : {"stand", "walk", "run"})
      if (const auto hit = model_->motions_->find(name); hit != model_->motions_->end())
        body.motion_speeds.emplace(name, hit->second.speed);
  return body;
}

// Furniture has no model here, so pose() leaves its slot empty. The return after the switch covers
// a value outside the enumeration.
std::optional<std::string_view> treasure_model(const map::treasure::Kind& kind) {
  using Type = map::treasure::Kind::Type;
  switch (kind.type) {
    case Type::Chest: return kind.blue ? "T00GDS02" : "T00GDS01";
    case Type::Pot: return "T00GDS03";
    case Type::Barrel: return "T00GDS04";
    case Type::Furniture: return std::nullopt;
  }
  return std::nullopt;
}

// The minimap index is read once here and serves each later arrive(). Shadows and coffin may fail
// to load; the code that uses them tests for them first.
FieldDrawing::FieldDrawing(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures, const gfx::Font* font,
                           bool trace)
    : index_(minimap::index(assets)), trace_(trace), font_(font) {
  white_ = textures.white(gpu);
  black_ = textures.add(gpu, gfx::Image{1, 1, {0, 0, 0, 255}}, false);
  shadows_ = world::Shadows::load(gpu, assets, textures);
  coffin_ = party::Coffin::load(gpu, assets, textures);
}

// A member with no recorded HP counts as standing; zero or a negative value counts as fallen.
bool walker_down(const party::Member& member) { return member.hp && *member.hp <= 0; }

// To be called after the field has changed maps, since the map's id and code are read from it. The
// area's minimap, light, fogs and effects are replaced each time, while the world map is kept once
// loaded and tried again on later arrivals as long as it is missing.
void FieldDrawing::arrive(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures, const Field& field) {
  const std::int32_t id = field.per_map().map_id;
  minimap_ = Minimap::load(gpu, assets, textures, pictures_, index_, id, trace_);
  if (!world_map_) world_map_ = Minimap::load(gpu, assets, textures, pictures_, index_, minimap::OCEAN, trace_);
  lighting_ = world::Lighting::load(assets, field.map().code);
  fogs_ = world::fogs(assets, field.map().code);
  mapfx_.load(gpu, assets, textures, field.map().code);
  // An empty code differs from the new map's code, so pose() sees an arrival even when the same
  // map is entered again.
  posed_map_.clear();  // the characters and treasures are placed anew at the next pose
  place_name_ = place_name(assets, field);
}

// An unreadable name table or an id without an entry gives an empty name, for which prepare()
// renders no text.
std::string place_name(const Assets& assets, const Field& field) {
  // A grotto's floors have no name of their own: the grotto's stands for them.
  if (field.grotto.run) return field.grotto.run->info.name;
  const auto names = assets.texts(app::MAPNAME_PATH);
  if (!names) return {};
  const auto it = names->find(static_cast<std::uint32_t>(field.per_map().map_id));
  return it == names->end() ? std::string{} : text::clean(it->second);
}

// The hero comes first, then the companions in party order unless they are away. prepare() renders
// the texts of these names and input() lists the same names, so both must go through this function
// to agree.
std::vector<std::string> panel_names(const Field& field) {
  std::vector<std::string> names{field.saved().hero_name};
  if (field.companions_away()) return names;
  for (const auto& member : field.saved().party) names.push_back(member.name);
  return names;
}

// Reloads one companion's model outside pose(). An index beyond the walkers, the keys or the party
// is ignored, as is a party that is away. Since the key is stored here, the next pose() finds
// nothing changed for this companion and neither loads the model again nor lines the file up anew.
void FieldDrawing::remake_walker(gfx::GpuDevice& gpu, gfx::Textures& textures, const Assets& assets, std::size_t k,
                                 const Field& field, std::ostream& err) {
  const std::vector<std::string> key = field.party_key();
  if (k >= walkers_.size() || k >= key.size() || k >= field.saved().party.size() || field.companions_away()) return;
  WalkerModel& w = walkers_[k];
  const Appearance& look = field.saved().party[k].look;
  // The key is taken either way: a failed model is not tried again each frame.
  w.key = key[k];
  w.look = look;
  auto model = hero::Hero::load(gpu, assets, textures, look);
  // On failure the previous model stays in place, whereas pose() empties the slot when its own
  // load fails.
  if (!model) {
    err << fmt::format("compagnon {} : {}\n", k + 1, model.error().message());
    return;
  }
  w.model = std::move(*model);
}

// Characters with the same name share one sheet. A failure is cached as a null pointer, so a
// missing sheet is looked up once and callers must test the result.
std::shared_ptr<const SpriteFrames> FieldDrawing::sprite_sheet(gfx::GpuDevice& gpu, gfx::Textures& textures,
                                                               const Assets& assets, std::string_view name) {
  if (const auto hit = sprite_sheets_.find(name); hit != sprite_sheets_.end()) return hit->second;
  std::shared_ptr<const SpriteFrames> frames;
  if (auto loaded = load_sprite_frames(gpu, assets, textures, name))
    frames = std::make_shared<const SpriteFrames>(std::move(*loaded));
  else if (trace_)
    std::cerr << fmt::format("PNJ {} : {}\n", name, loaded.error().message());
  sprite_sheets_.emplace(std::string(name), frames);
  return frames;
}

// Uses the same camera, map, place and height as input(), so within a frame the effects are posed
// for the view they are drawn in.
void FieldDrawing::pose_mapfx(gfx::GpuDevice& gpu, const Field& field, const Explore& explore, float w, float h) {
  if (explore.mapfx.layers.empty()) return;
  const View view = field_view(explore.camera, field.map(), field.place().position, field.hero_height());
  mapfx_.pose(gpu, explore.mapfx, view_proj(view, 0.0F, 1.0F, w, h));
}

// Whether the hero is drawn: a zoom hides him while it carries him off; on
// board at sea the ship is drawn where he is, in the sky the express.
bool hero_shown(const Field& field, const Explore& explore) {
  // Being at sea hides him only while the map is the ocean. A scene's own hiding is not counted
  // here; the callers combine it with scene_hero_hidden_.
  return field.travel.hero_visible && !(field.saved().ship.at_sea && field.per_map().map_id == OCEAN) &&
         !explore.flight;
}

// Reads scene_hero_hidden_, walkers_shown_ and the trails, all of them set by pose(), so it works
// on what the last pose() left. During a battle the shadow step is skipped and only the texts are
// renewed.
void FieldDrawing::prepare(gfx::GpuDevice& gpu, gfx::Textures& textures, const Field& field, const Explore& explore,
                           const scene::Stage* stage, bool battle) {
  if (shadows_ && !battle) {
    const float r = shadows_->radius();
    const auto at = [](glm::vec3 p, float radius) { return world::ShadowSpot{{p.x, p.y, p.z}, radius}; };
    std::vector<world::ShadowSpot> spots;
    // The scene's hiding counts only while a stage is given, so a flag left by an earlier scene
    // cannot take away his shadow on the free field.
    const bool hero = hero_shown(field, explore) && !(stage != nullptr && scene_hero_hidden_);
    if (hero) spots.push_back(at(field.place().position, r));
    // The companions are shadowed where they are drawn: in a scene, those it
    // shows (the fallen ones too, standing).
    const auto& party = field.saved().party;
    // Both bounds are needed: walkers_ has the size of the last pose(), and the saved party may
    // have changed since, or be away and have no walkers at all.
    for (std::size_t k = 0; k < walkers_.size() && k < party.size(); ++k) {
      // walkers_shown_ is empty unless a scene was posed, hence the size test. Outside a scene the
      // companions show with the hero, or alone when a zoom has them shown, and a fallen one gets
      // no shadow.
      const bool shown = stage != nullptr ? k < walkers_shown_.size() && walkers_shown_[k]
                                          : (hero || field.travel.mates_shown) && !walker_down(party[k]);
      if (shown) spots.push_back(at(walkers_[k].trail.pos, r));
    }
    if (stage == nullptr && follower_) spots.push_back(at(follower_->trail.pos, r));
    const auto& npcs = field.per_map().cast.npcs;
    for (std::size_t i = 0; i < npcs.size(); ++i) {
      // A character without a name gets no model in pose(), so a shadow would lie under nothing.
      if (!npcs[i].name) continue;
      if (stage != nullptr && stage->hides_npc(static_cast<std::int32_t>(i), npcs[i].id)) continue;
      spots.push_back(at(npcs[i].position, r));
    }
    if (stage != nullptr) {
      // The scene gives a scale, not a length: 0.5 makes a shadow half as wide as a walker's.
      for (const auto& [pos, scale] : stage->shadow_spots()) spots.push_back(at(pos, r * scale));
    }
    // The list is handed over even when it is empty, so that spots from an earlier frame do not
    // stay.
    shadows_->update(gpu, spots);
  }
  // Cleared before the early return, so without a font or a minimap no text of an earlier map
  // remains.
  top_texts_.clear();
  if (font_ == nullptr || !minimap_) return;
  const auto px = static_cast<std::uint32_t>(topscreen::TOP_TEXT_PX);
  // The table is keyed by the text itself, so two members of the same name share one entry. Empty
  // names are left out.
  for (const std::string& name : panel_names(field)) {
    if (!name.empty()) top_texts_[name] = textures.text(gpu, *font_, name, px, TEXT_WHITE);
  }
  if (!place_name_.empty()) top_texts_[place_name_] = textures.text(gpu, *font_, place_name_, px, TEXT_WHITE);
  // The panels' rows: their labels and digits, one text each.
  for (const std::string_view text : {"HP", "MP", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9"})
    top_texts_[std::string(text)] = textures.text(gpu, *font_, text, px, TEXT_WHITE);
}

// Rebuilds the list from nothing on each call. Empty lines are dropped, so an entry's index need
// not match the index of its line; the texture's size is stored beside its id for the layout.
void FieldDrawing::prepare_online(gfx::GpuDevice& gpu, gfx::Textures& textures, const std::vector<ShownLine>& lines) {
  online_.clear();
  if (font_ == nullptr) return;
  for (const ShownLine& line : lines) {
    if (line.text.empty()) continue;
    const gfx::TexId id = textures.text(gpu, *font_, line.text, ONLINE_TEXT_PX, TEXT_WHITE);
    const gfx::GpuTexture& t = textures.get(id);
    online_.push_back({id, {static_cast<float>(t.width), static_cast<float>(t.height)}, line.alpha});
  }
}

namespace {

// A party member's model dressed as the scene has it: its tint, its gear
// hidden, its weapon in hand or stowed when the scene said so.
void dress(hero::Hero& model, const std::optional<event::Tint>& tint, std::pair<bool, std::optional<bool>> gear) {
  // An absent tint clears the model's tint, but an absent weapon state leaves the weapon as it is:
  // only an explicit true or false moves it.
  model.tint_ = tint;
  model.gear_hidden_ = gear.first;
  if (gear.second) model.hold_weapon(*gear.second);
}

// The field's look again once the scene is over: no tint, the gear shown
// and the weapon stowed.
void undress(hero::Hero& model) {
  // Undoes all that dress() may have set, including a weapon the scene never mentioned, which ends
  // up stowed.
  model.tint_.reset();
  model.gear_hidden_ = false;
  model.hold_weapon(false);
}

}  // namespace

// Brings the models up to date for one frame; input() and prepare() read the result. The order
// matters: the hero's flags come first, then the file of companions is built and placed, and the
// story's companion follows whoever is last. A null `scene` means the free field.
void FieldDrawing::pose(gfx::GpuDevice& gpu, gfx::Textures& textures, const Assets& assets, const Field& field,
                        const Explore& explore, float dt, const ScenePartyShow* scene) {
  // A negative or non-finite step counts as no time, so trails, wings and lids stand still instead
  // of jumping.
  if (!std::isfinite(dt) || dt < 0.0F) dt = 0.0F;
  const Place& place = field.place();
  // Must be worked out before posed_map_ is overwritten on the next line, or no arrival would be
  // seen.
  const bool arrived = posed_map_ != field.map().code;
  posed_map_ = field.map().code;

  // The ship where it lies, and its wake at sea.
  ships_.pose(gpu, textures, assets, field, explore.time, dt);
  express_.pose(gpu, textures, assets, field, explore.flight, explore.time);

  // The party's scene look goes once no scene holds it; the battle's stage
  // dresses the models it holds itself.
  const auto in_battle = [](const std::optional<hero::Hero>& model) { return model && model->in_battle_; };
  // While a battle holds a model, the undressing waits: scene_dressed_ stays true and the first
  // pose() without scene or battle does it.
  const bool party_in_battle =
      in_battle(hero_) || std::ranges::any_of(walkers_, [&](const WalkerModel& w) { return in_battle(w.model); });
  if (scene == nullptr && scene_dressed_ && !party_in_battle) {
    if (hero_) undress(*hero_);
    for (WalkerModel& w : walkers_)
      if (w.model) undress(*w.model);
    scene_dressed_ = false;
  }
  // The hero as the scene plays him, or hidden with the party.
  scene_hero_hidden_ = scene != nullptr && (scene->hero ? !scene->hero->visible : scene->party_hidden);
  // Filled again only by pose_scene_walkers(), so an empty list means that no scene places the
  // companions.
  walkers_shown_.clear();

  // A model the battle's stage holds is posed there, once a frame.
  if (hero_ && hero_->in_battle_) hero_->advance_wings(dt);
  if (hero_ && !hero_->in_battle_) {
    hero::FieldPose pose;
    pose.anim = std::string(explore.motion.name);
    pose.anim_time = explore.motion.time;
    pose.anim_once = explore.motion.once;
    // With a scene the pose is marked as an event even if the scene does not play the hero; he
    // then keeps the field's motion. If it does play him, its motion, time and fade replace the
    // field's.
    if (scene != nullptr) {
      pose.event = true;
      if (scene->hero) {
        pose.anim = scene->hero->anim;
        pose.anim_time = scene->hero->at;
        pose.anim_once = !scene->hero->looping;
        pose.anim_fade = scene->hero->fade;
      }
      // Entry 0 of `gear` is the hero's, and the companions start at entry 1. With an empty list
      // the default pair shows the gear and leaves the weapon alone.
      dress(*hero_, scene->hero_tint, scene->gear.empty() ? std::pair<bool, std::optional<bool>>{} : scene->gear[0]);
      scene_dressed_ = true;
    }
    // Place and facing come from the field during a scene too; from the scene this function takes
    // only the hero's motion and look.
    pose.position = place.position;
    pose.facing = place.facing;
    pose.zoom_height = field.travel.zoom_height;
    pose.skyborn = field.saved().look.skyborn;
    pose.map_code = field.map().code;
    hero::pose_field_hero(gpu, *hero_, pose, trace_, std::cerr);
    hero_->advance_wings(dt);
  }
  // A hero whose look has no model stands as a block of the hero's colour.
  std::vector<gfx::MeshVertex> block;
  // A non-finite position would put broken vertices into the mesh, so no block is built for it.
  if (!hero_ && std::isfinite(place.position.x) && std::isfinite(place.position.y) && std::isfinite(place.position.z)) {
    const auto& c = battle::HERO_COLOR;
    battle::add_block(block, {place.position.x, place.position.y, place.position.z}, {c[0], c[1], c[2], 1.0F});
  }
  // Called with an empty list as well: that sets the count to zero and makes the block vanish once
  // the hero has a model.
  write_blocks(gpu, hero_block_, hero_block_made_, block);

  // The companions: remade when the party's looks change, placed behind the
  // hero after an arrival, the end of a scene or a change, then following him.
  // Companions who stayed behind during a visit walk with no model here.
  const std::span<const party::Member> party =
      field.companions_away() ? std::span<const party::Member>{} : std::span(field.saved().party);
  // Has to be computed before the list is resized below, as the change in size is one of the
  // reasons to line the file up again. file_resets is compared for difference only, so several
  // resets between two frames cause one new line-up.
  bool remade = arrived || walkers_.size() != party.size() || file_resets_ != field.file_resets;
  file_resets_ = field.file_resets;
  // Surplus walkers go from the end. New ones start on the hero's spot with an empty key, and the
  // loop below loads their models when it finds the party's key to be different.
  if (walkers_.size() > party.size())
    walkers_.erase(walkers_.begin() + static_cast<std::ptrdiff_t>(party.size()), walkers_.end());
  while (walkers_.size() < party.size())
    walkers_.push_back(
        WalkerModel{std::nullopt, std::nullopt, std::nullopt, hero::Trail(place.position, place.position, 0.0F), {}});
  const std::vector<std::string> key = party.empty() ? std::vector<std::string>{} : field.party_key();
  for (std::size_t k = 0; k < party.size() && k < key.size(); ++k) {
    WalkerModel& w = walkers_[k];
    // Only a changed look costs a load. The key is stored before the result is known, so a model
    // that fails is not loaded again each frame; the slot stays empty and the companion still
    // walks as a bare trail.
    if (w.key == key[k]) continue;
    w.key = key[k];
    w.look = party[k].look;
    auto model = hero::Hero::load(gpu, assets, textures, party[k].look);
    if (!model && trace_) std::cerr << fmt::format("compagnon {} : {}\n", k + 1, model.error().message());
    w.model = model ? std::optional(std::move(*model)) : std::nullopt;
    remade = true;
  }
  std::vector<bool> down;
  down.reserve(party.size());
  for (const auto& member : party) down.push_back(walker_down(member));
  // Holds indices into walkers_ and `party`, not the members themselves; the trails, the gaps and
  // the coffins below all look up through it.
  const std::vector<std::size_t> order = hero::walk_order(down);
  // A death or a revival changes the file's order: it starts again behind the hero.
  remade = remade || order != order_;
  order_ = order;
  // The story's companion closes the file: made when the story names another
  // sheet, gone when it names none; a sheet that gives none is tried once.
  const std::optional<std::int32_t>& attached = field.progress().companion;
  // A negative number is treated like no companion at all.
  const std::optional<std::uint32_t> sheet =
      attached && *attached >= 0 ? std::optional(static_cast<std::uint32_t>(*attached)) : std::nullopt;
  if (sheet != follower_sheet_) {
    follower_sheet_ = sheet;
    follower_.reset();
    if (sheet) follower_ = hero::Follower::load(gpu, assets, textures, *sheet, place.position, place.facing);
    if (sheet && !follower_ && trace_) std::cerr << fmt::format("compagnon de l'histoire {} : aucun modèle\n", *sheet);
    // Only a newcomer lines the file up again. When the story's companion leaves, the others keep
    // walking where they are.
    remade = remade || follower_.has_value();
  }
  if (remade) {
    // The trails are copied out, placed behind the hero as one list and copied back, so models and
    // coffins stay in their slots.
    std::vector<hero::Trail> trails;
    for (const WalkerModel& w : walkers_) trails.push_back(w.trail);
    const hero::MapGround ground(field.map());
    const std::size_t count = order.size() + (follower_ ? 1 : 0);
    const auto spots = hero::behind_spots(&ground, place.position, place.facing, field.hero_height(), count);
    hero::place_file(trails, order, spots, place.position, place.facing);
    for (std::size_t k = 0; k < walkers_.size(); ++k) walkers_[k].trail = trails[k];
    // The story's companion takes the last spot and walks behind the one before it. With two
    // companions, count is 3: it stands on spots[2] and follows spots[1]. Alone, count is 1: it
    // stands on spots[0] and follows the hero.
    if (follower_) follower_->trail.reset(count > 1 ? spots[count - 2] : place.position, spots.back(), place.facing);
  }
  // Comes after the line-up, so that companions the scene does not play already have a spot to
  // stand on.
  if (scene != nullptr) pose_scene_walkers(gpu, *scene, explore.time);
  glm::vec3 leader = place.position;
  bool leader_down = false;
  // Each walker follows the one before it in `order`, beginning with the hero. In a scene the loop
  // moves no one and `leader` stays the hero, so the story's companion then follows him directly.
  for (const std::size_t k : order) {
    if (k >= walkers_.size() || scene != nullptr) continue;
    WalkerModel& w = walkers_[k];
    // Without a model the trail still needs a motion speed, and the function below answers 0.25
    // for it.
    const hero::Hero* model = w.model ? &*w.model : nullptr;
    // The wider gap is kept only between two coffins.
    w.trail.follow(leader, down[k] && leader_down ? hero::COFFIN_GAPS : hero::GAPS, dt,
                   [model](std::string_view name) { return model != nullptr ? model->motion_speed(name) : 0.25F; });
    // Taken after follow() has moved this walker, so the next one chases the new position rather
    // than last frame's.
    leader = w.trail.pos;
    leader_down = down[k];
    // Raised with the hero while a zoom carries the party.
    const glm::mat4 at = placed(w.trail.pos + glm::vec3(0.0F, field.travel.zoom_height, 0.0F), w.trail.facing);
    // A fallen companion slides along as the coffin, with no steps or sway;
    // its model stays posed where it is, for the scenes that show it standing.
    // The battle's stage poses the companions itself while it holds them.
    if (down[k] && coffin_) coffin_->pose(gpu, at, w.coffin);
    if (w.model && !w.model->in_battle_) {
      if (down[k] && coffin_)
        w.model->pose_with(gpu, "stand", 0.0F, true, std::nullopt, at);
      else
        w.model->pose_with(gpu, w.trail.anim, w.trail.time, true, w.trail.fade, at);
    }
  }
  if (follower_) {
    // `leader` is now the last companion of the file, or the hero when none was moved.
    follower_->update(leader, hero::GAPS, dt);
    follower_->refresh(gpu, hero::hero_scale(), field.travel.zoom_height);
  }

  // The map's characters, each with its own model of its name's folder, or
  // else its sprite sheet.
  const auto& npcs = field.per_map().cast.npcs;
  // The buffers of characters beyond the new count must be given back first, since resize() would
  // drop the slots that own them.
  for (std::size_t i = npcs.size(); i < cast_.size(); ++i) release_prop(gpu, cast_[i]);
  cast_.resize(npcs.size());
  const bool among_humans = !field.map().code.starts_with('X');
  const Vec3 eye = field_view(explore.camera, field.map(), place.position, field.hero_height()).eye;
  // A scene may hold the characters' animations where they were.
  const double npc_time = scene != nullptr ? scene->npc_time : explore.time;
  for (std::size_t i = 0; i < npcs.size(); ++i) {
    PropModel& c = cast_[i];
    const std::string name = npcs[i].name.value_or("");
    // A slot is filled anew when its name changes, so a character of the same name keeps its model
    // across maps. A slot that found nothing is tried again only on an arrival, not each frame.
    if (c.source != name || (arrived && !c.model && !c.sprite)) {
      c.source = name;
      release_prop(gpu, c);
      if (!name.empty()) {
        // The name's own model has priority; the sprite sheet is asked for only when that load
        // fails.
        auto model = hero::Hero::fixed(gpu, assets, textures, cast_model_dir(name), name);
        if (model) {
          c.model = std::move(*model);
        } else if (auto frames = sprite_sheet(gpu, textures, assets, name)) {
          c.sprite.emplace(std::move(frames));
        } else if (trace_) {
          std::cerr << fmt::format("PNJ {} : {}\n", npcs[i].id, model.error().message());
        }
      }
    }
    if (c.sprite) {
      // A character the scene plays walks as it says.
      map::npc::Gait gait;
      // The gaits are keyed by the character's index in the cast, not by its id. One the scene
      // does not play keeps the default gait.
      if (scene != nullptr)
        if (const auto it = scene->npc_gaits.find(i); it != scene->npc_gaits.end()) gait = it->second;
      c.sprite->pose(gpu, npcs[i].position, npcs[i].facing, eye, npc_time, gait);
      continue;
    }
    if (!c.model) continue;
    // Set anew each frame, so the tint also goes away when the slot passes to another character.
    // On a map whose code starts with X no one wears it.
    c.model->tint_ = skyborn_character(npcs[i]) && among_humans ? std::optional(event::SKYBORN_TINT) : std::nullopt;
    c.model->pose_with(gpu, "stand", idle_time(*c.model, npc_time), true, std::nullopt,
                       placed(npcs[i].position, npcs[i].facing));
  }

  // The treasures lie still: posed once when their model is made.
  const auto& treasures = field.per_map().treasures;
  // A change in number rebuilds the list just as an arrival does. The old buffers are released
  // before the list is cleared.
  if (arrived || treasures_.size() != treasures.size()) {
    for (PropModel& t : treasures_) release_prop(gpu, t);
    treasures_.clear();
    treasures_.resize(treasures.size());
    for (std::size_t i = 0; i < treasures.size(); ++i) {
      const auto name = treasure_model(treasures[i].spot.kind);
      // The slot stays, empty, so that treasures_[i] still belongs to treasures[i] in the loops
      // below and in input().
      if (!name) continue;
      treasures_[i].source = std::string(*name);
      auto model = hero::Hero::fixed(gpu, assets, textures, std::string(TREASURE_MODELS), *name);
      if (!model) continue;
      model->pose_with(gpu, "", 0.0F, false, std::nullopt, placed(treasures[i].spot.pos, 0.0F));
      treasures_[i].model = std::move(*model);
      // A chest opened before this arrival stands open.
      if (treasures[i].opened && treasures[i].spot.kind.type == map::treasure::Kind::Type::Chest) {
        // A lid of 1 tells the opening loop further down that this chest is done, so it does not
        // play its opening again.
        treasures_[i].lid = 1.0F;
        treasures_[i].model->pose_locals(gpu, chest_locals(treasures_[i].model->body_objects(), 1.0F),
                                         placed(treasures[i].spot.pos, 0.0F));
      }
    }
  }

  // The gathering points' sparkles, each turned to the eye in its motion.
  const auto& sparkles = field.per_map().sparkles;
  // After a failure the list is sized to zero and the flag keeps the model from being loaded
  // again, even though the differing sizes lead into this block on later frames.
  if (arrived || sparkles_.size() != sparkles.size()) {
    for (PropModel& s : sparkles_) release_prop(gpu, s);
    sparkles_.assign(sparkle_failed_ ? 0 : sparkles.size(), PropModel{});
    for (PropModel& s : sparkles_) {
      auto model = hero::Hero::fixed(gpu, assets, textures, std::string(SPARKLE_MODEL), SPARKLE_NAME);
      if (!model) {
        if (trace_) std::cerr << fmt::format("récolte : {}\n", model.error().message());
        sparkle_failed_ = true;
        break;
      }
      s.model = std::move(*model);
    }
    // One failed model removes all the sparkles, including those already loaded in this round,
    // whose buffers are given back first.
    if (sparkle_failed_) {
      for (PropModel& s : sparkles_) release_prop(gpu, s);
      sparkles_.clear();
    }
  }
  for (std::size_t i = 0; i < sparkles.size() && i < sparkles_.size(); ++i) {
    if (!sparkles_[i].model) continue;
    // The point's phase shifts the motion's time, so points with different phases do not twinkle
    // in step.
    sparkles_[i].model->pose_with(gpu, SPARKLE_MOTION, sparkle_ticks(explore.time, sparkles[i].phase), true,
                                  std::nullopt, sparkle_matrix(sparkles[i].pos, eye, hero::hero_scale()));
  }

  // A chest opened now lifts its lid over its opening frames.
  for (std::size_t i = 0; i < treasures.size() && i < treasures_.size(); ++i) {
    PropModel& t = treasures_[i];
    // The last lid_step() returns exactly 1, so the open pose is set once more and from then on
    // the chest is skipped.
    if (!t.model || !treasures[i].opened || t.lid >= 1.0F) continue;
    if (treasures[i].spot.kind.type != map::treasure::Kind::Type::Chest) continue;
    t.lid = lid_step(t.lid, dt);
    t.model->pose_locals(gpu, chest_locals(t.model->body_objects(), t.lid), placed(treasures[i].spot.pos, 0.0F));
  }

  // A broken pot or barrel plays its breaking animation on a quad turned to the eye.
  if (!breakables_) breakables_ = gfx::breakables(gpu, assets, textures);
  // The size of one sprite pixel in the world, measured against the hero: a picture 32 pixels wide
  // covers 32 times this length.
  const float pixel = field.hero_height() / TREASURE_PIXELS_PER_HERO;
  for (std::size_t i = 0; i < treasures.size() && i < treasures_.size(); ++i) {
    PropModel& t = treasures_[i];
    // Reset each frame and set again only while a frame of the animation is due. Once it has
    // played out, input() finds neither shards nor an unbroken model, and nothing is drawn there.
    t.shards_shown = false;
    using Type = map::treasure::Kind::Type;
    const Type type = treasures[i].spot.kind.type;
    if (!treasures[i].broken_at || (type != Type::Pot && type != Type::Barrel)) continue;
    // Pots use animation 0 and barrels animation 2.
    const auto& animation = breakables_->animations[type == Type::Pot ? 0 : 2];
    if (!animation || animation->frames.empty()) continue;
    const auto frame = break_frame(animation->frames.size(), explore.time - *treasures[i].broken_at);
    if (!frame) continue;
    const auto quad = map::npc::sprite_quad(treasures[i].spot.pos, eye, static_cast<float>(animation->width) * pixel,
                                            static_cast<float>(animation->height) * pixel);
    write_quad(gpu, t.shards, quad);
    t.shard_frame = animation->frames[*frame];
    t.shards_shown = true;
  }
}

// Places the companions for a scene in place of the walking file, and fills walkers_shown_, by
// which prepare() casts their shadows.
void FieldDrawing::pose_scene_walkers(gfx::GpuDevice& gpu, const ScenePartyShow& scene, double time) {
  static const event::MotionMap no_motions;
  // The hero's motions are handed to the companions' poses. The empty map is static because the
  // reference must stay valid when the hero has no model or no motions.
  const event::MotionMap& hero_motions = hero_ && hero_->motions_ ? *hero_->motions_ : no_motions;
  walkers_shown_.assign(walkers_.size(), false);
  for (std::size_t k = 0; k < walkers_.size(); ++k) {
    WalkerModel& w = walkers_[k];
    // Null when the scene lists fewer companions than there are walkers; otherwise the entry may
    // still be empty for one it does not play. A non-finite facing sends the companion to the
    // standing branch too.
    const std::optional<event::PartyPose>* played = k < scene.mates.size() ? &scene.mates[k] : nullptr;
    if (played != nullptr && *played && std::isfinite((*played)->facing)) {
      // Played by the scene: where it shows him, in its motion.
      const event::PartyPose& p = **played;
      // Writing to the trail itself moves shadow, map dot and drawing along with the model, and
      // leaves the walker here when he is no longer played.
      w.trail.pos = p.pos;
      w.trail.facing = p.facing;
      walkers_shown_[k] = p.visible;
      if (w.model && !w.model->in_battle_) w.model->pose_scene(gpu, hero_motions, p, placed(p.pos, p.facing));
    } else {
      // The others stand where they are, hidden with the party.
      walkers_shown_[k] = !scene.party_hidden;
      // The clock starts over every 3600 s, which keeps the value below about 21177 and exact
      // enough for a float. Example: 10 s gives 10 * 1000 / 17 * 0.1 = 58.8 ticks.
      const double t = std::fmod(std::max(time, 0.0), 3600.0) * 1000.0 / 17.0 * 0.1;
      if (w.model && !w.model->in_battle_)
        w.model->pose_with(gpu, "stand", static_cast<float>(t), true, std::nullopt,
                           placed(w.trail.pos, w.trail.facing));
    }
    if (!w.model || w.model->in_battle_) continue;
    // `gear` counts the hero as member 0, while mate_tints starts with the first companion: walker
    // 0 reads tint 0 but gear 1.
    const std::size_t member = k + 1;
    dress(*w.model, k < scene.mate_tints.size() ? scene.mate_tints[k] : std::nullopt,
          member < scene.gear.size() ? scene.gear[member] : std::pair<bool, std::optional<bool>>{});
    scene_dressed_ = true;
  }
}

// Example: 10 s with a phase of 5 gives 10 * 1000 / 17 * 0.4 + 5 = 240.3 ticks. The clock wraps
// each hour, and a non-finite time or phase gives 0.
float sparkle_ticks(double time, float phase) {
  const double t = std::fmod(time, 3600.0) * 1000.0 / 17.0 * 0.4 + phase;
  return std::isfinite(t) ? static_cast<float>(t) : 0.0F;
}

// Turns the model's +z side to the eye, first tilting it and then turning it about the upright
// axis. Example: for an eye 3 to the +x side and 4 above, across is 3, turn is 90 degrees and tilt
// about -53, which raises the face. An angle that is not finite is left out.
glm::mat4 sparkle_matrix(const glm::vec3& pos, const glm::vec3& eye, float scale) {
  const glm::vec3 d = eye - pos;
  const float across = std::hypot(d.x, d.z);
  const float turn = std::atan2(d.x, d.z);
  const float tilt = -std::atan2(d.y, across);
  glm::mat4 m = glm::translate(glm::mat4(1.0F), pos);
  if (std::isfinite(turn)) m = glm::rotate(m, turn, glm::vec3(0.0F, 1.0F, 0.0F));
  if (std::isfinite(tilt)) m = glm::rotate(m, tilt, glm::vec3(1.0F, 0.0F, 0.0F));
  return glm::scale(m, glm::vec3(std::isfinite(scale) ? scale : 1.0F));
}

// Runs at 30 animation frames a second: a step of 0.1 s adds 3 / LID_OPEN_FRAMES. The result stays
// within 0 and 1, and a broken lid value starts again from shut.
float lid_step(float lid, float dt) {
  if (!std::isfinite(dt) || dt < 0.0F) dt = 0.0F;
  if (!std::isfinite(lid) || lid < 0.0F) lid = 0.0F;
  return std::min(lid + dt * 30.0F / LID_OPEN_FRAMES, 1.0F);
}

// The last node is taken as the lid. A model with fewer than two nodes has no part that could move
// alone.
std::optional<std::size_t> lid_node(std::span<const formats::nitro::bmd0::Object> nodes) {
  if (nodes.size() < 2) return std::nullopt;
  return nodes.size() - 1;
}

std::vector<glm::mat4> chest_locals(std::span<const formats::nitro::bmd0::Object> nodes, float lid) {
  std::vector<glm::mat4> locals;
  locals.reserve(nodes.size());
  for (const auto& node : nodes) locals.push_back(node.local);
  if (const auto n = lid_node(nodes)) {
    // The turn is multiplied on the right, so the lid swings about its own origin and keeps its
    // place on the chest. A lid of 0.5 gives half of LID_OPEN_ANGLE, and chests without a lid node
    // keep their rest pose.
    const float angle = -LID_OPEN_ANGLE * std::clamp(lid, 0.0F, 1.0F);
    locals[*n] = locals[*n] * glm::rotate(glm::mat4(1.0F), angle, glm::vec3(1.0F, 0.0F, 0.0F));
  }
  return locals;
}

namespace {

// A roaming foe's motion rate: that of its model's "run" motion, else of its
// "stand" motion; none when it has neither.
std::optional<float> roamer_rate(const scene::Puppet& puppet) {
  // The order is a preference: "stand" counts only when there is no "run". The puppet's motions
  // must be present, as the pointer is not tested.
  for (const std::string_view name : {"run", "stand"})
    if (const auto it = puppet.motions->find(name); it != puppet.motions->end()) return it->second.speed;
  return std::nullopt;
}

}  // namespace

// Null stands for no roamers: both lists are then empty, and the update at the end takes last
// frame's foes away. Otherwise `roaming` is also written to, since the rate of each kind of
// monster is stored there once its model is known.
void FieldDrawing::pose_roamers(gfx::GpuDevice& gpu, gfx::Textures& textures, const Assets& assets,
                                map::Roaming* roaming) {
  std::vector<scene::ScenePose> poses;
  roam_block_vertices_.clear();
  if (roaming != nullptr) {
    scene::PuppetLoader loader{assets, gpu, textures, roam_cache_};
    const float characters = hero::hero_scale();
    for (const map::Roamer& r : roaming->roamers()) {
      const float scale = r.scale * characters;
      // Written as !(scale > 0) along with the finite tests, so zero, negative and non-finite
      // sizes all leave the roamer out before a model is asked for.
      if (!std::isfinite(scale) || !(scale > 0.0F) || !std::isfinite(r.facing) || !std::isfinite(r.frame)) continue;
      if (!std::isfinite(r.pos.x) || !std::isfinite(r.pos.y) || !std::isfinite(r.pos.z)) continue;
      std::string err;
      const battle::FoeModel* model = roam_models_.get(loader, r.monster, scale, trace_ ? &err : nullptr);
      if (!err.empty()) std::cerr << fmt::format("monstre errant {} : {}\n", r.monster, err);
      if (model == nullptr) {
        // Without its model the foe stands as a block of the foes' colour, fading as a model would.
        const auto& c = battle::FOE_COLOR;
        // Example: fading 0.25 and alpha 0.8 give an opacity of 0.75 * 0.8 = 0.6. The blocks of
        // all such foes gather in one vertex list and become a single mesh.
        battle::add_block(roam_block_vertices_, {r.pos.x, r.pos.y, r.pos.z},
                          {c[0], c[1], c[2], std::clamp((1.0F - r.fading) * r.alpha, 0.0F, 1.0F)});
        continue;
      }
      // The roamers' clocks run at the rate of the model's own motion.
      if (!roaming->rates.contains(r.monster))
        if (const auto rate = roamer_rate(*model->puppet)) roaming->rates.emplace(r.monster, *rate);
      // The choice depends on the roamer's speed in this frame, so a foe that stops changes to
      // "stand" at once.
      const std::string_view motion = r.speed > 0.0F ? "run" : "stand";
      glm::mat4 at = glm::translate(glm::mat4(1.0F), r.pos);
      at = glm::rotate(at, r.facing, glm::vec3(0.0F, 1.0F, 0.0F));
      at = glm::scale(at, glm::vec3(scale));
      scene::ScenePose pose{static_cast<std::int32_t>(r.id), model->puppet->posed(motion, r.frame, true, at)};
      // A roamer vanishing as it flees, or shown faint by the player who holds it, fades.
      battle::fade_groups(pose.groups, std::clamp((1.0F - r.fading) * r.alpha, 0.0F, 1.0F));
      poses.push_back(std::move(pose));
    }
  }
  roam_meshes_.update(gpu, poses);
  write_blocks(gpu, roam_blocks_, roam_blocks_made_, roam_block_vertices_);
}

// Takes the companions' spots from their trails, so it has to run after pose() to match where they
// stand.
void FieldDrawing::pose_transitions(gfx::GpuDevice& gpu, gfx::Textures& textures, const Assets& assets,
                                    const Field& field) {
  scene::PuppetLoader loader{assets, gpu, textures, transition_cache_};
  std::vector<EffectPlace> mates;
  mates.reserve(walkers_.size());
  for (const WalkerModel& w : walkers_) mates.push_back({w.trail.pos, w.trail.facing});
  std::string err;
  transition_fx_.pose(loader, field.travel, {field.place().position, field.place().facing}, mates,
                      trace_ ? &err : nullptr);
  if (!err.empty()) std::cerr << fmt::format("transition : {}\n", err);
}

std::optional<std::size_t> break_frame(std::size_t frames, double seconds) {
  if (!std::isfinite(seconds) || seconds < 0.0) seconds = 0.0;
  // With an animation of 4 frames, n runs from 0 to 3 and from 4 on there is no picture. A time
  // before the breaking shows frame 0. The comparison is made in double, so a very long time never
  // reaches the cast.
  const double n = std::floor(seconds * BREAK_FRAMES_PER_SECOND);
  if (n >= static_cast<double>(frames)) return std::nullopt;
  return static_cast<std::size_t>(n);
}

// Changes nothing itself, but the result points into this object and into `field`, and its
// closures capture both. It must be drawn before the next pose(), arrive() or map change.
draw::FieldDrawInput FieldDrawing::input(const Field& field, const Explore& explore, float w, float h) const {
  draw::FieldDrawInput in;
  const map::MapData& map = field.map();
  in.view = field_view(explore.camera, map, field.place().position, field.hero_height());
  in.lighting = &lighting_;
  in.fogs = &fogs_;
  in.fog_off = field.per_map().fog_off;
  in.clock = explore.clock.value;
  in.story_night = field.progress().story.night;
  in.outdoor = map.outdoor;
  in.time = explore.time;
  in.black = black_;
  in.white = white_;
  in.parts.reserve(map.parts.size());
  for (const map::GpuPart& part : map.parts) in.parts.push_back({{&part.mesh, part.tex, part.blend}, part.node});
  in.node_hidden = [&map](std::int64_t node) { return map::node_hidden(map, node); };
  if (!explore.mapfx.layers.empty()) in.mapfx = mapfx_.meshes();
  // A zoom hides the hero while it carries him off, and shows the companions
  // as he lands; a scene may hide him.
  in.hero_visible = hero_shown(field, explore) && !scene_hero_hidden_;
  // Assigned first and then appended to: with the order swapped, the express's meshes would
  // overwrite those of the transition effects.
  in.transitions = express_.meshes();
  transition_fx_.meshes().each([&](const gfx::Mesh& mesh, gfx::TexId tex, bool blend) {
    in.transitions.push_back({&mesh, tex, blend});
  });
  in.ship = ships_.ship();
  in.wake = ships_.wake();
  in.mates_shown = field.travel.mates_shown;
  if (const auto& r = field.per_map().recast) in.recast = static_cast<float>(r->elapsed);
  in.sleep = explore.talk.desk.sleep;
  if (const auto& flash = field.hazards.flash) in.hazard = draw::Hazard{flash->colour, flash->remaining};
  // The icon of an item just obtained, once its sheet has loaded.
  if (const auto& p = explore.pickup; p && p->state == Pickup::State::Loaded)
    in.pickup = draw::Pickup{p->icon.texture, p->icon.size, p->from, p->start, p->style};
  if (shadows_) in.shadows = [this](gfx::Frame& f, const gfx::Textures& t) { shadows_->draw(f, t); };
  if (hero_) {
    in.hero = [this](gfx::Frame& f, const gfx::Textures& t, std::array<bool, 2> hide) {
      hero_->draw_hiding(f, t, hide);
    };
  } else if (hero_block_.count > 0) {
    // The block has no parts to hide, so the two flags are ignored here.
    in.hero = [this](gfx::Frame& f, const gfx::Textures& t, std::array<bool, 2>) {
      f.meshes.push_back({&hero_block_, &t.get(white_), false});
    };
  }
  const auto& party = field.saved().party;
  for (std::size_t k = 0; k < walkers_.size() && k < party.size(); ++k) {
    const WalkerModel& walker = walkers_[k];
    draw::Walker out;
    out.position = walker.trail.pos;
    out.down = walker_down(party[k]);
    // The coffin's meshes exist only after pose() has run with this companion fallen. Both coffin
    // and model may be handed over, together with `down`.
    if (out.down && coffin_ && !walker.coffin.empty()) {
      draw::MeshList coffin;
      coffin.reserve(walker.coffin.size());
      for (const party::CoffinMesh& m : walker.coffin) coffin.push_back({&m.mesh, m.texture, m.blend});
      out.coffin = std::move(coffin);
    }
    if (walker.model) {
      // A plain pointer is copied into the closure, which outlives this loop; it stays good as
      // long as walkers_ is not resized.
      const hero::Hero* model = &*walker.model;
      out.draw = [model](gfx::Frame& f, const gfx::Textures& t) { model->draw(f, t, false); };
    }
    in.walkers.push_back(std::move(out));
  }
  if (follower_) in.companion = mesh_list(follower_->model);
  // One list per character, so that a scene hides characters by their index.
  in.npcs.reserve(cast_.size());
  for (const PropModel& c : cast_) {
    if (c.sprite && c.sprite->mesh() != nullptr)
      in.npcs.push_back(draw::MeshList{{c.sprite->mesh(), c.sprite->shown(), false}});
    else
      in.npcs.push_back(c.model ? mesh_list(*c.model) : draw::MeshList{});
  }
  const auto& treasures = field.per_map().treasures;
  for (std::size_t i = 0; i < treasures_.size() && i < treasures.size(); ++i) {
    // Flying shards take the place of the model and count as a pot for barrels too. Once the
    // animation is over, the test on broken_at below keeps the whole model from coming back.
    if (treasures_[i].shards_shown && treasures_[i].shards) {
      in.treasures.push_back({draw::TreasureKind::Pot, {{&*treasures_[i].shards, treasures_[i].shard_frame, false}}});
      continue;
    }
    if (!treasures_[i].model || treasures[i].broken_at) continue;
    using Type = map::treasure::Kind::Type;
    const Type type = treasures[i].spot.kind.type;
    const draw::TreasureKind kind = type == Type::Chest       ? draw::TreasureKind::Chest
                                    : type == Type::Furniture ? draw::TreasureKind::Furniture
                                                              : draw::TreasureKind::Pot;
    in.treasures.push_back({kind, mesh_list(*treasures_[i].model)});
  }

  for (std::size_t i = 0; i < sparkles_.size() && i < field.per_map().sparkles.size(); ++i) {
    if (!sparkles_[i].model) continue;
    for (const draw::MeshItem& m : mesh_list(*sparkles_[i].model)) in.sparkles.push_back(m);
  }

  roam_meshes_.each([&](const gfx::Mesh& mesh, gfx::TexId tex, bool blend) {
    in.roaming.push_back({&mesh, tex, blend});
  });
  // The blocks share one mesh, so a single faint foe makes the whole mesh blend; if all are
  // opaque, it is drawn without blending.
  if (roam_blocks_.count > 0) {
    const bool faint =
        std::ranges::any_of(roam_block_vertices_, [](const gfx::MeshVertex& v) { return v.color[3] < 1.0F; });
    in.roaming.push_back({&roam_blocks_, white_, faint});
  }

  // A followed treasure map's picture shows also where the area has no map of its own.
  const bool followed = field.grotto.treasure_view && field.grotto.treasure_view->second;
  if ((minimap_ || followed) && minimap_shown_) {
    topscreen::Input top;
    // May be null here: a followed treasure map opens the top screen even in an area without a
    // map.
    top.map = minimap_ ? &*minimap_ : nullptr;
    top.w = w;
    top.h = h;
    const config::MinimapCorner corner = app::minimap_corner();
    const app::TouchInsets pad = app::touch_insets();
    top.placement = {app::corner_left(corner), app::corner_top(corner), pad.shown(), pad.corner.x, pad.face_top};
    top.names = panel_names(field);
    top.values = panels_.values;
    top.panel_y = panels_.panel_y();
    top.texts = &top_texts_;
    top.place_name = place_name_;
    top.black = black_;
    top.white = white_;
    // The hero's dot, then one for each companion walking behind him.
    top.people = {field.place().position};
    for (const WalkerModel& w : walkers_) top.people.push_back(w.trail.pos);
    // The treasure marks point at the chests still shut.
    std::vector<topscreen::ChestView> chests;
    // Treasures of all kinds are passed on with a flag that tells chests from the rest, as well as
    // whether they are opened and blue.
    for (const FieldTreasure& t : field.per_map().treasures)
      chests.push_back({t.spot.pos, t.spot.kind.type == map::treasure::Kind::Type::Chest, t.opened, t.spot.kind.blue});
    top.chests = topscreen::marked_chests(field.per_map().treasure_marks, chests);
    const auto& global = field.progress().global;
    // The closure refers to the field's own flag set rather than copying it, so the field must
    // outlive the result.
    top.flag = [&global](std::int32_t f) { return global.contains(f); };
    top.marks = world_marks_of(field, explore);
    // Outside a grotto the followed treasure map's picture stands in for the area's map.
    if (field.grotto.treasure_view) top.treasure_view = field.grotto.treasure_view->second;
    in.top_screen = std::move(top);
  }
  return in;
}

// Draws from world_map_, not from the area's minimap, so it works on whatever map the hero is;
// without a world map it draws nothing.
void FieldDrawing::story_map(const Field& field, const Explore& explore, gfx::Sprites& sprites, gfx::Rect rect) const {
  if (!world_map_) return;
  const auto& global = field.progress().global;
  topscreen::draw_story_map(
      &*world_map_, sprites, rect, [&global](std::int32_t f) { return global.contains(f); },
      world_marks_of(field, explore));
}

std::array<double, 3> FieldDrawing::clear_color(const Field& field, bool battle) const {
  draw::ClearInput c;
  c.battle = battle;
  c.open_sky = field.per_map().sky;
  // Being in a grotto means that a run exists; neither the map's code nor its id is consulted.
  c.grotto = field.grotto.run.has_value();
  return draw::clear_color(c);
}

void FieldDrawing::sync_save_icon(gfx::GpuDevice& gpu, gfx::Textures& textures, const Assets& assets,
                                  const scene::Stage* stage, std::ostream& err) {
  // Nothing is read until a stage first asks for the icon, and once save_icon_ is set later calls
  // end here.
  if (save_icon_ || stage == nullptr || !stage->save_icon) return;
  // Set before the load, so a failure leaves an icon without an animation: it is not read again,
  // and save_icon_sprites() draws nothing.
  save_icon_.emplace();
  auto pen = gfx::load_cell_animation(assets, gpu, textures, SAVE_PEN);
  if (!pen || pen->animations.animations.size() < 2) {
    err << "plume de sauvegarde : data/ani/pen.pac illisible\n";
    return;
  }
  for (const auto& cell : pen->cells) {
    // A cell without a picture keeps an empty entry, because the animation's frames name their
    // cells by index.
    if (!cell) {
      save_icon_->cells.emplace_back();
      continue;
    }
    save_icon_->cells.push_back(
        topscreen::SaveIconCell{cell->texture,
                                {static_cast<float>(cell->anchor_x), static_cast<float>(cell->anchor_y)},
                                {static_cast<float>(cell->width), static_cast<float>(cell->height)}});
  }
  save_icon_->turning = std::move(pen->animations.animations[1]);
}

gfx::Sprites FieldDrawing::save_icon_sprites(float w, float h, const scene::Stage* stage, double time) const {
  if (stage == nullptr || !save_icon_ || !save_icon_->turning) return {};
  // The animation counts 60 ticks a second, so 1.5 s is tick 90. Negative times count as 0, and
  // the cap at the largest 32-bit value keeps the cast below in range.
  const double ticks = std::floor(std::max(time, 0.0) * 60.0);
  const auto tick = static_cast<std::uint32_t>(std::min(ticks, 4294967295.0));
  const formats::nitro::RnanFrame* f = formats::nitro::Rnan::frame_at(*save_icon_->turning, tick);
  if (f == nullptr) return {};
  const topscreen::SaveIconFrame frame{f->cell, f->translation[0], f->translation[1]};
  return topscreen::overlay_sprites(w, h, stage->save_icon, save_icon_->cells, frame);
}

// Compares each slot with what the stage wants and touches only those that differ: slot 0 is the
// stage's `image`, the other its `sub_image`. Without a stage both are emptied.
void FieldDrawing::sync_scene_layers(gfx::GpuDevice& gpu, gfx::Textures& textures, const Assets& assets,
                                     const scene::Stage* stage, std::ostream& err) {
  for (std::size_t k = 0; k < scene_layers_.size(); ++k) {
    const std::optional<std::string>* wanted = nullptr;
    if (stage != nullptr) wanted = k == 0 ? &stage->layers.image : &stage->layers.sub_image;
    std::optional<SceneLayer>& held = scene_layers_[k];
    const bool asked = wanted != nullptr && wanted->has_value();
    // Already right: the wanted picture is held, or none is wanted and none is held. Example:
    // holding a.pac while b.pac is wanted goes on, releases the first and loads the second.
    if (asked ? held && held->path == **wanted : !held) continue;
    if (held) {
      // The texture's id lives in the slot, so it is released before the slot is emptied.
      textures.release(gpu, std::span<const gfx::TexId>(&held->texture, 1));
      held.reset();
    }
    if (!asked) continue;
    const std::string& path = **wanted;
    const auto bytes = assets.read(path);
    // The slot stays empty after a failure here or in the decoding below, so the next call tries
    // the path again.
    if (!bytes) continue;
    auto picture = formats::pac::screen(*bytes, std::nullopt);
    if (!picture) {
      err << fmt::format("couche 2D {} : {}\n", path, picture.error().message());
      continue;
    }
    const gfx::TexId texture =
        textures.add(gpu, gfx::Image{picture->width, picture->height, std::move(picture->rgba)}, false);
    // The path is kept with the texture, as it is what the next call compares to tell whether the
    // picture is still the wanted one.
    held = SceneLayer{path, texture};
  }
}

}  // namespace lumo::field
