// Scenes in the running field: starting a scene of the lists (on this map,
// or through a map change that carries it), the scene mode of the frame
// (fixed steps with the field lent as the scene's World, the requests taken
// back), the end of a scene (chain, EVENT_END records, the outcome's map
// change) and what the field shows of a scene: its message window, the hero
// and the map's characters where the scene puts them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "formats/sb2.hpp"
#include "runtime/field/talk/dialogue.hpp"
#include "runtime/field/walk/field_frame.hpp"
#include "runtime/map/npc.hpp"
#include "runtime/party/gear/equipment.hpp"
#include "runtime/scene/event.hpp"
#include "runtime/scene/puppet.hpp"
#include "runtime/scene/scene_poses.hpp"

namespace lumo::field {

class Field;

// A scene's changes to the party's gear, taken from its stage after each
// step, in call order, until the field applies them.
struct SceneFx {
  std::vector<scene::Stage::GearSwap> gear_swaps;
  // The transition into a battle the scene asked for, with its battle
  // number (-1: none named); the field plays it while the scene runs.
  std::optional<std::int32_t> battle_wipe;
};

// The field's scene records.
struct FieldScenes {
  // The gear swaps waiting, and the piece the last take-off put aside.
  SceneFx fx;
  std::optional<std::uint32_t> stashed_piece;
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
  // Reads a scene's sprite sheet (its textures registered); installed by the
  // field's scene, none in runs without a renderer.
  std::function<std::shared_ptr<const scene::SpriteBody>(gfx::GpuDevice&, gfx::Textures&, std::string_view)>
      load_sprite;
  // The sheets read, by name as the scripts give it (none: it did not load),
  // so that replays register no texture again.
  std::map<std::string, std::shared_ptr<const scene::SpriteBody>, std::less<>> sprites;
  // The meshes of the scene's models shown this frame.
  scene::SceneMeshes meshes;
  // The hero as scenes play him: the characters' model scale, his motion
  // table (scenes add their motions to it) and his body's bone count. The
  // field's drawing hands them over each frame once his model is loaded.
  float scale = 1.0F;
  event::Motions hero_motions;
  std::size_t hero_bones = 0;
  // Each recruited companion's own motion table, in party order.
  std::vector<event::Motions> mate_motions;
  // Per character of the map: its look is a model, as the field's drawing
  // loaded it (a scene model doubling it hides it).
  std::vector<bool> npc_models;
  // The hero's bone of a name, posed as a scene actor plays him; installed by
  // the field's scene once his model is loaded.
  std::function<std::optional<glm::mat4>(const scene::Actor&, std::string_view)> hero_bone;
  // LUMO_DEBUG_STORY and LUMO_TRACE.
  bool trace_story = false;
  bool trace_models = false;
  // LUMO_DEBUG_CAST, and the lines of its report printed in this game.
  bool trace_cast = false;
  std::set<std::string, std::less<>> cast_said;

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

// The scene's models of this frame, posed for `viewer` (none without a scene).
std::vector<scene::ScenePose> scene_poses(const FieldScenes& scenes, const scene::Viewer& viewer);
// The pose of the hero (no index) or of recruited companion k while the
// running scene plays him, between its two last steps; the field poses its
// own model with it.
std::optional<event::PartyPose> scene_party_pose(const FieldScenes& scenes, std::optional<std::int32_t> mate);

// What the running scene shows of the party between its two last steps,
// which the field poses on its own models: the hero and the recruited
// companions it plays (by walker), whether it hides the party, their tints
// and gear (entry 0 the hero, k + 1 walker k), and the time the map's
// characters are shown at (held while the scene froze them).
struct ScenePartyShow {
  std::optional<event::PartyPose> hero;
  bool party_hidden = false;
  std::vector<std::optional<event::PartyPose>> mates;
  std::optional<event::Tint> hero_tint;
  std::vector<std::optional<event::Tint>> mate_tints;
  // Weapon and shield hidden; the weapon in hand (true) or stowed (false)
  // when the scene said so.
  std::vector<std::pair<bool, std::optional<bool>>> gear;
  double npc_time = 0.0;
  // The map's characters it plays, by index: walking at their gait's speed,
  // or standing still.
  std::map<std::size_t, map::npc::Gait> npc_gaits;
};
// None without a scene; `walkers` companions follow the hero; `time` is the
// field's time.
std::optional<ScenePartyShow> scene_party_show(FieldScenes& scenes, std::size_t walkers, double time);

// The scene's gear swaps, applied in order on the hero's look (member 0) or
// on companion member - 1's: a take-off puts the piece of the slot's
// category aside, a give-back wears it again when the category is still
// empty. No piece is lost: one put aside that cannot be worn again (its
// category was filled meanwhile, or another take-off comes first) goes to
// the bag, and stays put aside while the bag has no room for it. A swap on
// the hero marks his model for rebuilding; the party places of the
// companions whose look a swap changed are given, in order, for their models
// to be rebuilt at once.
std::vector<std::size_t> apply_gear_swaps(FieldScenes& scenes, Field& field, const party::PartyTables& tables);

// The running scene's camera between its two last steps, with the field's
// camera bob; none without a scene.
std::optional<View> scene_view(const FieldScenes& scenes, const FieldCamera& camera);

// The message window of the running scene, while one is open.
std::optional<DialogueView> scene_dialogue_view(const FieldScenes& scenes);

}  // namespace lumo::field
