// Which characters stand on a map, where and how they move, from the area's
// cast table (data/scenario/{area}.npc/{area}npc.bin) and placement table
// ({area}place.bin), for a story stage.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "formats/cfgbin.hpp"
#include "runtime/assets.hpp"
#include "runtime/map/cell_grid.hpp"

namespace lumo::map::npc {

struct Story {
  std::int32_t major = 0;
  std::int32_t minor = 0;
  std::int32_t step = 0;
  bool night = false;

  // major × 1000 + minor × 10 + step.
  std::int64_t stage() const { return stage_of(major, minor, step); }
  static std::int64_t stage_of(std::int64_t major, std::int64_t minor, std::int64_t step) {
    return major * 1000 + minor * 10 + step;
  }
  // "Story { major: 2, minor: 4, step: 5, night: false }"
  std::string debug() const;
  friend bool operator==(const Story&, const Story&) = default;
};

struct Box {
  float x_max = 0, z_max = 0, x_min = 0, z_min = 0;
  bool operator==(const Box&) const = default;
};
struct Line {
  float angle = 0, reach = 0;
  bool operator==(const Line&) const = default;
};
struct Points {
  std::vector<Vec3> points;
  bool in_order = false;
  bool operator==(const Points&) const = default;
};
using Route = std::variant<std::monostate, Box, Line, Points>;

struct Walk {
  static constexpr std::uint32_t NO_TURN = 4;
  static constexpr std::uint32_t NO_PAUSE = 8;
  static constexpr float DEFAULT_SPEED = 122.0F / 4096.0F;

  Route route;
  std::uint32_t bits = 0;
  float speed = DEFAULT_SPEED;  // map units per 1/30 s
  // The character's balloon: its kind (0 to 7) and how much higher than the
  // standard lift it hangs over the character.
  std::optional<std::pair<std::uint8_t, float>> pair;
  std::optional<Vec3> point;
  // Every walk row of the record as read, for the fields other modules read.
  std::vector<formats::Entry> rows;

  // The balloon kind of the record; none without a balloon row.
  std::optional<std::uint32_t> bubble() const {
    return pair ? std::optional<std::uint32_t>{pair->first} : std::nullopt;
  }
  // The balloon's height over the standard lift; 0 without a balloon row or
  // when the row's height is not a number.
  float bubble_height() const { return pair && std::isfinite(pair->second) ? pair->second : 0.0F; }
};

struct TalkBox {
  float x_max = 0, z_max = 0, x_min = 0, z_min = 0;
  std::int32_t number = 0;
  bool contains(float x, float z) const { return x_min < x && x < x_max && z_min < z && z < z_max; }
};

struct Placement {
  std::int32_t id = 0;
  std::int32_t kind = 0;
  std::optional<std::string> name;
  Vec3 position{0.0F};
  float facing = 0.0F;
  std::vector<TalkBox> boxes;
  Walk walk;
  std::uint8_t voice = 0;
};

// The area of a map, for its characters and its trigger areas: the first
// three code points of its code (all of it when shorter).
std::string area_of(std::string_view code);

// The quest-state test of a placement row: s = -1 not offered, 0 taken,
// 1 given up, 2 done, 3 offered, 4 delivered and not offered; other values hold.
bool quest_state_holds(std::int32_t s, std::uint8_t state);

// The placements of map `map_id`, sorted by id, at most one per id; empty when
// either table is missing or broken.
std::vector<Placement> placements(const Assets& assets, std::string_view area, std::int32_t map_id, const Story& story,
                                  const std::set<std::uint32_t>& global,
                                  const std::map<std::int32_t, std::uint8_t>& quests);
// The same from the two tables already parsed.
std::vector<Placement> placements_of(const formats::CfgBin& cast, const formats::CfgBin& place, std::int32_t map_id,
                                     const Story& story, const std::set<std::uint32_t>& global,
                                     const std::map<std::int32_t, std::uint8_t>& quests);

}  // namespace lumo::map::npc
