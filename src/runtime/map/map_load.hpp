// Loading a map: its archive folders, scene graphs, node models, door and map
// collision, zone file, camera and grids, built on the CPU first (plain vertex
// lists and images), then uploaded to the renderer.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>

#include "core/error.hpp"
#include "runtime/assets.hpp"
#include "runtime/gfx/frame.hpp"
#include "runtime/gfx/image.hpp"
#include "runtime/map/map_data.hpp"

namespace lumo::gfx {
class GpuDevice;
class Textures;
}  // namespace lumo::gfx

namespace lumo::map {

// One material's triangles of a node model posed under its world transform.
struct MeshGroup {
  std::string material;
  std::vector<gfx::MeshVertex> vertices;  // three a triangle, world space
  std::optional<gfx::Image> image;        // none: untextured
  std::uint32_t teximage_param = 0;
  std::uint32_t polygon_attr = 0;
  bool animated = false;  // the node's material animation has a track for it
};

// A node's model: its mesh groups, and its animations when it has any.
struct NodeModel {
  std::vector<MeshGroup> groups;
  std::shared_ptr<const ModelAnimations> animations;
};

// Where node models come from: the model file "{folder}/{name}.nsbmd" with
// its animations, posed under `world` and split into mesh groups; none when
// the model cannot be read or posed.
class ModelSource {
 public:
  virtual ~ModelSource() = default;
  virtual std::optional<NodeModel> node_model(const Assets& assets, const std::string& folder, const std::string& name,
                                              const glm::mat4& world) = 0;
};

// Node models from the cartridge's Nitro files: the model file with its own
// textures, posed (with its joint animation at frame 0 when it has one) and
// split by material; a material with a track in the material animation of
// the same stem is marked animated.
class NitroModels final : public ModelSource {
 public:
  std::optional<NodeModel> node_model(const Assets& assets, const std::string& folder, const std::string& name,
                                      const glm::mat4& world) override;
};

// The map's main folder and base name, or the "a"/"b" folders.
struct MapFolders {
  std::vector<std::string> folders;
  std::vector<std::string> bases;
};
std::optional<MapFolders> map_folders(const Assets& assets, std::string_view code);

// Value n of the first map-list entry whose value 4 is `code`; the list is
// read once per asset store.
std::optional<std::int64_t> maplist_value(const Assets& assets, std::string_view code, std::size_t n);

// Whether map loading skips a node model of this name.
bool skipped_node(std::string_view name, bool drop_variants, std::string_view skip_suffixes);

// Whether a triangle of a material with these faces is floor: its unit normal
// points up (down for a back-facing material, either way with no culling); a
// triangle of no area is never floor.
bool floor_triangle(const Tri& t, gfx::Faces faces);

// Whether a part is drawn in the blended pass.
bool needs_blending(const MeshGroup& group);

// The CPU build of a map. `cell` is twice the hero's height.
core::Result<MapData> build_map(const Assets& assets, std::string_view code, float cell, ModelSource& models);

// The map textures already on the renderer, by their pixels and sampler
// words. The texture registry never releases a material texture, so the
// field keeps one cache across map changes: loading a map again, or a battle
// on the map the party stands on, finds its textures here instead of adding
// them once more, and the registry grows only by textures never seen.
class MapTextures {
 public:
  gfx::TexId get(gfx::GpuDevice& gpu, gfx::Textures& textures, const MapPiece& piece);
  gfx::TexId get(gfx::GpuDevice& gpu, gfx::Textures& textures, const gfx::Image& image, std::string_view material,
                 std::uint32_t teximage_param, std::uint32_t polygon_attr);
  std::size_t size() const { return ids_.size(); }
  // One use of `id` given by `get` ends; the texture goes from the registry
  // with its last use. Ids the cache did not make are left alone.
  void drop(gfx::GpuDevice& gpu, gfx::Textures& textures, gfx::TexId id);

 private:
  struct Key {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t teximage_param = 0;
    std::uint32_t polygon_attr = 0;
    std::vector<std::uint8_t> rgba;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const noexcept;
  };
  std::unordered_map<Key, gfx::TexId, KeyHash> ids_;
  std::unordered_map<gfx::TexId, std::size_t> uses_;  // the gets not yet dropped
};

// Creates the map's vertex buffers and finds or creates its textures.
void upload(MapData& map, gfx::GpuDevice& gpu, gfx::Textures& textures, MapTextures& cache);
// Frees what a map that is left holds on the renderer: the buffers of its
// parts, and the textures it took from the cache that no other map still
// uses. The map keeps its grids and nodes, and draws nothing any more.
void release_map(MapData& map, gfx::GpuDevice& gpu, gfx::Textures& textures, MapTextures& cache);

// Both at once.
core::Result<MapData> load_map(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures, MapTextures& cache,
                               std::string_view code, float cell, ModelSource& models);

}  // namespace lumo::map
