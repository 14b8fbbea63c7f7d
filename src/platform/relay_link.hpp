// A WebSocket link, plain or over TLS, as the relay's two sides use it:
// whole messages read and written from coroutines on one io thread.
// Included only by src/platform sources.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "platform/net_asio.hpp"

namespace lumo::platform {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
template <typename T>
using Await = asio::awaitable<T>;

inline auto with(boost::system::error_code& ec) { return asio::redirect_error(asio::use_awaitable, ec); }

class WsLink {
 public:
  virtual ~WsLink() = default;
  // One whole message; false when the link failed.
  virtual Await<bool> write(const std::string& data, bool binary) = 0;
  // The next data message (text or binary, `binary` says which); the error ends the link.
  virtual Await<boost::system::error_code> read(std::string& out, bool& binary) = 0;
  // A close message without a status code; errors ignored.
  virtual Await<void> close() = 0;
  // Ends the link at once, without a close message: a pending read or write fails.
  virtual void cut() = 0;
  // Time without any message before the link ends; with `pings`, the link pings halfway.
  virtual void set_idle(std::chrono::milliseconds idle, bool pings) = 0;
};

template <typename Ws>
class WsLinkOf final : public WsLink {
 public:
  template <typename... A>
  explicit WsLinkOf(A&&... a) : ws(std::forward<A>(a)...) {}

  Await<bool> write(const std::string& data, bool binary) override {
    boost::system::error_code ec;
    ws.binary(binary);
    co_await ws.async_write(asio::buffer(data), with(ec));
    co_return !ec;
  }
  Await<boost::system::error_code> read(std::string& out, bool& binary) override {
    boost::system::error_code ec;
    beast::flat_buffer buffer;
    co_await ws.async_read(buffer, with(ec));
    if (!ec) {
      out = beast::buffers_to_string(buffer.data());
      binary = ws.got_binary();
    }
    co_return ec;
  }
  Await<void> close() override {
    boost::system::error_code ec;
    co_await ws.async_close(websocket::close_code::none, with(ec));
  }
  void cut() override {
    boost::system::error_code ignored;
    beast::get_lowest_layer(ws).socket().shutdown(asio::socket_base::shutdown_both, ignored);
    beast::get_lowest_layer(ws).socket().close(ignored);
  }
  void set_idle(std::chrono::milliseconds idle, bool pings) override {
    websocket::stream_base::timeout t{};
    t.handshake_timeout = std::chrono::seconds(10);
    t.idle_timeout = idle;
    t.keep_alive_pings = pings;
    ws.set_option(t);
  }

  Ws ws;
};

using PlainWs = websocket::stream<beast::tcp_stream>;
using TlsWs = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

}  // namespace lumo::platform
