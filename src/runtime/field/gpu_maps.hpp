// Maps loaded from the cartridge's files onto the renderer, with one texture
// cache kept across map changes.
#pragma once

#include "runtime/field/field.hpp"
#include "runtime/map/map_load.hpp"

namespace lumo::field {

class GpuMaps final : public MapLoader {
 public:
  GpuMaps(gfx::GpuDevice& gpu, gfx::Textures& textures) : gpu_(&gpu), textures_(&textures) {}
  core::Result<map::MapData> load(const Assets& assets, std::string_view code, float cell) override {
    return map::load_map(*gpu_, assets, *textures_, cache_, code, cell, models_);
  }

 private:
  gfx::GpuDevice* gpu_;
  gfx::Textures* textures_;
  map::MapTextures cache_;
  map::NitroModels models_;
};

}  // namespace lumo::field
