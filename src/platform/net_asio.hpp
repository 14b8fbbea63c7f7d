// The network service's insides, shared by the local rooms and the relay links:
// Boost.Asio and one framed connection type. Included only by src/platform sources.
#pragma once

// <utility> must come before Asio with this standard library and -std=c++23.
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <boost/asio.hpp>

#include "platform/net_service.hpp"
#include "runtime/net/msg.hpp"

namespace lumo::platform {

namespace asio = boost::asio;
using Socket = asio::generic::stream_protocol::socket;

struct NetService::Impl {
  asio::io_context io;
  asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
  NetOptions options;
  std::jthread thread;
};

// No delay and keepalive on a TCP stream; ignored on any other kind.
void tune_stream(Socket& socket, const NetOptions& options);

// The address a peer counts under for the limits per address: IPv4 as it is
// (also when carried in IPv6), IPv6 by its /64 network, which one subscriber
// usually holds whole.
asio::ip::address counted_address(const asio::ip::address& a);

// An accept loop that ran out of descriptors or memory waits before it tries
// again (the connection stays queued, so a retry at once would fail alike and
// spin). It says so on the error output once per episode, and once more when
// the episode is over: when accepts have worked for `settle` since the last
// failure. Every member runs on the accept loop's thread.
class AcceptBackoff {
 public:
  // `topic` starts the lines: "relais", "réseau".
  AcceptBackoff(const asio::any_io_executor& executor, std::string topic, std::chrono::milliseconds settle);
  // After a failed accept: how long to wait before the next, or none when the
  // failure was not for want of resources and the next accept may follow at once.
  std::optional<std::chrono::milliseconds> after_failure(const boost::system::error_code& ec);
  void after_success();

 private:
  struct Episode;
  // Shared with the settle timer's handler, which may run after the owner is gone.
  std::shared_ptr<Episode> episode_;
  asio::steady_timer settle_timer_;
};

// One peer's byte stream cut into frames. Lives on the service's thread: every
// member is called there. Frames are queued whole, one write outstanding.
class Conn : public std::enable_shared_from_this<Conn> {
 public:
  using OnMsg = std::function<void(net::Msg, std::size_t bytes)>;
  using OnEnd = std::function<void(const core::Error&)>;

  explicit Conn(Socket socket) : socket_(std::move(socket)), rate_timer_(socket_.get_executor()) {}

  // Starts reading; `on_msg` gets each message, `on_end` once, after the last.
  void start(OnMsg on_msg, OnEnd on_end);
  // Queues a whole frame; past `MAX_WRITE_QUEUE` the connection ends.
  void send(std::string frame);
  // A message too large for a frame ends the connection and says so; false then.
  bool send(const net::Msg& m);
  // Writes what is queued, then closes the sending side and waits (at most 2 s)
  // for the peer to close; `on_end` is not called again.
  void finish();
  // Ends at once; `on_end` runs later on the service's thread (so a caller that
  // walks a list of connections may end one while walking).
  void end(core::Error why);

  bool open() const { return !ended_; }
  Socket& socket() { return socket_; }
  // When the peer last sent a byte, or when the connection was made if it never did.
  std::chrono::steady_clock::time_point heard_at() const { return heard_at_; }

 private:
  void read();
  void write();
  void shut();

  Socket socket_;
  asio::steady_timer rate_timer_;
  net::FrameReader reader_;
  std::array<char, 65536> buffer_{};
  std::deque<std::string> queue_;
  std::size_t queued_ = 0;
  bool writing_ = false;
  bool finishing_ = false;
  bool ended_ = false;
  double tokens_ = static_cast<double>(READ_BURST);
  std::chrono::steady_clock::time_point last_read_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point heard_at_ = last_read_;
  OnMsg on_msg_;
  OnEnd on_end_;
};

// Writes "réseau : {why}" on the error output.
void say_net(std::string_view why);

// Hands a stream that is already connected to an open room as a new guest
// (the relay's bridges do it for online guests, once their link is paired).
void adopt_guest(HostRoom& room, Socket socket);
// A host room whose only guests arrive through `adopt_guest`.
std::unique_ptr<HostRoom> start_unlistened_host(NetService& service, std::string name, net::Player me);
// Joins over a stream that is already connected; the `Hello` leaves at once.
std::unique_ptr<net::RoomLink> join_over(NetService& service, Socket socket, std::string name, net::json::Value look);
// The queue of a room handle, for events the relay links add (`Code`, `Refused`, `RelayLost`).
net::EventQueue& events_of(HostRoom& room);
// Whether `close` was called on the room.
bool closed(HostRoom& room);

}  // namespace lumo::platform
