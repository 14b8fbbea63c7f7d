// What the running field keeps to draw itself: the minimap index and the
// loaded minimaps, the area's lighting and fogs, the plain textures, the top
// screen's texts, and the models of the hero, his companions, the map's
// characters and its treasures, posed each frame; and the frame's drawing
// input built from the field.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "formats/nitro/rnan.hpp"
#include "runtime/battle/draw/fighter_models.hpp"
#include "runtime/field/draw/field_draw.hpp"
#include "runtime/field/draw/minimap.hpp"
#include "runtime/field/draw/top_screen.hpp"
#include "runtime/field/game/field.hpp"
#include "runtime/field/online/online.hpp"
#include "runtime/field/scenes/field_scenes.hpp"
#include "runtime/field/session/mapfx_models.hpp"
#include "runtime/field/session/ship_models.hpp"
#include "runtime/field/session/transition_effects.hpp"
#include "runtime/field/session/villager_sprite.hpp"
#include "runtime/field/walk/field_frame.hpp"
#include "runtime/gfx/font.hpp"
#include "runtime/gfx/textures.hpp"
#include "runtime/gfx/ui_pictures.hpp"
#include "runtime/hero/follower.hpp"
#include "runtime/hero/hero.hpp"
#include "runtime/hero/trail.hpp"
#include "runtime/map/roaming.hpp"
#include "runtime/party/draw/coffin.hpp"
#include "runtime/party/member.hpp"
#include "runtime/scene/scene_poses.hpp"
#include "runtime/world/lighting.hpp"
#include "runtime/world/shadows.hpp"

namespace lumo::field {

// A companion walking behind the hero: the look its model was last made
// from, the model (none when it could not be loaded: the companion is then
// not drawn, and tried again when the look changes), the path it follows,
// and the coffin's meshes placed for it while it is down.
struct WalkerModel {
  // The member's entry of the party's key the model was made for, and his look.
  std::optional<std::string> key;
  std::optional<Appearance> look;
  std::optional<hero::Hero> model;
  hero::Trail trail;
  party::CoffinMeshes coffin;
};

// A companion on the field is down, and follows as a coffin, when its HP is
// stored as 0 (or below, which a hand-edited journal may hold).
bool walker_down(const party::Member& member);

// The model of a map character or a treasure, with what it was made from, so
// that a change of the cast or of the treasures reloads only what changed.
struct PropModel {
  std::string source;
  std::optional<hero::Hero> model;
  // A character without a model may be drawn from its sprite sheet.
  std::optional<VillagerSprite> sprite;
  // A broken pot or barrel: the quad of its breaking animation's frame, while it plays.
  std::optional<gfx::Mesh> shards;
  gfx::TexId shard_frame = 0;
  bool shards_shown = false;
  // A chest's lid: how far it has opened, from 0 (shut) to 1 (open).
  float lid = 0.0F;
};

// A chest's lid opens over this many frames at 30 a second, turning this far about its hinge.
inline constexpr float LID_OPEN_FRAMES = 25.0F;
inline constexpr float LID_OPEN_ANGLE = 1.9F;
// The lid's opening after `dt` more seconds of opening, never past 1.
float lid_step(float lid, float dt);
// The node of a chest's model that is its lid: the last one, the box being
// the root; none for a model of one node, which has nothing to open.
std::optional<std::size_t> lid_node(std::span<const formats::nitro::bmd0::Object> nodes);
// The chest's nodes at rest, with the lid turned `lid` of its way open about
// its hinge (the lid node's origin, its x axis), front edge up.
std::vector<glm::mat4> chest_locals(std::span<const formats::nitro::bmd0::Object> nodes, float lid);

// A breaking animation steps its frames at this rate from the instant of the breaking.
inline constexpr double BREAK_FRAMES_PER_SECOND = 15.0;
// Sprite treasures are sized at the hero's height over this many pixels.
inline constexpr float TREASURE_PIXELS_PER_HERO = 38.0F;
// The frame of a breaking animation of `frames` frames `seconds` after the breaking; none once it is over.
std::optional<std::size_t> break_frame(std::size_t frames, double seconds);

// The model file of a treasure of this kind in TREASURE_MODELS; none for
// furniture, which is a part of the map.
std::optional<std::string_view> treasure_model(const map::treasure::Kind& kind);
inline constexpr std::string_view TREASURE_MODELS = "data/bin/icon.nsarc";

// The gathering points' sparkle: its model's name in its folder SPARKLE_MODEL, and its motion.
inline constexpr std::string_view SPARKLE_NAME = "ev999990300";
inline constexpr std::string_view SPARKLE_MOTION = "0";
// The sparkle's motion time at field time `time` (seconds) for a sparkle of
// animation offset `phase`: 1000 ÷ 17 ticks a second, at 0.4 of their pace.
float sparkle_ticks(double time, float phase);
// Where a sparkle at `pos` is drawn: turned about the vertical to face the
// eye, tilted towards it, at the characters' scale.
glm::mat4 sparkle_matrix(const glm::vec3& pos, const glm::vec3& eye, float scale);

// The field's hero loader: the hero's model from his look, kept for the
// drawing, and its height for the field. Without a model the hero keeps his
// standing height and is not drawn; the error is kept.
class ModelHero final : public HeroLoader {
 public:
  ModelHero(gfx::GpuDevice& gpu, gfx::Textures& textures) : gpu_(gpu), textures_(textures) {}
  core::Result<HeroBody> load(const Assets& assets, const Appearance& look) override;
  std::optional<hero::Hero> take() { return std::exchange(model_, std::nullopt); }
  const std::optional<core::Error>& error() const { return error_; }

 private:
  gfx::GpuDevice& gpu_;
  gfx::Textures& textures_;
  std::optional<hero::Hero> model_;
  std::optional<core::Error> error_;
};

// The pen of the end-of-game save: its cells and its turning (the cell
// animation's second sequence).
struct SaveIcon {
  std::vector<std::optional<topscreen::SaveIconCell>> cells;
  std::optional<formats::nitro::RnanAnimation> turning;
};
inline constexpr std::string_view SAVE_PEN = "data/ani/pen.pac";

// A scene's 2D layer as the field loaded it: the image's path and its texture.
struct SceneLayer {
  std::string path;
  gfx::TexId texture = 0;
};

class FieldDrawing {
 public:
  // The index is built once; the plain textures are made here.
  FieldDrawing(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures, const gfx::Font* font, bool trace);

  // After every arrival: the map's minimap (the sea's as the world map, once)
  // and the area's lighting and fogs.
  void arrive(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures, const Field& field);
  // Each frame before drawing: the top screen's texts as textures, and the
  // shadows under the hero and the characters that have a look.
  // Also lays the characters' round shadows: the hero when he is shown, the
  // companions behind him (none under a coffin outside a scene), the map's
  // people that the running scene does not hide, and that scene's own
  // actors (`stage`, none without a scene), each by its shadow scale.
  // During a battle the shadows keep their last places.
  void prepare(gfx::GpuDevice& gpu, gfx::Textures& textures, const Field& field, const Explore& explore,
               const scene::Stage* stage, bool battle);
  // Each frame before drawing: online play's lines as textures, for `online_lines`.
  void prepare_online(gfx::GpuDevice& gpu, gfx::Textures& textures, const std::vector<ShownLine>& lines);
  const std::vector<draw::OnlineLine>& online_lines() const { return online_; }

  // The hero's model, made when the game is loaded; none draws no hero.
  void set_hero(std::optional<hero::Hero> hero) { hero_ = std::move(hero); }
  const std::optional<hero::Hero>& hero() const { return hero_; }
  // The battle's stage poses the hero and the companions in their battle motions.
  std::optional<hero::Hero>& hero_model() { return hero_; }
  std::vector<WalkerModel>& walker_models() { return walkers_; }
  // Each frame after the field's step: the hero posed in his motion where he
  // stands, the companions following him (their models made or remade when
  // the party's looks change), the map's characters in their idle motion and
  // the treasures at rest. Failed loads are told once on `err` with `trace`.
  // While a scene runs (`scene`), the hero and the companions it plays take
  // its poses, tints and gear, the others stand where they are, and the
  // party's look is given back once no scene holds it.
  void pose(gfx::GpuDevice& gpu, gfx::Textures& textures, const Assets& assets, const Field& field,
            const Explore& explore, float dt, const ScenePartyShow* scene = nullptr);
  // Per walker, shown by the scene of the last pose (empty without a scene).
  const std::vector<bool>& walkers_shown() const { return walkers_shown_; }
  // Walker `k`'s model made again from `look` now, after a scene changed his
  // gear: a model that cannot be made is said on `err` as "compagnon {member
  // number} : {error}", and the walker keeps the model he had. Nothing for
  // a walker that is not there yet (his model is made when he is).
  void remake_walker(gfx::GpuDevice& gpu, gfx::Textures& textures, const Assets& assets, std::size_t k,
                     const Field& field, std::ostream& err);
  // Each frame: the map's roaming foes in their monster models, "run" while
  // they move and "stand" otherwise; none without roamers.
  // A foe's model, once loaded, gives the roamers of its kind their motion rate.
  void pose_roamers(gfx::GpuDevice& gpu, gfx::Textures& textures, const Assets& assets, map::Roaming* roaming);
  const scene::SceneMeshes& roamer_meshes() const { return roam_meshes_; }
  // The blocks standing for the roaming foes without a model, and for the
  // hero while his look has none: vertices to draw (0 when none).
  std::uint32_t roamer_blocks() const { return roam_blocks_.count; }
  std::uint32_t hero_block() const { return hero_block_.count; }
  // Each frame: the effect of a boarding or a zoom under way at the hero and
  // his companions; none while no transition plays.
  void pose_transitions(gfx::GpuDevice& gpu, gfx::Textures& textures, const Assets& assets, const Field& field);
  const scene::SceneMeshes& transition_meshes() const { return transition_fx_.meshes(); }
  const std::vector<WalkerModel>& walkers() const { return walkers_; }
  // The story's companion following the file, when the story attached one that does not fight.
  const std::optional<hero::Follower>& follower() const { return follower_; }
  const std::vector<PropModel>& cast_models() const { return cast_; }
  const std::vector<PropModel>& treasure_models() const { return treasures_; }

  // Each frame: the map's screen effect laid over a window of w × h.
  void pose_mapfx(gfx::GpuDevice& gpu, const Field& field, const Explore& explore, float w, float h);
  const MapFxModels& mapfx() const { return mapfx_; }

  draw::FieldDrawInput input(const Field& field, const Explore& explore, float w, float h) const;
  // The frame's background: sky blue under an open sky and behind a battle,
  // black inside a grotto (its battles too) and indoors.
  std::array<double, 3> clear_color(const Field& field, bool battle) const;
  // The story page's world map into `rect`: the places seen, the hero and the ship.
  void story_map(const Field& field, const Explore& explore, gfx::Sprites& sprites, gfx::Rect rect) const;

  // The Map action while no menu is open: the top screen hides or shows.
  // Each frame: the party panels of the top screen follow the values shown
  // (the hero's first) and whether the field menu is open.
  void update_panels(const std::vector<topscreen::Values>& values, bool menu_open, float dt) {
    panels_.update(values, menu_open, dt);
  }
  const topscreen::Panels& panels() const { return panels_; }
  void toggle_minimap() { minimap_shown_ = !minimap_shown_; }
  void show_minimap() { minimap_shown_ = true; }

  const std::optional<Minimap>& minimap() const { return minimap_; }
  const std::optional<Minimap>& world_map() const { return world_map_; }

  // Each frame of a scene: the save pen, loaded once a game the first time
  // a scene (`stage`) shows it; a pen that cannot be read is said once on
  // `err` and not tried again in this game.
  void sync_save_icon(gfx::GpuDevice& gpu, gfx::Textures& textures, const Assets& assets, const scene::Stage* stage,
                      std::ostream& err);
  // The pen turning in the corner while the scene shows it, over everything
  // else of a w × h window, at field time `time`.
  gfx::Sprites save_icon_sprites(float w, float h, const scene::Stage* stage, double time) const;
  // The pen's cells, when it was tried: none loaded when it could not be read.
  const std::optional<SaveIcon>& save_icon() const { return save_icon_; }

  // Each frame: the 2D layers of the running scene (`stage`, none without
  // one): [0] the main screen's image, [1] the other screen's, each read as
  // a pac screen picture when its path changes. A file that cannot be read
  // leaves the layer empty silently, a picture that cannot be decoded is said
  // on `err`; either is tried again the next frame while the scene asks for it.
  void sync_scene_layers(gfx::GpuDevice& gpu, gfx::Textures& textures, const Assets& assets, const scene::Stage* stage,
                         std::ostream& err);
  const std::array<std::optional<SceneLayer>, 2>& scene_layers() const { return scene_layers_; }

 private:
  // The companions while a scene runs: those it plays where it shows them,
  // the others standing where they are; `time` is the field's time.
  void pose_scene_walkers(gfx::GpuDevice& gpu, const ScenePartyShow& scene, double time);
  // The sprite frames of a character's name, read once.
  std::shared_ptr<const SpriteFrames> sprite_sheet(gfx::GpuDevice& gpu, gfx::Textures& textures, const Assets& assets,
                                                   std::string_view name);

  minimap::Index index_;
  minimap::Pictures pictures_;
  std::optional<Minimap> minimap_;
  std::optional<Minimap> world_map_;
  bool minimap_shown_ = true;
  bool trace_ = false;
  std::optional<world::Lighting> lighting_;
  world::Slots<gfx::Fog> fogs_{};
  MapFxModels mapfx_;
  std::optional<world::Shadows> shadows_;
  gfx::TexId black_ = 0;
  gfx::TexId white_ = 0;
  const gfx::Font* font_ = nullptr;
  std::map<std::string, gfx::TexId, std::less<>> top_texts_;
  topscreen::Panels panels_;
  // The top screen's place line: the map's name, or the grotto's in a grotto.
  std::string place_name_;
  std::vector<draw::OnlineLine> online_;
  std::optional<hero::Hero> hero_;
  std::vector<WalkerModel> walkers_;
  std::optional<party::Coffin> coffin_;  // none when its model does not load
  std::vector<PropModel> cast_;
  // The sprite sheets read, by character name; null for a sheet that failed,
  // which is not tried again.
  std::map<std::string, std::shared_ptr<const SpriteFrames>, std::less<>> sprite_sheets_;
  std::vector<PropModel> treasures_;
  // One posed sparkle model per gathering point of the map; none when the
  // model does not load, which is not tried again.
  std::vector<PropModel> sparkles_;
  bool sparkle_failed_ = false;
  battle::FoeModels roam_models_;
  scene::PuppetCache roam_cache_;
  scene::SceneMeshes roam_meshes_;
  // A foe or the hero without a model stands as a block of its colour.
  std::vector<gfx::MeshVertex> roam_block_vertices_;
  gfx::Mesh roam_blocks_{};
  gfx::Mesh hero_block_{};
  bool roam_blocks_made_ = false;
  bool hero_block_made_ = false;
  // The pots' and barrels' props, read at the first pose.
  std::optional<gfx::Breakables> breakables_;
  std::string posed_map_;  // the map whose characters and treasures are loaded
  ShipModels ships_;
  ExpressModels express_;
  TransitionEffects transition_fx_;
  scene::PuppetCache transition_cache_;
  std::optional<SaveIcon> save_icon_;
  std::array<std::optional<SceneLayer>, 2> scene_layers_;
  // The last pose's scene: the hero hidden by it, the walkers it shows, and
  // whether the party wears its tints and gear, to be given back.
  bool scene_hero_hidden_ = false;
  std::vector<bool> walkers_shown_;
  // The file's order and the field's count of line-ups when it was last walked.
  std::vector<std::size_t> order_;
  std::uint32_t file_resets_ = 0;
  bool scene_dressed_ = false;
  // The story's companion and the attendant sheet it was made from.
  std::optional<hero::Follower> follower_;
  std::optional<std::uint32_t> follower_sheet_;
};

// The names on the top screen's panels: the hero's, then the party's.
std::vector<std::string> panel_names(const Field& field);
// The name the top screen's place line shows: the map's own, or in a grotto
// the grotto's; empty when the cartridge names neither.
std::string place_name(const Assets& assets, const Field& field);

}  // namespace lumo::field
