// The map of a generated grotto floor: the floor's pieces from the base piece
// set of the grotto's look ("data/map/Z0{look}M01.amdj"), batched by piece,
// model and material, their collision, the spawn, the stairs and the chests.
// The boss floor is an ordinary map and is not built here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "core/error.hpp"
#include "runtime/grotto/floor_generator.hpp"
#include "runtime/grotto/grotto_info.hpp"
#include "runtime/map/cell_grid.hpp"
#include "runtime/map/grotto_paths.hpp"
#include "runtime/map/map_data.hpp"

namespace lumo {
class Assets;
}
namespace lumo::gfx {
class GpuDevice;
class Textures;
}  // namespace lumo::gfx
namespace lumo::map {
class MapTextures;
}

namespace lumo::grotto {

// Chest rank range by (floor − 1) div 4 + monster rank − 1, valid for 0..11.
inline constexpr std::array<std::int32_t, 12> CHEST_RANK_LOW{1, 1, 1, 1, 2, 2, 3, 3, 4, 5, 1, 4};
inline constexpr std::array<std::int32_t, 12> CHEST_RANK_HIGH{2, 2, 3, 4, 5, 6, 7, 8, 9, 9, 10, 10};

// The rank of each of `chests` chests of a floor, one draw each from a
// generator at seed + floor; all 0 (and no draw) outside the table.
std::vector<std::int32_t> chest_ranks(std::uint16_t seed, std::uint8_t floor, std::uint8_t rank, std::size_t chests);

// The rank one draw r gives in row i: r of 0 and 1 both give the low end.
std::int32_t chest_rank(std::size_t i, int r);

// Map units between the centres of two neighbouring cells.
inline constexpr float CELL_WIDTH = 8.0F;
// The ground and wall grids' cell.
inline constexpr float GROTTO_GRID_CELL = 2.0F;

struct ChestSpot {
  Cell cell;
  glm::vec3 pos{0.0F};    // where the chest stands
  std::int32_t rank = 0;  // 0 when the rank table has no row
};

struct GrottoMap {
  map::MapData map;    // code "Z0{look}M01", the piece set's
  FloorLayout layout;  // whole: the roaming paths are built over it
  std::vector<ChestSpot> chests;
  glm::vec3 spawn{0.0F};
  float spawn_yaw = 0.0F;  // radians
  glm::vec3 stairs{0.0F};  // the centre of the stairs cell, on the ground
};

// The roaming monsters' places and paths of a generated floor: built over
// the floor's walkable cells (`roaming_cells`), so that each path node
// stands on a cell the party can walk; `key` is the floor's number for the
// places' draws and `code` its map code.
map::GrottoPaths floor_paths(const FloorLayout& layout, std::uint32_t key, std::string_view code);

// The camera of a look: value 10 of the map list's "Z0{look}M01" entry
// (kind 1 when missing); the rows are the field's camera kinds.
map::CameraSettings grotto_camera(const Assets& assets, std::uint8_t look);

// The turn by `yaw` about the vertical axis, then the move to `pos`.
glm::mat4 placement_matrix(glm::vec3 pos, float yaw);

map::Tri transform_triangle(const map::Tri& t, const glm::mat4& m);

// The nearest point around (x, z), ring by ring (17 rings of 0.25, 1089
// points), that stands on ground within 0.6 of height t with no wall within
// 0.4; (x, t, z) when none does.
glm::vec3 free_spot(const map::Ground& ground, const map::Walls& walls, float x, float z, float t);

// Builds the floor on the CPU: `map.pieces` hold one batch each (node −1),
// in the order (piece code, model, material); no GPU object is made.
core::Result<GrottoMap> build_grotto_floor(const Assets& assets, const GrottoInfo& grotto, std::uint8_t floor);

// The floor with its parts on the renderer. Textures come through the map
// texture cache, so that visiting floors again does not grow the registry.
core::Result<GrottoMap> build_grotto_map(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures,
                                         map::MapTextures& cache, const GrottoInfo& grotto, std::uint8_t floor);

}  // namespace lumo::grotto
