// Where a scene starts: not listed, on another map, here with or without the
// list's place, the epilogue, and the arrival flag's guard.
#include "runtime/field/walk/scene_start.hpp"

#include <stdexcept>

#include <gtest/gtest.h>

namespace lumo::field {
namespace {

// Compares whole plans from `plan_play`, given a list entry, the current map, whether to use the
// entry's place, and a ground lookup. The two lookups here stand for a place without ground and a
// floor at height 1. The last test covers the guard that holds the arrival flag up while a scene
// starts.
const auto no_ground = [](map::Vec3) { return std::optional<map::Vec3>{}; };
const auto floor_at_1 = [](map::Vec3 p) { return std::optional<map::Vec3>{map::Vec3{p.x, 1.0F, p.z}}; };

TEST(SceneStart, Plans) {
  const map::Vec3 p{2, 5, 3};
  // Height 5 differs from the floor's 1, so a plan shows which of the two it took.
  const SceneEntry here{.id = 100, .map = 7, .place = std::pair{p, 1.5F}, .flags = 0};
  EXPECT_EQ(plan_play(std::nullopt, 7, false, no_ground), PlayPlan{NotListed{}});
  EXPECT_EQ(plan_play(here, 8, false, no_ground), PlayPlan{OnMap{7}});
  SceneEntry anywhere = here;
  anywhere.flags = EVENT_ANYWHERE;
  EXPECT_EQ(plan_play(anywhere, 8, false, no_ground), PlayPlan{Here{}}) << "flag 0x80 plays where the hero is";

  EXPECT_EQ(plan_play(here, 7, false, no_ground), PlayPlan{Here{}}) << "on the current map the place is ignored";
  SceneEntry facing = here;
  facing.flags = EVENT_FACING;
  // Only the facing is taken; the hero keeps his position.
  EXPECT_EQ(plan_play(facing, 7, false, no_ground), PlayPlan{(Here{std::nullopt, 1.5F, false})});
  EXPECT_EQ(plan_play(here, 7, true, floor_at_1), PlayPlan{(Here{map::Vec3{2, 1, 3}, 1.5F, false})});
  // Without ground under it, the place keeps its own height of 5.
  EXPECT_EQ(plan_play(here, 7, true, no_ground), PlayPlan{(Here{p, 1.5F, false})});

  SceneEntry epilogue = here;
  epilogue.id = ENDING_EPILOGUE_SCENE;
  EXPECT_TRUE(std::get<Here>(plan_play(epilogue, 7, false, no_ground)).clears_game_cleared);
  EXPECT_EQ(entry_place({0, 0, 0}, 2.0F), std::nullopt) << "(0, 0, 0) is no place";
  EXPECT_TRUE(entry_place({0, 0, 1}, 2.0F));
}

TEST(SceneStart, TheArrivalFlagIsClearedOnEveryWayOut) {
  bool arrival = false;
  {
    const SceneArrival guard(arrival);
    EXPECT_TRUE(arrival);
  }
  EXPECT_FALSE(arrival);
  try {
    // The guard needs a name: a temporary would clear the flag at the end of its own line.
    // Unwinding destroys it before the handler runs.
    const SceneArrival guard(arrival);
    throw std::runtime_error("failed start");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(arrival);
}

}  // namespace
}  // namespace lumo::field
