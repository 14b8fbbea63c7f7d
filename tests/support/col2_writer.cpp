/*
 * Gathers triangles, cell lists and ground records, then writes them as one packed file. layout()
 * works out where each part starts, and build() puts those offsets in the header before writing
 * the parts in the same order, so the two must change together. Cells are kept sparsely by number
 * and spread over the whole grid only when built.
 */
#include "support/col2_writer.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "support/byte_writer.hpp"

namespace lumo::test {

Col2Triangle flat_triangle(std::array<std::int16_t, 2> a, std::array<std::int16_t, 2> b, std::array<std::int16_t, 2> c,
                           std::int16_t y, std::uint32_t attribute) {
  Col2Triangle t;
  t.vertices = {{{a[0], y, a[1]}, {b[0], y, b[1]}, {c[0], y, c[1]}}};
  t.attribute = attribute;
  return t;
}

std::array<Col2Triangle, 2> wall_triangles(std::array<std::int16_t, 2> a, std::array<std::int16_t, 2> b,
                                           std::int16_t height) {
  // The normal, level, to the left of the way from a to b.
  const double dx = b[0] - a[0];
  const double dz = b[1] - a[1];
  // Distinct corners are at least 1 apart, so the floor matters only when a equals b; the normal
  // is then zero instead of a division by zero.
  const double len = std::max(std::hypot(dx, dz), 1.0);
  // 4096 stands for a length of 1: a wall from (0, 0) to (64, 0) gets the normal (0, 0, -4096).
  const std::array<std::int16_t, 3> n{static_cast<std::int16_t>(std::lround(dz / len * 4096.0)), 0,
                                      static_cast<std::int16_t>(std::lround(-dx / len * 4096.0))};
  Col2Triangle low;
  low.vertices = {{{a[0], 0, a[1]}, {b[0], 0, b[1]}, {b[0], height, b[1]}}};
  low.normal = n;
  Col2Triangle high;
  high.vertices = {{{a[0], 0, a[1]}, {b[0], height, b[1]}, {a[0], height, a[1]}}};
  high.normal = n;
  return {low, high};
}

Col2Writer& Col2Writer::ring_walls(std::int16_t half, std::int16_t height) {
  const auto m = static_cast<std::int16_t>(-half);
  // In this order the normals point out of the square: the first wall lies at z = -half and faces
  // -z.
  const std::array<std::array<std::int16_t, 2>, 4> corners{{{m, m}, {half, m}, {half, half}, {m, half}}};
  std::vector<std::uint16_t>& listed = cells_[0];
  for (std::size_t k = 0; k < corners.size(); ++k) {
    for (const Col2Triangle& t : wall_triangles(corners[k], corners[(k + 1) % corners.size()], height)) {
      // Read before the push, so this is the new triangle's own number.
      listed.push_back(static_cast<std::uint16_t>(triangles_.size()));
      triangles_.push_back(t);
    }
  }
  return *this;
}

Col2Writer& Col2Writer::kind(std::uint32_t v) {
  kind_ = v;
  return *this;
}

Col2Writer& Col2Writer::scale_shift(std::uint32_t v) {
  scale_shift_ = v;
  return *this;
}

Col2Writer& Col2Writer::origin(std::int16_t x, std::int16_t z) {
  origin_x_ = x;
  origin_z_ = z;
  return *this;
}

Col2Writer& Col2Writer::cell_size(std::int16_t v) {
  cell_size_ = v;
  return *this;
}

Col2Writer& Col2Writer::grid(std::uint32_t columns, std::uint32_t rows) {
  columns_ = columns;
  rows_ = rows;
  return *this;
}

Col2Writer& Col2Writer::kept(std::int16_t at_10, std::int16_t at_14, std::int16_t at_16, std::int16_t at_18,
                             std::uint16_t at_26) {
  kept_ = {at_10, at_14, at_16, at_18};
  kept_26_ = at_26;
  return *this;
}

Col2Writer& Col2Writer::triangle(const Col2Triangle& t) {
  triangles_.push_back(t);
  return *this;
}

Col2Writer& Col2Writer::cell(std::uint64_t cell, std::vector<std::uint16_t> triangles) {
  // Replaces any list the cell had, including what ring_walls() put in cell 0.
  cells_[cell] = std::move(triangles);
  return *this;
}

Col2Writer& Col2Writer::ground(std::array<std::uint8_t, 8> record) {
  grounds_.push_back(record);
  return *this;
}

Col2Writer& Col2Writer::ground(std::uint16_t w, std::uint16_t v, std::uint32_t rest) {
  return ground({static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(v),
                 static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(rest),
                 static_cast<std::uint8_t>(rest >> 8), static_cast<std::uint8_t>(rest >> 16),
                 static_cast<std::uint8_t>(rest >> 24)});
}

// For the header's example, grid(10, 3) has 3 * 10 + 3 / 2 = 31 cells. With one triangle listed
// once, the parts start at 60, 88, 119, 181 and 183, and the file ends at 183.
Col2Writer::Layout Col2Writer::layout() const {
  const std::uint64_t n = cell_count();
  if (n > (1u << 24)) throw std::length_error("Col2Writer: grid too large for a fixture");
  // The map is sorted, so checking its last key covers every cell.
  if (!cells_.empty() && cells_.rbegin()->first >= n) throw std::out_of_range("Col2Writer: cell outside the grid");
  std::size_t index_count = 0;
  for (const auto& [cell, list] : cells_) index_count += list.size();
  Layout l;
  // The eight extra bytes are the ground count and offset, which build() writes only for kind 3.
  l.triangles = kind_ == 3 ? 60 : 52;
  // A record is nine vertex coordinates, three normal components and a 32-bit attribute: 18 + 6 +
  // 4 = 28 bytes.
  l.counts = l.triangles + 28 * triangles_.size();
  l.starts = l.counts + n;
  l.indices = l.starts + 2 * n;
  l.grounds = l.indices + 2 * index_count;
  l.end = l.grounds + (kind_ == 3 ? 8 * grounds_.size() : 0);
  return l;
}

std::vector<std::uint8_t> Col2Writer::build() const {
  // Comes first because it throws on an oversized grid or a stray cell, before the loops below run
  // over every cell.
  const Layout l = layout();
  const std::uint64_t n = cell_count();
  ByteWriter w;
  w.u32(kind_).u32(scale_shift_);
  w.i16(origin_x_).i16(kept_[0]).i16(origin_z_).i16(kept_[1]).i16(kept_[2]).i16(kept_[3]);
  w.u32(static_cast<std::uint32_t>(triangles_.size()));
  w.i16(cell_size_).u16(kept_26_).u32(columns_).u32(rows_);
  w.u32(static_cast<std::uint32_t>(l.triangles)).u32(static_cast<std::uint32_t>(l.counts));
  w.u32(static_cast<std::uint32_t>(l.starts)).u32(static_cast<std::uint32_t>(l.indices));
  if (kind_ == 3) w.u32(static_cast<std::uint32_t>(grounds_.size())).u32(static_cast<std::uint32_t>(l.grounds));

  for (const auto& t : triangles_) {
    for (const auto& v : t.vertices) w.i16(v[0]).i16(v[1]).i16(v[2]);
    w.i16(t.normal[0]).i16(t.normal[1]).i16(t.normal[2]).u32(t.attribute);
  }
  const auto list_of = [&](std::uint64_t cell) -> const std::vector<std::uint16_t>* {
    const auto it = cells_.find(cell);
    return it == cells_.end() ? nullptr : &it->second;
  };
  for (std::uint64_t i = 0; i < n; ++i) {
    const auto* list = list_of(i);
    // A count has one byte, so a list must hold at most 255 triangles.
    w.u8(static_cast<std::uint8_t>(list ? list->size() : 0));
  }
  // Starts count indices, not bytes. If cell 1 lists two triangles and cell 4 one, cell 1 starts
  // at 0 and cell 4 at 2; cells without a list store 0 and do not advance it.
  std::uint16_t start = 0;
  for (std::uint64_t i = 0; i < n; ++i) {
    const auto* list = list_of(i);
    w.u16(list ? start : 0);
    if (list) start = static_cast<std::uint16_t>(start + list->size());
  }
  // The map runs in ascending cell order, the order in which the starts were added up, so each
  // start meets its own list.
  for (const auto& [cell, list] : cells_) {
    for (const std::uint16_t t : list) w.u16(t);
  }
  if (kind_ == 3) {
    for (const auto& g : grounds_) w.bytes(g);
  }
  return w.take();
}

}  // namespace lumo::test
