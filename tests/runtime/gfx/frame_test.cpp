/*
 * Checks the mapping from polygon attribute bits to drawn faces, the state of a fresh Frame, and
 * the buffer reuse of the fake GPU that other tests draw with.
 */
#include "runtime/gfx/frame.hpp"

#include <gtest/gtest.h>

#include "support/fake_gpu.hpp"

namespace lumo::gfx {
namespace {

TEST(Faces, FromMaterialBitsAndMirroring) {
  struct Case {
    std::uint32_t attr;
    bool mirrored;
    std::uint8_t expected;
  };
  // Bit 0x80 shows the front and 0x40 the back; both or neither give both sides. Mirroring swaps
  // front and back, because it reverses the winding. In 0x8FBF only 0x80 of the two bits is set,
  // so the other bits must not matter.
  const Case cases[] = {
      {0xC0, false, Faces::kBoth}, {0x00, false, Faces::kBoth},    {0x80, false, Faces::kFront},
      {0x40, false, Faces::kBack}, {0x80, true, Faces::kBack},     {0x40, true, Faces::kFront},
      {0xC0, true, Faces::kBoth},  {0x8FBF, false, Faces::kFront},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Faces::of_polygon_attr(c.attr, c.mirrored).value, c.expected) << std::hex << c.attr << c.mirrored;
  }
}

TEST(Frame, NewFrameDefaults) {
  const Frame frame;
  EXPECT_EQ(frame.view_proj, glm::mat4(1.0f));
  EXPECT_EQ(frame.light, (std::array<float, 4>{0.3f, 0.8f, 0.5f, 1.0f}));
  EXPECT_EQ(frame.tint, (std::array<float, 3>{1.0f, 1.0f, 1.0f}));
  EXPECT_FALSE(frame.lights || frame.grade || frame.fog);
  EXPECT_TRUE(frame.meshes.empty() && frame.sprites.empty());
  EXPECT_EQ(MeshVertex{}, MeshVertex::make({}, {}, {}, {}));
}

TEST(FakeGpu, UpdateMeshKeepsOrReplacesTheBuffer) {
  testing::FakeGpu gpu;
  const std::vector<MeshVertex> three(3, MeshVertex::make({1, 2, 3}, {}, {}, {1, 1, 1, 1}));
  Mesh mesh = gpu.faced_mesh(three, Faces{Faces::kFront});
  mesh.fog = true;
  // One vertex fits the capacity of 3, so the handle stays. Six do not: handle 1 is released for a
  // new buffer, while faces and fog carry over.
  gpu.update_mesh(mesh, std::span(three).first(1));
  EXPECT_EQ(mesh.count, 1u);
  EXPECT_EQ(mesh.capacity, 3u);
  EXPECT_EQ(mesh.handle, 1u);
  const std::vector<MeshVertex> six(6);
  gpu.update_mesh(mesh, six);
  EXPECT_EQ(mesh.count, 6u);
  EXPECT_EQ(mesh.capacity, 6u);
  EXPECT_EQ(gpu.released_meshes, (std::vector<GpuHandle>{1}));
  EXPECT_EQ(mesh.faces, Faces{Faces::kFront});
  EXPECT_TRUE(mesh.fog);
}

}  // namespace
}  // namespace lumo::gfx
