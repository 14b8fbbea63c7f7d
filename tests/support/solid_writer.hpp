// Models made of coloured boxes, for props that must read as solid shapes in
// a screenshot without lights: each face takes the box's colour shaded by the
// way it faces (tops brightest, bottoms darkest). Coordinates are model units
// (fx16, so within ±8).
//
//   ModelDesc chest = solid_model("chest", {{.name = "body", .solids = {{{-4, 0, -3}, {4, 4, 3}, {20, 10, 3}}}}});
#pragma once

#include <array>
#include <string>
#include <vector>

#include "support/bmd0_writer.hpp"
#include "support/gx_writer.hpp"

namespace lumo::test {

struct Solid {
  std::array<float, 3> lo{};
  std::array<float, 3> hi{};
  std::array<unsigned, 3> rgb{31, 31, 31};  // 5-bit colour
  // Only the four upright faces: a map piece made of such boxes adds no
  // ground for anyone to stand on.
  bool sides_only = false;
};

// One node of a solid model: placed at `at` (after the nodes before it) and
// drawing its boxes, which are given relative to `at`.
struct SolidNode {
  std::string name = "root";
  std::array<float, 3> at{};
  std::vector<Solid> solids;
};

// Appends the twelve triangles of a box to an open triangle list.
void add_solid(GxWriter& list, const Solid& s);

// A model of one shape per node, all faces drawn, one untextured material.
ModelDesc solid_model(std::string name, const std::vector<SolidNode>& nodes);

}  // namespace lumo::test
