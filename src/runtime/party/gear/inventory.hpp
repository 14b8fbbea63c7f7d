// What the party carries: the shared bag, one (item, count) pair per kind, 99
// at most, in the order the kinds came in, and each member's pocket of eight
// item slots; the purchase rule that fills both, the sort of the bag and the
// item tables these need.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "runtime/assets.hpp"
#include "runtime/field/game/give_take.hpp"
#include "runtime/party/member.hpp"

namespace lumo::party {

inline constexpr std::uint32_t BAG_KIND_MAX = 99;
// The most gold the party holds, on hand or at the bank.
inline constexpr std::uint32_t GOLD_MAX = field::GOLD_CAP;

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

  // Exchanges the places of the pairs of two items; nothing when either is absent.
  void swap(std::uint32_t a, std::uint32_t b);
  // Sorts the pairs that pass `filter` among the places they hold, by the key
  // `key` gives each once; the others stay where they are, equal keys keep
  // their order.
  template <class Filter, class Key>
  void sort_by(Filter filter, Key key) {
    std::vector<std::size_t> places;
    using K = decltype(key(std::declval<const Pair&>()));
    std::vector<std::pair<K, Pair>> keyed;
    for (std::size_t i = 0; i < pairs_.size(); ++i) {
      if (!filter(pairs_[i])) continue;
      places.push_back(i);
      keyed.emplace_back(key(pairs_[i]), pairs_[i]);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (std::size_t k = 0; k < places.size(); ++k) pairs_[places[k]] = keyed[k].second;
  }

  friend bool operator==(const Bag&, const Bag&) = default;

 private:
  std::vector<Pair> pairs_;
};

// Stores the id in the first empty slot; false, with nothing changed, for id 0
// or a full pocket.
bool pocket_put(Pocket& pocket, std::uint32_t id);
// Removes the last copy of the id and closes the gaps, the other items keeping
// their order; false, with nothing changed, when none is held and for id 0.
bool pocket_take(Pocket& pocket, std::uint32_t id);
std::vector<std::uint32_t> pocket_items(const Pocket& pocket);
std::uint32_t pocket_room(const Pocket& pocket);
// Stores up to `n` copies of a common item that does not stay in the bag;
// gives how many were placed (0 for any other item and for id 0).
std::uint32_t into_pocket(Pocket& pocket, std::uint32_t id, std::uint32_t n, bool common, bool to_bag);

// Puts a bought item away: the bag first, then, for a common item, the
// pockets in the order given. Gives exactly what found no place, which the
// caller pays back.
std::uint32_t purchase(Bag& bag, std::span<Pocket* const> pockets, std::uint32_t id, std::uint32_t count, bool common);

// The field-action code of the item in the item data table; none without the
// table, without a record of the id, and for the codes 0 and 252.
std::optional<std::uint16_t> field_action(const Assets& assets, std::uint32_t id);
// The same over the table's bytes.
std::optional<std::uint16_t> field_action_in(std::span<const std::uint8_t> table, std::uint32_t id);

struct SortRank {
  std::int32_t by_type = 0;
  std::int32_t by_name = 0;
  friend bool operator==(const SortRank&, const SortRank&) = default;
};
using SortRanks = std::map<std::uint32_t, SortRank>;
// The bag's sort ranks of "data/prm/itemsort.gp2/itemsort_<LG>.bin"; empty
// when the table cannot be read.
SortRanks sort_ranks(const Assets& assets);

// The bag group of an item category: 1 for equipment (0-7), 2 for important
// items (9), 0 for every other category.
std::uint32_t group_of(std::uint32_t category);

using SortKey = std::pair<std::uint32_t, std::string>;
// The key of one item in the bag's sort: ranked items of a group before the
// unranked ones, common items first, then equipment, then important items.
// `name` is the item's display name (used only unranked, by name).
SortKey sort_key(std::uint32_t id, std::uint32_t category, const SortRank* rank, std::string_view name, bool by_name);
// Sorts the whole bag by type or by name with the cartridge's ranks, categories and names.
void sort_bag(Bag& bag, const Assets& assets, bool by_name);

// The item names of "data/prm/itemname.gp2/itemname_<LG>.nat" by item id,
// cleaned and with their article tags resolved; empty when the file cannot
// be read or is not exactly as long as its header says.
std::map<std::uint32_t, std::string> item_names(const Assets& assets);
std::map<std::uint32_t, std::string> item_names_in(std::span<const std::uint8_t> file);

// The text in lower case, code point by code point.
std::string lower_case(std::string_view text);

}  // namespace lumo::party
