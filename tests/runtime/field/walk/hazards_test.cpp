// Floor hazards and walking regain: the step intervals, guards and safe
// passage, members at 1 HP or down, the regain period, frames shorter than a
// step, and the whistle's weighted pick.
#include "runtime/field/walk/hazards.hpp"

#include <limits>

#include <gtest/gtest.h>

namespace lumo::field::hazards {
namespace {

// Walks small parties through `update` and notes on which steps HP or MP changes. A `Steps` value
// carries the counters, the flash, the safe map and the step clock from one update to the next, so
// reusing it goes on with the same walk and a fresh one starts over. Most walks pass exactly STEP
// per update to tie a change to a numbered step; the clock test passes other frame times to check
// how they add up.
Member member(std::int32_t hp) {
  Member m;
  m.hp = hp;
  m.max_hp = 100;
  m.mp = 10;
  m.max_mp = 20;
  return m;
}

// The steps (1-based) at which the first member lost HP over `steps` walking steps.
std::vector<int> harm_steps(std::vector<Member>& party, const Ground& ground, int steps, Steps& s) {
  std::vector<int> out;
  for (int k = 1; k <= steps; ++k) {
    const std::int32_t before = party[0].hp;
    // A frame of exactly STEP is one step, so `k` numbers the steps of this call only. The
    // counters in `s` are not reset, so a second call goes on from where the last one stopped.
    update(s, party, ground, STEP, true);
    if (party[0].hp < before) out.push_back(k);
  }
  return out;
}

TEST(Hazards, PoisonEvery81StepsAndNotStandingStill) {
  std::vector<Member> party{member(50)};
  party[0].poisoned = true;
  Steps s;
  // 2 × 81 = 162, so the walk ends 8 steps into the third interval with 50 − 2 = 48 HP.
  EXPECT_EQ(harm_steps(party, {.map = 1}, 170, s), (std::vector<int>{81, 162}));
  EXPECT_EQ(party[0].hp, 48);
  ASSERT_TRUE(s.flash);
  EXPECT_FLOAT_EQ(s.flash->colour[2], 20.0F / 31.0F);

  // A full counter waits while standing and harms at the first walking step.
  for (int k = 0; k < 100; ++k) update(s, party, {.map = 1}, STEP, false);
  // 8 steps walked and 100 stood are well past 81, yet the harm is still held back.
  EXPECT_EQ(party[0].hp, 48);
  EXPECT_EQ(update(s, party, {.map = 1}, STEP, true), 1U);
  EXPECT_EQ(party[0].hp, 47);
}

TEST(Hazards, FloorsGuardsAndSafePassage) {
  std::vector<Member> party{member(50), member(50), member(1), member(0)};
  party[1].effects.floor_guard = true;
  party[3].down = true;
  Steps s;
  const Ground floor{.map = 1, .kind = 2};
  // Two intervals of 21 steps at 5 HP each take the unguarded member from 50 to 40.
  EXPECT_EQ(harm_steps(party, floor, 42, s), (std::vector<int>{21, 42}));
  EXPECT_EQ(party[0].hp, 40);
  EXPECT_EQ(party[1].hp, 50) << "guarded";
  EXPECT_EQ(party[2].hp, 1) << "never below 1";
  EXPECT_EQ(party[3].hp, 0) << "down";

  s.safe_map = 1;
  EXPECT_TRUE(harm_steps(party, floor, 42, s).empty());
  EXPECT_EQ(harm_steps(party, {.map = 2, .kind = 2}, 21, s).size(), 1U) << "the protection stays on its map";
  // Walking on map 2 has also ended the protection, so going back to map 1 would not restore it.
  EXPECT_FALSE(s.safe_map);

  // Nobody harmed: no flash, no sound.
  std::vector<Member> guarded{member(50)};
  guarded[0].effects.floor_guard = true;
  Steps quiet;
  std::uint32_t sounds = 0;
  // `update` returns how many sounds to play; 21 steps are one whole floor interval, enough for a
  // harm to fall due.
  for (int k = 0; k < 21; ++k) sounds += update(quiet, guarded, floor, STEP, true);
  EXPECT_EQ(sounds, 0U);
  EXPECT_FALSE(quiet.flash);
}

TEST(Hazards, RegainWhileWalking) {
  std::vector<Member> party{member(50)};
  party[0].effects.hp_items = 2;
  Steps s;
  std::vector<int> at;
  // The first step regains at once and the next ones follow 41 steps apart: 1, 42, 83. Three times
  // 2 HP makes 56.
  for (int k = 1; k <= 83; ++k) {
    const std::int32_t before = party[0].hp;
    update(s, party, {.map = 1, .regain = true}, STEP, true);
    if (party[0].hp > before) at.push_back(k);
  }
  EXPECT_EQ(at, (std::vector<int>{1, 42, 83}));
  EXPECT_EQ(party[0].hp, 56);

  party[0].hp = 99;
  // Cleared counters make the very next step due, so 99 + 2 has to be cut to the maximum of 100.
  s.regen_counters = {};
  update(s, party, {.map = 1, .regain = true}, STEP, true);
  EXPECT_EQ(party[0].hp, 100) << "never above max";
  s.regen_counters = {};
  update(s, party, {.map = 1, .regain = false}, STEP, true);
  EXPECT_EQ(party[0].hp, 100);

  // Members past the fourth get nothing, and nothing reads past the counters.
  std::vector<Member> five(5, member(10));
  for (Member& m : five) m.effects.mp_items = 1;
  Steps t;
  update(t, five, {.map = 1, .regain = true}, STEP, true);
  EXPECT_EQ(five[3].mp, 11);
  EXPECT_EQ(five[4].mp, 10);
}

TEST(Hazards, FramesAddUpInTheStepClock) {
  std::vector<Member> party{member(50)};
  Steps s;
  update(s, party, {}, 0.02F, true);
  EXPECT_EQ(s.hazard_counters[0], 0U) << "no step yet";
  update(s, party, {}, 0.02F, true);
  EXPECT_EQ(s.hazard_counters[0], 1U);
  update(s, party, {}, 0.5F, true);
  // 0.02 + 0.02 + 0.5 = 0.54 s holds sixteen whole thirtieths of a second; the time left from the
  // first two frames is kept, not lost.
  EXPECT_EQ(s.hazard_counters[0], 16U);
  // Comparisons with NaN are false, so the two bounds also catch a clock that has itself become
  // NaN.
  for (const float dt : {std::numeric_limits<float>::quiet_NaN(), -1.0F, 1e30F}) {
    update(s, party, {}, dt, true);
    EXPECT_GE(s.step_clock, 0.0F);
    EXPECT_LT(s.step_clock, STEP);
  }
}

TEST(Hazards, WhistlePick) {
  auto rng = map::treasure::Rng::seeded(7);
  EXPECT_EQ(whistle_pick({}, rng), std::nullopt);
  EXPECT_NE(rng.state, 7U) << "the step is taken anyway";
  // A negative weight counts as nothing instead of lowering the total, so index 2 is the one
  // possible pick.
  const std::vector<std::int64_t> weights{-50, 0, 3};
  for (int k = 0; k < 20; ++k) EXPECT_EQ(whistle_pick(weights, rng), 2U);
  // The sum of these weights does not fit in 64 signed bits; a pick must still come out, whichever
  // of the two it is.
  const std::vector<std::int64_t> huge{std::numeric_limits<std::int64_t>::max(),
                                       std::numeric_limits<std::int64_t>::max()};
  EXPECT_TRUE(whistle_pick(huge, rng));
}

}  // namespace
}  // namespace lumo::field::hazards
