/*
 * Checks the rules that map data applies to positions: warp and zone boxes, camera blending, door
 * pushing, dry ground and the ground record under a body. Most tests fill a plain struct by hand
 * and query it, changing one field at a time to show which condition decides. Those about ground
 * use a small map with a ground grid, a water grid and a parsed collision file, because the answer
 * depends on how the three heights compare.
 */
#include "runtime/map/map_data.hpp"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "support/col2_writer.hpp"

namespace lumo::map {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

TEST(MapData, CameraKinds) {
  struct Case {
    std::optional<std::int64_t> kind;
    float height, squared, fov;
  };
  // Squared is distance² + height², the squared length of the sight line: kind 1 has 121, so 11
  // units. Unknown, negative and absent kinds all fall back to kind 1.
  for (const Case c :
       {Case{0, 7.6F, 196.0F, 30}, Case{1, 6.0F, 121.0F, 30}, Case{2, 8.7F, 207.36F, 50}, Case{3, 12.4F, 207.36F, 50},
        Case{7, 6.0F, 121.0F, 30}, Case{-1, 6.0F, 121.0F, 30}, Case{std::nullopt, 6.0F, 121.0F, 30}}) {
    const CameraSettings cam = camera_of_kind(c.kind);
    EXPECT_EQ(cam.height, c.height);
    EXPECT_EQ(cam.fov_degrees, c.fov);
    EXPECT_NEAR(cam.distance * cam.distance + cam.height * cam.height, c.squared, 1e-3F);
  }
}

TEST(MapData, NodeOffsetsKeepRootsAndAbsentLinks) {
  // Nodes of the second half are moved up by 1,000,000 so that both halves can share one table; -1
  // marks the absence of a link and must not move.
  EXPECT_EQ(offset_node(5, 1), 1'000'005);
  EXPECT_EQ(offset_node(5, 0), 5);
  EXPECT_EQ(offset_node(-1, 1), -1);
}

TEST(MapData, WarpToAndArrival) {
  const Warp at = Warp::to("M02", std::pair{Vec3{1, 2, 3}, 0.5F}, 7);
  EXPECT_FALSE(at.spawn);
  EXPECT_EQ(at.arrival, (Vec3{1, 2, 3}));
  EXPECT_EQ(at.arrival_yaw, 0.5F);
  EXPECT_EQ(at.event, 7);
  const Warp spawn = Warp::to("M02", std::nullopt, std::nullopt);
  EXPECT_TRUE(spawn.spawn);
  // A map without spawn: the origin, facing yaw 0.
  const auto [pos, yaw] = arrival_of(std::nullopt);
  EXPECT_EQ(pos, Vec3{0.0F});
  EXPECT_EQ(yaw, 0.0F);
}

TEST(MapData, BoxesWithMarginAndRotation) {
  Warp w;
  w.center = {10, 0, 0};
  w.half = {2, 1, 0.5F};
  // Height is ignored: y = 5 is far above a half height of 1 and still counts as inside.
  EXPECT_TRUE(w.contains({11.9F, 5, 0.4F}, 0));
  EXPECT_FALSE(w.contains({10, 0, 0.7F}, 0));
  // The margin widens each side: 0.5 + 0.25 = 0.75 now covers 0.7.
  EXPECT_TRUE(w.contains({10, 0, 0.7F}, 0.25F));
  w.rotation = kPi / 2;  // the long side now runs along z
  EXPECT_TRUE(w.contains({10, 0, 1.9F}, 0));
  EXPECT_FALSE(w.contains({11.9F, 0, 0}, 0));
  const Zone z{{0, 0, 0}, 1, 1, 0};
  // Comparisons with NaN are false, so the box has to accept on a true comparison; one that
  // rejected on true would let NaN in.
  EXPECT_FALSE(z.contains({0, 0, std::nanf("")}, 0));
}

TEST(MapData, CameraZoneBlend) {
  CameraZone c;
  // The blend is the distance past the plane divided by the length, held between 0 and 1: at x = 4
  // it is (4 - 2) / 4 = 0.5.
  c.normal = {1, 0, 0};
  c.offset_d = 2;
  c.length = 4;
  EXPECT_EQ(c.blend({1, 0, 0}), 0.0F);
  EXPECT_EQ(c.blend({4, 0, 0}), 0.5F);
  EXPECT_EQ(c.blend({40, 0, 0}), 1.0F);
  // On the plane with no length the division would be 0 / 0, so this case must give 0 and not NaN.
  c.length = 0;
  EXPECT_EQ(c.blend({2, 0, 0}), 0.0F);
}

TEST(MapData, DoorPushed) {
  Door d;
  d.front = DoorFront{{0, 0, 0}, {1, 2, 1}, 0};
  d.facing = 0;  // the door faces +z; the hero walks against it facing -z
  EXPECT_TRUE(d.pushed({0, 0, 0.5F}, kPi, true));
  EXPECT_FALSE(d.pushed({0, 0, 0.5F}, kPi, false));
  EXPECT_FALSE(d.pushed({0, 0, 0.5F}, 0, true));
  EXPECT_FALSE(d.pushed({0, 0, 3}, kPi, true)) << "outside the front box";
  EXPECT_FALSE(d.pushed({0, -5, 0.5F}, kPi, true)) << "below it";
  d.state = DoorState::Open;
  EXPECT_FALSE(d.pushed({0, 0, 0.5F}, kPi, true)) << "only a closed door";
  d.state = DoorState::Closed;
  d.no_push = true;
  EXPECT_FALSE(d.pushed({0, 0, 0.5F}, kPi, true));
  d.no_push = false;

  // For a two-way door the side the hero stands on decides which facing counts as going through.
  d.flags = Door::TWO_WAY;
  EXPECT_TRUE(d.pushed({0, 0, 0.5F}, kPi, true)) << "from the front, facing through";
  EXPECT_TRUE(d.pushed({0, 0, -0.5F}, 0, true)) << "from behind, facing through";
  EXPECT_FALSE(d.pushed({0, 0, -0.5F}, kPi, true)) << "from behind, facing away";

  // Without a front box the centre is used: the hero must be near it and face towards it. On the
  // centre itself there is no direction to compare, so the answer is no.
  Door plain;
  plain.center = {0, 0, 0};
  EXPECT_TRUE(plain.pushed({0, 0, -0.5F}, 0, true));
  EXPECT_FALSE(plain.pushed({0, 0, -0.5F}, kPi, true));
  EXPECT_FALSE(plain.pushed({0, 0, -1.5F}, 0, true));
  EXPECT_FALSE(plain.pushed({0, 0, 0}, 0, true)) << "standing on the centre";
}

// Ground at 0 over a square, water over it at `water`, and a collision floor at `floor`.
MapData watery(float water, float floor) {
  MapData m;
  // Despite its name, this is a single triangle with legs of 4; it covers (1, 1), where the tests
  // stand, and not (10, 10).
  const auto quad = [](float y) { return std::vector<Tri>{{Vec3{0, y, 0}, Vec3{4, y, 0}, Vec3{0, y, 4}}}; };
  m.ground = CellGrid::create(quad(0), 2).value();
  m.water = CellGrid::create(quad(water), 2).value();
  // Collision heights are fixed point with 4096 for one unit, so 0.1 becomes 409. The 16-bit value
  // limits the floor to less than 8.
  const auto raw = static_cast<std::int16_t>(floor * 4096);
  const auto bytes = test::Col2Writer()
                         .grid(1, 1)
                         .triangle(test::flat_triangle({0, 0}, {4 * 4096 - 1, 0}, {0, 4 * 4096 - 1}, raw))
                         .cell(0, {0})
                         .ground(0x0443, 0)
                         .build();
  m.collision = formats::col2::parse(bytes).value();
  return m;
}

TEST(MapData, DryGround) {
  // A body 2 high: water counts from 0.1 below the ground (ground at 0), and
  // a collision floor carries it within 0.2 of the ground.
  const float h = 2.0F;
  const struct {
    float water, floor;
    std::optional<float> dry;
    const char* what;
  } cases[] = {
      {-0.5F, 5.0F, 0.0F, "water well below the ground"},
      {-0.1F, 5.0F, 0.0F, "water exactly 5 % of the height below"},
      {-0.05F, 5.0F, std::nullopt, "water just below the ground, no floor"},
      {0.05F, 5.0F, std::nullopt, "shallow water without a collision floor"},
      {0.05F, 0.1F, 0.0F, "shallow water over a collision floor"},
      {1.0F, 0.1F, 0.0F, "deep water over a collision floor"},
      {1.0F, 0.5F, std::nullopt, "deep water, floor too far"},
  };
  // The result is the height of the ground, not of the collision floor: with the floor at 0.1 the
  // expected value is still 0.
  for (const auto& c : cases) EXPECT_EQ(watery(c.water, c.floor).on_dry_ground(1, 1, 10, h), c.dry) << c.what;
  MapData none = watery(0.05F, 0.1F);
  none.collision.reset();
  EXPECT_EQ(none.on_dry_ground(1, 1, 10, h), std::nullopt) << "shallow water, no collision file";
  none = watery(-0.5F, 0.1F);
  none.collision.reset();
  EXPECT_EQ(none.on_dry_ground(1, 1, 10, h), 0.0F) << "water below, no collision file";
  EXPECT_EQ(none.on_dry_ground(10, 10, 10, h), std::nullopt) << "no ground";
}

TEST(MapData, GroundRecordAndBattleStage) {
  const MapData m = watery(1, 0);
  EXPECT_EQ(m.battle_stage({1, 0, 1}, 1), 30321U);
  const auto rec = m.ground_attributes({1, 0, 1}, 1);
  ASSERT_TRUE(rec.has_value());
  EXPECT_EQ((*rec)[0], 0x0443);
  // A body of height 1 standing at -3 reaches up to -2, and the floor at 0 is above that.
  EXPECT_EQ(m.battle_stage({1, -3, 1}, 1), std::nullopt) << "floor above the body";
  EXPECT_EQ(MapData{}.battle_stage({1, 0, 1}, 1), std::nullopt);
}

}  // namespace
}  // namespace lumo::map
