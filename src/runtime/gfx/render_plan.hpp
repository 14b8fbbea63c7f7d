// What the renderer computes from a frame before it touches the GPU: the
// uniform block, the sprite vertices and the order of the mesh draws with the
// pipeline each one needs. Pure, so that every rule of a frame is tested
// without a window; the GL device only uploads and draws what these give.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "runtime/gfx/device.hpp"
#include "runtime/gfx/frame.hpp"

namespace lumo::gfx {

// The shader's uniform block: 3 matrices and 19 vectors of 4 floats, std140.
inline constexpr std::size_t kUniformsSize = 496;
using UniformBytes = std::array<std::byte, kUniformsSize>;

// Byte offsets of the members of the uniform block.
namespace uniform_offset {
inline constexpr std::size_t kViewProj = 0;
inline constexpr std::size_t kView = 64;
inline constexpr std::size_t kProj = 128;
inline constexpr std::size_t kLight = 192;
inline constexpr std::size_t kTint = 208;
inline constexpr std::size_t kGrade = 224;
inline constexpr std::size_t kGrade2 = 240;
inline constexpr std::size_t kL0Dir = 256;
inline constexpr std::size_t kL0Col = 272;
inline constexpr std::size_t kL1Dir = 288;
inline constexpr std::size_t kL1Col = 304;
inline constexpr std::size_t kAmbient = 320;
inline constexpr std::size_t kFogCol = 336;
inline constexpr std::size_t kFogP = 352;
inline constexpr std::size_t kFogT = 368;  // 8 vectors, density k at kFogT + 4 × k
}  // namespace uniform_offset

// The uniform block of a frame. The projection is view_proj × inverse(view);
// a view that cannot be inverted (or any non-finite input) gives the identity
// projection rather than NaN.
UniformBytes pack_uniforms(const Frame& frame);

// One vertex of the sprite pipeline: 32 bytes.
struct SpriteVertex {
  std::array<float, 2> position{};  // normalised device coordinates
  std::array<float, 2> uv{};
  std::array<float, 4> color{};
};
static_assert(sizeof(SpriteVertex) == 32);

// Sprites the renderer's sprite buffer holds at first.
inline constexpr std::size_t kInitialSpriteCapacity = 1024;

// The capacity for `count` sprites: `current` when it is enough, else the
// next power of two at least `count`. It never shrinks.
std::size_t sprite_capacity(std::size_t current, std::size_t count);

// Six vertices a sprite (two triangles), for a surface of `size` pixels,
// written over `out` (which is resized; its storage is reused between frames).
void sprite_vertices(std::span<const SpriteDraw> sprites, Extent size, std::vector<SpriteVertex>& out);

// The twelve mesh pipelines: index = fog × 6 + blend × 3 + faces.
inline constexpr std::size_t kMeshPipelines = 12;
constexpr std::uint8_t pipeline_index(bool fog, bool blend, Faces faces) {
  return static_cast<std::uint8_t>((fog ? 6 : 0) + (blend ? 3 : 0) + (faces.value <= Faces::kBack ? faces.value : 0));
}

struct PlannedDraw {
  const Mesh* mesh = nullptr;
  const GpuTexture* texture = nullptr;
  std::uint8_t pipeline = 0;
  bool switch_pipeline = false;  // the pipeline differs from the previous draw's
};

// The mesh draws in the order they are issued: every opaque draw in list
// order, then every blended one. Draws of an empty mesh, or without a mesh
// or texture (or with one whose handle is 0, released), are left out. A draw is fogged when its mesh or texture asks
// for fog and the frame has one. Written over `out`.
void plan_meshes(const Frame& frame, std::vector<PlannedDraw>& out);

}  // namespace lumo::gfx
