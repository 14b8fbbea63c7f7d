// What the field holds of a room: the queue the network service fills with
// events and the field empties once a frame, and the room link (host or guest)
// through which the field sends. Nothing here waits on the network: a send is
// handed to the service's thread and returns at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "runtime/net/msg.hpp"
#include "runtime/net/room.hpp"

namespace lumo::net {

// At most this many events, or this many bytes of frames behind them, wait for
// the field. Past either, the connection that produced the next one is ended as
// on a read error; `Left`, `Closed` and `RelayLost` always find room, so the
// field learns of every ending.
inline constexpr std::size_t MAX_QUEUED_EVENTS = 4096;
inline constexpr std::size_t MAX_QUEUED_EVENT_BYTES = 8 << 20;

// Many producers (the network thread), one consumer (the field). A push never
// blocks for longer than the copy of one event.
class EventQueue {
 public:
  // Queues an event that came from a frame of `bytes` bytes; false when the
  // queue is full and the event was dropped.
  bool push(NetEvent e, std::size_t bytes = 0);
  // Every event queued so far, in order; the queue is empty afterwards.
  std::vector<NetEvent> take();

 private:
  std::mutex mutex_;
  std::vector<NetEvent> events_;
  std::size_t bytes_ = 0;
};

// The field's side of a room it opened or joined.
class RoomLink {
 public:
  virtual ~RoomLink() = default;

  // Every event queued since the last call, in the order they were queued.
  virtual std::vector<NetEvent> take_events() = 0;
  // The other participants as the host knows them (the guests, in the order they
  // were admitted; never the host itself). A guest gets an empty list: it keeps
  // its own from `Welcome`, `Joined` and `Left`.
  virtual std::vector<Player> current() const = 0;

  // The own presence, shared-world message and look. The host sends them to every
  // guest with id 0; a guest sends them to its host with its own id (0 until its
  // `Welcome` arrived). A host's look also goes into every later `Welcome`.
  virtual void send_presence(const Presence& presence) = 0;
  virtual void send_share(std::string body) = 0;  // the message's text, as `shared_to_text` writes it
  virtual void send_look(json::Value look) = 0;
  // A message to one guest only; nothing when no guest has that id. A guest ignores it.
  virtual void send_to(std::uint8_t id, Msg m) = 0;

  // Ends the room (host: `Closed` to every guest) or leaves it (guest). The
  // guest's field then finds `Closed` among its events.
  virtual void close() = 0;
};

}  // namespace lumo::net
