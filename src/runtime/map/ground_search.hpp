// The ground search around a point: the nearest dry ground of a map for a
// character of a given height, the point itself first, then rings of points
// around it. Arrivals, scene starts and the companions' file all stand on
// what it finds.
#pragma once

#include <optional>

#include "runtime/map/cell_grid.hpp"

namespace lumo::map {

struct MapData;

// What the ground search needs of a map. Each height query answers whether
// there is one and writes it to `height`: the search asks up to 160,000 ring
// points three of them, and an optional float returned by value costs a
// store-forwarding stall per call.
class SnapGround {
 public:
  virtual ~SnapGround() = default;
  // The ground height under (x, z) searched downwards from `from`.
  virtual bool ground(float x, float z, float from, float& height) const = 0;
  // The water grid's height at (x, z), when it has one.
  virtual bool water(float x, float z, float& height) const = 0;
  // The height of the collision file's ground record at (x, z) searched from `from`.
  virtual bool collision_ground(float x, float z, float from, float& height) const = 0;
  // False when the cell at (x, z) holds no ground at all: such ring points are skipped unprobed.
  virtual bool holds_ground(float x, float z) const = 0;
};

// A loaded map's ground, water and collision grids; the map must outlive it.
class MapGround : public SnapGround {
 public:
  explicit MapGround(const MapData& map) : map_(map) {}

  bool ground(float x, float z, float from, float& height) const override;
  bool water(float x, float z, float& height) const override;
  bool collision_ground(float x, float z, float from, float& height) const override;
  // False only where the ground grid's cell lists no triangle and no oversize
  // triangle exists: there the ground search cannot find anything.
  bool holds_ground(float x, float z) const override;

 private:
  const MapData& map_;
};

// The rings searched around a point: ring i has max(8 i, 1) points at
// radius i × h × 0.25.
inline constexpr int SNAP_RINGS = 200;

// The nearest dry ground to `p` for a character of height `h`: the ground
// below p searched from half a height above it, else the first accepted
// point of the rings, each searched from one and a half heights above p;
// none when no ring gives a spot.
std::optional<Vec3> snap(const SnapGround& ground, const Vec3& p, float h);

}  // namespace lumo::map
