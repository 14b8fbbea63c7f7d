#include "runtime/world/shadows.hpp"

#include <vector>

#include <gtest/gtest.h>

#include "support/asset_tree.hpp"
#include "support/bmd0_writer.hpp"
#include "support/fake_gpu.hpp"
#include "support/map_writer.hpp"
#include "support/temp_dir.hpp"

namespace lumo::world {
namespace {

using gfx::MeshVertex;

MeshVertex at(float x, float y, float z) {
  return MeshVertex::make({x, y, z}, {0, 1, 0}, {0, 0}, {0.5f, 0.5f, 0.5f, 1});
}

TEST(Shadows, TemplateSpansHalfAUnit) {
  const ShadowTemplate t = shadow_template({at(4, 1, 0), at(-2, 0, 3), at(0, 0, -8)});
  EXPECT_FLOAT_EQ(t.extent, 8.0f);
  EXPECT_EQ(t.vertices[0].position, (std::array<float, 3>{0.25f, 1.0f, 0.0f}));  // y kept
  EXPECT_EQ(t.vertices[2].position, (std::array<float, 3>{0.0f, 0.0f, -0.5f}));
  EXPECT_EQ(t.vertices[1].color, (std::array<float, 4>{1, 1, 1, SHADOW_ALPHA}));

  // A model flat on x = z = 0 takes the smallest extent instead of dividing by zero.
  const ShadowTemplate flat = shadow_template({at(0, 0, 0), at(0, 2, 0), at(0, 1, 0)});
  EXPECT_FLOAT_EQ(flat.extent, MIN_SHADOW_EXTENT);
  for (const MeshVertex& v : flat.vertices) EXPECT_EQ(v.position[0], 0.0f);
}

TEST(Shadows, OneCopyPerSpot) {
  const ShadowTemplate t = shadow_template({at(-1, 0, -1), at(1, 0, -1), at(1, 0, 1)});
  const struct {
    std::vector<ShadowSpot> spots;
    std::size_t vertices;
  } cases[] = {{{}, 0}, {{{{1, 2, 3}, 2}}, 3}, {{{{0, 0, 0}, 1}, {{5, 0, 0}, 1}, {{0, 0, 5}, 4}}, 9}};
  for (const auto& c : cases) {
    const auto v = shadow_vertices(t, c.spots);
    ASSERT_EQ(v.size(), c.vertices);
    for (std::size_t s = 0; s < c.spots.size(); ++s) {
      const ShadowSpot& spot = c.spots[s];
      // The first corner is (−0.5, 0, −0.5) of the template.
      EXPECT_FLOAT_EQ(v[s * 3].position[0], spot.position[0] - 0.5f * spot.radius);
      EXPECT_FLOAT_EQ(v[s * 3].position[1], spot.position[1] + SHADOW_LIFT);
      EXPECT_FLOAT_EQ(v[s * 3 + 2].position[2], spot.position[2] + 0.5f * spot.radius);
    }
  }
}

TEST(Shadows, DrawnBlendedOnlyWithSpots) {
  testing::FakeGpu gpu;
  gfx::Textures textures;
  const gfx::TexId white = textures.white(gpu);
  Shadows shadows(shadow_template({at(-1, 0, -1), at(1, 0, -1), at(1, 0, 1)}), white);
  EXPECT_FLOAT_EQ(shadows.radius(), 2.0f);
  gfx::Frame none;
  shadows.update(gpu, {});
  shadows.draw(none, textures);
  EXPECT_TRUE(none.meshes.empty());

  const std::vector<ShadowSpot> two{{{0, 0, 0}, 1}, {{3, 0, 0}, 1}};
  shadows.update(gpu, two);
  gfx::Frame f;
  shadows.draw(f, textures);
  ASSERT_EQ(f.meshes.size(), 1u);
  EXPECT_TRUE(f.meshes[0].blend);
  EXPECT_EQ(f.meshes[0].mesh->count, 6u);

  shadows.update(gpu, {});
  gfx::Frame after;
  shadows.draw(after, textures);
  EXPECT_TRUE(after.meshes.empty());
}

TEST(Shadows, LoadsTheShadowModel) {
  test::TempDir dir;
  test::write_assets(dir / "assets", test::AssetMode::Folder,
                     {{std::string(SHADOW_MODEL), test::bmd0_file({test::shadow_model()})}});
  const Assets assets = Assets::create(dir / "assets").value();
  testing::FakeGpu gpu;
  gfx::Textures textures;
  auto shadows = Shadows::load(gpu, assets, textures);
  ASSERT_TRUE(shadows.has_value());
  EXPECT_FLOAT_EQ(shadows->radius(), 1.0f);  // twice the half-width of 0.5
  const std::vector<ShadowSpot> spot{{{0, 0, 0}, 1.0f}};
  shadows->update(gpu, spot);
  gfx::Frame f;
  shadows->draw(f, textures);
  ASSERT_EQ(f.meshes.size(), 1u);
  EXPECT_EQ(f.meshes[0].mesh->count, 3u);
  // No image of its own: the black fallback, shaded by the vertex alpha.
  EXPECT_EQ(gpu.texture(f.meshes[0].texture->handle).rgba, (std::vector<std::uint8_t>{0, 0, 0, 255}));
}

TEST(Shadows, MissingModelGivesNone) {
  test::TempDir dir;
  test::write_assets(dir / "assets", test::AssetMode::Folder, {{"data/bin/other.bin", {1}}});
  const Assets assets = Assets::create(dir / "assets").value();
  testing::FakeGpu gpu;
  gfx::Textures textures;
  EXPECT_FALSE(Shadows::load(gpu, assets, textures).has_value());
}

}  // namespace
}  // namespace lumo::world
