#include "runtime/map/cell_grid.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "core/checked.hpp"

namespace lumo::map {
namespace {

constexpr std::int64_t kI32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();

bool in_i32(std::int64_t v) { return v >= kI32Min && v <= kI32Max; }

// The lowest and highest of three coordinates, a NaN giving way to the others.
std::pair<float, float> span_of(float a, float b, float c) {
  return {std::fmin(std::fmin(a, b), c), std::fmax(std::fmax(a, b), c)};
}

// The determinant of a triangle on (x, z), as the height query computes it.
float det_of(const Tri& t) { return (t[2].z - t[0].z) * (t[1].x - t[0].x) - (t[2].x - t[0].x) * (t[1].z - t[0].z); }

}  // namespace

// The rejection box must never turn away a point the weight test would
// accept, rounding included. A point at distance d beyond the triangle's
// x range has an exact weight below -d / (2 × x width); the float weights
// differ from the exact ones by a relative factor (the float determinant's
// error) and an absolute error bounded from the coordinates' reach L (the
// point lies in a cell the triangle's box touches). The margin covers both,
// generously; triangles where that bound does not hold (huge coordinates,
// cells too fine for floats, a determinant lost to cancellation) get an
// unbounded box and are always tested in full.
CellGrid::Plane CellGrid::plane_of(const Tri& t, float cell) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  Plane p{-kInf, kInf, -kInf, kInf, det_of(t), false};
  p.flat = std::fabs(p.det) >= 1e-9F;
  if (!p.flat) {
    p = {kInf, -kInf, kInf, -kInf, p.det, false};  // no point passes
    return p;
  }
  double reach = 0.0;
  for (const Vec3& v : t) {
    if (!std::isfinite(v.x) || !std::isfinite(v.z)) return p;
    reach = std::max({reach, std::fabs(double{v.x}), std::fabs(double{v.z})});
  }
  if (reach > 1e9 || reach > 4194304.0 * double{cell}) return p;
  const double x0 = t[0].x, z0 = t[0].z, x1 = t[1].x, z1 = t[1].z, x2 = t[2].x, z2 = t[2].z;
  const double lo_x = std::min({x0, x1, x2}), hi_x = std::max({x0, x1, x2});
  const double lo_z = std::min({z0, z1, z2}), hi_z = std::max({z0, z1, z2});
  const double wx = hi_x - lo_x, wz = hi_z - lo_z;
  const double det = std::fabs(double{p.det});
  const double u = 0x1p-24;
  const double rho = 4.0 * u * (std::fabs((z2 - z0) * (x1 - x0)) + std::fabs((x2 - x0) * (z1 - z0))) / det;
  if (rho >= 0.5) return p;
  const double l = std::max(wx, wz) + 3.0 * double{cell};
  const double w_max = 2.0 * l * l * (1.0 + 8.0 * u) / det;
  const double err = 64.0 * u * (1.0 + w_max) + 1e-20;
  const double slack = 2.0 * ((1.1e-4 + rho + err) / (1.0 - rho)) * 1.01;
  const auto down = [](double v) { return std::nextafter(static_cast<float>(v), -kInf); };
  const auto up = [](double v) { return std::nextafter(static_cast<float>(v), kInf); };
  p.x0 = down(lo_x - wx * slack);
  p.x1 = up(hi_x + wx * slack);
  p.z0 = down(lo_z - wz * slack);
  p.z1 = up(hi_z + wz * slack);
  return p;
}

core::Result<CellGrid> CellGrid::create(std::vector<Tri> triangles, float cell) {
  if (!(std::isfinite(cell) && cell > 0.0F)) {
    return std::unexpected(core::Error::format("grille de carte : taille de cellule {} invalide", cell));
  }
  CellGrid grid;
  grid.cell_ = cell;
  grid.triangles_ = std::move(triangles);
  grid.bounds_.reserve(grid.triangles_.size());
  grid.probes_.reserve(grid.triangles_.size());
  for (const Tri& t : grid.triangles_) {
    grid.probes_.push_back({plane_of(t, cell), t});
    // A NaN coordinate gives a NaN or a wide bound: either way that box rejects nothing.
    grid.bounds_.push_back({glm::min(glm::min(t[0], t[1]), t[2]), glm::max(glm::max(t[0], t[1]), t[2])});
  }

  // Each triangle's cells, the box they cover together and how many listings they make.
  std::vector<Box> boxes(grid.triangles_.size());
  std::int64_t lo_x = kI32Max, hi_x = kI32Min, lo_z = kI32Max, hi_z = kI32Min;
  std::uint64_t listings = 0;
  for (std::size_t n = 0; n < grid.triangles_.size(); ++n) {
    const Box b = grid.box_of(grid.triangles_[n]);
    if (b.x1 - b.x0 >= OVERSIZE_CELLS || b.z1 - b.z0 >= OVERSIZE_CELLS) {
      grid.oversize_.push_back(static_cast<std::uint32_t>(n));
      grid.oversize_boxes_.push_back(b);
      boxes[n] = {0, -1, 0, -1};  // listed by no cell
      continue;
    }
    boxes[n] = b;
    listings += static_cast<std::uint64_t>((b.x1 - b.x0 + 1) * (b.z1 - b.z0 + 1));
  }
  const auto cells_of = [](const Box& b) { return static_cast<std::uint64_t>((b.x1 - b.x0 + 1) * (b.z1 - b.z0 + 1)); };
  const std::uint64_t most = LISTINGS_PER_TRIANGLE * grid.triangles_.size() + LISTINGS_SPARE;
  if (listings > most) {
    std::vector<std::uint32_t> widest;
    for (std::uint32_t n = 0; n < boxes.size(); ++n)
      if (boxes[n].x0 <= boxes[n].x1) widest.push_back(n);
    std::sort(widest.begin(), widest.end(), [&](std::uint32_t a, std::uint32_t b) {
      return cells_of(boxes[a]) > cells_of(boxes[b]) || (cells_of(boxes[a]) == cells_of(boxes[b]) && a < b);
    });
    for (std::size_t k = 0; k < widest.size() && listings > most; ++k) {
      const std::uint32_t n = widest[k];
      listings -= cells_of(boxes[n]);
      grid.oversize_.push_back(n);
      boxes[n] = {0, -1, 0, -1};
    }
    // The oversize list stays ascending, with each triangle's own cell box.
    std::sort(grid.oversize_.begin(), grid.oversize_.end());
    grid.oversize_boxes_.clear();
    for (const std::uint32_t n : grid.oversize_) grid.oversize_boxes_.push_back(grid.box_of(grid.triangles_[n]));
  }
  for (const Box& b : boxes) {
    if (b.x0 > b.x1) continue;
    lo_x = std::min(lo_x, b.x0), hi_x = std::max(hi_x, b.x1);
    lo_z = std::min(lo_z, b.z0), hi_z = std::max(hi_z, b.z1);
  }
  const auto each_listing = [&](auto&& f) {
    for (std::size_t n = 0; n < boxes.size(); ++n)
      for (std::int64_t x = boxes[n].x0; x <= boxes[n].x1; ++x)
        for (std::int64_t z = boxes[n].z0; z <= boxes[n].z1; ++z) f(x, z, static_cast<std::uint32_t>(n));
  };
  grid.listed_.resize(listings);
  if (listings == 0) return grid;

  // Laid out over the box when it holds at most a few empty cells per listing
  // (and stays within a bound the listings back), else searched by key.
  const std::int64_t nx = hi_x - lo_x + 1, nz = hi_z - lo_z + 1;
  constexpr std::int64_t DENSE_CELLS_MAX = std::int64_t{1} << 22;
  grid.dense_ = nx <= DENSE_CELLS_MAX && nz <= DENSE_CELLS_MAX && nx * nz <= DENSE_CELLS_MAX &&
                static_cast<std::uint64_t>(nx * nz) <= 4 * listings + 4096;
  if (grid.dense_) {
    grid.dense_x0_ = lo_x, grid.dense_z0_ = lo_z, grid.dense_nx_ = nx, grid.dense_nz_ = nz;
    const auto slot = [&](std::int64_t x, std::int64_t z) {
      return static_cast<std::size_t>((x - lo_x) * nz + (z - lo_z));
    };
    grid.starts_.assign(static_cast<std::size_t>(nx * nz) + 1, 0);
    each_listing([&](std::int64_t x, std::int64_t z, std::uint32_t) { ++grid.starts_[slot(x, z) + 1]; });
    for (std::size_t i = 1; i < grid.starts_.size(); ++i) grid.starts_[i] += grid.starts_[i - 1];
    // Triangles come in ascending order, so each cell's list is ascending too.
    std::vector<std::uint32_t> fill(grid.starts_.begin(), grid.starts_.end() - 1);
    each_listing([&](std::int64_t x, std::int64_t z, std::uint32_t n) { grid.listed_[fill[slot(x, z)]++] = n; });
    return grid;
  }
  std::vector<std::pair<std::uint64_t, std::uint32_t>> pairs;
  pairs.reserve(listings);
  each_listing([&](std::int64_t x, std::int64_t z, std::uint32_t n) {
    pairs.emplace_back(key(static_cast<std::int32_t>(x), static_cast<std::int32_t>(z)), n);
  });
  std::sort(pairs.begin(), pairs.end());
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (i == 0 || pairs[i].first != pairs[i - 1].first) {
      grid.keys_.push_back(pairs[i].first);
      grid.starts_.push_back(static_cast<std::uint32_t>(i));
    }
    grid.listed_[i] = pairs[i].second;
  }
  grid.starts_.push_back(static_cast<std::uint32_t>(pairs.size()));
  return grid;
}

std::int32_t CellGrid::cell_of(float coordinate) const {
  return core::saturating_cast<std::int32_t>(std::floor(coordinate / cell_));
}

CellGrid::Box CellGrid::box_of(const Tri& t) const {
  const auto [x0, x1] = span_of(t[0].x, t[1].x, t[2].x);
  const auto [z0, z1] = span_of(t[0].z, t[1].z, t[2].z);
  return {cell_of(x0), cell_of(x1), cell_of(z0), cell_of(z1)};
}

bool CellGrid::oversize_near(std::uint32_t n, std::int64_t cx, std::int64_t cz, std::int64_t reach) const {
  const auto it = std::lower_bound(oversize_.begin(), oversize_.end(), n);
  const Box& b = oversize_boxes_[static_cast<std::size_t>(it - oversize_.begin())];
  return b.x0 <= cx + reach && b.x1 >= cx - reach && b.z0 <= cz + reach && b.z1 >= cz - reach;
}

std::size_t CellGrid::slot_of(std::int32_t x, std::int32_t z) const {
  if (dense_) {
    const std::int64_t dx = std::int64_t{x} - dense_x0_, dz = std::int64_t{z} - dense_z0_;
    if (dx < 0 || dx >= dense_nx_ || dz < 0 || dz >= dense_nz_) return NO_SLOT;
    const auto slot = static_cast<std::size_t>(dx * dense_nz_ + dz);
    return starts_[slot] == starts_[slot + 1] ? NO_SLOT : slot;
  }
  const std::uint64_t k = key(x, z);
  const auto it = std::lower_bound(keys_.begin(), keys_.end(), k);
  if (it == keys_.end() || *it != k) return NO_SLOT;
  return static_cast<std::size_t>(it - keys_.begin());
}

std::optional<std::span<const std::uint32_t>> CellGrid::cell(std::int32_t cell_x, std::int32_t cell_z) const {
  const std::size_t slot = slot_of(cell_x, cell_z);
  if (slot == NO_SLOT) return std::nullopt;
  return std::span<const std::uint32_t>(listed_).subspan(starts_[slot], starts_[slot + 1] - starts_[slot]);
}

std::optional<float> CellGrid::height(float x, float z, float max_y) const {
  float h = 0.0F;
  if (find_height(x, z, max_y, h)) return h;
  return std::nullopt;
}

bool CellGrid::find_height(float x, float z, float max_y, float& out) const {
  if (triangles_.empty()) return false;
  const std::int32_t cx = cell_of(x), cz = cell_of(z);
  bool found = false;
  float best = 0.0F;
  const auto test = [&](std::uint32_t n) {
    const Probe& probe = probes_[n];
    const Plane& p = probe.plane;
    // A NaN coordinate passes the box and fails the weights below.
    if (x < p.x0 || x > p.x1 || z < p.z0 || z > p.z1 || !p.flat) return;
    const Tri& t = probe.t;
    const float x0 = t[0].x, z0 = t[0].z;
    const float x1 = t[1].x, z1 = t[1].z;
    const float x2 = t[2].x, z2 = t[2].z;
    // Each weight is refused as soon as it is known: all three must pass.
    const float w1 = ((x2 - x) * (z0 - z) - (x0 - x) * (z2 - z)) / p.det;
    if (!(w1 >= -1e-4F)) return;
    const float w0 = ((x1 - x) * (z2 - z) - (x2 - x) * (z1 - z)) / p.det;
    if (!(w0 >= -1e-4F)) return;
    const float w2 = 1.0F - w0 - w1;
    if (!(w2 >= -1e-4F)) return;
    const float h = w0 * t[0].y + w1 * t[1].y + w2 * t[2].y;
    if (!(h <= max_y)) return;
    if (!found || h > best) best = h;
    found = true;
  };
  if (const std::size_t slot = slot_of(cx, cz); slot != NO_SLOT) {
    for (std::size_t k = starts_[slot]; k < starts_[slot + 1]; ++k) test(listed_[k]);
  }
  for (const std::uint32_t n : oversize_) {
    if (oversize_near(n, cx, cz, 0)) test(n);
  }
  if (found) out = best;
  return found;
}

template <typename F>
void CellGrid::for_cells_around(std::int32_t cx, std::int32_t cz, F&& f) const {
  for (std::int64_t dx = -1; dx <= 1; ++dx) {
    const std::int64_t x = std::int64_t{cx} + dx;
    if (!in_i32(x)) continue;
    for (std::int64_t dz = -1; dz <= 1; ++dz) {
      const std::int64_t z = std::int64_t{cz} + dz;
      if (!in_i32(z)) continue;
      if (const auto list = cell(static_cast<std::int32_t>(x), static_cast<std::int32_t>(z))) f(*list);
    }
  }
}

std::vector<Tri> CellGrid::triangles_around(Vec3 p) const {
  std::vector<std::uint32_t> indices;
  const std::int32_t cx = cell_of(p.x), cz = cell_of(p.z);
  for_cells_around(
      cx, cz, [&](std::span<const std::uint32_t> list) { indices.insert(indices.end(), list.begin(), list.end()); });
  for (const std::uint32_t n : oversize_) {
    if (oversize_near(n, cx, cz, 1)) indices.push_back(n);
  }
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  std::vector<Tri> out;
  out.reserve(indices.size());
  for (const std::uint32_t n : indices) out.push_back(triangles_[n]);
  return out;
}

bool CellGrid::touches(Vec3 p, float radius) const {
  const float r2 = radius * radius;
  // A little above r²: rounding in the closest point never makes a triangle
  // whose box lies beyond this come closer than the radius.
  const float limit = r2 * 1.0001F + 1e-9F;
  const auto close = [&](std::uint32_t n) {
    const auto& [lo, hi] = bounds_[n];
    const Vec3 out = glm::max(glm::max(lo - p, p - hi), Vec3(0.0F));
    if (glm::dot(out, out) > limit) return false;
    const Tri& t = triangles_[n];
    const Vec3 d = closest_point(p, t[0], t[1], t[2]) - p;
    return r2 > glm::dot(d, d);
  };
  bool hit = false;
  const std::int32_t cx = cell_of(p.x), cz = cell_of(p.z);
  for_cells_around(cx, cz, [&](std::span<const std::uint32_t> list) {
    if (!hit) hit = std::any_of(list.begin(), list.end(), close);
  });
  if (hit) return true;
  return std::any_of(oversize_.begin(), oversize_.end(),
                     [&](std::uint32_t n) { return oversize_near(n, cx, cz, 1) && close(n); });
}

Vec3 closest_point(Vec3 p, Vec3 a, Vec3 b, Vec3 c) {
  const Vec3 ab = b - a, ac = c - a;
  const Vec3 ap = p - a;
  const float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
  if (d1 <= 0.0F && d2 <= 0.0F) return a;
  const Vec3 bp = p - b;
  const float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
  if (d3 >= 0.0F && d4 <= d3) return b;
  const float vc = d1 * d4 - d3 * d2;
  if (vc <= 0.0F && d1 >= 0.0F && d3 <= 0.0F) return a + ab * (d1 / (d1 - d3));
  const Vec3 cp = p - c;
  const float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
  if (d6 >= 0.0F && d5 <= d6) return c;
  const float vb = d5 * d2 - d1 * d6;
  if (vb <= 0.0F && d2 >= 0.0F && d6 <= 0.0F) return a + ac * (d2 / (d2 - d6));
  const float va = d3 * d6 - d5 * d4;
  if (va <= 0.0F && d4 - d3 >= 0.0F && d5 - d6 >= 0.0F) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  const float s = 1.0F / (va + vb + vc);
  return a + ab * (vb * s) + ac * (vc * s);
}

}  // namespace lumo::map
