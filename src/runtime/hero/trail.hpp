// Companions walking in file behind the hero: each walker keeps a trail of
// its leader's past positions and walks it at a distance, choosing its gait
// from its smoothed speed; after an arrival the file is placed behind the
// hero on the nearest ground.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "runtime/event/motion.hpp"
#include "runtime/map/companion.hpp"
#include "runtime/map/ground_search.hpp"

namespace lumo::hero {

// Distance kept while the leader moves, then while it stands.
using Gaps = std::pair<float, float>;
using map::companion::COFFIN_GAPS;
using map::companion::GAPS;

class Trail {
 public:
  // Points kept at most; the oldest are dropped beyond.
  static constexpr std::size_t CAPACITY = 256;

  // A walker standing at `start`, its path leading straight to `leader`.
  Trail(const glm::vec3& leader, const glm::vec3& start, float start_facing) { reset(leader, start, start_facing); }
  void reset(const glm::vec3& leader, const glm::vec3& start, float start_facing);
  // One frame of following `leader`; `motion_speed` gives the walker model's
  // speed of a motion (0.25 when it has none).
  void follow(const glm::vec3& leader, Gaps gaps, float dt, const std::function<float(std::string_view)>& motion_speed);

  std::deque<glm::vec3> points;  // newest first
  glm::vec3 pos{0.0f};
  float facing = 0.0f;  // radians, 0 along +z
  float distance = 0.0f;
  float leader_x = 0.0f;
  float leader_z = 0.0f;
  float speed = 0.0f;  // smoothed
  std::string anim = "stand";
  float time = 0.0f;  // motion time in animation frames
  float since_change = 0.0f;
  std::optional<event::Fade> fade;
};

// The file order: the walkers up, in party order, then those down.
using map::companion::walk_order;

// The ground search the file is placed with.
using map::snap;
using map::SnapGround;

// The spots of the file behind the hero: spot k (1 to count) one standing gap
// further back each, on the ground when it lies within a hero height of the
// hero's, else the hero's position.
std::vector<glm::vec3> behind_spots(const SnapGround* map, const glm::vec3& position, float facing, float h,
                                    std::size_t count);

// Resets the walkers of the file order to start at the spots, each led by the
// spot before (the hero for the first), facing the hero's facing.
void place_file(std::span<Trail> trails, std::span<const std::size_t> order, std::span<const glm::vec3> spots,
                const glm::vec3& hero, float facing);

}  // namespace lumo::hero
