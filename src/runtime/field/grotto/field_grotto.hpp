// The grotto run in the running field: digging at the followed map's spot,
// the floors entered whole or not at all, the roaming monsters of a floor,
// the boss and the mimics fought through the field's battles, the conquest
// of the map, leaving by the Evac bell or spell, and outside a run the
// marker at the spot.
//
// The run's rules live with the grottoes (`grotto::dig`, `load_grotto_floor`,
// ...); this module answers what they ask of the field.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string_view>

#include <glm/vec3.hpp>

#include "core/error.hpp"
#include "runtime/field/encounter/encounters.hpp"
#include "runtime/field/game/field.hpp"
#include "runtime/field/walk/field_frame.hpp"
#include "runtime/grotto/grotto_map.hpp"
#include "runtime/grotto/grotto_run.hpp"
#include "runtime/map/map_load.hpp"
#include "runtime/scene/puppet.hpp"
#include "runtime/scene/scene_poses.hpp"

namespace lumo::field {

// What a run needs of the renderer: the boss floor's map file, the generated
// floors, the boss's and the marker's models and the spot's picture.
class GrottoModels {
 public:
  virtual ~GrottoModels() = default;
  virtual core::Result<map::MapData> load_map(const Assets& assets, std::string_view code, float cell) = 0;
  virtual core::Result<grotto::GrottoMap> build_floor(const Assets& assets, const grotto::GrottoInfo& info,
                                                      std::uint8_t floor) = 0;
  // A floor or map that is left, or that was never entered, gives back what
  // it holds on the renderer.
  virtual void release_map(map::MapData& map) = 0;
  // The boss's model of monster kind `monster`; false when it has none.
  virtual bool load_boss(const Assets& assets, std::uint16_t monster) = 0;
  // Poses the boss, or the marker, at `time` seconds of field time.
  virtual void pose_boss(glm::vec3 pos, float yaw, double time) = 0;
  virtual void pose_marker(const Assets& assets, glm::vec3 pos, double time) = 0;
  virtual void hide() = 0;
  virtual std::optional<gfx::TexId> picture(const Assets& assets, std::string_view path) = 0;
};

// The models on a renderer: maps through the field's texture cache, the
// boss and the marker posed into meshes reused from frame to frame.
class GpuGrottoModels final : public GrottoModels {
 public:
  GpuGrottoModels(gfx::GpuDevice& gpu, gfx::Textures& textures, map::MapTextures& cache, map::ModelSource& models);
  // The renderer of the running frame.
  void lend(gfx::GpuDevice& gpu, gfx::Textures& textures) {
    gpu_ = &gpu;
    textures_ = &textures;
  }

  core::Result<map::MapData> load_map(const Assets& assets, std::string_view code, float cell) override;
  core::Result<grotto::GrottoMap> build_floor(const Assets& assets, const grotto::GrottoInfo& info,
                                              std::uint8_t floor) override;
  void release_map(map::MapData& map) override;
  bool load_boss(const Assets& assets, std::uint16_t monster) override;
  void pose_boss(glm::vec3 pos, float yaw, double time) override;
  void pose_marker(const Assets& assets, glm::vec3 pos, double time) override;
  void hide() override;
  std::optional<gfx::TexId> picture(const Assets& assets, std::string_view path) override;

  // The marker's or the boss's meshes posed last, into the frame.
  void append(gfx::Frame& frame, const gfx::Textures& textures) const { meshes_.append(frame, textures); }
  std::size_t shown() const { return meshes_.shown(); }

 private:
  void show(const scene::Puppet& puppet, const glm::mat4& transform, double time);

  gfx::GpuDevice* gpu_;
  gfx::Textures* textures_;
  map::MapTextures* cache_;
  map::ModelSource* models_;
  scene::PuppetCache puppets_;
  std::shared_ptr<scene::Puppet> boss_;
  std::shared_ptr<scene::Puppet> marker_;
  bool marker_tried_ = false;
  scene::SceneMeshes meshes_;
};

// The grotto steps of free exploration over a field and its battles.
class FieldGrotto final : public GrottoStep {
 public:
  FieldGrotto(Encounters& enc, BattleMaker& maker, GrottoModels& models, std::ostream& err)
      : enc_(enc), maker_(maker), models_(models), err_(err) {}

  bool notice(Field& field, Explore& explore, float dt) override;
  bool run(Field& field) override;
  bool chest(Field& field) override;
  bool dig(Field& field) override;
  void pose(Field& field) override;

  // The field's pending warp, when it leads to the run's next floor: the
  // floor is entered here, whole or not at all. A floor that cannot be
  // entered leaves the field as it was and says why on the error output.
  enum class Floor : std::uint8_t { NotAFloor, Failed, Entered };
  Floor enter_floor(Field& field, Explore& explore);
  // After a battle: the run keeps a boss battle's answer to its legendary
  // question; a won boss ends the run (back to the surface); a boss fled
  // from or not beaten waits until the hero has stepped away.
  void battle_over(Field& field, std::optional<bool> legend_end);
  // The Evac bell or spell inside a grotto: back to where the run started.
  static bool leave(Field& field);

  // The field time the models are posed at.
  double time = 0.0;

 private:
  Encounters& enc_;
  BattleMaker& maker_;
  GrottoModels& models_;
  std::ostream& err_;
};

// The text of the notice of a grotto found.
inline constexpr std::uint32_t GROTTO_FOUND_TEXT = 63;
// The dig notice: the map becomes discovered at DIG_FOUND seconds, and the
// notice ends at DIG_END with its text.
inline constexpr float DIG_FOUND = 0.25F;
inline constexpr float DIG_END = 61.0F / 60.0F;

// A boss beaten (`boss_won`): its map conquered with the hero's name, its drops drawn
// (maps into the list, other items into the bag) and the grotto counted.
void conquer_run_map(Field& field);

}  // namespace lumo::field
