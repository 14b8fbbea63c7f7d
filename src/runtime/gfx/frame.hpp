// The records that every drawing path fills once per displayed frame and that
// the renderer turns into one render pass. They hold no GPU objects: meshes
// and textures are opaque handles that only the renderer's implementation
// (src/platform) knows how to bind.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

#include <glm/mat4x4.hpp>

namespace lumo::formats::nitro::bmd0 {
struct Material;
}

namespace lumo::gfx {

// One vertex of the mesh pipeline: 88 bytes of little-endian floats, packed,
// in the order of the vertex buffer layout (shader locations 0 to 6).
struct MeshVertex {
  std::array<float, 3> position{};  // world position
  std::array<float, 3> normal{};    // all zero: pre-lit, the shader does not light it
  std::array<float, 2> uv{};
  std::array<float, 4> color{};  // components above 1 add to the texture colour
  // Billboard origin (xyz, world) and kind in w: 0 none, 1 full, 2 about the Y axis.
  std::array<float, 4> pivot{};
  std::array<float, 3> offset{};  // billboards: position relative to the pivot, in the billboard's frame
  std::array<float, 3> axis{};    // Y-axis billboards: the node's Y axis in world space

  // A vertex without billboard data.
  static constexpr MeshVertex make(std::array<float, 3> position, std::array<float, 3> normal, std::array<float, 2> uv,
                                   std::array<float, 4> color) {
    MeshVertex v;
    v.position = position;
    v.normal = normal;
    v.uv = uv;
    v.color = color;
    return v;
  }

  friend bool operator==(const MeshVertex&, const MeshVertex&) = default;
};

static_assert(std::is_standard_layout_v<MeshVertex> && std::is_trivially_copyable_v<MeshVertex>);
static_assert(sizeof(MeshVertex) == 88);
static_assert(offsetof(MeshVertex, position) == 0);
static_assert(offsetof(MeshVertex, normal) == 12);
static_assert(offsetof(MeshVertex, uv) == 24);
static_assert(offsetof(MeshVertex, color) == 32);
static_assert(offsetof(MeshVertex, pivot) == 48);
static_assert(offsetof(MeshVertex, offset) == 64);
static_assert(offsetof(MeshVertex, axis) == 76);

// Which faces of a mesh are drawn; front faces are counter-clockwise.
struct Faces {
  static constexpr std::uint8_t kBoth = 0;   // no culling
  static constexpr std::uint8_t kFront = 1;  // back faces culled
  static constexpr std::uint8_t kBack = 2;   // front faces culled

  std::uint8_t value = kBoth;

  // From bits 6 (back face shown) and 7 (front face shown) of a material's
  // polygon attributes; `mirrored` (negative determinant) swaps front and back.
  static constexpr Faces of_polygon_attr(std::uint32_t polygon_attr, bool mirrored) {
    const bool back = (polygon_attr >> 6 & 1) != 0;
    const bool front = (polygon_attr >> 7 & 1) != 0;
    std::uint8_t v = kBoth;
    if (front && !back) v = mirrored ? kBack : kFront;
    if (back && !front) v = mirrored ? kFront : kBack;
    return Faces{v};
  }
  static Faces of_material(const formats::nitro::bmd0::Material& material, bool mirrored);

  friend bool operator==(const Faces&, const Faces&) = default;
};

// Identifies a GPU object of the renderer; 0 is no object.
using GpuHandle = std::uint64_t;

// A vertex buffer on the GPU, drawn as a triangle list. A mesh with count 0
// is skipped.
struct Mesh {
  GpuHandle handle = 0;
  std::size_t capacity = 0;  // vertices the buffer can hold
  std::uint32_t count = 0;   // vertices to draw
  Faces faces;
  bool fog = false;  // fogged whatever its texture says
};

// A texture as the renderer created it: 8-bit RGBA, sRGB, one mip level, with
// the sampler it was created with.
struct GpuTexture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool fog = false;  // meshes drawn with it take the frame's fog
  GpuHandle handle = 0;
};

struct MeshDraw {
  const Mesh* mesh = nullptr;
  const GpuTexture* texture = nullptr;
  bool blend = false;  // drawn in the blended pass, else in the opaque pass
};

// Texture coordinates (u0, v0, u1, v1) of a whole texture.
inline constexpr std::array<float, 4> kFullUv{0.0f, 0.0f, 1.0f, 1.0f};

// A textured quad in window pixels, origin top left, y down; drawn after all
// meshes, ignoring depth.
struct SpriteDraw {
  const GpuTexture* texture = nullptr;
  std::array<float, 4> rect{};  // x, y, width, height
  std::array<float, 4> color{1.0f, 1.0f, 1.0f, 1.0f};
  std::array<float, 4> uv = kFullUv;
};

// The two directional lights of an area and its ambient light.
struct Lights {
  std::array<std::array<float, 3>, 2> dirs{};  // direction each light shines, world space
  std::array<std::array<float, 3>, 2> colors{};
  std::array<float, 3> ambient{};
};

// Colour grading of unlit geometry.
struct Grade {
  std::array<float, 3> mult{1.0f, 1.0f, 1.0f};
  float brightness = 0.0f;  // added after the multiplication
  float contrast = 0.0f;
};

// The handheld's hardware fog of an area.
struct Fog {
  std::array<float, 4> color{};
  std::uint32_t shift = 0;               // table step 0x400 >> shift depth units; 10 and more give 1
  std::uint32_t offset = 0;              // depth of the first table entry, in 15-bit depth units
  std::array<std::uint8_t, 32> table{};  // densities 0..127
  bool alpha_only = false;               // leaves the colour unchanged
};

// What one displayed frame draws. It borrows the meshes and textures it
// points at for the duration of one render call.
struct Frame {
  glm::mat4 view_proj{1.0f};                           // world to clip space
  glm::mat4 view{1.0f};                                // world to view space (right-handed, looking down -Z)
  std::array<float, 4> light{0.3f, 0.8f, 0.5f, 1.0f};  // fallback light: direction, brightness
  std::array<float, 3> tint{1.0f, 1.0f, 1.0f};
  std::optional<Lights> lights;
  std::optional<Grade> grade;
  std::optional<Fog> fog;
  std::array<double, 3> clear{};
  std::vector<MeshDraw> meshes;
  std::vector<SpriteDraw> sprites;
};

}  // namespace lumo::gfx
