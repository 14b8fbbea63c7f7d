// A peer that speaks the room protocol by hand over a plain blocking socket, for
// tests that need a participant who misbehaves: says nothing, stops reading,
// sends garbage, or belongs to another process.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/net/msg.hpp"

namespace lumo::test {

class RawPeer {
 public:
  // Connects to 127.0.0.1:`port` from the loopback address `from` (any of
  // 127.0.0.0/8, so that tests can play several machines); a failed connection
  // leaves `ok()` false.
  explicit RawPeer(std::uint16_t port, const char* from = "127.0.0.1");
  ~RawPeer();
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;

  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // Writes bytes whole; false on failure.
  bool send(std::string_view bytes);
  bool send(const net::Msg& m);
  // The next message within `wait`, or none (time-out, end of stream, bad frame).
  std::optional<net::Msg> receive(std::chrono::milliseconds wait = std::chrono::milliseconds(5000));
  // Whether the other side closes the stream within `wait`, reading and dropping
  // whatever comes before.
  bool closed_within(std::chrono::milliseconds wait);
  // Sets the socket's receive buffer small, so that a peer that stops reading fills quickly.
  void shrink_receive_buffer();

 private:
  int fd_ = -1;
  net::FrameReader reader_;
};

// A frame's bytes: the length, then the body.
std::string frame_of(const net::Msg& m);

}  // namespace lumo::test
