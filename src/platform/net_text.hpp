// A failed network call in French words, for the end of a message
// ("relais wss://… : certificat refusé"). Included only by src/platform sources.
#pragma once

#include <string>

#include <boost/system/error_code.hpp>

namespace lumo::platform {

// The WebSocket, HTTP and TLS layers' own errors; any other through core::system_text.
std::string net_text(const boost::system::error_code& ec);

}  // namespace lumo::platform
