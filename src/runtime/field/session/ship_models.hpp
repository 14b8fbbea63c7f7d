// The vehicles on the field. The ship: its model lying at its mooring or
// sailing under the hero on the sea, and the wake it leaves at sea, a trail under the hull and
// the ripples it drops while it moves, which fade out where they were left.
// The flying express over the sky map.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>

#include "runtime/assets.hpp"
#include "runtime/field/draw/field_draw.hpp"
#include "runtime/field/game/landing.hpp"
#include "runtime/field/ship.hpp"
#include "runtime/field/walk/sailing.hpp"
#include "runtime/field/walk/sky.hpp"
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

// The flying express on the sky map: the engine and its two cars, each
// bobbing over its shadow on the ground below.
inline constexpr std::string_view ENGINE_MODEL_DIR = "data/chara_sub/s203.chr";
inline constexpr std::string_view CAR_MODEL_DIR = "data/chara_sub/s204.chr";
inline constexpr std::string_view ENGINE_SHADOW_DIR = "data/chara_sub/s203s.chr";
inline constexpr std::string_view CAR_SHADOW_DIR = "data/chara_sub/s204s.chr";
inline constexpr float EXPRESS_SCALE = 3.0F / 64.0F;
inline constexpr float EXPRESS_SHADOW_SCALE = 75.0F / 2048.0F;
// The shadows lie on the ground found from this height down.
inline constexpr float EXPRESS_GROUND_FROM = 10.0F;
// The shadows' opacity over ground the express may land on, and elsewhere.
inline constexpr float EXPRESS_SHADOW_LANDING = 20.0F / 31.0F;
inline constexpr float EXPRESS_SHADOW_ALPHA = 12.0F / 31.0F;
// The express's shadow: the higher of the ground and water heights under
// (x, z), searched from EXPRESS_GROUND_FROM; none where neither has one.
std::optional<float> shadow_height(const map::MapData& map, float x, float z);

class ExpressModels {
 public:
  // Each frame while the field flies: the models, read at the first flight,
  // posed where the flight's bodies are; nothing otherwise.
  void pose(gfx::GpuDevice& gpu, gfx::Textures& textures, const Assets& assets, const Field& field,
            const std::optional<sky::Flight>& flight, double time);
  draw::MeshList meshes() const;

 private:
  bool tried_ = false;
  bool shown_ = false;
  // The engine, the two cars, then their shadows in the same order.
  std::array<std::optional<hero::Hero>, 6> bodies_;
  std::array<bool, 6> posed_{};
};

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
