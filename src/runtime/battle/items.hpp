// Battle items: a consumable from a pocket or a worn piece with a battle
// action, used on the party or the foes; and the per-item battle parameters
// of the cartridge's item table.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <tuple>
#include <vector>

#include "runtime/battle/host.hpp"
#include "runtime/battle/rules.hpp"

namespace lumo::battle {

// An amount from a range: min + r1 × (max − min) + spread × (2 × r2 − 1), at least 0, at most a cap ≥ 1.
std::int32_t item_amount(Draws& draws, std::int32_t min, std::int32_t max, std::int32_t spread, std::int32_t cap);

// Fighter `actor` uses the item at position `item` of the battle's list on `target`.
void apply_item(Rules& r, const Who& actor, std::size_t item, const Who& target, HpMap& hp, GoneFlags& foe_gone,
                FoeHp& foe_hp);

// The turn's item order: the owner's item `id` on `to` (a foe index for items
// that strike foes, else a party slot: 0 the hero, k + 1 companion k).
void use_item(Rules& r, const Who& actor, const ItemOrder& order, HpMap& hp, GoneFlags& foe_gone, FoeHp& foe_hp);

// One record of the item battle table ("data/prm/itembtlprm.nat").
struct ItemBattleRecord {
  std::uint64_t flags = 0;               // the low 36 bits
  std::array<std::int8_t, 12> values{};  // the twelve signed 6-bit fields, in the cache's order
  friend bool operator==(const ItemBattleRecord&, const ItemBattleRecord&) = default;
};
inline constexpr std::size_t ITEM_BATTLE_RECORD_SIZE = 44;

// The record of item `id`, searched in file order; none for a short file or when absent.
std::optional<ItemBattleRecord> item_battle_record(std::span<const std::uint8_t> table, std::uint32_t id);
// Bit 2 of the item's flag byte in an item data file ("itemdt_<LG>.nat"), false when absent.
bool itemdt_flag(std::span<const std::uint8_t> itemdt, std::uint32_t id);
// Over worn item ids: the pieces with flag bit 14, those with bit 15, and whether one has bit 22.
std::tuple<std::int32_t, std::int32_t, bool> worn_piece_flags(std::span<const std::uint8_t> table,
                                                              std::span<const std::uint32_t> ids);

}  // namespace lumo::battle
