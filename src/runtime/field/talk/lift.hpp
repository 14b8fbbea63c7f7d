// The lift of the royal suites: a question over a list of floors (or yes and
// no), then the ride scene by the register's rank and the map change.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lumo::field::lift {

inline constexpr std::int64_t FLOOR_MAPS = 50500;
inline constexpr std::int32_t CORRIDOR = 50108;
inline constexpr float FLOOR_X = 0.169921875F;
inline constexpr float CORRIDOR_X = 0.14990234375F;
inline constexpr float ARRIVAL_Z = -7.699951171875F;
inline constexpr std::string_view TEXTS = "data/bin/menu/str_ev.gp2/str_ev_<LG>.nat";

struct Lift {
  std::vector<std::int32_t> floors;  // empty: a yes-or-no question
  std::size_t cursor = 0;
  // What the question shows: its line and its entries' labels.
  std::string question{};
  std::vector<std::string> labels{};
  friend bool operator==(const Lift&, const Lift&) = default;
};

// The frame's keys; `automatic` is LUMO_AUTO, which confirms by itself.
struct Keys {
  bool up = false;
  bool down = false;
  bool cancel = false;
  bool confirm = false;
  bool automatic = false;
};

// Where the lift goes: a map of the list, arriving at (x, 0, ARRIVAL_Z) facing 0.
struct Ride {
  std::int32_t map = 0;
  float x = 0.0F;
  friend bool operator==(const Ride&, const Ride&) = default;
};
struct Closed {
  friend bool operator==(const Closed&, const Closed&) = default;
};
// Still open (with its moved cursor), closed, or a ride.
using Answer = std::variant<Lift, Closed, Ride>;

// One frame of the question.
Answer update(Lift lift, const Keys& keys);

// The ride scene of a register rank.
std::int32_t ride_scene(std::int64_t rank);

// The shown part of a question or label: the text before "<YESNO>".
std::string_view shown(std::string_view line);

// The lift over `floors`, with its question and labels from the lift's
// texts: line 1 over a list of floors (floor f labelled by line f + 100),
// else line 0 over "Oui" and "Non".
Lift open(std::vector<std::int32_t> floors, const std::map<std::uint32_t, std::string>& texts);

}  // namespace lumo::field::lift
