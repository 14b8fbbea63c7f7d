/*
 * Checks the CPU side of a frame with no GPU involved. pack_uniforms turns a Frame into bytes, and
 * the tests read them back as floats at the uniform_offset positions, so a field that moves shows
 * up as a wrong value. sprite_vertices and plan_meshes fill a vector the caller owns, and its
 * order is compared as well as its contents. Each test builds its own input, so no state passes
 * between them.
 */
#include "runtime/gfx/render_plan.hpp"

#include <cstring>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace lumo::gfx {
namespace {

// Copies 16 bytes out with memcpy, since reading floats through a cast byte pointer would break
// the aliasing rules. Nothing checks the range: offset + 16 must stay inside the buffer.
std::array<float, 4> vec_at(const UniformBytes& u, std::size_t offset) {
  std::array<float, 4> v{};
  std::memcpy(v.data(), u.data() + offset, sizeof v);
  return v;
}

float float_at(const UniformBytes& u, std::size_t offset) {
  float v = 0;
  std::memcpy(&v, u.data() + offset, sizeof v);
  return v;
}

TEST(PackUniforms, DefaultsOfAFrameWithoutLightsGradeOrFog) {
  namespace o = uniform_offset;
  const UniformBytes u = pack_uniforms(Frame{});
  EXPECT_EQ(vec_at(u, o::kLight), (std::array<float, 4>{0.3f, 0.8f, 0.5f, 1.0f}));
  EXPECT_EQ(vec_at(u, o::kTint), (std::array<float, 4>{1, 1, 1, 1}));
  EXPECT_EQ(vec_at(u, o::kGrade), (std::array<float, 4>{1, 1, 1, 0}));
  EXPECT_EQ(vec_at(u, o::kGrade2), (std::array<float, 4>{0, 0, 0, 0}));
  EXPECT_EQ(vec_at(u, o::kL0Dir), (std::array<float, 4>{0, -1, 0, 0}));
  EXPECT_EQ(vec_at(u, o::kL1Dir), (std::array<float, 4>{0, -1, 0, 0}));
  EXPECT_EQ(vec_at(u, o::kAmbient), (std::array<float, 4>{0, 0, 0, 0}));
  EXPECT_EQ(vec_at(u, o::kFogP), (std::array<float, 4>{0, 1, 0, 0}));
  // The 32 fog densities are packed floats, so entry k starts 4 * k bytes into the table.
  for (std::size_t k = 0; k < 32; ++k) EXPECT_EQ(float_at(u, o::kFogT + 4 * k), 0.0f);
  // Identity matrices, and the identity projection they imply.
  for (const std::size_t m : {o::kViewProj, o::kView, o::kProj}) {
    EXPECT_EQ(vec_at(u, m), (std::array<float, 4>{1, 0, 0, 0}));
    // Matrices are stored column by column at 16 bytes each, so byte 48 is the start of the fourth
    // column.
    EXPECT_EQ(vec_at(u, m + 48), (std::array<float, 4>{0, 0, 0, 1}));
  }
}

TEST(PackUniforms, GradeLightsAndFog) {
  namespace o = uniform_offset;
  Frame f;
  f.tint = {0.42f, 0.48f, 0.8f};
  f.grade = Grade{{0.5f, 0.6f, 0.7f}, 0.1f, 0.3f};
  f.lights = Lights{{{{1, 2, 3}, {4, 5, 6}}}, {{{0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}}}, {0.7f, 0.8f, 0.9f}};
  Fog fog;
  fog.color = {0.1f, 0.2f, 0.3f, 0.4f};
  fog.offset = 0x1234;
  fog.alpha_only = true;
  // The entries run from 0 to 124, a different value for each k, so a swapped or shifted entry
  // cannot pass unnoticed.
  for (std::size_t k = 0; k < 32; ++k) fog.table[k] = static_cast<std::uint8_t>(4 * k);
  f.fog = fog;
  const UniformBytes u = pack_uniforms(f);
  EXPECT_EQ(vec_at(u, o::kTint), (std::array<float, 4>{0.42f, 0.48f, 0.8f, 1}));
  EXPECT_EQ(vec_at(u, o::kGrade), (std::array<float, 4>{0.5f, 0.6f, 0.7f, 0.1f}));
  // The last Grade value arrives squared, 0.3 becoming 0.09. The 1 after it is 0 in a frame
  // without a grade.
  EXPECT_EQ(vec_at(u, o::kGrade2), (std::array<float, 4>{0.3f * 0.3f, 1, 0, 0}));
  EXPECT_EQ(vec_at(u, o::kL0Dir), (std::array<float, 4>{1, 2, 3, 0}));
  EXPECT_EQ(vec_at(u, o::kL1Col), (std::array<float, 4>{0.4f, 0.5f, 0.6f, 0}));
  // The fourth ambient component is 1 once the frame has lights and 0 when it has none.
  EXPECT_EQ(vec_at(u, o::kAmbient), (std::array<float, 4>{0.7f, 0.8f, 0.9f, 1}));
  EXPECT_EQ(vec_at(u, o::kFogCol), fog.color);
  EXPECT_EQ(vec_at(u, o::kFogP), (std::array<float, 4>{0x1234, 0x400, 1, 1}));
  // Density k sits in fogt[k / 4][k % 4], that is 4 bytes apart.
  EXPECT_FLOAT_EQ(float_at(u, o::kFogT + 4 * 5), 20.0f / 127.0f);
  // Table bytes are divided by 127, so the last entry, 4 * 31 = 124, reads back just under 1.
  EXPECT_FLOAT_EQ(float_at(u, o::kFogT + 4 * 31), 124.0f / 127.0f);
}

TEST(PackUniforms, FogStepFollowsTheShiftUpToTen) {
  // The step is 1024 halved once per shift: 1024 >> 9 is 2 and 1024 >> 10 is 1. From there it is
  // held at 1, where a plain shift by 31 would give 0.
  const std::array<std::pair<std::uint32_t, float>, 5> cases{
      {{0, 1024.0f}, {1, 512.0f}, {9, 2.0f}, {10, 1.0f}, {31, 1.0f}}};
  for (const auto& [shift, step] : cases) {
    Frame f;
    f.fog = Fog{};
    f.fog->shift = shift;
    EXPECT_EQ(vec_at(pack_uniforms(f), uniform_offset::kFogP)[1], step) << shift;
  }
}

TEST(PackUniforms, ProjectionIsViewProjTimesInverseView) {
  Frame f;
  const glm::mat4 proj = glm::perspective(0.8f, 1.5f, 1.0f, 400.0f);
  f.view = glm::lookAt(glm::vec3(3, 4, 5), glm::vec3(0, 1, 0), glm::vec3(0, 1, 0));
  // Only the product and the view go into the frame, so the projection has to be recovered by
  // multiplying with the inverse of the view. That costs rounding, hence the tolerance below.
  f.view_proj = proj * f.view;
  const UniformBytes u = pack_uniforms(f);
  for (int c = 0; c < 4; ++c) {
    const auto col = vec_at(u, uniform_offset::kProj + 16 * static_cast<std::size_t>(c));
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(col[static_cast<std::size_t>(r)], proj[c][r], 1e-4f) << c << r;
  }
  // A view that cannot be inverted gives the identity rather than NaN.
  f.view = glm::mat4(0.0f);
  EXPECT_EQ(vec_at(pack_uniforms(f), uniform_offset::kProj), (std::array<float, 4>{1, 0, 0, 0}));
}

TEST(SpriteBuffer, CapacityGrowsByPowersOfTwoAndNeverShrinks) {
  EXPECT_EQ(sprite_capacity(kInitialSpriteCapacity, 0), 1024u);
  EXPECT_EQ(sprite_capacity(kInitialSpriteCapacity, 1024), 1024u);
  EXPECT_EQ(sprite_capacity(kInitialSpriteCapacity, 1025), 2048u);
  // A capacity already above the need is kept: 3000 sprites would fit in less, yet 4096 stays.
  EXPECT_EQ(sprite_capacity(4096, 3000), 4096u);
}

TEST(SpriteBuffer, VerticesInWindowPixelsBecomeDeviceCoordinates) {
  SpriteDraw s;
  // The rectangle is x, y, width, height. In a 64 pixel window x runs from 16 to 48, giving -0.5
  // to 0.5, and y from 0 to 16, giving 1 down to 0.5, because device y points up.
  s.rect = {16, 0, 32, 16};
  s.uv = {0.25f, 0.5f, 0.75f, 1.0f};
  s.color = {1, 0, 0, 0.5f};
  std::vector<SpriteVertex> out;
  sprite_vertices(std::span(&s, 1), Extent{64, 64}, out);
  ASSERT_EQ(out.size(), 6u);
  using P = std::array<float, 2>;
  EXPECT_EQ(out[0].position, (P{-0.5f, 1.0f}));
  EXPECT_EQ(out[0].uv, (P{0.25f, 0.5f}));
  EXPECT_EQ(out[2].position, (P{0.5f, 0.5f}));
  EXPECT_EQ(out[2].uv, (P{0.75f, 1.0f}));
  EXPECT_EQ(out[5].position, (P{-0.5f, 0.5f}));
  EXPECT_EQ(out[5].uv, (P{0.25f, 1.0f}));
  // Two triangles share the diagonal from corner 0 to corner 2, so vertices 3 and 4 repeat those
  // corners.
  EXPECT_EQ(out[3].position, out[0].position);
  EXPECT_EQ(out[4].position, out[2].position);
  for (const auto& v : out) EXPECT_EQ(v.color, s.color);
}

TEST(MeshPlan, OpaqueBeforeBlendedAndSwitchesOnlyOnChange) {
  Mesh a;
  a.count = 3;
  a.handle = 1;
  Mesh culled = a;
  culled.faces = Faces{Faces::kFront};
  Mesh fogged = a;
  fogged.fog = true;
  Mesh empty;
  const GpuTexture tex{1, 1, false, 5};
  GpuTexture fog_tex = tex;
  fog_tex.fog = true;
  const GpuTexture released;
  Frame f;
  // Nine entries give six draws. The mesh left at its defaults, the null mesh and the default
  // texture are dropped; the four opaque draws then keep their order, followed by the two blended
  // ones.
  f.meshes = {{&a, &tex, true},       {&a, &tex, false},      {&empty, &tex, false},
              {&culled, &tex, false}, {&a, &tex, false},      {&fogged, &tex, true},
              {&a, &fog_tex, false},  {nullptr, &tex, false}, {&a, &released, false}};
  std::vector<PlannedDraw> plan;
  plan_meshes(f, plan);
  // Without a frame fog nothing is fogged.
  std::vector<int> pipelines;
  std::vector<bool> switches;
  for (const auto& d : plan) {
    pipelines.push_back(d.pipeline);
    switches.push_back(d.switch_pipeline);
  }
  EXPECT_EQ(pipelines, (std::vector<int>{0, 1, 0, 0, 3, 3}));
  EXPECT_EQ(switches, (std::vector<bool>{true, true, true, false, true, false}));

  f.fog = Fog{};
  plan_meshes(f, plan);
  pipelines.clear();
  for (const auto& d : plan) pipelines.push_back(d.pipeline);
  // With fog in the frame, the draw with the fogged texture moves from 0 to 6 and the fogged mesh
  // from 3 to 9: either flag is enough. Six results also show that plan_meshes replaces what the
  // vector held.
  EXPECT_EQ(pipelines, (std::vector<int>{0, 1, 0, 6, 3, 9}));
}

// The index is 6 for fog, plus 3 for blending, plus 0, 1 or 2 for both, front or back faces.
// Fogged, blended and back is 6 + 3 + 2 = 11.
TEST(MeshPlan, PipelineIndexTable) {
  EXPECT_EQ(pipeline_index(false, false, Faces{Faces::kBoth}), 0);
  EXPECT_EQ(pipeline_index(false, true, Faces{Faces::kBack}), 5);
  EXPECT_EQ(pipeline_index(true, false, Faces{Faces::kFront}), 7);
  EXPECT_EQ(pipeline_index(true, true, Faces{Faces::kBack}), 11);
  EXPECT_EQ(pipeline_index(true, true, Faces{7}), 9);  // an unknown faces value culls nothing
}

}  // namespace
}  // namespace lumo::gfx
