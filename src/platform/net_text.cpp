/*
 * Turns an error code into a short French phrase through a chain of tests, from single codes to
 * whole categories. The first match wins, and a code that none of them knows goes to the general
 * system text.
 */
#include "platform/net_text.hpp"

#include <system_error>

#include <boost/asio/ssl/error.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/websocket/error.hpp>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include "core/system_error.hpp"

namespace lumo::platform {

namespace beast = boost::beast;
namespace websocket = beast::websocket;

std::string net_text(const boost::system::error_code& ec) {
  if (ec == beast::error::timeout) return "délai dépassé";
  if (ec == websocket::error::closed || ec == beast::http::error::end_of_stream) return "fin de la connexion";
  if (ec == websocket::error::message_too_big || ec == websocket::error::buffer_overflow) return "message trop long";
  // The two conditions compared here each stand for a group of WebSocket error codes, so one test
  // covers the whole group.
  if (ec == websocket::condition::handshake_failed) return "ouverture WebSocket refusée";
  if (ec == websocket::condition::protocol_violation) return "échange WebSocket non conforme";
  // Takes whatever is left of the HTTP category. The end_of_stream code belongs to it too, so its
  // own test has to come earlier.
  if (ec.category() == make_error_code(beast::http::error::partial_message).category()) return "réponse HTTP illisible";
  if (ec == boost::asio::ssl::error::stream_truncated) return "connexion chiffrée coupée";
  if (ec.category() == boost::asio::error::get_ssl_category()) {
    // The code is OpenSSL's packed error; its reason says what went wrong.
    if (ERR_GET_REASON(static_cast<unsigned long>(ec.value())) == SSL_R_CERTIFICATE_VERIFY_FAILED)
      return "certificat refusé";
    return "échec de la connexion chiffrée";
  }
  return core::system_text(std::error_code(ec));
}

}  // namespace lumo::platform
