/*
 * Moves the hero by cutting a step into pieces and trying each against walls, ground and the
 * caller's own test. hero_step feeds the place reached by one hero_substep into the next; each
 * substep gathers nearby walls, lets push_out correct the body's centre and then looks up the
 * ground there. The two blocked_by functions have the arguments a caller needs to build that test.
 * Nothing is kept between calls.
 */
#include "runtime/field/walk/movement.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/geometric.hpp>

#include "core/checked.hpp"

namespace lumo::field {
namespace {

// Compared with a squared length, so it stands for a step of 0.0001 units.
constexpr float TINY_STEP = 1e-8F;
constexpr float PUSH_TOLERANCE = 1e-6F;
constexpr float RISE = 0.8F;
constexpr float DROP = 1.5F;

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The unit normal of the face (b − a) × (c − a); none when degenerate.
std::optional<Vec3> face_normal(const Tri& t) {
  const Vec3 n = glm::cross(t[1] - t[0], t[2] - t[0]);
  const float len = glm::length(n);
  if (!(len > 0.0F) || !std::isfinite(len)) return std::nullopt;
  return n / len;
}

bool inside(const Tri& t, Vec3 n, Vec3 q) {
  for (std::size_t i = 0; i < 3; ++i) {
    const Vec3 u = t[i], v = t[(i + 1) % 3];
    if (glm::dot(glm::cross(v - u, q - u), n) < 0.0F) return false;
  }
  return true;
}

float flat_distance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace

bool door_solid(const map::Door& door) {
  return door.state == map::DoorState::Closed || door.state == map::DoorState::Closing;
}

Vec3 push_out(std::span<const Tri> tris, Vec3 center, float r) {
  Vec3 c = center;
  for (int pass = 0; pass < 2; ++pass) {
    for (const Tri& t : tris) {
      const auto n = face_normal(t);
      if (!n) continue;
      const float dist = glm::dot(c - t[0], *n);
      // A negative dist means the centre is behind the face, which then does not push: walls act
      // from their front alone.
      if (!(dist >= 0.0F && dist <= r)) continue;
      const Vec3 q = c - *n * dist;
      const bool over = inside(t, *n, q);
      if (pass == 0) {
        // Sets the centre exactly r from the plane: at 0.2 in front with r 0.5 it moves 0.3 along
        // the normal. Later triangles see the moved centre, so list order matters.
        if (over) c = q + *n * r;
        continue;
      }
      if (over) continue;
      const Vec3 p = map::closest_point(c, t[0], t[1], t[2]);
      const Vec3 off = c - p;
      const float l = glm::length(off);
      // The lower bound avoids dividing by a length near 0, where the push would have no clear
      // direction.
      if (l < r && l > PUSH_TOLERANCE) c = p + off * (r / l);
    }
  }
  return c;
}

void walls_around(const map::MapData& map, Vec3 p, std::vector<Tri>& out) {
  out = map.walls.triangles_around(p);
  const Vec3 centre = p + Vec3{0.0F, BODY_CENTER, 0.0F};
  for (const map::Door& door : map.doors) {
    if (!door_solid(door)) continue;
    for (const Tri& t : door.collision) {
      if (glm::length(map::closest_point(centre, t[0], t[1], t[2]) - centre) < DOOR_REACH) out.push_back(t);
    }
  }
}

std::vector<Tri> walls_around(const map::MapData& map, Vec3 p) {
  std::vector<Tri> out;
  walls_around(map, p, out);
  return out;
}

Vec3 wall_push(const map::MapData& map, Vec3 p) {
  const Vec3 centre = p + Vec3{0.0F, BODY_CENTER, 0.0F};
  const auto walls = walls_around(map, p);
  Vec3 push = push_out(walls, centre, HERO_RADIUS) - centre;
  push.y = 0.0F;
  return push;
}

std::optional<Vec3> hero_substep(const map::MapData& map, Vec3 from, Vec3 step, float h, const BlockTest& other) {
  if (!finite(from) || !finite(step) || !(h > 0.0F) || !std::isfinite(h)) return std::nullopt;
  std::vector<Tri> walls;
  // One set of walls, gathered around the full step's end, serves all six candidates.
  walls_around(map, from + step, walls);
  const std::array<Vec3, 6> candidates{step,        Vec3{step.x, 0.0F, 0.0F},        Vec3{0.0F, 0.0F, step.z},
                                       step * 0.5F, Vec3{step.x * 0.5F, 0.0F, 0.0F}, Vec3{0.0F, 0.0F, step.z * 0.5F}};
  for (const Vec3& k : candidates) {
    // Without this, a step along x alone would have its empty z candidate accepted as a move to
    // the same place.
    if (glm::dot(k, k) <= TINY_STEP) continue;
    const Vec3 p = from + k;
    // The height comes from the old feet, not from p, so a vertical part of the step has no
    // effect; the new height is the ground's.
    const Vec3 c = push_out(walls, {p.x, from.y + BODY_CENTER, p.z}, HERO_RADIUS);
    const auto y = map.on_dry_ground(c.x, c.z, from.y + RISE * h, h);
    if (!y) continue;
    const Vec3 q{c.x, *y, c.z};
    if (!finite(q)) continue;
    // With h = 1 a drop of 1.4 passes and one of 1.5 is refused. A refused place leads on to the
    // next candidate, and an empty other refuses nothing.
    if (from.y - *y < DROP * h && !(other && other(q))) return q;
  }
  return std::nullopt;
}

std::optional<Vec3> hero_step(const map::MapData& map, Vec3 from, Vec3 step, float h, const BlockTest& other) {
  if (!finite(from) || !finite(step)) return std::nullopt;
  const float length = glm::length(step);
  if (!std::isfinite(length)) return std::nullopt;
  const auto wanted = core::saturating_cast<std::uint32_t>(std::ceil(length / MAX_SUBSTEP));
  // A length of 0.5 gives ceil(2.5) = 3 pieces. The lower bound of 1 keeps a zero step from
  // dividing by 0.
  const std::uint32_t parts = std::clamp(wanted, std::uint32_t{1}, MAX_PIECES);
  const Vec3 piece = step / static_cast<float>(parts);
  Vec3 pos = from;
  for (std::uint32_t i = 0; i < parts; ++i) {
    const auto next = hero_substep(map, pos, piece, h, other);
    // The first refused piece ends the step, but the ground already won is kept.
    if (!next) break;
    pos = *next;
  }
  if (pos == from) return std::nullopt;
  return pos;
}

bool blocked_by_body(std::span<const Body> bodies, Vec3 now, Vec3 p) {
  for (const Body& b : bodies) {
    const float s = 0.5F + b.radius;
    const Vec3 d = p - b.center;
    if (!(std::fabs(d.y) < 2.0F && std::fabs(d.x) <= s && std::fabs(d.z) <= s && glm::length(d) <= s)) continue;
    // Only coming nearer is refused, so a hero already inside a body can walk out: with reach 1,
    // going from 0.8 to 0.9 passes and to 0.7 does not.
    if (flat_distance(p, b.center) < flat_distance(now, b.center)) return true;
  }
  return false;
}

bool blocked_by_treasure(std::span<const TreasureSpot> treasures, Vec3 now, Vec3 p, float h) {
  for (const TreasureSpot& t : treasures) {
    if (!(t.radius > 0.0F) || !(std::fabs(t.spot.y - p.y) <= h)) continue;
    const float next = flat_distance(p, t.spot);
    // The reach grows with the hero's height: radius 0.6 and h 1 block within 0.7, again only when
    // he comes nearer.
    if (next < t.radius + 0.1F * h && next < flat_distance(now, t.spot)) return true;
  }
  return false;
}

std::optional<formats::Ground> ground_record(const map::MapData& map, float x, float z, float from) {
  if (!map.collision) return std::nullopt;
  const auto hit = map.collision->ground_below(x, z, from);
  if (!hit) return std::nullopt;
  return map.collision->ground(hit->triangle);
}

}  // namespace lumo::field
