/*
 * Checks how a character walks its route and which sprite frame it shows. Npc::walk advances the
 * position by a time step and keeps its progress in wander, whose moving flag and target the tests
 * read. The sprite tests go from the angle between the facing and the eye to a slot of a 16-slot
 * layout, then to the quad drawn for it.
 */
#include "runtime/map/npc.hpp"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

namespace lumo::map::npc {
namespace {

Npc walker(Route route, std::uint32_t bits = 0) {
  Placement p;
  p.position = {0, 0, 0};
  p.walk.route = std::move(route);
  p.walk.bits = bits;
  // Speed is counted per thirtieth of a second, so 30 steps of 1/30 s cover one unit. The fixed
  // seed 7 below makes two walkers with the same route move alike.
  p.walk.speed = 1.0F / 30.0F;  // one unit a second
  return Npc(std::move(p), 7);
}

// Every position reached, one per arrival, over `seconds` in steps of 1/30 s.
std::vector<Vec3> trace(Npc& n, float seconds) {
  std::vector<Vec3> stops;
  bool moving = false;
  for (int k = 0; k < static_cast<int>(seconds * 30.0F); ++k) {
    n.walk(1.0F / 30.0F);
    // An arrival is the change of moving from true to false between two steps. A route that goes
    // on without a pause must therefore still rest for one step to be counted.
    if (moving && !n.wander.moving) stops.push_back(n.place.position);
    moving = n.wander.moving;
  }
  return stops;
}

TEST(NpcWalk, BoxRoutesStayInTheirBoxAndRepeatForASeed) {
  Npc a = walker(Box{1, 1, -1, -1});
  Npc b = walker(Box{1, 1, -1, -1});
  const auto stops = trace(a, 60);
  EXPECT_EQ(stops, trace(b, 60));
  // Without a minimum number of stops the loop below could pass on an empty list.
  ASSERT_GE(stops.size(), 10U);
  for (const Vec3 p : stops) {
    EXPECT_LE(std::fabs(p.x), 1.0F + 1e-5F);
    EXPECT_LE(std::fabs(p.z), 1.0F + 1e-5F);
  }
}

TEST(NpcWalk, OnTheEdgeTheOutwardStepIsNeverDrawn) {
  for (int seed = 1; seed < 40; ++seed) {
    Placement p;
    p.position = {1, 0, 0};
    // The box gives its upper x and z first, then its lower ones, so this one is the single point
    // (1, 0) where the character stands.
    p.walk.route = Box{1, 0, 1, 0};  // a box of one point: no step at all
    Npc n(p, static_cast<std::uint64_t>(seed));
    n.walk(0.1F);
    EXPECT_FALSE(n.wander.moving);
    // This box reaches from x = -5 to x = 1, and the character is put on its upper edge, where a
    // step towards +x would leave it.
    Npc e = walker(Box{1, 5, -5, -5});
    e.place.position = {1, 0, 0};
    e.walk(0.1F);
    ASSERT_TRUE(e.wander.moving);
    EXPECT_LE(e.wander.target.x, 1.0F);
  }
}

TEST(NpcWalk, PausesUnlessTheBitsSayNot) {
  Npc paused = walker(Points{{{1, 0, 0}, {0, 0, 0}}, true});
  // A trip of one unit takes 30 steps, so ten seconds leave room for nine arrivals even if a step
  // is lost at each one.
  Npc eager = walker(Points{{{1, 0, 0}, {0, 0, 0}}, true}, Walk::NO_PAUSE);
  // One unit a second between the two points: the eager one arrives every second.
  EXPECT_GE(trace(eager, 10).size(), 9U);
  EXPECT_LE(trace(paused, 10).size(), 4U);
}

TEST(NpcWalk, PointsRoutes) {
  Npc single = walker(Points{{{0, 0, 0}}, false}, Walk::NO_PAUSE);
  EXPECT_TRUE(trace(single, 5).empty());
  EXPECT_EQ(single.place.position, Vec3(0, 0, 0));
  Npc none = walker(Points{{}, true});
  EXPECT_TRUE(trace(none, 5).empty());
  // The first point is two units away and is reached after 2 s. The next is about 3.6 units
  // further, so 2.5 s of tracing can hold one arrival only.
  Npc back = walker(Points{{{0, 0, 2}, {3, 0, 0}}, false}, Walk::NO_PAUSE);
  // Away from its current point, it first goes back there.
  const auto stops = trace(back, 2.5F);
  ASSERT_EQ(stops.size(), 1U);
  // The comparison is exact, so the character has to land on the point itself and not merely near
  // it.
  EXPECT_EQ(stops[0], Vec3(0, 0, 2));
}

TEST(NpcWalk, LineRoutesRunAlongTheirDirection) {
  // Angles start at +z and turn towards +x, so a quarter turn runs along x. The tolerance on z
  // covers the cosine of a rounded pi / 2, which is not quite zero.
  Npc n = walker(Line{std::numbers::pi_v<float> / 2, 2}, Walk::NO_PAUSE);
  for (const Vec3 p : trace(n, 30)) {
    EXPECT_NEAR(p.z, 0.0F, 1e-5F);
    EXPECT_LE(std::fabs(p.x), 3.0F + 1e-5F);
  }
}

TEST(SpriteFrame, StandsAndWalksByTheAngleToTheEye) {
  const Vec3 at{0, 0, 0};
  // Facing +z; the eye in front of it, behind it and on both sides.
  EXPECT_EQ(sprite_frame(16, 0, at, {0, 5, 10}, false, 0), 1U);
  EXPECT_EQ(sprite_frame(16, 0, at, {0, 5, -10}, false, 0), 4U);
  EXPECT_EQ(sprite_frame(16, 0, at, {10, 5, 0}, false, 0), 10U);
  EXPECT_EQ(sprite_frame(16, 0, at, {-10, 5, 0}, false, 0), 7U);
  EXPECT_EQ(sprite_frame(16, 0, at, {10, 5, 10}, false, 0), 13U);
  EXPECT_EQ(sprite_frame(16, 0, at, {0, 5, 0}, false, 0), 1U) << "straight above counts as in front";
  EXPECT_EQ(sprite_frame(8, 0, at, {0, 5, 10}, true, 0), 1U) << "too few frames to walk";
  std::vector<std::uint32_t> cycle;
  // Frames change every 2/15 s and run 0, 1, 2, 1, so eight samples cover two rounds. The extra
  // 0.01 s keeps each sample off the boundary, where rounding could pick the frame before.
  for (int k = 0; k < 8; ++k)
    cycle.push_back(sprite_frame(16, 0, at, {0, 5, 10}, true, static_cast<float>(k) * 2 / 15 + 0.01F));
  EXPECT_EQ(cycle, (std::vector<std::uint32_t>{0, 1, 2, 1, 0, 1, 2, 1}));
  EXPECT_EQ(sprite_frame(16, 0, at, {0, 5, -10}, true, 0.01F), 3U);
}

formats::SpriteSheet sheet_of(const std::vector<std::pair<std::string, std::vector<std::uint32_t>>>& anims,
                              std::size_t frames) {
  formats::SpriteSheet sheet;
  // The frames are empty, but their number matters because a key must point at an existing one.
  sheet.frames.resize(frames);
  for (const auto& [name, keys] : anims) {
    formats::SpriteAnimation a{name, {}};
    for (const std::uint32_t k : keys) a.keys.push_back({0, 0, k});
    sheet.animations.push_back(a);
  }
  return sheet;
}

TEST(VillagerLayout, SlotsWithTheirFallbacks) {
  const auto full = villager_layout(sheet_of({{"walk_down", {0, 1, 2}},
                                              {"walk_up", {3, 4, 5}},
                                              {"walk_left", {6, 7, 8}},
                                              {"walk_right", {9, 10, 11}},
                                              {"stand_l_down", {12}},
                                              {"stand_r_down", {13}},
                                              {"stand_l_up", {14}},
                                              {"stand_r_up", {15}}},
                                             16));
  ASSERT_TRUE(full);
  for (std::uint32_t k = 0; k < 16; ++k) EXPECT_EQ((*full)[k], k);

  const auto stands =
      villager_layout(sheet_of({{"stand_down", {2}}, {"stand_up", {3}}, {"stand_left", {0}}, {"walk_right", {1}}}, 4));
  ASSERT_TRUE(stands);
  // A lone standing frame fills its direction's whole triple, and the first frame of walk_right
  // serves the same way. The four diagonals, lacking their own animations, take the down or up
  // frame.
  EXPECT_EQ(*stands, (Layout{2, 2, 2, 3, 3, 3, 0, 0, 0, 1, 1, 1, 2, 2, 3, 3}));
  EXPECT_FALSE(villager_layout(sheet_of({{"stand_down", {0}}}, 4))) << "three directions lack both";
  // Every direction is present here, but key 9 lies beyond the four frames of the sheet, which
  // refuses the whole layout.
  EXPECT_FALSE(
      villager_layout(sheet_of({{"stand_down", {9}}, {"stand_up", {3}}, {"stand_left", {0}}, {"walk_right", {1}}}, 4)));
}

TEST(SpriteFrame, TheGaitDecidesWhetherItWalks) {
  Npc n = walker(std::monostate{});
  const Vec3 eye{0, 5, 10};
  // Movement is judged by comparing the position with that of the previous call, so the first call
  // has nothing to compare and stands.
  EXPECT_EQ(n.sprite(16, 1, 1, eye, 0.01F).slot, 1U) << "the first frame has not moved";
  n.place.position.x += 0.5F;
  EXPECT_EQ(n.sprite(16, 1, 1, {0.5F, 5, 10}, 0.01F).slot, 0U) << "moved: walking";
  EXPECT_EQ(n.sprite(16, 1, 1, {0.5F, 5, 10}, 2.0F / 15 + 0.01F).slot, 1U) << "still again";
  // A Walk gait animates without any movement. The time doubles to about 0.287 s, which falls in
  // the third step of 2/15 s and gives slot 2.
  n.gait = {Gait::Kind::Walk, 2.0F};
  EXPECT_EQ(n.sprite(16, 1, 1, {0.5F, 5, 10}, 2.0F / 15 + 0.01F).slot, 2U) << "time scaled by the speed";
  n.gait = {Gait::Kind::Still, 1.0F};
  n.place.position.x += 0.5F;
  EXPECT_EQ(n.sprite(16, 1, 1, {1, 5, 10}, 2.0F / 15 + 0.01F).slot, 1U);
}

TEST(SpriteQuad, FacesTheEyeAndIsPulledTowardsIt) {
  // The quad moves 0.3 towards the eye and shrinks to look the same size: the half width 1 becomes
  // 1 × 9.7 / 10 = 0.97, and the height 3 becomes 2.91.
  const auto quad = sprite_quad({0, 0, 0}, {0, 0, 10}, 2, 3);
  EXPECT_NEAR(quad[0].x, -0.97F, 0.01F);
  EXPECT_NEAR(quad[0].z, 0.3F, 0.01F);
  EXPECT_GT(quad[2].y, 2.8F);
  const auto near = sprite_quad({0, 0, 0}, {0, 0, 0.5F}, 0.2F, 0.2F);
  EXPECT_NEAR(near[0].z, 0.0F, 1e-6F) << "an eye within 0.6 pulls nothing";
}

}  // namespace
}  // namespace lumo::map::npc
