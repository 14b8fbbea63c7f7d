/*
 * Poses the ship, its wake and the flying express once a frame, then lists their meshes for
 * drawing. Each `pose` begins by clearing its shown flags, reads the models it lacks, and sets the
 * flags again only for what it placed. The const getters read nothing but that state, so they
 * belong after `pose` in the same frame. Their lists point into the models and mesh vectors held
 * here, so a list must not be kept across a later `pose`.
 */
#include "runtime/field/session/ship_models.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>

#include "runtime/field/game/arrival_rules.hpp"
#include "runtime/field/game/field.hpp"
#include "runtime/field/walk/sky_flight.hpp"

namespace lumo::field {
namespace {

// The trail's and the ripples' motion.
constexpr std::string_view WAKE_MOTION = "0";

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The scale acts first, then the turn about the vertical axis in radians, then the move, so
// `place` itself is neither scaled nor turned.
glm::mat4 at(Vec3 place, float facing, float scale) {
  glm::mat4 m = glm::translate(glm::mat4(1.0F), place);
  m = glm::rotate(m, facing, {0.0F, 1.0F, 0.0F});
  return glm::scale(m, glm::vec3(scale));
}

// A fixed model of the folder `dir` ("…/{name}.chr"); none when it does not load.
std::optional<hero::Hero> folder_model(gfx::GpuDevice& gpu, gfx::Textures& textures, const Assets& assets,
                                       std::string_view dir) {
  // "data/chara_sub/s201.chr" gives "s201". Without a slash, npos + 1 wraps to 0 and the whole
  // string is the name.
  std::string_view name = dir.substr(dir.find_last_of('/') + 1);
  if (name.ends_with(".chr")) name.remove_suffix(4);
  auto model = hero::Hero::fixed(gpu, assets, textures, std::string(dir), name);
  if (!model) return std::nullopt;
  return std::move(*model);
}

// The length of a model's motion, in ticks; 0 when it has none.
float motion_length(const hero::Hero& model, std::string_view name) {
  if (!model.motions()) return 0.0F;
  const auto m = event::find_motion(*model.motions(), name);
  return m ? m->duration() : 0.0F;
}

// The entries hold the addresses of the model's own meshes, so the model must outlive the list.
void append(draw::MeshList& out, const hero::Hero& model) {
  for (const hero::GpuPart& p : model.gpu_) out.push_back({&p.mesh, p.texture, p.blend});
}

}  // namespace

std::optional<ShipPose> ship_pose(const Ship& ship, std::int32_t map_id, const map::MapData& map, Vec3 hero) {
  if (ship.at_sea) {
    // A NaN or infinite value would spoil the whole matrix, so the ship is left out instead.
    if (map_id != OCEAN || !finite(hero) || !std::isfinite(ship.facing)) return std::nullopt;
    return ShipPose{at(hero, ship.facing, SHIP_SCALE_AT_SEA), hero, ship.facing};
  }
  if (ship.map != map_id || map_id == sailing::QUAY_MAP) return std::nullopt;
  // The first mooring with the ship's number decides; if its values are not finite, no later one
  // is looked at.
  for (const map::Mooring& m : map.moorings) {
    if (m.number != ship.mooring) continue;
    if (!finite(m.zone.center) || !std::isfinite(m.ship_facing)) return std::nullopt;
    return ShipPose{at(m.zone.center, m.ship_facing, SHIP_SCALE_MOORED), m.zone.center, m.ship_facing};
  }
  return std::nullopt;
}

void ShipModels::pose(gfx::GpuDevice& gpu, gfx::Textures& textures, const Assets& assets, const Field& field,
                      double time, float dt) {
  // Cleared before any early return, so a frame that places nothing also draws nothing from the
  // frame before.
  ship_shown_ = false;
  wake_shown_ = false;
  // The flag is set before the load, so a model that fails is not read from disk again each frame.
  if (!ship_tried_ && field.progress().global.contains(HAS_SHIP)) {
    ship_tried_ = true;
    ship_ = folder_model(gpu, textures, assets, SHIP_MODEL_DIR);
  }
  if (!ship_) return;
  const Ship& ship = field.saved().ship;
  const auto pose = ship_pose(ship, field.per_map().map_id, field.map(), field.place().position);
  if (!pose) return;
  // Motion time runs at 30 units a second: 2 s gives 60. The wrap is done in double before
  // narrowing, because below 1.0e6 a float still resolves 1/16 of a unit; it comes round after
  // about 9.3 hours.
  const float t = std::isfinite(time) ? static_cast<float>(std::fmod(time * 30.0, 1.0e6)) : 0.0F;
  ship_->pose(gpu, "stand", t, true, pose->transform);
  ship_shown_ = true;
  if (ship.at_sea && field.per_map().map_id == OCEAN) pose_wake(gpu, textures, assets, field, *pose, time, dt);
}

void ShipModels::pose_wake(gfx::GpuDevice& gpu, gfx::Textures& textures, const Assets& assets, const Field& field,
                           const ShipPose& ship, double time, float dt) {
  const bool liner = field.started_scene() == LINER_SCENE;
  // The empty optional differs from both true and false, so the first call at sea loads too. The
  // kind is stored before the read, so a missing folder is not tried again until the kind changes.
  if (wake_liner_ != liner) {
    wake_liner_ = liner;
    trail_.reset();
    ripple_.reset();
    ripples_ = sailing::Ripples{};
    const std::string_view kind = liner ? "liner" : "ship";
    const std::string folder = fmt::format("data/effect/ev99_{}.gp1", kind);
    if (assets.is_dir(folder)) {
      trail_ =
          folder_model(gpu, textures, assets, fmt::format("{}/{}.chr", folder, liner ? "ev999993200" : "ev999993100"));
      ripple_ =
          folder_model(gpu, textures, assets, fmt::format("{}/{}.chr", folder, liner ? "ev999993210" : "ev999993110"));
    }
  }
  if (ripple_) {
    // Stepped before the geometry is built, so the loop below reads this frame's list.
    ripples_.step(dt, ripple_->motion_speed(WAKE_MOTION), motion_length(*ripple_, WAKE_MOTION), field.saved().ship,
                  ship.place);
    // Every ripple's parts, one mesh per part of the model.
    std::vector<std::vector<gfx::MeshVertex>> parts(ripple_->gpu_.size());
    for (const sailing::Ripple& r : ripples_.list) {
      // Each ripple is built at its own place, heading and age, not at the ship's, then merged by
      // part: three ripples of a two-part model fill two meshes with three copies each.
      auto geometry = ripple_->build(WAKE_MOTION, r.age, false, std::nullopt, at(r.place, r.heading, RIPPLE_SCALE));
      // The loop below indexes the geometry by `parts`, so a differing part count would read past
      // its end.
      if (!geometry || geometry->size() != parts.size()) continue;
      for (std::size_t k = 0; k < parts.size(); ++k)
        parts[k].insert(parts[k].end(), (*geometry)[k].vertices.begin(), (*geometry)[k].vertices.end());
    }
    for (std::size_t k = 0; k < parts.size(); ++k) {
      if (k < ripple_meshes_.size()) {
        gpu.update_mesh(ripple_meshes_[k], parts[k]);
      } else {
        ripple_meshes_.push_back(gpu.faced_mesh(parts[k], ripple_->gpu_[k].mesh.faces));
      }
    }
  }
  if (trail_) {
    const float t = std::isfinite(time) ? static_cast<float>(std::fmod(time * 30.0, 1.0e6)) : 0.0F;
    trail_->pose(gpu, WAKE_MOTION, t, true, ship.transform);
  }
  wake_shown_ = true;
}

std::optional<float> shadow_height(const map::MapData& map, float x, float z) {
  const auto ground = map.ground.height(x, z, EXPRESS_GROUND_FROM);
  const auto water = map.water.height(x, z, EXPRESS_GROUND_FROM);
  // Ground at 1.5 and water at 2.0 give 2.0. With only one of them that one is returned, and with
  // neither the result is empty.
  if (ground && water) return std::max(*ground, *water);
  return ground ? ground : water;
}

void ExpressModels::pose(gfx::GpuDevice& gpu, gfx::Textures& textures, const Assets& assets, const Field& field,
                         const std::optional<sky::Flight>& flight, double time) {
  shown_ = false;
  if (!flight) return;
  if (!tried_) {
    tried_ = true;
    // The order matters: body k has its shadow at k + 3. The car folders appear twice because each
    // car is posed separately and needs its own model.
    const std::array<std::string_view, 6> dirs{ENGINE_MODEL_DIR,  CAR_MODEL_DIR,  CAR_MODEL_DIR,
                                               ENGINE_SHADOW_DIR, CAR_SHADOW_DIR, CAR_SHADOW_DIR};
    for (std::size_t k = 0; k < dirs.size(); ++k) bodies_[k] = folder_model(gpu, textures, assets, dirs[k]);
  }
  const float t = std::isfinite(time) ? static_cast<float>(std::fmod(time * 30.0, 1.0e6)) : 0.0F;
  const std::array<sky::Body, 3> bodies{sky::Body{flight->pos, flight->heading}, flight->cars[0], flight->cars[1]};
  // Judged once under the engine, so all three shadows share one opacity.
  const float alpha = landing_below(field, flight->pos) ? EXPRESS_SHADOW_LANDING : EXPRESS_SHADOW_ALPHA;
  // A body skipped below must not be drawn with an earlier frame's pose.
  posed_.fill(false);
  for (std::size_t k = 0; k < bodies.size(); ++k) {
    const Vec3 place = bodies[k].place;
    if (!finite(place) || !std::isfinite(bodies[k].heading)) continue;
    if (auto& body = bodies_[k]) {
      // The bob lifts only the body; its shadow takes the unlifted x and z and the surface's
      // height.
      body->pose(gpu, "stand", t, true, at(place + Vec3{0.0F, flight->bob, 0.0F}, bodies[k].heading, EXPRESS_SCALE));
      posed_[k] = true;
    }
    // The shadow lies on the ground below, when there is one.
    auto& shadow = bodies_[k + 3];
    if (!shadow) continue;
    const auto height = shadow_height(field.map(), place.x, place.z);
    // Over a spot with neither ground nor water the body is still drawn, without a shadow.
    if (!height) continue;
    shadow->alpha_ = alpha;
    shadow->pose(gpu, "stand", t, true, at({place.x, *height, place.z}, bodies[k].heading, EXPRESS_SHADOW_SCALE));
    posed_[k + 3] = true;
  }
  shown_ = true;
}

draw::MeshList ExpressModels::meshes() const {
  draw::MeshList out;
  if (!shown_) return out;
  for (std::size_t k = 0; k < bodies_.size(); ++k) {
    if (!posed_[k] || !bodies_[k]) continue;
    // Marks where this body's parts begin in the list, so that blending is forced on a shadow's
    // parts alone.
    const std::size_t first = out.size();
    append(out, *bodies_[k]);
    // The shadows are see-through.
    if (k >= 3)
      for (std::size_t i = first; i < out.size(); ++i) out[i].blend = true;
  }
  return out;
}

draw::MeshList ShipModels::ship() const {
  draw::MeshList out;
  if (ship_shown_ && ship_) append(out, *ship_);
  return out;
}

draw::MeshList ShipModels::wake() const {
  draw::MeshList out;
  if (!wake_shown_) return out;
  if (trail_) append(out, *trail_);
  // Buffer k goes with the texture and blend of the model's part k, up to the shorter of the two.
  if (ripple_ && !ripples_.list.empty())
    for (std::size_t k = 0; k < ripple_meshes_.size() && k < ripple_->gpu_.size(); ++k)
      out.push_back({&ripple_meshes_[k], ripple_->gpu_[k].texture, ripple_->gpu_[k].blend});
  return out;
}

}  // namespace lumo::field
