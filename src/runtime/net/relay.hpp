// The online relay without its sockets: the relay address, the control
// messages both sides speak on a relay link, the room code's forms and the
// texts a player sees when the relay refuses. The client links and the relay
// server in src/platform use these, so both speak one vocabulary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"

namespace lumo::net {

// The symbols a room code is made of: what the portal counter's keyboard can type,
// without the look-alikes 0/O and 1/I.
inline constexpr std::string_view CODE_ALPHABET = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
inline constexpr std::size_t CODE_LENGTH = 6;

// The largest message on a relay link, and on a link before it is paired.
inline constexpr std::size_t MAX_RELAY_MESSAGE = 64 * 1024;
inline constexpr std::size_t MAX_RELAY_CONTROL = 4 * 1024;

// What the player sees when the relay cannot be had.
inline constexpr std::string_view RELAY_DOWN = "Le serveur du jeu en ligne ne répond pas.";

// The relay address: `LUMO_RELAY` when it is set and not empty, else the
// `relay` setting (whose default is the address built in).
std::string relay_url(std::optional<std::string_view> env, std::string_view setting);

struct RelayUrl {
  bool tls = false;  // "wss"
  std::string scheme;
  std::string host;  // without the brackets of an IPv6 literal
  std::uint16_t port = 0;
  std::string target;  // the path, "/" when none
};
// The address as it may be shown or logged: without any "user:password@".
std::string shown_relay_url(std::string_view url);

// Splits a ws:// or wss:// address. Without a port, "wss" is 443 and anything else 80;
// a scheme other than ws and wss is kept and fails at the handshake.
core::Result<RelayUrl> parse_relay_url(std::string_view url);

// The letters and digits of a typed code, upper-case, in order.
std::string normalize_code(std::string_view code);
// "ABC-123" for six symbols, else the normalized symbols as they are.
std::string format_room_code(std::string_view code);

// The text (a translation key) for a relay reply that is not the one expected.
std::string_view refusal_text(const core::json::Value& reply);

// The control messages: compact JSON objects, keys in alphabetical order.
std::string open_message(std::string_view room_name);
std::string accept_message(std::string_view code, std::string_view secret, const core::json::Value& slot);
std::string join_message(std::string_view typed_code);
// The relay's answers.
std::string opened_message(std::string_view code, std::string_view secret);
std::string guest_message(std::uint64_t slot);
std::string linked_message();
std::string refusal_message(std::string_view reason);

// The message's `t`, or empty when it is none or not a string.
std::string_view message_kind(const core::json::Value& v);
// A string member, or empty when it is missing or of another type.
std::string_view string_member(const core::json::Value& v, std::string_view key);

// A control message read as JSON, within its size and the frame reader's limits.
core::Result<core::json::Value> parse_control(std::string_view text);

}  // namespace lumo::net
