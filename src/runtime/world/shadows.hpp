// Round shadows under the characters of the field: one copy of the shadow
// model per spot, drawn blended after the map and before the hero.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "runtime/assets.hpp"
#include "runtime/gfx/device.hpp"
#include "runtime/gfx/frame.hpp"
#include "runtime/gfx/textures.hpp"

namespace lumo::world {

// The shadow model in the icon archive, and the folder of its image.
inline constexpr std::string_view SHADOW_MODEL = "data/bin/icon.nsarc/kage.nsbmd";
inline constexpr std::string_view SHADOW_IMAGES = "data/bin/icon.nsarc/kage.chr";
// The shadow's opacity.
inline constexpr float SHADOW_ALPHA = 10.0f / 31.0f;
// A template extent is at least this, so that a flat model never divides by zero.
inline constexpr float MIN_SHADOW_EXTENT = 0.001f;
// The base radius is 0.9 of the model's width (twice its extent, the half-width).
inline constexpr float SHADOW_RADIUS_PER_EXTENT = 0.9f * 2.0f;
// The radius the field uses when there are no shadows.
inline constexpr float NO_SHADOW_RADIUS = 0.5f;
// Shadows are lifted off the ground so that they never fight with it for depth.
inline constexpr float SHADOW_LIFT = 0.01f;

struct ShadowSpot {
  std::array<float, 3> position{};
  float radius = 0.0f;
};

// The template: x and z divided by the extent and halved (so it spans
// −0.5..0.5 on the ground), y kept, every colour (1, 1, 1, SHADOW_ALPHA).
struct ShadowTemplate {
  std::vector<gfx::MeshVertex> vertices;
  float extent = MIN_SHADOW_EXTENT;  // the largest |x| or |z| of the model, at least the minimum
};
ShadowTemplate shadow_template(std::vector<gfx::MeshVertex> triangles);

// One copy of the template per spot, scaled by its radius on x and z and
// centred on its position, lifted by SHADOW_LIFT; spots in order.
std::vector<gfx::MeshVertex> shadow_vertices(const ShadowTemplate& shape, std::span<const ShadowSpot> spots);

class Shadows {
 public:
  // The first mesh of the shadow model's first model at rest (the group of
  // its lowest material, with all of that material's calls), drawn with its
  // image from the image folder only; none when the model, its mesh or that
  // image cannot be read.
  static std::optional<Shadows> load(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures);
  Shadows(ShadowTemplate shape, gfx::TexId texture) : shape_(std::move(shape)), texture_(texture) {}

  float radius() const { return shape_.extent * SHADOW_RADIUS_PER_EXTENT; }
  // Rebuilds the frame's shadows.
  void update(gfx::GpuDevice& gpu, std::span<const ShadowSpot> spots);
  // Pushes the shadows into the blended pass (nothing without a spot).
  void draw(gfx::Frame& frame, const gfx::Textures& textures) const;

 private:
  ShadowTemplate shape_;
  gfx::TexId texture_;
  std::optional<gfx::Mesh> mesh_;
};

}  // namespace lumo::world
