// Any bytes a client sends the relay, in the pieces a socket hands over: the
// upgrade request is answered or refused, every frame is taken only once its
// bytes are all there, and the first control message reads as a request or
// as none. The link never takes more than it was given.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/utf8.hpp"
#include "fuzz/support/seeds.hpp"
#include "platform/relay_server.hpp"
#include "runtime/net/relay.hpp"
#include "support/raw_ws.hpp"

namespace {

namespace platform = lumo::platform;
namespace net = lumo::net;
using lumo::test::client_frame;

std::vector<std::vector<std::uint8_t>> seeds() {
  const auto stream = [](std::vector<std::string> frames) {
    std::string s(lumo::test::UPGRADE_REQUEST);
    for (const auto& f : frames) s += f;
    return std::vector<std::uint8_t>(s.begin(), s.end());
  };
  const std::string join = net::join_message("k7m-2pq");
  return {
      stream({client_frame(1, net::open_message("Salon de Ana")), client_frame(9, "p"), client_frame(2, "room"),
              client_frame(8, "")}),
      stream({client_frame(1, join.substr(0, 9), false), client_frame(10, ""), client_frame(0, join.substr(9))}),
      stream({client_frame(1, net::accept_message("K7M2PQ", "0123456789abcdef", lumo::core::json::parse("3").value())),
              client_frame(2, std::string(300, 'x'), false), client_frame(0, "y")}),
  };
}

void check_request(std::string_view text) {
  const auto request = platform::read_request(text);
  if (const auto* join = std::get_if<platform::relay_request::Join>(&request))
    if (join->code != net::normalize_code(join->code)) std::abort();
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using Kind = platform::LinkReader::Frame::Kind;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  platform::LinkReader reader;
  bool open = false;
  std::size_t held = 0;  // given and not yet taken, at most
  for (std::size_t at = 0, step = 1; at < bytes.size(); at += step, step = step * 7 % 97 + 1) {
    const std::string_view piece = bytes.substr(at, step);
    reader.append(piece);
    held += piece.size();
    if (!open) {
      const auto answer = reader.upgrade();
      if (!answer) continue;
      if (!answer->upgraded) return 0;  // the link ends with the HTTP error
      open = true;
      held = reader.pending();
    }
    for (;;) {
      if (reader.pending() > held) std::abort();
      const std::size_t before = reader.pending();
      const auto f = reader.next();
      if (f.kind == Kind::None) break;
      if (f.kind == Kind::Fault) return 0;  // refused from its head: the link closes
      held = reader.pending();
      if (held >= before) std::abort();  // a whole frame takes its bytes
      switch (f.kind) {
        case Kind::BadText:
        case Kind::Close: return 0;
        case Kind::Ping:
          if (f.data.size() > 125) std::abort();
          break;
        case Kind::Message:
          if (f.data.size() > net::MAX_RELAY_MESSAGE) std::abort();
          if (!f.binary) {
            if (!lumo::core::utf8_valid(f.data)) std::abort();
            check_request(f.data);
          }
          break;
        default: break;
      }
    }
    reader.compact();
  }
  return 0;
}
