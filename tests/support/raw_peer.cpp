/*
 * Drives one IPv4 loopback connection with blocking socket calls, using poll to bound the waits
 * for input. Messages go out through frame_of() and come back through reader_, which holds the
 * bytes received so far between calls to receive().
 */
#include "support/raw_peer.hpp"

#include <algorithm>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lumo::test {

RawPeer::RawPeer(std::uint16_t port, const char* from) {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd_ < 0) return;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  // The local port stays 0, so the system picks one and only the source address is fixed. The bind
  // has to come before connect, which would otherwise choose the address itself.
  if (::inet_pton(AF_INET, from, &local.sin_addr) != 1 ||
      ::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    ::close(fd_);
    fd_ = -1;
    return;
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

RawPeer::~RawPeer() {
  if (fd_ >= 0) ::close(fd_);
}

bool RawPeer::send(std::string_view bytes) {
  while (!bytes.empty()) {
    // A blocking send may still take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a
    // closed connection into an error instead of a SIGPIPE that would end the test process.
    const auto n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool RawPeer::send(const net::Msg& m) { return send(frame_of(m)); }

std::optional<net::Msg> RawPeer::receive(std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (true) {
    // Asks the reader before the socket, since one recv may have brought several frames. A message
    // already buffered is thus returned even with a wait of zero.
    auto body = reader_.next();
    if (!body) return std::nullopt;
    if (*body) {
      auto m = net::parse_msg(**body);
      if (!m) return std::nullopt;
      return std::move(*m);
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
    char buf[65536];
    const auto n = ::recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) return std::nullopt;
    reader_.push(std::string_view(buf, static_cast<std::size_t>(n)));
  }
}

bool RawPeer::closed_within(std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (true) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd_, POLLIN, 0};
    // At least one look, even when the wait is over.
    if (::poll(&p, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0))) <= 0) return false;
    char buf[65536];
    const auto n = ::recv(fd_, buf, sizeof buf, 0);
    // End of stream and a receive error such as a reset both count as closed.
    if (n <= 0) return true;
  }
}

void RawPeer::shrink_receive_buffer() {
  const int size = 4096;
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}

// A message that cannot be encoded gives an empty string.
std::string frame_of(const net::Msg& m) {
  auto f = net::encode_frame(m);
  return f ? std::move(*f) : std::string();
}

}  // namespace lumo::test
