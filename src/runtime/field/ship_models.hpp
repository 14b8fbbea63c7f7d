// The ship on the field: its model lying at its mooring or sailing under the
// hero on the sea, and the wake it leaves at sea, a trail under the hull and
// the ripples it drops while it moves, which fade out where they were left.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>

#include "runtime/assets.hpp"
#include "runtime/field/field_draw.hpp"
#include "runtime/field/landing.hpp"
#include "runtime/field/sailing.hpp"
#include "runtime/field/ship.hpp"
#include "runtime/gfx/device.hpp"
#include "runtime/gfx/textures.hpp"
#include "runtime/hero/hero.hpp"
#include "runtime/map/map_data.hpp"

namespace lumo::field {

class Field;

inline constexpr std::string_view SHIP_MODEL_DIR = "data/chara_sub/s201.chr";
inline constexpr float SHIP_SCALE_AT_SEA = 0xA0 / 4096.0F;
inline constexpr float SHIP_SCALE_MOORED = 0x180 / 4096.0F;
inline constexpr float RIPPLE_SCALE = 0x19 / 512.0F;

// Where the ship is drawn on map `map_id`: at sea on the ocean under the hero
// with its heading; moored at its mooring's zone with the mooring's heading
// on its own map (but the quay's); none elsewhere.
struct ShipPose {
  glm::mat4 transform{1.0F};
  Vec3 place{0.0F};
  float facing = 0.0F;
};
std::optional<ShipPose> ship_pose(const Ship& ship, std::int32_t map_id, const map::MapData& map, Vec3 hero);

class ShipModels {
 public:
  // Each frame: the ship's model, read once the party owns the ship, posed
  // where it lies; on the sea its wake of the kind of the arrival (the
  // liner's after the liner scene), read when that kind changes.
  void pose(gfx::GpuDevice& gpu, gfx::Textures& textures, const Assets& assets, const Field& field, double time,
            float dt);
  draw::MeshList ship() const;
  draw::MeshList wake() const;
  const sailing::Ripples& ripples() const { return ripples_; }

 private:
  void pose_wake(gfx::GpuDevice& gpu, gfx::Textures& textures, const Assets& assets, const Field& field,
                 const ShipPose& ship, double time, float dt);

  std::optional<hero::Hero> ship_;
  bool ship_tried_ = false;
  bool ship_shown_ = false;
  // The wake's models and the kind they were read for.
  std::optional<bool> wake_liner_;
  std::optional<hero::Hero> trail_;
  std::optional<hero::Hero> ripple_;
  bool wake_shown_ = false;
  sailing::Ripples ripples_;
  // The ripples, one mesh per part of the ripple's model holding them all.
  std::vector<gfx::Mesh> ripple_meshes_;
};

}  // namespace lumo::field
