/*
 * Reads a scene list's place, where the exact origin means none whatever the yaw.
 */
#include "runtime/field/walk/scene_start.hpp"

namespace lumo::field {

std::optional<std::pair<map::Vec3, float>> entry_place(map::Vec3 p, float yaw) {
  if (p == map::Vec3{0.0F}) return std::nullopt;
  return std::pair{p, yaw};
}

}  // namespace lumo::field
