// What the field draws of a running scene between two steps: the scene's
// models posed where their actors are shown, as mesh groups in world space,
// and the poses of the party members the scene plays, which the field poses
// on its own models. `SceneMeshes` keeps the GPU meshes of the posed groups
// from frame to frame and hands them to a frame.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <glm/mat4x4.hpp>

#include "runtime/event/motion.hpp"
#include "runtime/gfx/device.hpp"
#include "runtime/gfx/frame.hpp"
#include "runtime/gfx/textures.hpp"
#include "runtime/scene/puppet.hpp"
#include "runtime/scene/stage.hpp"

namespace lumo::scene {

// Moves longer than this between two steps are jumps: shown at once.
inline constexpr float JUMP = 4.0F;

// One scene model as shown: its actor number and its posed, tinted groups.
struct ScenePose {
  std::int32_t actor = 0;
  std::vector<Posed> groups;
};

// Where an actor is shown at `alpha` of the step (0 the previous step, 1 the
// current): its world matrix and animation frame; `scale` is the
// characters' scale.
struct Shown {
  glm::mat4 transform{1.0F};
  double frame = 0.0;
};
Shown shown(const Actor& actor, float scale, float alpha);

// The scene's visible, placed models, posed in actor order.
std::vector<ScenePose> pose_actors(const Stage& stage, float scale, float alpha);

// The scene's visible, placed sprites as quads turned to `eye`, each showing
// the frame of its facing and gait as the map's villagers do.
std::vector<ScenePose> pose_sprites(const Stage& stage, glm::vec3 eye, float alpha);

// The pose of the party member the scene plays: the hero (no index) or
// recruited companion k; none when the scene does not play it.
std::optional<lumo::event::PartyPose> party_pose(const Stage& stage, std::optional<std::int32_t> mate, float alpha);

// The actors' particle effects for this frame: each visible, placed actor
// that carries one places it where the actor is shown (without its scale),
// advances it by `dt` seconds and rebuilds its quads.
void step_particles(Stage& stage, float scale, float alpha, float dt, gfx::GpuDevice& gpu);
// The particles of the visible, placed actors, into the frame.
void append_particles(const Stage& stage, gfx::Frame& frame, const gfx::Textures& textures);

// The meshes of the posed groups, reused from frame to frame.
class SceneMeshes {
 public:
  // Writes the groups into the meshes, adding meshes as needed.
  void update(gfx::GpuDevice& gpu, const std::vector<ScenePose>& poses);
  // The meshes written by the last update, into the frame.
  void append(gfx::Frame& frame, const gfx::Textures& textures) const;
  std::size_t shown() const { return shown_.size(); }
  std::size_t meshes() const { return meshes_.size(); }
  // Each mesh written by the last update, with its texture and blend flag.
  template <typename F>
  void each(F&& f) const {
    for (const Shown& s : shown_) f(meshes_[s.mesh], s.texture, s.blend);
  }

 private:
  struct Shown {
    std::size_t mesh = 0;
    gfx::TexId texture = 0;
    bool blend = false;
  };
  std::vector<gfx::Mesh> meshes_;
  std::vector<Shown> shown_;
};

}  // namespace lumo::scene
