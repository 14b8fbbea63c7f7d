/*
 * Moves the walkers of a file by one frame and draws them, front to back. Each one follows the
 * spot where the walker before it has just arrived, so the loop must run in file order. The caller
 * keeps the order between frames, which is how a change is noticed.
 */
#include "runtime/hero/file.hpp"

#include <glm/gtc/matrix_transform.hpp>

namespace lumo::hero {

glm::vec3 move_companions(gfx::GpuDevice& gpu, std::vector<Walker>& walkers, std::vector<std::size_t>& order,
                          const FileFrame& frame, const std::function<void()>& place_behind,
                          const std::function<void(std::size_t, const glm::mat4&)>& draw_coffin) {
  std::vector<bool> down = frame.down;
  // Walkers without an entry count as standing.
  down.resize(walkers.size(), false);
  const std::vector<std::size_t> now = walk_order(down);
  if (now != order) {
    order = now;
    place_behind();
  }
  glm::vec3 leader = frame.hero;
  bool leader_down = false;
  for (const std::size_t k : order) {
    if (k >= walkers.size()) continue;
    Walker& w = walkers[k];
    const bool is_down = down[k];
    // The coffin gaps apply only between two neighbours that are both down.
    const Gaps gaps = is_down && leader_down ? COFFIN_GAPS : GAPS;
    w.trail.follow(leader, gaps, frame.dt, [&](std::string_view name) { return w.model.motion_speed(name); });
    glm::mat4 transform = glm::translate(glm::mat4(1.0f), w.trail.pos + glm::vec3(0.0f, frame.zoom_height, 0.0f));
    transform = glm::rotate(transform, w.trail.facing, {0.0f, 1.0f, 0.0f});
    transform = glm::scale(transform, glm::vec3(hero_scale()));
    if (is_down && frame.coffin)
      draw_coffin(k, transform);
    else
      w.model.pose_with(gpu, w.trail.anim, w.trail.time, true, w.trail.fade, transform);
    leader = w.trail.pos;
    leader_down = is_down;
  }
  return leader;
}

}  // namespace lumo::hero
