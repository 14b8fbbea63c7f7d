// The weapons the field lends a battle's menus: per party slot the one in
// hand, the bag's (item id, count), which party slots may wear each item
// (bit n slot n; an item absent from the map is worn by anyone) and what
// the menus know of each weapon; the changes made in the menus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/battle/rules/rules.hpp"

namespace lumo::battle {

// What the menus know of a weapon: its noun, power, worn piece and whether it sticks to the hand.
struct WeaponInfo {
  Noun noun;
  std::int32_t power = 0;
  std::optional<Piece> piece;
  bool sticking = false;
};

// The most of one weapon the bag holds.
inline constexpr std::uint32_t BAG_WEAPON_MAX = 99;
// The menu text that says nothing changed because the weapon sticks, and the
// line (not a menu text) that says the bag cannot take the weapon in hand back.
inline constexpr std::uint32_t STUCK_TEXT = 37;
inline constexpr std::uint32_t BAG_FULL_LINE = 0;

class Armoury {
 public:
  // The bag keeps the weapons only, and only those in stock.
  void set(std::vector<std::optional<std::uint32_t>> held, std::vector<std::pair<std::uint32_t, std::uint32_t>> bag,
           std::map<std::uint32_t, std::uint32_t> wearers, std::map<std::uint32_t, WeaponInfo> info);

  const std::vector<std::optional<std::uint32_t>>& held() const { return held_; }
  const std::vector<std::pair<std::uint32_t, std::uint32_t>>& bag() const { return bag_; }
  const WeaponInfo* info(std::uint32_t id) const {
    const auto it = info_.find(id);
    return it == info_.end() ? nullptr : &it->second;
  }
  // (party slot, weapon now in hand or none) of each change made.
  const std::vector<std::pair<std::uint8_t, std::optional<std::uint32_t>>>& changes() const { return changes_; }

  // The weapon kinds party slot `slot` can take in hand (0-11), and the weapons of one kind.
  std::vector<std::uint8_t> kinds(std::size_t slot) const;
  std::vector<std::uint32_t> choices(std::size_t slot, std::uint8_t kind) const;

  // Party slot `slot`, fighting as `f`, takes `item` in hand (the one in
  // hand again puts it back in the bag; a sticking one stays): its attack,
  // gear and the bag follow. Gives the menu texts to say, each with the
  // weapon it names; the first is STUCK_TEXT or BAG_FULL_LINE when nothing
  // changed: a weapon in hand that would go back to a bag already holding
  // BAG_WEAPON_MAX of it is never lost, the change is refused.
  std::vector<std::pair<std::uint32_t, Noun>> equip(std::size_t slot, std::uint32_t item, Fighter& f);

 private:
  std::vector<std::optional<std::uint32_t>> held_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> bag_;
  std::map<std::uint32_t, std::uint32_t> wearers_;
  std::map<std::uint32_t, WeaponInfo> info_;
  std::vector<std::pair<std::uint8_t, std::optional<std::uint32_t>>> changes_;
};

}  // namespace lumo::battle
