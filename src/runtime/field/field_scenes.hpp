// Scenes in the running field: starting a scene of the lists (on this map,
// or through a map change that carries it), the scene mode of the frame
// (fixed steps with the field lent as the scene's World, the requests taken
// back), the end of a scene (chain, EVENT_END records, the outcome's map
// change) and what the field shows of a scene: its message window, the hero
// and the map's characters where the scene puts them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/sb2.hpp"
#include "runtime/field/dialogue.hpp"
#include "runtime/field/field_frame.hpp"
#include "runtime/scene/event.hpp"
#include "runtime/scene/puppet.hpp"
#include "runtime/scene/scene_poses.hpp"

namespace lumo::field {

class Field;

// The field's scene records.
struct FieldScenes {
  // The running scene.
  std::optional<scene::Event> event;
  // Time not yet consumed by scene steps, in seconds.
  float clock = 0.0F;
  // The scripts' game variables, lent to every step.
  formats::sb2::Variables game_vars;
  // The stage of a finished scene whose chained scene plays on another map.
  std::optional<scene::Stage> chained;
  // The scene the express arrival plays after its departure scene.
  std::optional<std::int32_t> express_next;
  // The scenes that ended, in order (their numbers), for the traces and tests.
  std::vector<std::int32_t> ended;
  // The failed end-of-game save, to be shown: the player must not believe
  // the game saved.
  std::optional<std::string> save_error;
  // The scenes' models, shared while a scene holds them.
  scene::PuppetCache puppets;
  // The meshes of the scene's models shown this frame.
  scene::SceneMeshes meshes;
  // LUMO_DEBUG_STORY and LUMO_TRACE.
  bool trace_story = false;
  bool trace_models = false;

  bool running() const { return event.has_value(); }
};

FieldScenes start_scenes(const EnvLookup& env);

// Plays scene `id`: on this map (placing the hero as its list entry asks,
// only when the map was just loaded for it, `scene_arrival`), else as a map
// change that carries it. `previous` is the stage of a scene that chains it.
void play_scene(FieldScenes& scenes, Field& field, Explore& explore, std::int32_t id,
                std::optional<scene::Stage> previous = std::nullopt, bool scene_arrival = false);

// After a load or a map change: plays the scene the map was loaded for,
// handing over the display layers of a scene chained across maps.
void play_started(FieldScenes& scenes, Field& field, Explore& explore);

// What the scenes need to load their models: the renderer and its texture
// registry; none in runs without models.
struct SceneGpu {
  gfx::GpuDevice& gpu;
  gfx::Textures& textures;
};

// One frame of the scene mode: at most four steps of 1/30 s, the requests
// taken, the end of a finished scene, then the hero and the map characters
// placed as the scene plays them, and the scene's models posed into
// `scenes.meshes` between the two last steps.
void scene_frame(FieldScenes& scenes, Field& field, Explore& explore, const FrameInput& input, float dt,
                 std::optional<SceneGpu> gpu = std::nullopt);

// The scene's models of this frame, posed (none without a scene).
std::vector<scene::ScenePose> scene_poses(const FieldScenes& scenes);
// The pose of the hero (no index) or of recruited companion k while the
// running scene plays him, between its two last steps; the field poses its
// own model with it.
std::optional<event::PartyPose> scene_party_pose(const FieldScenes& scenes, std::optional<std::int32_t> mate);

// The message window of the running scene, while one is open.
std::optional<DialogueView> scene_dialogue_view(const FieldScenes& scenes);

}  // namespace lumo::field
