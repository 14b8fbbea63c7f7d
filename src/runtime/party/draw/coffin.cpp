/*
 * Builds the coffin's vertex groups once, then re-places them on the CPU for a companion. Loading
 * poses the model, settles each group's texture and blending and keeps the vertices in model
 * space. Posing transforms a copy of them into the caller's slot, where entry k belongs to group
 * k, and drawing queues the slot's meshes for a frame. A slot has to be posed before it is drawn,
 * since an empty one queues nothing.
 */
#include "runtime/party/draw/coffin.hpp"

#include <cmath>
#include <string>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include "formats/nitro/render.hpp"
#include "runtime/gfx/models.hpp"

namespace lumo::party {

namespace {

constexpr std::string_view kFolder = "data/bin/icon.nsarc";

std::array<float, 3> arr(const glm::vec3& v) { return {v.x, v.y, v.z}; }
glm::vec3 vec(const std::array<float, 3>& a) { return {a[0], a[1], a[2]}; }

}  // namespace

std::optional<Coffin> Coffin::load(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures) {
  const std::string folder(kFolder);
  const gfx::TextureLibrary library = gfx::TextureLibrary::from_dirs(assets, std::span(&folder, 1));
  auto models = gfx::load_models(assets, folder + "/kanoke.nsbmd", library);
  if (!models || models->empty()) return std::nullopt;
  const gfx::ModelAsset& asset = models->front();
  const auto posed = formats::nitro::render::pose(asset.model);
  if (!posed) return std::nullopt;
  Coffin coffin;
  // The identity matrix leaves the vertices in model space, so that pose() can apply a companion's
  // transform later.
  for (auto& g : gfx::mesh_groups(asset, posed->calls, glm::mat4(1.0F))) {
    // mesh_groups keeps only groups whose material and image slot exist.
    const auto& material = asset.model.materials[g.material];
    const auto& image = asset.images[g.material];
    Group out;
    // A material without an image gets the white texture, so its group is still drawn.
    out.texture = image ? textures.add_material(gpu, *image, material) : textures.white(gpu);
    out.blend = gfx::needs_blend(material, image);
    out.vertices = std::move(g.vertices);
    coffin.groups_.push_back(std::move(out));
  }
  return coffin;
}

void Coffin::pose(gfx::GpuDevice& gpu, const glm::mat4& transform, CoffinMeshes& slot) {
  const glm::mat3 linear(transform);
  // The inverse transpose keeps normals perpendicular under uneven scaling: a scale of (2, 1, 1)
  // doubles a position's x but halves a normal's x.
  const glm::mat3 normals = glm::transpose(glm::inverse(linear));
  for (std::size_t k = 0; k < groups_.size(); ++k) {
    const Group& g = groups_[k];
    // Working on a copy keeps groups_ untouched; otherwise each call would add its transform to
    // the last one.
    scratch_.assign(g.vertices.begin(), g.vertices.end());
    for (gfx::MeshVertex& v : scratch_) {
      v.position = arr(glm::vec3(transform * glm::vec4(vec(v.position), 1.0F)));
      // A pivot whose fourth value is 0 is left alone; another is moved as a point, translation
      // included, and keeps that value.
      if (v.pivot[3] != 0.0F) {
        const glm::vec3 p(transform * glm::vec4(v.pivot[0], v.pivot[1], v.pivot[2], 1.0F));
        v.pivot = {p.x, p.y, p.z, v.pivot[3]};
      }
      // The axis is a direction, so it takes no translation; its length follows the transform's
      // scale.
      v.axis = arr(linear * vec(v.axis));
      const glm::vec3 n = normals * vec(v.normal);
      const float len = glm::length(n);
      // A zero or non-finite length, as from a transform that cannot be inverted, gives a zero
      // normal rather than NaN.
      v.normal = len > 0.0F && std::isfinite(len) ? arr(n / len) : std::array<float, 3>{};
    }
    // Only the vertices are rewritten here; the texture and blending stay those of the slot's
    // first pose, so a slot must stay with one Coffin.
    if (k < slot.size()) {
      gpu.update_mesh(slot[k].mesh, scratch_);
    } else {
      slot.push_back(CoffinMesh{gpu.mesh(scratch_), g.texture, g.blend});
    }
  }
}

void Coffin::draw(const CoffinMeshes& slot, gfx::Frame& frame, const gfx::Textures& textures) {
  // The draws point into the slot, which must neither grow nor go away while the frame still uses
  // them.
  for (const CoffinMesh& m : slot) frame.meshes.push_back(gfx::MeshDraw{&m.mesh, &textures.get(m.texture), m.blend});
}

}  // namespace lumo::party
