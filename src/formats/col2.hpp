// Collision grids of field maps and grotto floors: triangles, a grid of cells
// listing the triangles that touch each cell, and (kind 3) ground records.
//
// Header (little-endian):
//   0   u32  kind; 3 means the ground table fields at 52 and 56 are present
//   4   u32  scale shift: a raw unit is 2^min(shift, 16) / 4096 world units
//   8   i16  origin_x          10  i16  kept
//   12  i16  origin_z          14  i16  kept
//   16  i16  kept              18  i16  kept
//   20  u32  triangle count
//   24  i16  cell_size         26  u16  kept
//   28  u32  columns           32  u32  rows
//   36  u32  triangle table offset (28-byte records)
//   40  u32  offset of counts (u8 per cell)
//   44  u32  offset of starts (u16 per cell)
//   48  u32  offset of indices (u16 each)
//   52  u32  ground record count (kind 3 only)
//   56  u32  ground table offset (kind 3 only; 8-byte records)
//
// Triangle record: 0 three vertices of 3 × i16 (x, y, z), 18 normal 3 × i16,
// 24 u32 attribute (bits 25-31: ground record index).
//
// The grid has rows × columns + rows / 2 cells, numbered row by row: even rows
// hold `columns` cells, odd rows `columns` + 1 and are shifted half a cell
// toward negative x, so each cell touches six neighbours.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "formats/bytes.hpp"

namespace lumo::formats {

struct Triangle {
  struct Point {
    float x = 0;
    float y = 0;
    float z = 0;
    friend bool operator==(const Point&, const Point&) = default;
  };

  // raw / 4096; multiply by Col2::scale for world units.
  std::array<Point, 3> vertices{};
  // raw / 4096: a unit normal is stored with length 4096.
  Point normal;
  std::uint32_t attribute = 0;
  friend bool operator==(const Triangle&, const Triangle&) = default;
};

// An 8-byte ground record. Only the first two words have a meaning here; the
// raw bytes stay reachable for the attributes other modules read from them.
struct Ground {
  std::array<std::uint8_t, 8> raw{};

  // The u16 at record offset 0.
  std::uint16_t w() const { return static_cast<std::uint16_t>(raw[0] | (raw[1] << 8)); }
  // The u16 at record offset 2.
  std::uint16_t v() const { return static_cast<std::uint16_t>(raw[2] | (raw[3] << 8)); }

  // Battle stage: 30000 + 100·(w bits 0-4) + 10·(w bits 5-9) + (w bits 10-14).
  std::uint32_t stage() const { return 30000 + digits(); }
  // Sky region: 20000 + the same three digits.
  std::uint32_t sky_region() const { return 20000 + digits(); }
  // v bits 5-9.
  std::uint32_t landing() const { return (v() >> 5) & 0x1Fu; }
  // v bits 10-14.
  std::uint32_t param() const { return (v() >> 10) & 0x1Fu; }

  friend bool operator==(const Ground&, const Ground&) = default;

 private:
  std::uint32_t digits() const {
    const std::uint32_t word = w();
    return 100 * (word & 0x1Fu) + 10 * ((word >> 5) & 0x1Fu) + ((word >> 10) & 0x1Fu);
  }
};

// The triangle found under a point and the ground height there (world units).
struct GroundHit {
  std::uint32_t triangle = 0;
  float height = 0;
  friend bool operator==(const GroundHit&, const GroundHit&) = default;
};

struct Col2 {
  std::vector<Triangle> triangles;
  std::vector<std::uint8_t> counts;   // triangle indices per cell
  std::vector<std::uint16_t> starts;  // first position in `indices` per cell
  std::vector<std::uint16_t> indices;
  std::vector<Ground> grounds;
  std::uint32_t columns = 0;
  std::uint32_t rows = 0;
  float scale = 1;  // 2^min(scale_shift, 16)
  std::int16_t cell_size = 0;
  std::int16_t origin_x = 0;
  std::int16_t origin_z = 0;
  std::uint32_t kind = 0;
  std::uint32_t scale_shift = 0;
  // Header values kept as read, named by their offset; no query uses them.
  std::int16_t at_10 = 0;
  std::int16_t at_14 = 0;
  std::int16_t at_16 = 0;
  std::int16_t at_18 = 0;
  std::uint16_t at_26 = 0;

  // The number of grid cells: rows × columns + rows / 2.
  std::uint64_t cell_count() const;

  // The cell under (x, z) in world units followed by its neighbours inside the
  // grid; every cell when the grid has fewer than 8; nothing outside the grid.
  std::vector<std::uint64_t> cells_at(float x, float z) const;

  // The triangles listed by the cells of cells_at, each once, in order of first appearance.
  std::vector<std::uint32_t> triangles_near(float x, float z) const;

  // The highest upward-facing triangle under (x, z) whose height there is at
  // most y + 0.001; among equal heights the first candidate wins.
  std::optional<GroundHit> ground_below(float x, float z, float y) const;

  // The ground record of a triangle (its attribute >> 25), if the table has it.
  std::optional<Ground> ground(std::uint32_t triangle) const;
};

namespace col2 {

Read<Col2> parse(Bytes data);

}  // namespace col2

}  // namespace lumo::formats
