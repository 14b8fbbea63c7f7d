// The camera rig of a battle effect: a small model in a game folder whose
// objects "eye" and "lookat" mark the camera's eye and target, played by the
// motions of the same folder.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>

#include "formats/nitro/bmd0.hpp"
#include "runtime/assets.hpp"
#include "runtime/event/motion.hpp"

namespace lumo::party {

struct CameraRig {
  std::vector<formats::nitro::bmd0::Object> objects;
  // Per object, from posing the model at rest: its parent and world matrix.
  std::vector<std::optional<std::size_t>> rest_parents;
  std::vector<std::optional<glm::mat4>> rest_world;
  event::MotionMap motions;
  std::size_t eye = 0;
  std::size_t lookat = 0;
};

// The rig of folder "data/{name}": its first ".nsbmd" file's first model;
// none on any failure, without a message.
std::optional<CameraRig> load_camera_rig(const Assets& assets, std::string_view name);

}  // namespace lumo::party
