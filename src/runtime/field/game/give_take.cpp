/*
 * Adds gold under a cap and removes items from wherever the party carries them: take repeats
 * take_one, which tries the chosen pocket, the bag and then every pocket, and the helpers above
 * them find and empty a slot.
 */
#include "runtime/field/game/give_take.hpp"

#include <algorithm>

namespace lumo::field {

namespace {

party::Pocket* pocket_of(Saved& s, std::size_t member) {
  if (member == 0) return &s.pocket;
  if (member - 1 < s.party.size()) return &s.party[member - 1].pocket;
  return nullptr;
}

bool take_from_pocket(party::Pocket* pocket, std::uint32_t item) {
  // Item 0 is refused because 0 marks an empty slot: the search would match a free slot and report
  // a removal.
  if (pocket == nullptr || item == 0) return false;
  const auto slot = std::ranges::find(*pocket, item);
  if (slot == pocket->end()) return false;
  *slot = 0;
  return true;
}

}  // namespace

std::uint32_t add_gold(std::uint32_t gold, std::uint32_t n) {
  // The sum is 64 bits wide, so 4294967295 + 1 is cut to the cap instead of wrapping to 0.
  const std::uint64_t sum = std::uint64_t{gold} + n;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, GOLD_CAP));
}

bool take_one(Saved& s, std::uint32_t item, std::optional<std::size_t> source) {
  if (source && take_from_pocket(pocket_of(s, *source), item)) return true;
  const auto held = std::ranges::find_if(s.bag, [&](const auto& e) { return e.first == item && e.second > 0; });
  if (held != s.bag.end()) {
    if (--held->second == 0) s.bag.erase(held);
    return true;
  }
  for (std::size_t m = 0; m <= s.party.size(); ++m)
    if (take_from_pocket(pocket_of(s, m), item)) return true;
  return false;
}

std::uint32_t take(Saved& s, std::uint32_t item, std::uint32_t n, std::optional<std::size_t> source) {
  std::uint32_t taken = 0;
  while (taken < n && take_one(s, item, source)) ++taken;
  return taken;
}

}  // namespace lumo::field
