// A door's leaf as the field animates it: it swings open, fades out or stays,
// swings back shut, and obeys the scenes' door operations. The leaf's state
// is the field's; the map keeps the door's place, collision and vertices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

namespace lumo::field {

inline constexpr std::uint32_t DOOR_REVERSED = 0x2;
inline constexpr std::uint32_t DOOR_EXIT = 0x8;
inline constexpr std::uint32_t DOOR_WIDE = 0x40;
inline constexpr std::uint32_t DOOR_STAYS = 0x80;
// How long a door is pushed before it opens, and how long an opened exit door
// waits before the map changes (8 frames).
inline constexpr float DOOR_PUSH_SECONDS = 0.1F;
inline constexpr float DOOR_EXIT_SECONDS = 8.0F / 30.0F;
inline constexpr float DOOR_TURN_SPEED = 3.0F;  // radians a second

// The scenes' and the story's operations on a door.
enum class DoorOp : std::int32_t {
  Open = 540,
  OpenStaying = 584,
  Close = 563,
  Hide = 585,
  OpenAtOnce = 586,
  Reset = 843,
};

struct DoorLeaf {
  enum class State : std::uint8_t { Closed, Swinging, Fading, Open };

  State state = State::Closed;
  float angle = 0.0F;
  float target = 0.0F;
  float alpha = 1.0F;
  bool stay_open = false;
  bool closing = false;
  // The flags of the door's zone-file placement; none for a plain door piece.
  std::optional<std::uint32_t> placement;

  // The angle the leaf opens to.
  float open_angle() const;
  void open();
  // A scene or story operation; true when the leaf's vertices must be rebuilt at once.
  bool script(std::int32_t op);
  // One frame; true when the leaf moved or faded, so its vertices change.
  bool update(float dt);
  // The leaf blocks the way while shut or swinging back shut.
  bool solid() const { return state == State::Closed || closing; }
  friend bool operator==(const DoorLeaf&, const DoorLeaf&) = default;
};

// One frame of pushing: the push time grows while the push lasts and falls
// back to 0 when it breaks; true (and back to 0) once it passes 0.1 s.
bool push_step(float& push, bool pushed, float dt);

// An opened exit door: its placement order and the exit it guards.
struct OpenedExitDoor {
  std::uint32_t order = 0;
  std::size_t exit = 0;
};
// The exit a set of exit doors opened in one frame leads to: the lowest
// (order, exit index).
std::optional<std::size_t> door_exit_of(std::span<const OpenedExitDoor> opened);

// A map node compared with a 32-bit number: the node truncated to 32 bits.
bool node_is(std::int64_t node, std::int32_t number);

}  // namespace lumo::field
