// The battle's fighters on the stage: each foe with its monster model and
// each member of the party with its own model, posed where it stands in the
// motion the battle plays (a foe fades with its body). A fighter without a
// model stands as an upright block of its side's colour. The stage stands at
// `origin` in the world of the map it is drawn on, and the eye moves with it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "runtime/assets.hpp"
#include "runtime/battle/draw/fighter_models.hpp"
#include "runtime/battle/draw/screen_view.hpp"
#include "runtime/battle/draw/stage_effects.hpp"
#include "runtime/battle/flow/flow.hpp"
#include "runtime/battle/flow/staging.hpp"
#include "runtime/gfx/device.hpp"
#include "runtime/gfx/frame.hpp"
#include "runtime/gfx/textures.hpp"
#include "runtime/hero/hero.hpp"
#include "runtime/scene/puppet.hpp"
#include "runtime/scene/scene_poses.hpp"

namespace lumo::battle {

// A fighter's block: its width and its height.
inline constexpr float BLOCK_WIDTH = 0.8F;
inline constexpr float BLOCK_HEIGHT = 1.4F;

// The blocks' colours: the hero, the companions, the foes.
inline constexpr std::array<float, 3> HERO_COLOR{0.95F, 0.8F, 0.3F};
inline constexpr std::array<float, 3> MATE_COLOR{0.3F, 0.5F, 0.95F};
inline constexpr std::array<float, 3> FOE_COLOR{0.85F, 0.25F, 0.2F};

// The party faces the foes when the battle gives no facing.
inline constexpr float PARTY_FACING = 3.14159274F;

// Appends the triangles of one upright block standing on `feet`, drawn
// with the white texture and faced outwards.
void add_block(std::vector<gfx::MeshVertex>& out, const Vec3& feet, std::array<float, 4> color);

// The triangles of the blocks of the view, moved by `origin`.
std::vector<gfx::MeshVertex> fighter_blocks(const ScreenView& view, const Vec3& origin);

// The eye of the view moved by `origin`.
EyeView moved_eye(const EyeView& eye, const Vec3& origin);

// A fighter as the stage shows it this frame, in the stage's own frame.
struct StageFighter {
  Who who;
  Vec3 place{};
  float facing = 0;  // the party's; foes never turn
  std::string motion;
  float time = 0;  // ticks of 17 ms into the motion
  bool once = false;
  float fade = 1;
  std::uint32_t species = 0;  // foes only
  friend bool operator==(const StageFighter&, const StageFighter&) = default;
};

// The party in its order (those with a body, the hero unless a show hides
// him), then the foes still seen: a
// felled foe stays while it fades; a hidden one is left out.
std::vector<StageFighter> stage_fighters(const Battle& battle);

// The party's models the stage poses: the hero's and the companions' by
// companion index; null (or missing) draws that member as a block.
struct PartyModels {
  hero::Hero* hero = nullptr;
  std::vector<hero::Hero*> mates;
  hero::Hero* of(const Who& who) const;
};

class BattleStage {
 public:
  // Each frame before drawing, with no models: a block for each fighter of the view.
  void prepare(gfx::GpuDevice& gpu, gfx::Textures& textures, const ScreenView& view, const Vec3& origin);
  // Each frame before drawing: the party's models posed in their battle
  // motions (taken when a model first shows), the foes' models loaded once
  // per species and posed, the others as blocks. The party's models must
  // live until the frame is drawn. A model that fails to load is said once
  // on `err` when given.
  void prepare(gfx::GpuDevice& gpu, gfx::Textures& textures, const Assets& assets, const Battle& battle,
               const Vec3& origin, const PartyModels& party, std::string* err = nullptr);
  // The same, `dt` seconds after the last frame: everyone stands on
  // `ground` (the stage's, in the stage's own frame) where it has ground,
  // and the shows' effects play where they stand.
  void prepare(gfx::GpuDevice& gpu, gfx::Textures& textures, const Assets& assets, const Battle& battle,
               const Vec3& origin, const PartyModels& party, float dt, const GroundAt& ground,
               std::string* err = nullptr);
  // The lengths of the motions of the models posed so far that the battle
  // has not been given yet, handed to it (each model's once): its one-shot
  // motions then last as long as the models play them. The foes' models
  // give their standing heights with them. The hero's motions
  // and the characters' motions the party's models took join the battle's
  // cut-in motions.
  void lend_motions(Battle& battle);
  // The fighters into the frame (blocks blended while a foe fades).
  void draw(gfx::Frame& frame, const gfx::Textures& textures) const;
  // After the battle: the party's models take their field motions back; the
  // foes' models are let go.
  void finish(const Assets& assets, const PartyModels& party);

  // Foe species whose model was asked for, loaded or not.
  std::size_t foe_species() const { return foes_.loaded(); }
  // The posed party models and the foe meshes written by the last prepare.
  std::size_t party_posed() const { return party_.size(); }
  const scene::SceneMeshes& foe_meshes() const { return foe_meshes_; }
  std::uint32_t block_vertices() const { return blocks_.count; }
  // The shows' effects on the stage.
  const StageEffects& effects() const { return effects_; }

 private:
  void write_blocks(gfx::GpuDevice& gpu, gfx::Textures& textures, const std::vector<gfx::MeshVertex>& vertices,
                    bool blend);
  // The motions of the characters the battle's shows dress fighters in join
  // the model's table as "<name>/<motion>" (each folder read once per
  // skeleton); those the hero's model took are lent to the battle.
  void dress(const Assets& assets, const Battle& battle, const hero::Hero& model, bool hero);

  gfx::Mesh blocks_;
  bool made_ = false;
  bool blend_ = false;
  gfx::TexId white_ = 0;
  scene::PuppetCache cache_;
  FoeModels foes_;
  // The attendant guest's battle model, loaded once from its folder.
  std::optional<std::shared_ptr<scene::Puppet>> guest_;
  scene::SceneMeshes foe_meshes_;
  // The last frame's poses, and the foes' poses by (species, motion, frame,
  // looping), whose buffers each frame uses again.
  using PoseKey = std::tuple<std::uint32_t, std::string, float, bool>;
  std::vector<scene::ScenePose> poses_;
  std::vector<std::pair<PoseKey, std::vector<scene::Posed>>> species_poses_;
  std::vector<const hero::Hero*> party_;
  StageEffects effects_;
  std::optional<Battle::MotionTicks> party_ticks_;
  bool party_lent_ = false;
  std::map<std::uint32_t, Battle::MotionTicks> foe_ticks_;
  std::map<std::uint32_t, float> foe_heights_;
  std::set<std::uint32_t> foes_lent_;
  struct CharaMotions {
    event::MotionMap cut;       // "<name>/<motion>"
    Battle::MotionTicks ticks;  // by the character's own motion names
  };
  std::map<std::pair<std::string, std::size_t>, CharaMotions> charas_;  // by (name, skeleton's objects)
  std::vector<std::pair<std::string, Battle::MotionTicks>> chara_ticks_;
  std::set<std::string, std::less<>> charas_lent_;
};

// The folder of a character's motions under `data/`.
std::string chara_folder(std::string_view name);

// The lengths of a model's motions in ticks of 17 ms.
Battle::MotionTicks motion_ticks_of(const event::MotionMap& motions);

// Where a fighter is drawn: its place, on `ground` where the stage has ground there.
Vec3 on_ground(const Vec3& at, const GroundAt& ground);

}  // namespace lumo::battle
