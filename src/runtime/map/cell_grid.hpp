// Uniform cell grids over triangles on the horizontal plane (x, z): the map's
// ground, water and walls, and the spatial queries on them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

#include "core/error.hpp"

namespace lumo::map {

using Vec3 = glm::vec3;
using Tri = std::array<Vec3, 3>;

class CellGrid {
 public:
  // A triangle whose bounding box spans more cells than this along x or z is
  // kept in a list of its own that every query also tests, so that one stray
  // vertex cannot make the grid list it in billions of cells.
  static constexpr std::int64_t OVERSIZE_CELLS = 1024;
  // The cells' lists together hold at most this many entries per triangle
  // (plus LISTINGS_SPARE): beyond, the triangles with the widest boxes join
  // the oversize list, so that a file of a few kilobytes of huge triangles
  // cannot make the grid fill gigabytes.
  static constexpr std::uint64_t LISTINGS_PER_TRIANGLE = 64;
  static constexpr std::uint64_t LISTINGS_SPARE = std::uint64_t{1} << 16;

  // An empty grid (no triangle, cell 1): every query answers none or false.
  CellGrid() = default;

  // The grid of `triangles` with square cells of `cell`. Fails when the cell is
  // not a finite number above 0.
  static core::Result<CellGrid> create(std::vector<Tri> triangles, float cell);

  // The highest ground height at (x, z) not above `max_y`, searching the one
  // cell that holds the point.
  std::optional<float> height(float x, float z, float max_y) const;
  // The same as a flag, the height written to `out` when there is one: the
  // form for searches that ask millions of times, which an optional returned
  // through memory would slow down.
  bool find_height(float x, float z, float max_y, float& out) const;
  // The indices listed by one cell, ascending; nothing when the cell holds none.
  // Oversize triangles are not listed by any cell.
  std::optional<std::span<const std::uint32_t>> cell(std::int32_t cell_x, std::int32_t cell_z) const;
  // Whether that cell lists a triangle.
  bool lists(std::int32_t cell_x, std::int32_t cell_z) const { return slot_of(cell_x, cell_z) != NO_SLOT; }
  // The triangles of the 3 × 3 cells around p, each once, in ascending index order.
  std::vector<Tri> triangles_around(Vec3 p) const;
  // Whether a triangle of the 3 × 3 cells around p comes closer than `radius`.
  bool touches(Vec3 p, float radius) const;

  const std::vector<Tri>& triangles() const { return triangles_; }
  std::span<const std::uint32_t> oversize() const { return oversize_; }
  float cell_size() const { return cell_; }
  bool empty() const { return triangles_.empty(); }

  // The cell coordinate of a position: floor(coordinate / cell) saturated to
  // the i32 range, NaN giving 0.
  std::int32_t cell_of(float coordinate) const;

 private:
  struct Box {
    std::int64_t x0, x1, z0, z1;  // cell ranges, inclusive
  };
  static std::uint64_t key(std::int32_t x, std::int32_t z) {
    return (std::uint64_t{static_cast<std::uint32_t>(x)} << 32) | static_cast<std::uint32_t>(z);
  }
  Box box_of(const Tri& t) const;
  template <typename F>
  void for_cells_around(std::int32_t cx, std::int32_t cz, F&& f) const;
  bool oversize_near(std::uint32_t index, std::int64_t cx, std::int64_t cz, std::int64_t reach) const;

  // What `height` needs of a triangle that does not depend on the point,
  // computed once: its determinant on (x, z), whether it has a height at all,
  // and a box outside which every point is certain to fail the weight test.
  struct Plane {
    float x0, x1, z0, z1;  // the rejection box, inclusive
    float det;
    bool flat;  // |det| large enough: neither vertical nor degenerate
  };
  static Plane plane_of(const Tri& t, float cell);

  // What `height` reads of one triangle, side by side: its plane, then its corners.
  struct Probe {
    Plane plane;
    Tri t;
  };

  // The slot of cell (x, z) in `starts_`, or NO_SLOT when it lists nothing (a
  // plain number: an optional returned through memory costs a stall here).
  static constexpr std::size_t NO_SLOT = static_cast<std::size_t>(-1);
  std::size_t slot_of(std::int32_t x, std::int32_t z) const;

  std::vector<Tri> triangles_;
  // Each triangle's lowest and highest corner, for a quick rejection in `touches`.
  std::vector<std::array<Vec3, 2>> bounds_;
  std::vector<Probe> probes_;
  // The cells' lists one after the other: cell slot i lists
  // listed_[starts_[i]] up to listed_[starts_[i + 1]]. When the cells that
  // list something fill their box well enough, slots are laid out over the
  // box row by row (x, then z), so that a cell is found by arithmetic;
  // otherwise `keys_` holds the keys of the listing cells, ascending, one
  // slot each, searched by halves.
  std::vector<std::uint32_t> listed_;
  std::vector<std::uint32_t> starts_;
  std::vector<std::uint64_t> keys_;
  bool dense_ = false;
  std::int64_t dense_x0_ = 0, dense_z0_ = 0, dense_nx_ = 0, dense_nz_ = 0;
  std::vector<std::uint32_t> oversize_;
  std::vector<Box> oversize_boxes_;
  float cell_ = 1.0F;
};

using Ground = CellGrid;
using Walls = CellGrid;

// The point of triangle (a, b, c) closest to p.
Vec3 closest_point(Vec3 p, Vec3 a, Vec3 b, Vec3 c);

}  // namespace lumo::map
