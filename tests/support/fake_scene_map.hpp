// A map for scene tests: records what scenes ask of it and has ground only
// where the test puts some.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "runtime/scene/stage.hpp"

namespace lumo::test {

class FakeSceneMap : public scene::SceneMap {
 public:
  void door_request(std::int32_t function, std::int64_t node) override { doors.emplace_back(function, node); }
  void show_node(std::int64_t node, bool visible) override { shown[node] = visible; }
  void move_node(std::int64_t node, glm::vec3 position) override { moved[node] = position; }
  void turn_node(std::int64_t node, float yaw) override { turned[node] = yaw; }
  void scale_node(std::int64_t node, glm::vec3 scale) override { scaled[node] = scale; }
  std::optional<float> ground(float x, float z, float top) const override {
    return height ? height(x, z, top) : std::nullopt;
  }

  std::vector<std::pair<std::int32_t, std::int64_t>> doors;
  std::map<std::int64_t, bool> shown;
  std::map<std::int64_t, glm::vec3> moved;
  std::map<std::int64_t, float> turned;
  std::map<std::int64_t, glm::vec3> scaled;
  std::function<std::optional<float>(float, float, float)> height;
};

}  // namespace lumo::test
