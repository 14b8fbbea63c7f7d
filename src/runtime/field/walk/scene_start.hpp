// Where a scene starts: on the current map (placing the hero as its list
// entry asks, only when the map was just loaded for it), or through a map
// change that carries it.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>

#include "runtime/map/map_data.hpp"

namespace lumo::field {

inline constexpr std::int32_t EVENT_FACING = 0x100;
inline constexpr std::int32_t EVENT_ANYWHERE = 0x80;

// The scene list's entry as the start needs it; a place of (0, 0, 0) is no place.
struct SceneEntry {
  std::int32_t id = 0;
  std::int32_t map = 0;
  std::optional<std::pair<map::Vec3, float>> place;
  std::int32_t flags = 0;
};

// The list's place, or none for (0, 0, 0).
std::optional<std::pair<map::Vec3, float>> entry_place(map::Vec3 p, float yaw);

struct NotListed {
  friend bool operator==(const NotListed&, const NotListed&) = default;
};
// The scene plays on another map: a warp to its spawn that carries the scene.
struct OnMap {
  std::int32_t map = 0;
  friend bool operator==(const OnMap&, const OnMap&) = default;
};
// The scene starts here; the hero moves and turns when given.
struct Here {
  std::optional<map::Vec3> position;
  std::optional<float> facing;
  bool clears_game_cleared = false;
  friend bool operator==(const Here&, const Here&) = default;
};
using PlayPlan = std::variant<NotListed, OnMap, Here>;

// The plan of starting `entry` (none: not in the lists) on map `map_id`.
// `snap` finds the ground below a point for the hero, when there is one.
template <typename Snap>
PlayPlan plan_play(const std::optional<SceneEntry>& entry, std::int32_t map_id, bool scene_arrival, Snap&& snap);

// True only while a map change or a load starts the scene its map was loaded
// for; the guard clears it on every way out, errors included.
class SceneArrival {
 public:
  explicit SceneArrival(bool& flag) : flag_(flag) { flag_ = true; }
  ~SceneArrival() { flag_ = false; }
  SceneArrival(const SceneArrival&) = delete;
  SceneArrival& operator=(const SceneArrival&) = delete;

 private:
  bool& flag_;
};

inline constexpr std::int32_t ENDING_EPILOGUE_SCENE = 29450;

template <typename Snap>
PlayPlan plan_play(const std::optional<SceneEntry>& entry, std::int32_t map_id, bool scene_arrival, Snap&& snap) {
  if (!entry) return NotListed{};
  if (entry->map != map_id && (entry->flags & EVENT_ANYWHERE) == 0) return OnMap{entry->map};
  Here here;
  if (entry->place) {
    const auto& [p, yaw] = *entry->place;
    if (scene_arrival) here.position = snap(p).value_or(p);
    if ((entry->flags & EVENT_FACING) != 0 || scene_arrival) here.facing = yaw;
  }
  here.clears_game_cleared = entry->id == ENDING_EPILOGUE_SCENE;
  return here;
}

}  // namespace lumo::field
