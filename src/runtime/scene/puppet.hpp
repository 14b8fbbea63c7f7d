// Puppets: one animated model of a character folder with all it needs to be
// posed and drawn: its model and registered textures, its named motions, the
// material animations of its folder (transparency, texture scrolling and
// texture patterns) and the textures a tint recolours.
//
// What never changes after a load (the model, its textures, extent and
// material animations) is shared between every load of the same folder and
// model through a cache of weak references, and the textures are registered
// once per model file and material: replaying a scene, or loading a model
// again in a loop, adds no texture. Each load keeps its own motion table,
// monster flag and search memory.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "formats/nitro/bma0.hpp"
#include "formats/nitro/bta0.hpp"
#include "formats/nitro/btp0.hpp"
#include "runtime/event/motion.hpp"
#include "runtime/gfx/frame.hpp"
#include "runtime/gfx/models.hpp"
#include "runtime/gfx/textures.hpp"

namespace lumo {
class Assets;
}

namespace lumo::gfx {
class GpuDevice;
}

namespace lumo::scene {

// One posed mesh group: its texture, whether it blends, its triangles and
// the faces drawn.
struct Posed {
  gfx::TexId texture = 0;
  bool blend = false;
  std::vector<gfx::MeshVertex> vertices;
  gfx::Faces faces;
};

// The part of a puppet fixed at load.
struct PuppetModel {
  gfx::ModelAsset asset;
  // The shapes' display lists, decoded once for every pose.
  formats::nitro::render::DecodedShapes shapes;
  // The posing worked out once: a pose only works out its matrices and
  // places the vertices (none when the model cannot be posed).
  std::optional<formats::nitro::render::PosePlan> plan;
  gfx::MeshPlan mesh;
  // Per material: the texture (white without an image) and whether it blends.
  std::vector<std::pair<gfx::TexId, bool>> parts;
  // The textures a tint recolours.
  std::vector<gfx::TexId> paletted;
  // The rest pose's box in model space: lowest and highest corner.
  std::pair<glm::vec3, glm::vec3> extent{glm::vec3{0.0F}, glm::vec3{0.0F}};
  // Per .nsbma file of the folder, in listing order: its stem and first animation.
  std::vector<std::pair<std::string, formats::nitro::bma0::MaterialAnimation>> fades;
  std::optional<std::pair<std::string, formats::nitro::bta0::TextureAnimation>> scroll;
  struct Pattern {
    std::string stem;
    formats::nitro::btp0::PatternAnimation anim;
    // (material, texture index, palette index) → (texture, blends).
    std::map<std::tuple<std::string, std::uint8_t, std::uint8_t>, std::pair<gfx::TexId, bool>> images;
  };
  std::optional<Pattern> pattern;
};

// The shared models, by folder and separate model file; an entry lives as
// long as a puppet holds it.
class PuppetCache {
 public:
  std::shared_ptr<const PuppetModel> find(const std::string& key) const;
  void keep(const std::string& key, const std::shared_ptr<const PuppetModel>& model);
  // Entries whose model is still held.
  std::size_t live() const;

 private:
  mutable std::map<std::string, std::weak_ptr<const PuppetModel>> models_;
};

// What loading puppets needs: the assets, the renderer and its texture
// registry, and the cache of models.
struct PuppetLoader {
  const Assets& assets;
  gfx::GpuDevice& gpu;
  gfx::Textures& textures;
  PuppetCache& cache;
  // LUMO_TRACE: each load and scene animation search is printed.
  bool trace = false;
};

class Puppet {
 public:
  // The model of the character folder `rel` (relative to data/, such as
  // "chara_sub/s070.chr"); none without a model that loads.
  static std::shared_ptr<Puppet> load(PuppetLoader& loader, std::string_view rel);
  // The same with the model taken from `model` (relative to data/): the
  // folder then gives only motions and material animations.
  static std::shared_ptr<Puppet> load_with(PuppetLoader& loader, std::string_view rel,
                                           std::optional<std::string_view> model);
  // A monster of enemy/<name>.mon: its battle model and motions.
  static std::shared_ptr<Puppet> load_monster(PuppetLoader& loader, std::string_view rel);
  // The model folder of monster `rel` (relative to data/): "pack_crv/enemy.gp2/<name>.mon/<name>.cchr".
  static std::string monster_folder(std::string_view rel);
  // Whether the model file `load_monster` reads for `rel` is there.
  static bool monster_present(const Assets& assets, std::string_view rel);

  // Adds the motions of the folder data/<rel>.
  void add_anims(const Assets& assets, std::string_view rel);
  // Looks for a scene animation the model's own folders lack, in the scene
  // folders of its character; each name is searched once.
  void find_anim(const Assets& assets, std::string_view name, bool trace = false);

  std::vector<std::string> motion_names() const;
  // The name is a motion, or a material animation of the folder bears it.
  bool has_motion(std::string_view name) const;
  // The motion, else "stand", else the model's only motion.
  std::optional<lumo::event::Motion> motion(std::string_view name) const;
  bool tints(gfx::TexId texture) const;
  // The character this model is a variant of ("s010" for "s010f03"), else its name.
  std::string base() const;
  std::size_t bones() const { return model_->asset.model.objects.size(); }
  const PuppetModel& model() const { return *model_; }

  // The groups posed with motion `anim` at t frames since its start.
  std::vector<Posed> posed(std::string_view anim, float t, bool looping, const glm::mat4& transform) const;
  // The same with bones given (none: the rest pose); the material
  // animations follow the name.
  std::vector<Posed> posed_with(std::optional<std::span<const glm::mat4>> locals, std::string_view anim, float t,
                                bool looping, const glm::mat4& transform) const;
  // `posed` and `posed_with` into `out`, whose groups' buffers are used
  // again: a model posed frame after frame into the same groups allocates
  // nothing once they have room.
  void posed_into(std::vector<Posed>& out, std::string_view anim, float t, bool looping,
                  const glm::mat4& transform) const;
  void posed_with_into(std::vector<Posed>& out, std::optional<std::span<const glm::mat4>> locals, std::string_view anim,
                       float t, bool looping, const glm::mat4& transform) const;

  // The model-space matrix of the object (bone) named `bone` in the pose the
  // locals give (none: the rest pose); none without such an object or when
  // the model cannot be posed.
  std::optional<glm::mat4> bone(std::string_view bone, std::optional<std::span<const glm::mat4>> locals) const;

  // The motion table, shared with the scenes that extend it.
  lumo::event::Motions motions = std::make_shared<lumo::event::MotionMap>();
  // A character of the celestial race, which its users may tint.
  bool skyborn = false;
  bool monster = false;
  // The last segment of the folder without ".chr" or ".cchr".
  std::string name;
  // Animation names already searched; warnings printed are kept as "!name".
  std::set<std::string, std::less<>> searched;

 private:
  std::shared_ptr<const PuppetModel> model_;
};

// The base character of a model name: "s" and three digits of a name
// "sDDDfDD", else the name itself.
std::string base_of(std::string_view name);

}  // namespace lumo::scene
