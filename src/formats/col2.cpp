/*
 * Loads a collision grid and answers which triangles lie near a point and how high the ground is
 * there. A height query converts the world position to raw grid units, picks the cell under it
 * with its neighbours, gathers the triangles those cells list, and tests each one in the x-z
 * plane. Parsing checks that the grid's indices name existing triangles, and it sets the scale the
 * queries depend on. The queries repeat their range checks, because the fields are public and can
 * be filled without the parser.
 */
#include "formats/col2.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/try.hpp"

namespace lumo::formats {
namespace {

constexpr std::uint64_t kTriangleSize = 28;
constexpr std::uint64_t kGroundSize = 8;

float from_raw(std::int16_t raw) { return static_cast<float>(raw) / 4096.0f; }

Read<Triangle::Point> read_point(Bytes data, std::uint64_t at) {
  LUMO_TRY_ASSIGN(const auto x, read_i16(data, at));
  LUMO_TRY_ASSIGN(const auto y, read_i16(data, at + 2));
  LUMO_TRY_ASSIGN(const auto z, read_i16(data, at + 4));
  return Triangle::Point{from_raw(x), from_raw(y), from_raw(z)};
}

Read<Triangle> read_triangle(Bytes data, std::uint64_t at) {
  Triangle t;
  for (std::uint64_t i = 0; i < 3; ++i) {
    LUMO_TRY_ASSIGN(t.vertices[i], read_point(data, at + 6 * i));
  }
  LUMO_TRY_ASSIGN(t.normal, read_point(data, at + 18));
  LUMO_TRY_ASSIGN(t.attribute, read_u32(data, at + 24));
  return t;
}

// floor(v) as a raw grid coordinate. Values are clamped to ±2^60: far beyond
// any grid (columns and rows are 32-bit, cells at most 32767 units wide), so
// the answer is the same as with full saturation, and the sums below cannot wrap.
std::int64_t to_raw(double v) {
  constexpr double kLimit = 0x1p60;
  // NaN would fail both comparisons below, and converting it to an integer is undefined, so it is
  // given a fixed answer first.
  if (std::isnan(v)) return 0;
  if (v >= kLimit) return std::int64_t{1} << 60;
  if (v <= -kLimit) return -(std::int64_t{1} << 60);
  return static_cast<std::int64_t>(std::floor(v));
}

}  // namespace

// Widened to 64 bits before multiplying so that large 32-bit dimensions do not wrap. With 3 rows
// of 4 columns, the single odd row adds one cell: 12 + 1 = 13.
std::uint64_t Col2::cell_count() const { return std::uint64_t{rows} * columns + rows / 2; }

std::vector<std::uint64_t> Col2::cells_at(float x, float z) const {
  std::vector<std::uint64_t> out;
  const std::uint64_t n = cell_count();
  if (n < 8) {
    for (std::uint64_t i = 0; i < n; ++i) out.push_back(i);
    return out;
  }
  // The size is a divisor below, and it comes from a signed header field that may hold zero or
  // less.
  if (cell_size <= 0) return out;

  const std::int64_t raw_x = to_raw(static_cast<double>(x) * 4096.0 / static_cast<double>(scale));
  const std::int64_t raw_z = to_raw(static_cast<double>(z) * 4096.0 / static_cast<double>(scale));
  const std::int64_t size = cell_size;

  // Integer division truncates toward zero, so a point less than one cell
  // before the origin still falls in row 0 (and likewise for columns).
  const std::int64_t row = (raw_z - origin_z) / size;
  if (row < 0 || row >= std::int64_t{rows}) return out;
  const bool odd = (row & 1) != 0;
  // Odd rows start half a cell earlier, so half a cell is added before dividing. With size 100, a
  // point 60 units past the origin is in column 0 of an even row and, as (60 + 50) / 100 = 1, in
  // column 1 of an odd one.
  const std::int64_t col = (raw_x - origin_x + (odd ? size / 2 : 0)) / size;
  if (col < 0 || col >= std::int64_t{columns} + (odd ? 1 : 0)) return out;

  const auto r = static_cast<std::uint64_t>(row);
  const auto c = static_cast<std::uint64_t>(col);
  const std::uint64_t w = columns;
  // r / 2 counts the extra cells of the odd rows before this one. With w = 4, row 0 is cells 0-3,
  // row 1 is 4-8, and row 2 starts at 2 * 4 + 1 = 9.
  const std::uint64_t cell = r * w + r / 2 + c;
  const bool below = r + 1 < rows;
  out.reserve(7);
  out.push_back(cell);
  // An odd row touches columns c - 1 and c of the even rows around it, which are one cell shorter,
  // hence the tests at both ends. With w = 4, cell 6 (row 1, column 2) has 1 and 2 above it. The
  // row above needs no test, since an odd row is at least row 1.
  if (odd) {
    if (c > 0) out.push_back(cell - w - 1);
    if (c < w) out.push_back(cell - w);
    if (below) {
      if (c > 0) out.push_back(cell + w);
      if (c < w) out.push_back(cell + w + 1);
    }
    if (c > 0) out.push_back(cell - 1);
    if (c < w) out.push_back(cell + 1);
  } else {
    // An even row touches columns c and c + 1 of the odd rows around it. Those hold w + 1 cells,
    // so both exist whenever the row does.
    if (r > 0) {
      out.push_back(cell - w);
      out.push_back(cell - w - 1);
    }
    if (below) {
      out.push_back(cell + w);
      out.push_back(cell + w + 1);
    }
    if (c > 0) out.push_back(cell - 1);
    if (c + 1 < w) out.push_back(cell + 1);
  }
  return out;
}

std::vector<std::uint32_t> Col2::triangles_near(float x, float z) const {
  std::vector<std::uint32_t> out;
  // Neighbouring cells can list the same triangle; this keeps the first mention only, without
  // searching the output.
  std::vector<bool> seen(triangles.size(), false);
  for (const std::uint64_t cell : cells_at(x, z)) {
    if (cell >= counts.size() || cell >= starts.size()) continue;
    const std::size_t first = starts[cell];
    const std::size_t end = first + counts[cell];
    if (end > indices.size()) continue;
    for (std::size_t i = first; i < end; ++i) {
      const std::uint16_t t = indices[i];
      if (t >= seen.size() || seen[t]) continue;
      seen[t] = true;
      out.push_back(t);
    }
  }
  return out;
}

std::optional<GroundHit> Col2::ground_below(float x, float z, float y) const {
  const float limit = y + 0.001f;
  std::optional<GroundHit> best;
  for (const std::uint32_t t : triangles_near(x, z)) {
    const Triangle& tri = triangles[t];
    if (!(tri.normal.y > 0.0f)) continue;
    const float ax = tri.vertices[0].x * scale, ay = tri.vertices[0].y * scale, az = tri.vertices[0].z * scale;
    const float bx = tri.vertices[1].x * scale, by = tri.vertices[1].y * scale, bz = tri.vertices[1].z * scale;
    const float cx = tri.vertices[2].x * scale, cy = tri.vertices[2].y * scale, cz = tri.vertices[2].z * scale;
    // Twice the signed area of the triangle seen from above. Near zero it is seen edge-on and has
    // no single height at a point, and the division below would be meaningless.
    const float det = (az - cz) * (cx - bx) + (ax - cx) * (bz - cz);
    if (!(std::fabs(det) >= 1e-12f)) continue;
    const float u = ((bz - cz) * (x - cx) + (cx - bx) * (z - cz)) / det;
    const float v = ((cz - az) * (x - cx) + (ax - cx) * (z - cz)) / det;
    // The three weights sum to 1, and the small negative tolerance below accepts points on an edge
    // despite rounding. For corners (x, z) of (0, 0), (4, 0), (0, 4) and the point (1, 1), det is
    // 16 and the weights are 0.5, 0.25, 0.25; corner heights 2, 4, 8 then give 4.
    const float w = 1.0f - u - v;
    // Written so that a NaN point or reference height finds no ground.
    if (!(u >= -0.0001f && v >= -0.0001f && w >= -0.0001f)) continue;
    const float h = u * ay + v * by + w * cy;
    if (!(h <= limit)) continue;
    if (!best || h > best->height) best = GroundHit{t, h};
  }
  return best;
}

std::optional<Ground> Col2::ground(std::uint32_t triangle) const {
  if (triangle >= triangles.size()) return std::nullopt;
  // Seven bits remain, so the index is 0 to 127: an attribute of 0x06000000 names record 3.
  const std::uint32_t index = triangles[triangle].attribute >> 25;
  if (index >= grounds.size()) return std::nullopt;
  return grounds[index];
}

namespace col2 {

Read<Col2> parse(Bytes data) {
  const std::uint64_t size = data.size();
  Col2 out;

  // Read ahead of the earlier fields because its success proves they are present, which lets them
  // be dereferenced unchecked. The read at 36 below does the same for offsets 24 to 35.
  LUMO_TRY_ASSIGN(const std::uint32_t triangle_count, read_u32(data, 20));
  // With 24 bytes the fields before the triangle count are all present.
  out.kind = *read_u32(data, 0);
  out.scale_shift = *read_u32(data, 4);
  out.origin_x = *read_i16(data, 8);
  out.at_10 = *read_i16(data, 10);
  out.origin_z = *read_i16(data, 12);
  out.at_14 = *read_i16(data, 14);
  out.at_16 = *read_i16(data, 16);
  out.at_18 = *read_i16(data, 18);

  LUMO_TRY_ASSIGN(const std::uint32_t triangle_offset, read_u32(data, 36));
  out.cell_size = *read_i16(data, 24);
  out.at_26 = *read_u16(data, 26);
  out.columns = *read_u32(data, 28);
  out.rows = *read_u32(data, 32);

  out.triangles.reserve(std::min<std::uint64_t>(triangle_count, size / kTriangleSize));
  for (std::uint64_t i = 0; i < triangle_count; ++i) {
    LUMO_TRY_ASSIGN(auto t, read_triangle(data, triangle_offset + kTriangleSize * i));
    out.triangles.push_back(t);
  }

  // At most 2^64 - 2^32: rows and columns are 32-bit.
  const std::uint64_t n = out.cell_count();
  // Each cell needs at least its count byte in the file, so a larger grid cannot be real and is
  // refused before its tables are read.
  if (n > size) return invalid("col2 : grille {} × {} hors limites", out.columns, out.rows);

  LUMO_TRY_ASSIGN(const std::uint32_t counts_offset, read_u32(data, 40));
  LUMO_TRY_ASSIGN(const std::uint32_t starts_offset, read_u32(data, 44));
  LUMO_TRY_ASSIGN(const std::uint32_t indices_offset, read_u32(data, 48));

  LUMO_TRY_ASSIGN(const Bytes counts, read_bytes(data, counts_offset, n));
  out.counts.assign(counts.begin(), counts.end());
  LUMO_TRY_ASSIGN(out.starts, read_u16_list(data, starts_offset, n));

  // The header gives no length for the index table, so it is taken from the furthest cell range.
  // Starts 0, 3 and counts 3, 2 need max(3, 5) = 5 indices.
  std::uint64_t used = 0;
  for (std::size_t i = 0; i < out.counts.size(); ++i) {
    used = std::max<std::uint64_t>(used, std::uint64_t{out.starts[i]} + out.counts[i]);
  }
  LUMO_TRY_ASSIGN(out.indices, read_u16_list(data, indices_offset, used));
  for (const std::uint16_t index : out.indices) {
    if (index >= triangle_count) return invalid("col2 : la grille nomme le triangle {} sur {}", index, triangle_count);
  }

  if (out.kind == 3) {
    LUMO_TRY_ASSIGN(const std::uint32_t ground_count, read_u32(data, 52));
    LUMO_TRY_ASSIGN(const std::uint32_t ground_offset, read_u32(data, 56));
    out.grounds.reserve(std::min<std::uint64_t>(ground_count, size / kGroundSize));
    for (std::uint64_t i = 0; i < ground_count; ++i) {
      LUMO_TRY_ASSIGN(const Bytes record, read_bytes(data, ground_offset + kGroundSize * i, kGroundSize));
      Ground g;
      std::copy(record.begin(), record.end(), g.raw.begin());
      out.grounds.push_back(g);
    }
  }

  // The shift is capped while still unsigned; cast first, a huge value could turn negative and
  // shrink the scale.
  out.scale = std::ldexp(1.0f, static_cast<int>(std::min<std::uint32_t>(out.scale_shift, 16)));
  return out;
}

}  // namespace col2

}  // namespace lumo::formats
