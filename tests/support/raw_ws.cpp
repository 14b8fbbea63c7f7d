/*
 * Speaks the client side of WebSocket over IPv4 loopback, building and splitting frames by hand.
 * Bytes from the socket gather in in_ through fill(), and receive() cuts whole frames off its
 * front, with control() on top of it for JSON text. Fragments are not joined: each frame is handed
 * over as it came.
 */
#include "support/raw_ws.hpp"

#include <algorithm>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lumo::test {

using Clock = std::chrono::steady_clock;

RawWs::RawWs(std::uint16_t port, const char* from, bool upgrade) {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd_ < 0) return;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A failure here or below leaves ok_ false with the descriptor still open; the destructor closes
  // it.
  if (::inet_pton(AF_INET, from, &local.sin_addr) != 1 ||
      ::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
      ::connect(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
    return;
  if (!upgrade) {
    ok_ = true;
    return;
  }
  if (!send_raw(UPGRADE_REQUEST)) return;
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (in_.find("\r\n\r\n") == std::string::npos)
    if (!fill(deadline)) return;
  const auto end = in_.find("\r\n\r\n");
  ok_ = in_.starts_with("HTTP/1.1 101 ");
  // Only the response head is removed, as the first frames may have arrived in the same read.
  in_.erase(0, end + 4);
}

RawWs::~RawWs() {
  if (fd_ >= 0) ::close(fd_);
}

bool RawWs::send_raw(std::string_view bytes) {
  while (!bytes.empty()) {
    const auto n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Lengths up to 125 sit in the second byte, up to 65535 in two more, and beyond that in eight,
// high byte first. A payload of 300 bytes gives 0xFE 0x01 0x2C. The mask key is fixed, so equal
// arguments give equal bytes.
std::string client_frame(std::uint8_t opcode, std::string_view payload, bool fin) {
  std::string f;
  f.push_back(static_cast<char>((fin ? 0x80 : 0) | opcode));
  const std::size_t n = payload.size();
  if (n < 126) {
    f.push_back(static_cast<char>(0x80 | n));
  } else if (n <= 0xFFFF) {
    f.push_back(static_cast<char>(0x80 | 126));
    f.push_back(static_cast<char>(n >> 8));
    f.push_back(static_cast<char>(n & 0xFF));
  } else {
    f.push_back(static_cast<char>(0x80 | 127));
    for (int shift = 56; shift >= 0; shift -= 8) f.push_back(static_cast<char>((n >> shift) & 0xFF));
  }
  const char key[4] = {0x12, 0x34, 0x56, 0x78};
  f.append(key, 4);
  for (std::size_t i = 0; i < n; ++i) f.push_back(static_cast<char>(payload[i] ^ key[i & 3]));
  return f;
}

bool RawWs::send_frame(std::uint8_t opcode, std::string_view payload, bool fin) {
  return send_raw(client_frame(opcode, payload, fin));
}

bool RawWs::fill(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  pollfd p{fd_, POLLIN, 0};
  // A deadline already past still polls once with zero, so waiting input is picked up.
  if (::poll(&p, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0))) <= 0) return false;
  char buf[65536];
  const auto n = ::recv(fd_, buf, sizeof buf, 0);
  if (n <= 0) return false;
  in_.append(buf, static_cast<std::size_t>(n));
  return true;
}

std::optional<RawWs::Frame> RawWs::receive(std::chrono::milliseconds wait) {
  const auto deadline = Clock::now() + wait;
  while (true) {
    if (in_.size() >= 2) {
      const auto* p = reinterpret_cast<const unsigned char*>(in_.data());
      // The top bit, which marks a masked frame, is dropped and the payload is taken as plain,
      // since a server sends its frames unmasked.
      const std::size_t len7 = p[1] & 0x7FU;
      const std::size_t head = len7 == 127 ? 10 : len7 == 126 ? 4 : 2;
      if (in_.size() >= head) {
        std::size_t len = len7;
        if (head > 2) {
          len = 0;
          for (std::size_t i = 2; i < head; ++i) len = len << 8 | p[i];
        }
        // Subtracting the head, known to be present, avoids the overflow that head + len could
        // have with a huge 64-bit length. For 300 bytes the head is 4, so the frame is complete at
        // 304.
        if (in_.size() - head >= len) {
          Frame f{static_cast<std::uint8_t>(p[0] & 0x0F), in_.substr(head, len)};
          in_.erase(0, head + len);
          return f;
        }
      }
    }
    if (!fill(deadline)) return std::nullopt;
  }
}

std::optional<core::json::Value> RawWs::control(std::chrono::milliseconds wait) {
  const auto deadline = Clock::now() + wait;
  while (true) {
    // The wait is measured against one deadline, so a stream of skipped frames cannot prolong it.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    auto f = receive(std::max(left, std::chrono::milliseconds(0)));
    if (!f) return std::nullopt;
    if (f->opcode != 1) continue;
    auto v = core::json::parse(f->payload);
    if (!v) return std::nullopt;
    return std::move(*v);
  }
}

bool RawWs::closed_within(std::chrono::milliseconds wait) {
  const auto deadline = Clock::now() + wait;
  // Frames already buffered are dropped too. What is read below is not kept either, so the frame
  // boundary may be lost for a later receive().
  in_.clear();
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0))) <= 0) return false;
    char buf[65536];
    const auto n = ::recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) return true;
  }
}

}  // namespace lumo::test
