// What the party reads of the game's tables about items, levels, spells,
// skill panels and attendant sheets, behind one interface so that the rules
// run over a cartridge or over tables made in code.
//
// Per-category item tables "data/prm/itemdt_{c}.gp2/itemdt_{c}_<LG>.nat", c
// in "wsbhauld" (tried in that order), as read here:
//   0          u16       record count N
//   8          u32       text area size T (the file's last T bytes)
//   16 + 32j   u16       name offset of record j in the text area
//   36 + 32j   u16       item id of record j (the low 16 bits of an id)
//   32(N + n)  11 × u32  data words of the record named by the area's n-th name
// Record 0's name is the first name no other record points to.
//
// Battle parameter table "data/prm/itembtlprm.nat": u32 whose low 20 bits
// are the record count, then 44-byte records from byte 4: +0 u32 flags, +4
// u32 riders (low 4 bits), +8/+12/+16 kin words of signed 6-bit fields, +20
// 20 resistance bytes, +40 u16 item id.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/assets.hpp"
#include "runtime/battle/data/data.hpp"
#include "runtime/battle/state/fighter.hpp"
#include "runtime/map/companion.hpp"
#include "runtime/party/skills.hpp"

namespace lumo::party {

// The eleven data words of an item.
struct ItemData {
  std::array<std::uint32_t, 11> words{};
  friend bool operator==(const ItemData&, const ItemData&) = default;

  // Bits `first` .. `first` + `count` - 1 of word `w`.
  std::uint32_t bits(std::size_t w, unsigned first, unsigned count) const {
    return (words[w] >> first) & ((1U << count) - 1U);
  }
  // A signed 10-bit field of word `w`.
  std::int32_t signed10(std::size_t w, unsigned first) const {
    return static_cast<std::int32_t>(bits(w, first, 10) ^ 0x200U) - 0x200;
  }
};

// The putting-on fanfare of a cursed piece.
inline constexpr std::uint32_t CURSE_FANFARE = 61;

// The tables of one asset store in one language. Lookups never fail: what a
// table cannot give is absent. Not shared between threads.
class PartyTables {
 public:
  virtual ~PartyTables() = default;

  virtual std::optional<ItemData> item_data(std::uint32_t id) const = 0;
  virtual std::optional<battle::Noun> item(std::uint32_t id) const = 0;
  virtual std::optional<battle::data::ItemRecord> item_record(std::uint32_t id) const = 0;
  virtual std::optional<battle::data::ItemLook> item_look(std::uint32_t id) const = 0;
  virtual bool cursed(std::uint32_t id) const = 0;
  // Whether the battle parameter table can be read.
  virtual bool has_battle_params() const = 0;
  // The item's battle parameter record as a piece (motion 0).
  virtual std::optional<battle::Piece> battle_piece(std::uint32_t id) const = 0;
  // The weapon motion of the item's look.
  virtual std::optional<std::uint8_t> weapon_motion(std::uint32_t id) const = 0;
  virtual battle::data::Resistances resistances(std::span<const std::uint32_t> worn) const = 0;
  virtual const std::vector<battle::data::LevelRow>& levels(std::uint32_t vocation) const = 0;
  virtual const std::vector<SkillPanel>& panels() const = 0;
  // (learning level, spell) of a vocation, in table order.
  virtual std::vector<std::pair<std::int32_t, std::int32_t>> spells(std::uint32_t vocation) const = 0;
  virtual std::optional<map::companion::Attendant> attendant(std::int64_t number) const = 0;

  bool has_name(std::uint32_t id) const { return item(id).has_value(); }
};

// The tables of an asset store, read through it: every answer is read once
// and kept, so that a fighter built again reads no file.
class AssetTables final : public PartyTables {
 public:
  explicit AssetTables(Assets assets) : assets_(std::move(assets)) {}

  std::optional<ItemData> item_data(std::uint32_t id) const override;
  std::optional<battle::Noun> item(std::uint32_t id) const override;
  std::optional<battle::data::ItemRecord> item_record(std::uint32_t id) const override;
  std::optional<battle::data::ItemLook> item_look(std::uint32_t id) const override;
  bool cursed(std::uint32_t id) const override;
  bool has_battle_params() const override;
  std::optional<battle::Piece> battle_piece(std::uint32_t id) const override;
  std::optional<std::uint8_t> weapon_motion(std::uint32_t id) const override;
  battle::data::Resistances resistances(std::span<const std::uint32_t> worn) const override;
  const std::vector<battle::data::LevelRow>& levels(std::uint32_t vocation) const override;
  const std::vector<SkillPanel>& panels() const override;
  std::vector<std::pair<std::int32_t, std::int32_t>> spells(std::uint32_t vocation) const override;
  std::optional<map::companion::Attendant> attendant(std::int64_t number) const override;

 private:
  const std::vector<std::uint8_t>* battle_table() const;

  Assets assets_;
  mutable std::unordered_map<std::uint32_t, std::optional<ItemData>> items_;
  mutable std::unordered_map<std::uint32_t, std::optional<battle::Noun>> nouns_;
  mutable std::unordered_map<std::uint32_t, std::optional<battle::data::ItemRecord>> records_;
  mutable std::unordered_map<std::uint32_t, std::optional<battle::data::ItemLook>> looks_;
  mutable std::unordered_map<std::uint32_t, std::vector<std::pair<std::int32_t, std::int32_t>>> spells_;
  mutable std::map<std::vector<std::uint32_t>, battle::data::Resistances> resistances_;
  mutable std::unordered_map<std::uint32_t, std::vector<battle::data::LevelRow>> levels_;
  mutable std::optional<std::vector<SkillPanel>> panels_;
  mutable std::optional<std::optional<std::vector<std::uint8_t>>> battle_;
};

// This thread's tables of the store in the current language, made on first use.
const PartyTables& tables(const Assets& assets);

// The battle gear of the worn items, in the order given: parry from the
// looks, the shield flag from the records, one piece per battle parameter
// record, the last weapon with its motion and noun. Empty without the table.
battle::Gear item_battle_params(const PartyTables& tables, std::span<const std::uint32_t> ids);

}  // namespace lumo::party
