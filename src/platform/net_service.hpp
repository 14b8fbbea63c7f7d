// The network service: one thread that runs every socket of online play, and
// the local-network rooms on it (opening a room, joining one, finding rooms).
// The field only hands work to the service and takes the events it queued, so
// a frame never waits on the network. Every connection queues whole frames
// with one write outstanding, ends a peer whose queue passes `MAX_WRITE_QUEUE`,
// and notices a vanished peer by TCP keepalive. A message too large to be
// framed ends the connection it was for, with a line on the error output.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "runtime/net/link.hpp"
#include "runtime/net/room.hpp"

namespace lumo::platform {

// Bytes queued to one peer beyond which that peer is dropped.
inline constexpr std::size_t MAX_WRITE_QUEUE = 2 << 20;
// Connections that may wait for their `Hello` at once, from one address and in
// all. One more from an address that holds its share is closed on arrival. One
// more when the table is full takes the place of the oldest waiting connection
// that has sent nothing for `HELLO_QUIET`, or else of the oldest: a guest sends
// its `Hello` at once, so silent connections from any number of machines never
// keep it out.
inline constexpr std::size_t MAX_PENDING_HELLOS_PER_ADDRESS = 2;
inline constexpr std::size_t MAX_PENDING_HELLOS = 64;
inline constexpr std::chrono::milliseconds HELLO_QUIET{500};
// Rooms kept from one search, and probe answers a room gives in one second.
inline constexpr std::size_t MAX_FOUND_ROOMS = 32;
inline constexpr unsigned MAX_PROBE_ANSWERS = 20;
// Reading from one peer: bytes a second, and the burst it may take at once.
inline constexpr std::size_t READ_RATE = 512 * 1024;
inline constexpr std::size_t READ_BURST = 2 << 20;

struct NetOptions {
  // A connection that has not sent its `Hello` this long after it was accepted is closed.
  std::chrono::milliseconds hello_timeout{10'000};
  std::chrono::milliseconds connect_timeout{3'000};
  // TCP keepalive: idle time, then probes this far apart; a peer that answers none is gone.
  std::chrono::seconds keepalive_idle{10};
  std::chrono::seconds keepalive_interval{3};
  int keepalive_count = 5;
  // Out of descriptors, accepts must work this long after the last failure
  // before the room says on the error output that it takes connections again.
  std::chrono::milliseconds accept_settle{5'000};
};

class NetService {
 public:
  explicit NetService(NetOptions options = {});
  // Gives queued frames at most 200 ms to leave, then stops the thread.
  ~NetService();
  NetService(const NetService&) = delete;
  NetService& operator=(const NetService&) = delete;

  const NetOptions& options() const { return options_; }
  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  NetOptions options_;
  std::unique_ptr<Impl> impl_;
};

// An open room, as the host's field holds it.
class HostRoom : public net::RoomLink {
 public:
  // The room port in use (0 for an online room).
  virtual std::uint16_t port() const = 0;
  // The room as it answers probes.
  virtual net::Room room() const = 0;
};

// Opens a room on `bind_addr`:`port` (TCP for guests, UDP of the same number for
// probes); port 0 lets the system choose, with up to 20 tries for a UDP port of
// the same number. Errors: "port {} pris", "port UDP {} pris", "aucun port libre".
core::Result<std::unique_ptr<HostRoom>> start_host(NetService& service, std::string name, net::Player me,
                                                   std::uint16_t port, const std::string& bind_addr = "0.0.0.0");

// Joins the room at `addr`:`port` with the hero's name and look. Returns at once;
// the `Welcome` or the `Refused` arrives as an event. A connection that cannot be
// made within the connect time-out gives `Refused` with the cause, then `Closed`.
std::unique_ptr<net::RoomLink> join_room(NetService& service, const std::string& addr, std::uint16_t port,
                                         std::string name, net::json::Value look);

// A search for rooms, running on the service.
class RoomSearch {
 public:
  virtual ~RoomSearch() = default;
  // The rooms that answered, in arrival order, once the wait is over; none before.
  virtual std::optional<std::vector<net::Room>> rooms() = 0;
};

// Sends one probe to `broadcast_addr` on each of `ports` (the field passes the room
// port and 255.255.255.255) and collects the answers for `wait`. Never fails: a
// socket error gives an empty or shorter list.
std::unique_ptr<RoomSearch> discover_rooms(NetService& service, const std::string& broadcast_addr,
                                           std::vector<std::uint16_t> ports, std::chrono::milliseconds wait);

// What the service does with what its peers send, without their sockets. Every
// connection and every search runs the bytes it reads through these.

// The messages of a stream's frames as they come, each with its frame's size,
// handed to `take` while it asks for more. A frame too long, or a body that is
// no message, ends the stream with the reader's error.
core::Result<void> read_messages(net::FrameReader& reader,
                                 const std::function<bool(net::Msg, std::size_t bytes)>& take);

// The host's answer to a newcomer's first message.
struct Greeting {
  std::optional<net::Player> admitted;  // the newcomer, now in the room
  std::string welcome;                  // admitted: the newcomer's `Welcome`, framed
  std::optional<net::Msg> joined;       // admitted: for the guests already there
  std::optional<net::Msg> refusal;      // not admitted: the `Refused` that ends the newcomer
  std::optional<core::Error> trouble;   // a line for the error output
};
// None when the message is no `Hello`: the connection ends without an answer.
std::optional<Greeting> greet(net::HostState& state, net::Msg first);

// A guest's message as the host passes it on, with the guest's id: the frame
// for the other guests and the event for its own field.
struct Relayed {
  std::string frame;
  net::NetEvent event;
  bool look_changed = false;  // the room's list changed with it
};
// None for what a host drops from a guest; an error when the message cannot be framed again.
core::Result<std::optional<Relayed>> relay_from(net::HostState& state, std::uint8_t id, net::Msg m);

// Adds the room a datagram from `from` announces, unless it is no answer, one
// already found (same address and port) or one past `MAX_FOUND_ROOMS`; whether it did.
bool add_found_room(std::vector<net::Room>& rooms, std::string_view datagram, const std::string& from);

}  // namespace lumo::platform
