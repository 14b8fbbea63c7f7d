// The flying express under the pointer: a tap near the engine asks to go back
// into the carriage, near the ground below to descend; a touch held past its
// frames steers towards itself, and the stick overrides it.
#include <cmath>
#include <numbers>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "runtime/field/game/arrival_rules.hpp"
#include "runtime/field/walk/camera.hpp"
#include "runtime/field/walk/sky_flight.hpp"
#include "support/sample_field.hpp"

namespace lumo::field {
namespace {

// Distances decide. In the third row the points lie 20 and 19 pixels away, both just out of reach,
// so nothing is asked; in the last row both are 10 away and the tie goes to the engine. A point
// without a place on the screen is left out and the other can still be chosen.
TEST(SkyTouch, ATapAsksAboutTheNearerPointWithinReach) {
  struct Case {
    glm::vec2 tap;
    std::optional<glm::vec2> engine, ground;
    std::optional<std::int32_t> asked;
  };
  const float h = 200.0F;  // reach 18 pixels
  for (const Case& c : {Case{{100, 100}, glm::vec2{105, 100}, glm::vec2{150, 100}, sky::ASK_CARRIAGE},
                        Case{{100, 100}, glm::vec2{130, 100}, glm::vec2{110, 100}, sky::ASK_DESCEND},
                        Case{{100, 100}, glm::vec2{120, 100}, glm::vec2{100, 119}, std::nullopt},
                        Case{{100, 100}, std::nullopt, glm::vec2{100, 110}, sky::ASK_DESCEND},
                        Case{{100, 100}, glm::vec2{100, 110}, std::nullopt, sky::ASK_CARRIAGE},
                        Case{{100, 100}, std::nullopt, std::nullopt, std::nullopt},
                        Case{{100, 100}, glm::vec2{100, 110}, glm::vec2{100, 110}, sky::ASK_CARRIAGE}})
    EXPECT_EQ(tap_question(c.tap, c.engine, c.ground, h), c.asked) << c.tap.x << "," << c.tap.y;
}

TEST(SkyTouch, ATouchSteersTheWayItLiesOnTheScreen) {
  // The camera looks along −z: right on the screen is +x (heading π/2), up is −z (heading π).
  const glm::vec3 eye{0, 10, 10}, target{0, 0, 0};
  // Touches are read relative to the engine's own point on the screen, so each one below is
  // written as an offset from it.
  const glm::vec2 engine{128, 96};
  const auto right = touch_heading(engine + glm::vec2{40, 0}, engine, eye, target);
  ASSERT_TRUE(right);
  EXPECT_NEAR(*right, std::numbers::pi_v<float> / 2, 1e-5F);
  const auto up = touch_heading(engine + glm::vec2{0, -40}, engine, eye, target);
  ASSERT_TRUE(up);
  // Headings π and −π point the same way, so either sign is accepted.
  EXPECT_NEAR(std::abs(*up), std::numbers::pi_v<float>, 1e-5F);
  EXPECT_FALSE(touch_heading(engine + glm::vec2{3, 0}, engine, eye, target)) << "within the dead zone";
  // A camera looking straight down has no horizontal forward direction to measure a heading from,
  // so no heading is given.
  EXPECT_FALSE(touch_heading(engine + glm::vec2{40, 0}, engine, eye, eye + glm::vec3{0, -1, 0})) << "straight down";
  EXPECT_FALSE(touch_heading(engine + glm::vec2{NAN, 0}, engine, eye, target));

  const glm::mat4 vp = glm::perspectiveRH_ZO(glm::radians(30.0F), 4.0F / 3.0F, 0.1F, 100.0F) *
                       glm::lookAtRH(eye, target, glm::vec3{0, 1, 0});
  // The camera's target lies on its axis and must land in the middle of the screen, (128, 96) for
  // 256 × 192.
  const auto centre = screen_point(vp, target, {256, 192});
  ASSERT_TRUE(centre);
  EXPECT_NEAR(centre->x, 128, 1e-3F);
  EXPECT_NEAR(centre->y, 96, 1e-3F);
  // This point lies on the camera's axis, directly behind the eye. Dividing by its negative w
  // alone would put it in the middle of the screen, so the sign has to be checked first.
  EXPECT_FALSE(screen_point(vp, eye + glm::vec3{0, 1, 1}, {256, 192})) << "behind the camera";
}

// Starts every test in flight over the sky map. The map id must be set before arrive_explore,
// since the arrival is what creates the flight.
class SkyTouchFlight : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sample.start());
    sample.field().per_map().map_id = SKY_MAP;
    arrive_explore(sample.explore(), sample.field(), sample.assets());
    ASSERT_TRUE(sample.explore().flight);
  }
  // Projects the engine through the field's current camera, so the result holds for this moment
  // only: call it again after frames that move the express. It throws when the engine has no point
  // on the screen.
  glm::vec2 engine_on_screen() {
    const View view = field_view(sample.explore().camera, sample.field().map(), sample.field().place().position,
                                 sample.field().hero_height());
    return screen_point(view_proj(view, 0, 1, SCREEN.x, SCREEN.y), sample.explore().flight->pos, SCREEN).value();
  }
  // The projection and the frame input must use the same size, or the pixels computed here would
  // not match the ones the field reads.
  static constexpr glm::vec2 SCREEN{256, 192};
  test::SampleField sample;
};

TEST_F(SkyTouchFlight, ATapOnTheEngineAsksForTheCarriage) {
  sample.frame({.tap = engine_on_screen(), .screen = SCREEN});
  ASSERT_TRUE(sample.explore().flight->question);
  EXPECT_EQ(sample.explore().flight->question->text, sky::ASK_CARRIAGE);
}

TEST_F(SkyTouchFlight, AHeldTouchSteersOnceHeldItsFrames) {
  const float heading = sample.explore().flight->heading;
  // The point is taken once and stays fixed on the screen while the express flies on. It starts 60
  // pixels to the engine's right, well outside the dead zone.
  const glm::vec2 beside = engine_on_screen() + glm::vec2{60, 0};
  for (int k = 0; k < 5; ++k) sample.frame({.touch = beside, .screen = SCREEN}, 1.0F / 30);
  EXPECT_EQ(sample.explore().flight->heading, heading) << "not yet held long enough";
  // The touch carries on from the five frames above, so it has been held for up to 15 frames, half
  // a second, when the heading is read.
  for (int k = 0; k < 10; ++k) sample.frame({.touch = beside, .screen = SCREEN}, 1.0F / 30);
  const float turned = sample.explore().flight->heading;
  EXPECT_NE(turned, heading);
  EXPECT_FALSE(sample.explore().flight->question) << "a held touch asks nothing";
  // Without a screen size no touch is read.
  sample.explore().flight->heading = heading;
  for (int k = 0; k < 10; ++k) sample.frame({.touch = beside}, 1.0F / 30);
  EXPECT_EQ(sample.explore().flight->heading, heading);
}

}  // namespace
}  // namespace lumo::field
