// Any byte stream cut into frames never crashes the room protocol's reader, and
// every message it takes is written back to a body that reads as the same message.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/support/seeds.hpp"
#include "runtime/net/msg.hpp"

namespace {

namespace net = lumo::net;

std::vector<std::vector<std::uint8_t>> seeds() {
  const net::Presence p{
      .map = 3, .pos = {1.0f, 2.5f, -3.0f}, .facing = 0.5f, .anim = "walk", .teleport = 0, .trick = 1};
  const auto look = lumo::core::json::tree(*lumo::core::json::parse(R"({"hair":[1,2.5],"name":"é"})"));
  std::string stream;
  for (const net::Msg& m : std::vector<net::Msg>{
           net::msg::Hello{4, "Ana", look}, net::msg::Presence{1, p}, net::msg::Welcome{1, {net::Player{0, "H", look}}},
           net::msg::Left{2}, net::msg::Share{2, R"({"hair":[1,2.5],"name":"é"})"}, net::msg::Closed{}})
    stream += *net::encode_frame(m);
  return {{stream.begin(), stream.end()}};
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  net::FrameReader reader;
  // Fed in pieces of varying size, the way a socket hands them over.
  for (std::size_t at = 0, step = 1; at < bytes.size(); at += step, step = step * 3 % 61 + 1) {
    reader.push(bytes.substr(at, step));
    for (;;) {
      auto body = reader.next();
      if (!body || !*body) break;
      auto m = net::parse_msg(**body);
      if (!m) continue;
      const std::string written = net::msg_json(*m);
      auto again = net::parse_msg(written);
      if (!again || net::msg_json(*again) != written) std::abort();
    }
    if (reader.pending() > net::MAX_MSG_LEN + 4 + 61) std::abort();
  }
  return 0;
}
