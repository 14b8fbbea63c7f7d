// Any datagram never crashes the discovery answer reader, and a room it takes is answered again the same way;
// a search keeps it once from each machine.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/support/seeds.hpp"
#include "platform/net_service.hpp"
#include "runtime/net/room.hpp"

namespace {

std::vector<std::vector<std::uint8_t>> seeds() {
  const std::string answer = lumo::net::discovery_answer(lumo::net::Room{.name = "Salon de Ana", .host = "Ana"});
  return {{answer.begin(), answer.end()}};
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view datagram(reinterpret_cast<const char*>(data), size);
  std::vector<lumo::net::Room> found;
  const bool kept = lumo::platform::add_found_room(found, datagram, "192.0.2.1");
  if (lumo::platform::add_found_room(found, datagram, "192.0.2.1")) std::abort();
  if (lumo::platform::add_found_room(found, datagram, "192.0.2.2") != kept) std::abort();
  auto room = lumo::net::read_discovery_answer(datagram);
  if (room.has_value() != kept) std::abort();
  if (!room) return 0;
  auto again = lumo::net::read_discovery_answer(lumo::net::discovery_answer(*room));
  if (!again || !(*again == *room)) std::abort();
  return 0;
}
