// The nodes of a loaded map: their transforms with the moves scenes ask for,
// which are hidden (by scenes, the story, slides and the time of day), and
// carrying the parts' vertices along when a node moves.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>

#include "runtime/map/map_data.hpp"

namespace lumo::gfx {
class GpuDevice;
}

namespace lumo::map {

// The engine functions that move a node: 575 its position, 576 its yaw, 577 its scale.
struct NodeChange {
  enum class Kind : std::uint8_t { Position, Yaw, Scale };
  Kind kind = Kind::Position;
  Vec3 value{0.0F};  // the yaw in value.x
};

// The node's world transform: its local transforms and its parents' (at most
// 32 parents). With `with_moves`, a node's move replaces its translation, Y
// angle or scale where given.
glm::mat4 node_transform(const MapData& map, std::int64_t node, bool with_moves);

// Whether the node or one of its parents (at most 32 levels) is hidden.
bool node_hidden(const MapData& map, std::int64_t node);

// Hides every node whose time mask lacks the bit of day phase `phase` (0 night
// to 3 evening), replacing the previous phase's set.
void set_time_slot(MapData& map, std::uint32_t phase);

// Records a scene's move of a node; a node the map does not have records nothing.
void move_node(MapData& map, std::int64_t node, NodeChange change);

// After a move: carries the rest vertices of every part whose node or a
// parent moved, and uploads them.
void apply_node_moves(MapData& map, gfx::GpuDevice& gpu);

// Of the nodes named `name` (at least two), shows only the highest-numbered
// one when `at_end`, else the lowest.
void set_slide(MapData& map, std::string_view name, bool at_end);

// Hides the models whose node names pass `test`, and shows again those an
// earlier call hid that no longer pass it.
void hide_models(MapData& map, const std::function<bool(std::string_view)>& test);

// The map's furniture gimmicks: each number with its centre, in load order.
std::vector<std::pair<std::int32_t, Vec3>> gimmicks(const MapData& map);
// Opens furniture gimmick `number` at field time `time`: its animation plays
// once from there and stays on its last frame. A number the map lacks, or a
// gimmick already open, changes nothing.
void open_gimmick(MapData& map, std::int32_t number, double time);
// Whether furniture gimmick `number` stands open.
bool gimmick_open(const MapData& map, std::int32_t number);
// The gimmick number of a model node's name: "G" at index 6 and decimal
// digits from index 7 on (a collision node, "A" at index 3, is none).
std::optional<std::int32_t> gimmick_number(std::string_view name);

}  // namespace lumo::map
