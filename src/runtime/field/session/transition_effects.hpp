// The effect models of the transitions that own the field while they play:
// the beam of light of the express boarding, the light of a visit's journey,
// and the light of the zoom, the evacuation, the ceiling bump and the zoom's
// arrival. Each plays the first
// motion of its effect folder, posed at the hero's place and beside him at
// each companion shown, and is drawn with the field.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "runtime/field/game/zoom.hpp"
#include "runtime/scene/puppet.hpp"
#include "runtime/scene/scene_poses.hpp"

namespace lumo::field {

inline constexpr std::string_view BOARDING_EFFECT = "effect/ev999993400.chr";
inline constexpr std::string_view ZOOM_EFFECT = "effect/em1810.chr";
inline constexpr std::string_view EVAC_EFFECT = "effect/em1800.chr";
// The light of the journey to another player's world and back, and of the
// other players who travel, is the evacuation's.
inline constexpr std::string_view TRAVEL_EFFECT = EVAC_EFFECT;
// The boarding's beam appears with its flash, at this frame of 1/30 s.
inline constexpr float BOARDING_EFFECT_FROM = 50.0F;
// The arrival's light shows once the party lands, this many 1/60-second units in.
inline constexpr double ARRIVAL_EFFECT_FROM = 30.0;

// Which effect stands this frame and how far it has played, in frames of
// 1/30 s since it appeared; `hero_only` once the arrival has landed.
struct TransitionEffect {
  std::string_view folder;
  float frame = 0.0F;
  bool hero_only = false;
  friend bool operator==(const TransitionEffect&, const TransitionEffect&) = default;
};
// None while no transition runs, or before its effect appears.
std::optional<TransitionEffect> transition_effect(const zoom::Travel& travel);

// Where the party stands for the effect: a place and its facing.
struct EffectPlace {
  glm::vec3 at{0.0F};
  float facing = 0.0F;
};

class TransitionEffects {
 public:
  // Each frame: the effect of `travel` at the hero's place, then at each
  // companion's unless it stands at the hero's alone. A folder without a
  // model is said once on `err` when given and draws nothing.
  void pose(scene::PuppetLoader& loader, const zoom::Travel& travel, const EffectPlace& hero,
            std::span<const EffectPlace> mates, std::string* err = nullptr);
  const scene::SceneMeshes& meshes() const { return meshes_; }

 private:
  struct Loaded {
    std::shared_ptr<scene::Puppet> puppet;  // none when the folder has no model
    std::string motion;                     // the folder's first motion, played
  };
  // Each folder is read once, loaded or not.
  std::map<std::string, Loaded, std::less<>> loaded_;
  scene::SceneMeshes meshes_;
};

}  // namespace lumo::field
