/*
 * Chooses the light effect of the running transition and poses its puppet at the hero and, where
 * it applies, at his companions. `transition_effect` turns the travel's state into a folder and a
 * frame; `TransitionEffects::pose` loads that folder at first use, keeps the result, and passes
 * the poses to the meshes drawn with the field.
 */
#include "runtime/field/session/transition_effects.hpp"

#include <cmath>
#include <vector>

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>

#include "runtime/hero/hero.hpp"

namespace lumo::field {

namespace {

bool finite(const EffectPlace& p) {
  return std::isfinite(p.at.x) && std::isfinite(p.at.y) && std::isfinite(p.at.z) && std::isfinite(p.facing);
}

}  // namespace

std::optional<TransitionEffect> transition_effect(const zoom::Travel& travel) {
  // Boarding comes before teleporting, and teleporting before zooming, when more than one is set.
  if (travel.boarding) {
    const float t = travel.boarding->timeline.frames();
    // Written as a negated comparison so that a NaN time also gives no effect. Frame 50 of the
    // boarding is frame 0 of the beam.
    if (!(t >= BOARDING_EFFECT_FROM)) return std::nullopt;
    return TransitionEffect{BOARDING_EFFECT, t - BOARDING_EFFECT_FROM, false};
  }
  if (travel.teleporting) return TransitionEffect{TRAVEL_EFFECT, travel.teleporting->timeline.frames(), false};
  if (!travel.zooming) return std::nullopt;
  const zoom::Zoom& z = *travel.zooming;
  if (!std::isfinite(z.time)) return std::nullopt;
  // The zoom counts 1/60 s; its light plays at half that pace, in frames of 1/30 s.
  switch (z.kind) {
    case zoom::Kind::Evac: return TransitionEffect{EVAC_EFFECT, static_cast<float>(z.time / 2.0), false};
    case zoom::Kind::Leave:
    case zoom::Kind::Ceiling: return TransitionEffect{ZOOM_EFFECT, static_cast<float>(z.time / 2.0), false};
    case zoom::Kind::Arrival:
      // At 30 units nothing shows yet; at 60 the light is at frame (60 - 30) / 2 = 15.
      if (!(z.time > ARRIVAL_EFFECT_FROM)) return std::nullopt;
      return TransitionEffect{ZOOM_EFFECT, static_cast<float>((z.time - ARRIVAL_EFFECT_FROM) / 2.0), true};
  }
  return std::nullopt;
}

void TransitionEffects::pose(scene::PuppetLoader& loader, const zoom::Travel& travel, const EffectPlace& hero,
                             std::span<const EffectPlace> mates, std::string* err) {
  std::vector<scene::ScenePose> poses;
  if (const auto effect = transition_effect(travel)) {
    auto it = loaded_.find(effect->folder);
    if (it == loaded_.end()) {
      Loaded l{scene::Puppet::load(loader, effect->folder), {}};
      if (!l.puppet && err != nullptr) *err = fmt::format("effet {} introuvable", effect->folder);
      if (l.puppet)
        if (const auto names = l.puppet->motion_names(); !names.empty()) l.motion = names.front();
      // A failed load is stored as well, which is why the error is written only once per folder.
      it = loaded_.emplace(std::string(effect->folder), std::move(l)).first;
    }
    if (const scene::Puppet* puppet = it->second.puppet.get()) {
      const std::string& motion = it->second.motion;
      const float scale = hero::hero_scale();
      std::vector<EffectPlace> places{hero};
      if (!effect->hero_only) places.insert(places.end(), mates.begin(), mates.end());
      std::int32_t id = 0;
      for (const EffectPlace& p : places) {
        // Skipped places use up no id, so the ids stay consecutive from 0.
        if (!finite(p)) continue;
        glm::mat4 at = glm::translate(glm::mat4(1.0F), p.at);
        at = glm::rotate(at, p.facing, glm::vec3(0.0F, 1.0F, 0.0F));
        at = glm::scale(at, glm::vec3(scale));
        poses.push_back(scene::ScenePose{id++, puppet->posed(motion, effect->frame, false, at)});
      }
    }
  }
  // Called with an empty list too, so the meshes are told when no effect stands any more.
  meshes_.update(loader.gpu, poses);
}

}  // namespace lumo::field
