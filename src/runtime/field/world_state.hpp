// The shared world's state difference: the state each side last sent, and
// four times a second what changed since then (progress markers switched on
// or off, map nodes, gather picks and, from the host, the rest of the state).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/field/ship.hpp"
#include "runtime/save/save_data.hpp"

namespace lumo::field {

struct NodeRecord {
  std::int32_t map = 0;
  std::int32_t node = 0;
  std::uint8_t state = 0;  // 2: the node left the state
  friend bool operator==(const NodeRecord&, const NodeRecord&) = default;
};

struct WorldState {
  std::array<std::int32_t, 3> story{};
  bool night = false;
  std::vector<std::int32_t> flags;
  std::vector<std::int32_t> marks;
  std::vector<std::int32_t> global;
  std::vector<NodeRecord> nodes;
  std::vector<save::Thread> threads;
  std::uint64_t live = 0;
  std::vector<std::pair<std::int32_t, std::uint8_t>> quests;
  std::vector<std::uint32_t> opened;
  std::vector<std::pair<std::string, double>> gathered;
  std::optional<float> clock;
  std::optional<std::int32_t> companion;
  std::int32_t express_stop = 0;
  std::optional<Ship> ship;
  std::uint8_t realm_visit = 0;
  std::uint32_t guests = 0;
  std::uint32_t royal_guests = 0;
  bool quest_news = false;
};

// The kinds of the on and off lists.
enum class Marker : std::uint8_t { Flag = 0, Mark = 1, Global = 2, Opened = 3 };

struct Change {
  std::vector<std::pair<Marker, std::int64_t>> on;
  std::vector<std::pair<Marker, std::int64_t>> off;
  std::vector<NodeRecord> nodes;
  // A pick with its age in seconds of play, or none when it went away.
  std::vector<std::pair<std::string, std::optional<double>>> gathered;
  std::optional<WorldState> rest;
};

// The world state of a snapshot.
WorldState world_state(const save::SaveData& save);
// The state without its six lists and its clock.
WorldState rest_of(const WorldState& state);
// Whether two reduced states are the same, member by member.
bool same_rest(const WorldState& a, const WorldState& b);
// What changed from `last` to `now`; none when nothing did. `with_rest` on the host.
std::optional<Change> state_difference(const WorldState& last, const WorldState& now, double playtime, bool with_rest);

inline constexpr float STATE_PERIOD = 0.25F;

// The shared-world step of the state: every 0.25 s (or at once without a
// last sent state) a new state from `snapshot`; the first one is only kept.
struct SharedState {
  std::optional<WorldState> last;
  float timer = 0.0F;

  std::optional<Change> step(float dt, const std::function<WorldState()>& snapshot, double playtime, bool host);
};

}  // namespace lumo::field
