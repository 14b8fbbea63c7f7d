// The relay of online rooms: it gives a host a room code, tells the host when a
// player asks to join with that code, pairs the two links, and then forwards the
// room's bytes between them in order, unread. It holds only rooms, never any
// game state. A room lives on the relay its host opened it on: the code names
// it there only, so players of one room point their games at one relay.
//
// The links run on several threads. A room and every link paired in it live on
// one of them: a link starts on the thread that accepted it and moves, once, to
// its room's thread when its first control message names the room, so that
// forwarding never crosses threads.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/error.hpp"

namespace lumo::platform {

struct RelayConfig {
  std::string address = "127.0.0.1";
  std::uint16_t port = 0;  // 0: the system chooses
  // PEM files of the server's certificate chain and key: wss when given, ws otherwise.
  std::optional<std::string> cert_file;
  std::optional<std::string> key_file;
  std::size_t max_rooms = 10'000;
  std::size_t links_per_ip = 16;
  std::size_t joins_per_minute = 10;  // per IP
  std::size_t guests_per_room = 3;
  // Threads that run the links; 0: one per core.
  std::size_t threads = 0;

  // A link has this long from its connection to its first control message, a
  // joiner this long to be paired with its host's link, and any link this long
  // without a frame (the relay pings it halfway).
  std::chrono::milliseconds first_message_timeout{10'000};
  std::chrono::milliseconds pair_timeout{10'000};
  std::chrono::milliseconds idle_timeout{30'000};
  // Out of descriptors, accepts must work this long after the last failure
  // before the relay says on the error output that it takes links again.
  std::chrono::milliseconds accept_settle{5'000};

  // What one link may send: bytes and frames (fragments and pings included) a
  // second, and the burst it may take at once. A link over either is cut and its
  // address counts a strike; an address with `strikes_to_refuse` strikes within
  // `strike_memory` has its new links closed on arrival.
  std::size_t read_bytes_per_s = 256 * 1024;
  std::size_t read_bytes_burst = 2 << 20;
  std::size_t read_frames_per_s = 200;
  std::size_t read_frames_burst = 1000;
  std::size_t strikes_to_refuse = 3;
  std::chrono::seconds strike_memory{600};

  // When set, called on a link's thread (numbered from 0) with the time each
  // forwarded message spent in the relay: from the read that completed it to
  // the write that handed its last byte back to the system.
  std::function<void(std::size_t thread, std::chrono::nanoseconds)> on_forward;
};

class RelayServer {
 public:
  // Binds and starts serving on threads of its own.
  static core::Result<std::unique_ptr<RelayServer>> start(const RelayConfig& config);
  ~RelayServer();
  RelayServer(const RelayServer&) = delete;
  RelayServer& operator=(const RelayServer&) = delete;

  std::uint16_t port() const;
  // The threads that run the links.
  std::size_t threads() const;
  // The players this relay holds within `descriptors` open files when every
  // room has `room_size` of them (a room of n takes 2n - 1 links), within
  // `max_rooms` rooms.
  std::size_t players_within(std::uint64_t descriptors, std::size_t room_size) const;

  struct Impl;

 private:
  explicit RelayServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The descriptors this process may open, its soft limit, raised to the hard
// limit: every link of the relay holds one.
struct DescriptorLimit {
  std::uint64_t found = 0;  // the soft limit at start
  std::uint64_t now = 0;    // the soft limit after raising it
  std::string error;        // why it could not be raised, when it could not
};
DescriptorLimit raise_descriptor_limit();

}  // namespace lumo::platform
