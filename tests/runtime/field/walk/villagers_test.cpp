/*
 * Steps small casts of characters frame by frame and checks how they wander, turn and notice the
 * hero. step_villagers changes the placements in place, while what a character must remember
 * between frames lives in a Villagers map keyed by its id. The same map therefore has to be passed
 * on every frame, and a fresh one starts the behaviour anew. The turning and reach rules are also
 * checked on their own, without any frames.
 */
#include "runtime/field/walk/villagers.hpp"

#include <cmath>
#include <map>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

namespace lumo::field {
namespace {

constexpr float PI = std::numbers::pi_v<float>;
constexpr float DT = 1.0F / 30.0F;

// The box reaches 3 units to each side of `at`, larger corner first. The wandering test relies on
// this size for its bounds.
Placement wanderer(std::int32_t id, Vec3 at) {
  Placement p;
  p.id = id;
  p.name = "villager";
  p.position = at;
  p.walk.route = map::npc::Box{at.x + 3.0F, at.z + 3.0F, at.x - 3.0F, at.z - 3.0F};
  return p;
}

TEST(TurnTowards, TakesTheShorterWayAndStopsOnTheTarget) {
  struct Case {
    float from, to, speed, dt;
    float expected;
    bool arrived;
  };
  // From 3 to −3 the short way crosses π and is only about 0.28 long, so a step of 0.1 gives 3.1
  // and not 2.9. A target that is no number counts as reached, leaving the angle alone; an
  // infinite speed also leaves it alone but does not arrive.
  const std::vector<Case> cases{
      {0.0F, 1.0F, 6.0F, 0.1F, 0.6F, false},
      {0.0F, 0.5F, 6.0F, 0.1F, 0.5F, true},
      // Across the back: from just left of π to just right of −π.
      {3.0F, -3.0F, 1.0F, 0.1F, 3.1F, false},
      {-3.0F, 3.0F, 1.0F, 0.1F, -3.1F, false},
      {0.2F, 0.2F + 2.0F * PI, 1.0F, 0.1F, 0.2F, true},
      {1.0F, NAN, 1.0F, 0.1F, 1.0F, true},
      {1.0F, 2.0F, INFINITY, 0.1F, 1.0F, false},
  };
  for (const Case& c : cases) {
    bool arrived = false;
    const float got = turn_towards(c.from, c.to, c.speed, c.dt, arrived);
    EXPECT_NEAR(got, c.expected, 1e-5F) << c.from << " → " << c.to;
    EXPECT_EQ(arrived, c.arrived) << c.from << " → " << c.to;
    EXPECT_TRUE(got > -PI && got <= PI);
  }
}

TEST(NearHero, WithinReachInXAndZOrInsideATalkBox) {
  Placement p = wanderer(1, {0, 0, 0});
  p.boxes.push_back({10.0F, 10.0F, 8.0F, 8.0F, 3});
  // Each axis is compared separately and the limit of 1.5 is included: this hero stands about 2.12
  // away in a straight line and is still near.
  EXPECT_TRUE(near_hero(p, {1.5F, 0, -1.5F}));
  EXPECT_FALSE(near_hero(p, {1.6F, 0, 0}));
  EXPECT_TRUE(near_hero(p, {9.0F, 0, 9.0F}));
  EXPECT_TRUE(near_hero(p, {0, 50.0F, 0})) << "height is not looked at";
  // A body row widens the reach to its radius and one.
  p.walk.point = Vec3{0.0F, 0.0F, 2.0F};
  // Radius 2 gives a reach of 3 on each axis, limit included. The row replaces the usual 1.5 and
  // does not merely extend it: radius 0.2 below gives 1.2, so 1.3 is too far.
  EXPECT_TRUE(near_hero(p, {2.9F, 0, -3.0F}));
  EXPECT_FALSE(near_hero(p, {3.1F, 0, 0}));
  p.walk.point = Vec3{0.0F, 0.0F, 0.2F};
  EXPECT_FALSE(near_hero(p, {1.3F, 0, 0})) << "a small body, a short reach";
}

// Seconds of frames until the placement moved; -1 when it never did.
float time_to_move(std::vector<Placement>& npcs, Villagers& villagers, const VillagerFrame& frame, float limit) {
  const Vec3 start = npcs[0].position;
  // The time returned is the one before the step that moved the character. `dt` must be above 0,
  // or a character that never moves would keep this loop running forever.
  for (float t = 0.0F; t < limit; t += frame.dt) {
    step_villagers(npcs, villagers, frame);
    if (npcs[0].position != start) return t;
  }
  return -1.0F;
}

TEST(StepVillagers, AWandererPausesThenWalksInsideItsBoxTheSameWayEveryRun) {
  // The hero stands far off so that his closeness does not hold the character back.
  const VillagerFrame frame{.hero = {50, 0, 50}, .dt = DT, .map_id = 7};
  std::vector<std::vector<Vec3>> runs;
  for (int run = 0; run < 2; ++run) {
    std::vector<Placement> npcs{wanderer(4, {0, 0, 0})};
    Villagers villagers;
    const float moved = time_to_move(npcs, villagers, frame, 10.0F);
    EXPECT_GE(moved, 0.0F) << "the pause of 2 to 4 s ends";
    std::vector<Vec3> trace;
    for (int f = 0; f < 600; ++f) {
      step_villagers(npcs, villagers, frame);
      trace.push_back(npcs[0].position);
      ASSERT_LE(std::abs(npcs[0].position.x), 3.0F + 1e-3F);
      ASSERT_LE(std::abs(npcs[0].position.z), 3.0F + 1e-3F);
    }
    runs.push_back(trace);
  }
  // Exact equality is meant: both runs start from fresh state with the same id, map and frames, so
  // any other source of chance would show up here.
  EXPECT_EQ(runs[0], runs[1]);
}

TEST(StepVillagers, TheHeroCloseByStopsTheWandering) {
  std::vector<Placement> npcs{wanderer(4, {0, 0, 0})};
  Villagers villagers;
  // At (1, 1) the hero is within 1.5 on both axes. The 20 s are far longer than the longest pause
  // of 4 s, so waiting alone cannot explain the stillness.
  EXPECT_EQ(time_to_move(npcs, villagers, {.hero = {1, 0, 1}, .dt = DT, .map_id = 7}, 20.0F), -1.0F);
}

TEST(StepVillagers, TurnsToTheHeroForTheTalkThenBackHome) {
  Placement p = wanderer(2, {0, 0, 0});
  // Without a route the character stays in place and only its facing can change.
  p.walk.route = std::monostate{};
  p.facing = 0.0F;
  std::vector<Placement> npcs{p};
  Villagers villagers;
  std::map<std::int32_t, float> turned;
  // The frame holds a pointer to `turned`, so entries added or cleared later take effect at the
  // next step without rebuilding the frame.
  VillagerFrame frame{.hero = {5, 0, 0}, .dt = 0.1F, .turned = &turned};
  step_villagers(npcs, villagers, frame);
  turned[2] = PI / 2.0F;
  step_villagers(npcs, villagers, frame);
  EXPECT_NEAR(npcs[0].facing, MODEL_TURN_SPEED * 0.1F, 1e-5F) << "a model turns visibly";
  for (int f = 0; f < 5; ++f) step_villagers(npcs, villagers, frame);
  EXPECT_FLOAT_EQ(npcs[0].facing, PI / 2.0F);

  turned.clear();
  // With its entry gone, the character must come back to facing 0, the one it was placed with.
  for (int f = 0; f < 5; ++f) step_villagers(npcs, villagers, frame);
  EXPECT_FLOAT_EQ(npcs[0].facing, 0.0F);

  // A sprite faces its new way at once (in two frames of 0.1 s for π/2 at most).
  std::vector<Placement> sprites{p};
  Villagers sprite_villagers;
  frame.sprite = [](std::string_view) { return true; };
  turned[2] = PI / 2.0F;
  step_villagers(sprites, sprite_villagers, frame);
  step_villagers(sprites, sprite_villagers, frame);
  EXPECT_FLOAT_EQ(sprites[0].facing, PI / 2.0F);
}

TEST(StepVillagers, ACharacterThatLeftIsForgottenAndOneThatStaysKeepsItsState) {
  std::vector<Placement> npcs{wanderer(1, {0, 0, 0}), wanderer(2, {10, 0, 0})};
  Villagers villagers;
  const VillagerFrame frame{.hero = {50, 0, 50}, .dt = DT};
  // 200 frames are about 6.7 s, enough for the first pause to end, so the state compared below is
  // one that has been in use.
  for (int f = 0; f < 200; ++f) step_villagers(npcs, villagers, frame);
  const map::npc::Wander kept = villagers.at(2).npc.wander;
  npcs.erase(npcs.begin());
  // With a `dt` of 0 no time passes for character 2, so its random state must be unchanged, while
  // the entry of the removed character 1 is still dropped.
  step_villagers(npcs, villagers, {.hero = {50, 0, 50}, .dt = 0.0F});
  EXPECT_FALSE(villagers.contains(1));
  ASSERT_TRUE(villagers.contains(2));
  EXPECT_EQ(villagers.at(2).npc.wander.rng, kept.rng);
}

}  // namespace
}  // namespace lumo::field
