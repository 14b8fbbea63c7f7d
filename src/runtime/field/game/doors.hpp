// The doors and exits of the map in the frame: the field's leaves drive the
// map's door states (and so their solidity for walking), a push opens a door,
// an opened exit door takes the party on after 8 frames, and standing in an
// exit without a door takes it. No map changes here: the exit is returned and
// the game enters it through `Field::enter`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "runtime/field/game/door_leaf.hpp"
#include "runtime/map/map_data.hpp"
#include "runtime/scene/sound.hpp"

namespace lumo::field {

// The margin round an exit within which the hero stands in it.
inline constexpr float EXIT_MARGIN = 0.35F;
// How far ahead of the hero, in heights, Confirm reaches for an exit.
inline constexpr float CONFIRM_AHEAD = 0.8F;
inline constexpr std::uint32_t DOOR_SOUNDS = 100;
inline constexpr std::uint32_t DOOR_SOUND_BASE = 200;

// The opening a door stands in: a horizontal segment from `a` to `b` grown by
// `radius`, between the heights `low` and `high`.
struct Doorway {
  map::Vec3 a{0.0F};
  map::Vec3 b{0.0F};
  float radius = 0.0F;
  float low = 0.0F;
  float high = 0.0F;
  friend bool operator==(const Doorway&, const Doorway&) = default;
};
// A door's doorway is the footprint of its shut leaf: the segment between
// the two leaf corners farthest apart across the floor, grown by the leaf's
// thickness on either side, over the leaf's height. None for a door without
// collision triangles, which never counts as crossed.
std::optional<Doorway> doorway_of(const map::Door& door);
// How deep a disc of radius `r` at `p` lies in the doorway (0 when outside,
// or when p's height is outside [low - 1, high]).
float doorway_depth(const Doorway& doorway, map::Vec3 p, float r);
// The part of the hero's height whose disc crosses an open doorway.
inline constexpr float DOORWAY_REACH = 0.22F;

// The doors of the map as the field runs them.
struct Doors {
  std::vector<DoorLeaf> leaves;                  // one per door of the map
  std::vector<std::optional<Doorway>> doorways;  // one per door of the map
  // The exit an opened exit door leads to, and the seconds before it is taken.
  std::optional<std::pair<std::size_t, float>> door_exit;
  // The exit whose doorway record has just spoken; tried again once its
  // line or scene is over.
  std::optional<std::size_t> doorway_wait;
  // The placement nodes of the doors opened here since the shared world last
  // took them, which it sends to the other players.
  std::vector<std::int64_t> opened_nodes;
};

// The story's say over doors and doorways. A refused doorway becomes the
// exit waited for, and the exit the hero stands in is ignored until he
// leaves it.
class DoorKeepers {
 public:
  virtual ~DoorKeepers() = default;
  // Whether the story refuses the door of placement node `node` now.
  virtual bool door_refuses(std::int64_t node) = 0;
  // Whether the story refuses exit `exit` now.
  virtual bool doorway_refuses(std::size_t exit) = 0;
};

// What else moves the doors in a frame: the positions of a scene's visible
// people, which push doors open, and the story's keepers (none: nothing is
// refused).
struct DoorPeople {
  std::span<const map::Vec3> people;
  DoorKeepers* keepers = nullptr;
};

// The scenes' and the story's door operations waiting in the map's cells,
// in order, on every door of the named node; an opening operation on a shut
// door rings its sound. A request that names no door is dropped.
void apply_door_requests(map::MapData& map, Doors& doors, std::vector<scene::Sound>& sounds);

// Closed leaves for the map's doors.
Doors doors_of(const map::MapData& map);
// The map's state of a door for a leaf: solid while shut or swinging shut.
map::DoorState door_state(const DoorLeaf& leaf);
// The node that names a door: its placement's node, else its own number.
std::int64_t door_node(const map::Door& door);
// The doors that guard exit `exit`, in door order.
std::vector<std::size_t> exit_doors(const map::MapData& map, std::size_t exit);
// The exit a set of doors opened in one frame leads to.
std::optional<std::size_t> door_exit_warp(const map::MapData& map, std::span<const std::size_t> opened);

// Opens the listed doors that are still shut (a list may repeat a door); each
// sound number rings once, and the opened exit doors schedule their exit.
void open_doors(map::MapData& map, Doors& doors, std::span<const std::size_t> list, std::vector<scene::Sound>& sounds);

// One frame of the doors for a hero at `position` facing `facing`: pushes
// open doors after 0.1 s, an opened exit door schedules its exit, the leaves
// move and the map's door states follow. The door sounds (each number once)
// join `sounds`.
void update_doors(map::MapData& map, Doors& doors, map::Vec3 position, float facing, bool walking, float dt,
                  std::vector<scene::Sound>& sounds, const DoorPeople& others = {});

// What Confirm found among the doors and exits in front of the hero: when
// `answered`, the press is spent (a door opened or its keepers refused it,
// an exit was refused or is taken) and the frame ends; `exit` is the exit
// taken.
struct ConfirmAnswer {
  bool answered = false;
  std::optional<std::size_t> exit;
  friend bool operator==(const ConfirmAnswer&, const ConfirmAnswer&) = default;
};

// How far ahead of the hero, in heights, Confirm looks for a shut door's
// leaf, and the radius of the disc there that touches it.
inline constexpr float CONFIRM_DOOR_AHEAD = 0.6F;
inline constexpr float CONFIRM_DOOR_TOUCH = 0.3F;

// Confirm pressed: the shut doors in front (pushed, or whose leaf a disc
// 0.6 h ahead touches) open, with the doors guarding the same exit and those
// of the same node, and the map changes only through the door exit; without
// a door in front, the first exit without a door that the hero stands in
// (for a Confirm exit) or faces.
ConfirmAnswer confirm_step(map::MapData& map, Doors& doors, map::Vec3 position, float facing, float h,
                           std::vector<scene::Sound>& sounds, DoorKeepers* keepers = nullptr);

// The exit waited for after its doorway record spoke, taken: when none of
// its numbers is blocked now, its doorless exit is returned, or its doors
// open for the hero to walk through.
std::optional<std::size_t> doorway_wait_step(map::MapData& map, Doors& doors, const std::set<std::int32_t>& blocked,
                                             std::vector<scene::Sound>& sounds);

// The exit to take this frame, after the doors moved: a scheduled door exit
// whose time ran out, else the first exit with a door open whose doorway
// the hero walks into, else the first exit without a door he stands in.
// `ignore_warp` (the exit he arrived in) holds until he leaves it.
std::optional<std::size_t> exit_step(const map::MapData& map, Doors& doors, std::optional<std::size_t>& ignore_warp,
                                     map::Vec3 position, float h, float dt, DoorKeepers* keepers = nullptr);

}  // namespace lumo::field
