// The hero against walls, ledges, characters and doors: the worked push-outs,
// the pieces of a step, and steps that must leave him in place.
#include "runtime/field/walk/movement.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "support/walk_room.hpp"

namespace lumo::field {
namespace {

using test::floor_quad;
using test::map_of;

// The wall in the plane x = 0.45 from z = −1 to 1, 3 high, facing −x.
std::vector<Tri> wall_at(float x) {
  return {{Vec3{x, 0, -1}, Vec3{x, 0, 1}, Vec3{x, 3, 1}}, {Vec3{x, 0, -1}, Vec3{x, 3, 1}, Vec3{x, 3, -1}}};
}

std::vector<Tri> swapped(std::vector<Tri> tris) {
  for (Tri& t : tris) std::swap(t[1], t[2]);
  return tris;
}

TEST(PushOut, WorkedCases) {
  auto jambs = wall_at(0.38F);
  for (const Tri& t : swapped(wall_at(-0.38F))) jambs.push_back(t);
  const std::vector<Tri> riser{{Vec3{-1, 0, 0.3F}, Vec3{1, 0.15F, 0.3F}, Vec3{1, 0, 0.3F}},
                               {Vec3{-1, 0, 0.3F}, Vec3{-1, 0.15F, 0.3F}, Vec3{1, 0.15F, 0.3F}}};
  const Tri flat{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{2, 0, 0}};

  const Vec3 face = push_out(wall_at(0.45F), {0.2F, 0.5F, 0.0F}, 0.5F);
  EXPECT_NEAR(face.x, -0.05F, 1e-5F);
  EXPECT_NEAR(face.z, 0.0F, 1e-5F);

  EXPECT_EQ(push_out(wall_at(0.45F), {0.6F, 0.5F, 0.0F}, 0.5F), (Vec3{0.6F, 0.5F, 0.0F})) << "behind the face";

  const Vec3 between = push_out(jambs, {0.1F, 0.5F, 0.3F}, 0.5F);
  EXPECT_LT(std::fabs(between.x), 0.15F);
  EXPECT_NEAR(between.z, 0.3F, 1e-5F);

  const Vec3 held = push_out(riser, {0.0F, 0.5F, 0.2F}, 0.5F);
  EXPECT_GT(0.2F - held.z, 0.0F);
  EXPECT_LT(0.2F - held.z, 0.096F);

  EXPECT_EQ(push_out(std::vector<Tri>{flat}, {0.5F, 0.1F, 0.0F}, 0.5F), (Vec3{0.5F, 0.1F, 0.0F})) << "degenerate";
}

// A floor of 20 × 20 with `walls`, a body height of 1.
map::MapData floor_with(std::vector<Tri> walls, std::vector<Tri> extra_ground = {}) {
  auto ground = floor_quad(-10, -10, 10, 10, 0);
  ground.insert(ground.end(), extra_ground.begin(), extra_ground.end());
  return map_of(std::move(ground), std::move(walls));
}

TEST(HeroStep, PiecesOfAStep) {
  const map::MapData open = floor_with({});
  int calls = 0;
  const BlockTest count = [&](Vec3) {
    ++calls;
    return false;
  };
  EXPECT_EQ(hero_step(open, {0, 0, 0}, {0, 0, 0}, 1.0F, count), std::nullopt);
  EXPECT_EQ(calls, 0) << "a zero step tries nothing";

  const struct {
    float length;
    int pieces;
  } cases[] = {{0.19F, 1}, {0.5F, 3}, {0.58F, 3}, {0.2F, 1}};
  for (const auto& c : cases) {
    calls = 0;
    const auto at = hero_step(open, {0, 0, 0}, {c.length, 0, 0}, 1.0F, count);
    ASSERT_TRUE(at);
    EXPECT_NEAR(at->x, c.length, 1e-5F);
    EXPECT_EQ(calls, c.pieces) << c.length;
  }

  // The second piece is refused in every form: the hero ends after the first.
  calls = 0;
  const BlockTest second = [&](Vec3) { return ++calls > 1; };
  const auto first = hero_step(open, {0, 0, 0}, {0.5F, 0, 0}, 1.0F, second);
  ASSERT_TRUE(first);
  EXPECT_NEAR(first->x, 0.5F / 3.0F, 1e-5F);
}

TEST(HeroStep, StepsThatLeaveHimInPlace) {
  const map::MapData open = floor_with({});
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const Vec3 cases[] = {{nan, 0, 0}, {0, 0, inf}, {1e9F, 0, 0}, {0, 0, -1e9F}, {3e38F, 0, 3e38F}};
  for (const Vec3& step : cases) {
    EXPECT_EQ(hero_step(open, {0, 0, 0}, step, 1.0F, nullptr), std::nullopt) << step.x << " " << step.z;
  }
  for (const float h : {0.0F, -1.0F, nan}) {
    EXPECT_EQ(hero_step(open, {0, 0, 0}, {0.1F, 0, 0}, h, nullptr), std::nullopt) << h;
  }
}

TEST(HeroStep, SlidesAlongAWallMetAtAnAngle) {
  // A long wall at x = 1 facing −x: walking diagonally into it keeps the z part.
  const std::vector<Tri> wall{{Vec3{1, 0, -10}, Vec3{1, 0, 10}, Vec3{1, 3, 10}},
                              {Vec3{1, 0, -10}, Vec3{1, 3, 10}, Vec3{1, 3, -10}}};
  const map::MapData m = floor_with(wall);
  Vec3 p{0.4F, 0, 0};
  for (int i = 0; i < 20; ++i) {
    if (const auto next = hero_step(m, p, {0.1F, 0, 0.1F}, 1.0F, nullptr)) p = *next;
  }
  EXPECT_LE(p.x, 0.5F + 1e-4F);
  EXPECT_NEAR(p.z, 2.0F, 1e-3F);
}

// Water over x ≥ 1 on a map without a collision file, for a body 1 high: the
// hero wades into none of it, however shallow, but walks where its surface
// lies 0.05 or more below the ground.
TEST(HeroStep, WaterAtTheGroundStopsHim) {
  const auto wet = [](float surface) {
    map::MapData m = floor_with({});
    m.water = map::CellGrid::create(floor_quad(1, -10, 10, 10, surface), 2.0F).value();
    return m;
  };
  const Vec3 from{0.9F, 0, 0};
  for (const float surface : {0.5F, 0.02F, 0.0F, -0.04F}) {
    const auto step = hero_step(wet(surface), from, {0.2F, 0, 0}, 1.0F, nullptr);
    EXPECT_TRUE(!step || step->x < 1.0F) << "stays out of water at " << surface;
  }
  const auto dry = hero_step(wet(-0.05F), from, {0.2F, 0, 0}, 1.0F, nullptr);
  ASSERT_TRUE(dry);
  EXPECT_NEAR(dry->x, 1.1F, 1e-5F) << "water 0.05 below the ground";
}

TEST(HeroStep, LedgesAndRises) {
  // A platform over x ≥ 1 at height −1.2 (a drop of 1.2) and −2 (a drop of 2),
  // and a block top at +0.9 without walls.
  const auto lower = [](float y) {
    auto ground = floor_quad(-10, -10, 1, 10, 0);
    auto low = floor_quad(1, -10, 10, 10, y);
    ground.insert(ground.end(), low.begin(), low.end());
    return map_of(std::move(ground), {});
  };
  const auto shallow = hero_step(lower(-1.2F), {0.9F, 0, 0}, {0.2F, 0, 0}, 1.0F, nullptr);
  ASSERT_TRUE(shallow);
  EXPECT_FLOAT_EQ(shallow->y, -1.2F) << "drops onto the lower ground";
  EXPECT_EQ(hero_step(lower(-2.0F), {0.95F, 0, 0}, {0.2F, 0, 0}, 1.0F, nullptr), std::nullopt) << "too deep";

  // The ground beyond x = 1 rises to 0.9 (more than 0.8 × h) with nothing under
  // it: straight on is refused, the z part of a diagonal step goes on.
  auto ground = floor_quad(-10, -10, 1, 10, 0);
  auto high = floor_quad(1, -10, 10, 10, 0.9F);
  ground.insert(ground.end(), high.begin(), high.end());
  const map::MapData block = map_of(std::move(ground), {});
  EXPECT_EQ(hero_step(block, {0.95F, 0, 0}, {0.2F, 0, 0}, 1.0F, nullptr), std::nullopt);
  const auto slid = hero_step(block, {0.95F, 0, 0}, {0.1F, 0, 0.1F}, 1.0F, nullptr);
  ASSERT_TRUE(slid);
  EXPECT_FLOAT_EQ(slid->x, 0.95F);
  EXPECT_FLOAT_EQ(slid->z, 0.1F);
}

TEST(Bodies, CharactersAndTreasures) {
  const std::vector<Body> npc{{{1.0F, 0, 0}, 0.5F}};
  EXPECT_TRUE(blocked_by_body(npc, {0.1F, 0, 0}, {0.2F, 0, 0})) << "walking into it";
  EXPECT_FALSE(blocked_by_body(npc, {0.5F, 0, 0}, {0.4F, 0, 0})) << "walking away while overlapping";
  EXPECT_FALSE(blocked_by_body(npc, {0.5F, 0, -0.1F}, {0.5F, 0, 0.1F})) << "along it, no closer";
  EXPECT_FALSE(blocked_by_body(npc, {0.1F, 3.0F, 0}, {0.2F, 3.0F, 0})) << "another floor";

  const std::vector<TreasureSpot> chest{{{1.0F, 0, 0}, 0.45F}, {{-1.0F, 0, 0}, 0.0F}};
  EXPECT_TRUE(blocked_by_treasure(chest, {0.6F, 0, 0}, {0.65F, 0, 0}, 1.0F));
  EXPECT_FALSE(blocked_by_treasure(chest, {0.6F, 0, 0}, {0.5F, 0, 0}, 1.0F));
  EXPECT_FALSE(blocked_by_treasure(chest, {-0.6F, 0, 0}, {-0.9F, 0, 0}, 1.0F)) << "radius 0";

  // Through hero_step: the character stops the walk head-on.
  const map::MapData open = floor_with({});
  const Vec3 from{0.0F, 0, 0};
  const BlockTest other = [&](Vec3 q) { return blocked_by_body(npc, from, q); };
  EXPECT_EQ(hero_step(open, from, {0.2F, 0, 0}, 1.0F, other), std::nullopt);
}

TEST(Walls, DoorsPushOnlyWhileSolid) {
  map::MapData m = floor_with({});
  map::Door door;
  door.collision = wall_at(0.45F);
  door.state = map::DoorState::Open;
  m.doors.push_back(door);
  EXPECT_EQ(wall_push(m, {0.2F, 0, 0}), Vec3(0.0F));
  for (const auto state : {map::DoorState::Closed, map::DoorState::Closing}) {
    m.doors[0].state = state;
    EXPECT_NEAR(wall_push(m, {0.2F, 0, 0}).x, -0.25F, 1e-5F);
    EXPECT_EQ(walls_around(m, {-1.0F, 0, 0}).size(), 0U) << "beyond the door's reach";
  }
}

}  // namespace
}  // namespace lumo::field
