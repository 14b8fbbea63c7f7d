/*
 * Runs a table of error codes from Asio, Beast, its HTTP and WebSocket layers and OpenSSL through
 * `net_text`, and checks the exact French phrase each one gives.
 */
#include "platform/net_text.hpp"

#include <string>

#include <boost/asio/error.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/websocket/error.hpp>
#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

namespace lumo::platform {
namespace {

TEST(NetText, SaysTheWebSocketAndTlsLayersInFrench) {
  namespace beast = boost::beast;
  namespace websocket = beast::websocket;
  // A packed OpenSSL error is a bare number; paired with this category it becomes an `error_code`
  // that can sit in the table beside the others.
  const auto& tls = boost::asio::error::get_ssl_category();
  // Different layers may share a phrase: Beast's `timeout` and Asio's `timed_out` both give "délai
  // dépassé". Within OpenSSL the reason decides: a failed certificate check and a wrong version
  // number differ.
  const struct {
    boost::system::error_code code;
    std::string text;
  } cases[] = {
      {beast::error::timeout, "délai dépassé"},
      {websocket::error::closed, "fin de la connexion"},
      {websocket::error::message_too_big, "message trop long"},
      {websocket::error::upgrade_declined, "ouverture WebSocket refusée"},
      {websocket::error::bad_opcode, "échange WebSocket non conforme"},
      {beast::http::error::bad_status, "réponse HTTP illisible"},
      {boost::asio::ssl::error::stream_truncated, "connexion chiffrée coupée"},
      {{static_cast<int>(ERR_PACK(ERR_LIB_SSL, 0, SSL_R_CERTIFICATE_VERIFY_FAILED)), tls}, "certificat refusé"},
      {{static_cast<int>(ERR_PACK(ERR_LIB_SSL, 0, SSL_R_WRONG_VERSION_NUMBER)), tls}, "échec de la connexion chiffrée"},
      {boost::asio::error::eof, "fin de la connexion"},
      {boost::asio::error::timed_out, "délai dépassé"},
  };
  for (const auto& c : cases) {
    // A mismatch does not stop the loop, so the library's own message tells which row failed.
    SCOPED_TRACE(c.code.message());
    EXPECT_EQ(net_text(c.code), c.text);
  }
}

}  // namespace
}  // namespace lumo::platform
