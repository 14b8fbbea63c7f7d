/*
 * Checks the shadows drawn at given spots: a model's mesh is scaled into a template one unit wide,
 * copied to each spot and drawn as one blended mesh. shadow_template and shadow_vertices are
 * tested as plain functions first, then Shadows, where update must come before draw because it
 * builds the vertices that draw adds. The last tests load the model and its image from assets and
 * settle which mesh is taken and when there are no shadows at all.
 */
#include "runtime/world/shadows.hpp"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/asset_tree.hpp"
#include "support/bmd0_writer.hpp"
#include "support/fake_gpu.hpp"
#include "support/gx_writer.hpp"
#include "support/map_writer.hpp"
#include "support/temp_dir.hpp"
#include "support/tex0_writer.hpp"

namespace lumo::world {
namespace {

using gfx::MeshVertex;

MeshVertex at(float x, float y, float z) {
  return MeshVertex::make({x, y, z}, {0, 1, 0}, {0, 0}, {0.5f, 0.5f, 0.5f, 1});
}

TEST(Shadows, TemplateSpansHalfAUnit) {
  // The extent is the largest distance from zero on x or z, here 8, and x and z are divided by
  // twice that: 4 / 16 = 0.25 and -8 / 16 = -0.5.
  const ShadowTemplate t = shadow_template({at(4, 1, 0), at(-2, 0, 3), at(0, 0, -8)});
  EXPECT_FLOAT_EQ(t.extent, 8.0f);
  EXPECT_EQ(t.vertices[0].position, (std::array<float, 3>{0.25f, 1.0f, 0.0f}));  // y kept
  EXPECT_EQ(t.vertices[2].position, (std::array<float, 3>{0.0f, 0.0f, -0.5f}));
  // The vertices' own grey is replaced by white, leaving the look to the texture and SHADOW_ALPHA.
  EXPECT_EQ(t.vertices[1].color, (std::array<float, 4>{1, 1, 1, SHADOW_ALPHA}));

  // A model flat on x = z = 0 takes the smallest extent instead of dividing by zero.
  const ShadowTemplate flat = shadow_template({at(0, 0, 0), at(0, 2, 0), at(0, 1, 0)});
  EXPECT_FLOAT_EQ(flat.extent, MIN_SHADOW_EXTENT);
  for (const MeshVertex& v : flat.vertices) EXPECT_EQ(v.position[0], 0.0f);
}

TEST(Shadows, OneCopyPerSpot) {
  // The extent is 1, so corners land at ±0.5 and a spot's radius acts as the full width of its
  // copy.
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
      // The lift is added as it is, not scaled by the radius. For the spot at (1, 2, 3) with
      // radius 2, x starts at 1 - 1 = 0 and z ends at 3 + 1 = 4.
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
  // The radius is 0.9 of the model's width, which is twice the extent of 1.
  EXPECT_FLOAT_EQ(shadows.radius(), 0.9f * 2.0f);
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

  // An empty update must also drop the two copies built before, or draw would go on showing them.
  shadows.update(gpu, {});
  gfx::Frame after;
  shadows.draw(after, textures);
  EXPECT_TRUE(after.meshes.empty());
}

std::string shadow_image_path() { return std::string(SHADOW_IMAGES) + "/kage.nsbtx"; }

// The shadow model with a second mesh beside the first, far off on x.
test::ModelDesc two_meshes() {
  test::ModelDesc m = test::shadow_model();
  m.materials.push_back({.name = "far"});
  test::GxWriter list;
  // Coordinates are fixed point with 4096 for 1, so this triangle runs from x = 3 to 4, well clear
  // of the first mesh.
  list.begin(0).normal(0, 511, 0).vtx16(12288, 0, 0).vtx16(16384, 0, 0).vtx16(12288, 0, 4096).end();
  m.shapes.push_back({.name = "far", .display_list = list.build()});
  // 0x04 selects a material and 0x05 draws a shape with it; 0x01 ends the list. Each shape here
  // has its own material.
  m.render_commands = {0x04, 0, 0x05, 0, 0x04, 1, 0x05, 1, 0x01};
  return m;
}

TEST(Shadows, LoadsTheFirstMeshWithItsImage) {
  test::TempDir dir;
  test::write_assets(
      dir / "assets", test::AssetMode::Folder,
      {{std::string(SHADOW_MODEL), test::bmd0_file({two_meshes()})}, {shadow_image_path(), test::shadow_image_file()}});
  const Assets assets = Assets::create(dir / "assets").value();
  testing::FakeGpu gpu;
  gfx::Textures textures;
  auto shadows = Shadows::load(gpu, assets, textures);
  ASSERT_TRUE(shadows.has_value());
  // 0.9 of the first mesh's width of 1 alone: the far one is not in it.
  EXPECT_FLOAT_EQ(shadows->radius(), 0.9f);
  const std::vector<ShadowSpot> spot{{{0, 0, 0}, 1.0f}};
  shadows->update(gpu, spot);
  gfx::Frame f;
  shadows->draw(f, textures);
  ASSERT_EQ(f.meshes.size(), 1u);
  EXPECT_EQ(f.meshes[0].mesh->count, test::SHADOW_MODEL_VERTICES);
  // Drawn with the image: a black disc, clear in its corners.
  const auto& image = gpu.texture(f.meshes[0].texture->handle);
  ASSERT_EQ(image.rgba.size(), 16u * 16u * 4u);
  const std::size_t middle = (8 * 16 + 8) * 4;
  EXPECT_EQ(std::vector<std::uint8_t>(image.rgba.begin() + middle, image.rgba.begin() + middle + 4),
            (std::vector<std::uint8_t>{0, 0, 0, 255}));
  EXPECT_EQ(image.rgba[3], 0);
}

// The first mesh is the lowest material's, with every call of it, even when
// another material is drawn before it.
TEST(Shadows, TheFirstMeshIsTheLowestMaterialsWhole) {
  test::ModelDesc m = two_meshes();
  // Material 1 draws shape 0 first, and material 0 then draws shapes 1 and 0. Only the two calls
  // of material 0 count, so shape 0 comes in once.
  m.render_commands = {0x04, 1, 0x05, 0, 0x04, 0, 0x05, 1, 0x04, 0, 0x05, 0, 0x01};
  test::TempDir dir;
  test::write_assets(
      dir / "assets", test::AssetMode::Folder,
      {{std::string(SHADOW_MODEL), test::bmd0_file({m})}, {shadow_image_path(), test::shadow_image_file()}});
  const Assets assets = Assets::create(dir / "assets").value();
  testing::FakeGpu gpu;
  gfx::Textures textures;
  auto shadows = Shadows::load(gpu, assets, textures);
  ASSERT_TRUE(shadows.has_value());
  // Both shapes of material 0: the far one reaches x = 4.
  EXPECT_FLOAT_EQ(shadows->radius(), 0.9f * 8.0f);
  const std::vector<ShadowSpot> spot{{{0, 0, 0}, 1.0f}};
  shadows->update(gpu, spot);
  gfx::Frame f;
  shadows->draw(f, textures);
  ASSERT_EQ(f.meshes.size(), 1u);
  // The first shape once, plus the far triangle; taking in material 1's call would have added
  // SHADOW_MODEL_VERTICES again.
  EXPECT_EQ(f.meshes[0].mesh->count, test::SHADOW_MODEL_VERTICES + 3);
}

// Without the model or without its image there are no shadows.
TEST(Shadows, NoneWithoutTheModelOrItsImage) {
  const struct {
    bool model;
    bool image;
    // A texture inside the model does not stand in for the image file, so this case too gives no
    // shadows.
    bool own_texture = false;  // the model file carries the texture itself
  } cases[] = {{false, false}, {true, false}, {false, true}, {true, false, true}};
  for (const auto& c : cases) {
    test::TempDir dir;
    // An unrelated file is written in each case, so the asset folder has something in it even
    // without the model and image.
    std::map<std::string, std::vector<std::uint8_t>> files{{"data/bin/other.bin", {1}}};
    if (c.model)
      files[std::string(SHADOW_MODEL)] =
          c.own_texture
              ? test::bmd0_file({test::shadow_model()}, {test::tex0_section({test::disc_texture("kage", 1, 0)}, {})})
              : test::bmd0_file({test::shadow_model()});
    if (c.image) files[shadow_image_path()] = test::shadow_image_file();
    test::write_assets(dir / "assets", test::AssetMode::Folder, files);
    const Assets assets = Assets::create(dir / "assets").value();
    testing::FakeGpu gpu;
    gfx::Textures textures;
    EXPECT_FALSE(Shadows::load(gpu, assets, textures).has_value()) << c.model << c.image;
    EXPECT_EQ(textures.size(), 0u);
  }
}

}  // namespace
}  // namespace lumo::world
