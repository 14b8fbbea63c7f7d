// What a character wears and the rules for putting pieces on and off.
//
// Categories 0 weapon, 1 shield, 2 torso, 3 legs, 4 head, 5 arms, 6 feet, 7
// accessory, 8 common item. Torso, legs and feet are slots of the look (item
// 13000, 16000, 17000 + slot; `BARE` when empty); a weapon 20001-20999 is the
// weapon slot (0: none); every other worn piece is in the look's worn list,
// in the order put on.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "runtime/field/appearance.hpp"
#include "runtime/party/gear/inventory.hpp"
#include "runtime/party/gear/item_data.hpp"
#include "runtime/party/member.hpp"

namespace lumo::party {

inline constexpr std::uint32_t CATEGORIES = 8;
// The revocation medal of vocation 6: worn as accessory it lifts the sex rule
// of the pieces not marked otherwise.
inline constexpr std::uint32_t SEX_MEDAL = 18048;

// The five skill trees of each vocation 0-12: four item classes, then the vocation's own tree.
inline constexpr std::array<std::array<std::uint8_t, 5>, 13> VOCATION_TREES{{
    {0, 0, 0, 0, 0},
    {1, 2, 3, 13, 15},
    {2, 4, 6, 13, 16},
    {4, 3, 5, 13, 17},
    {7, 6, 8, 14, 18},
    {3, 1, 7, 14, 19},
    {1, 5, 8, 13, 20},
    {9, 10, 1, 14, 21},
    {12, 1, 4, 13, 22},
    {10, 2, 4, 13, 23},
    {4, 12, 11, 13, 24},
    {8, 5, 11, 13, 25},
    {11, 9, 12, 14, 26},
}};

// Who tries a piece on.
struct Wearer {
  std::uint32_t vocation = 0;
  bool female = false;
  bool hero = false;
  std::span<const std::uint8_t> trees;  // points per skill tree
  std::uint8_t revocations = 0;         // of the current vocation
  std::uint32_t accessory = 0;          // worn as accessory, 0 for none
};

// Refusal texts of the equipment message table.
namespace refusal {
inline constexpr std::uint32_t SEX = 10001;
inline constexpr std::uint32_t CLASS = 10002;
inline constexpr std::uint32_t VOCATION = 10004;
inline constexpr std::uint32_t HERO_ONLY = 10005;
inline constexpr std::uint32_t REVOCATIONS = 10006;
inline constexpr std::uint32_t SEX_EVEN_WITH_MEDAL = 10007;
}  // namespace refusal

// What putting a piece on did: whether it went on, and the pieces it took
// off that the caller gives back (a weapon may take off two).
struct Equipped {
  bool applied = false;
  std::vector<std::uint32_t> given_back;
  friend bool operator==(const Equipped&, const Equipped&) = default;
};

// Every worn id: the torso, legs and feet slots (empty ones too), the weapon
// slot when set, then the worn list. The ids of empty slots (13999, 16999,
// 17999) are pieces nowhere else: `worn_in`, `equip` and `unequip` never
// give them, even when the item tables name them.
std::vector<std::uint32_t> worn(const field::Appearance& look);
// The first id with a name and a record of that category.
std::optional<std::uint32_t> first_of_category(const PartyTables& tables, std::span<const std::uint32_t> ids,
                                               std::uint32_t category);
std::optional<std::uint32_t> worn_in(const PartyTables& tables, const field::Appearance& look, std::uint32_t category);
std::optional<std::uint8_t> weapon_class(const PartyTables& tables, std::uint32_t id);

// Puts the piece on, without the wear rules. Nothing changes for an item
// without a record, a common item, or a torso, legs or feet id outside its
// block of a thousand or naming the empty slot.
Equipped equip(const PartyTables& tables, field::Appearance& look, std::uint32_t id);
// Takes off the piece of a category and gives it.
std::optional<std::uint32_t> unequip(const PartyTables& tables, field::Appearance& look, std::uint32_t category);
// Takes off the piece `worn_in` gives for the category, the very one it
// names (the slot that shows it, or its entry of the worn list), and gives
// it; none when the category shows no piece.
std::optional<std::uint32_t> take_off_shown(const PartyTables& tables, field::Appearance& look, std::uint32_t category);
// None when the wearer may wear the piece, else the refusal text's number.
std::optional<std::uint32_t> can_wear(const PartyTables& tables, std::uint32_t id, const Wearer& wearer);

// The wearer of a member: its vocation, sex and skill points, its renewals
// of that vocation, and the accessory its look wears (which may lift the sex
// rule). The field asks with this wherever a member tries a piece on.
Wearer wearer(const PartyTables& tables, const field::Appearance& look, std::uint32_t vocation, bool female, bool hero,
              std::span<const std::uint8_t> trees, const std::map<std::uint32_t, std::uint8_t>& revocations);

// The outfit part of a vocation change: the outfit worn is kept for `old`,
// everything is taken off into the bag, and the outfit kept for `next` is put
// back on from the bag. A piece the bag has no room for stays on, and the
// kept piece of its category stays in the bag; nothing is created or lost.
void change_outfit(const PartyTables& tables, field::Appearance& look, Outfits& outfits, std::uint32_t old,
                   std::uint32_t next, bool female, Bag& bag);

}  // namespace lumo::party
