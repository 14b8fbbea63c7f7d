/*
 * Turns corner points into the triangle lists of small test maps. walk_room collects the quads of
 * the outer walls and of each pillar, takes the pillar centres from room_pillars, and hands
 * everything to map_of, which sorts ground and walls into two separate grids. Winding matters
 * throughout: wall_quad corrects its own, floor_quad relies on the order of its corners.
 */
#include "support/walk_room.hpp"

#include <stdexcept>

#include <glm/geometric.hpp>

namespace lumo::test {

using map::Tri;
using map::Vec3;

std::vector<Tri> wall_quad(Vec3 a, Vec3 b, float height, Vec3 inside) {
  const Vec3 up{0.0F, height, 0.0F};
  std::vector<Tri> out{{a, b, b + up}, {a, b + up, a + up}};
  // Both triangles share this normal, so one test settles both; swapping two corners turns a face
  // round.
  const Vec3 n = glm::cross(b - a, b + up - a);
  if (glm::dot(n, inside - a) < 0.0F) {
    for (Tri& t : out) std::swap(t[1], t[2]);
  }
  return out;
}

std::vector<Tri> floor_quad(float x0, float z0, float x1, float z1, float y) {
  // Faces up (+y) as long as x0 < x1 and z0 < z1.
  return {{Vec3{x0, y, z0}, Vec3{x0, y, z1}, Vec3{x1, y, z1}}, {Vec3{x0, y, z0}, Vec3{x1, y, z1}, Vec3{x1, y, z0}}};
}

map::MapData map_of(std::vector<Tri> ground, std::vector<Tri> walls, float cell) {
  map::MapData m;
  m.code = "T00";
  auto g = map::CellGrid::create(std::move(ground), cell);
  auto w = map::CellGrid::create(std::move(walls), cell);
  if (!g || !w) throw std::runtime_error("grille de test");
  m.ground = std::move(*g);
  m.walls = std::move(*w);
  return m;
}

std::vector<Vec3> room_pillars(int pillars) {
  std::vector<Vec3> out;
  // Two pillars a side give a span of 10 / 3, so centres at about -1.67 and 1.67.
  const float span = 2.0F * ROOM_HALF / static_cast<float>(pillars + 1);
  for (int i = 0; i < pillars; ++i) {
    for (int j = 0; j < pillars; ++j) {
      const Vec3 c{-ROOM_HALF + span * static_cast<float>(i + 1), 0.0F, -ROOM_HALF + span * static_cast<float>(j + 1)};
      // The origin stays free: a pillar there moves aside.
      out.push_back(glm::length(c) < 1.5F ? c + Vec3{1.5F, 0.0F, 1.5F} : c);
    }
  }
  return out;
}

map::MapData walk_room(int pillars) {
  const float r = ROOM_HALF, h = 3.0F;
  std::vector<Tri> walls;
  const auto add = [&](std::vector<Tri> q) { walls.insert(walls.end(), q.begin(), q.end()); };
  const Vec3 centre{0.0F};
  add(wall_quad({r, 0, -r}, {r, 0, r}, h, centre));
  add(wall_quad({-r, 0, -r}, {-r, 0, r}, h, centre));
  add(wall_quad({-r, 0, r}, {r, 0, r}, h, centre));
  add(wall_quad({-r, 0, -r}, {r, 0, -r}, h, centre));
  for (const Vec3& c : room_pillars(pillars)) {
    const float p = PILLAR_HALF;
    const Vec3 a{c.x - p, 0, c.z - p}, b{c.x + p, 0, c.z - p}, d{c.x + p, 0, c.z + p}, e{c.x - p, 0, c.z + p};
    // Each face looks away from the pillar's centre.
    const auto out = [&](Vec3 u, Vec3 v) { return c + (u + v - 2.0F * c) * 2.0F; };
    // For this face the point lies 2 units from the pillar's centre, well beyond the face at 0.5.
    add(wall_quad(a, b, h, out(a, b)));
    add(wall_quad(b, d, h, out(b, d)));
    add(wall_quad(d, e, h, out(d, e)));
    add(wall_quad(e, a, h, out(e, a)));
  }
  return map_of(floor_quad(-r - 1.0F, -r - 1.0F, r + 1.0F, r + 1.0F, 0.0F), std::move(walls));
}

}  // namespace lumo::test
