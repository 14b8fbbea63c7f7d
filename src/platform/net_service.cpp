/*
 * Runs rooms over the network: hosting, joining and searching for them, with the socket work done
 * on one service thread. The field's thread holds handles whose calls are posted to that thread as
 * closures, and results come back through event queues or copies under a mutex. A stream is
 * wrapped in a `Conn`, which cuts bytes into messages; the host core admits a guest on its first
 * message, then relays what it sends to the others. Handles post to the service's `io_context`
 * even from their destructors, so they must be destroyed before the service.
 */
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include <fmt/format.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "core/system_error.hpp"
#include "platform/net_asio.hpp"

namespace lumo::platform {

namespace {

using tcp = asio::ip::tcp;
using udp = asio::ip::udp;
using Clock = std::chrono::steady_clock;

void set_int(int fd, int level, int name, int value) {
  // Failures are ignored: the stream works without the option.
  (void)::setsockopt(fd, level, name, &value, sizeof value);
}

// The network address of a stream's peer, counted as `counted_address` counts it;
// none for a local socket.
std::optional<asio::ip::address> peer_address(Socket& socket) {
  // A local socket has an endpoint too, of another family, so it falls through both tests to the
  // last return. The structures are copied out with `memcpy` because the generic endpoint's
  // storage may not be read through a cast pointer; the size tests come first so that the copies
  // stay inside it.
  boost::system::error_code ec;
  const auto ep = socket.remote_endpoint(ec);
  if (ec) return std::nullopt;
  const sockaddr* sa = ep.data();
  if (sa->sa_family == AF_INET && ep.size() >= sizeof(sockaddr_in)) {
    sockaddr_in in{};
    std::memcpy(&in, sa, sizeof in);
    return asio::ip::address_v4(ntohl(in.sin_addr.s_addr));
  }
  if (sa->sa_family == AF_INET6 && ep.size() >= sizeof(sockaddr_in6)) {
    sockaddr_in6 in6{};
    std::memcpy(&in6, sa, sizeof in6);
    asio::ip::address_v6::bytes_type bytes{};
    std::memcpy(bytes.data(), &in6.sin6_addr, bytes.size());
    return counted_address(asio::ip::address_v6(bytes));
  }
  return std::nullopt;
}

}  // namespace

void tune_stream(Socket& socket, const NetOptions& options) {
  boost::system::error_code ec;
  // When the query fails, `ec` is set and the family comes from an empty endpoint, so `ec` is
  // tested before the family. The TCP options below mean nothing on a local socket, hence the
  // early return.
  const auto family = socket.local_endpoint(ec).protocol().family();
  if (ec || (family != AF_INET && family != AF_INET6)) return;
  const int fd = socket.native_handle();
  set_int(fd, IPPROTO_TCP, TCP_NODELAY, 1);
  set_int(fd, SOL_SOCKET, SO_KEEPALIVE, 1);
  // The raw counts go to the kernel, which reads the idle time and the interval in seconds;
  // changing the unit of these two options would change the timing without a compile error.
  set_int(fd, IPPROTO_TCP, TCP_KEEPIDLE, static_cast<int>(options.keepalive_idle.count()));
  set_int(fd, IPPROTO_TCP, TCP_KEEPINTVL, static_cast<int>(options.keepalive_interval.count()));
  set_int(fd, IPPROTO_TCP, TCP_KEEPCNT, options.keepalive_count);
  // Data that is never acknowledged ends the stream in the same time as silence does.
  const auto bound = options.keepalive_idle + options.keepalive_interval * options.keepalive_count;
  // This option is in milliseconds, unlike the keepalive ones. With an idle time of 30 s, an
  // interval of 10 s and a count of 3, the bound is 30 + 10 * 3 = 60 s, passed as 60000.
  set_int(fd, IPPROTO_TCP, TCP_USER_TIMEOUT,
          static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(bound).count()));
}

void say_net(std::string_view why) { std::fputs(fmt::format("réseau : {}\n", why).c_str(), stderr); }

core::Result<void> read_messages(net::FrameReader& reader,
                                 const std::function<bool(net::Msg, std::size_t bytes)>& take) {
  // Takes frames out until the reader has no whole one left; an unfinished frame stays there for
  // the next push. A false from `take` stops the loop without an error, and frames not yet taken
  // stay in the reader. A bad frame or message stops it with one, after the messages before it
  // were delivered.
  for (;;) {
    auto body = reader.next();
    if (!body) return std::unexpected(std::move(body).error());
    if (!*body) return {};
    auto m = net::parse_msg(**body);
    if (!m) return std::unexpected(std::move(m).error());
    if (!take(std::move(*m), (*body)->size())) return {};
  }
}

// Has three outcomes: none when the first message is not a `Hello`; a greeting with `refusal` set,
// and `trouble` too when the cause is on the host's side; or one with `welcome`, `joined` and
// `admitted` set together. It sends nothing itself, so the caller decides the order of the writes.
std::optional<Greeting> greet(net::HostState& state, net::Msg first) {
  auto* hello = std::get_if<net::msg::Hello>(&first);
  if (!hello) return std::nullopt;
  Greeting g;
  auto decision = state.admit(*hello);
  if (auto* reason = std::get_if<std::string>(&decision)) {
    g.refusal = net::msg::Refused{*reason};
    return g;
  }
  auto& admitted = std::get<net::HostState::Admitted>(decision);
  // `present` is moved into the frame here, while `player` is still needed below, on both the
  // failing and the successful path, and is therefore moved last.
  auto welcome = net::encode_frame(net::msg::Welcome{admitted.player.id, std::move(admitted.present)});
  if (!welcome) {
    // Nobody hears of a newcomer who could not be welcomed; the newcomer hears why.
    state.leave(admitted.player.id);
    g.trouble = welcome.error().context(fmt::format("Welcome de {} non envoyé", admitted.player.name));
    g.refusal = net::msg::Refused{g.trouble->to_string()};
    return g;
  }
  g.welcome = std::move(*welcome);
  g.joined = net::msg::Joined{admitted.player};
  g.admitted = std::move(admitted.player);
  return g;
}

// An error means the message could not be framed again, an empty optional that its kind is not
// passed on, and a value that it is ready for the other guests and the field. The three kinds in
// the first visit, in `relayed` and in the second visit must stay the same.
core::Result<std::optional<Relayed>> relay_from(net::HostState& state, std::uint8_t id, net::Msg m) {
  std::visit(
      [&](auto& x) {
        using T = std::decay_t<decltype(x)>;
        // The sender's number in the message is overwritten with the one its connection was given,
        // so a guest speaks under its own id whatever it wrote. For example, a `Share` with `from`
        // 5 arriving on the link of guest 2 leaves with `from` 2.
        if constexpr (std::is_same_v<T, net::msg::Presence>) {
          x.id = id;
        } else if constexpr (std::is_same_v<T, net::msg::Look>) {
          x.id = id;
          // Bounded before the frame is made, so the relayed frame, the room's state and the
          // field's event carry the same look.
          x.look = net::bounded_look(std::move(x.look));
        } else if constexpr (std::is_same_v<T, net::msg::Share>) {
          x.from = id;
        }
      },
      m);
  const bool relayed = std::holds_alternative<net::msg::Presence>(m) || std::holds_alternative<net::msg::Look>(m) ||
                       std::holds_alternative<net::msg::Share>(m);
  if (!relayed) return std::nullopt;
  // Encoded before the state changes and before `m` is moved into the event: a message that cannot
  // be framed leaves the state as it was, and the frame is not built from a moved-out message.
  auto frame = net::encode_frame(m);
  if (!frame)
    return std::unexpected(frame.error().context(fmt::format("{} du joueur {} non relayé", net::msg_name(m), id)));
  // `Closed` merely fills the event until the visit below replaces it, which it does for the three
  // kinds that get this far.
  Relayed r{std::move(*frame), net::event::Closed{}, false};
  if (auto* l = std::get_if<net::msg::Look>(&m)) {
    state.set_look(id, l->look);
    r.look_changed = true;
  }
  std::visit(
      [&](auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, net::msg::Presence> || std::is_same_v<T, net::msg::Look> ||
                      std::is_same_v<T, net::msg::Share>)
          r.event = std::move(x);
      },
      m);
  return r;
}

bool add_found_room(std::vector<net::Room>& rooms, std::string_view datagram, const std::string& from) {
  // A full list turns an answer away before it is parsed. The address comes from `from`, the
  // datagram's sender, and the port from the answer's text, so one machine may be listed with two
  // rooms on different ports, while a repeated answer is dropped.
  if (rooms.size() >= MAX_FOUND_ROOMS) return false;
  auto room = net::read_discovery_answer(datagram);
  if (!room) return false;
  room->addr = from;
  if (std::any_of(rooms.begin(), rooms.end(),
                  [&](const net::Room& r) { return r.addr == room->addr && r.port == room->port; }))
    return false;
  rooms.push_back(std::move(*room));
  return true;
}

asio::ip::address counted_address(const asio::ip::address& a) {
  if (!a.is_v6()) return a;
  const auto v6 = a.to_v6();
  if (v6.is_v4_mapped()) return asio::ip::make_address_v4(asio::ip::v4_mapped, v6);
  auto bytes = v6.to_bytes();
  // Bytes 8 to 15 are cleared and the first 8 kept, so two IPv6 peers that differ only in their
  // last 64 bits compare equal and share one count.
  std::fill(bytes.begin() + 8, bytes.end(), std::uint8_t{0});
  return asio::ip::address_v6(bytes);
}

// The state of one shortage. `on` lasts from the first failure to the closing line, and `settling`
// is true while the settle timer is armed, which keeps a run of successful accepts from arming it
// again and again.
struct AcceptBackoff::Episode {
  Episode(std::string t, std::chrono::milliseconds s) : topic(std::move(t)), settle(s) {}

  std::string topic;
  std::chrono::milliseconds settle;
  std::chrono::milliseconds delay{0};
  bool on = false;  // between the first failure and the line that ends the episode
  bool settling = false;
  Clock::time_point began;
  Clock::time_point last_failure;
};

AcceptBackoff::AcceptBackoff(const asio::any_io_executor& executor, std::string topic, std::chrono::milliseconds settle)
    : episode_(std::make_shared<Episode>(std::move(topic), settle)), settle_timer_(executor) {}

std::optional<std::chrono::milliseconds> AcceptBackoff::after_failure(const boost::system::error_code& ec) {
  const bool exhausted = ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space ||
                         ec == asio::error::no_memory || ec == boost::system::errc::too_many_files_open_in_system;
  if (!exhausted) return std::nullopt;
  Episode& e = *episode_;
  const auto now = Clock::now();
  if (!e.on) {
    std::fputs(fmt::format("{} : plus de ressources pour une nouvelle connexion ({}) : les connexions attendent\n",
                           e.topic, core::system_text(ec))
                   .c_str(),
               stderr);
    e.on = true;
    e.began = now;
  }
  e.last_failure = now;
  // A new failure disarms the timer, so the settle time has to be counted again from here.
  // `settling` is cleared by hand because a cancelled handler returns before it touches the
  // episode.
  e.settling = false;
  settle_timer_.cancel();
  // The waits double up to a ceiling: 50, 100, 200, 400, 800, then 1000 ms, since 1600 is cut to
  // 1000. A single successful accept puts the delay back to zero, and the next failure starts at
  // 50 again.
  e.delay =
      e.delay.count() == 0 ? std::chrono::milliseconds(50) : std::min(e.delay * 2, std::chrono::milliseconds(1000));
  return e.delay;
}

void AcceptBackoff::after_success() {
  Episode& e = *episode_;
  e.delay = std::chrono::milliseconds(0);
  if (!e.on || e.settling) return;
  e.settling = true;
  // Counted from the last failure, not from this success. With a settle time of 5 s, a failure at
  // 0 s and a success at 1 s, the timer fires at 5 s; if the success comes at 8 s, it fires at
  // once.
  settle_timer_.expires_at(e.last_failure + e.settle);
  settle_timer_.async_wait([episode = episode_](const boost::system::error_code& ec) {
    // The timer was cancelled, by a new failure or by the end of its owner. The captured pointer
    // keeps the episode alive for this handler in either case.
    if (ec) return;
    Episode& ep = *episode;
    ep.settling = false;
    // A failure since the timer was set has pushed the end of the episode back.
    if (!ep.on || Clock::now() - ep.last_failure < ep.settle) return;
    ep.on = false;
    std::fputs(
        fmt::format("{} : ressources revenues : les connexions sont de nouveau acceptées (manque pendant {:.1f} s)\n",
                    ep.topic, std::chrono::duration<double>(ep.last_failure - ep.began).count())
            .c_str(),
        stderr);
  });
}

// ---------------------------------------------------------------- Conn

void Conn::start(OnMsg on_msg, OnEnd on_end) {
  // The callbacks are stored before the first read, whose handler calls them. They usually own the
  // room or client they report to, so that owner lives until `shut` or `finish` lets go of them.
  on_msg_ = std::move(on_msg);
  on_end_ = std::move(on_end);
  read();
}

void Conn::read() {
  if (ended_) return;
  // Reading is paced: a peer that sends faster than the rate waits, and TCP pushes back.
  const auto now = Clock::now();
  // A token bucket: it refills with the time elapsed since the last call and is capped at
  // `READ_BURST`. Bytes are charged after they arrive, so a read may take the balance below zero
  // by at most one buffer, and the next read waits for the debt to be paid.
  tokens_ = std::min(static_cast<double>(READ_BURST),
                     tokens_ + std::chrono::duration<double>(now - last_read_).count() * READ_RATE);
  last_read_ = now;
  if (!finishing_ && tokens_ < 0) {
    // The wait is the debt divided by the rate: a balance of minus half of `READ_RATE` gives 0.5
    // s. `read` then runs again and works out the refill from the clock.
    rate_timer_.expires_after(std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(-tokens_ / static_cast<double>(READ_RATE))));
    rate_timer_.async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
      if (!ec) self->read();
    });
    return;
  }
  // One read is outstanding at a time, since the next starts from this handler; `buffer_` is a
  // member and could not serve two. The captured `self` keeps the connection and its buffer alive
  // while the read is pending.
  socket_.async_read_some(
      asio::buffer(buffer_), [self = shared_from_this()](const boost::system::error_code& ec, std::size_t n) {
        // Closing the socket makes a pending read complete with an error. The reason was already
        // reported by then, so the handler leaves without another one.
        if (self->ended_) return;
        if (ec) {
          // While finishing, the peer's close is the expected outcome: the socket is shut quietly,
          // and `on_end_` has already been dropped.
          if (self->finishing_) {
            self->shut();
          } else {
            self->end(core::Error(ec == asio::error::eof ? std::string("connexion fermée par l'autre joueur")
                                                         : core::system_text(ec)));
          }
          return;
        }
        self->tokens_ -= static_cast<double>(n);
        self->heard_at_ = Clock::now();
        if (self->finishing_) {
          self->read();  // draining until the peer closes
          return;
        }
        self->reader_.push(std::string_view(self->buffer_.data(), n));
        // The callback may end or finish this connection, for instance on a refused `Hello`.
        // Returning false then keeps later messages of the same read from being delivered; the
        // `read` below does nothing on an ended connection and drains a finishing one.
        auto read = read_messages(self->reader_, [&](net::Msg m, std::size_t bytes) {
          self->on_msg_(std::move(m), bytes);
          return !self->ended_ && !self->finishing_;
        });
        if (!read) {
          self->end(std::move(read).error());
          return;
        }
        self->read();
      });
}

void Conn::send(std::string frame) {
  if (ended_ || finishing_) return;
  // `queued_` counts bytes, including the frame being written, which is taken off when its write
  // completes. Ending here bounds the memory held for a peer that has stopped reading.
  if (queued_ + frame.size() > MAX_WRITE_QUEUE) {
    end(core::Error("file d'écriture pleine : le joueur ne lit plus"));
    return;
  }
  queued_ += frame.size();
  queue_.push_back(std::move(frame));
  // When a write is outstanding, its handler takes up the new frame by itself; starting a second
  // one could interleave the bytes of two frames.
  if (!writing_) write();
}

// True means the frame was framed and handed to the queue, not that it was sent: a connection
// already ended or finishing drops it and true is still returned.
bool Conn::send(const net::Msg& m) {
  auto frame = net::encode_frame(m);
  if (!frame) {
    const core::Error why = frame.error().context(fmt::format("{} non envoyé", net::msg_name(m)));
    say_net(why.to_string());
    end(why);
    return false;
  }
  send(std::move(*frame));
  return true;
}

void Conn::write() {
  // An empty queue ends the chain of writes, and the next `send` starts it again. This is also
  // where a finishing connection closes its sending side, so the half-close comes after the last
  // queued frame.
  if (queue_.empty()) {
    writing_ = false;
    if (finishing_) {
      boost::system::error_code ignored;
      socket_.shutdown(asio::socket_base::shutdown_send, ignored);
    }
    return;
  }
  writing_ = true;
  // The buffer points into the front string, which therefore stays in the queue until the handler
  // removes it. Frames added at the back of a deque do not move it.
  asio::async_write(socket_, asio::buffer(queue_.front()),
                    [self = shared_from_this()](const boost::system::error_code& ec, std::size_t) {
                      // Must come before `front()` below: `end` has emptied the queue by the time
                      // a cancelled write reports.
                      if (self->ended_) return;
                      if (ec) {
                        if (self->finishing_)
                          self->shut();
                        else
                          self->end(core::Error(core::system_text(ec)));
                        return;
                      }
                      self->queued_ -= self->queue_.front().size();
                      self->queue_.pop_front();
                      self->write();
                    });
}

void Conn::finish() {
  if (ended_ || finishing_) return;
  finishing_ = true;
  // Dropped here because the owner asked for the ending and does its own bookkeeping;
  // `HostCore::close` reports its guests as gone itself.
  on_end_ = nullptr;
  // With nothing outstanding, the queue is empty and `write` closes the sending side at once.
  // Otherwise the running chain reaches the same point after the last frame.
  if (!writing_) write();
  // Reading goes on (without pacing) until the peer closes, or two seconds pass.
  rate_timer_.cancel();
  rate_timer_.expires_after(std::chrono::seconds(2));
  // The peer gets two seconds to close its side. If it does so earlier, `shut` has cancelled this
  // timer and the handler sees an error.
  rate_timer_.async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
    if (!ec) self->shut();
  });
}

void Conn::shut() {
  if (ended_) return;
  // Set before the socket is closed: the handlers that the close cancels test this flag to know
  // that they have nothing left to do.
  ended_ = true;
  boost::system::error_code ignored;
  socket_.shutdown(asio::socket_base::shutdown_both, ignored);
  socket_.close(ignored);
  rate_timer_.cancel();
  // The callbacks hold their owners: let go of them once no callback runs any more.
  asio::post(socket_.get_executor(), [self = shared_from_this()] {
    self->on_msg_ = nullptr;
    self->on_end_ = nullptr;
  });
}

void Conn::end(core::Error why) {
  if (ended_) return;
  // The callback is moved out and posted, so it runs once and outside the caller's stack. It is
  // posted before `shut` posts the clearing of the callbacks, so the owner hears of the end first.
  if (auto f = std::move(on_end_)) {
    on_end_ = nullptr;
    asio::post(socket_.get_executor(), [f = std::move(f), why = std::move(why)] { f(why); });
  }
  shut();
  queue_.clear();
  queued_ = 0;
}

// ---------------------------------------------------------------- NetService

NetService::NetService(NetOptions options) : options_(options), impl_(std::make_unique<Impl>()) {
  // The options are copied before the thread starts. The thread uses a plain pointer to `Impl`,
  // which holds because the destructor joins it before `impl_` is destroyed.
  impl_->options = options_;
  impl_->thread = std::jthread([impl = impl_.get()] { impl->io.run(); });
}

NetService::~NetService() {
  // Dropping the work guard alone would leave the loop running as long as a socket is open. The
  // timer stops it after 200 ms, which leaves farewells already posted a moment to go out, and the
  // join then waits for that stop.
  impl_->work.reset();
  auto stop = std::make_shared<asio::steady_timer>(impl_->io, std::chrono::milliseconds(200));
  stop->async_wait([stop, impl = impl_.get()](const boost::system::error_code&) { impl->io.stop(); });
  impl_->thread.join();
}

// ---------------------------------------------------------------- host

namespace {

// The host's side of a room. Connections go from `adopt` to `waiting_`, then through `greet` to
// `guests_`, and out through `leave` or `close`. Pending handlers hold shared pointers to it, so
// it outlives its handle until they are done.
class HostCore : public std::enable_shared_from_this<HostCore> {
 public:
  HostCore(NetService::Impl& impl, std::string name, net::Player me, std::uint16_t port, tcp::acceptor acceptor,
           udp::socket probes)
      : impl_(impl),
        state_(std::move(name), std::move(me), port),
        acceptor_(std::move(acceptor)),
        udp_(std::move(probes)) {
    // Fills the copies at construction, so `room` and `current` give real answers before the
    // service's thread has run anything for this room.
    publish();
  }

  NetService::Impl& impl_;
  net::EventQueue events;
  std::atomic<bool> running{true};

  // ---- on the service's thread

  void start_listening() {
    accept();
    announce();
  }

  void adopt(Socket socket) {
    if (!running) return;
    // Local sockets are the relay's bridges, which bound their own number: only
    // connections from the network count per address.
    const auto from = peer_address(socket);
    // The count covers connections still waiting for their `Hello`, not admitted guests:
    // `stop_waiting` takes one off as soon as the first message arrives. The newcomer is refused
    // here, before it can push an older connection out through `make_room`.
    if (from) {
      const auto it = waiting_from_.find(*from);
      if (it != waiting_from_.end() && it->second >= MAX_PENDING_HELLOS_PER_ADDRESS) {
        boost::system::error_code ignored;
        socket.close(ignored);
        return;
      }
    }
    if (waiting_.size() >= MAX_PENDING_HELLOS) make_room();
    tune_stream(socket, impl_.options);
    auto conn = std::make_shared<Conn>(std::move(socket));
    const std::uint64_t key = next_waiting_++;
    auto timer = std::make_shared<asio::steady_timer>(impl_.io, impl_.options.hello_timeout);
    timer->async_wait([this_ = shared_from_this(), key](const boost::system::error_code& ec) {
      if (ec) return;
      // The key, not the connection, is captured: when the `Hello` has been handled in the
      // meantime, the key is gone from the table and the late timer does nothing.
      if (auto late = this_->stop_waiting(key)) late->end(core::Error("aucun bonjour reçu à temps"));
    });
    waiting_.emplace(key, Waiting{conn, from, timer});
    if (from) ++waiting_from_[*from];
    // Shared by both callbacks below: `greet` fills it on admission, after which messages are
    // relayed, and the end callback calls `leave` if it is set. It stays empty for a refused
    // connection, which was never a guest.
    auto id = std::make_shared<std::optional<std::uint8_t>>();
    conn->start(
        [this_ = shared_from_this(), conn_weak = std::weak_ptr(conn), key, id](net::Msg m, std::size_t bytes) {
          auto peer = conn_weak.lock();
          if (!peer) return;
          if (*id) {
            this_->relay(peer, **id, std::move(m), bytes);
            return;
          }
          // The first message; after it the connection holds an id or is ending.
          if (this_->stop_waiting(key)) this_->greet(peer, std::move(m), *id);
        },
        [this_ = shared_from_this(), key, id](const core::Error&) {
          this_->stop_waiting(key);
          if (*id) this_->leave(**id);
        });
  }

  // Takes a connection out of the table of those waiting for their `Hello`;
  // none when it was no longer there.
  std::shared_ptr<Conn> stop_waiting(std::uint64_t key) {
    const auto it = waiting_.find(key);
    if (it == waiting_.end()) return nullptr;
    // Cancelling matters beyond tidiness: the pending wait holds the room alive until its handler
    // has run.
    it->second.timer->cancel();
    if (const auto& from = it->second.from) {
      const auto f = waiting_from_.find(*from);
      // An address is erased at zero, so the map holds addresses with a waiting connection and
      // does not grow with past visitors.
      if (f != waiting_from_.end() && --f->second == 0) waiting_from_.erase(f);
    }
    auto conn = it->second.conn.lock();
    waiting_.erase(it);
    return conn;
  }

  // The table is full and a connection arrives: the oldest waiting one that has
  // sent nothing for `HELLO_QUIET` gives up its place, or else the oldest.
  void make_room() {
    if (waiting_.empty()) return;
    const auto now = Clock::now();
    // The keys rise with arrival, so the first entry is the oldest and serves when no connection
    // has been quiet long enough. A connection that has sent nothing counts its silence from when
    // it was made.
    auto victim = waiting_.begin()->first;
    for (const auto& [key, w] : waiting_) {
      const auto c = w.conn.lock();
      if (!c || now - c->heard_at() >= HELLO_QUIET) {
        victim = key;
        break;
      }
    }
    if (auto c = stop_waiting(victim)) c->end(core::Error("place cédée à une connexion nouvelle"));
  }

  // Writes `m` to every guest but `except`. A message too large for a frame
  // ends the links it was for, and says so.
  void broadcast(const net::Msg& m, std::optional<std::uint8_t> except) {
    auto frame = net::encode_frame(m);
    if (!frame) {
      const core::Error why = frame.error().context(fmt::format("{} non envoyé", net::msg_name(m)));
      say_net(why.to_string());
      // Ending connections inside this walk is sound because `end` posts its callback: `leave`,
      // which erases from `guests_`, runs after the loop.
      for (auto& [gid, conn] : guests_)
        if (!except || *except != gid) conn->end(why);
      return;
    }
    broadcast_frame(*frame, except);
  }

  void broadcast_frame(const std::string& frame, std::optional<std::uint8_t> except) {
    for (auto& [gid, conn] : guests_)
      if (!except || *except != gid) conn->send(frame);
  }

  void send_to(std::uint8_t id, const net::Msg& m) {
    if (auto it = guests_.find(id); it != guests_.end()) it->second->send(m);
  }

  void set_look(net::json::Value look) {
    state_.set_me_look(look);
    publish();
    // Id 0 stands for the host in messages to guests. The look is copied into the state first and
    // moved into the message last.
    broadcast(net::msg::Look{0, net::bounded_look(std::move(look))}, std::nullopt);
  }

  void close() {
    // The exchange makes a second call do nothing. `Closed` has to be queued before `finish`,
    // after which a connection takes no more frames. `Left` is pushed by hand because `finish`
    // drops the callback that would have led to `leave`. Connections still waiting stay in their
    // table until their message or their timer ends them.
    if (!running.exchange(false)) return;
    broadcast(net::msg::Closed{}, std::nullopt);
    for (auto& [gid, conn] : guests_) {
      conn->finish();
      events.push(net::event::Left{gid});
    }
    guests_.clear();
    state_.close();
    publish();
    boost::system::error_code ignored;
    acceptor_.close(ignored);
    udp_.close(ignored);
  }

  // ---- shared with the field's thread

  std::vector<net::Player> current() const {
    std::lock_guard lock(copy_mutex_);
    return guests_copy_;
  }
  net::Room room() const {
    std::lock_guard lock(copy_mutex_);
    return room_copy_;
  }

 private:
  // Must follow a change to the guests or the room's data in `state_`: the field's thread reads
  // these copies and does not touch the state itself.
  void publish() {
    std::lock_guard lock(copy_mutex_);
    guests_copy_ = state_.guests();
    room_copy_ = state_.room();
  }

  void accept() {
    // False in a room without listening sockets and after `close`, so a retry that was already
    // under way stops here.
    if (!acceptor_.is_open()) return;
    acceptor_.async_accept([this_ = shared_from_this()](const boost::system::error_code& ec, tcp::socket s) {
      if (!this_->running) return;
      if (ec) {
        if (const auto wait = this_->backoff_.after_failure(ec)) {
          // Accepting pauses for the wait given and the retry takes it up again. For other errors,
          // `after_failure` gives none and the next accept follows at once.
          this_->retry_.expires_after(*wait);
          this_->retry_.async_wait([this_](const boost::system::error_code& e) {
            if (!e) this_->accept();
          });
          return;
        }
      } else {
        this_->backoff_.after_success();
        this_->adopt(Socket(std::move(s)));
      }
      this_->accept();
    });
  }

  void announce() {
    if (!udp_.is_open()) return;
    udp_.async_receive_from(asio::buffer(probe_), probe_from_,
                            [this_ = shared_from_this()](const boost::system::error_code& ec, std::size_t n) {
                              // An abort means the socket was closed, so the loop stops; after
                              // other errors it goes on listening.
                              if (!this_->running || ec == asio::error::operation_aborted) return;
                              if (!ec && n == net::PROBE.size() &&
                                  std::string_view(this_->probe_.data(), n) == net::PROBE && this_->may_answer()) {
                                // The text is shared with the send's handler because the buffer
                                // must stay valid until the send completes, after this handler has
                                // returned.
                                auto answer =
                                    std::make_shared<std::string>(net::discovery_answer(this_->state_.room()));
                                this_->udp_.async_send_to(asio::buffer(*answer), this_->probe_from_,
                                                          [answer](const boost::system::error_code&, std::size_t) {});
                              }
                              this_->announce();
                            });
  }

  // At most `MAX_PROBE_ANSWERS` answers a second, so the room cannot be made to flood.
  bool may_answer() {
    const auto now = Clock::now();
    // The window opens with the first probe that comes a second or more after the last opening.
    // For example, opened at 0 s, it still counts a probe at 0.9 s, while one at 1.2 s starts a
    // new window with the count at zero.
    if (now - answer_window_ >= std::chrono::seconds(1)) {
      answer_window_ = now;
      answers_ = 0;
    }
    return answers_++ < MAX_PROBE_ANSWERS;
  }

  void greet(const std::shared_ptr<Conn>& conn, net::Msg m, std::optional<std::uint8_t>& id) {
    // A room closed in the meantime is treated like a wrong first message: the connection ends and
    // the state is not asked to admit anyone.
    auto g = running ? platform::greet(state_, std::move(m)) : std::nullopt;
    if (!g) {
      conn->end(core::Error("le premier message n'est pas un bonjour"));
      return;
    }
    if (g->trouble) say_net(g->trouble->to_string());
    if (g->refusal) {
      conn->send(*g->refusal);
      // Finishing, rather than ending, lets the refusal reach the newcomer before the socket
      // closes.
      conn->finish();
      return;
    }
    // The `Welcome` is queued before anyone else may write to the newcomer, so it comes first.
    conn->send(std::move(g->welcome));
    broadcast(*g->joined, std::nullopt);
    // Entered after the broadcast, so the newcomer does not receive its own `Joined`. The id is
    // set before the push below, because ending the connection there relies on the end callback
    // finding it to undo the admission through `leave`.
    guests_[g->admitted->id] = conn;
    id = g->admitted->id;
    publish();
    if (!events.push(net::event::Joined{std::move(*g->admitted)}))
      conn->end(core::Error("trop d'événements en attente"));
  }

  // Passes a guest's message on to the others with the guest's id, and to the
  // field. One that cannot be framed again ends that guest's link.
  void relay(const std::shared_ptr<Conn>& conn, std::uint8_t id, net::Msg m, std::size_t bytes) {
    if (!running) return;
    auto r = relay_from(state_, id, std::move(m));
    if (!r) {
      say_net(r.error().to_string());
      conn->end(std::move(r).error());
      return;
    }
    if (!*r) return;
    if ((*r)->look_changed) publish();
    // The frame was built once and goes to everyone but its sender.
    broadcast_frame((*r)->frame, id);
    if (!events.push(std::move((*r)->event), bytes)) conn->end(core::Error("trop d'événements en attente"));
  }

  void leave(std::uint8_t id) {
    // Does nothing for a guest already gone, for instance after `close` has cleared the map, so
    // its departure is not announced twice.
    if (guests_.erase(id) == 0) return;
    state_.leave(id);
    publish();
    broadcast(net::msg::Left{id}, std::nullopt);
    events.push(net::event::Left{id});
  }

  net::HostState state_;
  tcp::acceptor acceptor_;
  // This initialiser and the next use `impl_`, which is declared above them and so is set first;
  // moving `impl_` below would break both.
  asio::steady_timer retry_{impl_.io};
  AcceptBackoff backoff_{impl_.io.get_executor(), "réseau", impl_.options.accept_settle};
  udp::socket udp_;
  std::map<std::uint8_t, std::shared_ptr<Conn>> guests_;
  // Connections waiting for their `Hello`, in the order they came.
  struct Waiting {
    std::weak_ptr<Conn> conn;
    std::optional<asio::ip::address> from;
    std::shared_ptr<asio::steady_timer> timer;
  };
  // Ordered by arrival number, which `make_room` relies on to find the oldest.
  std::map<std::uint64_t, Waiting> waiting_;
  std::uint64_t next_waiting_ = 0;
  std::map<asio::ip::address, std::size_t> waiting_from_;
  std::array<char, 64> probe_{};
  udp::endpoint probe_from_;
  Clock::time_point answer_window_{};
  unsigned answers_ = 0;

  mutable std::mutex copy_mutex_;
  std::vector<net::Player> guests_copy_;
  net::Room room_copy_;
};

// The field's side of a hosted room. Changes are posted and run on the service's thread in the
// order they were called, so a message sent just before `close` is queued ahead of the farewell.
// `close` may be called again, and the destructor does so.
class HostHandle final : public HostRoom {
 public:
  HostHandle(std::shared_ptr<HostCore> core, std::uint16_t port) : core_(std::move(core)), port_(port) {}
  ~HostHandle() override { close(); }

  std::vector<net::NetEvent> take_events() override { return core_->events.take(); }
  std::vector<net::Player> current() const override { return core_->current(); }
  void send_presence(const net::Presence& presence) override {
    post([presence](HostCore& c) { c.broadcast(net::msg::Presence{0, presence}, std::nullopt); });
  }
  void send_share(std::string body) override {
    post([body = std::move(body)](HostCore& c) { c.broadcast(net::msg::Share{0, body}, std::nullopt); });
  }
  void send_look(net::json::Value look) override {
    post([look = std::move(look)](HostCore& c) mutable { c.set_look(std::move(look)); });
  }
  void send_to(std::uint8_t id, net::Msg m) override {
    post([id, m = std::move(m)](HostCore& c) { c.send_to(id, m); });
  }
  void close() override {
    if (closed_) return;
    closed_ = true;
    post([](HostCore& c) { c.close(); });
  }
  std::uint16_t port() const override { return port_; }
  net::Room room() const override { return core_->room(); }

  HostCore& core() { return *core_; }
  bool is_closed() const { return closed_; }

 private:
  template <typename F>
  void post(F f) {
    // The closure holds the core, so a call posted just before the handle is destroyed still has
    // its room to work on.
    asio::post(core_->impl_.io, [core = core_, f = std::move(f)]() mutable { f(*core); });
  }

  std::shared_ptr<HostCore> core_;
  std::uint16_t port_;
  bool closed_ = false;
};

// Binds the room's two sockets on one port number.
core::Result<std::uint16_t> bind_room(tcp::acceptor& acceptor, udp::socket& u, const std::string& bind_addr,
                                      std::uint16_t port) {
  boost::system::error_code ec;
  const auto address = asio::ip::make_address(bind_addr, ec);
  if (ec) return std::unexpected(core::Error::format("adresse {} illisible : {}", bind_addr, core::system_text(ec)));
  // With port 0 the system picks the TCP port and the UDP socket must then get the same number,
  // which another program may hold. Both are closed and a new number is drawn, up to 20 times. A
  // port asked for by number is tried once, since a second try would meet the same conflict.
  const int tries = port == 0 ? 20 : 1;
  std::optional<core::Error> last;
  for (int i = 0; i < tries; ++i) {
    acceptor.open(address.is_v4() ? tcp::v4() : tcp::v6(), ec);
    if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor.bind(tcp::endpoint(address, port), ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
      boost::system::error_code ignored;
      acceptor.close(ignored);
      return std::unexpected(core::Error(core::system_text(ec)).context(fmt::format("port {} pris", port)));
    }
    // Read back from the socket because with port 0 the number is known only after the bind.
    const std::uint16_t p = acceptor.local_endpoint(ec).port();
    if (ec) {
      boost::system::error_code ignored;
      acceptor.close(ignored);
      return std::unexpected(core::Error(core::system_text(ec)));
    }
    u.open(address.is_v4() ? udp::v4() : udp::v6(), ec);
    if (!ec) u.bind(udp::endpoint(address, p), ec);
    if (!ec) return p;
    last = core::Error(core::system_text(ec)).context(fmt::format("port UDP {} pris", p));
    boost::system::error_code ignored;
    u.close(ignored);
    acceptor.close(ignored);
  }
  return std::unexpected(last ? *last : core::Error("aucun port libre"));
}

}  // namespace

core::Result<std::unique_ptr<HostRoom>> start_host(NetService& service, std::string name, net::Player me,
                                                   std::uint16_t port, const std::string& bind_addr) {
  auto& impl = service.impl();
  // The sockets are made here and touched by the service's thread only once posted.
  tcp::acceptor acceptor(impl.io);
  udp::socket u(impl.io);
  auto p = bind_room(acceptor, u, bind_addr, port);
  if (!p) return std::unexpected(std::move(p).error());
  auto room = std::make_shared<HostCore>(impl, std::move(name), std::move(me), *p, std::move(acceptor), std::move(u));
  // Posted after construction because listening needs `shared_from_this`, which works once a
  // shared pointer owns the core, and because the sockets belong to the service's thread from here
  // on.
  asio::post(impl.io, [room] { room->start_listening(); });
  return std::make_unique<HostHandle>(room, *p);
}

std::unique_ptr<HostRoom> start_unlistened_host(NetService& service, std::string name, net::Player me) {
  auto& impl = service.impl();
  auto core =
      std::make_shared<HostCore>(impl, std::move(name), std::move(me), 0, tcp::acceptor(impl.io), udp::socket(impl.io));
  // `start_listening` is not posted and both sockets stay unopened, so the room neither accepts
  // nor answers probes and its port is 0.
  return std::make_unique<HostHandle>(core, 0);
}

void adopt_guest(HostRoom& room, Socket socket) {
  // The cast is unchecked: the room must come from `start_host` or `start_unlistened_host`, as for
  // the two functions below.
  auto& core = static_cast<HostHandle&>(room).core();
  auto shared = core.shared_from_this();
  auto s = std::make_shared<Socket>(std::move(socket));
  asio::post(core.impl_.io, [shared, s] { shared->adopt(std::move(*s)); });
}

net::EventQueue& events_of(HostRoom& room) { return static_cast<HostHandle&>(room).core().events; }
bool closed(HostRoom& room) { return static_cast<HostHandle&>(room).is_closed(); }

// ---------------------------------------------------------------- client

namespace {

// The guest's side of a room. It starts with `connect`, which leads to `begin`, or directly with
// `begin` on a ready stream. However it ends, by failure, by the host or by `stop`, the path leads
// to `ended`, which closes the event queue's story with one `Closed`.
class ClientCore : public std::enable_shared_from_this<ClientCore> {
 public:
  explicit ClientCore(NetService::Impl& impl) : impl_(impl), timer_(impl.io) {}

  NetService::Impl& impl_;
  net::EventQueue events;

  void connect(std::string addr, std::uint16_t port, std::string name, net::json::Value look) {
    auto resolver = std::make_shared<tcp::resolver>(impl_.io);
    auto socket = std::make_shared<tcp::socket>(impl_.io);
    // One limit covers both resolving and connecting. Cancelling the resolver or closing the
    // socket makes the pending step fail, and its handler then reports the failure.
    timer_.expires_after(impl_.options.connect_timeout);
    timer_.async_wait([resolver, socket](const boost::system::error_code& ec) {
      if (ec) return;
      resolver->cancel();
      boost::system::error_code ignored;
      socket->close(ignored);
    });
    const std::string where = fmt::format("{}:{}", addr, port);
    resolver->async_resolve(
        addr, std::to_string(port),
        [this_ = shared_from_this(), resolver, socket, where, name = std::move(name), look = std::move(look)](
            const boost::system::error_code& ec, const tcp::resolver::results_type& results) mutable {
          if (ec || this_->stopped_) {
            this_->fail(where, ec ? core::system_text(ec) : std::string("abandon"));
            return;
          }
          asio::async_connect(*socket, results,
                              [this_, socket, where, name = std::move(name), look = std::move(look)](
                                  const boost::system::error_code& ec2, const tcp::endpoint&) mutable {
                                this_->timer_.cancel();
                                if (ec2 || this_->stopped_) {
                                  // An aborted connection is reported as a timeout because the
                                  // timer above closes the socket, which surfaces as this code.
                                  this_->fail(where, ec2 == asio::error::operation_aborted || !ec2
                                                         ? std::string("délai dépassé")
                                                         : core::system_text(ec2));
                                  return;
                                }
                                this_->begin(Socket(std::move(*socket)), std::move(name), std::move(look));
                              });
        });
  }

  void begin(Socket socket, std::string name, net::json::Value look) {
    if (stopped_) {
      boost::system::error_code ignored;
      socket.close(ignored);
      ended();
      return;
    }
    tune_stream(socket, impl_.options);
    conn_ = std::make_shared<Conn>(std::move(socket));
    // The callbacks hold the core and the core holds the connection. That ring is undone when the
    // connection shuts and clears its callbacks.
    conn_->start([this_ = shared_from_this()](net::Msg m, std::size_t bytes) { this_->receive(std::move(m), bytes); },
                 [this_ = shared_from_this()](const core::Error&) { this_->ended(); });
    conn_->send(
        net::msg::Hello{net::PROTOCOL_VERSION, net::bounded_name(std::move(name)), net::bounded_look(std::move(look))});
  }

  void send(net::Msg m) {
    // What is sent before the connection is made is dropped, not kept for later.
    if (!conn_) return;
    std::visit(
        [this](auto& x) {
          using T = std::decay_t<decltype(x)>;
          // The handle fills in 0 since it does not know the number; the real one is put in here,
          // on the thread that received it in `Welcome`. Until then it stays 0.
          if constexpr (std::is_same_v<T, net::msg::Presence> || std::is_same_v<T, net::msg::Look>)
            x.id = own_id_;
          else if constexpr (std::is_same_v<T, net::msg::Share>)
            x.from = own_id_;
        },
        m);
    conn_->send(m);
  }

  void stop() {
    stopped_ = true;
    timer_.cancel();
    if (conn_) conn_->end(core::Error("partie quittée"));
  }

 private:
  void fail(const std::string& where, const std::string& cause) {
    // `Refused` carries the reason and goes before the `Closed` that `ended` pushes, so a reader
    // of the queue learns the cause first.
    events.push(net::event::Refused{fmt::format("connexion à {} impossible : {}", where, cause)});
    ended();
  }

  void receive(net::Msg m, std::size_t bytes) {
    if (std::holds_alternative<net::msg::Closed>(m)) {
      conn_->end(core::Error("salon fermé"));
      return;
    }
    // Noted before the message is moved into the event, and before later sends need it.
    if (auto* w = std::get_if<net::msg::Welcome>(&m)) own_id_ = w->id;
    auto e = net::client_event(std::move(m));
    if (e && !events.push(std::move(*e), bytes)) conn_->end(core::Error("trop d'événements en attente"));
  }

  void ended() {
    // Several endings may meet, such as a failed connection followed by `stop`; the flag lets one
    // `Closed` through.
    if (closed_sent_) return;
    closed_sent_ = true;
    events.push(net::event::Closed{});
  }

  asio::steady_timer timer_;
  std::shared_ptr<Conn> conn_;
  std::uint8_t own_id_ = 0;
  bool stopped_ = false;
  bool closed_sent_ = false;
};

// The field's side of a joined room. It keeps no list of players, so `current` is empty, and
// `send_to` does nothing; the players are to be followed through the events.
class ClientHandle final : public net::RoomLink {
 public:
  explicit ClientHandle(std::shared_ptr<ClientCore> core) : core_(std::move(core)) {}
  ~ClientHandle() override { close(); }

  std::vector<net::NetEvent> take_events() override { return core_->events.take(); }
  std::vector<net::Player> current() const override { return {}; }
  void send_presence(const net::Presence& presence) override { post(net::msg::Presence{0, presence}); }
  void send_share(std::string body) override { post(net::msg::Share{0, std::move(body)}); }
  void send_look(net::json::Value look) override { post(net::msg::Look{0, std::move(look)}); }
  void send_to(std::uint8_t, net::Msg) override {}
  void close() override {
    if (closed_) return;
    closed_ = true;
    asio::post(core_->impl_.io, [core = core_] { core->stop(); });
  }

 private:
  void post(net::Msg m) {
    asio::post(core_->impl_.io, [core = core_, m = std::move(m)]() mutable { core->send(std::move(m)); });
  }

  std::shared_ptr<ClientCore> core_;
  bool closed_ = false;
};

}  // namespace

std::unique_ptr<net::RoomLink> join_room(NetService& service, const std::string& addr, std::uint16_t port,
                                         std::string name, net::json::Value look) {
  auto core = std::make_shared<ClientCore>(service.impl());
  asio::post(service.impl().io, [core, addr, port, name = std::move(name), look = std::move(look)]() mutable {
    core->connect(addr, port, std::move(name), std::move(look));
  });
  return std::make_unique<ClientHandle>(core);
}

std::unique_ptr<net::RoomLink> join_over(NetService& service, Socket socket, std::string name, net::json::Value look) {
  auto core = std::make_shared<ClientCore>(service.impl());
  auto s = std::make_shared<Socket>(std::move(socket));
  asio::post(service.impl().io, [core, s, name = std::move(name), look = std::move(look)]() mutable {
    core->begin(std::move(*s), std::move(name), std::move(look));
  });
  return std::make_unique<ClientHandle>(core);
}

// ---------------------------------------------------------------- discovery

namespace {

// One search on the local network: probes go out, answers are gathered until the timer, and the
// list is then released as a whole. The mutex guards `rooms_` and `done_`, which both threads use;
// the socket and the timer stay on the service's thread.
class Search : public std::enable_shared_from_this<Search> {
 public:
  explicit Search(asio::io_context& io) : socket_(io), timer_(io) {}

  void start(const std::string& broadcast_addr, const std::vector<std::uint16_t>& ports,
             std::chrono::milliseconds wait) {
    boost::system::error_code ec;
    const auto target = asio::ip::make_address_v4(broadcast_addr, ec);
    if (!ec) socket_.open(udp::v4(), ec);
    if (!ec) socket_.bind(udp::endpoint(asio::ip::address_v4::any(), 0), ec);
    if (ec) {
      // A failed setup still marks the search as done, with an empty list, so a caller that polls
      // is not left waiting for a timer that was not started.
      finish();
      return;
    }
    socket_.set_option(asio::socket_base::broadcast(true), ec);
    for (const auto port : ports)
      socket_.send_to(asio::buffer(net::PROBE.data(), net::PROBE.size()), udp::endpoint(target, port), 0, ec);
    timer_.expires_after(wait);
    // The pending wait holds the search, which therefore runs to its end even if its handle is
    // dropped.
    timer_.async_wait([self = shared_from_this()](const boost::system::error_code&) { self->finish(); });
    receive();
  }

  std::optional<std::vector<net::Room>> take() {
    std::lock_guard lock(mutex_);
    // None while the search runs, so an empty list means that it is over and nothing was found.
    // The list is copied, and later calls give it again.
    if (!done_) return std::nullopt;
    return rooms_;
  }

 private:
  void receive() {
    socket_.async_receive_from(asio::buffer(buffer_), from_,
                               [self = shared_from_this()](const boost::system::error_code& ec, std::size_t n) {
                                 // Ends the loop when `finish` closes the socket, which also
                                 // releases the last pending hold on the search.
                                 if (ec) return;
                                 self->take_answer(std::string_view(self->buffer_.data(), n));
                                 self->receive();
                               });
  }

  void take_answer(std::string_view datagram) {
    const std::string from = from_.address().to_string();
    std::lock_guard lock(mutex_);
    // An answer handled after the end is dropped, so the list does not change once it can be read.
    if (!done_) add_found_room(rooms_, datagram, from);
  }

  void finish() {
    boost::system::error_code ignored;
    socket_.close(ignored);
    std::lock_guard lock(mutex_);
    done_ = true;
  }

  udp::socket socket_;
  asio::steady_timer timer_;
  std::array<char, 2048> buffer_{};
  udp::endpoint from_;
  std::mutex mutex_;
  std::vector<net::Room> rooms_;
  bool done_ = false;
};

class SearchHandle final : public RoomSearch {
 public:
  explicit SearchHandle(std::shared_ptr<Search> s) : search_(std::move(s)) {}
  std::optional<std::vector<net::Room>> rooms() override { return search_->take(); }

 private:
  std::shared_ptr<Search> search_;
};

}  // namespace

std::unique_ptr<RoomSearch> discover_rooms(NetService& service, const std::string& broadcast_addr,
                                           std::vector<std::uint16_t> ports, std::chrono::milliseconds wait) {
  auto search = std::make_shared<Search>(service.impl().io);
  asio::post(service.impl().io,
             [search, broadcast_addr, ports = std::move(ports), wait] { search->start(broadcast_addr, ports, wait); });
  return std::make_unique<SearchHandle>(search);
}

}  // namespace lumo::platform
