/*
 * Builds the binary parameter tables of items, actions and monsters from values given in code.
 * Each writer collects entries through chained calls, serializes them on request, and returns them
 * from files() as a map from game path to bytes, ready to be written as assets. Tables with names
 * go through TextTableWriter, where an entry stores offsets into a shared string area, so a text
 * has to be added to the same writer as the entry that refers to it.
 */
#include "support/battle_tables_writer.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "support/byte_writer.hpp"

namespace lumo::test {

// Returns where the string starts, counted from the start of the string area. "Rat" then "Bat"
// gives 0 and 4, as each text ends with a zero byte. Equal texts are stored again, not shared.
std::uint32_t TextTableWriter::text(std::string_view s) {
  const auto at = static_cast<std::uint32_t>(texts_.size());
  texts_ += s;
  texts_ += '\0';
  return at;
}

TextTableWriter& TextTableWriter::entry(std::vector<std::uint8_t> bytes) {
  entries_.push_back(std::move(bytes));
  return *this;
}

std::vector<std::uint8_t> TextTableWriter::build() const {
  ByteWriter w;
  // The entry count takes the low 12 bits and the size of the string area the rest: 2 entries and
  // 8 text bytes give 0x8002. This holds up to 4095 entries and 1048575 text bytes.
  w.u32(static_cast<std::uint32_t>(entries_.size()) | (static_cast<std::uint32_t>(texts_.size()) << 12));
  for (const auto& e : entries_) w.bytes(e);
  w.tag(texts_);
  return w.take();
}

std::vector<std::uint8_t> numbered_text_file(const std::vector<std::pair<std::uint32_t, std::string>>& texts) {
  TextTableWriter t;
  for (const auto& [id, text] : texts) {
    ByteWriter e;
    e.u32(id).u32(t.text(text));
    t.entry(e.take());
  }
  return t.build();
}

ItemTablesWriter& ItemTablesWriter::item(const ItemEntry& entry) {
  items_.push_back(entry);
  return *this;
}

ItemTablesWriter& ItemTablesWriter::extra_row(std::uint32_t first_word) { return extra_row(first_word, 0); }

ItemTablesWriter& ItemTablesWriter::extra_row(std::uint32_t first_word, std::uint32_t second_word) {
  extra_rows_.emplace_back(first_word, second_word);
  return *this;
}

ItemTablesWriter& ItemTablesWriter::name(ItemName entry) {
  names_.push_back(std::move(entry));
  return *this;
}

ItemTablesWriter& ItemTablesWriter::look(char letter, std::uint16_t id, std::array<std::uint32_t, 8> row,
                                         std::string text) {
  // The three words beyond the row stay zero and are not written, because the entry is not marked
  // as data.
  std::array<std::uint32_t, 11> words{};
  std::copy(row.begin(), row.end(), words.begin());
  looks_[letter].push_back({id, words, std::move(text)});
  return *this;
}

ItemTablesWriter& ItemTablesWriter::battle_params(std::uint16_t id, std::array<std::int8_t, 20> adjustments) {
  params_.push_back({id, adjustments});
  return *this;
}

ItemTablesWriter& ItemTablesWriter::battle_params(std::uint16_t id, std::array<std::int8_t, 20> adjustments,
                                                  std::uint64_t flags, std::array<std::uint32_t, 3> kin_words) {
  params_.push_back({id, adjustments, flags, kin_words});
  return *this;
}

// A 12-byte header, then 32 bytes per item, then 32 bytes per extra row. With three items, extra
// row 0 starts at 12 + 3 × 32 = 108.
std::vector<std::uint8_t> ItemTablesWriter::item_data() const {
  ByteWriter w;
  w.u16(static_cast<std::uint16_t>(items_.size())).u16(static_cast<std::uint16_t>(extra_rows_.size()));
  w.u32(0).u32(0);
  for (const ItemEntry& e : items_) {
    w.u32(e.extra_row).u32(0).u32(e.bits).u32(0).u32(e.equipment);
    w.u16(e.field_action).u16(e.battle_action).u16(e.id).u16(e.sell).u16(e.price_code).u16(0);
  }
  for (const auto& [first, second] : extra_rows_) w.u32(first).u32(second).fill(24);
  return w.take();
}

std::vector<std::uint8_t> ItemTablesWriter::names() const {
  TextTableWriter t;
  for (const ItemName& n : names_) {
    ByteWriter e;
    e.u32(t.text(n.name)).u32(t.text(n.plural)).u32(n.article_code).u32(n.id);
    t.entry(e.take());
  }
  return t.build();
}

// Entries at 16 + 32k (string offset at +0, id at +20), look rows at
// 32 × (count + f), the string area last. Row 0 overlaps the last entry's
// second half, so a filler entry that no lookup asks for closes the list.
ItemTablesWriter& ItemTablesWriter::data(char letter, std::uint16_t id, std::array<std::uint32_t, 11> words,
                                         std::string text) {
  // The final true makes looks() write words 8 to 10 as well, which reach past the entry's own
  // 32-byte row.
  looks_[letter].push_back({id, words, std::move(text), true});
  return *this;
}

std::vector<std::uint8_t> ItemTablesWriter::looks(char letter) const {
  const auto it = looks_.find(letter);
  if (it == looks_.end()) return {};
  const auto& entries = it->second;
  // One more than the real entries, for the filler.
  const std::size_t count = entries.size() + 1;
  std::string area;
  std::vector<std::uint16_t> offsets;
  for (const Look& l : entries) {
    // Taken before the text is appended, so it is the text's start. Offsets are 16 bits wide, so
    // each text must start below 65536.
    offsets.push_back(static_cast<std::uint16_t>(area.size()));
    area += l.text;
    area += '\0';
  }
  ByteWriter w;
  w.u16(static_cast<std::uint16_t>(count)).fill(6).u32(static_cast<std::uint32_t>(area.size())).fill(4);
  for (std::size_t k = 0; k < entries.size(); ++k) w.u16(offsets[k]).fill(18).u16(entries[k].id).fill(10);
  // With one real entry, count is 2: the filler covers bytes 48 to 79 and row 0 starts at 64. The
  // resize below therefore extends the buffer only to 96, and the row is patched over the filler's
  // second half.
  w.u16(0xFFFF).fill(30);
  const bool any_data = std::any_of(entries.begin(), entries.end(), [](const Look& l) { return l.data; });
  // Twelve more bytes leave room for words 8 to 10 of the last row, so the string area then starts
  // that much later. One data entry alone puts it at 108 instead of 96.
  w.data().resize(32 * (count + entries.size()) + (any_data ? 12 : 0), 0);
  for (std::size_t f = 0; f < entries.size(); ++f)
    for (std::size_t i = 0; i < 8; ++i) w.patch_u32(32 * (count + f) + 4 * i, entries[f].row[i]);
  // A second pass, after all rows are in place: words 8 to 10 of a data entry fall on the first
  // three words of the next row and must win over them.
  for (std::size_t f = 0; f < entries.size(); ++f)
    if (entries[f].data)
      for (std::size_t i = 8; i < 11; ++i) w.patch_u32(32 * (count + f) + 4 * i, entries[f].row[i]);
  w.tag(area);
  return w.take();
}

std::vector<std::uint8_t> ItemTablesWriter::battle_param_table() const {
  ByteWriter w;
  w.u32(static_cast<std::uint32_t>(params_.size()));
  for (const Params& p : params_) {
    // The 64-bit flags go out as two words, low half first. With the kin words, 20 adjustments,
    // the id and padding, a record is 44 bytes.
    w.u32(static_cast<std::uint32_t>(p.flags)).u32(static_cast<std::uint32_t>(p.flags >> 32U));
    for (const std::uint32_t k : p.kin_words) w.u32(k);
    for (const std::int8_t a : p.adjustments) w.i8(a);
    w.u16(p.id).u16(0);
  }
  return w.take();
}

// A table without entries gets no file. Extra rows alone do not bring the item file into being,
// since only the items are checked.
GameFiles ItemTablesWriter::files(std::string_view lang) const {
  GameFiles out;
  if (!items_.empty()) out[fmt::format("data/prm/itemdt.gp2/itemdt_{}.nat", lang)] = item_data();
  if (!names_.empty()) out[fmt::format("data/prm/itemname.gp2/itemname_{}.nat", lang)] = names();
  for (const auto& [letter, entries] : looks_)
    out[fmt::format("data/prm/itemdt_{0}.gp2/itemdt_{0}_{1}.nat", letter, lang)] = looks(letter);
  if (!params_.empty()) out["data/prm/itembtlprm.nat"] = battle_param_table();
  return out;
}

ActionTablesWriter& ActionTablesWriter::action(char letter, std::string name, std::array<std::uint32_t, 13> words) {
  actions_[letter].push_back({std::move(name), words});
  return *this;
}

ActionTablesWriter& ActionTablesWriter::damage(char letter, std::uint32_t first, std::uint32_t second) {
  damages_[letter].emplace_back(first, second);
  return *this;
}

std::vector<std::uint8_t> ActionTablesWriter::actions(char letter) const {
  TextTableWriter t;
  if (const auto it = actions_.find(letter); it != actions_.end()) {
    for (const Entry& e : it->second) {
      ByteWriter w;
      w.u32(t.text(e.name));
      // Starts at 1 because the name's offset takes the place of word 0; whatever the caller put
      // there is ignored. An entry is 60 bytes: the offset, twelve words and eight zeros.
      for (std::size_t i = 1; i < e.words.size(); ++i) w.u32(e.words[i]);
      w.fill(8);
      t.entry(w.take());
    }
  }
  return t.build();
}

std::vector<std::uint8_t> ActionTablesWriter::damages(char letter) const {
  ByteWriter w;
  const auto it = damages_.find(letter);
  // A letter without damage rows still gives a valid table: a count of 0 and nothing after it.
  w.u32(it == damages_.end() ? 0 : static_cast<std::uint32_t>(it->second.size()));
  if (it != damages_.end())
    for (const auto& [first, second] : it->second) w.u32(first).u32(second);
  return w.take();
}

GameFiles ActionTablesWriter::files(std::string_view lang) const {
  GameFiles out;
  for (const auto& [letter, entries] : actions_)
    out[fmt::format("data/prm/actdt_{0}.gp2/actdt_{0}_{1}.nat", letter, lang)] = actions(letter);
  for (const auto& [letter, entries] : damages_)
    out[fmt::format("data/prm/actdt_{0}.gp2/actdamage_{0}.nat", letter)] = damages(letter);
  return out;
}

// The first two bytes are left 0 for the id, which MonsterTablesWriter::battle fills in. All but
// the actions takes 120 bytes, so six actions bring the record to the 132 bytes used there.
std::vector<std::uint8_t> monster_fight_bytes(const MonsterFight& m) {
  ByteWriter w;
  w.u16(0).u8(m.pattern).u8(m.target_style).u16(m.hp).u16(m.mp).u32(m.exp).u16(m.gold).u16(0);
  const auto chance = [](std::uint8_t c) { return std::uint32_t{c} & 7U; };
  // Each field is masked to its width before shifting, so a large value cannot spill into its
  // neighbour. A calm monster of group 2 without other settings gives 16 + 64 = 80.
  w.u32((m.hard_body ? 1U << 3U : 0U) | (m.calm ? 1U << 4U : 0U) | (std::uint32_t{m.group} & 7U) << 5U |
        chance(m.rage_chances[0]) << 13U | chance(m.rage_chances[1]) << 16U);
  w.u32(0);
  for (const std::uint16_t a : m.actions) w.u16(a);
  const auto seven = [](std::uint8_t v) { return std::uint32_t{v} & 0x7FU; };
  // Four fields of seven bits each, so 127 is the largest value kept and 128 turns into 0. Grade 3
  // and level 10 alone give 3 + 10 × 2097152 = 20971523.
  w.u32(seven(m.grade) | seven(m.drop_class) << 7U | seven(m.rare_class) << 14U | seven(m.level) << 21U);
  w.u8(m.rage_triggers[0]).u8(m.rage_triggers[1]).fill(50);
  w.u16(m.attack).u16(m.defense).u16(m.agility).u16(m.drop).u16(m.rare).fill(6);
  for (std::size_t k = 0; k < 21; ++k) w.u8(100);
  w.u8(m.charm).u16(0);
  return w.take();
}

MonsterTablesWriter& MonsterTablesWriter::name(MonsterName entry) {
  names_.push_back(std::move(entry));
  return *this;
}

MonsterTablesWriter& MonsterTablesWriter::battle(std::uint16_t id_field, std::vector<std::uint8_t> bytes) {
  // Done before the id is set, so even an empty vector has room for it; a longer one is cut. The
  // id overwrites the first two bytes, low byte first: 300 becomes 44, 1.
  bytes.resize(132, 0);
  bytes[0] = static_cast<std::uint8_t>(id_field);
  bytes[1] = static_cast<std::uint8_t>(id_field >> 8);
  battles_.push_back(std::move(bytes));
  return *this;
}

std::vector<std::uint8_t> MonsterTablesWriter::names() const {
  TextTableWriter t;
  for (const MonsterName& n : names_) {
    ByteWriter e;
    // Three offsets, six 16-bit fields and the article code make 28 bytes per entry; the order
    // here is the layout.
    e.u32(t.text(n.name)).u32(t.text(n.extra)).u16(n.id).u16(n.look).i16(n.ratio).i16(n.x).u16(0).i16(n.z);
    e.u32(t.text(n.plural)).u32(n.article_code);
    t.entry(e.take());
  }
  return t.build();
}

std::vector<std::uint8_t> MonsterTablesWriter::battles() const {
  ByteWriter w;
  // The records follow the count without separators, which works because battle() brought each to
  // the same length.
  w.u32(static_cast<std::uint32_t>(battles_.size()));
  for (const auto& b : battles_) w.bytes(b);
  return w.take();
}

GameFiles MonsterTablesWriter::files(std::string_view lang) const {
  GameFiles out;
  if (!names_.empty()) out[fmt::format("data/prm/mon_data.gp2/mon_data_{}.nat", lang)] = names();
  if (!battles_.empty()) out["data/prm/mon_btldata.nat"] = battles();
  return out;
}

}  // namespace lumo::test
