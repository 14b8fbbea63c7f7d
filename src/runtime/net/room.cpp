/*
 * Parses the two network settings, converts a room to and from its discovery datagram, keeps the
 * host's guest list and turns a client's incoming messages into events. A bad setting falls back
 * to a default, while a bad datagram gives an error. HostState updates the player count with each
 * change to its guest list, so an answer built from `room()` carries the current number. It takes
 * no lock, so calls on one HostState must not overlap.
 */
#include "runtime/net/room.hpp"

#include <algorithm>
#include <charconv>

#include "config/tr.hpp"
#include "core/json_write.hpp"
#include "core/try.hpp"

namespace lumo::net {

std::uint16_t net_port(std::optional<std::string_view> setting) {
  if (!setting) return DEFAULT_NET_PORT;
  std::string_view text = *setting;
  if (text.starts_with('+')) text.remove_prefix(1);
  // `from_chars` would stop quietly at a stray character and accept a minus sign differently from
  // a digit, so the whole text is checked first; "++5" fails here because one plus alone was
  // removed.
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return DEFAULT_NET_PORT;
  std::uint16_t port = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  // Digits alone can still overflow 16 bits: "70000" gives an out-of-range error and so the
  // default port.
  if (ec != std::errc() || end != text.data() + text.size()) return DEFAULT_NET_PORT;
  return port;
}

std::string broadcast_address(std::optional<std::string_view> setting) {
  if (!setting) return std::string(LAN_BROADCAST);
  // Four numbers of one to three digits, dot-separated, each up to 255.
  std::string_view rest = *setting;
  unsigned first = 0;
  for (int k = 0; k < 4; ++k) {
    // The fourth part takes all that is left, so in "127.0.0.1.5" it is "1.5" and fails the digit
    // check.
    const std::size_t dot = k < 3 ? rest.find('.') : rest.size();
    if (dot == std::string_view::npos) return std::string(LAN_BROADCAST);
    const std::string_view part = rest.substr(0, dot);
    unsigned value = 0;
    const bool digits = !part.empty() && part.size() <= 3 &&
                        std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits || std::from_chars(part.data(), part.data() + part.size(), value).ec != std::errc() || value > 255)
      return std::string(LAN_BROADCAST);
    if (k == 0) first = value;
    rest.remove_prefix(k < 3 ? dot + 1 : dot);
  }
  if (first != 127) return std::string(LAN_BROADCAST);
  return std::string(*setting);
}

std::string discovery_answer(const Room& room) {
  return std::string(ANSWER) + json::to_text(room, json::Writer::Style::Compact);
}

core::Result<Room> read_discovery_answer(std::string_view datagram) {
  if (!datagram.starts_with(ANSWER)) return std::unexpected(core::Error("salon : réponse de découverte inconnue"));
  const std::string_view body = datagram.substr(ANSWER.size());
  auto v = json::parse(body);
  if (!v) return std::unexpected(core::Error::format("salon : réponse illisible : {}", v.error().to_string()));
  Room room;
  if (auto r = json::read(*v, room); !r)
    return std::unexpected(core::Error::format("salon : réponse illisible : {}", r.error().to_string()));
  // An address written in the body is dropped, so the sender's JSON never decides it.
  room.addr.clear();
  return room;
}

std::string version_refusal(std::uint32_t version) {
  // Told in the host's interface language.
  return config::format_named(config::tr("version {version} (l'hôte a la {host_version})"),
                              {{"version", version}, {"host_version", PROTOCOL_VERSION}});
}

HostState::HostState(std::string name, Player me, std::uint16_t port) : me_(std::move(me)) {
  // The name is bounded before `room_.host` copies it, so the advertised host name and the listed
  // one agree.
  me_.name = bounded_name(std::move(me_.name));
  me_.look = bounded_look(std::move(me_.look));
  room_.name = std::move(name);
  room_.host = me_.name;
  room_.players = 1;
  room_.max = ROOM_CAPACITY;
  room_.version = PROTOCOL_VERSION;
  room_.port = port;
}

std::variant<std::string, HostState::Admitted> HostState::admit(const msg::Hello& hello) {
  // Both refusals come before any change to the room, and the version is tested first: an outdated
  // guest hears of the version even when the room is full.
  if (hello.version != PROTOCOL_VERSION) return version_refusal(hello.version);
  if (guests_.size() >= MAX_GUESTS) return std::string(ROOM_FULL);
  // Ids of departed guests are reused: with 1 and 3 present the newcomer gets 2. The capacity test
  // above keeps the result within 1 to MAX_GUESTS.
  std::uint8_t id = 1;
  while (std::any_of(guests_.begin(), guests_.end(), [&](const Player& g) { return g.id == id; })) ++id;
  Admitted a;
  a.player = Player{id, bounded_name(hello.name), bounded_look(hello.look)};
  // The list is copied before the newcomer joins `guests_`, so it never contains the newcomer.
  a.present.reserve(guests_.size() + 1);
  a.present.push_back(me_);
  a.present.insert(a.present.end(), guests_.begin(), guests_.end());
  guests_.push_back(a.player);
  room_.players = guests_.size() + 1;
  return a;
}

bool HostState::leave(std::uint8_t id) {
  const auto removed = std::erase_if(guests_, [&](const Player& g) { return g.id == id; });
  // The extra one is the host, who is not in `guests_`.
  room_.players = guests_.size() + 1;
  return removed > 0;
}

bool HostState::set_look(std::uint8_t id, json::Value look) {
  const auto at = std::find_if(guests_.begin(), guests_.end(), [&](const Player& g) { return g.id == id; });
  if (at == guests_.end()) return false;
  at->look = bounded_look(std::move(look));
  return true;
}

void HostState::set_me_look(json::Value look) { me_.look = bounded_look(std::move(look)); }

void HostState::close() {
  // The host's player and the room's name stay, and ids start again from 1.
  guests_.clear();
  room_.players = 1;
}

std::optional<NetEvent> client_event(Msg m) {
  return std::visit(
      [](auto&& alt) -> std::optional<NetEvent> {
        using A = std::decay_t<decltype(alt)>;
        if constexpr (std::is_same_v<A, msg::Hello>) {
          return std::nullopt;
        } else if constexpr (std::is_same_v<A, msg::Welcome>) {
          for (Player& p : alt.players) p.name = bounded_name(std::move(p.name));
          return event::Welcome{alt.id, std::move(alt.players)};
        } else if constexpr (std::is_same_v<A, msg::Refused>) {
          return event::Refused{std::move(alt.reason)};
        } else if constexpr (std::is_same_v<A, msg::Joined>) {
          alt.player.name = bounded_name(std::move(alt.player.name));
          return event::Joined{std::move(alt.player)};
        } else if constexpr (std::is_same_v<A, msg::Left>) {
          return event::Left{alt.id};
        } else if constexpr (std::is_same_v<A, msg::Presence>) {
          return event::Presence{alt.id, alt.presence};
        } else if constexpr (std::is_same_v<A, msg::Look>) {
          return event::Look{alt.id, std::move(alt.look)};
        } else if constexpr (std::is_same_v<A, msg::World>) {
          return event::World{std::move(alt.world)};
        } else if constexpr (std::is_same_v<A, msg::Share>) {
          return event::Share{alt.from, std::move(alt.body)};
        } else {
          // Every alternative not named above ends here, so a new message type without its own
          // branch would be reported as the room closing.
          return event::Closed{};
        }
      },
      std::move(m));
}

}  // namespace lumo::net
