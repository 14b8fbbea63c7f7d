#include "core/fnv.hpp"

#include <array>

namespace lumo::core {

namespace {

// The low byte of the hash two bytes on: PAIR_STEP[b1][l ^ b0] for the low
// byte l, then bytes b0 and b1. The low byte of (h ^ b) × prime depends only
// on the low bytes of h and b, so this chain runs apart from the full hash.
constexpr std::array<std::array<std::uint8_t, 256>, 256> make_pair_steps() {
  std::array<std::array<std::uint8_t, 256>, 256> t{};
  for (std::uint32_t b1 = 0; b1 < 256; ++b1)
    for (std::uint32_t x = 0; x < 256; ++x) t[b1][x] = static_cast<std::uint8_t>((((x * 0xB3U) & 0xFFU) ^ b1) * 0xB3U);
  return t;
}
constexpr auto PAIR_STEP = make_pair_steps();

}  // namespace

std::uint64_t fnv1a_pairs(std::string_view bytes, std::uint64_t hash) {
  // Two steps at once: with d the change that xor-ing a byte makes to the low
  // byte ((l ^ b) − l, a small signed number), (h ^ b0) × P = (h + d0) × P,
  // so two steps give h × P² + d0 × P² + d1 × P, exactly modulo 2⁶⁴. The d
  // come from the low-byte chain, which moves two bytes per table read.
  constexpr std::uint64_t p = FNV_PRIME;
  constexpr std::uint64_t p2 = p * p;
  const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::size_t n = bytes.size();
  std::uint32_t low = hash & 0xFFU;
  std::size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    const std::uint32_t x = low ^ b[i];
    const std::uint32_t low1 = (x * 0xB3U) & 0xFFU;
    const auto d0 = static_cast<std::uint64_t>(static_cast<std::int64_t>(x) - static_cast<std::int64_t>(low));
    const auto d1 =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(low1 ^ b[i + 1]) - static_cast<std::int64_t>(low1));
    hash = hash * p2 + d0 * p2 + d1 * p;
    low = PAIR_STEP[b[i + 1]][x];
  }
  if (i < n) hash = fnv1a(bytes.substr(i), hash);
  return hash;
}

}  // namespace lumo::core
