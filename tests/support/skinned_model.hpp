// A skinned model of any size for posing: a chain of nodes, each a quarter
// unit above its parent, one skinned shape per pair of neighbouring nodes
// (blended half and half) and two materials bound to textures.
//
//   auto file = bmd0_file({skinned_model(30, 2000)});
//
// At rest every blended matrix is the identity, so posed positions equal the
// display-list coordinates.
#pragma once

#include <cstddef>

#include "support/bmd0_writer.hpp"

namespace lumo::test {

// Node i is named "node<i>"; shape s (between nodes s and s + 1) uses
// material s % 2: "skin" (texture "skin", palette "skin_pl", diffuse colour
// red with bit 15 set) or "cloth" (texture "cloth", no palette). The
// triangles are spread over the shapes. From 2 to 31 objects (entry 31 of the
// matrix stack holds the blends).
ModelDesc skinned_model(std::size_t objects, std::size_t triangles);

// The skinned model with two more shapes that use what posing can meet
// beyond it: triangle and quad strips, quads with vertices left over, a
// normal and a colour per vertex, every kind of vertex command, scales,
// translations, stores, restores and an identity inside the lists, a
// billboard, a blend of unequal weights and the position scale. The skin is
// lit. From 2 to 20 objects.
ModelDesc varied_model(std::size_t objects, std::size_t triangles);

}  // namespace lumo::test
