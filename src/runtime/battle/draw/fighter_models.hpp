// The fighters' models on the battle's stage: the foes' monster models,
// loaded once per species and shared by the foes of a species, their
// standing height, and the arithmetic of posing a fighter where it stands in
// its motion (the matrices, the motion's frame, the foes' fading).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>

#include "core/error.hpp"
#include "runtime/assets.hpp"
#include "runtime/battle/flow/camera.hpp"
#include "runtime/battle/flow/show.hpp"
#include "runtime/scene/puppet.hpp"

namespace lumo::battle {

// A monster's posed height never goes below this; a model with no vertex stands this high.
inline constexpr float MIN_FOE_HEIGHT = 0.3F;
inline constexpr float EMPTY_FOE_HEIGHT = 1.0F;
// The slowest a motion plays, in animation frames per tick: a speed of 0
// would hold a motion for ever.
inline constexpr float MIN_MOTION_SPEED = 0.01F;
// A motion a model lacks plays at this speed.
inline constexpr float DEFAULT_MOTION_SPEED = 0.25F;

struct FoeModel {
  std::shared_ptr<const scene::Puppet> puppet;
  float height = EMPTY_FOE_HEIGHT;  // posed in "stand" at time 0 at the characters' scale
};

// The vertical extent of the posed groups, at least MIN_FOE_HEIGHT;
// EMPTY_FOE_HEIGHT when they hold no vertex.
float posed_height(std::span<const scene::Posed> groups);

// The monster model of `model_name` ("enemy/<name>.mon") and its height at
// `scale`; "modèle {} introuvable" when it does not load.
core::Result<FoeModel> load_foe_model(scene::PuppetLoader& loader, std::string_view model_name, float scale);

// Whether the monster model of `model_name` ("enemy/<name>.mon") reads, as
// the stage will load it: "modèle {} introuvable" when it does not.
core::Result<void> check_foe_model(const Assets& assets, std::string_view model_name);

// The foes' models by species, each loaded once whether it loads or not.
class FoeModels {
 public:
  // The species' model; none when it does not load (said once on `err` when given).
  const FoeModel* get(scene::PuppetLoader& loader, std::uint32_t species, float scale, std::string* err = nullptr);
  std::size_t loaded() const { return models_.size(); }

 private:
  std::map<std::uint32_t, std::optional<FoeModel>> models_;
};

// The animation frame `ticks` into a motion of `speed` frames per tick
// (speed at least MIN_MOTION_SPEED; 0 for a time that is not finite).
float motion_frame(float ticks, float speed);

// Where a foe stands: a uniform scale, then the place; foes never turn.
glm::mat4 foe_matrix(const Vec3& place, float scale);
// Where a member of the party stands and faces: scale, turn about the vertical, place.
glm::mat4 party_matrix(const Vec3& place, float facing, float scale);

// Every vertex's alpha multiplied by `fade` (0..1; not finite counts as 1);
// true when the groups are to be drawn blended.
bool fade_groups(std::span<scene::Posed> groups, float fade);

}  // namespace lumo::battle
