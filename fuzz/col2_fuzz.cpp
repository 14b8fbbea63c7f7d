// col2::parse never fails unsafely, and the queries on whatever it accepts
// keep their promises: cells inside the grid, each triangle once, ground at
// most 0.001 above the reference height and facing up.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <span>
#include <vector>

#include "formats/col2.hpp"
#include "fuzz/support/seeds.hpp"
#include "support/col2_writer.hpp"

namespace {

using lumo::formats::Col2;

// Runs the three queries at one point. The height y comes last, after x and z, and serves only the
// ground query.
void check_point(const Col2& c, float x, float z, float y) {
  const auto cells = c.cells_at(x, z);
  const std::uint64_t n = c.cell_count();
  // A grid of 8 cells or more may answer with at most 7; smaller grids are held only to the index
  // check below.
  if (n >= 8 && cells.size() > 7) std::abort();
  for (const auto cell : cells) {
    if (cell >= n) std::abort();
  }
  const auto near = c.triangles_near(x, z);
  std::vector<bool> seen(c.triangles.size(), false);
  for (const auto t : near) {
    // The range test comes first so that seen is not read out of bounds. The marks are used again
    // below, where a ground hit must be one of the triangles found near the same point.
    if (t >= c.triangles.size() || seen[t]) std::abort();
    seen[t] = true;
  }
  if (const auto hit = c.ground_below(x, z, y)) {
    if (hit->triangle >= c.triangles.size() || !seen[hit->triangle]) std::abort();
    // Written as a negated comparison so that a NaN height aborts too, which a plain "greater
    // than" would let through. It also means that a NaN y must give no hit at all.
    if (!(hit->height <= y + 0.001f)) std::abort();
    if (!(c.triangles[hit->triangle].normal.y > 0.0f)) std::abort();
  }
}

std::vector<std::vector<std::uint8_t>> seeds() {
  using lumo::test::Col2Writer;
  using lumo::test::flat_triangle;
  // In the first grid, triangle 1 is listed in cells 0 and 4, so a query that gathers both cells
  // must drop the repeat. The 1u << 25 shifts back down to 1, the index of the second of the two
  // grounds.
  return {
      Col2Writer()
          .grid(3, 3)
          .triangle(flat_triangle({0, 0}, {64, 0}, {0, 64}, 0, 1u << 25))
          .triangle(flat_triangle({64, 0}, {64, 64}, {0, 64}, 32))
          .cell(0, {0, 1})
          .cell(4, {1})
          .ground(1, 2)
          .ground(3, 4)
          .build(),
      Col2Writer()
          .kind(0)
          .scale_shift(2)
          .grid(1, 1)
          .triangle(flat_triangle({0, 0}, {9, 0}, {0, 9}, 4))
          .cell(0, {0})
          .build(),
  };
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parsed = lumo::formats::col2::parse(std::span<const std::uint8_t>(data, size));
  if (!parsed) return 0;
  const Col2& c = *parsed;
  // Counts and starts are parallel arrays with one entry per cell.
  if (c.counts.size() != c.cell_count() || c.starts.size() != c.cell_count()) std::abort();
  for (const auto index : c.indices) {
    if (index >= c.triangles.size()) std::abort();
  }
  // Stops after 64 triangles to bound the work per input. A triangle may have no ground, but when
  // it has one, the index in its attribute from bit 25 up must lie inside grounds.
  for (std::uint32_t t = 0; t < c.triangles.size() && t < 64; ++t) {
    if (const auto g = c.ground(t); g && (c.triangles[t].attribute >> 25) >= c.grounds.size()) std::abort();
  }

  // Points at the corners and the middle of the grid, and a few odd ones.
  const float unit = c.scale / 4096.0f;
  const float cell = static_cast<float>(c.cell_size);
  const float x0 = static_cast<float>(c.origin_x), z0 = static_cast<float>(c.origin_z);
  const float wide = static_cast<float>(c.columns) * cell, deep = static_cast<float>(c.rows) * cell;
  // Still in file units: mid first cell, mid grid, one unit inside the far corner, one unit before
  // the origin, and exactly on the far x edge. With origin 0 and three columns of 64, x = 191 is
  // in the last column and 192 is the first value outside.
  const float raw_points[][2] = {
      {x0 + cell / 2, z0 + cell / 2}, {x0 + wide / 2, z0 + deep / 2}, {x0 + wide - 1, z0 + deep - 1}, {x0 - 1, z0 - 1},
      {x0 + wide, z0 + cell * 1.5f},
  };
  for (const auto& p : raw_points) {
    check_point(c, p[0] * unit, p[1] * unit, 1e6f);
    check_point(c, p[0] * unit, p[1] * unit, 0.0f);
  }
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  constexpr float inf = std::numeric_limits<float>::infinity();
  // Converting NaN, an infinity or 1e30 to an integer is undefined in C++, so the queries have to
  // test the range before they compute a cell number.
  check_point(c, nan, nan, nan);
  check_point(c, inf, -inf, inf);
  check_point(c, -1e30f, 1e30f, 0.0f);
  return 0;
}
