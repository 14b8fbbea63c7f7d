/*
 * Turns the models of a map's screen effect into world-space meshes that land on chosen places of
 * the screen. load reads the models and their textures for a map; pose then rebuilds the vertices
 * for the current view-projection and writes them into a pool of GPU meshes, and meshes lists
 * those in use. The pool outlives a load and grows when a pose needs more meshes than it holds.
 */
#include "runtime/field/session/mapfx_models.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include <fmt/format.h>
#include <glm/common.hpp>
#include <glm/matrix.hpp>

#include "formats/nitro/render.hpp"
#include "runtime/gfx/models.hpp"

namespace lumo::field {

std::vector<gfx::MeshVertex> mapfx_vertices(const std::vector<gfx::MeshVertex>& model, glm::vec2 low, glm::vec2 high,
                                            const mapfx::Layer& layer, const std::vector<mapfx::Tile>& tiles,
                                            float opacity, const glm::mat4& view_proj) {
  std::vector<gfx::MeshVertex> out;
  // The zoom test is a negated comparison so that a NaN is refused along with zero and negative
  // values.
  if (model.empty() || tiles.empty() || !(layer.zoom > 0.0F)) return out;
  const float det = glm::determinant(view_proj);
  if (!(det != 0.0F) || !std::isfinite(det)) return out;
  const glm::mat4 back = glm::inverse(view_proj);
  const float sw = mapfx::SCREEN_W / layer.zoom, sh = mapfx::SCREEN_H / layer.zoom;
  const float bw = high.x - low.x, bh = high.y - low.y;
  if (!(bw > 0.0F) || !(bh > 0.0F)) return out;
  out.reserve(model.size() * tiles.size());
  for (const mapfx::Tile& t : tiles) {
    for (gfx::MeshVertex v : model) {
      // Where the vertex falls on the scaled screen, then in clip space.
      const float sx = t.x + (v.position[0] - low.x) / bw * layer.tile.first;
      // The y axis flips: high.y lands on the tile's top edge t.y, and low.y at t.y plus the
      // tile's height.
      const float sy = t.y + (high.y - v.position[1]) / bh * layer.tile.second;
      // At zoom 1, the screen point (64, 48) becomes (-0.5, 0.5) in clip space.
      const glm::vec4 ndc{sx / sw * 2.0F - 1.0F, 1.0F - sy / sh * 2.0F, MAPFX_DEPTH, 1.0F};
      const glm::vec4 world = back * ndc;
      // One vertex that cannot be carried back drops the whole result, so no partly built
      // triangles are drawn.
      if (!(std::abs(world.w) > 1e-12F)) return {};
      const glm::vec3 p = glm::vec3(world) / world.w;
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return {};
      v.position = {p.x, p.y, p.z};
      v.normal = {0.0F, 0.0F, 0.0F};
      v.color[3] *= opacity;
      out.push_back(v);
    }
  }
  return out;
}

void MapFxModels::load(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures, std::string_view code) {
  // The last map's meshes stay, to be written over by this map's layers.
  models_.clear();
  for (Posed& p : posed_) p.shown = false;
  const auto source = mapfx::find(assets, code);
  if (!source) return;
  for (const std::string& dir : source->model_dirs) {
    // Added before anything can fail: layers name their model by index, so an unusable folder must
    // still take its place.
    MapFxModel& m = models_.emplace_back();
    const auto library = gfx::TextureLibrary::from_dirs(assets, std::span(&dir, 1));
    const auto files = assets.files_in(dir);
    const auto file = std::ranges::find_if(files, [](const std::string& f) { return f.ends_with(".nsbmd"); });
    if (file == files.end()) continue;
    const auto loaded = gfx::load_models(assets, *file, library);
    if (!loaded || loaded->empty()) continue;
    const gfx::ModelAsset& asset = loaded->front();
    const auto posed = formats::nitro::render::pose(asset.model);
    if (!posed) continue;
    // The box starts inside out, so the first vertex sets both corners; without vertices low.x
    // stays above high.x and the test below keeps the zero box.
    glm::vec2 low{INFINITY}, high{-INFINITY};
    for (gfx::MeshGroup& g : gfx::mesh_groups(asset, posed->calls, glm::mat4(1.0F))) {
      gfx::TexId tex = textures.white(gpu);
      if (g.material < asset.images.size() && asset.images[g.material] && g.material < asset.model.materials.size())
        // Once per model file and material: an effect seen again reuses its images.
        tex = textures.add_material_once(gpu, fmt::format("{}#{}", *file, g.material), *asset.images[g.material],
                                         asset.model.materials[g.material]);
      for (const gfx::MeshVertex& v : g.vertices) {
        low = glm::min(low, glm::vec2{v.position[0], v.position[1]});
        high = glm::max(high, glm::vec2{v.position[0], v.position[1]});
      }
      m.groups.push_back({tex, std::move(g.vertices)});
    }
    if (low.x <= high.x) {
      m.low = low;
      m.high = high;
    }
  }
}

void MapFxModels::pose(gfx::GpuDevice& gpu, const mapfx::MapFx& fx, const glm::mat4& view_proj) {
  // k runs over the groups of all layers and picks the pool mesh for each; a new mesh is made only
  // once the pool is used up.
  std::size_t k = 0;
  for (const mapfx::Layer& layer : fx.layers) {
    if (layer.model >= models_.size()) continue;
    const MapFxModel& model = models_[layer.model];
    const auto tiles = mapfx::layout(fx, layer);
    const float opacity = static_cast<float>(layer.level) / mapfx::FULL * static_cast<float>(fx.intensity) /
                          static_cast<float>(mapfx::FULL);
    for (const MapFxGroup& g : model.groups) {
      const auto vertices = mapfx_vertices(g.vertices, model.low, model.high, layer, tiles, opacity, view_proj);
      if (k == posed_.size())
        posed_.push_back({gpu.mesh(vertices), g.tex, !vertices.empty()});
      else {
        gpu.update_mesh(posed_[k].mesh, vertices);
        posed_[k].tex = g.tex;
        posed_[k].shown = !vertices.empty();
      }
      ++k;
    }
  }
  // With five meshes in the pool and three groups posed, the last two are hidden, or they would
  // show an earlier frame.
  for (; k < posed_.size(); ++k) posed_[k].shown = false;
}

// The list points into posed_, so it must be used before a pose that adds meshes, which may move
// them.
draw::MeshList MapFxModels::meshes() const {
  draw::MeshList out;
  for (const Posed& p : posed_)
    if (p.shown) out.push_back({&p.mesh, p.tex, true});
  return out;
}

}  // namespace lumo::field
