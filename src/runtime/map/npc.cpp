/*
 * Walks a map character along its route and works out the sprite frame and the upright quad that
 * show it to the eye. walk alternates between waiting and moving, and asks next_target for a
 * destination when a pause ends; random choices come from generator state kept in `wander`, so a
 * seed fixes their sequence. sprite remembers the position of its previous call to tell walking
 * from standing, so calling it twice without a walk between makes a free character stand.
 */
#include "runtime/map/npc.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

#include <glm/geometric.hpp>

namespace lumo::map::npc {
namespace {

// Tolerance for having reached a border or a point, so rounding does not leave a character just
// short of it.
constexpr float kEdge = 0.001F;

// The slot of round(a / step) among `count` directions, for any sign of a.
std::size_t direction_slot(float a, float step, std::size_t count) {
  // The remainder of a negative number is negative in C++, hence the added count: -1 among 8
  // directions becomes slot 7.
  const long n = std::lround(a / step);
  const auto c = static_cast<long>(count);
  return static_cast<std::size_t>(((n % c) + c) % c);
}

}  // namespace

Npc::Npc(Placement p, std::uint64_t seed) : place(std::move(p)), origin(place.position), facing(place.facing) {
  // The generator would yield zero forever from a zero state, so that seed is replaced. `origin`
  // and `facing` read `place`, since `p` has been moved from.
  wander.rng = seed == 0 ? 1 : seed;
}

// A xorshift generator: a nonzero state never becomes zero. Any extra draw shifts all later
// choices.
std::uint64_t Npc::next() {
  std::uint64_t& x = wander.rng;
  x ^= x << 13;
  x ^= x >> 7;
  x ^= x << 17;
  return x;
}

std::optional<Vec3> Npc::next_target() {
  const Vec3 at = place.position;
  // The count must not be zero; callers return before drawing when there is nothing to choose
  // from.
  const auto draw = [&](std::size_t count) { return static_cast<std::size_t>((next() >> 16) % count); };
  if (const auto* box = std::get_if<Box>(&place.walk.route)) {
    std::array<Vec3, 4> steps{};
    std::size_t allowed = 0;
    // Collects the one-unit steps whose border is not yet reached, so the draw is only among
    // usable directions.
    if (at.x < box->x_max - kEdge) steps[allowed++] = {1, 0, 0};
    if (at.z < box->z_max - kEdge) steps[allowed++] = {0, 0, 1};
    if (at.x > box->x_min + kEdge) steps[allowed++] = {-1, 0, 0};
    if (at.z > box->z_min + kEdge) steps[allowed++] = {0, 0, -1};
    if (allowed == 0) return std::nullopt;
    const Vec3 step = steps[draw(allowed)];
    // The start of the step is clamped, not its target: from x = 5.5 with x_max 5, a step back
    // lands on 4. Ordering the bounds meets clamp's requirement that the low one come first.
    const Vec3 inside{std::clamp(at.x, std::min(box->x_min, box->x_max), std::max(box->x_min, box->x_max)), at.y,
                      std::clamp(at.z, std::min(box->z_min, box->z_max), std::max(box->z_min, box->z_max))};
    return inside + step;
  }
  if (const auto* line = std::get_if<Line>(&place.walk.route)) {
    const Vec3 dir{std::sin(line->angle), 0.0F, std::cos(line->angle)};
    // The signed distance walked from the origin along the line, which may run from -reach to
    // reach.
    const float t = glm::dot(at - origin, dir);
    const float reach = std::fabs(line->reach);
    std::array<float, 2> steps{};
    std::size_t allowed = 0;
    if (t < reach - kEdge) steps[allowed++] = 1.0F;
    if (t > -reach + kEdge) steps[allowed++] = -1.0F;
    if (allowed == 0) return std::nullopt;
    const float step = steps[draw(allowed)];
    Vec3 inside = origin + dir * std::clamp(t, -reach, reach);
    // The line is flat, so the current height is kept instead of the origin's.
    inside.y = at.y;
    return inside + dir * step;
  }
  if (const auto* points = std::get_if<Points>(&place.walk.route)) {
    const std::size_t count = points->points.size();
    // A route with no point has nowhere to go.
    if (count == 0) return std::nullopt;
    if (points->in_order) {
      // The index advances before it is read: from point 0 the next target is point 1, and the
      // last wraps to 0.
      wander.point = (wander.point + 1) % count;
      return points->points[wander.point];
    }
    wander.point %= count;
    // A character away from its current point goes there before choosing another.
    if (glm::distance(at, points->points[wander.point]) > kEdge) return points->points[wander.point];
    if (count < 2) return std::nullopt;
    // Adding 1 to count - 1 never picks the same point: from point 2 of 4, the draws give 3, 0 or
    // 1.
    wander.point = (wander.point + 1 + draw(count - 1)) % count;
    return points->points[wander.point];
  }
  return std::nullopt;
}

void Npc::walk(float dt) {
  if (frozen || std::holds_alternative<std::monostate>(place.walk.route)) return;
  if (!wander.moving) {
    wander.waiting += dt;
    if (wander.waiting < wander.pause) return;
    wander.waiting = 0.0F;
    // Draws the length of the next pause, from 2 to 3.999 in the units of dt. When no target is
    // found, that pause must pass before another try.
    wander.pause =
        (place.walk.bits & Walk::NO_PAUSE) != 0 ? 0.0F : static_cast<float>((next() >> 16) % 2000 + 2000) / 1000.0F;
    if (const auto target = next_target()) {
      wander.target = *target;
      wander.moving = true;
    }
    return;
  }
  const Vec3 d = wander.target - place.position;
  const float horizontal = std::hypot(d.x, d.z);
  // Facing 0 looks along +z and a quarter turn along +x; a purely vertical move keeps the old
  // facing.
  if ((place.walk.bits & Walk::NO_TURN) == 0 && horizontal > kEdge) facing = std::atan2(d.x, d.z);
  const float distance = glm::length(d);
  const float step = place.walk.speed * 30.0F * dt;
  // The last step lands exactly on the target instead of passing it. The negated test also ends
  // the move when the distance is NaN.
  if (!(step < distance)) {
    place.position = wander.target;
    wander.moving = false;
    return;
  }
  place.position += d * (step / distance);
}

SpriteLook Npc::sprite(std::size_t frame_count, float width, float height, Vec3 eye, float time) {
  bool walking = false;
  float t = time;
  switch (gait.kind) {
    // The first call has no earlier position, so the character stands.
    case Gait::Kind::Free: walking = drawn && glm::distance(*drawn, place.position) > 0.0001F; break;
    case Gait::Kind::Still: break;
    case Gait::Kind::Walk:
      walking = true;
      t = time * gait.speed;
      break;
  }
  drawn = place.position;
  return {sprite_frame(frame_count, facing, place.position, eye, walking, t),
          sprite_quad(place.position, eye, width, height)};
}

std::uint32_t sprite_frame(std::size_t frame_count, float facing, Vec3 position, Vec3 eye, bool walking, float t) {
  Vec3 to_eye{eye.x - position.x, 0.0F, eye.z - position.z};
  const float len = glm::length(to_eye);
  // An eye directly above or below has no horizontal direction, so +z stands in and avoids a
  // division by zero.
  to_eye = len > 0.0F && std::isfinite(len) ? to_eye / len : Vec3{0, 0, 1};
  const float fx = std::sin(facing), fz = std::cos(facing);
  // The turn from the facing to the eye, in the sense in which facings grow.
  const float a = std::atan2(fz * to_eye.x - fx * to_eye.z, fx * to_eye.x + fz * to_eye.z);
  constexpr float pi = std::numbers::pi_v<float>;
  if (!walking || frame_count < 12) {
    // Slot 0 is a character facing the eye and slot 4 one turned away. The numbers follow the
    // order of villager_layout: frame 1 is the middle "down" frame, 4 the middle "up" one.
    constexpr std::array<std::uint32_t, 8> stands{1, 13, 10, 15, 4, 14, 7, 12};
    return stands[direction_slot(a, pi / 4.0F, 8)];
  }
  constexpr std::array<std::uint32_t, 4> bases{0, 9, 3, 6};
  constexpr std::array<std::uint32_t, 4> steps{0, 1, 2, 1};
  // The walk advances 7.5 ticks per unit of t through steps 0, 1, 2, 1: t = 0.5 gives tick 3, step
  // 1. Negative times are held at 0 before the unsigned cast.
  const auto tick = static_cast<std::uint64_t>(std::max(0.0, std::floor(static_cast<double>(t) * 7.5)));
  return bases[direction_slot(a, pi / 2.0F, 4)] + steps[tick & 3U];
}

std::optional<Layout> villager_layout(const formats::SpriteSheet& sheet) {
  const auto key = [&](std::string_view name, std::size_t k) -> std::optional<std::uint32_t> {
    const formats::SpriteAnimation* anim = sheet.animation(name);
    if (anim == nullptr || anim->keys.empty()) return std::nullopt;
    // An animation shorter than asked repeats its last key.
    return anim->keys[std::min(k, anim->keys.size() - 1)].frame;
  };
  Layout out{};
  constexpr std::array<std::string_view, 4> dirs{"down", "up", "left", "right"};
  for (std::size_t d = 0; d < 4; ++d) {
    const std::string walk = "walk_" + std::string(dirs[d]);
    const std::string stand = "stand_" + std::string(dirs[d]);
    for (std::size_t k = 0; k < 3; ++k) {
      auto frame = key(walk, k);
      if (!frame) frame = key(stand, 0);
      if (!frame) return std::nullopt;
      // Directions take three entries each in the order of `dirs`, so "left" fills 6 to 8.
      out[d * 3 + k] = *frame;
    }
  }
  constexpr std::array<std::pair<std::string_view, std::size_t>, 4> diagonals{
      {{"stand_l_down", 1}, {"stand_r_down", 1}, {"stand_l_up", 4}, {"stand_r_up", 4}}};
  // A missing diagonal falls back on the middle "down" or "up" frame, so this must follow the loop
  // that fills those.
  for (std::size_t k = 0; k < 4; ++k) out[12 + k] = key(diagonals[k].first, 0).value_or(out[diagonals[k].second]);
  for (const std::uint32_t frame : out) {
    if (frame >= sheet.frames.size()) return std::nullopt;
  }
  return out;
}

std::array<Vec3, 4> sprite_quad(Vec3 position, Vec3 eye, float width, float height) {
  Vec3 to_eye{eye.x - position.x, 0.0F, eye.z - position.z};
  const float len = glm::length(to_eye);
  to_eye = len > 0.0F && std::isfinite(len) ? to_eye / len : Vec3{0, 0, 1};
  // Right of the viewer, seen from the eye.
  const Vec3 right{to_eye.z, 0.0F, -to_eye.x};
  const Vec3 half = right * (width / 2.0F);
  std::array<Vec3, 4> quad{position - half, position + half, position + half + Vec3{0, height, 0},
                           position - half + Vec3{0, height, 0}};
  for (Vec3& corner : quad) {
    const Vec3 d = eye - corner;
    const float distance = glm::length(d);
    // Pulls each corner 0.3 toward the eye along its own line of sight, which brings the quad
    // nearer in depth without changing its outline on screen. Corners within 0.6 stay, so none
    // passes the eye.
    if (distance > 0.6F && std::isfinite(distance)) corner = eye - d * ((distance - 0.3F) / distance);
  }
  return quad;
}

Body body(const Placement& place) {
  const std::optional<Vec3>& row = place.walk.point;
  const Vec3 at = place.position;
  if (!row || !std::isfinite(row->x) || !std::isfinite(row->y) || !std::isfinite(row->z)) return {at, BODY_RADIUS};
  // The row holds an x offset, a z offset and a radius: (1, 2, 0.5) at (10, 0, 10) gives centre
  // (11, 0, 12) and radius 0.5. A negative radius becomes 0.
  const Vec3 center{at.x + row->x, at.y, at.z + row->y};
  if (!std::isfinite(center.x) || !std::isfinite(center.z)) return {at, BODY_RADIUS};
  return {center, std::max(row->z, 0.0F)};
}

}  // namespace lumo::map::npc
