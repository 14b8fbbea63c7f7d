// The companions placed behind the hero on a loaded map: the map's ground,
// water and collision grids answer the ground search.
#include "runtime/hero/map_ground.hpp"

#include <cmath>
#include <stdexcept>

#include <gtest/gtest.h>

#include "runtime/map/fixtures.hpp"
#include "runtime/map/map_load.hpp"
#include "support/map_writer.hpp"
#include "support/sample_assets.hpp"
#include "support/temp_dir.hpp"

namespace lumo::hero {
namespace {

constexpr float kHeight = 1.7f;

// Flat 4 × 4 squares (one per node, around the node's origin) along -z behind
// a hero at (0, 0, 0.5) facing +z:
//   z in [-2, 2] at height 0; z in [-7, -3] at 0.5, a gap between;
//   z in [-11, -7] at 0 under water standing at 0.2.
map::MapData stepped_map(const std::filesystem::path& dir) {
  test::MapWriter w("M01");
  w.node(0, 1, -1, "M01M01F0", {0, 0, 0}).model(0, "M01M01F0");
  w.node(0, 2, -1, "M01M02F0", {0, 0.5f, -5}).model(0, "M01M02F0");
  w.node(0, 3, -1, "M01M03F0", {0, 0, -9}).model(0, "M01M03F0");
  w.node(0, 4, -1, "M01M04wtr", {0, 0.2f, -9}).model(0, "M01M04wtr");
  const Assets assets = map::test::assets_with(dir, w.files());
  map::NitroModels models;
  auto built = map::build_map(assets, "M01", 2 * kHeight, models);
  if (!built) throw std::runtime_error(built.error().to_string());
  return std::move(*built);
}

TEST(MapGround, AnswersFromTheMapsGrids) {
  const lumo::test::TempDir dir;
  const map::MapData map = stepped_map(dir.path());
  const MapGround ground(map);
  float height = -1.0f;
  ASSERT_TRUE(ground.ground(0, -4, 10, height));
  EXPECT_FLOAT_EQ(height, 0.5f);
  EXPECT_FALSE(ground.ground(0, -4, 0.4f, height)) << "searched downwards from the limit";
  EXPECT_FALSE(ground.ground(0, -2.5f, 10, height)) << "the gap";
  ASSERT_TRUE(ground.water(0, -9, height));
  EXPECT_FLOAT_EQ(height, 0.2f);
  EXPECT_FALSE(ground.water(0, 0, height));
  EXPECT_FALSE(ground.collision_ground(0, 0, 10, height)) << "no collision file";
  EXPECT_TRUE(ground.holds_ground(0, 0));
  EXPECT_FALSE(ground.holds_ground(50, 50));
  // A cell that holds no ground never has any: skipping it changes no result.
  for (float x = -8; x <= 8; x += 0.37f) {
    for (float z = -14; z <= 4; z += 0.41f) {
      if (!ground.holds_ground(x, z)) {
        EXPECT_FALSE(ground.ground(x, z, 100, height)) << x << " " << z;
      }
    }
  }
}

TEST(MapGround, CompanionsLandOnTheMapsGround) {
  const lumo::test::TempDir dir;
  const map::MapData map = stepped_map(dir.path());
  const MapGround ground(map);
  const glm::vec3 hero(0, 0, 0.5f);
  const auto spots = behind_spots(&ground, hero, 0.0f, kHeight, 10);
  ASSERT_EQ(spots.size(), 10U);
  EXPECT_EQ(spots[0], glm::vec3(0, 0, -0.5f));
  EXPECT_EQ(spots[1], glm::vec3(0, 0, -1.5f));
  // In the gap: ring 2 (radius 0.85) reaches the hero's square first, at an eighth of a turn.
  const float reach = 0.85f * std::sqrt(0.5f);
  EXPECT_EQ(spots[2].y, 0.0f);
  EXPECT_NEAR(spots[2].x, reach, 1e-5);
  EXPECT_NEAR(spots[2].z, -2.5f + reach, 1e-5);
  for (const std::size_t k : {3U, 4U}) {
    EXPECT_FLOAT_EQ(spots[k].y, 0.5f) << "the higher step, within a hero height";
    EXPECT_EQ(spots[k].x, 0.0f);
    EXPECT_EQ(spots[k].z, hero.z - static_cast<float>(k + 1));
  }
  // Under water: the nearest dry ground is the step's edge.
  EXPECT_FLOAT_EQ(spots[9].y, 0.5f);
  EXPECT_GE(spots[9].z, -7.0f);
  EXPECT_LE(spots[9].z, -6.9f);

  // The same answers through the map's own search.
  EXPECT_EQ(map.snap({0, 0, -4.5f}, kHeight), spots[4]);
  EXPECT_EQ(map.snap({500, 0, 500}, kHeight), std::nullopt) << "no ground within the rings";

  std::vector<Trail> trails(3, Trail(hero, hero, 0.0f));
  place_file(trails, std::vector<std::size_t>{0, 1, 2}, spots, hero, 0.0f);
  for (std::size_t k = 0; k < trails.size(); ++k) EXPECT_EQ(trails[k].pos, spots[k]);
}

TEST(MapGround, SampleMapFromItsSpawn) {
  const lumo::test::TempDir dir;
  const auto assets = lumo::test::extract_sample(dir.path());
  ASSERT_TRUE(assets) << assets.error().to_string();
  map::NitroModels models;
  const auto map = map::build_map(*assets, "M01", 2 * kHeight, models);
  ASSERT_TRUE(map) << map.error().to_string();
  ASSERT_TRUE(map->spawn);
  const auto [hero, facing] = *map->spawn;
  const MapGround ground(*map);
  // The floor spans z in [-8, 8] and the hero stands at z = 1: the tenth
  // spot (z = -9) is searched back onto it.
  const auto spots = behind_spots(&ground, hero, facing, kHeight, 10);
  ASSERT_EQ(spots.size(), 10U);
  for (std::size_t k = 0; k < spots.size(); ++k) {
    float height = -1.0f;
    ASSERT_TRUE(ground.ground(spots[k].x, spots[k].z, spots[k].y + 0.01f, height)) << k;
    EXPECT_EQ(spots[k].y, height) << k;
    EXPECT_EQ(spots[k].y, 0.0f) << k;
    if (k < 9) {
      EXPECT_EQ(spots[k], hero - glm::vec3(0, 0, static_cast<float>(k + 1))) << k;
    }
  }
  EXPECT_GE(spots[9].z, -8.0001f);
  EXPECT_LT(spots[9].z, -7.0f);
}

}  // namespace
}  // namespace lumo::hero
