// Treasure maps and the list the player holds.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "core/json.hpp"
#include "runtime/grotto/gen_state.hpp"

namespace lumo::grotto {

struct TreasureMap {
  std::uint8_t state = 1;  // 1 new, 2 discovered, 3 conquered
  std::uint8_t kind = 1;   // 1 grotto, 2 legendary boss
  bool chosen = false;
  std::string discoverer;
  std::string conqueror;
  std::uint8_t location = 0;
  std::uint8_t loot_taken = 0;
  std::uint8_t quality = 0;
  std::uint8_t legend_level = 0;
  std::uint16_t seed = 0;

  // A new grotto map. A quality outside 2..248, a seed of 0 and a location of
  // 0 are drawn, in that order; `level` and `bonus` weigh a drawn quality.
  // Defined with the grotto tables (lumo_runtime_grottoes).
  static TreasureMap roll(std::uint8_t quality, std::uint16_t seed, std::uint8_t location, std::uint32_t level,
                          std::uint32_t bonus, GenState& gen);
  // A new legendary-boss map of boss `boss` (1..13) at `legend_level` (1..99),
  // its location drawn from a quality figure as a roll draws it.
  static TreasureMap legendary(std::uint32_t boss, std::uint32_t legend_level, std::uint32_t level, std::uint32_t bonus,
                               GenState& gen);

  friend bool operator==(const TreasureMap&, const TreasureMap&) = default;
};

constexpr auto json_fields(std::type_identity<TreasureMap>) {
  namespace json = core::json;
  using T = TreasureMap;
  constexpr auto d = json::Absent::Defaulted;
  return json::fields<T>("TreasureMap", json::field<&T::state>("state"), json::field<&T::kind>("kind"),
                         json::field<&T::chosen>("chosen", d), json::field<&T::discoverer>("discoverer", d),
                         json::field<&T::conqueror>("conqueror", d), json::field<&T::location>("location"),
                         json::field<&T::loot_taken>("loot_taken", d), json::field<&T::quality>("quality"),
                         json::field<&T::legend_level>("legend_level", d), json::field<&T::seed>("seed"));
}

// At most this many maps are held.
inline constexpr std::size_t MAX_MAPS = 99;

struct MapList {
  std::vector<TreasureMap> maps;  // in menu order; a stored list is taken whole

  // Appends the map unless the list is full; false when it was dropped.
  bool add(TreasureMap map) {
    if (maps.size() >= MAX_MAPS) return false;
    maps.push_back(std::move(map));
    return true;
  }
  friend bool operator==(const MapList&, const MapList&) = default;
};

constexpr auto json_fields(std::type_identity<MapList>) {
  namespace json = core::json;
  return json::fields<MapList>("MapList", json::field<&MapList::maps>("maps"));
}

}  // namespace lumo::grotto
