// A WebSocket client by hand over a blocking socket, for tests of the relay
// with peers that misbehave: floods of fragments or pings, oversize messages,
// silence, links from another address.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.hpp"

namespace lumo::test {

// The upgrade request a client starts a link with.
inline constexpr std::string_view UPGRADE_REQUEST =
    "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
// One masked frame, as a client sends it.
std::string client_frame(std::uint8_t opcode, std::string_view payload, bool fin = true);

class RawWs {
 public:
  // Connects to 127.0.0.1:`port` from the loopback address `from` and, with
  // `upgrade`, asks for the WebSocket upgrade; `ok()` says whether all went well.
  explicit RawWs(std::uint16_t port, const char* from = "127.0.0.1", bool upgrade = true);
  ~RawWs();
  RawWs(const RawWs&) = delete;
  RawWs& operator=(const RawWs&) = delete;

  bool ok() const { return ok_; }
  // One masked frame, as a client sends it; false once the stream is broken.
  bool send_frame(std::uint8_t opcode, std::string_view payload, bool fin = true);
  bool send_text(std::string_view text) { return send_frame(1, text); }
  bool send_binary(std::string_view bytes) { return send_frame(2, bytes); }
  bool send_raw(std::string_view bytes);

  struct Frame {
    std::uint8_t opcode = 0;
    std::string payload;
  };
  // The next whole frame from the relay within `wait`.
  std::optional<Frame> receive(std::chrono::milliseconds wait = std::chrono::milliseconds(5000));
  // The next text message read as JSON (other frames skipped), or none.
  std::optional<core::json::Value> control(std::chrono::milliseconds wait = std::chrono::milliseconds(5000));
  // Whether the relay ends the stream within `wait`, dropping what comes before.
  bool closed_within(std::chrono::milliseconds wait);

 private:
  // Reads more into `in_` before `deadline`; false on time-out or end of stream.
  bool fill(std::chrono::steady_clock::time_point deadline);

  int fd_ = -1;
  bool ok_ = false;
  std::string in_;
};

}  // namespace lumo::test
