// Models and their textures from the cartridge's Nitro files: a texture
// library that says where textures a model does not carry are found and how
// their palettes are recoloured, the models with one decoded image per
// material, and the posed triangles grouped by material as mesh vertices.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>

#include "core/error.hpp"
#include "formats/nitro/bmd0.hpp"
#include "formats/nitro/render.hpp"
#include "formats/nitro/tex0.hpp"
#include "runtime/gfx/frame.hpp"
#include "runtime/gfx/image.hpp"

namespace lumo {
class Assets;
}

namespace lumo::gfx {

using Recolor = std::vector<formats::nitro::tex0::Recolor>;

class TextureLibrary {
 public:
  // Every texture file of the folders, in order (sorted within a folder);
  // searched after the model's own textures.
  static TextureLibrary from_dirs(const Assets& assets, std::span<const std::string> dirs);
  // The listed files, each with its own recolouring; searched before the
  // model's own textures.
  static TextureLibrary from_files(const Assets& assets, std::span<const std::pair<std::string, Recolor>> files);

  // Adds a whole file when it is a texture or model file ("BTX0" or "BMD0").
  void add_file(std::vector<std::uint8_t> file, std::optional<Recolor> recolor = std::nullopt);

  // The material's texture from the candidates in order; none when the
  // material names no texture or no candidate holds it.
  std::optional<Image> decode(std::span<const std::uint8_t> model_file,
                              const formats::nitro::bmd0::Material& material) const;
  // The same with the texture and, when given, the palette named otherwise.
  std::optional<Image> decode_as(std::span<const std::uint8_t> model_file,
                                 const formats::nitro::bmd0::Material& material, std::string_view texture,
                                 std::optional<std::string_view> palette) const;

  // `decode` with the model file's TEX0 section already parsed.
  std::optional<Image> decode_parsed(const std::optional<formats::nitro::tex0::Tex0>& own,
                                     const formats::nitro::bmd0::Material& material) const;

  // Applied to the model's own textures and to files without their own.
  Recolor recolor;
  bool library_first = false;

  std::size_t file_count() const { return files_.size(); }

 private:
  struct File {
    std::optional<formats::nitro::tex0::Tex0> tex0;  // none when it has no TEX0 that parses
    std::optional<Recolor> recolor;
  };

  std::optional<Image> decode_in(const std::optional<formats::nitro::tex0::Tex0>& own, std::string_view texture,
                                 std::optional<std::string_view> palette) const;

  std::vector<File> files_;
};

struct ModelAsset {
  formats::nitro::bmd0::Model model;
  std::vector<std::optional<Image>> images;  // one per material
};

// The models of the file with their materials' images.
core::Result<std::vector<ModelAsset>> load_models(const Assets& assets, std::string_view path,
                                                  const TextureLibrary& library);
// The models of file bytes already read.
core::Result<std::vector<ModelAsset>> models_from_bytes(std::span<const std::uint8_t> file,
                                                        const TextureLibrary& library);

// Whether a material is drawn blended: its alpha is below 31, or its image
// has a pixel neither fully transparent nor fully opaque.
bool needs_blend(const formats::nitro::bmd0::Material& material, const std::optional<Image>& image);

struct MeshGroup {
  std::size_t material = 0;
  std::vector<MeshVertex> vertices;
};

// The posed triangles under `transform`, by material in ascending order;
// calls without a material, or with one past the materials or images, are skipped.
std::vector<MeshGroup> mesh_groups(const ModelAsset& asset, std::span<const formats::nitro::render::DrawCall> calls,
                                   const glm::mat4& transform);

// The mesh groups of a model's pose worked out once, for a model posed frame
// after frame: per group, the pose plan's vertex of each triangle corner and
// what no pose changes (texture coordinates and colours). A pose then only
// places the corners; the groups are those of `mesh_groups`, bit for bit.
class MeshPlan {
 public:
  MeshPlan() = default;
  MeshPlan(const ModelAsset& asset, const formats::nitro::render::PosePlan& plan);

  // The groups of the pose whose matrices are `slots` (made by the plan this
  // was made from) under `transform`, into `out`, whose buffers are used again.
  void write(std::vector<MeshGroup>& out, const formats::nitro::render::PosePlan& plan,
             std::span<const glm::mat4> slots, const glm::mat4& transform) const;
  std::size_t groups() const { return groups_.size(); }

 private:
  // What a pose needs of a corner, kept together so that posing reads
  // little: its coordinates and slot, its normal (only in a lit group) and
  // billboard in the plan, and what no pose changes.
  struct Corner {
    glm::vec3 at{0.0f};
    std::uint32_t matrix = 0;
    std::uint32_t normal = 0;
    std::uint32_t board = 0;
    std::array<float, 2> uv{};
    std::array<float, 4> color{};
  };
  struct Group {
    std::size_t material = 0;
    std::vector<Corner> corners;
  };
  std::vector<Group> groups_;
  std::vector<bool> lit_normals_;  // per normal of the plan: in a lit group
};

// A model's plans, made once at load; `pose` is none when the model cannot
// be posed whatever the pose.
struct ModelPlans {
  std::optional<formats::nitro::render::PosePlan> pose;
  MeshPlan mesh;

  static ModelPlans of(const ModelAsset& asset);
};

}  // namespace lumo::gfx
