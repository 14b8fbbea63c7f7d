/*
 * Keeps the bag as a plain list searched from the front, where each id stands at most once with a
 * count of 1 to 99. put() raises the pair it finds or appends a new one, and take() erases a pair
 * that reaches zero.
 */
#include "runtime/party/inventory.hpp"

#include <algorithm>

namespace lumo::party {

Bag Bag::from_pairs(const std::vector<Pair>& pairs) {
  Bag bag;
  // Repeated ids merge: two pairs of 60 for one item become a single 99.
  for (const auto& [id, n] : pairs) (void)bag.put(id, n);
  return bag;
}

std::uint32_t Bag::put(std::uint32_t id, std::uint32_t n) {
  if (id == 0 || n == 0) return 0;
  const auto it = std::find_if(pairs_.begin(), pairs_.end(), [&](const Pair& p) { return p.first == id; });
  if (it == pairs_.end()) {
    const std::uint32_t added = std::min(n, BAG_KIND_MAX);
    pairs_.emplace_back(id, added);
    return n - added;
  }
  // A count above 99 (never made here) gives no room rather than a wrapped one.
  const std::uint32_t free = it->second >= BAG_KIND_MAX ? 0 : BAG_KIND_MAX - it->second;
  // With 95 held and 10 put, 4 are added and 6 come back.
  const std::uint32_t added = std::min(n, free);
  it->second += added;
  return n - added;
}

std::uint32_t Bag::take(std::uint32_t id, std::uint32_t n) {
  const auto it = std::find_if(pairs_.begin(), pairs_.end(), [&](const Pair& p) { return p.first == id; });
  if (it == pairs_.end()) return 0;
  const std::uint32_t taken = std::min(n, it->second);
  it->second -= taken;
  // An item put in again after this joins at the end of the order.
  if (it->second == 0) pairs_.erase(it);
  return taken;
}

std::uint32_t Bag::count(std::uint32_t id) const {
  const auto it = std::find_if(pairs_.begin(), pairs_.end(), [&](const Pair& p) { return p.first == id; });
  return it == pairs_.end() ? 0 : it->second;
}

}  // namespace lumo::party
