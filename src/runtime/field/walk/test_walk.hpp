// The test walk of LUMO_WALK and LUMO_TALK: steps of "map:target[:label]"
// that free exploration carries out one per frame.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace lumo::field {

// A target: a character number, or an area (A n, coded −1000 − n), a group
// trick (T n, −3000 − n) or a doorway (D n, −2000 − n).
struct WalkStep {
  std::string map;
  std::int32_t target = 0;
  std::optional<std::int32_t> label;
  friend bool operator==(const WalkStep&, const WalkStep&) = default;
};

// A target's code; none when it does not parse or its code leaves the i32 range.
std::optional<std::int32_t> walk_target(std::string_view text);

// The steps of LUMO_WALK, separated by ","; steps that do not parse are dropped.
std::deque<WalkStep> parse_walk(std::string_view text);

// LUMO_TALK's step on the current map: its number, or −1 when it does not parse.
WalkStep talk_step(std::string_view map, std::string_view text);

// What a step's target names.
enum class TargetKind : std::uint8_t { Character, Area, Doorway, Trick };
struct Target {
  TargetKind kind = TargetKind::Character;
  std::int32_t number = 0;
  friend bool operator==(const Target&, const Target&) = default;
};
// The kind and number of a coded target: areas from −1000 down, doorways
// from −2000 down and tricks from −3000 down; anything else is a character
// number (a negative one names nobody).
Target decode_target(std::int32_t code);

// The test walk's state: the environment's hooks as given at the start, read
// into steps on the first free frame.
struct TestWalk {
  std::optional<std::string> walk;       // LUMO_WALK
  std::optional<std::string> talk;       // LUMO_TALK
  std::optional<std::string> take_warp;  // LUMO_TAKE_WARP
  bool trace = false;                    // LUMO_DEBUG_STORY
  bool read = false;                     // the hooks were read
  std::deque<WalkStep> steps{};
  bool sent = false;  // a map change to the front step's map was asked
};

}  // namespace lumo::field
