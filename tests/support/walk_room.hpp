// Maps for the walking tests, built in world units: a floor, walls that face
// a point inside, pillars.
//
//   map::MapData room = test::walk_room(2);  // a walled room with 2 × 2 pillars
#pragma once

#include <vector>

#include "runtime/map/map_data.hpp"

namespace lumo::test {

// The two triangles of a wall from `a` to `b` on the ground, `height` high,
// wound so that their face looks towards `inside`.
std::vector<map::Tri> wall_quad(map::Vec3 a, map::Vec3 b, float height, map::Vec3 inside);
// A flat square of ground at height y, from (x0, z0) to (x1, z1).
std::vector<map::Tri> floor_quad(float x0, float z0, float x1, float z1, float y);
// A map of these ground and wall triangles, with cells of `cell`.
map::MapData map_of(std::vector<map::Tri> ground, std::vector<map::Tri> walls, float cell = 2.0F);

// The half size of the room and of its pillars.
inline constexpr float ROOM_HALF = 5.0F;
inline constexpr float PILLAR_HALF = 0.5F;

// A room of 10 × 10 units centred on the origin, its floor at 0 reaching a unit
// beyond the walls, with n × n square pillars spread over it (none on the
// origin, where the walks start).
map::MapData walk_room(int pillars);
// The pillar centres of `walk_room(pillars)`.
std::vector<map::Vec3> room_pillars(int pillars);

}  // namespace lumo::test
