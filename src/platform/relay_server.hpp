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
#include <string_view>
#include <variant>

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

// What a link reads, without its socket: the upgrade request it starts with,
// then the client's WebSocket frames (the server's side of RFC 6455), and its
// first control message. Every link runs its bytes through these.

// The answer to an upgrade request (given without its blank line): the switch
// to WebSocket, or the HTTP error that ends the link.
struct UpgradeAnswer {
  bool upgraded = false;
  std::string text;
};
UpgradeAnswer answer_upgrade(std::string_view request);

// One link's bytes as they arrive: the upgrade request, then frames.
class LinkReader {
 public:
  // The upgrade request a link starts with, at most.
  static constexpr std::size_t MAX_REQUEST = 8 * 1024;

  struct Frame {
    enum class Kind : std::uint8_t {
      None,      // no whole frame yet
      Fault,     // a frame the link refuses before reading it whole: `fault` is the close code
      BadText,   // a whole text message that is not UTF-8
      Fragment,  // a piece of a message that goes on
      Message,   // a whole text or binary message: `binary`, `data`
      Ping,      // `data` is what the pong carries back
      Pong,
      Close,
    };
    Kind kind = Kind::None;
    bool binary = false;
    std::uint16_t fault = 0;
    std::string_view data;  // valid until the next call
  };

  void append(std::string_view bytes) { in_.append(bytes); }
  // Before the upgrade: the answer once the request is whole, or too long to
  // be one; none while more may come.
  std::optional<UpgradeAnswer> upgrade();
  // After it: the next frame whose bytes are all there, unmasked, the pieces
  // of a fragmented message joined.
  Frame next();
  // Lets go of the bytes taken.
  void compact();
  // Bytes held and not yet taken.
  std::size_t pending() const { return in_.size() - at_; }

 private:
  std::string in_;
  std::size_t at_ = 0;
  std::string message_;  // a fragmented message so far
  std::string whole_;    // the last one joined
  std::uint8_t message_op_ = 0;
  bool in_message_ = false;
};

// A link's first control message, as the relay reads it.
namespace relay_request {
struct Open {};
struct Join {
  std::string code;  // normalized
  bool version_ok = false;
};
struct Accept {
  std::string code;
  std::string secret;
  std::optional<std::uint64_t> slot;  // none unless an unsigned integer
};
struct Bad {};
}  // namespace relay_request
using RelayRequest = std::variant<relay_request::Open, relay_request::Join, relay_request::Accept, relay_request::Bad>;
RelayRequest read_request(std::string_view text);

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
