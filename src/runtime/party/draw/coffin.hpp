// The coffin that takes a fallen companion's place in the party's line: one
// model, posed once at load, placed anew under each companion's transform.
#pragma once

#include <optional>
#include <vector>

#include <glm/mat4x4.hpp>

#include "runtime/assets.hpp"
#include "runtime/gfx/device.hpp"
#include "runtime/gfx/frame.hpp"
#include "runtime/gfx/textures.hpp"

namespace lumo::party {

// One companion slot's GPU meshes of the coffin, made on first use.
struct CoffinMesh {
  gfx::Mesh mesh;
  gfx::TexId texture{};
  bool blend = false;
};
using CoffinMeshes = std::vector<CoffinMesh>;

class Coffin {
 public:
  struct Group {
    std::vector<gfx::MeshVertex> vertices;  // model space
    gfx::TexId texture{};
    bool blend = false;
  };

  // "kanoke.nsbmd" of "data/bin/icon.nsarc" with the folder's textures; none
  // when it cannot be read, holds no model or does not pose.
  static std::optional<Coffin> load(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures);

  // Places the groups under `transform` into the slot's meshes, rewriting
  // them in place once made.
  void pose(gfx::GpuDevice& gpu, const glm::mat4& transform, CoffinMeshes& slot);
  // One mesh draw per slot mesh, in order.
  static void draw(const CoffinMeshes& slot, gfx::Frame& frame, const gfx::Textures& textures);

  const std::vector<Group>& groups() const { return groups_; }

 private:
  std::vector<Group> groups_;
  std::vector<gfx::MeshVertex> scratch_;
};

}  // namespace lumo::party
