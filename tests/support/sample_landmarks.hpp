// What shows a player the edges and the ways out of the sample's maps: low
// wooden fences along the edges that lead nowhere and a gate of two posts
// and a lintel at each exit. They are map
// pieces (one node and model each, "{code}M{nn}F1"), drawn only: the walls
// that stop the hero at a floor's edge are its collision's (Col2Writer::ring_walls).
//
//   add_landmarks(map, {.fences = {{Side::North, {-6, -2, 2, 6}}}, .gates = {{{0, 0, 7.5F}, true}}});
#pragma once

#include <array>
#include <vector>

#include "support/map_writer.hpp"

namespace lumo::test {

enum class Side { North, East, South, West };

struct Landmarks {
  float half = 8.0F;  // the floor's half side: fences stand just inside it
  // Fence segments 4 units long on a side, centred at these coordinates
  // along the side (x on the north and south sides, z on the others).
  struct Fence {
    Side side;
    std::vector<float> centres;
  };
  std::vector<Fence> fences;
  // A gate: where it stands, and whether its lintel runs along x (an exit
  // to the north or south) rather than along z.
  struct Gate {
    std::array<float, 3> at;
    bool along_x;
  };
  std::vector<Gate> gates;
};

// Adds the pieces to `map` (file 0) as nodes numbered from 60, their models
// beside the map's others.
void add_landmarks(MapWriter& map, const Landmarks& marks);

}  // namespace lumo::test
