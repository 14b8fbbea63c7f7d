// Builds the cartridge's item, action and monster tables in memory, entry by
// entry, under their game paths:
//
//   ItemTablesWriter w;
//   w.item({.id = 17, .sell = 50, .price_code = 0xFFFD});
//   w.name({.id = 17, .name = "potion", .plural = "potions"});
//   TableStore store(w.files("fr"));
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumo::test {

using GameFiles = std::map<std::string, std::vector<std::uint8_t>>;

// A numbered text table: a header (count | text length << 12), entries of one
// size, and the text area holding the strings added with `text`.
class TextTableWriter {
 public:
  // Appends a zero-ended string to the text area and returns its offset.
  std::uint32_t text(std::string_view s);
  // One index entry, given whole.
  TextTableWriter& entry(std::vector<std::uint8_t> bytes);
  std::vector<std::uint8_t> build() const;

 private:
  std::vector<std::vector<std::uint8_t>> entries_;
  std::string texts_;
};

// An ordinary numbered text table (8-byte entries: id, offset) of the texts,
// in the order given.
std::vector<std::uint8_t> numbered_text_file(const std::vector<std::pair<std::uint32_t, std::string>>& texts);

// One 32-byte entry of the item data table.
struct ItemEntry {
  std::uint16_t id = 0;
  std::uint32_t extra_row = 0xFFFF;  // no extra row unless below the extra count
  std::uint32_t bits = 0;            // 0-3 category, 4-8 kind, 12-13 resale, 18 cursed, 25 to bag
  std::uint32_t equipment = 0;
  std::uint16_t field_action = 252;
  std::uint16_t battle_action = 0;
  std::uint16_t sell = 0;
  std::uint16_t price_code = 0;
};

struct ItemName {
  std::uint32_t id = 0;
  std::string name{};
  std::string plural{};
  std::uint32_t article_code = 0;
};

class ItemTablesWriter {
 public:
  ItemTablesWriter& item(const ItemEntry& entry);
  // An extra row (equipment): only its first word is read.
  ItemTablesWriter& extra_row(std::uint32_t first_word);
  // An extra row with its second word too (the motion class in bits 12-19).
  ItemTablesWriter& extra_row(std::uint32_t first_word, std::uint32_t second_word);
  ItemTablesWriter& name(ItemName entry);
  // The names written so far, to give them in another language.
  std::vector<ItemName>& name_entries() { return names_; }
  // An entry of the look table of `letter` (one of "wsbhauld"), with its string.
  ItemTablesWriter& look(char letter, std::uint16_t id, std::array<std::uint32_t, 8> row, std::string text = "m");
  // The same entry with its eleven data words; words 8-10 overlap the first
  // three words of the next row (rows are 32 bytes apart) and win over them.
  ItemTablesWriter& data(char letter, std::uint16_t id, std::array<std::uint32_t, 11> words, std::string text = "m");
  // Twenty signed adjustments (slots 0-6, then 8-20) of a worn item.
  ItemTablesWriter& battle_params(std::uint16_t id, std::array<std::int8_t, 20> adjustments);
  // The same record with its flags (36 bits: a weapon's low 32, then its
  // four rider bits) and the twelve signed 6-bit family multipliers packed
  // in words +8 to +19 as the battle reads them.
  ItemTablesWriter& battle_params(std::uint16_t id, std::array<std::int8_t, 20> adjustments, std::uint64_t flags,
                                  std::array<std::uint32_t, 3> kin_words = {});

  std::vector<std::uint8_t> item_data() const;
  std::vector<std::uint8_t> names() const;
  std::vector<std::uint8_t> looks(char letter) const;
  std::vector<std::uint8_t> battle_param_table() const;
  // Every table that was given something, under its path for language `lang`.
  GameFiles files(std::string_view lang) const;

 private:
  struct Look {
    std::uint16_t id;
    std::array<std::uint32_t, 11> row;
    std::string text;
    bool data = false;
  };
  std::vector<ItemEntry> items_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> extra_rows_;
  std::vector<ItemName> names_;
  std::map<char, std::vector<Look>> looks_;
  struct Params {
    std::uint16_t id;
    std::array<std::int8_t, 20> adjustments;
    std::uint64_t flags = 0;
    std::array<std::uint32_t, 3> kin_words{};
  };
  std::vector<Params> params_;
};

// The action tables of the letters "a" and "b" and their damage tables.
class ActionTablesWriter {
 public:
  // An action entry: thirteen words from +0 (word 0, the name offset, is
  // filled in), then 8 unread bytes.
  ActionTablesWriter& action(char letter, std::string name, std::array<std::uint32_t, 13> words);
  ActionTablesWriter& damage(char letter, std::uint32_t first, std::uint32_t second);

  std::vector<std::uint8_t> actions(char letter) const;
  std::vector<std::uint8_t> damages(char letter) const;
  // The action table of each letter that has actions, the damage table of each
  // letter that has damage entries.
  GameFiles files(std::string_view lang) const;
  // The same tables with each action's name passed through `to`, to give
  // the names in another language.
  template <class F>
  ActionTablesWriter renamed(F to) const {
    ActionTablesWriter out = *this;
    for (auto& [letter, entries] : out.actions_)
      for (Entry& e : entries) e.name = to(e.name);
    return out;
  }

 private:
  struct Entry {
    std::string name;
    std::array<std::uint32_t, 13> words;
  };
  std::map<char, std::vector<Entry>> actions_;
  std::map<char, std::vector<std::pair<std::uint32_t, std::uint32_t>>> damages_;
};

// Bits of action words: `value` at bit `first` (for composing fixtures).
constexpr std::uint32_t field_bits(std::uint32_t value, unsigned first) { return value << first; }

struct MonsterName {
  std::uint16_t id = 0;
  std::string name{};
  std::string plural{};
  std::string extra{};
  std::uint32_t article_code = 0;
  std::uint16_t look = 0;
  std::int16_t ratio = 0;  // v (v / 1024)
  std::int16_t x = 0;
  std::int16_t z = 0;
};

// A monster's 132-byte battle entry by field, for MonsterTablesWriter::battle:
//   +2 u8 behaviour pattern          +3 u8 target style (1 or 2 picks an action's target mode)
//   +4 u16 hit points                +6 u16 magic points (255 unlimited)
//   +8 u32 experience                +12 u16 gold
//   +16 u32 flags: bit 3 hard body, bit 4 never rages, bits 5-7 group,
//       bits 13-15 and 16-18 the chances of the two rage triggers as indexes
//       into 0, 2, 4, 8 and 25 percent
//   +24 six u16 actions
//   +36 u32 four 7-bit values: grade, common drop class, rare drop class, level
//   +40 u8 the first rage trigger, +41 u8 the second
//   +92 u16 attack, +94 defence, +96 agility, +98 common drop, +100 rare drop
//   +108 22 bytes: resistance to elements 1-21 in percent, then the charm susceptibility
struct MonsterFight {
  std::uint8_t pattern = 0;
  std::uint8_t target_style = 0;
  std::uint16_t hp = 0;
  std::uint16_t mp = 255;
  std::uint32_t exp = 0;
  std::uint16_t gold = 0;
  bool hard_body = false;
  bool calm = false;
  std::uint8_t group = 0;                       // 0-7
  std::array<std::uint8_t, 2> rage_triggers{};  // trigger kinds
  std::array<std::uint8_t, 2> rage_chances{};   // 0-4
  std::array<std::uint16_t, 6> actions{1, 1, 1, 1, 1, 1};
  std::uint8_t grade = 0;
  std::uint8_t drop_class = 7;  // 0-6 a chance of 1 in 1, 8, ... 256; 7 never
  std::uint8_t rare_class = 7;
  std::uint8_t level = 1;
  std::uint16_t attack = 0;
  std::uint16_t defense = 0;
  std::uint16_t agility = 0;
  std::uint16_t drop = 0;
  std::uint16_t rare = 0;
  std::uint8_t charm = 0;  // percent, 0 never charmed
};
std::vector<std::uint8_t> monster_fight_bytes(const MonsterFight& m);

class MonsterTablesWriter {
 public:
  MonsterTablesWriter& name(MonsterName entry);
  // The names written so far, to give them in another language.
  std::vector<MonsterName>& name_entries() { return names_; }
  // A 132-byte battle entry: `bytes` (padded with zeros) with the u16 at 0 set to `id_field`.
  MonsterTablesWriter& battle(std::uint16_t id_field, std::vector<std::uint8_t> bytes = {});

  std::vector<std::uint8_t> names() const;
  std::vector<std::uint8_t> battles() const;
  GameFiles files(std::string_view lang) const;

 private:
  std::vector<MonsterName> names_;
  std::vector<std::vector<std::uint8_t>> battles_;
};

}  // namespace lumo::test
