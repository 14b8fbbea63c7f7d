// Builds col2 collision files in memory.
//
//   auto file = Col2Writer().grid(10, 3).cell_size(64)
//                   .triangle(flat_triangle({0, 0}, {64, 0}, {0, 64}, 0))
//                   .cell(1, {0}).build();
//
// The file holds the header (60 bytes for kind 3, else 52), then the triangle
// records, the counts, the starts, the indices and the ground records, packed
// in that order. Cells not given list no triangle.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace lumo::test {

// A triangle in raw file units.
struct Col2Triangle {
  std::array<std::array<std::int16_t, 3>, 3> vertices{};  // (x, y, z) each
  std::array<std::int16_t, 3> normal{0, 4096, 0};
  std::uint32_t attribute = 0;
};

// An upward-facing triangle at raw height y over three (x, z) corners.
Col2Triangle flat_triangle(std::array<std::int16_t, 2> a, std::array<std::int16_t, 2> b, std::array<std::int16_t, 2> c,
                           std::int16_t y, std::uint32_t attribute = 0);

// The two triangles of an upright wall from raw (x, z) corner a to b, from
// y = 0 up to raw `height`.
std::array<Col2Triangle, 2> wall_triangles(std::array<std::int16_t, 2> a, std::array<std::int16_t, 2> b,
                                           std::int16_t height);

class Col2Writer {
 public:
  // Where each part lies in the built file.
  struct Layout {
    std::size_t triangles = 0;
    std::size_t counts = 0;
    std::size_t starts = 0;
    std::size_t indices = 0;
    std::size_t grounds = 0;
    std::size_t end = 0;
  };

  Col2Writer& kind(std::uint32_t v);
  Col2Writer& scale_shift(std::uint32_t v);
  Col2Writer& origin(std::int16_t x, std::int16_t z);
  Col2Writer& cell_size(std::int16_t v);
  Col2Writer& grid(std::uint32_t columns, std::uint32_t rows);
  // The header values no query uses, at offsets 10, 14, 16, 18 and 26.
  Col2Writer& kept(std::int16_t at_10, std::int16_t at_14, std::int16_t at_16, std::int16_t at_18, std::uint16_t at_26);
  Col2Writer& triangle(const Col2Triangle& t);
  // Walls around the square of raw half side `half` about the origin, each
  // `height` high, listed in cell 0 after the triangles given before.
  Col2Writer& ring_walls(std::int16_t half, std::int16_t height);
  // The triangle numbers a cell lists, in order.
  Col2Writer& cell(std::uint64_t cell, std::vector<std::uint16_t> triangles);
  // A ground record (kind 3 files keep them).
  Col2Writer& ground(std::array<std::uint8_t, 8> record);
  Col2Writer& ground(std::uint16_t w, std::uint16_t v, std::uint32_t rest = 0);

  Layout layout() const;
  std::vector<std::uint8_t> build() const;

 private:
  std::uint64_t cell_count() const { return std::uint64_t{rows_} * columns_ + rows_ / 2; }

  std::uint32_t kind_ = 3;
  std::uint32_t scale_shift_ = 0;
  std::int16_t origin_x_ = 0;
  std::int16_t origin_z_ = 0;
  std::int16_t cell_size_ = 64;
  std::uint32_t columns_ = 0;
  std::uint32_t rows_ = 0;
  std::array<std::int16_t, 4> kept_{};
  std::uint16_t kept_26_ = 0;
  std::vector<Col2Triangle> triangles_;
  std::map<std::uint64_t, std::vector<std::uint16_t>> cells_;
  std::vector<std::array<std::uint8_t, 8>> grounds_;
};

}  // namespace lumo::test
