// The map pieces a generated floor is built from: one per cell by its wall
// mask, then the arrival and the stairs pieces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "runtime/grotto/floor_generator.hpp"

namespace lumo::grotto {

struct PiecePlacement {
  std::string code;  // "Z0{look}M{part}"
  Cell cell;
  glm::vec3 pos{0.0F};  // a cell is 8 units wide
  float yaw = 0.0F;     // radians
};

// The code of part `part` of look `look`.
std::string piece_code(std::uint8_t look, std::string_view part);

std::vector<PiecePlacement> floor_pieces(std::uint8_t look, const FloorLayout& layout);

}  // namespace lumo::grotto
