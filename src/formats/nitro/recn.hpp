// RECN cell banks (".NCER"): cells made of 2D engine objects, their names, and
// the composition of a cell into an RGBA picture.
//
// Blocks (offsets from the block's tag):
//   "KBEC" (required)
//     0x08 u16 number of cells, 0x0A u16 record kind (1: 16-byte records with
//     bounds, else 8 bytes), 0x0C u32 cell table offset from 0x08, 0x10 u32 mapping
//   "LBAL" (optional): the cell names
// Cell record: 0x00 u16 object count, 0x02 u16 attributes, 0x04 u32 offset of
// its objects from the object area (right after the table); extended records
// add x max, y max, x min, y min as 16-bit values at 0x08 to 0x0E.
// An object is three u16 attribute words.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/bytes.hpp"
#include "formats/nitro/rgcn.hpp"
#include "formats/nitro/rlcn.hpp"

namespace lumo::formats::nitro {

// Attribute words 0, 1 and 2 of one object, as stored.
struct CellObject {
  std::uint16_t attr0 = 0;
  std::uint16_t attr1 = 0;
  std::uint16_t attr2 = 0;
  friend bool operator==(const CellObject&, const CellObject&) = default;
};

struct Cell {
  std::vector<CellObject> objects;
  // Extended records only: x min, y min, x max, y max as stored (the values at
  // 0x0C, 0x0E, 0x08, 0x0A).
  std::optional<std::array<std::int16_t, 4>> bounds;
  std::uint16_t attributes = 0;
};

// A composed cell: the anchor lies at (origin_x, origin_y) inside the picture.
struct CellImage {
  std::vector<std::uint8_t> rgba;  // width × height × 4, rows from the top
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t origin_x = 0;
  std::int32_t origin_y = 0;
};

// The most objects a bank may hold in all its cells together. The 2D engine
// shows 128 objects at once; the limit only stops cells that share one object
// run from multiplying it into gigabytes.
inline constexpr std::uint64_t kMaxBankObjects = std::uint64_t{1} << 20;

struct Recn {
  std::vector<Cell> cells;
  std::vector<std::string> labels;
  // 0 to 3: one-dimensional tiles in units of 32 << mapping bytes; above 3:
  // a two-dimensional sheet 32 tiles wide.
  std::uint32_t mapping = 0;

  // Draws cell `cell` with the tiles of `graphics` and the colours of
  // `palettes`; nothing when the bank has no such cell. The object's colour bit
  // picks the depth and the bank's mapping the tile addressing; the first
  // object of the cell ends on top.
  std::optional<CellImage> cell_image(std::size_t cell, const Rgcn& graphics, const Rlcn& palettes) const;
};

namespace recn {

Read<Recn> parse(Bytes data);

}  // namespace recn

}  // namespace lumo::formats::nitro
