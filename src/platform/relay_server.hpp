// The relay of online rooms: it gives a host a room code, tells the host when a
// player asks to join with that code, pairs the two links, and then forwards the
// room's bytes between them in order, unread. It holds only rooms, never any
// game state, so several relays can run side by side behind a load balancer
// that keeps the links of one code on one process.
#pragma once

#include <cstddef>
#include <cstdint>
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
};

class RelayServer {
 public:
  // Binds and starts serving on a thread of its own.
  static core::Result<std::unique_ptr<RelayServer>> start(const RelayConfig& config);
  ~RelayServer();
  RelayServer(const RelayServer&) = delete;
  RelayServer& operator=(const RelayServer&) = delete;

  std::uint16_t port() const;

  struct Impl;

 private:
  explicit RelayServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace lumo::platform
