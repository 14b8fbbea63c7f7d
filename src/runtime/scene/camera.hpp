// The scene camera: placed, moved along eased paths, orbited around its
// target, made to follow an actor, carried by bones, shaken.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <glm/vec3.hpp>

namespace lumo::scene {

// An eased interpolation over a number of steps; a length of 0 or 1 ends in
// one step.
template <class T>
struct Lerp {
  T from{};
  T to{};
  float frames = 0.0F;
  float done = 0.0F;

  // The value after one more step, and whether the move is complete.
  std::pair<T, bool> step() {
    done += 1.0F;
    float k = std::min(done / std::max(frames, 1.0F), 1.0F);
    k = k * k * (3.0F - 2.0F * k);
    return {from + (to - from) * k, done >= frames};
  }
};

// (yaw, rise, distance) around a target.
glm::vec3 orbit(glm::vec3 target, glm::vec3 o);
glm::vec3 orbit_of(glm::vec3 eye, glm::vec3 target);
// The angle equal to `to` modulo 2π that lies nearest `from`.
float shortest(float from, float to);

struct Camera {
  glm::vec3 eye{0.0F};
  glm::vec3 target{0.0F};
  float fov = 30.0F;
  std::optional<Lerp<glm::vec3>> eye_move;
  std::optional<Lerp<glm::vec3>> target_move;
  std::optional<Lerp<glm::vec3>> orbit_move;
  bool keep_offset = false;
  std::optional<Lerp<float>> fov_move;
  struct Bones {
    std::int32_t actor = 0;
    std::string eye;
    std::string target;
  };
  std::optional<Bones> bones;
  struct Drag {
    std::string bone;
    std::int32_t actor = 0;
    std::uint8_t counter = 0;
  };
  std::optional<Drag> drag;
  bool drag_still = false;
  struct Follow {
    std::int32_t actor = 0;
    glm::vec3 offset{0.0F};
  };
  std::optional<Follow> follow;
  struct Shake {
    glm::vec3 offset{0.0F};
    // Negative: without end.
    float length = -1.0F;
    float elapsed = 0.0F;
    bool target_only = false;
  };
  std::optional<Shake> shake;

  bool busy() const { return eye_move || target_move || orbit_move || fov_move; }
  void step();
  // The shake's displacement of the eye and of the target at this step.
  std::pair<glm::vec3, glm::vec3> shake_offset() const;
};

}  // namespace lumo::scene
