// A local-network room without its sockets: the room port, the discovery
// datagrams, and the host's room state that admits, lists and removes guests.
// The network service drives it from its own thread; every decision about who
// is in the room is taken here, so it is tested without a socket.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/error.hpp"
#include "runtime/net/msg.hpp"

namespace lumo::net {

inline constexpr std::uint16_t DEFAULT_NET_PORT = 47909;
inline constexpr std::size_t MAX_GUESTS = 3;
inline constexpr std::size_t ROOM_CAPACITY = MAX_GUESTS + 1;
inline constexpr std::string_view PROBE = "LMOLAN?";
inline constexpr std::string_view ANSWER = "LMOLAN!";
inline constexpr std::string_view ROOM_FULL = "salon plein";

// The room port from the text of `LUMO_NET_PORT` (none when unset): an optional
// "+" and decimal digits up to 65535, else the default. "0" gives 0.
std::uint16_t net_port(std::optional<std::string_view> setting);

// Where the local network's broadcasts go (room searches and tag mode): every
// machine of the network, or the loopback address `LUMO_BROADCAST` gives (four
// decimal numbers up to 255, the first 127), so that tests stay on one machine.
// Anything else, or nothing, is the network.
inline constexpr std::string_view LAN_BROADCAST = "255.255.255.255";
std::string broadcast_address(std::optional<std::string_view> setting);

// The answer to a probe: "LMOLAN!" and the room's compact JSON.
std::string discovery_answer(const Room& room);
// A datagram that answered a probe, or why it is skipped ("salon : …"). `addr` stays empty.
core::Result<Room> read_discovery_answer(std::string_view datagram);

// The refusal of a guest of another protocol version.
std::string version_refusal(std::uint32_t version);

// The host's side of a room: who is in it, in the order they were admitted.
class HostState {
 public:
  HostState(std::string name, Player me, std::uint16_t port);

  struct Admitted {
    Player player;                // the newcomer, with its id
    std::vector<Player> present;  // the `Welcome` list: the host first, then the guests in order
  };
  // Decides on a `Hello`: a refusal reason, or the newcomer admitted with the
  // smallest free id. The name and the look are kept only within the room's bounds.
  std::variant<std::string, Admitted> admit(const msg::Hello& hello);
  // Removes a guest; false when no guest has that id.
  bool leave(std::uint8_t id);
  // Replaces a guest's look; false when no guest has that id.
  bool set_look(std::uint8_t id, json::Value look);
  // Replaces the host's own look, which every later `Welcome` lists.
  void set_me_look(json::Value look);
  void close();

  const Room& room() const { return room_; }
  const Player& me() const { return me_; }
  const std::vector<Player>& guests() const { return guests_; }

 private:
  Room room_;
  Player me_;
  std::vector<Player> guests_;
};

// What the room service hands to the field, once a frame.
namespace event {
// The messages that reach the field as they came.
using Joined = msg::Joined;
using Left = msg::Left;
using Presence = msg::Presence;
using Look = msg::Look;
using World = msg::World;
using Share = msg::Share;
using Welcome = msg::Welcome;
using Refused = msg::Refused;
using Closed = msg::Closed;
// What the service itself has to say.
struct Code {
  std::string code;
};
struct RelayLost {};
}  // namespace event

using NetEvent = std::variant<event::Joined, event::Left, event::Presence, event::Look, event::World, event::Share,
                              event::Welcome, event::Refused, event::Closed, event::Code, event::RelayLost>;

// The event a guest's client reports for a message from its host; none for a `Hello`.
// `Closed` ends the room, as any read failure does. Names are bounded as the host's room bounds them.
std::optional<NetEvent> client_event(Msg m);

}  // namespace lumo::net
