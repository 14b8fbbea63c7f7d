// What the field draws of a running scene between two steps: the scene's
// models posed where their actors are shown, as mesh groups in world space,
// and the poses of the party members the scene plays, which the field poses
// on its own models. `SceneMeshes` keeps the GPU meshes of the posed groups
// from frame to frame and hands them to a frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

// The scene's camera shown at `alpha` of the step: between the previous and
// the current step unless the eye or the target jumped by 3.0 or more (a
// cut), the shake added.
struct SceneCamera {
  glm::vec3 eye{0.0F};
  glm::vec3 target{0.0F};
  float fov = 30.0F;
};
SceneCamera scene_camera(const Stage& stage, float alpha);

// The actor's world matrix at the current step: the matrix its carrier's
// bone imposes when it is attached, else its place, turn and scale.
glm::mat4 transform(const Actor& actor, float scale);
// The world matrix of a bone of the actor at the current step: the hero's
// from the field (`world.hero_bone`), a model's posed at its current frame
// with its fade; none for other bodies and for a bone the body lacks.
std::optional<glm::mat4> bone_matrix(const Actor& actor, std::string_view bone, float scale, const World& world);
// The same on the pose shown at `alpha` of the step (models only).
std::optional<glm::mat4> bone_shown(const Actor& actor, std::string_view bone, float scale, float alpha);

// The step's attachments: every actor attached to a carrier's bone takes
// the matrix of that bone, or none when the carrier or its bone is missing.
void attach_to_bones(Stage& stage, const World& world);
// The camera hung on two bones of an actor, and the actor a third bone of it
// drags, when those bones resolve; after the camera's own step.
void camera_on_bones(Stage& stage, const World& world);
// The map's characters whose look is a model that a scene model doubles
// (same character, or a monster standing on it) are hidden for the rest of
// the scene.
void hide_twins(Stage& stage, const std::vector<map::npc::Placement>& npcs, const std::vector<bool>* models);
// The testers' report on the cast (LUMO_DEBUG_CAST): a hero hidden or not
// placed, a motion a model lacks, a scene model or sprite standing on a map
// character that still shows.
std::vector<std::string> cast_report(const Stage& stage, const std::vector<map::npc::Placement>& npcs);

// Where the scene is seen from: the eye shown and the screen's width over its
// height.
struct Viewer {
  glm::vec3 eye{0.0F};
  float aspect = 4.0F / 3.0F;
};

// The scene's visible, placed models, posed in actor order. A backdrop made
// for the handheld's 4:3 screen (a model of absolute scale whose rest box
// holds the eye across and up and is deeper than 10) is stretched across on
// a wider screen, so that its edges stay out of sight.
std::vector<ScenePose> pose_actors(const Stage& stage, float scale, float alpha, const Viewer& viewer = {});

// The scene's visible, placed sprites as quads turned to `eye`, each showing
// the frame of its facing and gait as the map's villagers do.
std::vector<ScenePose> pose_sprites(const Stage& stage, glm::vec3 eye, float alpha);

// The pose of the party member the scene plays: the hero (no index) or
// recruited companion k; none when the scene does not play it.
std::optional<lumo::event::PartyPose> party_pose(const Stage& stage, std::optional<std::int32_t> mate, float alpha);

// A map character the scene plays, shown at `alpha` of the step: between
// its two last places unless it jumped, turning the shorter way; its gait
// is the speed it walks on the spot at (none: it stands still).
struct NpcPose {
  std::size_t index = 0;
  glm::vec3 pos{0.0F};
  float facing = 0.0F;
  std::optional<float> gait;
};
std::vector<NpcPose> npc_poses(const Stage& stage, float alpha);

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
