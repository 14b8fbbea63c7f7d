/*
 * Reads its port, relay and broadcast address from the environment once, when the starter is
 * built, then passes each request for a room or a search to the matching network function. All
 * requests share the one service the starter owns, so every link and search runs on it. Local
 * rooms are reached by address and port, online rooms through the relay by their code.
 */
#include "platform/net_starter.hpp"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/net_service.hpp"
#include "platform/relay_client.hpp"
#include "runtime/net/relay.hpp"
#include "runtime/net/room.hpp"

namespace lumo::platform {
namespace {

// How long a search listens for rooms.
constexpr std::chrono::milliseconds SEARCH_WAIT{800};

// Keeps an unset variable (nullopt) apart from one set to an empty string (an empty view). The
// view points into the environment's own storage, so it has to be used before the variable
// changes; here the constructor consumes it at once.
std::optional<std::string_view> env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? std::optional<std::string_view>(v) : std::nullopt;
}

// Adapts the platform's search to the interface of the runtime side: it owns the inner search,
// which therefore ends with it.
class Search final : public net::RoomSearch {
 public:
  explicit Search(std::unique_ptr<platform::RoomSearch> inner) : inner_(std::move(inner)) {}
  std::optional<std::vector<net::Room>> rooms() override { return inner_->rooms(); }

 private:
  std::unique_ptr<platform::RoomSearch> inner_;
};

class ServiceStarter final : public net::NetStarter {
 public:
  explicit ServiceStarter(std::string relay)
      : port_(net::net_port(env("LUMO_NET_PORT"))),
        relay_(net::relay_url(env("LUMO_RELAY"), relay)),
        broadcast_(net::broadcast_address(env("LUMO_BROADCAST"))) {}

  std::uint16_t port() const override { return port_; }
  std::string relay() const override { return relay_; }
  core::Result<std::unique_ptr<net::RoomLink>> host_lan(std::string name, net::Player me) override {
    auto room = start_host(service_, std::move(name), std::move(me), port_);
    // The room's error goes to the caller unchanged; the online calls below have no such path and
    // return a link directly.
    if (!room) return std::unexpected(std::move(room).error());
    return std::unique_ptr<net::RoomLink>(std::move(*room));
  }
  std::unique_ptr<net::RoomLink> host_online(std::string name, net::Player me) override {
    return start_online_host(service_, relay_, std::move(name), std::move(me));
  }
  std::unique_ptr<net::RoomLink> join_lan(const std::string& address, std::uint16_t port, std::string name,
                                          net::json::Value look) override {
    return join_room(service_, address, port, std::move(name), std::move(look));
  }
  std::unique_ptr<net::RoomLink> join_online(const std::string& code, std::string name,
                                             net::json::Value look) override {
    // The qualified name is needed: inside the class a plain join_online finds this member, which
    // hides the namespace's function of the same name.
    return platform::join_online(service_, relay_, code, std::move(name), std::move(look));
  }
  std::unique_ptr<net::RoomSearch> search() override {
    // The probe goes to every machine of the local network.
    return std::make_unique<Search>(discover_rooms(service_, broadcast_, {port_}, SEARCH_WAIT));
  }

 private:
  // The service goes last, after every room the field still held has gone.
  NetService service_;
  std::uint16_t port_;
  std::string relay_;
  std::string broadcast_;
};

}  // namespace

std::shared_ptr<net::NetStarter> service_starter(std::string relay_setting) {
  return std::make_shared<ServiceStarter>(std::move(relay_setting));
}

}  // namespace lumo::platform
