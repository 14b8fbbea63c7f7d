// A renderer that records what it is asked to create, for tests of drawing
// code that runs without a window.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "runtime/gfx/device.hpp"

namespace lumo::testing {

class FakeGpu : public gfx::GpuDevice {
 public:
  struct CreatedTexture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
    gfx::Sampler sampler;
  };
  struct CreatedMesh {
    std::vector<gfx::MeshVertex> vertices;
    gfx::Faces faces;
  };

  gfx::GpuTexture create_texture(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba,
                                 gfx::Sampler sampler) override;
  bool update_texture(const gfx::GpuTexture& texture, std::span<const std::uint8_t> rgba) override;
  void release_texture(gfx::GpuTexture& texture) override;
  std::uint32_t max_texture_size() const override { return max_side; }
  gfx::Mesh mesh(std::span<const gfx::MeshVertex> vertices) override;
  gfx::Mesh faced_mesh(std::span<const gfx::MeshVertex> vertices, gfx::Faces faces) override;
  void update_mesh(gfx::Mesh& mesh, std::span<const gfx::MeshVertex> vertices) override;
  void release_mesh(gfx::Mesh& mesh) override;
  gfx::Extent size() const override { return surface; }
  void request_capture(const std::filesystem::path& path) override { capture = path; }

  // Texture handles are 1 + the index in `textures`; mesh handles 1 + the index in `meshes`.
  const CreatedTexture& texture(gfx::GpuHandle handle) const { return textures.at(handle - 1); }

  std::vector<CreatedTexture> textures;
  std::vector<gfx::GpuHandle> released;
  std::vector<gfx::GpuHandle> updated;  // one entry per accepted update_texture
  std::vector<CreatedMesh> meshes;
  std::vector<gfx::GpuHandle> released_meshes;  // buffers that update_mesh replaced or release_mesh freed
  // The meshes and textures made and not released yet.
  std::size_t live_meshes() const { return meshes.size() - released_meshes.size(); }
  std::size_t live_textures() const { return textures.size() - released.size(); }
  std::uint32_t max_side = 4096;
  gfx::Extent surface{1024, 768};
  std::optional<std::filesystem::path> capture;
};

}  // namespace lumo::testing
