// The party's shared bag: one (item, count) pair per kind, 99 at most, in
// the order the kinds came in.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace lumo::party {

inline constexpr std::uint32_t BAG_KIND_MAX = 99;

class Bag {
 public:
  using Pair = std::pair<std::uint32_t, std::uint32_t>;

  // The bag that putting each pair in order makes; surpluses are dropped.
  static Bag from_pairs(const std::vector<Pair>& pairs);

  // Adds `n` of an item; gives the surplus that did not fit. Id 0 or n = 0 adds nothing.
  std::uint32_t put(std::uint32_t id, std::uint32_t n);
  // Removes up to `n` of an item; gives how many were removed.
  std::uint32_t take(std::uint32_t id, std::uint32_t n);
  std::uint32_t count(std::uint32_t id) const;
  // How many more of the item the bag takes.
  std::uint32_t room(std::uint32_t id) const {
    const std::uint32_t held = count(id);
    return id == 0 || held >= BAG_KIND_MAX ? 0 : BAG_KIND_MAX - held;
  }
  const std::vector<Pair>& pairs() const { return pairs_; }

  friend bool operator==(const Bag&, const Bag&) = default;

 private:
  std::vector<Pair> pairs_;
};

}  // namespace lumo::party
