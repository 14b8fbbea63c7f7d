// The generated floors of a grotto: a square grid of 10 to 16 cells a side made
// from the grotto's seed and the floor number alone. Players share maps by seed,
// so every draw below is part of the output and never changes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/grotto/gen_state.hpp"

namespace lumo::grotto {

// The byte of a cell. Value 7 is never made.
enum class CellKind : std::uint8_t {
  Floor = 0,
  Rock = 1,
  Corridor = 2,
  Divider = 3,
  Start = 4,
  Stairs = 5,
  Chest = 6,
  Anchor = 8,
};

inline constexpr int GRID_SIDE = 16;
inline constexpr std::size_t MAX_REGIONS = 15;

// Facings at arrival, in radians × 4096.
inline constexpr std::uint16_t YAW_QUARTER_TURN = 6433;
inline constexpr std::uint16_t YAW_HALF_TURN = 12867;
inline constexpr std::uint16_t YAW_THREE_QUARTER_TURN = 19301;

struct Cell {
  std::int32_t x = 0;
  std::int32_t z = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

struct Rect {
  std::int32_t x0 = 0;
  std::int32_t z0 = 0;
  std::int32_t x1 = 0;
  std::int32_t z1 = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Region {
  Rect bounds;
  bool row_split = false;
  bool column_split = false;
  std::int32_t room = -1;  // index of its room, -1 before rooms are made
};

enum class SplitAxis : std::uint8_t { Row = 1, Column = 2 };

struct Split {
  Rect line;
  std::size_t parent = 0;  // keeps the north or west part
  std::size_t child = 0;   // the new region, south or east
  SplitAxis axis = SplitAxis::Row;
};

// Anchor slots, in this order; (0, 0) (any coordinate 0) is unset.
enum AnchorSlot : std::size_t { West0, West1, East0, East1, North0, North1, South0, South1 };

struct Room {
  Rect rect;
  std::array<Cell, 8> anchors{};
};

// The 16 × 16 grid, index z·16 + x.
using CellGrid = std::array<std::uint8_t, 256>;

struct FloorLayout {
  std::vector<Cell> chests;  // in placement order; none on floors 1 and 2
  std::size_t width = 0;
  std::size_t height = 0;
  CellGrid cells{};
  CellGrid wall_masks{};
  Cell start;
  Cell stairs;
  std::size_t region_count = 0;
  std::size_t room_count = 0;
  GenState gen;  // as the last draw left it
  std::uint16_t start_yaw = 0;
  std::uint8_t floor = 0;

  CellKind kind(std::int32_t x, std::int32_t z) const;
  std::uint8_t mask(std::int32_t x, std::int32_t z) const;
};

// Whether the party and the roaming monsters walk on a cell of this byte:
// every kind but rock and the dividers between regions.
bool walkable(std::uint8_t cell);

// The grid the roaming paths are built from (`map::grotto_paths`), whose
// cells read 1 for floor and 0 for what is not: each walkable cell of the
// floor becomes 1, rock and dividers 0.
CellGrid roaming_cells(const CellGrid& cells);

// The side of the grid of a floor.
int floor_size(std::uint16_t seed, std::uint8_t floor);

// The whole floor for a seed and a floor number; every input gives a layout.
FloorLayout generate_floor(std::uint16_t seed, std::uint8_t floor);

// The eight-neighbour wall mask of cell (x, z), 1 ≤ x, z ≤ 14: 0x80 north-west,
// 0x40 north, 0x20 north-east, 0x10 east, 0x08 south-east, 0x04 south,
// 0x02 south-west, 0x01 west; a walled side also sets its two diagonals, and a
// walled cell has 0xFF.
std::uint8_t wall_mask(const CellGrid& grid, std::int32_t x, std::int32_t z);

namespace detail {

// The grid and records after the rock frame, before arrival, stairs and chests.
struct Carved {
  int size = 0;
  CellGrid cells{};
  std::array<Region, 16> regions{};
  std::size_t region_count = 0;
  std::array<Split, 16> splits{};
  std::size_t split_count = 0;
  std::array<Room, 16> rooms{};
  std::size_t room_count = 0;
  GenState gen;
};

Carved carve(std::uint16_t seed, std::uint8_t floor);

}  // namespace detail

}  // namespace lumo::grotto
