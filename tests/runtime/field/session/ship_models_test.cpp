// The ship on the field: where it is drawn (at sea under the hero, at its
// mooring on its own map, nowhere else), and the sample's ship and wake
// models posed at sea.
#include "runtime/field/session/ship_models.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "runtime/field/game/arrival_rules.hpp"
#include "runtime/field/walk/sky_flight.hpp"
#include "support/sample_field.hpp"

namespace lumo::field {
namespace {

constexpr float DT = 1.0F / 30.0F;

// Two moorings that differ in number, place and facing, so a pose that took the first mooring
// instead of the ship's own would fail the row for mooring 2.
map::MapData harbour() {
  map::MapData m;
  map::Mooring a;
  a.number = 1;
  a.zone.center = {4.0F, 0.0F, -2.0F};
  a.ship_facing = 1.5F;
  map::Mooring b = a;
  b.number = 2;
  b.zone.center = {-8.0F, 0.0F, 3.0F};
  b.ship_facing = -0.5F;
  m.moorings = {a, b};
  return m;
}

TEST(ShipPose, AtSeaUnderTheHeroMooredAtItsMooringElseNowhere) {
  const map::MapData map = harbour();
  const Vec3 hero{10.0F, 0.1F, 20.0F};
  struct Row {
    const char* what;
    Ship ship;
    std::int32_t map_id;
    std::optional<Vec3> place;
    float facing;
    float scale;
  };
  // Where place is empty, the facing and scale of the row are not read. The quay row names mooring
  // 1, which the harbour has, and its map ids agree, so only the quay itself keeps that ship from
  // being drawn.
  const std::vector<Row> rows{
      {"at sea", {.facing = 0.25F, .map = 7, .at_sea = true}, OCEAN, hero, 0.25F, SHIP_SCALE_AT_SEA},
      {"at sea, but off the ocean", {.facing = 0.25F, .map = 7, .at_sea = true}, 7, std::nullopt, 0, 0},
      {"moored here", {.mooring = 2, .map = 7}, 7, Vec3{-8.0F, 0.0F, 3.0F}, -0.5F, SHIP_SCALE_MOORED},
      {"moored elsewhere", {.mooring = 2, .map = 8}, 7, std::nullopt, 0, 0},
      {"an unknown mooring", {.mooring = 9, .map = 7}, 7, std::nullopt, 0, 0},
      {"at the quay", {.mooring = 1, .map = sailing::QUAY_MAP}, sailing::QUAY_MAP, std::nullopt, 0, 0},
  };
  for (const Row& r : rows) {
    const auto pose = ship_pose(r.ship, r.map_id, map, hero);
    ASSERT_EQ(pose.has_value(), r.place.has_value()) << r.what;
    if (!pose) continue;
    EXPECT_EQ(pose->place, *r.place) << r.what;
    EXPECT_FLOAT_EQ(pose->facing, r.facing) << r.what;
    // Turning keeps lengths, so the length of the first column is the scale alone; the fourth
    // column is the place.
    EXPECT_NEAR(glm::length(glm::vec3(pose->transform[0])), r.scale, 1e-6F) << r.what;
    EXPECT_EQ(glm::vec3(pose->transform[3]), *r.place) << r.what;
  }
  // Apart from its heading this ship would be drawn, being at sea on the ocean like the first row.
  Ship lost{.facing = std::numeric_limits<float>::quiet_NaN(), .at_sea = true};
  EXPECT_FALSE(ship_pose(lost, OCEAN, map, hero)) << "a heading that is not a number draws nothing";
}

TEST(ShipModels, TheSamplesShipSailsWithItsWake) {
  test::SampleField sample;
  ASSERT_TRUE(sample.start());
  Field& field = sample.field();
  ShipModels ships;
  ships.pose(sample.gpu, sample.textures, sample.assets(), field, 0.0, DT);
  EXPECT_TRUE(ships.ship().empty()) << "the party does not own the ship yet";

  field.progress().global.insert(HAS_SHIP);
  // Only the map's number changes and the sample's own map stays loaded; the number is what puts
  // the ship at sea here.
  field.per_map().map_id = OCEAN;
  Ship& ship = field.saved().ship;
  ship.at_sea = true;
  ship.speed = 0.05F;
  double time = 0.0;
  // Six poses at times 0 to 5/30 s on the same ShipModels, since the ripples are kept from one
  // call to the next.
  for (int k = 0; k < 6; ++k, time += DT) ships.pose(sample.gpu, sample.textures, sample.assets(), field, time, DT);
  EXPECT_FALSE(ships.ship().empty());
  EXPECT_FALSE(ships.ripples().list.empty());
  EXPECT_GT(ships.wake().size(), 1U) << "the trail and the ripples";

  // Moored at the quay the ship is not drawn, nor its wake.
  ship.at_sea = false;
  // The party still owns the ship and the map is still the ocean, so these poses must also clear
  // what the last ones left.
  ship.map = sailing::QUAY_MAP;
  ships.pose(sample.gpu, sample.textures, sample.assets(), field, time, DT);
  EXPECT_TRUE(ships.ship().empty());
  EXPECT_TRUE(ships.wake().empty());
}

// The express over the sky: its engine and cars, and their see-through
// shadows on the ground below, fainter where it may not land.
TEST(ExpressModels, TheShadowsLieBelowSeeThrough) {
  test::SampleField sample;
  ASSERT_TRUE(sample.start());
  Field& field = sample.field();
  field.per_map().map_id = SKY_MAP;
  // The map number has to be set before this call, which prepares the flight for the map the field
  // is on; the flight is then what the express is posed from.
  arrive_explore(sample.explore(), field, sample.assets());
  ASSERT_TRUE(sample.explore().flight);
  ExpressModels express;
  express.pose(sample.gpu, sample.textures, sample.assets(), field, sample.explore().flight, 0.0);
  const draw::MeshList meshes = express.meshes();
  ASSERT_GT(meshes.size(), 3U) << "the engine, two cars and the shadows under those over the map's ground";
  for (std::size_t k = 0; k < meshes.size(); ++k) {
    // The first three meshes, 0 to 2, are the solid engine and cars. From 3 on they are shadows,
    // which need blending to let the ground show through.
    EXPECT_EQ(meshes[k].blend, k >= 3) << k;
    // The fake GPU's mesh handles count from one, so handle 1 is entry 0 of its list.
    const auto& vertices = sample.gpu.meshes.at(meshes[k].mesh->handle - 1).vertices;
    ASSERT_FALSE(vertices.empty());
    if (k >= 3) {
      EXPECT_NEAR(vertices[0].color[3], EXPRESS_SHADOW_ALPHA, 1e-6) << "no landing ground below";
      EXPECT_LT(vertices[0].position[1], sky::CRUISE_HEIGHT - 1.0F) << "on the ground";
    }
  }
  EXPECT_FALSE(ExpressModels{}.meshes().size()) << "nothing before a flight is posed";
}

}  // namespace
}  // namespace lumo::field
