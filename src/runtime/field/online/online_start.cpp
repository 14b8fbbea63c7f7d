/*
 * Turns a wish for a room, from LUMO_NET or from a caller such as the portal counter, into a
 * session on the field's Online state. Without a network a start gives up first; otherwise the
 * link it gets goes through take_session, so a start that fails leaves the current session alone.
 * A join only begins here, and the host's answer reaches the session later. A search spans frames:
 * search_rooms starts it and poll_search collects its rooms.
 */
#include "runtime/field/online/online_start.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <ostream>

#include <fmt/format.h>

#include "config/tr.hpp"
#include "core/json_write.hpp"
#include "runtime/field/game/field.hpp"

namespace lumo::field {
namespace {

core::Error no_network() { return core::Error::format("réseau indisponible"); }

// Cuts the text at its dots: exactly four parts of one to three digits, each at most 255. A
// trailing dot leaves an empty last part, which is refused; leading zeros pass.
bool is_ipv4(std::string_view s) {
  int parts = 0;
  while (true) {
    const auto dot = s.find('.');
    const std::string_view part = s.substr(0, dot);
    if (part.empty() || part.size() > 3 || !std::ranges::all_of(part, [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    unsigned v = 0;
    // The result needs no check: one to three digits give at most 999. A part of 300 gets this far
    // and falls to the next test.
    std::from_chars(part.data(), part.data() + part.size(), v);
    if (v > 255) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    s.remove_prefix(dot + 1);
  }
  return parts == 4;
}

// Counts groups of one to four hex digits between colons; `gap` remembers a double colon, which
// stands for the groups left out. a::b counts two groups with a gap and passes, a:b counts two
// without one and fails.
bool is_ipv6(std::string_view s) {
  if (s.size() < 2) return false;
  int groups = 0;
  bool gap = false;
  if (s.starts_with("::")) {
    gap = true;
    s.remove_prefix(2);
    if (s.empty()) return true;
  }
  while (true) {
    const auto colon = s.find(':');
    const std::string_view part = s.substr(0, colon);
    if (colon == std::string_view::npos && part.find('.') != std::string_view::npos) {
      // An IPv4 address in the last two groups.
      if (!is_ipv4(part)) return false;
      groups += 2;
      break;
    }
    if (part.empty() || part.size() > 4 || !std::ranges::all_of(part, [](char c) { return std::isxdigit(c) != 0; }))
      return false;
    ++groups;
    if (colon == std::string_view::npos) break;
    s.remove_prefix(colon + 1);
    // The first colon is already cut off, so another one here makes a double colon. A second gap
    // is refused, as the length of each would be ambiguous.
    if (s.starts_with(":")) {
      if (gap) return false;
      gap = true;
      s.remove_prefix(1);
      if (s.empty()) break;
    } else if (s.empty()) {
      return false;
    }
  }
  // A gap stands for at least one group, so at most seven may be written beside it.
  return gap ? groups < 8 : groups == 8;
}

// A room just opened or joined replaces the current session.
void take_session(Online& o, std::unique_ptr<net::RoomLink> link, bool host) {
  install_session(o, std::move(link), host);
  // The portal counter polls both fields while it waits, so an answer left from the previous room
  // would pass for the new one's.
  o.room_code.reset();
  o.refusal.reset();
}

std::string room_name(const Field& f) {
  return config::format_named(config::tr("Salon de {hero}"), {{"hero", f.saved().hero_name}});
}

}  // namespace

NetRequest parse_net_request(std::string_view v) {
  if (v == "host") return net_request::Host{};
  if (v == "remote-host") return net_request::RemoteHost{};
  if (v.starts_with("remote:")) return net_request::Remote{std::string(v.substr(7))};
  // Tested before the bare "join" prefix, which would otherwise take it for a search. An empty
  // address is refused later by join_lan.
  if (v.starts_with("join:")) return net_request::JoinAt{std::string(v.substr(5))};
  if (v.starts_with("join")) return net_request::Search{};
  return std::monostate{};
}

bool is_ip_address(std::string_view text) { return is_ipv4(text) || is_ipv6(text); }

net::Player own_player(const Field& f) {
  return net::Player{0, f.saved().hero_name, net::bounded_look(net::json::to_value(f.saved().look))};
}

core::Result<void> start_lan_host(Online& o, const Field& f) {
  if (!o.net) return std::unexpected(no_network());
  LUMO_TRY_ASSIGN(auto link, o.net->host_lan(room_name(f), own_player(f)));
  take_session(o, std::move(link), true);
  return {};
}

void start_online_host(Online& o, const Field& f) {
  if (!o.net) return;
  take_session(o, o.net->host_online(room_name(f), own_player(f)), true);
}

core::Result<void> join_lan(Online& o, const Field& f, const std::string& address, std::uint16_t port) {
  if (!o.net) return std::unexpected(no_network());
  if (!is_ip_address(address)) return std::unexpected(core::Error::format("adresse « {} » illisible", address));
  net::Player me = own_player(f);
  take_session(o, o.net->join_lan(address, port, std::move(me.name), std::move(me.look)), false);
  o.home = f.place();
  return {};
}

core::Result<void> join_online(Online& o, const Field& f, const std::string& code) {
  if (!o.net) return std::unexpected(no_network());
  net::Player me = own_player(f);
  take_session(o, o.net->join_online(code, std::move(me.name), std::move(me.look)), false);
  o.home = f.place();
  return {};
}

void search_rooms(Online& o, bool join_first) {
  if (!o.net || o.search) return;
  o.search = o.net->search();
  o.join_found = join_first;
}

void apply_net_request(Online& o, Field& f, const NetRequest& request, std::ostream& err) {
  const auto failed = [&](const core::Error& e) { err << fmt::format("réseau : {}\n", e.message()); };
  std::visit(
      [&](const auto& r) {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, net_request::Host>) {
          if (auto done = start_lan_host(o, f); !done) failed(done.error());
        } else if constexpr (std::is_same_v<T, net_request::RemoteHost>) {
          start_online_host(o, f);
        } else if constexpr (std::is_same_v<T, net_request::Remote>) {
          if (auto done = join_online(o, f, r.code); !done)
            failed(done.error());
          else
            o.arrive = true;
        } else if constexpr (std::is_same_v<T, net_request::Search>) {
          if (!o.net) failed(no_network());
          search_rooms(o, true);
        } else if constexpr (std::is_same_v<T, net_request::JoinAt>) {
          // The request carries no port, so the network's own is used. The 0 is never dialled:
          // join_lan refuses first when there is no network.
          const std::uint16_t port = o.net ? o.net->port() : 0;
          if (auto done = join_lan(o, f, r.address, port); !done)
            failed(done.error());
          else
            o.arrive = true;
        }
      },
      request);
}

void poll_search(Online& o, Field& f, std::ostream& err) {
  if (!o.search) return;
  auto found = o.search->rooms();
  if (!found) return;
  // Frees the slot: search_rooms ignores new searches while it is held, and the portal counter
  // takes its emptiness as the end of the search.
  o.search.reset();
  o.rooms = std::move(*found);
  // The wish to join is used up here, so a later search that only lists rooms joins none.
  if (!std::exchange(o.join_found, false)) return;
  const auto room = std::ranges::find_if(o.rooms, [](const net::Room& r) { return !r.addr.empty(); });
  if (room == o.rooms.end()) {
    err << "réseau : aucun salon sur le réseau\n";
    return;
  }
  if (auto done = join_lan(o, f, room->addr, room->port); !done)
    err << fmt::format("réseau : {}\n", done.error().message());
  else
    o.arrive = true;
}

}  // namespace lumo::field
