// Rooms from the field: opening a local-network or an online room, joining
// one by address, by search or by code, and `LUMO_NET`, which does one of
// these after the field has loaded. Each start builds the player as the room
// sees it; on success the current session is closed (without notices) and
// the new one installed; on failure the current session stays as it was.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <variant>

#include "core/error.hpp"
#include "runtime/field/online/online.hpp"

namespace lumo::field {

// What `LUMO_NET` asks for.
namespace net_request {
struct Host {};
struct RemoteHost {};
struct Remote {
  std::string code;
};
struct Search {};  // join the first room found
struct JoinAt {
  std::string address;
};
}  // namespace net_request
using NetRequest = std::variant<std::monostate, net_request::Host, net_request::RemoteHost, net_request::Remote,
                                net_request::Search, net_request::JoinAt>;

// "host", "remote-host", "remote:" + code, "join" (or "join" followed by
// anything but ":"), "join:" + address; anything else asks for nothing.
NetRequest parse_net_request(std::string_view value);

// Whether `text` is an IPv4 address in dotted form or an IPv6 address.
bool is_ip_address(std::string_view text);

// The hero as the room sees him: his name and his look as a value.
net::Player own_player(const Field& field);

// Opens a local-network room named "Salon de {hero}" on the room port.
core::Result<void> start_lan_host(Online& online, const Field& field);
// Opens an online room through the relay; its code arrives later.
void start_online_host(Online& online, const Field& field);
// Joins the room at an address; the answer arrives later.
core::Result<void> join_lan(Online& online, const Field& field, const std::string& address, std::uint16_t port);
// Joins the online room of a typed code; the answer arrives later.
core::Result<void> join_online(Online& online, const Field& field, const std::string& code);
// Starts a search for rooms; a second one while one runs is ignored.
void search_rooms(Online& online, bool join_first);

// Carries out `LUMO_NET`'s value; a failure is written as "réseau : {}" and the field goes on alone.
void apply_net_request(Online& online, Field& field, const NetRequest& request, std::ostream& err);

// Once a frame: a search that has finished gives its rooms, and joins the
// first when it was asked to ("réseau : aucun salon sur le réseau" when none answered).
void poll_search(Online& online, Field& field, std::ostream& err);

}  // namespace lumo::field
