// What the field asks of the network to open or join a room. The platform's
// network service implements it; tests give a fake. Every call returns at
// once: a join's answer and a search's rooms arrive later.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "runtime/net/link.hpp"
#include "runtime/net/room.hpp"

namespace lumo::net {

// A search for rooms under way.
class RoomSearch {
 public:
  virtual ~RoomSearch() = default;
  // The rooms that answered, in arrival order, once the wait is over; none before.
  virtual std::optional<std::vector<Room>> rooms() = 0;
};

class NetStarter {
 public:
  virtual ~NetStarter() = default;
  // The local-network port rooms use (`LUMO_NET_PORT`, else 47909).
  virtual std::uint16_t port() const = 0;
  // The relay of online rooms (`LUMO_RELAY` when set, else the setting).
  virtual std::string relay() const = 0;
  // Opens a local-network room; errors name the port that could not be had.
  virtual core::Result<std::unique_ptr<RoomLink>> host_lan(std::string name, Player me) = 0;
  // Opens an online room: its code, or the relay's refusal, arrives as an event.
  virtual std::unique_ptr<RoomLink> host_online(std::string name, Player me) = 0;
  // Joins the room at an address; the answer arrives as an event.
  virtual std::unique_ptr<RoomLink> join_lan(const std::string& address, std::uint16_t port, std::string name,
                                             json::Value look) = 0;
  // Joins an online room by its typed code; the answer arrives as an event.
  virtual std::unique_ptr<RoomLink> join_online(const std::string& code, std::string name, json::Value look) = 0;
  // Looks for rooms on the local network for 0.8 s.
  virtual std::unique_ptr<RoomSearch> search() = 0;
};

}  // namespace lumo::net
