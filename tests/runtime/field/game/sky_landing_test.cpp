// Where the express sets the party down: the landing regions read from the
// zone file's raw regions, the region chosen for a sky point, and the
// arrival on the sample map after a descent.
#include "runtime/field/game/sky_landing.hpp"

#include <limits>

#include <gtest/gtest.h>

#include "runtime/field/walk/sky.hpp"
#include "support/sample_field.hpp"

namespace lumo::field::sky {
namespace {

using formats::cfgbin::Float;
using formats::cfgbin::Int;
using formats::cfgbin::Value;

TEST(SkyLanding, TheRegionsOfSortElevenAreRead) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<map::Region> raw{
      {LANDING_SORT, {}, {Float{1.5F}, Float{0.0F}, Float{-1.0F}, Float{1.0F}, Float{2.0F}}},
      {4, {}, {Float{9.0F}, Float{9.0F}, Float{9.0F}, Float{9.0F}, Float{9.0F}}},               // a camera zone
      {LANDING_SORT, {}, {Float{1.0F}, Float{2.0F}, Float{3.0F}, Float{4.0F}}},                 // too short
      {LANDING_SORT, {}, {Int{3}, Float{nan}, Int{0xFFFFFFFEU}, Float{0.5F}, Int{4}, Int{7}}},  // integers, a NaN
  };
  EXPECT_EQ(landing_regions(raw),
            (std::vector<LandingRegion>{{{1.5F, 0.0F, -1.0F}, 1.0F, 2.0F}, {{3.0F, 0.0F, -2.0F}, 0.5F, 4.0F}}));
}

TEST(SkyLanding, TheNearestRegionHoldingThePointIsChosenElseTheNearest) {
  const std::vector<LandingRegion> regions{
      {{0.0F, 0.0F, 0.0F}, 0.0F, 10.0F},  // large, its centre 5 away
      {{5.0F, 0.0F, 3.0F}, 1.0F, 1.0F},   // small, its centre 3 away: out of reach
      {{8.0F, 0.0F, 0.0F}, 2.0F, 4.0F},   // its centre 3 away: holds the point
      {{2.0F, 0.0F, 0.0F}, 3.0F, 4.0F},   // also 3 away, later
  };
  const struct {
    const char* name;
    std::vector<LandingRegion> regions;
    glm::vec3 point;
    std::optional<std::size_t> want;
  } rows[] = {
      {"the nearer of those that hold it, the earlier on a tie", regions, {5.0F, 60.0F, 0.0F}, 2},
      {"the height does not count", regions, {5.0F, -60.0F, 0.0F}, 2},
      {"none holds it: the nearest of all", {regions[1], regions[2]}, {5.0F, 0.0F, 9.0F}, 0},
      {"no region", {}, {0.0F, 0.0F, 0.0F}, std::nullopt},
  };
  for (const auto& r : rows) EXPECT_EQ(landing_region(r.regions, r.point), r.want) << r.name;
  EXPECT_EQ(onto_map({1.0F, 8.0F, -2.0F}, 4.0F, -6.0F), (glm::vec3{2.0F, 48.0F, -6.0F}));
}

// The sample map M01 has one landing region, centred on (1.5, 0, -1) and
// facing 1; the world place of M01 is (0, 0).
TEST(SkyLanding, TheArrivalAfterADescentLandsInTheRegionBelow) {
  test::SampleField sample;
  ASSERT_TRUE(sample.start());
  field::Field& field = sample.field();
  ASSERT_EQ(landing_regions(field.map().regions).size(), 1U);

  // A failed arrival keeps the landing for the next.
  field.sky_landing = glm::vec3{0.2F, 8.4F, -0.1F};
  EXPECT_FALSE(field.enter(sample.maps, map::Warp::to("ZZZ", std::nullopt, std::nullopt)));
  EXPECT_TRUE(field.sky_landing);

  ASSERT_TRUE(field.enter(sample.maps, map::Warp::to("M01", std::nullopt, std::nullopt)));
  EXPECT_FALSE(field.sky_landing) << "read once";
  EXPECT_FLOAT_EQ(field.place().position.x, 1.5F);
  EXPECT_FLOAT_EQ(field.place().position.z, -1.0F);
  EXPECT_FLOAT_EQ(field.place().facing, 1.0F);

  // Without a landing the arrival is the map's own: its spawn (0, 0, 1),
  // a step ahead clear of the banker and the villager beside it.
  ASSERT_TRUE(field.enter(sample.maps, map::Warp::to("M01", std::nullopt, std::nullopt)));
  EXPECT_FLOAT_EQ(field.place().position.x, 0.0F);
  EXPECT_FLOAT_EQ(field.place().position.z, 1.25F);
}

// The sample's sky S01 lies over ground that lets the express land and names
// map 20101, the field F01, whose one landing region is centred on
// (1, 0, -1.5), facing 0.5.
TEST(SkyLanding, AFlightDescendsOntoTheLandingRegionOfTheMapBelow) {
  test::SampleField sample;
  ASSERT_TRUE(sample.start());
  field::Field& field = sample.field();
  field::Explore& explore = sample.explore();
  ASSERT_TRUE(field.enter(sample.maps, map::Warp::to("S01", std::pair{glm::vec3{0.0F}, 0.0F}, std::nullopt)));
  ASSERT_EQ(field.per_map().map_id, SKY_MAP);
  field::arrive_explore(explore, field, sample.assets());
  ASSERT_TRUE(explore.flight) << "the arrival on the sky boards the express";

  for (int k = 0; k < 10; ++k) sample.frame({.movement = {0.0F, 1.0F}});
  EXPECT_NE(explore.flight->pos.z, 0.0F) << "it flies";
  sample.frame({.confirm = true});
  ASSERT_TRUE(explore.flight->question);
  EXPECT_EQ(explore.flight->question->text, ASK_DESCEND);
  sample.frame({.confirm = true});
  EXPECT_EQ(explore.flight->state, State::Descending) << "the ground below lets it land";
  for (int k = 0; k < 60 && !field.outbox().pending; ++k) sample.frame();
  ASSERT_TRUE(field.outbox().pending);
  EXPECT_EQ(field.outbox().pending->destination, "F01");
  EXPECT_EQ(field.progress().express_landings, 1);

  ASSERT_TRUE(field.enter(sample.maps, *std::exchange(field.outbox().pending, std::nullopt)));
  field::arrive_explore(explore, field, sample.assets());
  EXPECT_EQ(field.per_map().map_id, 20101);
  EXPECT_FALSE(explore.flight) << "landed, the party walks";
  EXPECT_EQ(field.place().position, (glm::vec3{1.0F, 0.0F, -1.5F}));
  EXPECT_FLOAT_EQ(field.place().facing, 0.5F);
}

}  // namespace
}  // namespace lumo::field::sky
