/*
 * Checks which light effect goes with a boarding or a zoom, and at which frame it stands. The
 * first test hands hand-made travel states to the pure choice and compares folder, frame and
 * whether only the hero is shown. The second puts such states on the sample field and follows them
 * through posing and drawing to the meshes, which must lie near the hero.
 */
#include "runtime/field/session/transition_effects.hpp"

#include <gtest/gtest.h>

#include "runtime/field/session/field_scene_draw.hpp"
#include "support/sample_field.hpp"

namespace lumo::field {
namespace {

zoom::Travel boarding_at(float frames) {
  zoom::Travel t;
  t.boarding = zoom::Boarding{map::Warp{}};
  // The timeline steps in seconds, so 60 frames become one step of 2 s.
  t.boarding->timeline.step(frames / 30.0F);
  return t;
}

zoom::Travel zoom_at(zoom::Kind kind, double time) {
  zoom::Travel t;
  t.zooming = zoom::Zoom{};
  t.zooming->kind = kind;
  // The time is stored as given, with no division by 30 as for the boarding: leaving at 20 is
  // expected to show effect frame 10.
  t.zooming->time = time;
  return t;
}

TEST(TransitionEffect, EachTransitionShowsItsLightFromItsMoment) {
  struct Case {
    const char* what;
    zoom::Travel travel;
    std::optional<TransitionEffect> want;
  };
  const Case cases[] = {
      {"nothing under way", zoom::Travel{}, std::nullopt},
      {"boarding before the flash", boarding_at(40.0F), std::nullopt},
      {"boarding after the flash", boarding_at(60.0F), TransitionEffect{BOARDING_EFFECT, 10.0F, false}},
      {"zoom leaving", zoom_at(zoom::Kind::Leave, 20.0), TransitionEffect{ZOOM_EFFECT, 10.0F, false}},
      {"ceiling bump", zoom_at(zoom::Kind::Ceiling, 50.0), TransitionEffect{ZOOM_EFFECT, 25.0F, false}},
      {"evacuation", zoom_at(zoom::Kind::Evac, 8.0), TransitionEffect{EVAC_EFFECT, 4.0F, false}},
      {"arrival before landing", zoom_at(zoom::Kind::Arrival, 30.0), std::nullopt},
      {"arrival after landing", zoom_at(zoom::Kind::Arrival, 40.0), TransitionEffect{ZOOM_EFFECT, 5.0F, true}},
      {"a time that is not a number", zoom_at(zoom::Kind::Leave, std::nan("")), std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = transition_effect(c.travel);
    // Stops the test on a mismatch, so that past the next line both values are present and may be
    // read.
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.what;
    if (!got) continue;
    EXPECT_EQ(got->folder, c.want->folder) << c.what;
    EXPECT_NEAR(got->frame, c.want->frame, 1e-4) << c.what;
    EXPECT_EQ(got->hero_only, c.want->hero_only) << c.what;
  }
}

TEST(TransitionEffects, TheBoardingBeamStandsAtTheHeroOnTheSample) {
  test::SampleField sample;
  ASSERT_TRUE(sample.start());
  FieldDrawing drawing(sample.gpu, sample.assets(), sample.textures, nullptr, false);
  Field& field = sample.field();
  const glm::vec3 hero = field.place().position;
  // Posing has to come before the input is taken, as it prepares the meshes that the input lists
  // for the field's current travel.
  const auto drawn = [&] {
    drawing.pose_transitions(sample.gpu, sample.textures, sample.assets(), field);
    return drawing.input(field, sample.explore(), 256, 192).transitions;
  };
  EXPECT_TRUE(drawn().empty());

  field.travel = boarding_at(60.0F);
  const auto beam = drawn();
  ASSERT_FALSE(beam.empty());
  const auto& vertices = sample.gpu.meshes.at(beam[0].mesh->handle - 1).vertices;
  ASSERT_FALSE(vertices.empty());
  EXPECT_NEAR(vertices[0].position[0], hero.x, 1.0F);
  EXPECT_NEAR(vertices[0].position[2], hero.z, 1.0F);

  // The arrival shows nothing until the party lands, then the light at the hero.
  field.travel = zoom::Travel{};
  // This call creates the zoom, so its time can be set directly afterwards; 40 is the moment the
  // table above has after landing.
  zoom::start_zoom_arrival(field.travel);
  EXPECT_TRUE(drawn().empty());
  field.travel.zooming->time = 40.0;
  EXPECT_FALSE(drawn().empty());
}

}  // namespace
}  // namespace lumo::field
