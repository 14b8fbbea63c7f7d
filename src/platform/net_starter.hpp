// The field's rooms on the network service: local-network rooms, the relay's
// online rooms and the search for rooms, all on one service thread kept for
// the program's life.
#pragma once

#include <memory>
#include <string>

#include "runtime/net/starter.hpp"

namespace lumo::platform {

// The rooms of online play, through the relay of `relay_setting` unless
// `LUMO_RELAY` names another, on the port of `LUMO_NET_PORT` (else 47909).
std::shared_ptr<net::NetStarter> service_starter(std::string relay_setting);

}  // namespace lumo::platform
