/*
 * Turns a finished floor layout into a list of model placements, choosing each cell's piece and
 * rotation from its wall mask and adding the arrival and stairs pieces at the end.
 */
#include "runtime/grotto/floor_pieces.hpp"

#include <fmt/format.h>

#include "runtime/map/grotto_paths.hpp"

namespace lumo::grotto {
namespace {

constexpr float kCellWidth = 8.0F;
constexpr float kQuarterTurn = 1.5707964F;
constexpr std::uint8_t kOverlayLook = 4;

glm::vec3 cell_position(Cell c) {
  return {kCellWidth * static_cast<float>(c.x), 0.0F, kCellWidth * static_cast<float>(c.z)};
}

}  // namespace

// `look` prints as a number, so look 4 with "O01A" gives "Z04MO01A".
std::string piece_code(std::uint8_t look, std::string_view part) { return fmt::format("Z0{}M{}", look, part); }

std::vector<PiecePlacement> floor_pieces(std::uint8_t look, const FloorLayout& layout) {
  std::vector<PiecePlacement> out;
  out.reserve(layout.width * layout.height * (look == kOverlayLook ? 2 : 1) + 2);
  for (std::size_t z = 0; z < layout.height; ++z) {
    for (std::size_t x = 0; x < layout.width; ++x) {
      const Cell cell{static_cast<std::int32_t>(x), static_cast<std::int32_t>(z)};
      // The mask grid is 16 wide whatever the floor's width, hence z * 16 and not z * width.
      const std::uint8_t mask = x <= 15 && z <= 15 ? layout.wall_masks[z * 16 + x] : std::uint8_t{0xFF};
      const auto pattern = map::cell_pattern(mask);
      // A mask without a pattern gets no piece, and no overlay either.
      if (!pattern) continue;
      out.push_back({piece_code(look, pattern->part), cell, cell_position(cell),
                     static_cast<float>(pattern->turns) * kQuarterTurn});
      if (look == kOverlayLook) out.push_back({piece_code(look, "O01A"), cell, cell_position(cell), 0.0F});
    }
  }
  // The yaw is stored in radians × 4096, so 6433 becomes about 1.5706, a quarter turn.
  out.push_back({piece_code(look, "S02A"), layout.start, cell_position(layout.start),
                 static_cast<float>(layout.start_yaw) * (1.0F / 4096.0F)});
  out.push_back({piece_code(look, "S01A"), layout.stairs, cell_position(layout.stairs), 0.0F});
  return out;
}

}  // namespace lumo::grotto
