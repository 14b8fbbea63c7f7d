// The room protocol: the messages every room speaks, their JSON form and the
// framing on a byte stream (a little-endian u32 length, then the JSON body).
//
// Every decoder here reads what another player's program sent: sizes are
// checked before anything is kept, a frame is at most `MAX_MSG_LEN` bytes and
// `MAX_MSG_NODES` JSON values, and no f32 field takes a value outside ±FLT_MAX.
// JSON values carried as they are (looks, the world) are kept as trees:
// members sorted by key bytes, a repeated key holding its last value, so that
// they are written again the same way by every participant. A shared message,
// sent many times a second, is carried as its JSON text instead: checked as
// the tree would read it, and read into its record only where it arrives.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"

namespace lumo::net {

namespace json = core::json;

inline constexpr std::uint32_t PROTOCOL_VERSION = 4;
// The longest body a reader takes; a longer one is refused unread.
inline constexpr std::size_t MAX_MSG_LEN = 0x100000;
// The most JSON values one body may hold (a full frame of "[0,0,…]" would make 512 Ki).
inline constexpr std::size_t MAX_MSG_NODES = 262144;
// A look larger than this, or nested deeper, is taken as no look (null): it goes into
// every later `Welcome`, which must stay within the frame and depth limits.
inline constexpr std::size_t MAX_LOOK_BYTES = 4096;
inline constexpr std::size_t MAX_LOOK_DEPTH = 8;
// A hero's name holds at most as many characters as a visiting card does; a room
// keeps only that many of a longer one, so every `Welcome` stays small.
inline constexpr std::size_t MAX_NAME_CHARS = 10;

// One participant as the others see it.
struct Player {
  std::uint8_t id = 0;
  std::string name;
  json::Value look;  // the hero's appearance, a tree
};

// Where a participant is and what it does.
struct Presence {
  std::int32_t map = 0;
  std::array<float, 3> pos{};
  float facing = 0;
  std::string anim;
  float teleport = 0;  // 0, or at least 1 while teleporting
  std::uint8_t trick = 0;
  friend bool operator==(const Presence&, const Presence&) = default;
};

constexpr auto json_fields(std::type_identity<Presence>) {
  using P = Presence;
  return json::fields<P>("Presence", json::field<&P::map>("map"), json::field<&P::pos>("pos"),
                         json::field<&P::facing>("facing"), json::field<&P::anim>("anim"),
                         json::field<&P::teleport>("teleport", json::Absent::Defaulted),
                         json::field<&P::trick>("trick", json::Absent::Defaulted));
}

// The answer to a discovery probe.
struct Room {
  std::string name;
  std::string host;
  std::uint64_t players = 1;
  std::uint64_t max = 4;
  std::uint32_t version = PROTOCOL_VERSION;
  std::uint16_t port = 0;
  std::string addr;  // the answering machine, filled from the datagram; never in JSON
  friend bool operator==(const Room&, const Room&) = default;
};

constexpr auto json_fields(std::type_identity<Room>) {
  return json::fields<Room>("Room", json::field<&Room::name>("name"), json::field<&Room::host>("host"),
                            json::field<&Room::players>("players"), json::field<&Room::max>("max"),
                            json::field<&Room::version>("version"), json::field<&Room::port>("port"));
}

namespace msg {

struct Hello {
  std::uint32_t version = PROTOCOL_VERSION;
  std::string name;
  json::Value look;
};
struct Welcome {
  std::uint8_t id = 0;
  std::vector<Player> players;  // the host first, then the guests in the order they joined
};
struct Refused {
  std::string reason;
};
struct Joined {
  Player player;
};
struct Left {
  std::uint8_t id = 0;
};
struct Presence {
  std::uint8_t id = 0;
  net::Presence presence;
};
struct Look {
  std::uint8_t id = 0;
  json::Value look;
};
struct World {
  json::Value world;
};
struct Share {
  std::uint8_t from = 0;
  std::string body;  // one JSON value's text, as `shared_to_text` writes it; empty stands for null
};
struct Closed {};

}  // namespace msg

using Msg = std::variant<msg::Hello, msg::Welcome, msg::Refused, msg::Joined, msg::Left, msg::Presence, msg::Look,
                         msg::World, msg::Share, msg::Closed>;

// The variant's name as the wire writes it ("Hello", …, "Closed").
std::string_view msg_name(const Msg& m);

// The compact JSON body of a message.
std::string msg_json(const Msg& m);
// The whole frame: length, then body. A body over `MAX_MSG_LEN`, which every reader
// would refuse, is refused here: "message de {} octets refusé".
core::Result<std::string> encode_frame(const Msg& m);

// Reads one body: JSON, white space after it allowed, within the node limit.
core::Result<Msg> parse_msg(std::string_view body);

// The body length a frame header announces, or "message de {} octets refusé".
core::Result<std::size_t> frame_length(std::span<const std::uint8_t, 4> header);

// Cuts a byte stream into bodies. Holds at most one unfinished frame; after the
// first error (a refused length) it takes nothing more: the stream is unusable.
class FrameReader {
 public:
  // Appends bytes read from the stream.
  void push(std::string_view bytes);
  // The next whole body, none while a frame is incomplete, or the stream's error.
  core::Result<std::optional<std::string>> next();
  // Bytes held that do not yet make a frame.
  std::size_t pending() const { return buffer_.size() - start_; }

 private:
  std::string buffer_;
  std::size_t start_ = 0;
  std::optional<core::Error> failed_;
};

// A look as a room keeps it: the tree, or null when it is too large or too deep.
json::Value bounded_look(json::Value look);
// A name as a room keeps it: its first `MAX_NAME_CHARS` characters.
std::string bounded_name(std::string name);

// The presence to send: each non-finite value replaced by the last one sent, so
// that the reader, which refuses null in an f32 field, never drops the sender.
Presence finite_presence(const Presence& now, const Presence& last);

}  // namespace lumo::net
