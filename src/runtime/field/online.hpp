// The shared world on the field: the room the field opened or joined, the
// other players as this field shows them, the notices of who came and went,
// and once a frame the room's events taken, the others' positions eased
// towards the last ones they sent, and this player's own presence and world
// changes sent. The room itself stands behind `net::RoomLink`.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/field/world_state.hpp"
#include "runtime/net/link.hpp"
#include "runtime/net/records.hpp"
#include "runtime/net/shared.hpp"

namespace lumo::field {

class Field;

// Another player of the room.
struct Remote {
  net::Player player;
  std::optional<net::Presence> presence;  // the last one received
  std::array<float, 3> drawn{};           // where the field shows it, eased towards `presence`
  float drawn_facing = 0.0F;
  float motion_clock = 0.0F;  // restarts when the motion's name changes
};

// How long a notice stays on the screen, in seconds.
inline constexpr float NOTICE_SECONDS = 4.0F;

struct Notice {
  std::string text;
  float left = NOTICE_SECONDS;
};

struct Online {
  std::unique_ptr<net::RoomLink> link;
  bool host = false;
  std::uint8_t my_id = 0;
  bool welcomed = false;
  std::vector<Remote> remotes;
  std::vector<Notice> notices;
  SharedState state;
  // The host's world a guest received, applied when it arrives in it.
  std::optional<net::WorldState> pending_world;
  // The shared-world messages received this frame that no step here handles yet, in order.
  std::vector<std::pair<std::uint8_t, net::SharedMsg>> received;
  std::optional<net::Presence> last_sent;
  bool ended = false;  // the room was closed or refused
};

// The field's change as it travels: markers, nodes (none: removed), picks and the host's rest.
net::Change wire_change(const Change& change);
net::WorldState wire_world(const WorldState& state);

// Adds the player unless one with that id is listed already.
void add_remote(Online& online, net::Player player);

// One frame of the shared world: the events, the easing, the notices' clocks,
// then the own presence (when it changed) and the world's change (four times a second).
void update_shared(Online& online, Field& field, float dt);

// Ends the room (a host closes it, a guest leaves) and forgets every other player.
void end_session(Online& online);

// The others on map `map_id`, as the field draws them.
std::vector<const Remote*> remotes_on(const Online& online, std::int32_t map_id);

}  // namespace lumo::field
