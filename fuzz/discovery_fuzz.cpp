// Any datagram never crashes the discovery answer reader, and a room it takes is answered again the same way.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/support/seeds.hpp"
#include "runtime/net/room.hpp"

namespace {

std::vector<std::vector<std::uint8_t>> seeds() {
  const std::string answer = lumo::net::discovery_answer(lumo::net::Room{.name = "Salon de Ana", .host = "Ana"});
  return {{answer.begin(), answer.end()}};
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto room = lumo::net::read_discovery_answer(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!room) return 0;
  auto again = lumo::net::read_discovery_answer(lumo::net::discovery_answer(*room));
  if (!again || !(*again == *room)) std::abort();
  return 0;
}
