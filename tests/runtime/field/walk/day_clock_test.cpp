// The day and night clock: the phase bounds, the frame's step, the wraps that
// turn the night flag, the held clock and the flag moved by the story.
#include "runtime/field/walk/day_clock.hpp"

#include <limits>

#include <gtest/gtest.h>

#include "runtime/map/map_nodes.hpp"

namespace lumo::field {
namespace {

TEST(DayClock, PhaseBounds) {
  const std::pair<float, std::uint32_t> cases[] = {{0.0F, 0},   {179.9F, 0}, {180.0F, 1}, {209.9F, 1},
                                                   {210.0F, 2}, {389.9F, 2}, {390.0F, 3}, {419.9F, 3}};
  for (const auto& [c, p] : cases) EXPECT_EQ(phase(c), p) << c;
}

struct Tick {
  float clock;
  bool runs;
  bool held;
  bool night;  // the story's flag before the frame
  float dt;
  float after;
  bool night_after;
  bool recast;
};

TEST(DayClock, Frames) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Tick cases[] = {
      {100.0F, true, false, true, 0.5F, 100.05F, true, false},      // a long frame takes 0.05 s
      {100.0F, false, false, true, 0.5F, 100.0F, true, false},      // a town: the clock stands
      {419.98F, true, false, false, 0.05F, 0.03F, true, true},      // the wrap into the night
      {179.98F, true, false, true, 0.05F, 180.03F, false, true},    // the morning
      {209.99F, true, false, false, 0.05F, 210.04F, false, false},  // the day: only the slot
      {300.0F, true, true, false, 0.05F, 300.0F, false, false},     // held
      {300.0F, true, true, true, 0.05F, 0.0F, true, false},         // held, the story sets night
      {100.0F, true, false, false, 0.0F, 210.0F, false, false},     // the story clears night
      {100.0F, true, false, true, nan, 100.0F, true, false},        // a dt that is no number
      {100.0F, true, false, true, -3.0F, 100.0F, true, false},      // a negative dt
  };
  for (const Tick& c : cases) {
    Clock clock{.value = c.clock, .runs = c.runs, .night = phase(c.clock) == 0, .held = c.held};
    bool night = c.night;
    map::MapData map;
    map.time_masks = {{1, 1U << 0}, {2, 1U << 2}};
    const bool recast = tick_clock(clock, night, map, c.dt);
    EXPECT_NEAR(clock.value, c.after, 1e-3F) << c.clock;
    EXPECT_EQ(night, c.night_after) << c.clock;
    EXPECT_EQ(clock.night, c.night_after) << c.clock;
    EXPECT_EQ(recast, c.recast) << c.clock;
    // Night shows node 1, the day node 2.
    const std::uint32_t p = phase(clock.value);
    EXPECT_EQ(map.cells->time_slot.contains(1), p != 0) << c.clock;
    EXPECT_EQ(map.cells->time_slot.contains(2), p != 2) << c.clock;
  }
}

TEST(DayClock, WrapNeverGives420) {
  EXPECT_EQ(wrap_clock(-1e-8F), 0.0F);
  EXPECT_EQ(wrap_clock(450.0F), 30.0F);
  Clock clock{.value = 419.99999F, .runs = true};
  bool night = false;
  map::MapData map;
  for (int i = 0; i < 100; ++i) {
    tick_clock(clock, night, map, 1e-7F);
    EXPECT_LT(clock.value, DAY_LENGTH);
  }
}

TEST(DayClock, SceneRequestsAPhase) {
  Clock clock{.value = 100.0F, .runs = true, .night = true};
  bool night = true;
  map::MapData map;
  set_phase(clock, night, map, 3);
  EXPECT_EQ(clock.value, EVENING);
  EXPECT_FALSE(night);
  set_phase(clock, night, map, 0);
  EXPECT_EQ(clock.value, 0.0F);
  EXPECT_TRUE(night);
  EXPECT_TRUE(clock.night);
  set_phase(clock, night, map, 4);
  EXPECT_EQ(clock.value, 0.0F) << "other values do nothing";
}

}  // namespace
}  // namespace lumo::field
