/*
 * Sorts treasure maps by packing state, level and kind into one number per map and ordering by it.
 * sort_maps_by builds the keys, lets sort_by_keys rearrange the list, and uses the returned
 * permutation to keep the run index on its map.
 */
#include "runtime/grotto/map_sort.hpp"

#include <algorithm>
#include <numeric>

#include "runtime/grotto/grotto_info.hpp"

namespace lumo::grotto {

std::uint32_t title_level(const TreasureMap& map, const Tables* tables) {
  if (map.kind == 2) return std::max<std::uint32_t>(map.legend_level, 1);
  return tables == nullptr ? 0 : grotto_info(*tables, map).level;
}

std::vector<std::uint32_t> map_sort_keys(std::span<const TreasureMap> maps, std::uint8_t order, const Tables* tables) {
  std::vector<std::uint32_t> keys;
  keys.reserve(maps.size());
  for (const TreasureMap& m : maps) {
    const std::uint32_t lv = m.kind == 1 || m.kind == 2 ? title_level(m, tables) : 0;
    const std::uint32_t state = m.state;
    const std::uint32_t kind = m.kind;
    // Unsigned on purpose: with order 2 a kind of 3 or more wraps to the end.
    switch (order) {
      // State 2, level 35, kind 1 gives 2351; levels up to 99 cannot spill into the state's
      // digits.
      case 0: keys.push_back(state * 1000U + lv * 10U + kind); break;
      case 1: keys.push_back(lv * 10U + kind); break;
      // The same map gives 1235 here, and 235 as kind 2, hence legendary maps come first.
      default: keys.push_back(state * 100U + lv - kind * 1000U + 2000U); break;
    }
  }
  return keys;
}

std::vector<std::size_t> sort_by_keys(std::vector<TreasureMap>& maps, std::span<const std::uint32_t> keys) {
  std::vector<std::size_t> perm(maps.size());
  std::iota(perm.begin(), perm.end(), std::size_t{0});
  // A map without a key counts as 0 and sorts to the front.
  const auto key = [&](std::size_t i) { return i < keys.size() ? keys[i] : 0U; };
  std::ranges::stable_sort(perm, [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
  std::vector<TreasureMap> sorted;
  sorted.reserve(maps.size());
  for (const std::size_t i : perm) sorted.push_back(std::move(maps[i]));
  maps = std::move(sorted);
  return perm;
}

void sort_maps_by(MapList& list, std::uint8_t order, const Tables* tables, std::optional<std::size_t>& run_index) {
  const auto keys = map_sort_keys(list.maps, order, tables);
  const auto perm = sort_by_keys(list.maps, keys);
  if (!run_index) return;
  // With perm {2, 0, 1}, a run index of 0 becomes 1. An index outside the list stays unchanged.
  const auto at = std::ranges::find(perm, *run_index);
  if (at != perm.end()) run_index = static_cast<std::size_t>(at - perm.begin());
}

}  // namespace lumo::grotto
