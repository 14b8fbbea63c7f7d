// Online rooms through the relay: the host's control link that receives the
// room code and the guests' announcements, and one bridge per guest link that
// carries the room's byte stream between the relay and a local socket pair. The
// room on each side is the local-network room itself, so both kinds of room
// speak the same protocol, frame for frame.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net_service.hpp"

namespace lumo::platform {

// The public root certificates the program trusts (the system's bundle when it was built).
extern const char* const kRelayRoots;

struct RelayOptions {
  // PEM roots to trust instead of the built-in ones.
  std::optional<std::string> roots;
  std::chrono::milliseconds connect_timeout{5'000};
  std::chrono::milliseconds handshake_timeout{10'000};
  std::chrono::milliseconds open_timeout{10'000};  // "opened", and "linked" on a guest slot
  std::chrono::milliseconds join_timeout{15'000};  // "linked" on the joining side
};

// Opens an online room. The code arrives as `Code`; a relay that cannot be had or
// refuses gives `Refused` with the text for the player; a control link lost while
// the room is open gives `RelayLost`.
std::unique_ptr<HostRoom> start_online_host(NetService& service, std::string url, std::string name, net::Player me,
                                            RelayOptions options = {});

// Joins the online room with a typed code. As `join_room`, the answer arrives as events.
std::unique_ptr<net::RoomLink> join_online(NetService& service, std::string url, std::string_view typed_code,
                                           std::string name, net::json::Value look, RelayOptions options = {});

// Writes "relais {url} : {cause}" on the error output and returns the text for the player.
std::string relay_error(std::string_view url, std::string_view cause);

}  // namespace lumo::platform
