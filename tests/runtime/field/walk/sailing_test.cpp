// Sailing: coasting, a full reversal, pushing into a shore with and without a
// landing, and the wake's ripples kept within their cap.
#include "runtime/field/walk/sailing.hpp"

#include <limits>
#include <numbers>

#include <gtest/gtest.h>

#include "formats/col2.hpp"
#include "runtime/field/walk/camera.hpp"
#include "support/col2_writer.hpp"
#include "support/walk_room.hpp"

namespace lumo::field::sailing {
namespace {

// The sea with a shore wall at x = 2 facing −x; its collision's wall may let
// a ship land (kind 3 at shore map 20123).
map::MapData sea(bool landing) {
  map::MapData m =
      test::map_of(test::floor_quad(-10, -10, 10, 10, 0.0F), test::wall_quad({2, 0, -5}, {2, 0, 5}, 0.5F, {0, 0, 0}));
  test::Col2Triangle wall = test::flat_triangle({8192, -4096}, {8192, 4096}, {8192, 4096}, 0, 0);
  wall.normal = {-4096, 0, 0};
  const std::uint16_t w = 1 | 2 << 5 | 3 << 10;
  const auto v = static_cast<std::uint16_t>(landing ? (1 << 5 | 3 << 10) : 0);
  m.collision =
      formats::col2::parse(test::Col2Writer().grid(1, 1).triangle(wall).cell(0, {0}).ground(w, v).build()).value();
  return m;
}

TEST(Sailing, CoastsToAStop) {
  const map::MapData m = sea(false);
  Ship ship;
  ship.speed = MAX_SPEED;
  float push = 0.0F, facing = 0.0F;
  glm::vec3 at{-5.0F, 0.0F, 0.0F};
  int frames = 0;
  while (ship.speed > 0.0F && frames < 100) {
    sail(ship, push, at, facing, m, {0, 0}, 0.0F, 1.0F / 60.0F);
    ++frames;
  }
  EXPECT_EQ(frames, 27) << "10/4096 a frame from 0x106/4096";
  EXPECT_GT(at.z, 0.5F);
}

TEST(Sailing, FullReversalTurnsAStepAndNearlyStands) {
  const map::MapData m = sea(false);
  Ship ship;
  ship.facing = std::numbers::pi_v<float>;  // heading +z is behind
  ship.speed = MAX_SPEED;
  float push = 0.0F, facing = 0.0F;
  glm::vec3 at{-5.0F, 0.0F, 0.0F};
  const glm::vec3 before = at;
  // Forward with yaw 0 is −z… so the stick pushes towards +z: stick down.
  sail(ship, push, at, facing, m, {0.0F, -1.0F}, 0.0F, 1.0F / 60.0F);
  EXPECT_NEAR(std::fabs(field::wrap_angle(ship.facing - std::numbers::pi_v<float>)), TURN_STEP, 1e-5F);
  const float moved = glm::length(at - before);
  EXPECT_NEAR(moved, MAX_SPEED * (1.0F - (std::numbers::pi_v<float> - TURN_STEP) / std::numbers::pi_v<float>), 1e-5F);
  EXPECT_EQ(facing, ship.facing);
}

TEST(Sailing, PushingIntoAShore) {
  for (const bool landing : {true, false}) {
    const map::MapData m = sea(landing);
    Ship ship;
    ship.facing = std::numbers::pi_v<float> / 2.0F;  // towards +x
    float push = 0.0F, facing = 0.0F;
    glm::vec3 at{1.5F, 0.0F, 0.0F};
    std::optional<Shore> asked;
    int frames = 0;
    for (; frames < 200 && !asked; ++frames) {
      // The stick to the right (+x) with yaw 0.
      asked = sail(ship, push, at, facing, m, {1.0F, 0.0F}, 0.0F, 1.0F / 60.0F);
      ASSERT_LT(at.x, 2.0F - 0.29F) << "the shore stops the ship";
    }
    if (landing) {
      ASSERT_TRUE(asked);
      EXPECT_EQ(*asked, (Shore{20123, 3}));
      EXPECT_LT(frames, 60);
    } else {
      EXPECT_FALSE(asked);
      EXPECT_LT(push, PUSH_FRAMES) << "the count starts again";
    }
  }
}

TEST(Sailing, RipplesStayWithinTheirCap) {
  Ship ship;
  ship.speed = MAX_SPEED;
  Ripples aged, ageless;
  const float endless = std::numeric_limits<float>::infinity();
  for (int f = 0; f < 10 * 60 * 30; ++f) {
    aged.step(1.0F / 30.0F, 1.0F, 30.0F, ship, {0, 0, 0});
    ageless.step(1.0F / 30.0F, 0.0F, endless, ship, {0, 0, 0});
    ASSERT_LE(ageless.list.size(), MAX_RIPPLES);
  }
  EXPECT_EQ(ageless.list.size(), MAX_RIPPLES);
  EXPECT_LT(aged.list.size(), 12U) << "30 ticks last about half a second";
  ageless.step(1e30F, 0.0F, endless, ship, {0, 0, 0});
  EXPECT_EQ(ageless.list.size(), MAX_RIPPLES);

  Ship still;
  Ripples none;
  for (int f = 0; f < 90; ++f) none.step(1.0F / 30.0F, 1.0F, 30.0F, still, {0, 0, 0});
  EXPECT_TRUE(none.list.empty());
}

}  // namespace
}  // namespace lumo::field::sailing
