/*
 * Holds at most one stage at a time, together with the set of its nodes that must not be drawn.
 * Until a load succeeds, ground gives nothing and draw adds nothing to the frame.
 */
#include "runtime/battle/draw/stage_map.hpp"

#include <cmath>

namespace lumo::battle {

bool hidden_stage_node(std::string_view name) { return name.size() == 8 && name[6] == 'N'; }

core::Result<void> StageMap::load(const Loader& loader, std::string_view code) {
  // No releaser is passed here, so a caller that wants the old map released calls clear with one
  // first.
  clear();
  if (!loader) return std::unexpected(core::Error::format("carte de combat {} : aucun chargeur", code));
  auto loaded = loader(code);
  if (!loaded) return std::unexpected(std::move(loaded).error());
  for (const auto& [node, name] : loaded->node_names)
    if (hidden_stage_node(name)) hidden_.insert(node);
  map_ = std::move(*loaded);
  return {};
}

void StageMap::clear(const Releaser& release) {
  if (map_ && release) release(*map_);
  map_.reset();
  hidden_.clear();
}

std::optional<float> StageMap::ground(float x, float z) const {
  if (!map_ || !std::isfinite(x) || !std::isfinite(z)) return std::nullopt;
  return map_->ground.height(x, z, STAGE_GROUND_SEARCH);
}

void StageMap::draw(gfx::Frame& frame, const gfx::Textures& textures) const {
  if (!map_) return;
  // The frame receives pointers into map_, so it must be used up before the stage is cleared or
  // replaced.
  for (const map::GpuPart& part : map_->parts)
    if (!hidden_.contains(part.node))
      frame.meshes.push_back(gfx::MeshDraw{&part.mesh, &textures.get(part.tex), part.blend});
}

}  // namespace lumo::battle
