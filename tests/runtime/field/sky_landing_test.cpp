// Where the express sets the party down: the landing regions read from the
// zone file's raw regions, the region chosen for a sky point, and the
// arrival on the sample map after a descent.
#include "runtime/field/sky_landing.hpp"

#include <limits>

#include <gtest/gtest.h>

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

  // Without a landing the arrival is the map's own.
  ASSERT_TRUE(field.enter(sample.maps, map::Warp::to("M01", std::nullopt, std::nullopt)));
  EXPECT_FLOAT_EQ(field.place().position.x, 0.0F);
  EXPECT_FLOAT_EQ(field.place().position.z, 1.0F);
}

}  // namespace
}  // namespace lumo::field::sky
