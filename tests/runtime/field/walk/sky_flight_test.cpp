// The flying express in the running field, on the sample map taken for the
// sky: the stick steers it and the party rides along, Confirm asks to
// descend, and over ground that allows no landing the answers lead to the climb.
#include "runtime/field/walk/sky_flight.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "runtime/field/game/arrival_rules.hpp"
#include "support/sample_field.hpp"

namespace lumo::field {
namespace {

TEST(SkyFlight, TheStickGivesOneOfEightHeadings) {
  struct Row {
    float x, y;
    std::optional<float> angle;  // in 1/4096 rad
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Row& r : std::vector<Row>{{0.0F, 1.0F, 12868.0F},
                                       {0.0F, -1.0F, 0.0F},
                                       {-1.0F, 0.0F, 19302.0F},
                                       {1.0F, 0.0F, 6434.0F},
                                       {1.0F, 1.0F, 9651.0F},
                                       {-0.5F, -0.5F, 22519.0F},
                                       {0.2F, -0.3F, std::nullopt},
                                       {nan, 1.0F, std::nullopt}}) {
    const auto a = stick_heading(r.x, r.y);
    ASSERT_EQ(a.has_value(), r.angle.has_value()) << r.x << "," << r.y;
    if (a) {
      EXPECT_FLOAT_EQ(*a * 4096.0F, *r.angle) << r.x << "," << r.y;
    }
  }
}

TEST(SkyFlight, TheExpressFliesAndClimbsAwayOverGroundWithoutLanding) {
  test::SampleField sample;
  ASSERT_TRUE(sample.start());
  Field& field = sample.field();
  Explore& explore = sample.explore();
  field.per_map().map_id = SKY_MAP;
  arrive_explore(explore, field, sample.assets());
  ASSERT_TRUE(explore.flight);
  const glm::vec3 from = explore.flight->pos;
  EXPECT_FLOAT_EQ(from.y, sky::CRUISE_HEIGHT);

  for (int k = 0; k < 30; ++k) sample.frame({.movement = {0.0F, 1.0F}});
  EXPECT_NE(explore.flight->pos, from);
  EXPECT_EQ(field.place().position, explore.flight->pos) << "the party rides along";
  EXPECT_EQ(field.saved().sky_place.first[0], explore.flight->pos.x);

  // Confirm asks to descend; the express holds while it asks.
  sample.frame({.confirm = true});
  ASSERT_TRUE(explore.flight->question);
  EXPECT_EQ(explore.flight->question->text, sky::ASK_DESCEND);
  ASSERT_TRUE(sky_question_view(explore));
  const glm::vec3 held = explore.flight->pos;
  sample.frame({.movement = {0.0F, 1.0F}});
  EXPECT_EQ(explore.flight->pos, held);
  // "Oui" over ground where it may not land asks again; "Oui" again climbs.
  sample.frame({.confirm = true});
  ASSERT_TRUE(explore.flight->question);
  EXPECT_EQ(explore.flight->question->text, sky::ASK_NO_LANDING);
  sample.frame({.confirm = true});
  EXPECT_EQ(explore.flight->state, sky::State::Climbing);
  for (int k = 0; k < 4 && !field.outbox().pending; ++k) sample.frame();
  ASSERT_TRUE(field.outbox().pending);
  EXPECT_EQ(field.outbox().pending->event, sky::CLIMB_SCENE);
  EXPECT_EQ(field.progress().express_stop, 3);
  EXPECT_EQ(field.progress().express_landings, 1);

  // An arrival elsewhere ends the flight.
  field.per_map().map_id = 2;
  arrive_explore(explore, field, sample.assets());
  EXPECT_FALSE(explore.flight);
}

}  // namespace
}  // namespace lumo::field
