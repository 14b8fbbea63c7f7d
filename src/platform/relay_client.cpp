/*
 * Opens WebSocket links to the relay and ties them to local socket pairs, whose other end the room
 * or the client uses like an ordinary connection. The host keeps one control link, read by
 * host_loop; a guest announced there gets a bridge, which connects anew, waits for "linked" and
 * then pumps bytes. A joiner runs one bridge of the same kind. The coroutines run on the service's
 * io context and hold their state through shared pointers, so they can outlive the object the
 * caller was given.
 */
#include "platform/relay_client.hpp"

#include <atomic>
#include <cstdio>
#include <functional>
#include <variant>

#include <fmt/format.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "platform/net_text.hpp"
#include "platform/relay_link.hpp"
#include "runtime/net/relay.hpp"

namespace lumo::platform {

namespace {

using tcp = asio::ip::tcp;
using LocalSocket = asio::local::stream_protocol::socket;
namespace json = core::json;

// Announced guests whose link is not yet paired, at most.
constexpr int MAX_PENDING_SLOTS = 4;
// Used with pings on the control link and on paired links: a quiet link is pinged after 15 s and
// ends after 30 s without an answer.
constexpr auto CONTROL_IDLE = std::chrono::seconds(30);

// An open link with the first text message the relay sent on it. The other alternative of Outcome
// is a string, the text for the player.
struct Connected {
  std::unique_ptr<WsLink> link;
  json::Value reply;
};
using Outcome = std::variant<Connected, std::string>;

// Ties a TLS context to the stream that uses it. The context is declared before the inner link, so
// it is destroyed after it; a plain link holds a null context.
template <typename Ws>
struct KeptLink final : WsLink {
  std::shared_ptr<ssl::context> tls;  // kept for as long as the stream
  WsLinkOf<Ws> inner;
  template <typename... A>
  explicit KeptLink(std::shared_ptr<ssl::context> t, A&&... a) : tls(std::move(t)), inner(std::forward<A>(a)...) {}
  Await<bool> write(const std::string& d, bool b) override { return inner.write(d, b); }
  Await<boost::system::error_code> read(std::string& o, bool& b) override { return inner.read(o, b); }
  Await<void> close() override { return inner.close(); }
  void cut() override { inner.cut(); }
  void set_idle(std::chrono::milliseconds i, bool p) override { inner.set_idle(i, p); }
};

// Always returns a context, even when the roots could not be read: ec tells, and the caller has to
// test it before the handshake.
std::shared_ptr<ssl::context> client_tls(const RelayOptions& options, boost::system::error_code& ec) {
  auto ctx = std::make_shared<ssl::context>(ssl::context::tls_client);
  SSL_CTX_set_min_proto_version(ctx->native_handle(), TLS1_2_VERSION);
  // A store of its own: only the program's roots count, never the system's.
  SSL_CTX_set_cert_store(ctx->native_handle(), X509_STORE_new());
  const std::string_view roots = options.roots ? std::string_view(*options.roots) : std::string_view(kRelayRoots);
  ctx->add_certificate_authority(asio::buffer(roots.data(), roots.size()), ec);
  // Makes the handshake fail when the relay's chain does not lead to one of these roots. The host
  // name is checked separately, by settings relay_connect puts on the stream.
  ctx->set_verify_mode(ssl::verify_peer);
  return ctx;
}

// Gives the error text on failure and nullopt on success, so a caller's "if" is entered on
// failure.
template <typename Ws>
Await<std::optional<std::string>> ws_handshake(Ws& ws, const net::RelayUrl& url, const RelayOptions& options) {
  boost::system::error_code ec;
  // The stream's own timer bounds the handshake, then is switched off: afterwards the idle time of
  // the WebSocket layer watches the link.
  beast::get_lowest_layer(ws).expires_after(options.handshake_timeout);
  // Named before the wait: this compiler mishandles temporaries inside a co_await expression.
  std::string host = url.host;
  // The port is named only when it is not the scheme's usual one: port 443 over TLS gives just the
  // host, port 8080 gives "host:8080".
  if (url.port != (url.tls ? 443 : 80)) host = fmt::format("{}:{}", url.host, url.port);
  co_await ws.async_handshake(host, url.target, with(ec));
  beast::get_lowest_layer(ws).expires_never();
  if (ec) co_return net_text(ec);
  co_return std::nullopt;
}

// Opens a link, sends the first control message and reads the first reply.
Await<Outcome> relay_connect(std::string url_text, std::string first, std::chrono::milliseconds wait,
                             RelayOptions options) {
  auto ex = co_await asio::this_coro::executor;
  auto url = net::parse_relay_url(url_text);
  if (!url) co_return relay_error(url_text, url.error().to_string());
  boost::system::error_code ec;
  tcp::resolver resolver(ex);
  const auto found = co_await resolver.async_resolve(url->host, std::to_string(url->port), with(ec));
  if (ec) co_return relay_error(url_text, net_text(ec));
  // Stays the reported cause when the resolver returns an empty list; otherwise the error of the
  // last address tried replaces it.
  std::string last = "aucune adresse";
  std::optional<beast::tcp_stream> stream;
  for (const auto& entry : found) {
    // Every address gets a fresh stream and a full connect_timeout: with the default of 5 s, three
    // addresses that do not answer take 15 s in all.
    beast::tcp_stream s(ex);
    s.expires_after(options.connect_timeout);
    co_await s.async_connect(entry.endpoint(), with(ec));
    if (!ec) {
      stream.emplace(std::move(s));
      break;
    }
    last = net_text(ec);
  }
  if (!stream) co_return relay_error(url_text, last);
  // The result is ignored: without this option small messages may only leave later, and the link
  // still works.
  stream->socket().set_option(tcp::no_delay(true), ec);

  std::unique_ptr<WsLink> link;
  if (url->scheme == "wss") {
    auto tls = client_tls(options, ec);
    if (ec) co_return relay_error(url_text, net_text(ec));
    // The pointer to the context is copied into the link, because the stream refers to the context
    // for as long as it lives.
    auto l = std::make_unique<KeptLink<TlsWs>>(tls, std::move(*stream), *tls);
    SSL* native = l->inner.ws.next_layer().native_handle();
    // The certificate must name the host asked for: by name (also sent as SNI) or by address.
    boost::system::error_code not_ip;
    asio::ip::make_address(url->host, not_ip);
    if (not_ip) {
      SSL_ctrl(native, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name, const_cast<char*>(url->host.c_str()));
      SSL_set1_host(native, url->host.c_str());
    } else {
      X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(native), url->host.c_str());
    }
    // Set for the TLS handshake alone; ws_handshake sets it again, so the WebSocket step has a
    // full handshake_timeout of its own.
    beast::get_lowest_layer(l->inner.ws).expires_after(options.handshake_timeout);
    co_await l->inner.ws.next_layer().async_handshake(ssl::stream_base::client, with(ec));
    if (ec) co_return relay_error(url_text, net_text(ec));
    if (auto e = co_await ws_handshake(l->inner.ws, *url, options)) co_return relay_error(url_text, *e);
    // A longer message makes the read fail, which ends the link.
    l->inner.ws.read_message_max(net::MAX_RELAY_MESSAGE);
    link = std::move(l);
  } else if (url->scheme == "ws") {
    auto l = std::make_unique<KeptLink<PlainWs>>(nullptr, std::move(*stream));
    if (auto e = co_await ws_handshake(l->inner.ws, *url, options)) co_return relay_error(url_text, *e);
    l->inner.ws.read_message_max(net::MAX_RELAY_MESSAGE);
    link = std::move(l);
  } else {
    co_return relay_error(url_text, fmt::format("schéma « {} » inconnu", url->scheme));
  }

  // No pings while waiting for the first reply: they would draw answers and keep a relay that
  // never replies from running into the limit.
  link->set_idle(wait, false);
  const std::string down(net::RELAY_DOWN);
  // From here on a failure gives the player's text without a line on the error output.
  if (!co_await link->write(first, false)) {
    link->cut();
    co_return down;
  }
  std::string data;
  bool binary = false;
  while (true) {
    if (co_await link->read(data, binary)) {
      link->cut();
      co_return down;
    }
    // Binary messages are passed over; the first text message decides, and one that does not parse
    // ends the link.
    if (binary) continue;
    auto reply = net::parse_control(data);
    if (!reply) {
      link->cut();
      co_return down;
    }
    co_return Connected{std::move(link), std::move(*reply)};
  }
}

// A link that the relay paired, or the text for the player.
Await<std::variant<std::unique_ptr<WsLink>, std::string>> relay_link(std::string url, std::string first,
                                                                     std::chrono::milliseconds wait,
                                                                     RelayOptions options) {
  auto r = co_await relay_connect(std::move(url), std::move(first), wait, std::move(options));
  if (auto* text = std::get_if<std::string>(&r)) co_return std::move(*text);
  auto& c = std::get<Connected>(r);
  // Any other reply counts as a refusal, whose text for the player is derived from the message.
  if (net::message_kind(c.reply) != "linked") {
    co_await c.link->close();
    c.link->cut();
    co_return std::string(net::refusal_text(c.reply));
  }
  // The limit for the reply gives way to the regular idle time. Pings are on because a paired room
  // may well be silent for a while.
  c.link->set_idle(CONTROL_IDLE, true);
  co_return std::move(c.link);
}

// The local side learns of a failed link as it would of a host's refusal.
Await<void> refuse_local(std::shared_ptr<LocalSocket> local, std::string text) {
  // Sends one Refused frame, ends the sending side, then reads until the client closes or two
  // seconds have passed.
  boost::system::error_code ec;
  auto frame = net::encode_frame(net::msg::Refused{std::move(text)});
  if (frame) co_await asio::async_write(*local, asio::buffer(*frame), with(ec));
  // Only the sending side ends: the client can still read the frame, then sees the end of the
  // stream.
  local->shutdown(asio::socket_base::shutdown_send, ec);
  // Bounds the reading below: on expiry the socket is closed, which makes the pending read fail.
  // The handler holds its own reference to the socket, as it may run after this coroutine.
  asio::steady_timer timer(co_await asio::this_coro::executor, std::chrono::seconds(2));
  timer.async_wait([local](const boost::system::error_code& e) {
    boost::system::error_code ignored;
    if (!e) local->close(ignored);
  });
  // What the client already sent is read and dropped, because closing a local socket with unread
  // bytes can reach the other side as a reset.
  std::array<char, 4096> sink{};
  while (true) {
    co_await local->async_read_some(asio::buffer(sink), with(ec));
    if (ec) break;
  }
  timer.cancel();
  local->close(ec);
}

// Copies the room's bytes both ways until one side ends.
Await<void> pump(std::shared_ptr<WsLink> link, std::shared_ptr<LocalSocket> local) {
  // Two coroutines share the work: the spawned one carries relay to local, this one local to
  // relay. Both hold the link and the socket, which live until the later of the two ends.
  auto ex = co_await asio::this_coro::executor;
  asio::co_spawn(
      ex,
      [link, local]() -> Await<void> {
        std::string data;
        bool binary = false;
        boost::system::error_code ec;
        while (!co_await link->read(data, binary)) {
          if (!binary) continue;
          co_await asio::async_write(*local, asio::buffer(data), with(ec));
          if (ec) break;
        }
        // Closing the local socket also makes the other direction's read fail, so both coroutines
        // end together.
        local->shutdown(asio::socket_base::shutdown_both, ec);
        local->close(ec);
      },
      asio::detached);
  // One read fills at most this buffer, so no message sent exceeds the relay's limit. Where the
  // reads split the stream does not matter, as the far side writes the bytes on in order.
  std::vector<char> buffer(net::MAX_RELAY_MESSAGE);
  boost::system::error_code ec;
  while (true) {
    const std::size_t n = co_await local->async_read_some(asio::buffer(buffer), with(ec));
    if (ec) break;
    const std::string data(buffer.data(), n);
    if (!co_await link->write(data, true)) break;
  }
  // The close message goes out before the cut; the cut then makes the spawned coroutine's pending
  // read fail.
  local->shutdown(asio::socket_base::shutdown_both, ec);
  co_await link->close();
  link->cut();
  local->close(ec);
}

// Links `local` through the relay and pumps it. On the host, `adopt` hands the
// room's end of the pair to the room once the link is paired (so its short wait
// for the guest's `Hello` starts then); a link that fails never reaches the room.
// On the joining side (no `adopt`) a failure is told to the local client as a refusal.
Await<void> bridge(std::string url, std::string first, std::chrono::milliseconds wait, RelayOptions options,
                   std::shared_ptr<LocalSocket> local, std::shared_ptr<std::atomic<int>> pending,
                   std::function<void()> adopt) {
  auto r = co_await relay_link(std::move(url), std::move(first), wait, std::move(options));
  // Lowered on success and failure alike, since the count covers only links that are not paired
  // yet. The joining side passes no counter.
  if (pending) --*pending;
  if (auto* text = std::get_if<std::string>(&r)) {
    if (adopt) {
      boost::system::error_code ignored;
      local->close(ignored);
      co_return;
    }
    co_await refuse_local(local, std::move(*text));
    co_return;
  }
  if (adopt) adopt();
  co_await pump(std::shared_ptr<WsLink>(std::move(std::get<std::unique_ptr<WsLink>>(r))), local);
}

// Shared by the host object, the control loop and the guests' bridges, so it lasts until the last
// of them is done. The running flag is atomic because the player's side clears it while the
// service's thread reads it.
struct OnlineState {
  std::unique_ptr<HostRoom> room;
  std::atomic<bool> running{true};
  // On the service's thread only: the open control link, and whether the
  // player's closing of the room has already sent its close message there.
  std::shared_ptr<WsLink> control;
  bool closing = false;
  std::shared_ptr<std::atomic<int>> pending = std::make_shared<std::atomic<int>>(0);
};

Await<void> host_loop(std::shared_ptr<OnlineState> st, std::string url, std::string name, RelayOptions options) {
  // The reference stays valid through the waits below because st keeps the room alive.
  auto& events = events_of(*st->room);
  std::string open = net::open_message(name);
  // The address and the options are copied, not moved, because every guest's bridge needs them
  // again.
  auto r = co_await relay_connect(url, std::move(open), options.open_timeout, options);
  if (auto* text = std::get_if<std::string>(&r)) {
    events.push(net::event::Refused{std::move(*text)});
    co_return;
  }
  auto& c = std::get<Connected>(r);
  if (net::message_kind(c.reply) != "opened") {
    events.push(net::event::Refused{std::string(net::refusal_text(c.reply))});
    c.link->cut();
    co_return;
  }
  const std::string code(net::string_member(c.reply, "code"));
  // The secret only goes back to the relay, in each "accept".
  const std::string secret(net::string_member(c.reply, "secret"));
  events.push(net::event::Code{code});
  std::shared_ptr<WsLink> link = std::move(c.link);
  link->set_idle(CONTROL_IDLE, true);
  // Published so that closing the room can find the link and send its close message.
  st->control = link;
  auto ex = co_await asio::this_coro::executor;
  std::string data;
  bool binary = false;
  while (st->running) {
    if (co_await link->read(data, binary)) break;
    if (binary) continue;
    auto v = net::parse_control(data);
    if (!v || net::message_kind(*v) != "guest") continue;
    // With four bridges still unpaired the announcement is dropped, and the guest is left to the
    // relay's own time limit for pairing.
    if (*st->pending >= MAX_PENDING_SLOTS) continue;
    const json::Value* slot = v->find("slot");
    const std::string accept = net::accept_message(code, secret, slot ? *slot : json::Value{});
    boost::system::error_code ec;
    auto room_end = std::make_shared<LocalSocket>(ex);
    auto bridge_end = std::make_shared<LocalSocket>(ex);
    asio::local::connect_pair(*room_end, *bridge_end, ec);
    if (ec) continue;
    // Counted before the bridge is spawned, so that the next announcement already sees it; the
    // bridge takes it back.
    ++*st->pending;
    // The room may have closed while the bridge was connecting. The guest's end is then not handed
    // over and closes with its last reference.
    auto adopt = [st, room_end] {
      if (st->running) adopt_guest(*st->room, Socket(std::move(*room_end)));
    };
    asio::co_spawn(ex, bridge(url, accept, options.open_timeout, options, bridge_end, st->pending, adopt),
                   asio::detached);
  }
  // Cleared first, so a close that arrives later finds no link and sends nothing.
  st->control.reset();
  // Still running means that the player did not ask for this end, so the loss is reported.
  if (st->running) events.push(net::event::RelayLost{});
  // A close message goes once: the room's closing may have sent it already.
  if (!st->closing) co_await link->close();
  link->cut();
}

// The player's handle on an online room: calls go straight to the inner room, and only closing
// also involves the relay.
class OnlineHost final : public HostRoom {
 public:
  OnlineHost(NetService& service, std::shared_ptr<OnlineState> st) : service_(service), st_(std::move(st)) {}
  ~OnlineHost() override { close(); }

  std::vector<net::NetEvent> take_events() override { return st_->room->take_events(); }
  std::vector<net::Player> current() const override { return st_->room->current(); }
  void send_presence(const net::Presence& p) override { st_->room->send_presence(p); }
  void send_share(std::string body) override { st_->room->send_share(std::move(body)); }
  void send_look(json::Value look) override { st_->room->send_look(std::move(look)); }
  void send_to(std::uint8_t id, net::Msg m) override { st_->room->send_to(id, std::move(m)); }
  void close() override {
    // The exchange lets one call through: the destructor closes again, and that second call
    // returns here.
    if (!st_->running.exchange(false)) return;
    st_->room->close();
    // The control link belongs to the service's thread, so its close message is sent from there.
    // The captured state keeps the link reachable once this object is gone.
    asio::co_spawn(
        service_.impl().io,
        [st = st_]() -> Await<void> {
          // Set before the wait, because the control loop may wake up while the close message is
          // still under way.
          st->closing = true;
          if (auto control = st->control) co_await control->close();
        },
        asio::detached);
  }
  std::uint16_t port() const override { return 0; }
  net::Room room() const override { return st_->room->room(); }

 private:
  NetService& service_;
  std::shared_ptr<OnlineState> st_;
};

}  // namespace

// The cause goes to the error output only; the player gets the same text whatever it was.
std::string relay_error(std::string_view url, std::string_view cause) {
  // A password written into the address never reaches the error output.
  const std::string shown = net::shown_relay_url(url);
  std::fputs(fmt::format("relais {} : {}\n", shown, cause).c_str(), stderr);
  return std::string(net::RELAY_DOWN);
}

std::unique_ptr<HostRoom> start_online_host(NetService& service, std::string url, std::string name, net::Player me,
                                            RelayOptions options) {
  auto st = std::make_shared<OnlineState>();
  // The room exists before the relay has answered, so the caller can use it at once; the code or
  // the refusal follows as an event.
  st->room = start_unlistened_host(service, name, std::move(me));
  asio::co_spawn(service.impl().io, host_loop(st, std::move(url), std::move(name), std::move(options)), asio::detached);
  return std::make_unique<OnlineHost>(service, st);
}

std::unique_ptr<net::RoomLink> join_online(NetService& service, std::string url, std::string_view typed_code,
                                           std::string name, json::Value look, RelayOptions options) {
  auto& io = service.impl().io;
  LocalSocket client_end(io);
  auto bridge_end = std::make_shared<LocalSocket>(io);
  boost::system::error_code ec;
  asio::local::connect_pair(client_end, *bridge_end, ec);
  auto client = join_over(service, Socket(std::move(client_end)), std::move(name), std::move(look));
  // Without a connected pair there is nothing to carry, so no bridge is started.
  if (!ec)
    asio::co_spawn(
        io,
        bridge(std::move(url), net::join_message(typed_code), options.join_timeout, options, bridge_end, nullptr, {}),
        asio::detached);
  return client;
}

}  // namespace lumo::platform
