#include "runtime/hero/trail.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

namespace lumo::hero {
namespace {

constexpr float kPi = 3.14159265358979f;

float horizontal(const glm::vec3& a, const glm::vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The gait for a smoothed speed: hysteresis keeps the current one in its band.
std::string_view gait(std::string_view current, float s) {
  if (current == "walk" && s > 0.3f && s <= 3.75f) return "walk";
  if (current == "run" && s > 3.0f) return "run";
  if (s > 3.75f) return "run";
  if (s > 0.45f) return "walk";
  return "stand";
}

}  // namespace

void Trail::reset(const glm::vec3& leader, const glm::vec3& start, float new_facing) {
  points = {leader, start};
  pos = start;
  facing = new_facing;
  distance = glm::distance(leader, start);
  leader_x = leader.x;
  leader_z = leader.z;
  speed = 0.0f;
  anim = "stand";
  time = 0.0f;
  since_change = 0.0f;
  fade.reset();
}

void Trail::follow(const glm::vec3& leader, Gaps gaps, float dt,
                   const std::function<float(std::string_view)>& motion_speed) {
  const float step = dt > 0.0001f ? dt : 0.0001f;
  const float moved = std::hypot(leader.x - leader_x, leader.z - leader_z);
  leader_x = leader.x;
  leader_z = leader.z;
  const float wanted = moved > 0.5f * step ? gaps.first : gaps.second;
  distance = distance < wanted ? std::min(distance + moved, wanted) : std::max(distance - 2.3f * step, wanted);

  if (points.empty() || glm::distance(points.front(), leader) > 0.08f) points.push_front(leader);
  if (points.size() > CAPACITY) points.resize(CAPACITY);

  glm::vec3 target = points.back();
  float walked = 0.0f;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const float length = std::max(glm::distance(points[i], points[i + 1]), 0.000001f);
    if (walked + length >= distance) {
      const float f = std::clamp((distance - walked) / length, 0.0f, 1.0f);
      target = points[i] + (points[i + 1] - points[i]) * f;
      points.resize(std::max<std::size_t>(i + 2, 2));  // forget what lies beyond the used segment
      break;
    }
    walked += length;
  }

  const float frame_speed = glm::distance(target, pos) / step;
  if (horizontal(target, pos) > 0.001f) facing = std::atan2(target.x - pos.x, target.z - pos.z);
  pos = target;
  speed += (1.0f - std::exp(-10.0f * step)) * (frame_speed - speed);
  if (!std::isfinite(speed)) speed = 0.0f;

  since_change += step;
  if (fade) {
    fade->weight -= step / 0.2f;
    if (fade->weight <= 0.0f) fade.reset();
  }
  const std::string_view next = gait(anim, speed);
  if (next != anim && since_change >= 0.2f) {
    fade = event::Fade{anim, time, true, 1.0f};
    anim = std::string(next);
    time = 0.0f;
    since_change = 0.0f;
  }
  time += step * 1000.0f / 17.0f * motion_speed(anim);
}

namespace {

// Whether (x, z) is dry ground for a character of height `h`, its ground
// searched downwards from `from`; `height` receives the ground's height.
bool accepted(const SnapGround& map, float x, float z, float from, float h, float& height) {
  float e = 0.0f;
  if (!map.ground(x, z, from, e)) return false;
  height = e;
  float water = 0.0f;
  if (!map.water(x, z, water) || water <= e - 0.05f * h) return true;
  float record = 0.0f;
  return map.collision_ground(x, z, e + 0.1f * h, record) && std::abs(record - e) <= 0.1f * h;
}

constexpr int kRings = 200;

// Points of ring i: 1 for the centre, then 8 i.
constexpr std::size_t ring_count(int ring) { return ring == 0 ? 1 : 8 * static_cast<std::size_t>(ring); }
// Where ring i starts in the table of directions: after 1 + 8 + … + 8 (i − 1) points.
constexpr std::size_t ring_start(int ring) {
  return ring == 0 ? 0 : 1 + 4 * static_cast<std::size_t>(ring) * static_cast<std::size_t>(ring - 1);
}

// The (cos, sin) of each ring point's angle j / count × 2π, the very floats the
// search would compute point by point; filled as searches first reach a ring,
// so that no later search pays for the trigonometry again.
const glm::vec2* ring_directions(int ring) {
  thread_local std::vector<glm::vec2> table;
  thread_local int filled = 0;
  if (ring >= filled) {
    table.reserve(ring_start(ring + 1));
    for (; filled <= ring; ++filled) {
      const std::size_t count = ring_count(filled);
      for (std::size_t j = 0; j < count; ++j) {
        const float angle = static_cast<float>(j) / static_cast<float>(count) * 2.0f * kPi;
        table.emplace_back(std::cos(angle), std::sin(angle));
      }
    }
  }
  return table.data() + ring_start(ring);
}

}  // namespace

std::optional<glm::vec3> snap(const SnapGround& map, const glm::vec3& p, float h) {
  float e = 0.0f;
  if (accepted(map, p.x, p.z, p.y + 0.5f * h, h, e)) return glm::vec3(p.x, e, p.z);
  for (int ring = 0; ring < kRings; ++ring) {
    const std::size_t count = ring_count(ring);
    const float radius = static_cast<float>(ring) * h * 0.25f;
    const glm::vec2* directions = ring_directions(ring);
    for (std::size_t j = 0; j < count; ++j) {
      const float x = p.x + radius * directions[j].x;
      const float z = p.z + radius * directions[j].y;
      if (!map.holds_ground(x, z)) continue;
      if (accepted(map, x, z, p.y + 1.5f * h, h, e)) return glm::vec3(x, e, z);
    }
  }
  return std::nullopt;
}

std::vector<glm::vec3> behind_spots(const SnapGround* map, const glm::vec3& position, float facing, float h,
                                    std::size_t count) {
  const glm::vec3 back = glm::vec3(std::sin(facing), 0.0f, std::cos(facing)) * GAPS.second;
  std::vector<glm::vec3> spots;
  for (std::size_t k = 1; k <= count; ++k) {
    const glm::vec3 wanted = position - back * static_cast<float>(k);
    std::optional<glm::vec3> spot = map != nullptr ? snap(*map, wanted, h) : std::nullopt;
    spots.push_back(spot && std::abs(spot->y - position.y) <= h ? *spot : position);
  }
  return spots;
}

void place_file(std::span<Trail> trails, std::span<const std::size_t> order, std::span<const glm::vec3> spots,
                const glm::vec3& hero, float facing) {
  glm::vec3 leader = hero;
  for (std::size_t i = 0; i < order.size() && i < spots.size(); ++i) {
    if (order[i] >= trails.size()) continue;
    trails[order[i]].reset(leader, spots[i], facing);
    leader = spots[i];
  }
}

}  // namespace lumo::hero
