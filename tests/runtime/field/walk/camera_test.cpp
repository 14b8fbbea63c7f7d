// The field camera: the approach, the zone blend through π, the turn limit and
// recentering, the worked orbit, and matrices that stay finite where a plain
// look-at or projection would not.
#include "runtime/field/walk/camera.hpp"

#include <cmath>
#include <numbers>

#include <glm/gtc/matrix_access.hpp>
#include <gtest/gtest.h>

namespace lumo::field {
namespace {

// glm stores matrices by column, so m[c][r] is column c, row r. One NaN or infinity among the
// sixteen entries is enough to fail.
bool finite(const glm::mat4& m) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (!std::isfinite(m[c][r])) return false;
  return true;
}

// Leaving must end at exactly 0, not merely near it. A fade that only lost a tenth of z per step
// would still hold about 0.0018 after the 60 steps, so the tail has to be cut off.
TEST(Camera, Approach) {
  Approach a{.allowed = true};
  a.enter();
  a.step(1.0F / 30.0F);
  EXPECT_NEAR(a.z, 0.1F, 1e-6F);
  for (int i = 0; i < 60; ++i) a.step(1.0F / 30.0F);
  EXPECT_GT(a.z, 0.99F);
  a.leave();
  for (int i = 0; i < 60; ++i) a.step(1.0F / 30.0F);
  EXPECT_EQ(a.state, 0);
  EXPECT_EQ(a.z, 0.0F);

  Approach refused;
  // Without allowed set, enter() must leave the state at 0, and even a step of a whole second
  // moves nothing.
  refused.enter();
  refused.step(1.0F);
  EXPECT_EQ(refused.state, 0);
  EXPECT_EQ(refused.z, 0.0F);
}

TEST(Camera, WrapAngle) {
  const float pi = std::numbers::pi_v<float>;
  // The gap from −3 to 3 is 6 the long way; less one turn it is −0.2832.
  EXPECT_NEAR(wrap_angle(3.0F - -3.0F), 6.0F - 2.0F * pi, 1e-5F);
  // The range is half open: π itself comes back as −π, so each direction has a single value.
  EXPECT_FLOAT_EQ(wrap_angle(pi), -pi);
  EXPECT_EQ(wrap_angle(std::nanf("")), 0.0F);
  for (const float a : {-100.0F, -pi, 0.0F, 1e6F}) {
    const float w = wrap_angle(a);
    EXPECT_GE(w, -pi);
    EXPECT_LT(w, pi);
  }
}

// One zone of 20 by 20 units around the origin, its plane through x = 0 and facing +x. Height and
// distance copy the map's own camera, so a bent orbit differs from a plain one in yaw alone.
map::MapData zoned_map(float zone_yaw, float length) {
  map::MapData m;
  map::CameraZone z;
  z.zone = {.center = {0, 0, 0}, .half_x = 10, .half_z = 10, .rotation = 0};
  z.sub = 4;
  z.rotate = false;
  z.normal = {1, 0, 0};
  z.offset_d = 0;
  z.length = length;
  z.yaw = zone_yaw;
  z.height = m.camera.height;
  // The map keeps the distance along the ground, the zone the straight line to the eye: with √85
  // and a height of 6 that is 11.
  z.distance = std::hypot(m.camera.distance, m.camera.height);
  m.camera_zones.push_back(z);
  return m;
}

// The yaw of the orbit's eye seen from its target.
float eye_yaw(const View& v) { return std::atan2(v.eye.x - v.target.x, v.eye.z - v.target.z); }

TEST(Camera, ZoneBlendsTheShortWay) {
  const map::MapData m = zoned_map(3.0F, 2.0F);
  FieldCamera c;
  c.yaw = -3.0F;
  // This must run before orbit(), which reads the zone index stored here. The zone's rotate flag
  // is false, so free turning goes off as well.
  update_camera_zone(c, m, {1.0F, 0, 0}, 1.0F, false);
  ASSERT_EQ(c.zone, 0U);
  EXPECT_FALSE(c.free);
  // Half way: −3 − 0.14, past −π rather than through 0.
  const float half = eye_yaw(orbit(c, m, {1.0F, 0, 0}, 1.0F));
  // The expected yaw lies almost on −π, where atan2 may answer with either sign. Wrapping the
  // difference keeps a jump of 2π from failing the test.
  EXPECT_NEAR(wrap_angle(half - (-3.0F - 0.1416F)), 0.0F, 1e-3F);
  // Behind the plane, or a zone of length 0: unchanged.
  EXPECT_NEAR(eye_yaw(orbit(c, m, {-1.0F, 0, 0}, 1.0F)), -3.0F, 1e-4F);
  // c still holds index 0 from the update above, so orbit() does look at this zone and has to cope
  // with its length of 0.
  const map::MapData flat = zoned_map(3.0F, 0.0F);
  EXPECT_NEAR(eye_yaw(orbit(c, flat, {1.0F, 0, 0}, 1.0F)), -3.0F, 1e-4F);

  // A hit of another sort does not bend, but its rotate flag holds.
  map::MapData other = zoned_map(3.0F, 2.0F);
  other.camera_zones[0].sub = 2;
  update_camera_zone(c, other, {1.0F, 0, 0}, 1.0F, false);
  EXPECT_EQ(c.zone, std::nullopt);
  EXPECT_FALSE(c.free);
  // x = 20 is outside the half width of 10. The free flag has to come back on, so an update may
  // not simply keep its last value.
  update_camera_zone(c, other, {20.0F, 0, 0}, 1.0F, false);
  EXPECT_TRUE(c.free);
}

TEST(Camera, TurnLimitAndRecentering) {
  FieldCamera c;
  c.yaw = 0.3F;
  c.default_yaw = 0.3F;
  // 100 frames are over three seconds, long enough to run into the limit.
  for (int i = 0; i < 100; ++i) turn_camera(c, false, true, 1.0F, 1.0F / 30.0F);
  EXPECT_FLOAT_EQ(c.yaw, TURN_LIMIT);
  for (int i = 0; i < 100; ++i) turn_camera(c, true, false, -1.0F, 1.0F / 30.0F);
  EXPECT_FLOAT_EQ(c.yaw, -TURN_LIMIT) << "the limit lies around 0, not the map's yaw";

  // Both held: at most 2.25 rad/s and half the gap a frame, then the snap.
  const float before = c.yaw;
  // The cap is 2.25 / 30 = 0.075 rad a frame. It rules while the gap is above 0.15; below that
  // half the gap is less, and since halving alone never closes a gap, the end needs the snap.
  turn_camera(c, true, true, 0.0F, 1.0F / 30.0F);
  EXPECT_TRUE(c.recentering);
  EXPECT_NEAR(c.yaw - before, 2.25F / 30.0F, 1e-5F);
  for (int i = 0; i < 100; ++i) turn_camera(c, true, true, 0.0F, 1.0F / 30.0F);
  EXPECT_FLOAT_EQ(c.yaw, 0.3F);
  EXPECT_TRUE(c.recentering) << "both still held";
  // Arriving at the default yaw does not end recentering; letting go of both does.
  turn_camera(c, false, false, 0.0F, 1.0F / 30.0F);
  EXPECT_FALSE(c.recentering);

  FieldCamera locked;
  // With free off, a full second of turning leaves the yaw at 0.
  locked.free = false;
  turn_camera(locked, false, true, 1.0F, 1.0F);
  EXPECT_EQ(locked.yaw, 0.0F);
}

TEST(Camera, WorkedOrbit) {
  // Camera kind 1: height 6, straight-line distance 11.
  const map::MapData m;
  const FieldCamera c;
  const View v = orbit(c, m, {1.0F, 0.0F, 2.0F}, 1.0F);
  EXPECT_NEAR(v.target.x, 1.0F, 1e-6F);
  // The target sits half a unit above the given position, and the eye 6 above the target, hence
  // 6.5 below.
  EXPECT_NEAR(v.target.y, 0.5F, 1e-6F);
  EXPECT_NEAR(v.eye.y, 6.5F, 1e-5F);
  EXPECT_NEAR(v.eye.z - v.target.z, std::sqrt(121.0F - 36.0F), 1e-4F);
  const glm::mat4 look = view_matrix(v, 0.0F);
  const glm::vec4 seen = look * glm::vec4(v.target, 1.0F);
  EXPECT_NEAR(seen.x, 0.0F, 1e-4F);
  EXPECT_NEAR(seen.y, 0.0F, 1e-4F);
  // View space looks down −z, so the target is centred at minus the straight-line distance.
  EXPECT_NEAR(seen.z, -11.0F, 1e-4F);

  // The approach's close pose: height 3.3 at 6 units.
  FieldCamera close = c;
  // Setting z by hand skips the steps and gives the fully closed pose.
  close.approach.z = 1.0F;
  const View n = orbit(close, m, {0, 0, 0}, 1.0F);
  EXPECT_NEAR(glm::length(n.eye - n.target), 6.0F, 1e-4F);
  EXPECT_NEAR(n.eye.y - n.target.y, 3.3F, 1e-5F);
}

TEST(Camera, MatricesStayFinite) {
  map::MapData above;
  // A ground distance of 0 puts the eye right over the target. The line of sight is then parallel
  // to the up axis, and a plain look-at would normalise a zero cross product into NaN.
  above.camera = {.distance = 0.0F, .height = 7.0F, .fov_degrees = 30.0F};
  FieldCamera c;
  c.yaw = 0.4F;
  const View v = orbit(c, above, {0, 0, 0}, 1.0F);
  EXPECT_NEAR(v.eye.x, v.target.x, 1e-6F) << "straight above";
  EXPECT_TRUE(finite(view_matrix(v, 0.0F)));
  EXPECT_TRUE(finite(view_matrix(v, 0.7F)));
  // Forward on the screen is the walking forward.
  const glm::vec4 ahead = view_matrix(v, 0.0F) * glm::vec4(v.target + camera_forward(0.4F), 1.0F);
  EXPECT_GT(ahead.y, 0.9F);

  // Eye and target coincide, so there is no direction to normalise at all.
  const View same{.eye = {1, 2, 3}, .target = {1, 2, 3}};
  EXPECT_TRUE(finite(view_matrix(same, 0.0F)));
  // A height of 0 would divide the aspect ratio by zero; a width of 0 or below gives an aspect no
  // projection can use.
  for (const auto& [w, h] : {std::pair{0.0F, 600.0F}, {800.0F, 0.0F}, {-5.0F, 600.0F}}) {
    EXPECT_TRUE(finite(view_proj(v, 0.0F, 1.0F, w, h))) << w << "×" << h;
  }
  for (const float fov : {0.0F, 180.0F, -30.0F, 1e30F, std::nanf("")}) {
    // Copying v keeps the straight-down pose, so the bad field of view is tried together with the
    // hard view matrix.
    View odd = v;
    odd.fov = fov;
    EXPECT_TRUE(finite(view_proj(odd, 0.0F, 1.0F, 800.0F, 600.0F))) << fov;
  }
}

TEST(Camera, BobAndShake) {
  FieldCamera c;
  c.bob = std::pair{1.0F, 1.0F};
  EXPECT_NEAR(bob_offset(c), 0.125F, 1e-6F);
  // With this pair the angle runs at 60 degrees a second. The offset goes from 0.125 to −0.125
  // over half a turn, as a cosine does.
  for (int i = 0; i < 90; ++i) step_bob(c, 1.0F / 30.0F);  // 3 s: half a turn
  EXPECT_NEAR(c.bob_angle, 180.0F, 1e-2F);
  EXPECT_NEAR(bob_offset(c), -0.125F, 1e-5F);
  for (int i = 0; i < 90; ++i) step_bob(c, 1.0F / 30.0F);
  EXPECT_LT(c.bob_angle, 360.0F);

  const map::MapData m;
  FieldCamera still;
  FieldCamera shaken;
  shaken.shaking = true;
  set_shake_signs(shaken, 3);
  // The value 3 has its two low bits set and turns both signs negative.
  EXPECT_EQ(shaken.shake_signs, (std::pair{-1.0F, -1.0F}));
  const View a = field_view(still, m, {0, 0, 0}, 1.0F), b = field_view(shaken, m, {0, 0, 0}, 1.0F);
  // The amplitude applies along two perpendicular axes, so the eye moves by √2 times as much.
  EXPECT_NEAR(glm::length(b.eye - a.eye), SHAKE_AMPLITUDE * std::sqrt(2.0F), 1e-5F);
  // Eye and target must shift together; moving only one of them would turn the view.
  EXPECT_NEAR(glm::length((b.target - b.eye) - (a.target - a.eye)), 0.0F, 1e-5F);
}

}  // namespace
}  // namespace lumo::field
