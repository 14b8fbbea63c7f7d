// The battle camera's view, movers, pull-in, shake and eye override.
#include "runtime/battle/flow/camera.hpp"

#include <gtest/gtest.h>

namespace lumo::battle {
namespace {

// Compares axis by axis, so eps bounds each component and not the distance, and a failure prints
// the index of the axis that is off.
void expect_near(const Vec3& a, const Vec3& b, float eps = 1e-4F) {
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], eps) << i;
}

// Answers for LUMO_BATTLE_EYE and reports any other variable as unset. The lambda copies the view,
// not the characters, so the text must outlive the returned function; the callers pass literals.
Getenv env_of(std::optional<std::string_view> eye) {
  return [eye](std::string_view name) -> std::optional<std::string_view> {
    if (name == "LUMO_BATTLE_EYE") return eye;
    return std::nullopt;
  };
}

TEST(BattleCamera, OpeningViewAndLimits) {
  const BattleCamera c = BattleCamera::opening(1);
  expect_near(c.view().eye, {2.5F, 4.5F, 13.5F});
  expect_near(c.view().target, {0.0F, -0.5F, -2.5F});
  EXPECT_EQ(battle_eye(c, env_of(std::nullopt), {}).fov, 30.0F);

  // With distance 2 under height 3 no horizontal reach is left, so the eye is expected straight
  // above the target, at height 3.
  BattleCamera above;
  above.orbit_distance = 2;
  above.orbit_height = 3;
  expect_near(above.view().eye, {0, 3, 0});

  // The view bounds the eye, from 30 to 17 on x and from 8 to 5 on y, while a target at the same
  // point comes through unchanged.
  BattleCamera far;
  far.free_eye = true;
  far.eye = {30, 8, 0};
  far.target = {30, 8, 0};
  expect_near(far.view().eye, {17, 5, 0});
  expect_near(far.view().target, {30, 8, 0});
}

TEST(BattleCamera, MoversRotationAndOrbit) {
  BattleCamera c;
  c.target_mover = Mover{true, {0.05F, 0, 0}, 0, 10, 5};
  c.step(1.0F / 30.0F);
  EXPECT_FALSE(c.target_mover.active) << "acceleration beyond the distance snaps";
  expect_near(c.target, {0.05F, 0, 0});

  c.target_mover = Mover{true, {10, 0, 0}, 0, 1, 0.5F};
  // The 2000 steps are a cap: a mover that never arrives fails the next check instead of hanging
  // the test.
  for (int i = 0; i < 2000 && c.target_mover.active; ++i) c.step(1.0F / 30.0F);
  EXPECT_FALSE(c.target_mover.active);
  expect_near(c.target, {10, 0, 0}, 1e-3F);

  BattleCamera o = BattleCamera::opening(1);
  // 7.0 is more than a full turn (about 6.283), so the angle has to be wrapped back to within half
  // a turn either way.
  o.rotate(7.0F);
  EXPECT_GT(o.orbit_angle, -3.1416F);
  EXPECT_LE(o.orbit_angle, 3.1416F);
  const CameraView before = o.view();
  // The freed eye is put exactly where the orbit had it, so going back to the orbit must give the
  // same view.
  o.free_eye = true;
  o.eye = before.eye;
  const float angle = o.to_orbit();
  EXPECT_FALSE(o.free_eye);
  EXPECT_NEAR(angle, o.orbit_angle, 1e-6F);
  expect_near(o.view().eye, before.eye, 1e-3F);
}

TEST(BattleCamera, PullInShakeAndSmoothing) {
  BattleCamera c;
  // The distance starts under the floor of 3.5 + 0.01, so pulling in has to raise it to 3.51.
  c.orbit_distance = 3.002F;
  c.orbit_height = 3.5F;
  c.pull_in = true;
  for (int i = 0; i < 10; ++i) c.step(1.0F / 30.0F);
  EXPECT_NEAR(c.orbit_distance, 3.51F, 1e-6F) << "never below the height plus 0.01";
  // Lowering the height drops the floor to 1.01; the distance then comes down from 3.51 and must
  // stop on exactly 3.0.
  c.orbit_height = 1;
  for (int i = 0; i < 200; ++i) c.step(1.0F / 30.0F);
  EXPECT_EQ(c.orbit_distance, 3.0F);

  BattleCamera s = BattleCamera::opening(7);
  s.shake_amplitude = 0.05F;
  s.shake_left = 1000;
  float last = s.shake_amplitude;
  for (int i = 0; i < 30; ++i) {
    s.step(1.0F / 30.0F);
    EXPECT_LE(s.shake_amplitude, last);
    last = s.shake_amplitude;
  }
  EXPECT_NEAR(s.shake_amplitude, 0.0F, 1e-6F);

  BattleCamera degenerate;
  degenerate.free_eye = true;
  degenerate.shake_amplitude = 1;
  degenerate.shake_left = 100;
  degenerate.step(1.0F / 30.0F);
  // A NaN offset would fail here too, since EXPECT_NEAR does not hold for NaN.
  expect_near(degenerate.shake_offset, {0, 0, 0});

  BattleCamera smooth = BattleCamera::opening(1);
  smooth.target = {0, 0, 0};
  for (int i = 0; i < 1000 && smooth.smoothing; ++i) smooth.step(1.0F / 30.0F);
  EXPECT_FALSE(smooth.smoothing);
}

TEST(BattleCamera, EyeOverride) {
  const BattleCamera c = BattleCamera::opening(1);
  const std::vector<Vec3> bodies{{1, 0, 4}};
  const EyeView six = battle_eye(c, env_of("0,2,5,0,1,0"), bodies);
  EXPECT_EQ(six.fov, 30.0F);
  // The seventh number is the field of view and the eighth picks a body: body 0 at {1, 0, 4}
  // shifts the eye {0, 2, 5} to {1, 2, 9}. Index 3 below has no body, so nothing is added.
  const EyeView eight = battle_eye(c, env_of("0,2,5,0,1,0,0.6,0"), bodies);
  expect_near(eight.eye, {1, 2, 9});
  expect_near(eight.target, {1, 1, 4});
  EXPECT_NEAR(eight.fov, 0.6F, 1e-6F);
  const EyeView absent = battle_eye(c, env_of("0,2,5,0,1,0,0.6,3"), bodies);
  expect_near(absent.eye, {0, 2, 5});
}

TEST(BattleCamera, TableValues) {
  using namespace formats::cfgbin;
  // The integer is stored unsigned, so -2 goes in as its 32-bit pattern and must be read back
  // signed.
  const std::vector<Value> values{Int{static_cast<std::uint32_t>(-2)}, Float{1.5F}, Float{NAN},
                                  Str{std::vector<std::uint8_t>{'a', 0xFF}}};
  expect_near(vec3_at(values, 0), {-2, 1.5F, 0});
  // Starting at index 2 the three places are a NaN, a string and one past the end, and each reads
  // as 0.
  expect_near(vec3_at(values, 2), {0, 0, 0});
  // The byte 0xFF cannot occur in UTF-8, so it is replaced by U+FFFD while the valid letter is
  // kept.
  EXPECT_EQ(text_at(values, 3), "a\uFFFD");
  EXPECT_EQ(text_at(values, 0), std::nullopt);
  EXPECT_EQ(text_at(values, 9), std::nullopt);
}

}  // namespace
}  // namespace lumo::battle
