#include "platform/relay_server.hpp"

#include <deque>
#include <map>

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include "platform/relay_link.hpp"
#include "runtime/net/relay.hpp"

namespace lumo::platform {

namespace {

using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
namespace json = core::json;

constexpr std::size_t MAX_LINK_QUEUE = 1 << 20;
constexpr auto PAIR_WAIT = std::chrono::seconds(10);
constexpr auto IDLE = std::chrono::seconds(30);

std::string random_symbols(std::string_view alphabet, std::size_t n) {
  std::string out;
  while (out.size() < n) {
    unsigned char b = 0;
    if (RAND_bytes(&b, 1) != 1) continue;
    // Rejection keeps every symbol equally likely.
    const unsigned limit = 256 - 256 % static_cast<unsigned>(alphabet.size());
    if (b < limit) out += alphabet[b % alphabet.size()];
  }
  return out;
}

// One link as the relay holds it. Everything runs on the relay's thread.
struct Link : std::enable_shared_from_this<Link> {
  enum class Role { New, Control, Pending, Paired };

  Link(std::unique_ptr<WsLink> l, asio::ip::address a) : ws(std::move(l)), ip(a) {}

  std::unique_ptr<WsLink> ws;
  asio::ip::address ip;
  Role role = Role::New;
  std::string code;
  std::uint64_t slot = 0;
  bool joiner = false;
  std::weak_ptr<Link> peer;
  std::deque<std::pair<std::string, bool>> queue;
  std::size_t queued = 0;
  bool writing = false;
  bool closing = false;
  bool ended = false;

  void send(std::string data, bool binary) {
    if (ended || closing) return;
    if (queued + data.size() > MAX_LINK_QUEUE) {
      ended = true;
      ws->cut();
      return;
    }
    queued += data.size();
    queue.emplace_back(std::move(data), binary);
    if (!writing) {
      writing = true;
      asio::co_spawn(
          ws_executor, [self = shared_from_this()]() -> Await<void> { co_await self->drain(); }, asio::detached);
    }
  }
  // Sends what is queued and `last` (when not empty), then a close message.
  void close_after(std::string last) {
    if (!last.empty()) send(std::move(last), false);
    closing = true;
    if (!writing) {
      writing = true;
      asio::co_spawn(
          ws_executor, [self = shared_from_this()]() -> Await<void> { co_await self->drain(); }, asio::detached);
    }
  }
  void cut() {
    ended = true;
    ws->cut();
  }

  Await<void> drain() {
    while (!queue.empty() && !ended) {
      auto [data, binary] = std::move(queue.front());
      queue.pop_front();
      queued -= data.size();
      if (!co_await ws->write(data, binary)) {
        cut();
        break;
      }
    }
    if (closing && !ended) {
      co_await ws->close();
      cut();
    }
    writing = false;
  }

  asio::any_io_executor ws_executor;
};

struct Room {
  std::string secret;
  std::weak_ptr<Link> control;
  std::size_t guests = 0;  // paired and pending
  std::map<std::uint64_t, std::weak_ptr<Link>> pending;
};

}  // namespace

struct RelayServer::Impl {
  RelayConfig config;
  asio::io_context io{1};
  tcp::acceptor acceptor{io};
  std::optional<ssl::context> tls;
  std::jthread thread;
  std::map<std::string, Room> rooms;
  std::map<asio::ip::address, std::size_t> links_by_ip;
  std::map<asio::ip::address, std::deque<Clock::time_point>> joins_by_ip;
  std::uint64_t next_slot = 0;

  Await<void> accept_loop() {
    while (acceptor.is_open()) {
      boost::system::error_code ec;
      tcp::socket s = co_await acceptor.async_accept(with(ec));
      if (ec) {
        if (ec == asio::error::operation_aborted) co_return;
        continue;
      }
      const auto ip = s.remote_endpoint(ec).address();
      if (ec || links_by_ip[ip] >= config.links_per_ip) {
        s.close(ec);
        continue;
      }
      ++links_by_ip[ip];
      asio::co_spawn(io, serve(std::move(s), ip), asio::detached);
    }
  }

  Await<void> serve(tcp::socket s, asio::ip::address ip) {
    boost::system::error_code ec;
    s.set_option(tcp::no_delay(true), ec);
    std::shared_ptr<Link> link;
    if (tls) {
      auto l = std::make_unique<WsLinkOf<TlsWs>>(beast::tcp_stream(std::move(s)), *tls);
      beast::get_lowest_layer(l->ws).expires_after(std::chrono::seconds(10));
      co_await l->ws.next_layer().async_handshake(ssl::stream_base::server, with(ec));
      beast::get_lowest_layer(l->ws).expires_never();
      if (!ec) {
        l->set_idle(IDLE, true);
        l->ws.read_message_max(net::MAX_RELAY_MESSAGE);
        co_await l->ws.async_accept(with(ec));
      }
      link = std::make_shared<Link>(std::move(l), ip);
    } else {
      auto l = std::make_unique<WsLinkOf<PlainWs>>(beast::tcp_stream(std::move(s)));
      l->set_idle(IDLE, true);
      l->ws.read_message_max(net::MAX_RELAY_MESSAGE);
      co_await l->ws.async_accept(with(ec));
      link = std::make_shared<Link>(std::move(l), ip);
    }
    link->ws_executor = io.get_executor();
    if (!ec) {
      std::string data;
      bool binary = false;
      while (!link->ended) {
        ec = co_await link->ws->read(data, binary);
        if (ec) break;
        if (binary) {
          if (link->role == Link::Role::Paired)
            if (auto p = link->peer.lock()) p->send(std::move(data), true);
          // An unpaired link's bytes go nowhere.
        } else if (link->role == Link::Role::New) {
          control(link, data);
        }
      }
    }
    link->ended = true;
    drop(*link);
    if (--links_by_ip[ip] == 0) links_by_ip.erase(ip);
  }

  void control(const std::shared_ptr<Link>& link, const std::string& text) {
    auto v = net::parse_control(text);
    if (!v) {
      link->close_after(net::refusal_message("bad"));
      return;
    }
    const auto kind = net::message_kind(*v);
    if (kind == "open") {
      if (rooms.size() >= config.max_rooms) {
        link->close_after(net::refusal_message("busy"));
        return;
      }
      std::string code;
      do code = random_symbols(net::CODE_ALPHABET, net::CODE_LENGTH);
      while (rooms.contains(code));
      Room room;
      room.secret = random_symbols("0123456789abcdef", 32);
      room.control = link;
      link->role = Link::Role::Control;
      link->code = code;
      link->send(net::opened_message(code, room.secret), false);
      rooms.emplace(code, std::move(room));
    } else if (kind == "join") {
      join(link, *v);
    } else if (kind == "accept") {
      accept(link, *v);
    } else {
      link->close_after(net::refusal_message("bad"));
    }
  }

  bool busy(const asio::ip::address& ip) {
    auto& times = joins_by_ip[ip];
    const auto now = Clock::now();
    while (!times.empty() && now - times.front() > std::chrono::minutes(1)) times.pop_front();
    if (times.size() >= config.joins_per_minute) return true;
    times.push_back(now);
    return false;
  }

  void join(const std::shared_ptr<Link>& link, const json::Value& v) {
    if (busy(link->ip)) return link->close_after(net::refusal_message("busy"));
    const std::string code = net::normalize_code(net::string_member(v, "code"));
    const auto it = rooms.find(code);
    if (it == rooms.end()) return link->close_after(net::refusal_message("unknown"));
    const json::Value* version = v.find("version");
    if (!version || version->kind != json::Value::Kind::Unsigned || version->unsigned_value != 4)
      return link->close_after(net::refusal_message("version"));
    Room& room = it->second;
    auto host = room.control.lock();
    if (!host) return link->close_after(net::refusal_message("unknown"));
    if (room.guests >= 3) return link->close_after(net::refusal_message("full"));
    const std::uint64_t slot = ++next_slot;
    ++room.guests;
    room.pending[slot] = link;
    link->role = Link::Role::Pending;
    link->code = code;
    link->slot = slot;
    link->joiner = true;
    host->send(net::guest_message(slot), false);
    auto timer = std::make_shared<asio::steady_timer>(io, PAIR_WAIT);
    timer->async_wait([timer, weak = std::weak_ptr(link)](const boost::system::error_code&) {
      if (auto l = weak.lock(); l && l->role == Link::Role::Pending) l->close_after(net::refusal_message("timeout"));
    });
  }

  void accept(const std::shared_ptr<Link>& link, const json::Value& v) {
    const auto it = rooms.find(std::string(net::string_member(v, "code")));
    const std::string_view secret = net::string_member(v, "secret");
    const json::Value* slot = v.find("slot");
    if (it == rooms.end() || secret.size() != it->second.secret.size() ||
        CRYPTO_memcmp(secret.data(), it->second.secret.data(), secret.size()) != 0 || !slot ||
        slot->kind != json::Value::Kind::Unsigned)
      return link->close_after(net::refusal_message("unknown"));
    Room& room = it->second;
    const auto p = room.pending.find(slot->unsigned_value);
    auto joiner = p == room.pending.end() ? nullptr : p->second.lock();
    if (!joiner) return link->close_after(net::refusal_message("unknown"));
    room.pending.erase(p);
    joiner->role = Link::Role::Paired;
    link->role = Link::Role::Paired;
    link->code = joiner->code;
    joiner->peer = link;
    link->peer = joiner;
    joiner->send(net::linked_message(), false);
    link->send(net::linked_message(), false);
  }

  void drop(Link& link) {
    if (auto p = link.peer.lock()) p->close_after(std::string());
    const auto it = rooms.find(link.code);
    if (it == rooms.end()) return;
    Room& room = it->second;
    switch (link.role) {
      case Link::Role::Control:
        for (auto& [slot, w] : room.pending)
          if (auto l = w.lock()) l->close_after(net::refusal_message("unknown"));
        rooms.erase(it);
        break;
      case Link::Role::Pending:
        room.pending.erase(link.slot);
        if (room.guests > 0) --room.guests;
        break;
      case Link::Role::Paired:
        if (link.joiner && room.guests > 0) --room.guests;
        break;
      case Link::Role::New: break;
    }
  }
};

core::Result<std::unique_ptr<RelayServer>> RelayServer::start(const RelayConfig& config) {
  auto impl = std::make_unique<Impl>();
  impl->config = config;
  if (config.cert_file || config.key_file) {
    if (!config.cert_file || !config.key_file)
      return std::unexpected(core::Error("relais : il faut le certificat et la clé ensemble"));
    impl->tls.emplace(ssl::context::tls_server);
    boost::system::error_code ec;
    impl->tls->set_options(ssl::context::no_sslv2 | ssl::context::no_sslv3 | ssl::context::no_tlsv1 |
                           ssl::context::no_tlsv1_1);
    impl->tls->use_certificate_chain_file(*config.cert_file, ec);
    if (ec) return std::unexpected(core::Error(ec.message()).context(fmt::format("certificat {}", *config.cert_file)));
    impl->tls->use_private_key_file(*config.key_file, ssl::context::pem, ec);
    if (ec) return std::unexpected(core::Error(ec.message()).context(fmt::format("clé {}", *config.key_file)));
  }
  boost::system::error_code ec;
  const auto address = asio::ip::make_address(config.address, ec);
  if (ec) return std::unexpected(core::Error::format("adresse {} illisible : {}", config.address, ec.message()));
  const tcp::endpoint at(address, config.port);
  impl->acceptor.open(at.protocol(), ec);
  if (!ec) impl->acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) impl->acceptor.bind(at, ec);
  if (!ec) impl->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return std::unexpected(core::Error(ec.message()).context(fmt::format("port {} pris", config.port)));
  asio::co_spawn(impl->io, impl->accept_loop(), asio::detached);
  impl->thread = std::jthread([i = impl.get()] { i->io.run(); });
  return std::unique_ptr<RelayServer>(new RelayServer(std::move(impl)));
}

RelayServer::RelayServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

RelayServer::~RelayServer() {
  impl_->io.stop();
  impl_->thread.join();
}

std::uint16_t RelayServer::port() const {
  boost::system::error_code ec;
  return impl_->acceptor.local_endpoint(ec).port();
}

}  // namespace lumo::platform
