// The story's actions the field carries out after a battle or a doorway's
// record, on the sample map M01: each does what it says, in order, and what
// the field cannot do yet waits without being lost.
#include "runtime/field/story_actions.hpp"

#include <limits>

#include <gtest/gtest.h>

#include "runtime/party/inventory.hpp"
#include "support/sample_field.hpp"

namespace lumo::field {
namespace {

namespace act = scene::action;

TEST(StoryActions, EachActionDoesWhatItSaysInOrder) {
  test::SampleField sample;
  ASSERT_TRUE(sample.start());
  Field& field = sample.field();
  Explore& explore = sample.explore();
  ASSERT_FALSE(field.per_map().cast.npcs.empty());
  const std::int32_t leaving = field.per_map().cast.npcs.front().id;
  const std::size_t cast_before = field.per_map().cast.npcs.size();
  field.saved().bag = {{22001, 3}};
  field.per_map().blocked_doorways = {5};

  apply_story_actions(field, explore.talk,
                      {act::Block{7}, act::Unblock{5}, act::Remove{leaving}, act::Bubble{1, 3}, act::Bubble{2, 9},
                       act::Take{22001, std::numeric_limits<std::uint32_t>::max()}, act::Shake{true},
                       act::Map{999, std::nullopt, std::nullopt}, act::Recast{},
                       act::Map{2, std::nullopt, act::Place{{1.0F, 0.0F, 1.0F}, 0.5F}}},
                      &explore.camera);

  EXPECT_EQ(field.per_map().blocked_doorways, (std::set<std::int32_t>{7}));
  ASSERT_FALSE(field.map().cells->door_requests.empty());
  EXPECT_EQ(field.map().cells->door_requests.back().second, 5);
  EXPECT_EQ(field.per_map().cast.npcs.size(), cast_before - 1);
  for (const auto& npc : field.per_map().cast.npcs) EXPECT_NE(npc.id, leaving);
  EXPECT_EQ(explore.talk.talk.bubbles, (Bubbles{{1, 3}})) << "a balloon kind above 7 is refused";
  EXPECT_TRUE(field.saved().bag.empty()) << "a huge count takes what there is, at once";
  EXPECT_TRUE(explore.camera.shaking);
  // The unknown map changed nothing; the known one is the pending change.
  ASSERT_TRUE(field.outbox().pending);
  EXPECT_EQ(field.outbox().pending->destination, "M01");
  EXPECT_EQ(field.outbox().pending->arrival, (Vec3{1.0F, 0.0F, 1.0F}));
  // What the field cannot do yet waits.
  ASSERT_EQ(explore.talk.unapplied.size(), 1U);
  EXPECT_TRUE(std::holds_alternative<act::Recast>(explore.talk.unapplied[0]));
}

TEST(StoryActions, WithoutACameraTheShakingWaits) {
  test::SampleField sample;
  ASSERT_TRUE(sample.start());
  apply_story_actions(sample.field(), sample.explore().talk, {act::Shake{true}});
  EXPECT_FALSE(sample.explore().camera.shaking);
  EXPECT_EQ(sample.explore().talk.unapplied.size(), 1U);
}

}  // namespace
}  // namespace lumo::field
