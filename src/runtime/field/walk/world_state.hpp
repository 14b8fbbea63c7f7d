// The shared world's state difference: the state each side last sent, and
// four times a second what changed since then (progress markers switched on
// or off, map nodes, gather picks and, from the host, the rest of the state).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "runtime/field/field_state.hpp"
#include "runtime/field/ship.hpp"
#include "runtime/net/records.hpp"
#include "runtime/net/shared.hpp"
#include "runtime/save/save_data.hpp"

namespace lumo::field {

// The shared world travels in the records of the room's messages; the field
// computes and applies them in the same form, so there is one path both ways.
using WorldState = net::WorldState;
using Change = net::Change;
// The kinds of the on and off lists.
using Marker = net::ChangeKind;
namespace marker = net::change_kind;
// A node entry of a change: map, node, and its state (net::node_state).
using NodeEntry = std::tuple<std::int32_t, std::int32_t, std::uint8_t>;

// The world state of a snapshot.
WorldState world_state(const save::SaveData& save);
// The state without its six lists and its clock.
WorldState rest_of(const WorldState& state);
// Whether two reduced states are the same, member by member.
bool same_rest(const WorldState& a, const WorldState& b);
// What changed from `last` to `now`; none when nothing did. `with_rest` on the host.
std::optional<Change> state_difference(const WorldState& last, const WorldState& now, double playtime, bool with_rest);

// Applies a change to a world in place: `on` then `off` (a number in both ends
// up absent), node entries replaced or withdrawn, gathering entries taken back
// to instants of `now` (the receiver's play time); with `rest`, every other
// member comes from it. A number that does not fit its list, a kind of no
// list and a node state of no meaning are skipped.
void apply_change(const Change& change, WorldState& world, double now);

// Which of the host's numbers that index the guest's own tables are valid
// here; an invalid one keeps the guest's value.
struct WorldChecks {
  std::function<bool(std::int32_t)> companion;     // none: any
  std::function<bool(std::int32_t)> express_stop;  // none: any
  std::function<bool(std::int32_t)> ship_map;      // none: any
};

class Field;
// The host's numbers that index this field's own tables: a ship on a map
// this cartridge does not have stays where it is; an express stop the desk
// does not know, or a companion that names no attendant, keeps the guest's.
WorldChecks world_checks(const Field& field);

// Puts a world into the field's records: story, switches, nodes, threads (the
// first five), live (at most 4), quests, the copied numbers, opened chests,
// gathering, ship (the starting one when absent) and clock (0 at night, 210 by
// day when absent, brought into [0, 420)).
void apply_world(Saved& saved, Progress& progress, const WorldState& world, const WorldChecks& checks = {});

inline constexpr float STATE_PERIOD = 0.25F;

// The shared-world step of the state: every 0.25 s (or at once without a
// last sent state) a new state from `snapshot`; the first one is only kept.
struct SharedState {
  std::optional<WorldState> last;
  float timer = 0.0F;

  std::optional<Change> step(float dt, const std::function<WorldState()>& snapshot, double playtime, bool host);
};

}  // namespace lumo::field
