// The shows' effects drawn on the battle's stage: each scene effect's model
// (its folder "effect/….chr", else the same under "bin/btarc.nsarc/")
// posed where the effect stands in the motion the show names, and its
// folder's particles, one emitter for each running effect. Models and
// particle files are read once per folder, loaded or not.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "runtime/assets.hpp"
#include "runtime/battle/flow/flow.hpp"
#include "runtime/gfx/device.hpp"
#include "runtime/gfx/frame.hpp"
#include "runtime/gfx/textures.hpp"
#include "runtime/scene/puppet.hpp"
#include "runtime/scene/scene_poses.hpp"
#include "runtime/world/particles.hpp"

namespace lumo::battle {

// The folder of a show's special model: its name when it names a ".chr"
// folder, else "chara/{name}.chr".
std::string special_model_folder(std::string_view name);
// The line LUMO_DEBUG_FX writes for a model effect posed at `time` (its
// motion's frame) where it stands: its vertex count, box and strongest alpha.
std::string effect_line(std::string_view name, std::string_view motion, float time, const Vec3& at,
                        std::span<const scene::Posed> groups);

// The folder an effect model is read from in second place: "effect/x.chr" → "bin/btarc.nsarc/x.chr".
std::optional<std::string> fallback_effect_folder(std::string_view name);

// The cut-in rig `rig` posed `ticks` into `motion`: its two first joints
// (the eye, then the point looked at) at the characters' `scale`; none for
// a rig with fewer than two joints or without the motion.
std::optional<Battle::CutRig> cut_rig_of(const scene::Puppet& rig, std::string_view model, std::string_view motion,
                                         float ticks, float scale);

class StageEffects {
 public:
  // Each frame before drawing, `dt` seconds after the last: the effects of
  // `battle` at their places moved by `origin` (fighters where `position`
  // puts them). An effect whose folder has neither model nor particles is
  // left out, and said once on the error output when the battle was built
  // with LUMO_DEBUG_BATTLE.
  void prepare(scene::PuppetLoader& loader, const Battle& battle, const Vec3& origin, const FighterPosition& position,
               float dt);
  void draw(gfx::Frame& frame, const gfx::Textures& textures) const;
  // After the battle: every effect goes.
  void clear();
  // The effects the battle's shows name that have neither model nor
  // particles, found since the last call: the battle plays its shows without them.
  std::vector<std::string> take_missing() { return std::exchange(missing_, {}); }
  // The battle's special model as a cut-in's rig, posed by the last
  // prepare: none without one, or for a model with fewer than two joints.
  const std::optional<Battle::CutRig>& cut_rig() const { return cut_rig_; }

  // Folders read so far, effects drawn with a model, and running emitters.
  std::size_t folders() const { return loaded_.size(); }
  std::size_t models_shown() const { return meshes_.shown(); }
  std::size_t emitters() const { return running_.size(); }

 private:
  struct Loaded {
    std::shared_ptr<scene::Puppet> puppet;
    std::optional<world::Emitter> particles;
  };
  struct Running {
    std::uint64_t serial = 0;
    world::Emitter emitter;
  };
  const Loaded& load(scene::PuppetLoader& loader, const std::string& name, bool tell);

  std::map<std::string, Loaded, std::less<>> loaded_;
  std::vector<std::string> missing_;
  std::optional<Battle::CutRig> cut_rig_;
  std::vector<Running> running_;
  scene::SceneMeshes meshes_;
};

}  // namespace lumo::battle
