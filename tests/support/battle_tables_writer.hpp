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
  // An entry of the look table of `letter` (one of "wsbhauld"), with its string.
  ItemTablesWriter& look(char letter, std::uint16_t id, std::array<std::uint32_t, 8> row, std::string text = "m");
  // The same entry with its eleven data words; words 8-10 overlap the first
  // three words of the next row (rows are 32 bytes apart) and win over them.
  ItemTablesWriter& data(char letter, std::uint16_t id, std::array<std::uint32_t, 11> words, std::string text = "m");
  // Twenty signed adjustments (slots 0-6, then 8-20) of a worn item.
  ItemTablesWriter& battle_params(std::uint16_t id, std::array<std::int8_t, 20> adjustments);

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
  std::vector<std::pair<std::uint16_t, std::array<std::int8_t, 20>>> params_;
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

class MonsterTablesWriter {
 public:
  MonsterTablesWriter& name(MonsterName entry);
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
