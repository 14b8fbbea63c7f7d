/*
 * Turns the shadow model into a normalized template once, then stamps a copy of it at each spot
 * into a single mesh. Shadows::load builds the template and registers its texture; update must run
 * before draw, which only pushes the mesh that update left.
 */
#include "runtime/world/shadows.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "formats/nitro/render.hpp"
#include "runtime/gfx/models.hpp"

namespace lumo::world {

ShadowTemplate shadow_template(std::vector<gfx::MeshVertex> triangles) {
  float extent = 0.0f;
  for (const gfx::MeshVertex& v : triangles) {
    // Non-finite coordinates are left out, since an infinite extent would flatten every other
    // vertex to 0.
    if (std::isfinite(v.position[0])) extent = std::max(extent, std::abs(v.position[0]));
    if (std::isfinite(v.position[2])) extent = std::max(extent, std::abs(v.position[2]));
  }
  extent = std::max(extent, MIN_SHADOW_EXTENT);
  for (gfx::MeshVertex& v : triangles) {
    // With an extent of 2, an x of 2 becomes 0.5 and an x of -1 becomes -0.25.
    v.position[0] = v.position[0] / extent * 0.5f;
    v.position[2] = v.position[2] / extent * 0.5f;
    v.color = {1.0f, 1.0f, 1.0f, SHADOW_ALPHA};
  }
  return ShadowTemplate{std::move(triangles), extent};
}

std::vector<gfx::MeshVertex> shadow_vertices(const ShadowTemplate& shape, std::span<const ShadowSpot> spots) {
  std::vector<gfx::MeshVertex> out;
  out.reserve(shape.vertices.size() * spots.size());
  for (const ShadowSpot& spot : spots) {
    for (gfx::MeshVertex v : shape.vertices) {
      // The template reaches 0.5 at most, so a radius of 2 places its edge 1 away from the spot's
      // centre. Height is not scaled.
      v.position = {spot.position[0] + v.position[0] * spot.radius, spot.position[1] + v.position[1] + SHADOW_LIFT,
                    spot.position[2] + v.position[2] * spot.radius};
      out.push_back(v);
    }
  }
  return out;
}

std::optional<Shadows> Shadows::load(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures) {
  const std::string images(SHADOW_IMAGES);
  const auto library = gfx::TextureLibrary::from_dirs(assets, std::span(&images, 1));
  auto models = gfx::load_models(assets, SHADOW_MODEL, library);
  if (!models || models->empty()) return std::nullopt;
  const gfx::ModelAsset& asset = models->front();
  const auto posed = formats::nitro::render::pose(asset.model);
  if (!posed) return std::nullopt;
  // The model's first mesh: the group of its lowest material.
  const auto groups = gfx::mesh_groups(asset, posed->calls, glm::mat4(1.0f));
  if (groups.empty() || groups.front().vertices.empty()) return std::nullopt;
  // The shadow's image is that mesh's texture from the image folder, never
  // the model's own; without it there are no shadows.
  const std::size_t material = groups.front().material;
  // The group's material number indexes the model's list below, so it is checked first.
  if (material >= asset.model.materials.size()) return std::nullopt;
  const auto image = library.decode({}, asset.model.materials[material]);
  if (!image) return std::nullopt;
  const gfx::TexId texture = textures.add_material(gpu, *image, asset.model.materials[material]);
  return Shadows(shadow_template(groups.front().vertices), texture);
}

void Shadows::update(gfx::GpuDevice& gpu, std::span<const ShadowSpot> spots) {
  const auto vertices = shadow_vertices(shape_, spots);
  // An empty spot list must still reach an existing mesh, or the last shadows would remain.
  if (mesh_) {
    gpu.update_mesh(*mesh_, vertices);
  } else if (!vertices.empty()) {
    mesh_ = gpu.mesh(vertices);
  }
}

void Shadows::draw(gfx::Frame& frame, const gfx::Textures& textures) const {
  if (!mesh_ || mesh_->count == 0) return;
  // The frame points at this object's mesh, which has to stay in place until the frame is
  // rendered.
  frame.meshes.push_back(gfx::MeshDraw{&*mesh_, &textures.get(texture_), true});
}

}  // namespace lumo::world
