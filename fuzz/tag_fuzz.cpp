// Any bytes never crash the card check, and a card it takes is exactly the packet it came in.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/support/seeds.hpp"
#include "runtime/net/tag.hpp"

namespace {

std::vector<std::vector<std::uint8_t>> seeds() {
  lumo::net::Card card{};
  card[14] = 0x42;
  const auto packet = lumo::net::tag_packet(card);
  return {{packet.begin(), packet.end()}};
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto card = lumo::net::check_card(std::span<const std::uint8_t>(data, size));
  if (!card) return 0;
  const auto packet = lumo::net::tag_packet(*card);
  if (size != packet.size() || !std::equal(packet.begin(), packet.end(), data)) std::abort();
  return 0;
}
