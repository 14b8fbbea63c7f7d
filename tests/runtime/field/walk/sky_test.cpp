// The flying express: the world's wrap with the chain, the descent at every
// display rate, the questions, the climb that cannot start, and the landing
// counters.
#include "runtime/field/walk/sky.hpp"

#include <cmath>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace lumo::field::sky {
namespace {

// The engine starts just inside the edge at x = 143.9 and heads along +x, so one 1/30 s step
// carries it over to the negative side. The cars must shift by the same amount in that step.
TEST(Sky, TheWorldWrapsWithTheChain) {
  Flight f = Flight::make({143.9F, 0.0F, 0.0F}, 1.5707964F);  // heading +x
  const float gap = glm::length(f.pos - f.cars[0].place);
  f.step(false, 0.0F, 1.0F / 30.0F);
  EXPECT_LT(f.pos.x, -143.0F);
  EXPECT_LT(f.cars[0].place.x, -143.0F - 1.0F) << "the cars move with it";
  // Were the engine alone to wrap, this gap would jump to more than 280 units. The 0.3 leaves room
  // for the ordinary movement of the chain during the step.
  EXPECT_NEAR(glm::length(f.pos - f.cars[0].place), gap, 0.3F);
  EXPECT_EQ(f.pos.y, CRUISE_HEIGHT);
}

TEST(Sky, TheDescentTakesTheSameTimeAtEveryRate) {
  // The descent counts in frames of 1/30 s whatever the display does: 16 of them take 32 updates
  // at 60 Hz and about 77 at 144 Hz.
  for (const float hz : {30.0F, 60.0F, 144.0F}) {
    Flight f = Flight::make({0, 0, 0}, 0.0F);
    f.state = State::Descending;
    int frames = 0;
    // The cap of 1000 turns a count that never advances into a failed check instead of an endless
    // loop.
    while (f.count < DESCENT_FRAMES && frames < 1000) {
      f.step(false, 0.0F, 1.0F / hz);
      ++frames;
    }
    EXPECT_NEAR(static_cast<float>(frames) / hz, 16.0F / 30.0F, 1.5F / hz) << hz;
    EXPECT_NEAR(f.pos.y, CRUISE_HEIGHT - 16.0F * DESCENT, 1e-4F) << hz;
  }
}

TEST(Sky, Questions) {
  struct Case {
    std::int32_t text;
    std::uint32_t cursor;
    bool confirm, cancel, landing;
    Outcome outcome;
    std::optional<std::int32_t> next;
    State state;
  };
  // Cursor 0 is yes and 1 is no; the last flag says whether the ground allows landing, and `next`
  // is the question left open. Cancel counts as no wherever the cursor stands, but Confirm wins
  // when both are pressed, as the first carriage row shows.
  const Case cases[] = {
      {ASK_DESCEND, 0, true, false, true, Outcome::Descend, std::nullopt, State::Descending},
      {ASK_DESCEND, 0, true, false, false, Outcome::None, ASK_NO_LANDING, State::Cruising},
      {ASK_DESCEND, 1, true, false, true, Outcome::None, ASK_CLIMB, State::Cruising},
      {ASK_CLIMB, 0, true, false, true, Outcome::Climb, std::nullopt, State::Climbing},
      {ASK_NO_LANDING, 0, true, false, true, Outcome::Climb, std::nullopt, State::Climbing},
      {ASK_CARRIAGE, 0, true, true, true, Outcome::Carriage, std::nullopt, State::Cruising},
      {ASK_CARRIAGE, 1, true, false, true, Outcome::None, std::nullopt, State::Cruising},
      {ASK_CLIMB, 1, true, false, true, Outcome::None, std::nullopt, State::Cruising},
      {ASK_DESCEND, 0, false, true, true, Outcome::None, ASK_CLIMB, State::Cruising},
  };
  for (const Case& c : cases) {
    Flight f = Flight::make({0, 0, 0}, 0.0F);
    EXPECT_EQ(answer(f, {c.cursor, c.text}, false, false, c.confirm, c.cancel, c.landing), c.outcome) << c.text;
    EXPECT_EQ(f.question ? std::optional{f.question->text} : std::nullopt, c.next) << c.text;
    EXPECT_EQ(f.state, c.state) << c.text;
  }
  Flight open = Flight::make({0, 0, 0}, 0.0F);
  EXPECT_EQ(answer(open, {0, ASK_DESCEND}, true, false, false, false, true), Outcome::None);
  EXPECT_EQ(open.question, (Question{1, ASK_DESCEND})) << "Up toggles, the question stays";
  // Two toggles would bring the cursor back to 0, so a result of 1 shows that the pair counts as
  // one press.
  Flight both = Flight::make({0, 0, 0}, 0.0F);
  EXPECT_EQ(answer(both, {0, ASK_DESCEND}, true, true, false, false, true), Outcome::None);
  EXPECT_EQ(both.question, (Question{1, ASK_DESCEND})) << "Up and Down together toggle once";
  const glm::vec3 still = open.pos;
  open.step(true, 1.0F, 1.0F / 30.0F);
  EXPECT_EQ(open.pos, still) << "nothing moves while asking";
}

TEST(Sky, AClimbThatStartsNoSceneCruisesOn) {
  Flight f = Flight::make({0, 0, 0}, 0.0F);
  f.state = State::Climbing;
  // One update at 144 Hz is 30/144, about 0.21 of a frame. Five make 1.04, so the count reaches 1
  // on the fifth, and the sixth, at 1.25, completes no further frame.
  f.step(false, 0.0F, 1.0F / 144.0F);
  EXPECT_FALSE(f.climb_began) << "not a whole frame yet";
  for (int k = 0; k < 4; ++k) f.step(false, 0.0F, 1.0F / 144.0F);
  EXPECT_TRUE(f.climb_began);
  EXPECT_EQ(f.count, 1U);
  f.step(false, 0.0F, 1.0F / 144.0F);
  EXPECT_FALSE(f.climb_began) << "once";
  EXPECT_GT(f.pos.y, CRUISE_HEIGHT);
  // False reports that no scene took over. The flight must then cruise again, and its next step
  // must undo the height the climb had gained, or the express would stay above its cruising
  // height.
  climb_scene_started(f, false);
  EXPECT_EQ(f.state, State::Cruising);
  f.step(false, 0.0F, 1.0F / 30.0F);
  EXPECT_EQ(f.pos.y, CRUISE_HEIGHT);
}

TEST(Sky, LandingCounters) {
  std::int32_t landings = 254;
  std::vector<scene::QuestEntry> log(2);
  log[1].quest = LANDING_QUEST;
  log[1].counters[0] = 9;
  // Three calls would take the landings to 257 and the quest counter to 12; they stop at 255 and
  // 10. Only the entry of LANDING_QUEST is counted.
  for (int k = 0; k < 3; ++k) count_landing(landings, log);
  EXPECT_EQ(landings, 255);
  EXPECT_EQ(log[1].counters[0], 10);
  EXPECT_EQ(log[0].counters[0], 0);
  std::int32_t alone = 0;
  // With no quest log at all, the landing total still rises.
  count_landing(alone, {});
  EXPECT_EQ(alone, 1);
}

}  // namespace
}  // namespace lumo::field::sky
