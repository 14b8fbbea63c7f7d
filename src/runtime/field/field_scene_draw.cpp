/*
 * Turns the field's state into the input for drawing one frame. What depends on the map is
 * replaced by arrive, what may change each frame is refreshed by prepare, and input, which has no
 * renderer at hand, only gathers the results. The order is therefore arrive after a map change,
 * then prepare, then input. The gathered input points into this object and into the field, so both
 * must stay in place and unchanged until it has been drawn.
 */
#include "runtime/field/field_scene_draw.hpp"

#include "runtime/app/screen_state.hpp"
#include "runtime/map/map_nodes.hpp"

namespace lumo::field {

namespace {

constexpr gfx::Rgb TEXT_WHITE{255, 255, 255};

}  // namespace

// The minimaps, lighting and fogs stay empty until the first arrive.
FieldDrawing::FieldDrawing(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures, const gfx::Font* font,
                           bool trace)
    : index_(minimap::index(assets)), trace_(trace), font_(font) {
  white_ = textures.white(gpu);
  black_ = textures.add(gpu, gfx::Image{1, 1, {0, 0, 0, 255}}, false);
  shadows_ = world::Shadows::load(gpu, assets, textures);
}

void FieldDrawing::arrive(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures, const Field& field) {
  const std::int32_t id = field.per_map().map_id;
  minimap_ = Minimap::load(gpu, assets, textures, pictures_, index_, id, trace_);
  // The sea's map is the same wherever the hero is, so one successful load serves for good; while
  // it is empty, the next arrival tries again.
  if (!world_map_) world_map_ = Minimap::load(gpu, assets, textures, pictures_, index_, minimap::OCEAN, trace_);
  lighting_ = world::Lighting::load(assets, field.map().code);
  fogs_ = world::fogs(assets, field.map().code);
}

// Both prepare and input take the names from here, so the textures made under each name are the
// ones the panels look up.
std::vector<std::string> panel_names(const Field& field) {
  std::vector<std::string> names{field.saved().hero_name};
  for (const auto& member : field.saved().party) names.push_back(member.name);
  return names;
}

void FieldDrawing::prepare(gfx::GpuDevice& gpu, gfx::Textures& textures, const Field& field) {
  if (shadows_) {
    const float r = shadows_->radius();
    const glm::vec3 hero = field.place().position;
    // The hero's spot is there even on a map without characters, and the characters share his
    // radius.
    std::vector<world::ShadowSpot> spots{{{hero.x, hero.y, hero.z}, r}};
    for (const auto& npc : field.per_map().cast.npcs) {
      if (npc.name) spots.push_back({{npc.position.x, npc.position.y, npc.position.z}, r});
    }
    shadows_->update(gpu, spots);
  }
  // Cleared before the early return, so a member who left, or a missing font or minimap, leaves no
  // old texture behind.
  top_texts_.clear();
  if (font_ == nullptr || !minimap_) return;
  const auto px = static_cast<std::uint32_t>(topscreen::TOP_TEXT_PX);
  for (const std::string& name : panel_names(field)) {
    // The name is the key: two members with the same name share one entry, and an empty name gets
    // none.
    if (!name.empty()) top_texts_[name] = textures.text(gpu, *font_, name, px, TEXT_WHITE);
  }
}

draw::FieldDrawInput FieldDrawing::input(const Field& field, const Explore& explore, float w, float h) const {
  draw::FieldDrawInput in;
  const map::MapData& map = field.map();
  in.view = field_view(explore.camera, map, field.place().position, field.hero_height());
  // Points at the members, which the next arrive overwrites.
  in.lighting = &lighting_;
  in.fogs = &fogs_;
  in.clock = explore.clock.value;
  in.story_night = field.progress().story.night;
  in.outdoor = map.outdoor;
  in.time = explore.time;
  in.black = black_;
  in.white = white_;
  in.parts.reserve(map.parts.size());
  for (const map::GpuPart& part : map.parts) in.parts.push_back({{&part.mesh, part.tex, part.blend}, part.node});
  // Holds a reference to the field's map, as the mesh pointers above do, so the input must not
  // outlive a map change.
  in.node_hidden = [&map](std::int64_t node) { return map::node_hidden(map, node); };
  if (shadows_) in.shadows = [this](gfx::Frame& f, const gfx::Textures& t) { shadows_->draw(f, t); };

  // Hiding the top screen only skips this block; the minimap stays loaded and can be shown again
  // without a load.
  if (minimap_ && minimap_shown_) {
    topscreen::Input top;
    top.map = &*minimap_;
    top.w = w;
    top.h = h;
    const config::MinimapCorner corner = app::minimap_corner();
    const app::TouchInsets pad = app::touch_insets();
    top.placement = {app::corner_left(corner), app::corner_top(corner), pad.shown(), pad.corner.x, pad.face_top};
    top.names = panel_names(field);
    top.texts = &top_texts_;
    top.black = black_;
    top.white = white_;
    top.people = {field.place().position};
    const auto& global = field.progress().global;
    // Asked later, while drawing, so it reads the flags as they are then and needs the field's
    // progress to be still alive.
    top.flag = [&global](std::int32_t f) { return global.contains(f); };
    topscreen::WorldInput world;
    world.map_id = field.per_map().map_id;
    world.place_sort = field.per_map().world_place.first;
    world.world_place = {field.per_map().world_place.second.first, field.per_map().world_place.second.second};
    world.position = field.place().position;
    // The first and third coordinates give the place on the flat map; the height is left out.
    world.ship = glm::vec2{field.saved().ship.place[0], field.saved().ship.place[2]};
    world.has_ship = global.contains(topscreen::HAS_SHIP);
    world.time = explore.time;
    top.marks = topscreen::world_marks(world);
    in.top_screen = std::move(top);
  }
  return in;
}

std::array<double, 3> FieldDrawing::clear_color(const Field& field) const {
  draw::ClearInput c;
  c.open_sky = field.per_map().sky;
  return draw::clear_color(c);
}

}  // namespace lumo::field
