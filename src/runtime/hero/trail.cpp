/*
 * Moves each walker along its leader's recorded path. follow() records the leader, adjusts the
 * distance to keep, finds the point that far back on the trail, and derives facing, smoothed
 * speed, gait and motion time from the step taken. reset() must set up the state first; place_file
 * does so for a whole file, using spots such as those from behind_spots.
 */
#include "runtime/hero/trail.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace lumo::hero {
namespace {

float horizontal(const glm::vec3& a, const glm::vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The gait for a smoothed speed: hysteresis keeps the current one in its band.
std::string_view gait(std::string_view current, float s) {
  // At speed 0.4 a walker keeps walking but a standing one stays put; at 3.5 a runner keeps
  // running and a walker keeps walking.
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
  // Equal to the length of the two-point trail, so the first target lies at `start` if the leader
  // has not moved.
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
  // The floor keeps the divisions by `step` below finite when no time has passed.
  const float step = dt > 0.0001f ? dt : 0.0001f;
  const float moved = std::hypot(leader.x - leader_x, leader.z - leader_z);
  leader_x = leader.x;
  leader_z = leader.z;
  const float wanted = moved > 0.5f * step ? gaps.first : gaps.second;
  // Growing by no more than the leader's movement lets the walker wait instead of backing away;
  // shrinking is limited to 2.3 units per second.
  distance = distance < wanted ? std::min(distance + moved, wanted) : std::max(distance - 2.3f * step, wanted);

  if (points.empty() || glm::distance(points.front(), leader) > 0.08f) points.push_front(leader);
  if (points.size() > CAPACITY) points.resize(CAPACITY);

  // The oldest point serves when the trail is shorter than the distance.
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
  // Smoothing depends on elapsed time, not frame count: 0.1 seconds closes about 63% of the
  // difference.
  speed += (1.0f - std::exp(-10.0f * step)) * (frame_speed - speed);
  // A non-finite value would otherwise carry over into later frames.
  if (!std::isfinite(speed)) speed = 0.0f;

  since_change += step;
  if (fade) {
    fade->weight -= step / 0.2f;
    if (fade->weight <= 0.0f) fade.reset();
  }
  const std::string_view next = gait(anim, speed);
  // A gait is held for at least 0.2 seconds, the length of a fade, which limits flicker between
  // motions.
  if (next != anim && since_change >= 0.2f) {
    fade = event::Fade{anim, time, true, 1.0f};
    anim = std::string(next);
    time = 0.0f;
    since_change = 0.0f;
  }
  time += step * 1000.0f / 17.0f * motion_speed(anim);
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
    // A skipped index leaves `leader` as it is, so the next walker follows the last one placed.
    if (order[i] >= trails.size()) continue;
    trails[order[i]].reset(leader, spots[i], facing);
    leader = spots[i];
  }
}

}  // namespace lumo::hero
