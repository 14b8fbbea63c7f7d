// The models of a map's screen effect (fog, rain) and the meshes that tile
// them over the screen each frame: every layer repeats its model in the grid
// that its layout gives, just behind the camera's near plane, so that it
// covers the field's 3D at its opacity.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>

#include "runtime/assets.hpp"
#include "runtime/field/draw/field_draw.hpp"
#include "runtime/field/walk/mapfx.hpp"
#include "runtime/gfx/device.hpp"
#include "runtime/gfx/frame.hpp"
#include "runtime/gfx/textures.hpp"

namespace lumo::field {

// One drawable group of an effect's model: its texture and its triangles,
// posed at rest under the identity.
struct MapFxGroup {
  gfx::TexId tex = 0;
  std::vector<gfx::MeshVertex> vertices;
};
// One model of the effect: its groups and the box its x and y span, which
// one tile of the grid covers. A folder without a usable model has no group.
struct MapFxModel {
  std::vector<MapFxGroup> groups;
  glm::vec2 low{0.0F};
  glm::vec2 high{0.0F};
};

// The depth, in the view-projection's 0-to-1 range, at which the effect is
// laid: just past the near plane, in front of everything of the field.
inline constexpr float MAPFX_DEPTH = 0.001F;

// The triangles of `model` repeated over `tiles` of a layer on the scaled
// screen (256 × 192 divided by the layer's zoom), each tile covered by the
// model's x-y box (its y upwards on the screen), carried back through
// `view_proj` to world space at MAPFX_DEPTH, their alpha times `opacity`.
// None when the view-projection cannot be inverted.
std::vector<gfx::MeshVertex> mapfx_vertices(const std::vector<gfx::MeshVertex>& model, glm::vec2 low, glm::vec2 high,
                                            const mapfx::Layer& layer, const std::vector<mapfx::Tile>& tiles,
                                            float opacity, const glm::mat4& view_proj);

class MapFxModels {
 public:
  // The models of the map's effect, one per model folder in order; none
  // when the map has no effect. An effect's images are made once per run;
  // the meshes of the previous map's effect are kept for this one's layers.
  void load(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures, std::string_view code);
  // The layers of `fx` laid out for this frame's view-projection.
  void pose(gfx::GpuDevice& gpu, const mapfx::MapFx& fx, const glm::mat4& view_proj);
  // The meshes posed last, one per layer group that shows.
  draw::MeshList meshes() const;
  const std::vector<MapFxModel>& models() const { return models_; }

 private:
  std::vector<MapFxModel> models_;
  struct Posed {
    gfx::Mesh mesh;
    gfx::TexId tex = 0;
    bool shown = false;
  };
  std::vector<Posed> posed_;
};

}  // namespace lumo::field
