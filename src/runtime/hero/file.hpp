// The party's file in free exploration: each walker follows the one before
// it, members down are drawn as coffins sliding along the file.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "runtime/gfx/device.hpp"
#include "runtime/hero/hero.hpp"
#include "runtime/hero/trail.hpp"

namespace lumo::hero {

// A companion's field model and its trail, in party order.
struct Walker {
  Hero model;
  Trail trail;
};

struct FileFrame {
  glm::vec3 hero{0.0f};
  float zoom_height = 0.0f;
  float dt = 0.0f;
  std::vector<bool> down;  // per walker: its member is at 0 HP
  bool coffin = false;     // a coffin model is loaded
};

// One frame of the file. When the file order changed (a death or a revival),
// `place_behind` runs first. Down members draw as coffins through `draw_coffin`
// with their transform, the others are posed. Returns where the last walker
// stands (the hero's position without walkers), which the follower follows.
glm::vec3 move_companions(gfx::GpuDevice& gpu, std::vector<Walker>& walkers, std::vector<std::size_t>& order,
                          const FileFrame& frame, const std::function<void()>& place_behind,
                          const std::function<void(std::size_t, const glm::mat4&)>& draw_coffin);

}  // namespace lumo::hero
