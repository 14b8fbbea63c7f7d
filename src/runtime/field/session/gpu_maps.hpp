// Maps loaded from the cartridge's files onto the renderer lent for the call,
// through a texture cache that outlives it.
#pragma once

#include "runtime/field/game/field.hpp"
#include "runtime/map/map_load.hpp"

namespace lumo::field {

class GpuMaps final : public MapLoader {
 public:
  GpuMaps(gfx::GpuDevice& gpu, gfx::Textures& textures, map::MapTextures& cache, map::ModelSource& models)
      : gpu_(&gpu), textures_(&textures), cache_(&cache), models_(&models) {}
  core::Result<map::MapData> load(const Assets& assets, std::string_view code, float cell) override {
    return map::load_map(*gpu_, assets, *textures_, *cache_, code, cell, *models_);
  }
  void release(map::MapData& map) override { map::release_map(map, *gpu_, *textures_, *cache_); }

 private:
  gfx::GpuDevice* gpu_;
  gfx::Textures* textures_;
  map::MapTextures* cache_;
  map::ModelSource* models_;
};

}  // namespace lumo::field
