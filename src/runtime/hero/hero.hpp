// The animated model of a character on the field and in battle: the body and
// the pieces of its outfit hung on the body's skeleton, the skyborn's wings
// and halo, the weapon on the back or in the hand with its attack model, and
// the GPU meshes that posing rewrites every frame.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "core/error.hpp"
#include "runtime/assets.hpp"
#include "runtime/event/motion.hpp"
#include "runtime/field/appearance.hpp"
#include "runtime/gfx/device.hpp"
#include "runtime/gfx/frame.hpp"
#include "runtime/gfx/models.hpp"
#include "runtime/gfx/textures.hpp"
#include "runtime/hero/outfit.hpp"

namespace lumo::hero {

// The body bones pieces hang on; the weapon table names them by index.
inline constexpr std::array<std::string_view, 7> ATTACH_BONES{"head",  "waist", "chest", "arm1L",
                                                              "arm1R", "leg1L", "leg1R"};
inline constexpr std::string_view WINGS = "s023n2";
inline constexpr std::string_view HALO = "s069";
inline constexpr std::string_view CHARA_SUB = "data/chara_sub";
// The figurine's pieces: the field's names with "d_" for "p_".
inline constexpr std::string_view FIGURE_DIR = "data/pack_crv/chara_pd.gp2";
inline constexpr std::string_view WEAPON_TABLE = "data/bin/wpnpos.bin";
inline constexpr std::uint32_t CLAWS = 6;
inline constexpr std::uint32_t WHIP = 4;
inline constexpr std::uint32_t BOW = 11;
inline constexpr std::uint32_t BOOMERANG = 10;
inline constexpr std::string_view ATTACK = "attack1a";

// How a piece hangs on the body.
struct Attach {
  enum class Kind : std::uint8_t {
    Skeleton,  // shares the body's skeleton and bone transforms
    Joint,     // at rest, placed by a body bone's world matrix
    JointAt,   // the same followed by a placement
    Follow,    // already placed in the character's frame; follows the bone relative to its rest pose
  };
  Kind kind = Kind::Skeleton;
  std::size_t bone = 0;
  glm::mat4 placement{1.0f};  // Follow: the inverse of the bone's rest world matrix

  static Attach skeleton() { return {}; }
  static Attach joint(std::size_t bone) { return {Kind::Joint, bone, glm::mat4(1.0f)}; }
  static Attach joint_at(std::size_t bone, const glm::mat4& placement) { return {Kind::JointAt, bone, placement}; }
  static Attach follow(std::size_t bone, const glm::mat4& rest_inverse) { return {Kind::Follow, bone, rest_inverse}; }
};

struct BonePlace {
  std::size_t bone = 0;
  glm::mat4 placement{1.0f};
};

// The boomerang's carrier: its node "weapon" carries the held weapon during the attack.
struct Carrier {
  gfx::ModelAsset asset;
  event::Motions motions;
  std::size_t node = 0;
};
// The weapon used during the attack motion: its own model posed by its own
// motions (whip unrolled, bow drawn), or the boomerang's carrier.
using AttackWeapon = std::variant<event::Motions, Carrier>;

struct HeldWeapon {
  std::size_t part = 0;
  BonePlace back;
  BonePlace hand;
};

// One GPU mesh per (asset, material) of the geometry.
struct GpuPart {
  gfx::Mesh mesh;
  gfx::TexId texture = 0;
  bool blend = false;
};

// One entry of a pose's geometry; hidden parts keep their entries, empty.
struct Geometry {
  std::size_t asset = 0;
  std::size_t material = 0;
  std::vector<gfx::MeshVertex> vertices;
};

class Hero {
 public:
  // The model of a human character from its look.
  static core::Result<Hero> load(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures,
                                 const field::Appearance& look);
  // The small posed model of the menus: the figurine pieces of the look, with
  // the menu motions of its set; a missing body or legs (and their bare
  // fallbacks), hair or face is an error, any other missing piece is left out.
  static core::Result<Hero> load_figure(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures,
                                        const field::Appearance& look);
  // The figurine's motion folders: the start motions, the set's menu folder, the sex's menu folder.
  static std::vector<std::string> figure_dirs(const MotionSet& set, bool female);
  // A fixed model "{dir}/{name}.nsbmd" with the folder's textures and
  // motions: a map character of "data/chara_sub/{name}.chr", a treasure.
  static core::Result<Hero> fixed(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures,
                                  const std::string& dir, std::string_view name);
  // A fixed-model character "data/chara_sub/s{:03}.chr".
  static core::Result<Hero> chara(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures, std::uint32_t n);
  // The motion folders of a fixed-model character, in the field or in battle.
  static std::vector<std::string> chara_dirs(std::uint32_t n, bool battle);

  // The geometry of a pose in a stable order: one entry per asset and material.
  core::Result<std::vector<Geometry>> build(std::string_view anim, float t, bool looping,
                                            const std::optional<event::Fade>& fade, const glm::mat4& transform) const;
  // Poses and rewrites the meshes; a failed pose leaves them as they were.
  void pose_with(gfx::GpuDevice& gpu, std::string_view anim, float t, bool looping,
                 const std::optional<event::Fade>& fade, const glm::mat4& transform);
  void pose(gfx::GpuDevice& gpu, std::string_view anim, float t, bool looping, const glm::mat4& transform) {
    pose_with(gpu, anim, t, looping, std::nullopt, transform);
  }
  // Poses the body with local matrices made elsewhere (one per bone) for this call.
  void pose_locals(gfx::GpuDevice& gpu, std::vector<glm::mat4> locals, const glm::mat4& transform);
  // A party member played by a scene: the scene's motions it lacks are copied in first.
  void pose_scene(gfx::GpuDevice& gpu, const event::MotionMap& scene, const event::PartyPose& pose,
                  const glm::mat4& transform);

  void enter_battle(const Assets& assets);
  void leave_battle(const Assets& assets);
  void hold_weapon(bool in_hand);
  void advance_wings(float dt);
  void draw(gfx::Frame& frame, const gfx::Textures& textures, bool hide_extras) const;
  void draw_hiding(gfx::Frame& frame, const gfx::Textures& textures, std::array<bool, 2> hide) const;
  // The body's bones for a motion at a time, in world space; empty when posing fails.
  std::map<std::string, glm::mat4> bones(std::string_view anim, float t, bool looping,
                                         const std::optional<event::Fade>& fade, const glm::mat4& transform) const;

  const event::Motions& motions() const { return motions_; }
  // The motion's speed; 0.25 when it does not exist.
  float motion_speed(std::string_view name) const;
  std::span<const formats::nitro::bmd0::Object> body_objects() const { return body_.model.objects; }

  gfx::ModelAsset body_;
  std::vector<std::pair<gfx::ModelAsset, Attach>> parts_;
  std::vector<std::size_t> extras_;  // asset numbers of the wings and the halo
  event::Motions motions_;
  std::vector<GpuPart> gpu_;
  std::vector<std::size_t> gpu_asset_;
  float height_ = 1.0f;
  std::optional<HeldWeapon> weapon_;
  std::optional<std::size_t> shield_;
  bool gear_hidden_ = false;
  std::optional<std::pair<AttackWeapon, std::optional<std::size_t>>> attack_;
  glm::vec3 body_scale_{1.0f};
  MotionSet set_;
  bool in_battle_ = false;
  std::optional<event::Tint> skyborn_tint_;
  std::optional<event::Tint> tint_;
  // The opacity the posed vertices are given (a shadow's); none keeps the model's own.
  std::optional<float> alpha_;
  std::optional<std::pair<std::size_t, event::Motions>> wings_;
  float wing_clock_ = 0.0f;
  std::optional<std::uint32_t> chara_;
  std::vector<std::string> keys_;  // per asset: what its textures are made from
  // Per asset (the body, then each part): its posing worked out once at the
  // load, shared by the copies of the hero.
  std::vector<std::shared_ptr<const gfx::ModelPlans>> plans_;

 private:
  static core::Result<Hero> assemble(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures,
                                     const field::Appearance& look, bool figure);
  std::optional<event::Motion> wing_motion() const;
  // `build` into `out`, whose entries' buffers are used again.
  core::Result<void> build_into(std::vector<Geometry>& out, std::string_view anim, float t, bool looping,
                                const std::optional<event::Fade>& fade, const glm::mat4& transform) const;
  const gfx::ModelPlans* plans_of(std::size_t asset) const;
  // Finishes a load: one GPU part per geometry entry of "stand" at time 0.
  core::Result<void> upload(gfx::GpuDevice& gpu, gfx::Textures& textures);
  mutable std::optional<std::vector<glm::mat4>> forced_;
};

// The field members that posing its hero reads and writes.
struct FieldPose {
  std::string anim = "stand";
  float anim_time = 0.0f;
  bool anim_once = false;
  std::optional<event::Fade> anim_fade;
  glm::vec3 position{0.0f};
  float facing = 0.0f;
  float zoom_height = 0.0f;
  bool skyborn = false;                   // the look's
  std::optional<std::uint8_t> celestial;  // the celestial state, when the field has one
  std::string map_code;
  bool event = false;  // a scene runs
};

// The tint of a skyborn among humans: `event::SKYBORN_TINT` when `skyborn`
// and the celestial state is 1 (without one, when the map's code does not
// begin with "X"); none otherwise. The field's hero and the other players'
// heroes take it alike.
std::optional<event::Tint> skyborn_tint(bool skyborn, std::optional<std::uint8_t> celestial, std::string_view map_code);

// The field's per-frame posing of its hero: a motion the table lacks becomes
// "stand" outside a scene (a scene's motions are gone when it ends) and is
// only reported inside one (with `debug`, on `err`); the skyborn tint is
// recomputed; then the hero is posed where the field has it.
void pose_field_hero(gfx::GpuDevice& gpu, Hero& hero, FieldPose& field, bool debug, std::ostream& err);

// The scale of characters against maps: `LUMO_HERO_SCALE` when it holds a
// finite positive number, else 266/4096.
float hero_scale();
// The same for sprites: hero_scale × 22.4 / 40.
float sprite_pixel();

// The weapon's back place, then its hand place, by weapon kind: a bone name
// and a placement each.
std::pair<std::pair<std::string_view, glm::mat4>, std::pair<std::string_view, glm::mat4>> weapon_places(
    const Assets& assets, std::uint32_t kind);

}  // namespace lumo::hero
