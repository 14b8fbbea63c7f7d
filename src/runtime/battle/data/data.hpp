// Readers of the cartridge's data tables: numbered text tables, items,
// actions, monsters, levels, spells, scripted battles, shops, map codes and
// result texts. Every call reads its file again through the asset store; a
// missing or malformed table gives an empty answer and says nothing.
//
// Numbered text table (".nat"), little-endian:
//   offset            size             meaning
//   0                 u32              bits 0-11 entry count, bits 12-31 text area length
//   4                 count × stride   index entries (stride 8: u32 id, u32 text offset)
//   4 + index         text length      the text area, zero-ended strings
// A table is read only when the file is exactly as long as the header says.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/cfgbin.hpp"
#include "runtime/assets.hpp"
#include "runtime/battle/data/noun.hpp"

namespace lumo::battle::data {

using ByteView = std::span<const std::uint8_t>;

// The `count` index entries of `stride` bytes, entry k starting at byte
// 4 + stride × k; entries that do not lie wholly inside `table` are left out.
std::vector<ByteView> parse_text_index(ByteView table, std::size_t stride, std::size_t count);

// The display text of one stored string: the bytes up to the first zero byte,
// decoded from game text, with the "<#XX>" byte escapes turned into characters.
std::string game_text(ByteView bytes);

// Text number → display text of the numbered text table at `path` ("<LG>"
// stands for the language code); empty when the table is missing or malformed.
// A number met again replaces the earlier text. Nothing is cached: callers that
// need a table several times keep the map.
std::map<std::uint32_t, std::string> numbered_texts(const Assets& assets, std::string_view path);

using TextMap = std::map<std::uint32_t, std::string>;

// The article table "data/prm/article.gp2/article_<LG>.nat" of the language
// `code` (the current language's code): loaded once per thread, store and
// language (and active translation pack), then shared.
std::shared_ptr<const TextMap> article_table(const Assets& assets, std::string_view code);

// A copy of article `number`, or the empty text.
std::string article_text(const TextMap& articles, std::uint32_t number);

// The noun of a name table entry. The article code holds four 6-bit article
// numbers: bits 0-5 + 100 (indefinite singular), 6-11 + 300 (indefinite
// plural), 12-17 (definite singular), 18-23 + 200 (definite plural); the whole
// code becomes the noun's word. Name and plural are shown with their article
// tags resolved for the nominative; an empty plural shows the name.
Noun entry_noun(std::string_view name, std::string_view plural, std::uint32_t article_code, const TextMap& articles);

// ---- Items ----------------------------------------------------------------
//
// Item data table "data/prm/itemdt.gp2/itemdt_<LG>.nat":
//   0          u16   entry count
//   2          u16   bits 0-14 extra row count
//   12 + 32k   32    entry k: +0 u32 extra row index, +8 u32 bit field (0-3
//                    category, 4-8 kind, 12-13 resale, 18 cursed, 25 to bag),
//                    +16 u32 equipment word, +20 u16 field action, +22 u16
//                    battle action, +24 u16 item id, +26 u16 sell, +28 u16
//                    price code
//   12 + 32 × (count + x)  extra row x (its first u32 is read)
// The item tables compare the low 16 bits of an item id; the name table all 32.

inline constexpr std::uint32_t PRAYER_RING = 18023;

struct ItemRecord {
  std::uint32_t category = 0;  // 0-7 wearable places, 8 common items
  std::uint32_t kind = 0;      // the weapon kind for weapons
  std::uint32_t resale = 0;    // 0: cannot be thrown away, no resale price shown
  std::uint32_t sell = 0;
  std::uint32_t price = 0;
  bool to_bag = false;
  friend bool operator==(const ItemRecord&, const ItemRecord&) = default;
};

// Bits 20-27, 0-9 and 10-19 of the equipment word, then bits 15-18 and 23-26
// of the item's extra row (0 without one).
using EquipmentValues = std::array<std::uint32_t, 5>;
// The eight words of an item's look row; word 5 holds two 10-bit model numbers.
using ItemLook = std::array<std::uint32_t, 8>;
// Per element; slots 7 and 21 are always 100.
using Resistances = std::array<std::uint8_t, 22>;

struct HealRange {
  std::int32_t min = 0;
  std::int32_t max = 0;
  std::int32_t spread = 0;
  std::int32_t cap = 0;  // 0x7FFFFFFF when the table gives none
  bool hp = false;       // hit points, else magic points
  friend bool operator==(const HealRange&, const HealRange&) = default;

  // The amount healed outside battle for draws r in 0..999 and s in 0..2000:
  // min + (max − min) × r / 1000 + (s / 1000 − 1) × spread + 0.5, truncated
  // and clamped to 0..cap without an out-of-range conversion.
  std::int32_t amount(std::uint32_t r, std::uint32_t s) const;
};

// The buying price of an item from its resale price and its price code.
std::uint32_t item_price(std::uint32_t sell, std::uint32_t code);

std::optional<Noun> item(const Assets& assets, std::uint32_t id);
std::optional<ItemRecord> item_record(const Assets& assets, std::uint32_t id);
// The action the item performs in battle; none for 0 and 252.
std::optional<std::uint32_t> battle_item(const Assets& assets, std::uint32_t id);
std::optional<EquipmentValues> equipment(const Assets& assets, std::uint32_t id);
// The look row of the item's name in the first per-category table
// "data/prm/itemdt_{c}.gp2/itemdt_{c}_<LG>.nat" (c in "wsbhauld") that lists
// it; none when its eight words do not all lie in the file.
std::optional<ItemLook> item_look(const Assets& assets, std::uint32_t id);
// The eleven data words at the same row; a word outside the file reads 0.
using ItemWords = std::array<std::uint32_t, 11>;
std::optional<ItemWords> item_words(const Assets& assets, std::uint32_t id);
Resistances resistances(const Assets& assets, std::span<const std::uint32_t> worn);
std::optional<HealRange> item_heal(const Assets& assets, std::uint32_t id);
// How many of the ids name an item with the cursed bit.
std::size_t cursed_count(const Assets& assets, std::span<const std::uint32_t> ids);

// What the save import and the guest presets look things up in.
struct CartridgeTables {
  std::optional<formats::CfgBin> maps;  // "data/map/maplist9.bin"
  std::vector<std::uint8_t> items;      // the item data table, empty when missing
  Assets assets;
  std::uint32_t number = 0;
};
CartridgeTables cartridge_tables(const Assets& assets);

// ---- Actions and monsters ---------------------------------------------------

struct Action {
  std::string name;
  std::uint32_t number = 0;
  std::uint32_t mp = 0;
  std::uint32_t kind = 0;  // 2 heals hit points, 26 magic points
  bool field = false;      // usable outside battle
  std::uint32_t reach = 0;
  std::uint32_t cap = 0;  // 0: no cap
  std::uint32_t mend_low = 0;
  std::uint32_t mend_high = 0;
  std::uint32_t scaling = 0;
  std::uint32_t power = 0;
  std::uint32_t min = 0;
  std::uint32_t max = 0;
  std::uint32_t spread = 0;
  // The values the battle reads, in entry order: +8 bits 8-9, 22-26, 29;
  // +12; +16; +16 bits 13, 17; +20 bits 0-6, 7-13, 14-20; +24 bits 0-4,
  // 12-15, 16-17, 18-26, 27-31; +28 bits 14-18, 19-23; +32 bits 10-19, 20-31;
  // +36 bits 0-9, 10-19, 20-29; +40 bits 0-9, 10-19; +44 bits 10-13, 27; +48.
  std::array<std::uint32_t, 27> carried{};
  friend bool operator==(const Action&, const Action&) = default;

  // What the action restores for a caster of the given mending value.
  std::int32_t party_amount(std::int32_t mending) const;
};

std::optional<Action> action(const Assets& assets, std::uint32_t number);

struct Monster {
  std::string name;
  std::string plural;
  std::string extra_text;
  Noun noun;
  std::uint32_t id = 0;
  // From the name entry: bits 0-6, 7-10 and 12 of the u16 at +10, v / 1024
  // and (x / 4096, z / 4096).
  std::array<std::uint32_t, 3> name_values{};
  float ratio = 0.0F;
  std::pair<float, float> offset{};
  // From the battle entry, in entry order: the bytes +2, +3; the u16 at +4,
  // +6; the u32 at +8; the u16 at +12; flag bits 3-4, 5-7 and the values
  // selected by bits 13-15 and 16-18; six u16 from +24; four 7-bit values of
  // +36; the two bytes of +40; five u16 from +92.
  std::array<std::uint32_t, 27> battle_values{};
  std::array<std::uint8_t, 22> battle_bytes{};  // +108 to +129
  friend bool operator==(const Monster&, const Monster&) = default;
};

std::optional<Monster> monster(const Assets& assets, std::uint32_t id);
// The noun of a monster name with the current language's article table.
Noun monster_noun(const Assets& assets, std::string_view name, std::string_view plural, std::uint32_t article_code);

// The odds of a drop class (the battle values 17 and 18): a foe of class c
// leaves its item once in DROP_ODDS[c]; a class above 6 leaves nothing.
inline constexpr std::array<std::uint32_t, 7> DROP_ODDS{1, 8, 16, 32, 64, 128, 256};

// ---- Levels and spells ---------------------------------------------------

// Row r is level r + 1; column 0 is the experience needed (compare unsigned).
using LevelRow = std::array<std::int32_t, 11>;
// The experience a row needs, read unsigned as the table means it.
inline std::uint32_t experience(const LevelRow& row) { return static_cast<std::uint32_t>(row[0]); }
std::vector<LevelRow> levels(const Assets& assets, std::uint32_t vocation);
// (level, action) pairs of a vocation, in file order.
std::vector<std::pair<std::int32_t, std::int32_t>> spell_table(const Assets& assets, std::int32_t vocation);

// ---- Scripted battles, shops, maps, result texts ---------------------------

struct EventBattle {
  std::vector<std::pair<std::int32_t, std::int32_t>> groups;  // (species, count), both above 0
  std::pair<std::int32_t, std::int32_t> extra{};              // values 7 and 8
  friend bool operator==(const EventBattle&, const EventBattle&) = default;
};

struct ShopStock {
  std::vector<std::uint32_t> items;
  std::uint32_t extra = 0;
  std::uint32_t texts = 0;  // the shop's text table
  friend bool operator==(const ShopStock&, const ShopStock&) = default;
};

std::optional<EventBattle> event_battle(const Assets& assets, std::int32_t number);
// The scripted battle whose first group is of `species`.
std::optional<EventBattle> grotto_battle(const Assets& assets, std::int32_t species);
std::optional<ShopStock> shop_data(const Assets& assets, std::uint32_t shop);
std::optional<std::string> map_code(const Assets& assets, std::uint32_t map);
TextMap result_texts(const Assets& assets);

// ---- Checking the tables ---------------------------------------------------

// The readers above step over what a table cannot give and answer nothing, so
// that the game plays on. This says what they step over, for whoever checks an
// extraction or a mod: one French line per fault, "TABLE : RECORD : PROBLEM",
// naming the table (its path in the current language) and the record, in the
// order of the readers above. A missing table is no fault.
std::vector<std::string> table_faults(const Assets& assets);

}  // namespace lumo::battle::data
