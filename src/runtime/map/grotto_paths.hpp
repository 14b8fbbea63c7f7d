// Roaming places and paths of a grotto floor, built from its 16 × 16 cell grid.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "runtime/map/roaming.hpp"

namespace lumo::map {

struct SpawnPlace {
  std::uint32_t cell = 0;
  float x = 0.0F;
  float y = 0.0F;
  float z = 0.0F;
  std::vector<std::uint32_t> list;
  bool special = false;  // the cell's value is 4
};

struct GrottoPaths {
  std::vector<SpawnPlace> places;
  PathGraph graph;
};

// The floor piece of a cell's eight-neighbour wall mask (0x80 north-west, then
// clockwise: 0x40 north, 0x20 north-east, 0x10 east, 0x08 south-east, 0x04
// south, 0x02 south-west, 0x01 west; a walled side also sets its two
// diagonals) and its quarter turns; none for the masks outside the table.
struct CellPattern {
  std::string_view part;
  std::uint8_t turns = 0;
};
std::optional<CellPattern> cell_pattern(std::uint8_t mask);

// The places and graph of a floor; nothing unless the grid holds exactly 256 bytes.
GrottoPaths grotto_paths(std::span<const std::uint8_t> cells, std::uint32_t floor, std::string_view code);

}  // namespace lumo::map
