/*
 * Keeps a copy of each texture and mesh it is given in lists that only grow, and hands back
 * handles that index them. Releasing logs the handle and clears the caller's, but leaves the
 * stored data in place, so a test can still inspect it and no handle is used twice.
 */
#include "support/fake_gpu.hpp"

namespace lumo::testing {

gfx::GpuTexture FakeGpu::create_texture(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba,
                                        gfx::Sampler sampler) {
  textures.push_back({width, height, {rgba.begin(), rgba.end()}, sampler});
  // Taken after the push, so the first texture gets 1 and 0 stays free to mean no texture.
  return gfx::GpuTexture{width, height, false, textures.size()};
}

bool FakeGpu::update_texture(const gfx::GpuTexture& texture, std::span<const std::uint8_t> rgba) {
  if (texture.handle == 0 || texture.handle > textures.size()) return false;
  CreatedTexture& t = textures[texture.handle - 1];
  // Only a full replacement is accepted: a 2 by 2 texture needs exactly 16 bytes, and anything
  // else leaves the stored pixels and the log untouched.
  if (rgba.size() != std::size_t{t.width} * t.height * 4) return false;
  t.rgba.assign(rgba.begin(), rgba.end());
  updated.push_back(texture.handle);
  return true;
}

void FakeGpu::release_texture(gfx::GpuTexture& texture) {
  released.push_back(texture.handle);
  texture.handle = 0;
}

gfx::Mesh FakeGpu::mesh(std::span<const gfx::MeshVertex> vertices) { return faced_mesh(vertices, gfx::Faces{}); }

gfx::Mesh FakeGpu::faced_mesh(std::span<const gfx::MeshVertex> vertices, gfx::Faces faces) {
  meshes.push_back({{vertices.begin(), vertices.end()}, faces});
  gfx::Mesh m;
  m.handle = meshes.size();
  m.capacity = vertices.size();
  m.count = static_cast<std::uint32_t>(vertices.size());
  m.faces = faces;
  return m;
}

void FakeGpu::update_mesh(gfx::Mesh& mesh, std::span<const gfx::MeshVertex> vertices) {
  if (vertices.size() <= mesh.capacity && mesh.handle != 0) {
    auto& stored = meshes.at(mesh.handle - 1).vertices;
    // A shorter update overwrites only the front of the stored vertices: writing 4 into a mesh of
    // 6 leaves the last 2 as they were. `mesh.count` tells how many are current, while the
    // capacity stays 6.
    std::copy(vertices.begin(), vertices.end(), stored.begin());
  } else {
    // Outgrowing the capacity replaces the buffer, so the old handle counts as released; a mesh
    // that never had one has nothing to log.
    if (mesh.handle != 0) released_meshes.push_back(mesh.handle);
    meshes.push_back({{vertices.begin(), vertices.end()}, mesh.faces});
    mesh.handle = meshes.size();
    mesh.capacity = vertices.size();
  }
  mesh.count = static_cast<std::uint32_t>(vertices.size());
}

void FakeGpu::release_mesh(gfx::Mesh& mesh) {
  // The handle is cleared below, so releasing the same mesh twice logs it once.
  if (mesh.handle != 0) released_meshes.push_back(mesh.handle);
  mesh.handle = 0;
  mesh.capacity = 0;
  mesh.count = 0;
}

}  // namespace lumo::testing
