// Battle items: a consumable from a pocket or a worn piece with a battle
// action, used on the party or the foes; and the per-item battle parameters
// of the cartridge's item table.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "runtime/assets.hpp"
#include "runtime/battle/rules/host.hpp"
#include "runtime/battle/rules/rules.hpp"
#include "runtime/battle/state/fighter.hpp"

namespace lumo::battle {

// An amount from a range: min + r1 × (max − min) + spread × (2 × r2 − 1), at least 0, at most a cap ≥ 1.
std::int32_t item_amount(Draws& draws, std::int32_t min, std::int32_t max, std::int32_t spread, std::int32_t cap);

// Whether an item action of `kind` is aimed at the foes (damage and the
// ailments it inflicts); the others go to the party.
bool aims_at_foes(std::uint32_t kind);

// Fighter `actor` uses the item at position `item` of the battle's list on `target`.
void apply_item(Rules& r, const Who& actor, std::size_t item, const Who& target, HpMap& hp, GoneFlags& foe_gone,
                FoeHp& foe_hp);

// The turn's item order: the owner's item `id` on `to` (a foe index for items
// that strike foes, else a party slot: 0 the hero, k + 1 companion k).
// The chance of the prayer ring to break each time it is used in battle.
inline constexpr float PRAYER_RING_BREAK = 0.25F;

// Fighter `actor` uses its owner's first stock of the item; a prayer ring then
// breaks one time in four (one draw): used up for good, with message 600.
void use_item(Rules& r, const Who& actor, const ItemOrder& order, HpMap& hp, GoneFlags& foe_gone, FoeHp& foe_hp);

// What follows an item's action: its show when the battle loaded one;
// without it nothing is staged, but a receiver among `results` (code 3) is
// heard (the battle's sound 101 of archive 101).
void item_effect(Rules& r, const ActionRecord& action, const Who& actor,
                 std::vector<std::pair<Who, std::uint8_t>> results);

// One record of the item battle table ("data/prm/itembtlprm.nat").
struct ItemBattleRecord {
  std::uint64_t flags = 0;               // the low 36 bits
  std::array<std::int8_t, 12> values{};  // the twelve signed 6-bit fields, in the cache's order
  bool raises_exp = false;               // bit 0 of the seventh byte: a worn piece that raises experience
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

// The record as a worn piece (motion 0): the flags' low 32 bits, the riders
// (bits 32-35) and the kin values behind the constant 10.
Piece piece_of(const ItemBattleRecord& record, std::uint32_t id);

// The battle parameters of one item, read once from the cartridge.
struct ItemBattleParams {
  Noun noun;
  bool found = false;  // the item has a record in the battle table
  std::uint32_t id = 0;
  std::uint64_t flags = 0;
  std::uint32_t look = 0;  // the outfit look value, 0 without one
  std::uint8_t base = 10;  // the constant in front of the values
  std::array<std::int8_t, 12> values{};
  std::uint16_t model = 0;  // the item model number, 0 without a look
  bool itemdt_flag = false;
  bool raises_exp = false;  // a worn piece that raises its wearer's experience
};

// The per-item parameters of a battle over an asset store. The two tables are
// read once, on the first request; an unreadable table leaves its values at 0.
class ItemParamsCache {
 public:
  // `look_of_item` gives an item's outfit look value (none: every look is 0).
  explicit ItemParamsCache(Assets assets, std::function<std::uint32_t(std::uint32_t)> look_of_item = {})
      : assets_(std::move(assets)), look_of_item_(std::move(look_of_item)) {}

  // The entry of item `id`, built on first request; none for an item without a name.
  const ItemBattleParams* get(std::uint32_t id);

 private:
  Assets assets_;
  std::function<std::uint32_t(std::uint32_t)> look_of_item_;
  std::unordered_map<std::uint32_t, ItemBattleParams> entries_;
  bool read_ = false;
  std::optional<std::vector<std::uint8_t>> battle_table_;
  std::optional<std::vector<std::uint8_t>> itemdt_;
};

// The cached parameters of item `id`; none when the item has no name.
const ItemBattleParams* item_battle_params(ItemParamsCache& cache, std::uint32_t id);

// The battle's item counts set again from the state's pocket stock (after the
// state was put back from a snapshot): the k-th record of an owner's item
// takes the count of the k-th pocket of that owner and item, none left
// reading 0. Records and pockets are stocked and used up in step, so the
// pairing holds.
void items_from_pockets(BattleCore& core);

}  // namespace lumo::battle
