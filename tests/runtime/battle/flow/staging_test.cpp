// Staging on the battle's stage: the timeline of a show's step toward its
// target and the walk back, the line-up, the foes' row and the meeting.
#include "runtime/battle/flow/staging.hpp"

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace lumo::battle {
namespace {

void expect_near(const Vec3& got, const Vec3& want, const char* what) {
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-4F) << what << " [" << k << "]";
}

// The hero steps toward a foe over 0.2-0.6 of a 1 s swing, strikes, then walks home in 0.5 s.
TEST(Staging, ABlowStepsInOnItsMotionAndWalksBackHome) {
  const Vec3 home{0.0F, 0.0F, 4.5F};
  const Vec3 foe{0.0F, 0.0F, -4.5F};
  std::vector<Move> moves{approach(who::hero(), home, foe, PARTY_REACH, FOE_REACH, 0.0F, 1.0F, 0.2F, 0.6F)};
  ASSERT_EQ(moves.size(), 1U);
  EXPECT_FLOAT_EQ(moves[0].clock, -0.2F) << "it waits for a fifth of the swing";
  EXPECT_FLOAT_EQ(moves[0].duration, 0.4F);
  expect_near(moves[0].to, {0.0F, 0.0F, -3.7F}, "short of the foe by the mean reach");

  std::map<std::size_t, Vec3> seen;  // frame → the hero's place
  Vec3 hero = home;
  const auto track = [&](const Who& who, const Vec3& at) {
    if (who == who::hero()) hero = at;
  };
  // Seven steps of 0.1 s: the sixth ends within a rounding of the seventh.
  for (std::size_t frame = 1; frame <= 7; ++frame) {
    advance_moves(moves, 0.1F, track);
    seen[frame] = hero;
  }
  expect_near(seen[1], home, "before the step");
  expect_near(seen[2], home, "the step starts");
  expect_near(seen[4], {0.0F, 0.0F, 0.4F}, "half way");
  expect_near(seen[6], {0.0F, 0.0F, -3.7F}, "at the foe");
  expect_near(seen[7], {0.0F, 0.0F, -3.7F}, "it stays there");
  EXPECT_TRUE(moves.empty()) << "a finished move is dropped";

  replace_move(moves, Move{who::hero(), hero, home, 0.5F, 0.0F});
  replace_move(moves, Move{who::hero(), hero, home, 0.5F, 0.0F});
  EXPECT_EQ(moves.size(), 1U) << "one move per fighter";
  for (int frame = 0; frame < 6; ++frame) advance_moves(moves, 0.1F, track);
  expect_near(hero, home, "everyone is home");
  EXPECT_TRUE(moves.empty());
}

TEST(Staging, MovesAndMotionsOfBrokenNumbers) {
  // A move with no length or a clock gone wrong lands at once; a broken step changes nothing.
  EXPECT_EQ(move_place(Move{who::hero(), {0, 0, 0}, {1, 2, 3}, 0.0F, 0.0F}), (Vec3{0, 0, 0}));
  EXPECT_EQ(move_place(Move{who::hero(), {0, 0, 0}, {1, 2, 3}, NAN, 1.0F}), (Vec3{1, 2, 3}));
  EXPECT_EQ(move_place(Move{who::hero(), {0, 0, 0}, {1, 2, 3}, 1.0F, -INFINITY}), (Vec3{0, 0, 0}));
  std::vector<Move> moves{Move{who::foe(0), {0, 0, 0}, {1, 0, 0}, 1.0F, 0.5F}};
  advance_moves(moves, NAN, {});
  advance_moves(moves, -1.0F, {});
  EXPECT_FLOAT_EQ(moves.at(0).clock, 0.5F);

  // An approach with no motion lasts the shortest move; toward its own place it stays put.
  const Move still = approach(who::foe(1), {1, 0, 1}, {1, 0, 1}, FOE_REACH, PARTY_REACH, 0.0F, 0.0F, 0.0F, 1.0F);
  EXPECT_FLOAT_EQ(still.duration, MIN_MOVE_SECONDS);
  EXPECT_EQ(still.to, (Vec3{1, 0, 1}));

  struct Case {
    float frames;
    float speed;
    float seconds;
  };
  const Case cases[] = {{20, 1, 0.34F}, {20, 0.5F, 0.68F}, {20, 0, 34.0F}, {-5, 1, 0}, {NAN, 1, 0}, {20, NAN, 34.0F}};
  for (const Case& c : cases) EXPECT_NEAR(motion_seconds(c.frames, c.speed), c.seconds, 1e-4F) << c.frames;
}

TEST(Staging, LineUpRowAndMeeting) {
  const GroundAt ground = [](float x, float) -> std::optional<float> {
    if (x > 0.0F) return 0.25F;
    return std::nullopt;
  };
  const auto one = party_line_up(1, ground);
  ASSERT_EQ(one.size(), 1U);
  expect_near(one[0], {0.0F, 0.0F, 3.1399F}, "alone in the middle");
  const auto five = party_line_up(5, ground);
  ASSERT_EQ(five.size(), 5U);
  expect_near(five[0], {-2.25F, 0.0F, 3.3398F}, "the first of four counted");
  expect_near(five[3], {2.25F, 0.25F, 2.9399F}, "on the ground's height");
  expect_near(five[4], {3.75F, 0.25F, 2.94F}, "a fifth stands past the row");
  EXPECT_TRUE(party_line_up(0, ground).empty());

  struct Row {
    std::vector<float> widths;
    std::vector<float> x;
  };
  const Row rows[] = {
      {{}, {}},                                   // no foe: no row (and no gap of -1)
      {{1.0F}, {0.0F}},                           // one foe in the middle
      {{1.0F, 1.0F}, {-0.85F, 0.85F}},            // gaps of 0.7 where they fit
      {{1.8F, 1.8F}, {-1.15F, 1.15F}},            // the gap shrinks to keep the row 4.1 wide
      {{2.0F, 2.0F, 2.0F}, {-2.1F, 0.0F, 2.1F}},  // too wide: gaps of 0.1
      {{NAN, 1.0F}, {-0.85F, 0.85F}},             // a broken width counts as an ordinary foe
  };
  for (const Row& r : rows) {
    const auto x = foe_row(r.widths);
    ASSERT_EQ(x.size(), r.x.size());
    for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(x[i], r.x[i], 1e-4F) << r.widths.size() << " foes, " << i;
  }

  const auto met = meeting_places({0, 0, 4.5F}, {0, 0, -4.5F}, 6.8F, ground);
  ASSERT_TRUE(met);
  expect_near(met->first, {0.0F, 0.0F, 3.4F}, "the actor on its side");
  expect_near(met->second, {0.0F, 0.0F, -3.4F}, "the target on the other");
  const auto side = meeting_places({-2, 0, 0}, {2, 0, 0}, 2.0F, ground);
  ASSERT_TRUE(side);
  expect_near(side->second, {1.0F, 0.25F, 0.0F}, "at the ground's height");
  EXPECT_FALSE(meeting_places({1, 0, 1}, {1, 5, 1}, 2.0F, ground)) << "one above the other";
}

}  // namespace
}  // namespace lumo::battle
