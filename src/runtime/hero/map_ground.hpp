// A loaded map as the ground the companions are placed on: its ground and
// water grids and its collision file answer the ground search.
#pragma once

#include "runtime/hero/trail.hpp"
#include "runtime/map/ground_search.hpp"
#include "runtime/map/map_data.hpp"

namespace lumo::hero {

using map::MapGround;

}  // namespace lumo::hero
