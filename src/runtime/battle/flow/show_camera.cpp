/*
 * Sets up the battle camera for shows, menus, the idle view and chases by writing the fields of a
 * BattleCamera. A view is either an orbit about a look point, placed in a rig with its own offset
 * and yaw, or a free eye. Most entry points call reset_camera and then write the new orbit; it
 * leaves the rig, look point and orbit as they were, so what must outlive it, such as the view to
 * glide from or the field of view, is taken beforehand. Fighters' places and sizes come from the
 * ShotCast's stage, and the random choices draw from the camera's scene_rng.
 */
#include "runtime/battle/flow/show_camera.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include <fmt/format.h>

#include "runtime/battle/rules/events.hpp"
#include "runtime/battle/state/rng.hpp"

namespace lumo::battle {

namespace {

constexpr float PI = std::numbers::pi_v<float>;
constexpr float DEFAULT_FOV = 15.0F;
// A party fighter's size as the camera frames it.
constexpr float PARTY_SIZE = 1.6F;
// The chase stands this far off the line from one fighter to the other.
constexpr float SHOULDER_TURN = 2.8274333F;

float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

float horizontal(const Vec3& a, const Vec3& b) { return std::hypot(b[0] - a[0], b[2] - a[2]); }

// Party fighters share one size; a foe that is gone or has a size that is not finite counts as 1.
float size_of(const ShotCast& c, const Who& w) {
  if (!who::is_foe(w)) return PARTY_SIZE;
  return c.stage.exists(w) ? finite_or(c.stage.size(w), 1.0F) : 1.0F;
}

float facing_of(const ShotCast& c, const Who& w) { return who::is_foe(w) ? 0.0F : c.stage.facing(w); }

// The first target, or the actor when the show has none.
Who target_or_actor(const ShotCast& c) { return c.targets.empty() ? c.actor : c.targets.front(); }

// Writes the rig and orbit only. It leaves the free eye and the movers alone, so callers reset the
// camera first. Angles, rise and distance that are not finite become 0, but the base and look
// points are taken as they are.
void set_orbit(BattleCamera& cam, const Vec3& base, float base_yaw, const Vec3& look, float yaw, float rise,
               float distance) {
  cam.rig_offset = base;
  cam.rig_yaw = finite_or(base_yaw, 0.0F);
  cam.target = look;
  cam.orbit_angle = finite_or(yaw, 0.0F);
  cam.orbit_height = finite_or(rise, 0.0F);
  cam.orbit_distance = finite_or(distance, 0.0F);
}

// Frames one fighter. For a foe both r and s are ignored and its size sets the distance: size 2
// gives a reach of 1.75 and a distance of 1.75 + 3.6 + 4 = 9.35. For a party fighter r lowers the
// look point and s stretches the distance: 1.8 gives 1.6 * 1.8 + 4 = 6.88.
void close_framing(BattleCamera& cam, const ShotCast& c, const Who& w, float r, float s) {
  const Vec3 at = c.stage.position(w);
  float h = 1.0F;
  float d = 0;
  float yaw = 0;
  if (who::is_foe(w)) {
    const float m = size_of(c, w);
    h = std::max(m * 0.5F, 1.0F);
    r = 0;
    const float reach = m <= 1.5F ? m : (m - 1.5F) * 0.5F + 1.5F;
    d = std::max(reach + 1.8F * m + 4.0F, (0.5F + h) / 0.2679492F);
  } else {
    yaw = c.stage.facing(w);
    d = std::max(PARTY_SIZE * s + 4.0F, 5.5980763F);
  }
  set_orbit(cam, at, yaw, {0.0F, h - r, 0.0F}, 0.0F, std::max(h - 1.5F, 0.0F), d);
  cam.pull_in = true;
}

// Frames the targets still on the stage about their mean place. The factor 3.732051 is the
// cotangent of 15 degrees, the default half_fov, so a circle one unit wider than the group fits in
// view: a radius of 2 gives a distance of about 11.2 and a rise of 2.8.
void group_framing(BattleCamera& cam, const ShotCast& c, float yaw) {
  std::vector<Vec3> places;
  float tallest = 0;
  for (const Who& w : c.targets) {
    if (!c.stage.exists(w)) continue;
    places.push_back(c.stage.position(w));
    tallest = std::max(tallest, size_of(c, w));
  }
  // Keeps the mean below from dividing by zero.
  if (places.empty()) return;
  Vec3 mean{};
  for (const Vec3& p : places)
    for (std::size_t k = 0; k < 3; ++k) mean[k] += p[k] / static_cast<float>(places.size());
  float radius = 0;
  for (const Vec3& p : places) radius = std::max(radius, horizontal(mean, p));
  const float f = std::max((radius + 1.0F) * 3.732051F, 3.6F);
  const Vec3 actor = c.stage.position(c.actor);
  // The base yaw points from the group to the actor; when the actor stands within 0.1 of the mean
  // there is no usable direction and 0 is taken.
  const float base_yaw = horizontal(mean, actor) <= 0.1F ? 0.0F : std::atan2(actor[0] - mean[0], actor[2] - mean[2]);
  set_orbit(cam, mean, base_yaw, {0.0F, std::clamp(tallest * 0.5F, 0.72F, 2.0F), 0.0F}, yaw, std::min(0.25F * f, 3.0F),
            f);
}

// Frames a whole side about the world's origin. The foes are seen from yaw 0 and the party from
// half a turn round, so the eye faces the row from opposite ends.
void side_framing(BattleCamera& cam, const ShotCast& c, bool foes, bool close) {
  float e = 1.5F;
  float w = 0;
  float yaw = PI;
  if (foes) {
    const std::vector<Who> standing = c.stage.foes(true);
    float largest = 0;
    std::vector<float> widths;
    for (const Who& f : standing) {
      largest = std::max(largest, size_of(c, f));
      widths.push_back(c.stage.width(f));
    }
    e = 0.5F + largest;
    const std::vector<float> xs = foe_row(widths);
    // From the outer edge of the first foe to that of the last, since foe_row gives centres. With
    // no foe standing the width stays 0 and the floor below decides the distance.
    if (!xs.empty()) w = (xs.back() + widths.back() / 2.0F) - (xs.front() - widths.front() / 2.0F);
    yaw = 0;
  } else {
    const std::size_t n = c.stage.party().size();
    w = static_cast<float>(n > 0 ? n - 1 : 0) * 1.5F + 1.0F;
  }
  // The cotangents of 22 and 15 degrees, matching the half_fov set at the end; changing one
  // without the other breaks the fit.
  const float k = close ? 2.475087F : 3.7320507F;
  const float floor = close ? 3.0F : 6.5F;
  const float h = std::max(e * 0.5F, 1.2F);
  // Keeps the eye at most 2 above the ground even when the look point is higher: a largest foe of
  // 5.5 gives h 3 and a rise of -1.
  const float rise = std::min(h, 2.0F) - h;
  // The larger of the fits across and up, less 2.5, but not under the floor. Four party fighters
  // give w 5.5, hence 5.5 * 3.7320507 / 2.2 - 2.5, about 6.83.
  const float reach = std::max(std::max(w * k / 2.2F, e * k / 1.5F) - 2.5F, floor);
  // The orbit's distance is measured along the sight, so the rise is added in to keep the distance
  // along the ground equal to reach.
  set_orbit(cam, {}, 0.0F, {0.0F, h, 0.0F}, yaw, rise, std::sqrt(rise * rise + reach * reach));
  cam.half_fov = close ? 22.0F : DEFAULT_FOV;
}

// Size factor A of the first target, for looks and orbits set "by size".
float size_factor_a(const ShotCast& c) {
  if (c.targets.empty() || !who::is_foe(c.targets.front()) || !c.stage.exists(c.targets.front())) return 1.0F;
  const float size = size_of(c, c.targets.front());
  // Steps up from 1 to about 1.35 at size 2.3, gives about 1.46 at size 3 and reaches its cap of
  // 1.6 a little above 3.9.
  return size >= 2.3F ? std::min(size / 2.3F * 0.6F / 1.7F + 1.0F, 1.6F) : 1.0F;
}

float size_factor_b(const ShotCast& c) {
  if (c.targets.empty()) return 1.0F;
  const Who& t = c.targets.front();
  if (!who::is_foe(t)) return 1.3413F;
  if (!c.stage.exists(t)) return 1.0F;
  const float size = size_of(c, t);
  return size >= 1.5F ? std::min(size / 1.5F * 0.8F / 2.5F + 1.0F, 1.8F) : 1.0F;
}

// Reads three numbers after the goal, starting at `from`. A third one that is missing or not above
// 0 is replaced by the second.
Mover mover_to(const Vec3& goal, std::span<const formats::cfgbin::Value> args, std::size_t from) {
  const float top = number_arg(args, from + 1, 1.0F);
  const float accel = number_arg(args, from + 2, 0.0F);
  return Mover{true, goal, number_arg(args, from, 0.0F), top, accel > 0.0F ? accel : top};
}

// The free eye turned into the orbit it lies on about the look point.
void eye_to_orbit(BattleCamera& cam) {
  // With no free eye the orbit already describes the view and must not be overwritten.
  if (!cam.free_eye) return;
  const Vec3 d{cam.eye[0] - cam.target[0], cam.eye[1] - cam.target[1], cam.eye[2] - cam.target[2]};
  cam.orbit_angle = std::atan2(d[0], d[2]);
  cam.orbit_height = d[1];
  cam.orbit_distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  cam.free_eye = false;
}

// Which fighter a chase counts from: hero 0, companion i as i + 1, the ally
// after the companions, foe j as j.
std::uint64_t chase_number(const ShotCast& c, const Who& w) {
  if (who::is_hero(w)) return 0;
  if (who::is_mate(w)) return who::index_of(w) + 1;
  if (who::is_foe(w)) return who::index_of(w);
  // The ally comes after the companions present, so with two of them it is number 3.
  std::uint64_t mates = 0;
  for (const Who& p : c.stage.party())
    if (who::is_mate(p)) ++mates;
  return mates + 1;
}

}  // namespace

// Stops movers, spin and smoothing, drops the free eye and restores the default field of view.
// Rig, look point, orbit, shake and the chase counters stay, so the stored orbit is what remains
// to be seen unless the caller writes another.
void reset_camera(BattleCamera& camera) {
  camera.free_eye = false;
  camera.half_fov = DEFAULT_FOV;
  camera.pull_in = false;
  camera.idle_spin = false;
  camera.spin_left = 0;
  camera.orbit_mover.active = false;
  camera.target_mover.active = false;
  camera.eye_mover.active = false;
  camera.subject.reset();
  camera.aim.reset();
  camera.smoothing = false;
  camera.fixed = false;
}

void idle_view(BattleCamera& camera, std::span<const Vec3> party) {
  Vec3 c{};
  std::size_t n = 0;
  for (const Vec3& p : party) {
    // One place that is not finite would spoil the whole mean, so that fighter is left out.
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) continue;
    for (std::size_t k = 0; k < 3; ++k) c[k] += p[k];
    ++n;
  }
  if (n > 0)
    for (float& v : c) v /= static_cast<float>(n);
  // Taken before the reset, which clears smoothing. A glide still under way hands over the view it
  // has reached, so the new one starts from there without a jump.
  const CameraView from = camera.smoothing ? camera.smoothed_view : camera.view();
  const float fov = camera.half_fov;
  reset_camera(camera);
  camera.half_fov = fov;
  // A party centre more than 4 from the origin makes e fall under 8 and pulls the look point
  // inwards: at 6, e is 6, the pull 0.75 and the look point 4.5 out, seen from 12. At 2 there is
  // no pull and the distance is 10.
  const float e = 12.0F - std::hypot(c[0], c[2]);
  const float pull = e < 8.0F ? e / 8.0F : 1.0F;
  camera.target = {c[0] * pull, c[1] * pull + 0.5F, c[2] * pull};
  camera.orbit_distance = e < 8.0F ? 12.0F : e;
  camera.orbit_angle = IDLE_YAW;
  camera.orbit_height = IDLE_RISE;
  camera.rig_offset = {};
  camera.rig_yaw = 0;
  camera.idle_spin = true;
  camera.smoothing = true;
  camera.smoothed_view = from;
}

namespace {

// The menus' view: the tangent of the half angle across that the foes must
// fit in (the narrowest screen's), the room kept around them, how far behind
// the party's row the eye stands at least, how far over the party's heads
// its sight passes, and how far from the stage's centre and how high it may
// go (while it stays over the look point).
constexpr float MENU_HALF_WIDTH = 0.35F;
constexpr float MENU_MARGIN = 1.0F;
constexpr float MENU_BEHIND = 3.5F;
constexpr float MENU_CLEARANCE = 0.4F;
constexpr float MENU_REACH = 16.5F;
constexpr float MENU_CEILING = 4.8F;

bool finite(const Vec3& p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

// The mean of the places that are finite, or the fallback when none is, so the menus have a line
// between the sides even with one of them empty.
Vec3 mean_of(std::span<const Vec3> places, const Vec3& fallback) {
  Vec3 sum{};
  std::size_t n = 0;
  for (const Vec3& p : places) {
    if (!finite(p)) continue;
    for (std::size_t k = 0; k < 3; ++k) sum[k] += p[k];
    ++n;
  }
  if (n == 0) return fallback;
  for (float& v : sum) v /= static_cast<float>(n);
  return sum;
}

}  // namespace

// With the party's mean at z 4.5, one foe at z -4.5, both on the ground, and a look height of 0.5:
// front is 9, back is 12.5, the heads line is at 2, and the eye ends up 0.5 + 1.5 * 12.5 / 9,
// about 2.58, high.
void menu_view(BattleCamera& camera, const MenuFraming& f) {
  const Vec3 party = mean_of(f.party, {0.0F, 0.0F, 4.5F});
  const Vec3 foes = mean_of(f.foes, {0.0F, 0.0F, -4.5F});
  const Vec3 focus = foes;
  // The eye looks from the party's side of the foes, along the line between the two sides.
  float ux = party[0] - foes[0];
  float uz = party[2] - foes[2];
  const float apart = std::hypot(ux, uz);
  if (apart > 0.001F) {
    ux /= apart;
    uz /= apart;
  } else {
    // Both sides on one spot give no direction, so the eye falls back to the +z side.
    ux = 0.0F;
    uz = 1.0F;
  }
  // Far enough back for the foes around the focus, and behind the party.
  float spread = 0.0F;
  for (const Vec3& p : f.foes)
    if (std::isfinite(p[0]) && std::isfinite(p[2])) spread = std::max(spread, horizontal(focus, p));
  // How far the party's mean lies from the focus along the sight line.
  const float front = std::max((party[0] - focus[0]) * ux + (party[2] - focus[2]) * uz, 0.0F);
  float back = std::max((spread + MENU_MARGIN) / MENU_HALF_WIDTH, front + MENU_BEHIND);
  // The eye stays over the stage: within MENU_REACH of its centre.
  const float along = focus[0] * ux + focus[2] * uz;
  // Solves for where the line from the focus meets the circle of radius MENU_REACH about the
  // centre. Zero or less means the line does not cross it, and no limit is applied.
  const float inside = along * along - (focus[0] * focus[0] + focus[2] * focus[2]) + MENU_REACH * MENU_REACH;
  // The limit yields to the party: the eye stays at least 0.5 behind its mean even if that takes
  // it outside the circle.
  if (inside > 0.0F) back = std::min(back, std::max(-along + std::sqrt(inside), front + 0.5F));
  const float look_y = focus[1] + std::clamp(finite_or(f.look_height, 0.5F), 0.3F, 2.0F);
  // High enough that its sight passes over the party's heads.
  const float heads = party[1] + PARTY_SIZE + MENU_CLEARANCE;
  const float lowest = look_y + 0.5F;
  // Extends the line from the look point over the heads back to the eye. The divisor is at least
  // 1, so a party on top of the foes cannot blow it up. The ceiling caps the result, but `lowest`
  // wins over the ceiling.
  const float eye_y =
      std::max(std::min(look_y + (heads - look_y) * back / std::max(front, 1.0F), MENU_CEILING), lowest);
  const CameraView from = camera.smoothing ? camera.smoothed_view : camera.view();
  reset_camera(camera);
  camera.rig_offset = {};
  camera.rig_yaw = 0;
  camera.target = {focus[0], look_y, focus[2]};
  camera.orbit_angle = std::atan2(ux, uz);
  camera.orbit_height = eye_y - look_y;
  camera.orbit_distance = std::hypot(back, eye_y - look_y);
  camera.smoothing = true;
  camera.smoothed_view = from;
}

// Cuts to a numbered shot. r and s only reach the close framings 5, 6, 13 and 14; a number without
// a case frames the foes' side.
void take_shot(BattleCamera& camera, const ShotCast& c, std::int32_t shot, float r, float s) {
  if (shot == 10) {
    // Keep the view as it is, as an orbit about the world's origin.
    camera.to_orbit();
    reset_camera(camera);
    return;
  }
  // The group shots with no target left on the stage leave the camera untouched, movers included,
  // which is why this test precedes the reset.
  if ((shot == 3 || shot == 7 || shot == 11) &&
      std::none_of(c.targets.begin(), c.targets.end(), [&](const Who& w) { return c.stage.exists(w); }))
    return;
  reset_camera(camera);
  const Who other = target_or_actor(c);
  const Vec3 actor = c.stage.position(c.actor);
  const Vec3 target = c.stage.position(other);
  Lcg draws(camera.scene_rng);
  switch (shot) {
    case 1: {
      std::uint32_t k = 0;
      // An actor larger than its first target is only seen from the four octants about its facing
      // yaw, centred at 22.5, 67.5, 292.5 and 337.5 degrees; otherwise all eight may be drawn.
      const bool bigger = !c.targets.empty() && size_of(c, c.actor) > size_of(c, c.targets.front());
      if (bigger) {
        constexpr std::array<std::uint32_t, 4> octants{0, 1, 6, 7};
        k = octants[std::min(static_cast<std::size_t>(4.0F * draws.fraction()), std::size_t{3})];
      } else {
        // The cap keeps the index at 7 even if the draw comes out as exactly 1.
        k = std::min(static_cast<std::uint32_t>(8.0F * draws.fraction()), 7U);
      }
      const float yaw = (static_cast<float>(k) * 45.0F + 22.5F) * PI / 180.0F;
      set_orbit(camera, actor, facing_of(c, c.actor), {0.0F, 1.0F, 1.0F}, yaw, 3.0F, 8.0F);
      camera.pull_in = true;
      break;
    }
    case 2: {
      const Vec3 mid{(actor[0] + target[0]) / 2.0F, (actor[1] + target[1]) / 2.0F, (actor[2] + target[2]) / 2.0F};
      // A view across the line between the two fighters: the first draw picks the side, the second
      // leans it 0.3 radians one way or the other.
      const float first = draws.fraction() < 0.5F ? 0.0F : PI;
      const float second = draws.fraction() < 0.5F ? -0.3F : 0.3F;
      set_orbit(camera, mid, std::atan2(target[0] - actor[0], target[2] - actor[2]) + PI / 2.0F, {0.0F, 1.0F, 0.0F},
                first + second, 1.0F, 8.0F);
      break;
    }
    case 3:
    case 7: group_framing(camera, c, 0.0F); break;
    case 11: group_framing(camera, c, -0.39448547F); break;
    case 4:
      // The base yaw points at the target and the orbit adds half a turn, which puts the eye
      // behind the actor, one unit away.
      set_orbit(camera, actor, std::atan2(target[0] - actor[0], target[2] - actor[2]), {0.0F, 1.0F, 0.0F}, PI, 0.0F,
                1.0F);
      break;
    case 5:
    case 13: close_framing(camera, c, c.actor, r, s); break;
    case 6:
    case 14: close_framing(camera, c, other, r, s); break;
    case 12: close_framing(camera, c, other, 0.0F, 1.8F); break;
    case 8: side_framing(camera, c, who::is_foe(c.actor), false); break;
    case 9: side_framing(camera, c, who::is_foe(other), false); break;
    case 15: side_framing(camera, c, true, true); break;
    default: side_framing(camera, c, true, false); break;
  }
}

// Writes arguments for the debug notes. Integers are shown signed, and a string that cannot be
// read appears as "".
std::string value_list(std::span<const formats::cfgbin::Value> args) {
  std::string out = "[";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out += ", ";
    if (const auto* n = std::get_if<formats::cfgbin::Int>(&args[i]))
      out += fmt::format("{}", static_cast<std::int32_t>(n->value));
    else if (const auto* f = std::get_if<formats::cfgbin::Float>(&args[i]))
      out += fmt::format("{}", f->value);
    else
      out += fmt::format("\"{}\"", text_at(args, i).value_or(""));
  }
  return out + "]";
}

std::string chase_line(const ChaseLine& l) {
  const auto v3 = [](const Vec3& v) { return fmt::format("({:.2f}, {:.2f}, {:.2f})", v[0], v[1], v[2]); };
  return fmt::format("caméra : poursuite {} → {} coupée {} visée côté cible {} h {} d {:.1f} ; vue {} → {}",
                     short_name(l.from), short_name(l.to), l.plan.cut, l.plan.from_target, l.plan.height,
                     l.plan.distance, v3(l.view.eye), v3(l.view.target));
}

// Carries out one camera command of a show. Missing arguments fall back to the defaults given at
// each read, except for commands 88 and 89, which need all six; ids without a case do nothing.
void camera_command(BattleCamera& camera, const ShotCast& c, std::int32_t op,
                    std::span<const formats::cfgbin::Value> args) {
  // Tested first so that the text is not built when nobody reads it.
  if (c.stage.camera_debug()) c.stage.camera_note(fmt::format("caméra : {} {}", op, value_list(args)));
  switch (op) {
    case 12: take_shot(camera, c, int_arg(args, 0, 0), number_arg(args, 3, 0.0F), number_arg(args, 4, 1.8F)); break;
    case 39: {
      // No argument or a negative one detaches the rig: it goes back to the world's origin and the
      // camera is reset.
      if (args.empty() || int_arg(args, 0, -1) < 0) {
        reset_camera(camera);
        camera.rig_offset = {};
        camera.rig_yaw = 0;
        break;
      }
      const std::int32_t pick = int_arg(args, 0, -1);
      std::optional<Who> anchor;
      if (pick == 7 || pick == 23) anchor = c.actor;
      // Picks 15 to 22 mean targets 0 to 7. One beyond the list, like an unknown pick, leaves the
      // rig where it is.
      if (pick >= 15 && pick <= 22) {
        const auto i = static_cast<std::size_t>(pick - 15);
        if (i < c.targets.size()) anchor = c.targets[i];
      }
      if (!anchor) break;
      camera.aim = *anchor;
      // Look point and orbit are kept, so they now count from the fighter's place and facing.
      camera.rig_offset = c.stage.position(*anchor);
      camera.rig_yaw = facing_of(c, *anchor);
      break;
    }
    case 48:
      camera.free_eye = true;
      camera.eye = {number_arg(args, 0, 0.0F), number_arg(args, 1, 0.0F), number_arg(args, 2, 0.0F)};
      break;
    case 49: {
      Vec3 look{number_arg(args, 0, 0.0F), number_arg(args, 1, 0.0F), number_arg(args, 2, 0.0F)};
      const std::int32_t mode = int_arg(args, 3, 0);
      // Mode 1 counts from the current look point. Mode 2 scales height and depth by size factor A
      // but leaves the sideways part alone.
      if (mode == 1)
        for (std::size_t k = 0; k < 3; ++k) look[k] += camera.target[k];
      if (mode == 2) {
        const float a = size_factor_a(c);
        look[1] *= a;
        look[2] *= a;
      }
      camera.target = look;
      break;
    }
    case 50: {
      float yaw = number_arg(args, 0, 0.0F);
      float rise = number_arg(args, 1, 0.0F);
      float distance = number_arg(args, 2, 0.0F);
      const std::int32_t mode = int_arg(args, 3, 0);
      if (mode == 1) {
        yaw += camera.orbit_angle;
        rise += camera.orbit_height;
        distance += camera.orbit_distance;
      }
      // The angle is not scaled, as size only matters for how high and how far the eye is.
      if (mode == 2) {
        rise *= size_factor_a(c);
        distance *= size_factor_a(c);
      }
      camera.orbit_angle = yaw;
      camera.orbit_height = rise;
      camera.orbit_distance = distance;
      camera.free_eye = false;
      break;
    }
    case 86: {
      // The goal is an orbit, so a free eye is first expressed as one; otherwise the parts left
      // out below would come from an orbit no longer in view.
      eye_to_orbit(camera);
      // A bit mask of what moves: 1 the angle, 2 the height, 4 the distance. Parts left out keep
      // their current value as goal, so 5 turns and zooms at constant height.
      const std::int32_t parts = int_arg(args, 0, 7);
      const bool by_size = int_arg(args, 7, 0) == 2 && !c.targets.empty();
      const float b = by_size ? size_factor_b(c) : 1.0F;
      Vec3 goal{camera.orbit_angle, camera.orbit_height, camera.orbit_distance};
      // Adds the wrapped difference so the turn goes the short way round: from 3.0 to -3.0 the
      // goal is about 3.28, not six radians back.
      if ((parts & 1) != 0) goal[0] = camera.orbit_angle + wrap_angle(number_arg(args, 1, 0.0F) - camera.orbit_angle);
      if ((parts & 2) != 0) goal[1] = number_arg(args, 2, 0.0F) * b;
      if ((parts & 4) != 0) goal[2] = number_arg(args, 3, 0.0F) * b;
      camera.orbit_mover = mover_to(goal, args, 4);
      break;
    }
    case 88:
      if (args.size() < 6) break;
      camera.target_mover =
          mover_to({number_arg(args, 0, 0.0F), number_arg(args, 1, 0.0F), number_arg(args, 2, 0.0F)}, args, 3);
      break;
    case 89:
      if (args.size() < 6) break;
      // The mover needs a starting eye, so the one the orbit gives is written down before the
      // camera switches to a free eye.
      if (!camera.free_eye) {
        camera.eye = orbit_eye(camera);
        camera.free_eye = true;
      }
      camera.eye_mover =
          mover_to({number_arg(args, 0, 0.0F), number_arg(args, 1, 0.0F), number_arg(args, 2, 0.0F)}, args, 3);
      break;
    case 113:
      camera.shake_amplitude = std::max(number_arg(args, 0, 0.0F), 0.0F);
      camera.shake_left = std::max(number_arg(args, 1, 0.0F), 0.0F);
      break;
    case 123: camera.half_fov = std::clamp(number_arg(args, 0, DEFAULT_FOV), 1.0F, 80.0F); break;
    case 127: {
      const float angle = number_arg(args, 0, 0.0F);
      const float time = number_arg(args, 1, 0.0F);
      // With a time the turn is spread out as a spin; without one it happens at once.
      if (time > 0.0F) {
        camera.spin_rate = angle;
        camera.spin_left = time;
      } else {
        camera.rotate(angle);
      }
      break;
    }
    default: break;
  }
}

// Plans the camera for one fighter going at another. None means the show sets its own view. On a
// cut the camera is already moved here; otherwise it keeps its view and the plan's height and
// distance are left to the caller.
std::optional<ChasePlan> plan_chase(BattleCamera& camera, const ShotCast& c, std::span<const formats::Entry> commands) {
  const bool first = camera.chases == 0;
  // Stops at the largest value instead of wrapping to 0, which would make a later chase count as
  // the first. Shows that end up without a plan are counted too.
  camera.chases = camera.chases + 1 == 0 ? camera.chases : camera.chases + 1;
  // Only the commands before the first 7 or 61 matter. Among them a 34, or a shot other than an
  // explicit integer 10, which merely keeps the view, rules the chase out.
  for (const formats::Entry& e : commands) {
    if (e.id == 7 || e.id == 61) break;
    if (e.id == 34) return std::nullopt;
    if (e.id == 12 && !(has_int(e.values, 0) && int_arg(e.values, 0, 0) == 10)) return std::nullopt;
  }
  const Who from = c.actor;
  const Who to = target_or_actor(c);
  const auto big = [&](const Who& w) { return who::is_foe(w) && c.stage.exists(w) && size_of(c, w) >= 2.0F; };
  Lcg draws(camera.scene_rng);
  // One draw serves twice: its parity settles the side when sizes do not, and values under 30
  // choose the distance that follows the fighters' spacing.
  const auto u = static_cast<std::uint32_t>(std::min(100.0F * draws.fraction(), 100.0F));
  const bool odd = (u % 2) == 1;
  ChasePlan plan;
  // If just one of the two is a foe of size 2 or more, the eye stands behind that one. If both or
  // neither are, the parity decides.
  plan.from_target = big(from) ? big(to) && odd : big(to) || odd;
  const Vec3 a = c.stage.position(from);
  const Vec3 b = c.stage.position(to);
  // Fighters 6 apart are seen from 9.6; those closer than about 4.4 get the minimum of 7.
  if (u < 30) {
    plan.height = 1.0F;
    plan.distance = std::max(1.6F * horizontal(a, b), 7.0F);
  } else {
    constexpr std::array<float, 3> heights{1.0F, 1.75F, 2.25F};
    constexpr std::array<float, 3> distances{10.0F, 12.0F, 14.0F};
    // The same pair gets the same entry while its numbers hold: the hero and foe 1 give 1, so
    // height 1.75 and distance 12.
    const std::size_t i = (chase_number(c, from) + chase_number(c, to)) % 3;
    plan.height = heights[i];
    plan.distance = distances[i];
  }
  // The chance of a cut grows with the chases since the last one: about 1/5, 1/4, 1/3, 1/2, then
  // certain. The draw is skipped when the first two tests already settle it.
  plan.cut = first || camera.uncut >= 4 ||
             static_cast<float>(5 - static_cast<std::int32_t>(camera.uncut)) * draws.fraction() <= 1.0F;
  if (!plan.cut) {
    const float fov = camera.half_fov;
    // The order matters: to_orbit has to see the free eye before the reset drops it, and the field
    // of view is put back because the reset restores the default.
    camera.to_orbit();
    reset_camera(camera);
    camera.half_fov = fov;
    ++camera.uncut;
    return plan;
  }
  const float yaw_before = camera.orbit_angle;
  reset_camera(camera);
  camera.uncut = 0;
  // Over the shoulder of the first fighter, looking at the second.
  const Who& near = plan.from_target ? to : from;
  const Who& far = plan.from_target ? from : to;
  Vec3 p = c.stage.position(near);
  const Vec3 q = c.stage.position(far);
  // Raises the look point from the ground to about the near fighter's shoulder; a small foe gets
  // three quarters of its size, and none more than 1.
  p[1] += who::is_foe(near) ? (c.stage.exists(near) ? std::min(size_of(c, near) * 0.75F, 1.0F) : 0.75F) : 1.0F;
  float distance = plan.distance;
  // A large target needs a higher look point and more room, whichever side the eye is on: size 6
  // lifts it to at least 3 and keeps the eye at least 8 away.
  if (who::is_foe(to) && c.stage.exists(to) && size_of(c, to) > 2.5F) {
    p[1] = std::max(p[1], std::max(2.5F, size_of(c, to) * 0.5F));
    distance = std::max(distance, 8.0F);
  }
  const float apart = horizontal(p, q);
  // The direction used when both stand on the same spot, where dividing by the distance is
  // impossible.
  float ux = 0.0F;
  float uz = -1.0F;
  if (apart > 0.0F) {
    ux = (q[0] - p[0]) / apart;
    uz = (q[2] - p[2]) / apart;
  }
  const float straight = std::atan2(ux, uz);
  // SHOULDER_TURN is 162 degrees, so both candidates lie behind the near fighter, 18 degrees to
  // either side of the line.
  const float plus = wrap_angle(straight + SHOULDER_TURN);
  const float minus = wrap_angle(straight - SHOULDER_TURN);
  // Takes the side nearer to the previous orbit angle, so the cut swings the view as little as
  // possible.
  const float yaw = std::abs(wrap_angle(minus - yaw_before)) < std::abs(wrap_angle(plus - yaw_before)) ? minus : plus;
  // The look point moves towards the far fighter by half their distance, at most 2, so it does not
  // pass the midpoint between them.
  const float step = std::min(apart / 2.0F, 2.0F);
  set_orbit(camera, {}, 0.0F, {p[0] + ux * step, p[1], p[2] + uz * step}, yaw, plan.height, distance);
  return plan;
}

}  // namespace lumo::battle
