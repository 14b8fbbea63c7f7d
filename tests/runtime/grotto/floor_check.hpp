// What the floor tests and the floor sweep check of a generated floor.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/grotto/floor_generator.hpp"

namespace lumo::grotto::test {

struct FloorReach {
  bool stairs = false;            // the stairs are 4-connected to the start
  bool all_open = true;           // every open cell is
  bool all_chests = true;         // every chest is
  bool inside = true;             // no open cell outside 1..n − 2
  bool masks_have_pieces = true;  // every mask is one of the 47 with a piece
  int start_cells = 0;
};

inline bool open_kind(std::uint8_t c) { return c != 1 && c != 3; }

FloorReach check_floor(const FloorLayout& f);

}  // namespace lumo::grotto::test
