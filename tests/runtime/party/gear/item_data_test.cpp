/*
 * Checks how item records are found by id in the per-letter tables, and how the curse flag and the
 * battle gear are built from them. A writer encodes rows as file bytes under their paths, a
 * TableStore serves those bytes and AssetTables answers from the store, so a test can patch, cut
 * or drop a file before it is read. The fixture sets French before each test because the table
 * paths carry the language code.
 */
#include "runtime/party/gear/item_data.hpp"

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "support/battle_tables_writer.hpp"
#include "support/byte_writer.hpp"
#include "support/table_store.hpp"

namespace lumo::party {
namespace {

using test::GameFiles;
using test::ItemTablesWriter;
using test::TableStore;
using Words = std::array<std::uint32_t, 11>;

class ItemTables : public ::testing::Test {
 protected:
  // The language outlives a test, and one test below switches it to English, so it is set again
  // each time.
  void SetUp() override { config::apply_language(config::Language::builtin(config::Lang::Fr)); }
};

std::string letter_path(char c) { return fmt::format("data/prm/itemdt_{0}.gp2/itemdt_{0}_fr.nat", c); }

// Consecutive values show which word was read from where: words_from(100) is 100 to 110, of which
// read_words keeps 103 to 110.
Words words_from(std::uint32_t first) {
  Words w{};
  for (std::size_t k = 0; k < w.size(); ++k) w[k] = first + static_cast<std::uint32_t>(k);
  return w;
}

// Words 3 to 10, the ones the party reads: the fixture's rows lie 32 bytes
// apart, so a row's words 0 to 2 are the previous row's words 8 to 10.
std::vector<std::uint32_t> read_words(const std::optional<ItemData>& d) {
  // An item that is not found gives an empty list, which cannot equal the eight words of a found
  // one.
  if (!d) return {};
  return {d->words.begin() + 3, d->words.end()};
}
std::vector<std::uint32_t> read_words(const Words& w) { return {w.begin() + 3, w.end()}; }

void patch_u16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  // Low byte first, as the tables store it. The caller keeps at + 1 inside b, since operator[]
  // does not check.
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

TEST_F(ItemTables, TheFirstTableListingTheIdDecides) {
  ItemTablesWriter w;
  w.data('w', 1, words_from(100)).data('w', 2, words_from(200), "deux");
  // Ids 1 and 3 are each listed twice with different words, so the words returned tell which table
  // answered.
  w.data('s', 3, words_from(300)).data('s', 1, words_from(900));
  w.data('b', 3, words_from(700));
  GameFiles files = w.files("fr");
  const TableStore store(files);
  AssetTables t(store.assets());
  EXPECT_EQ(read_words(t.item_data(1)), read_words(words_from(100)));
  EXPECT_EQ(read_words(t.item_data(2)), read_words(words_from(200)));
  EXPECT_EQ(read_words(t.item_data(3)), read_words(words_from(300)));  // 's' before 'b'
  // Only the low 16 bits of the id count: 65538 finds item 2.
  EXPECT_EQ(read_words(t.item_data(65536 + 2)), read_words(words_from(200)));
  EXPECT_FALSE(t.item_data(4));

  // A table that cannot be read is passed over; one shorter than 4 bytes ends the search.
  files.erase(letter_path('w'));
  const TableStore no_w(files);
  EXPECT_EQ(read_words(AssetTables(no_w.assets()).item_data(1)), read_words(words_from(900)));
  files[letter_path('w')] = {1, 0, 0};
  const TableStore short_w(files);
  // Item 3 is still listed in 's' and 'b', but the three-byte 'w' stops the search before either
  // is tried.
  EXPECT_FALSE(AssetTables(short_w.assets()).item_data(3));
}

TEST_F(ItemTables, NamesPickTheRows) {
  ItemTablesWriter w;
  w.data('w', 1, words_from(100), "a").data('w', 2, words_from(200), "b").data('w', 3, words_from(300), "c");
  // The name offsets of successive records lie 32 bytes apart: record 1's is at 16 + 32, record
  // 2's at 16 + 64.
  auto bytes = w.looks('w');
  // Record 1 now names the first name, so record 0 takes the first name no
  // other record points to: the second one.
  patch_u16(bytes, 16 + 32, 0);
  const TableStore store({{letter_path('w'), bytes}});
  AssetTables t(store.assets());
  // Rows follow names, not record order: item 2 now names "a" and gets the row from 100, which
  // leaves "b" and the row from 200 to item 1.
  EXPECT_EQ(read_words(t.item_data(2)), read_words(words_from(100)));
  EXPECT_EQ(read_words(t.item_data(1)), read_words(words_from(200)));
  // A name offset that starts no name gives nothing, even with a later table listing the id.
  auto stray = w.looks('w');
  patch_u16(stray, 16 + 64, 1);
  ItemTablesWriter later;
  later.data('s', 3, words_from(500));
  const TableStore stray_store({{letter_path('w'), stray}, {letter_path('s'), later.looks('s')}});
  EXPECT_FALSE(AssetTables(stray_store.assets()).item_data(3));
}

TEST_F(ItemTables, WordsPastTheEndReadZero) {
  ItemTablesWriter w;
  w.data('w', 1, words_from(100));
  auto bytes = w.looks('w');
  // Two records (the item and the closing one): the row starts at 64. An
  // empty text area lets the file end inside the row.
  bytes[8] = bytes[9] = bytes[10] = bytes[11] = 0;
  // Five whole words fit, plus two bytes of the sixth. A word that is cut in half reads as zero,
  // not as the half that is there.
  bytes.resize(64 + 4 * 5 + 2);
  const TableStore store({{letter_path('w'), bytes}});
  Words expected = words_from(100);
  std::fill(expected.begin() + 5, expected.end(), 0);
  EXPECT_EQ(AssetTables(store.assets()).item_data(1)->words, expected);
}

TEST_F(ItemTables, EachStoreAndLanguageHasItsOwnTables) {
  ItemTablesWriter a;
  a.data('w', 1, words_from(100));
  ItemTablesWriter b;
  b.data('w', 1, words_from(200));
  const TableStore first(a.files("fr"));
  const TableStore second(b.files("fr"));
  EXPECT_EQ(read_words(tables(first.assets()).item_data(1)), read_words(words_from(100)));
  EXPECT_EQ(read_words(tables(second.assets()).item_data(1)), read_words(words_from(200)));
  // Asking again for the same store and language gives the same object, not an equal copy.
  EXPECT_EQ(&tables(first.assets()), &tables(first.assets()));
  GameFiles english = b.files("en");
  const TableStore both([&] {
    GameFiles f = a.files("fr");
    f.insert(english.begin(), english.end());
    return f;
  }());
  EXPECT_EQ(read_words(tables(both.assets()).item_data(1)), read_words(words_from(100)));
  // The French tables of this store were already used above, so the next line shows that a
  // language switch takes effect without a new store.
  config::apply_language(config::Language::builtin(config::Lang::En));
  EXPECT_EQ(read_words(tables(both.assets()).item_data(1)), read_words(words_from(200)));
}

TEST_F(ItemTables, CursedFlag) {
  ItemTablesWriter w;
  // Bit 18 is the curse flag. An item without it and an id that is not listed both give false.
  w.item({.id = 5, .bits = 1U << 18}).item({.id = 6});
  const TableStore store(w.files("fr"));
  AssetTables t(store.assets());
  EXPECT_TRUE(t.cursed(5));
  EXPECT_TRUE(t.cursed(65536 + 5));
  EXPECT_FALSE(t.cursed(6));
  EXPECT_FALSE(t.cursed(7));
  const TableStore none({});
  EXPECT_FALSE(AssetTables(none.assets()).cursed(5));
}

// One 44-byte battle parameter record.
void param(test::ByteWriter& w, std::uint16_t id, std::uint32_t flags, std::uint32_t a, std::uint32_t b,
           std::uint32_t c) {
  // Five words and 20 filler bytes put the id at byte 40, and the closing 16 bits bring the record
  // to 44.
  w.u32(flags).u32(0xF3).u32(a).u32(b).u32(c).fill(20).u16(id).u16(0);
}

TEST_F(ItemTables, BattleGearOfTheWornItems) {
  ItemTablesWriter w;
  // Here bits 0 makes items 10 and 11 weapons and bits 1 makes item 12 a shield.
  w.item({.id = 10, .bits = 0}).item({.id = 11, .bits = 0}).item({.id = 12, .bits = 1}).item({.id = 13, .bits = 2});
  w.name({.id = 11, .name = "lance"});
  w.look('w', 12, {0, 0, 0, 0, 0, 0, 15, 0});
  // Parry is in tenths and unsigned: 0x3FF adds 102.3, where a signed 10-bit reading would take
  // 0.1 away.
  w.look('w', 13, {0, 0, 0, 0, 0, 0, 0x3FF, 0});
  GameFiles files = w.files("fr");
  test::ByteWriter p;
  // The record count is 3; the top twelve bits are set as well and must not disturb the lookups.
  p.u32(3 | 0xFFF00000U);
  // Kin fields: A = (1, -2, 3, -4, 5), B = (6, -7, 8, -9, 10), C = (-11, 12).
  auto fields = [](std::initializer_list<std::int32_t> v) {
    // Packs 6-bit fields from the lowest bit up. The mask keeps a negative value's sign bits out
    // of its neighbours: {1, -2} gives 1 | 62 << 6, or 0xF81. Five fields use 30 bits, so a sixth
    // would not fit whole.
    std::uint32_t out = 0;
    unsigned at = 0;
    for (const std::int32_t x : v) {
      out |= (static_cast<std::uint32_t>(x) & 0x3FU) << at;
      at += 6;
    }
    return out;
  };
  param(p, 10, 7, fields({1, -2, 3, -4, 5}), fields({6, -7, 8, -9, 10}), fields({-11, 12}));
  param(p, 11, 8, 0, 0, 0);
  param(p, 12, 9, 0, 0, 0);
  files["data/prm/itembtlprm.nat"] = p.take();
  const TableStore store(files);
  AssetTables t(store.assets());
  const std::vector<std::uint32_t> ids{10, 12, 11, 13};
  const battle::Gear g = item_battle_params(t, ids);
  ASSERT_EQ(g.pieces.size(), 3U);
  // Twelve packed fields fill thirteen entries: the 10 that ends B appears at both index 0 and
  // index 3.
  EXPECT_EQ(g.pieces[0].kin, (std::array<std::int8_t, 13>{10, -7, 1, 10, -11, -9, 8, 6, -2, 5, 12, -4, 3}));
  EXPECT_EQ(g.pieces[0].flags, 7U);
  EXPECT_EQ(g.pieces[0].riders, 3U);
  ASSERT_TRUE(g.weapon);  // the last weapon wins
  EXPECT_EQ(g.weapon->id, 11U);
  ASSERT_TRUE(g.weapon_noun);
  EXPECT_EQ(g.weapon_noun->name, "lance");
  EXPECT_TRUE(g.shield);                    // item 12, though 13 has no record
  EXPECT_FLOAT_EQ(g.parry, 1.5F + 102.3F);  // 13 counts without a record
  files.erase("data/prm/itembtlprm.nat");
  const TableStore bare(files);
  // Without the parameter file the result is wholly empty: even the shield and the parry, which
  // come from other tables, are left out.
  EXPECT_EQ(item_battle_params(AssetTables(bare.assets()), ids), battle::Gear{});
}

// Every prefix of every table: nothing is read outside a file.
TEST_F(ItemTables, CutTablesAreReadSafely) {
  ItemTablesWriter w;
  w.item({.id = 1, .bits = 1U << 18}).data('w', 1, words_from(1)).data('w', 2, words_from(2));
  w.data('s', 3, words_from(3)).battle_params(1, {});
  const GameFiles files = w.files("fr");
  const TableStore store(files);
  for (const auto& [path, bytes] : files) {
    // The upper bound is included, so the uncut file is tried too. No result is compared; the test
    // passes when each call returns.
    for (std::size_t n = 0; n <= bytes.size(); ++n) {
      store.replace(path, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)));
      // A new AssetTables for each length, so that nothing read from a longer or shorter cut is
      // carried over.
      AssetTables t(store.assets());
      for (const std::uint32_t id : {1U, 2U, 3U}) {
        (void)t.item_data(id);
        (void)t.cursed(id);
      }
      const std::vector<std::uint32_t> ids{1, 2, 3};
      (void)item_battle_params(t, ids);
    }
    // The full bytes go back before the next path, so only one table is cut at a time.
    store.replace(path, bytes);
  }
}

}  // namespace
}  // namespace lumo::party
