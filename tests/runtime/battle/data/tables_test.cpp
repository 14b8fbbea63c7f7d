/*
 * Writes item, action, monster and configuration tables with the test writers, serves them through
 * a TableStore and checks the records the readers return. Lookups run from table to table: an item
 * names a battle action, the action a damage entry, and a monster's name entry is joined to its
 * battle entry. Two checks guard the edges: sweep_truncations feeds cut files to the readers, and
 * table_faults must report the damaged file by its path. The fixture applies French first, since
 * the localised paths written here end in _fr.
 */
#include <algorithm>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "config/language.hpp"
#include "runtime/battle/data/data.hpp"
#include "support/battle_tables_writer.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/table_store.hpp"

namespace lumo::battle::data {
namespace {

using test::ActionTablesWriter;
using test::field_bits;
using test::GameFiles;
using test::ItemTablesWriter;
using test::MonsterTablesWriter;
using test::TableStore;

// The readers take no language argument; with another one applied they would ask for paths that
// are not in these stores.
class Tables : public ::testing::Test {
 protected:
  void SetUp() override { config::apply_language(config::Language::builtin(config::Lang::Fr)); }
};

// insert keeps what is already there, so the earlier part wins where two parts share a path.
GameFiles merged(std::initializer_list<GameFiles> parts) {
  GameFiles out;
  for (const auto& p : parts) out.insert(p.begin(), p.end());
  return out;
}

// Every prefix of every file in turn, the others whole: no reader may read
// outside a file (ASan watches) and none may fail loudly, while the check of
// the tables names the cut one.
template <typename Check>
void sweep_truncations(const GameFiles& files, Check check) {
  const TableStore store(files);
  for (const auto& [path, bytes] : files) {
    // n stops short of the full size, since a whole file is not a cut one; n = 0 tries the empty
    // file.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
      store.replace(path, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)));
      check(store.assets());
      const auto faults = table_faults(store.assets());
      // Further faults may stand beside it, but one has to begin with the path of the cut file.
      EXPECT_TRUE(std::ranges::any_of(faults, [&](const std::string& f) { return f.starts_with(path + " : "); }))
          << path << " cut to " << n << " bytes";
    }
    // Put back before the next path is cut, so that one file at a time is damaged.
    store.replace(path, bytes);
  }
}

// ---- Items ---------------------------------------------------------------

TEST_F(Tables, ItemRecordsApplyThePriceCodes) {
  ItemTablesWriter w;
  // bits holds 8 at the bottom, 5 from bit 4, 2 from bit 12 and a flag at bit 25. Code 0xFFFD
  // turns the selling price 50 into 2 × 50 - 1 = 99.
  w.item({.id = 1, .bits = 8 | (5U << 4) | (2U << 12) | (1U << 25), .sell = 50, .price_code = 0xFFFD});
  w.item({.id = 2, .sell = 0, .price_code = 0xFFFD});
  w.item({.id = 3, .sell = 7, .price_code = 1200});
  w.item({.id = 4464, .sell = 3, .price_code = 0xFFFB});
  const TableStore store(w.files("fr"));
  EXPECT_EQ(item_record(store.assets(), 1), (ItemRecord{8, 5, 2, 50, 99, true}));
  EXPECT_EQ(item_record(store.assets(), 2)->price, 0u);
  EXPECT_EQ(item_record(store.assets(), 3)->price, 1200u);
  EXPECT_EQ(item_record(store.assets(), 70000)->price, 300u) << "70000 matches entry 4464 by its low 16 bits";
  EXPECT_EQ(item_record(store.assets(), 5), std::nullopt);

  // The codes from 0xFFFB to 0xFFFF are formulas on the selling price, here 10: times 100, times
  // 10, double less 1, double plus 1, double. Another code, such as 17, is the price itself. For
  // item 2 above, double less 1 on a selling price of 0 gives 0 rather than a wrapped -1.
  const std::pair<std::uint32_t, std::uint32_t> codes[] = {{0xFFFB, 1000}, {0xFFFC, 100}, {0xFFFD, 19},
                                                           {0xFFFE, 21},   {0xFFFF, 20},  {17, 17}};
  for (const auto& [code, price] : codes) EXPECT_EQ(item_price(10, code), price) << code;
}

TEST_F(Tables, BattleItemsEquipmentAndCurses) {
  ItemTablesWriter w;
  // Action numbers 252 and 0 both read as no battle action, while 40 further down comes back as
  // itself.
  w.item({.id = 1, .battle_action = 252});
  w.item({.id = 2, .battle_action = 0});
  // equipment packs 999 in its low 10 bits, 12 from bit 10 and 200 from bit 20. The last two
  // values, 9 and 3, come from extra row 1; row 0 is all ones, so reading the wrong row would
  // show.
  w.item(
      {.id = 3, .extra_row = 1, .bits = 1U << 18, .equipment = 999 | (12U << 10) | (200U << 20), .battle_action = 40});
  w.item({.id = 4, .extra_row = 5, .bits = 1U << 18, .equipment = 7});
  w.extra_row(0xFFFFFFFF).extra_row((9U << 15) | (3U << 23));
  const TableStore store(w.files("fr"));
  EXPECT_EQ(battle_item(store.assets(), 1), std::nullopt);
  EXPECT_EQ(battle_item(store.assets(), 2), std::nullopt);
  EXPECT_EQ(battle_item(store.assets(), 3), 40u);
  EXPECT_EQ(equipment(store.assets(), 3), (EquipmentValues{200, 999, 12, 9, 3}));
  EXPECT_EQ(equipment(store.assets(), 4), (EquipmentValues{0, 7, 0, 0, 0})) << "row 5 is past the extra count";
  // Bit 18 marks items 3 and 4 as cursed. Item 3 is listed twice and counts twice, item 1 lacks
  // the bit and 99 is not in the table, which makes 3.
  const std::uint32_t ids[] = {3, 4, 3, 1, 99};
  EXPECT_EQ(cursed_count(store.assets(), ids), 3u);
}

TEST_F(Tables, ItemNounsComeFromTheNameTable) {
  ItemTablesWriter w;
  w.item({.id = 4464});
  // Article code 1 picks article 101 and the sword's 2 << 12 picks article 2; the empty plural
  // falls back to the name.
  w.name({.id = 4464, .name = "potion", .plural = "", .article_code = 1});
  w.name({.id = 17000, .name = "[defn]Schwert", .plural = "Schwerter", .article_code = 2U << 12});
  w.name({.id = 17000, .name = "doublon", .plural = ""});
  GameFiles files = w.files("fr");
  files["data/prm/article.gp2/article_fr.nat"] = test::numbered_text_file({{101, "une"}, {2, "das"}});
  const TableStore store(files);
  const auto potion = item(store.assets(), 4464);
  ASSERT_TRUE(potion);
  EXPECT_EQ(potion->name, "potion");
  EXPECT_EQ(potion->plural, "potion");
  EXPECT_EQ(potion->forms->articles[0], "une");
  const auto sword = item(store.assets(), 17000);
  ASSERT_TRUE(sword);
  EXPECT_EQ(sword->name, "das Schwert") << "the first entry of an id wins";
  EXPECT_EQ(sword->forms->articles[2], "das");
  EXPECT_EQ(item(store.assets(), 70000), std::nullopt) << "the name table compares all 32 bits";
  // item_record finds the same number because it compares the low 16 bits: 70000 - 65536 = 4464.
  EXPECT_TRUE(item_record(store.assets(), 70000));
}

TEST_F(Tables, ItemLooksTryTheLettersInOrder) {
  ItemTablesWriter w;
  const ItemLook first{1, 2, 3, 4, 5, 6, 7, 8};
  const ItemLook second{9, 10, 11, 12, 13, 14, 15, 16};
  w.look('w', 10, first, "a").look('w', 11, second, "bb");
  w.look('l', 20, second);
  const TableStore store(w.files("fr"));
  EXPECT_EQ(item_look(store.assets(), 10), first);
  EXPECT_EQ(item_look(store.assets(), 11), second);
  // Looks are matched by the low 16 bits too, so 65536 + 11 finds item 11.
  EXPECT_EQ(item_look(store.assets(), 65536 + 11), second);
  EXPECT_EQ(item_look(store.assets(), 20), second) << "found in the l table after w, s, b, h, a and u";
  EXPECT_EQ(item_look(store.assets(), 21), std::nullopt);

  GameFiles files = w.files("fr");
  // The tables are read in turn, so a search that stops still keeps what an earlier table gave:
  // item 10 is in w, item 20 in l, behind s.
  files["data/prm/itemdt_s.gp2/itemdt_s_fr.nat"] = {1, 0};
  const TableStore stopped(files);
  EXPECT_EQ(item_look(stopped.assets(), 10), first) << "w comes before the short s table";
  EXPECT_EQ(item_look(stopped.assets(), 20), std::nullopt) << "a 2-byte s table ends the search";
}

TEST_F(Tables, ItemLookOfEntryZeroTakesTheStringNoOtherEntryNames) {
  // Entry 0 names the same string as entry 1: it takes the first string that
  // no other entry names, here the second one.
  ItemTablesWriter w;
  // The text area is "a" and "b" with their zero bytes: string 0 starts at offset 0 and string 1
  // at offset 2. A string's place in that order selects the look row.
  w.look('w', 10, {1}, "a").look('w', 11, {2}, "b");
  auto bytes = w.looks('w');
  bytes[16] = 2;  // entry 0's string offset: that of entry 1
  // Entry 1 now names offset 0, thus string 0 and look row 0, {1}. That leaves string 1 for entry
  // 0, which gets row 1, {2}: the two items swap looks.
  bytes[16 + 32] = 0;
  const TableStore store({{"data/prm/itemdt_w.gp2/itemdt_w_fr.nat", bytes}});
  EXPECT_EQ(item_look(store.assets(), 10), (ItemLook{2}));
  EXPECT_EQ(item_look(store.assets(), 11), (ItemLook{1}));

  // An area that ends with a zero byte lists one more, empty, string at its
  // end: entry 1 names it and takes look row 1.
  auto shortened = w.looks('w');
  shortened.resize(shortened.size() - 2);  // the area is "a\0", entry 1 names offset 2
  // Byte 8 holds the length of the text area; it goes from 4 to 2 to agree with the shortened
  // file.
  shortened[8] = 2;
  const TableStore at_end({{"data/prm/itemdt_w.gp2/itemdt_w_fr.nat", shortened}});
  EXPECT_EQ(item_look(at_end.assets(), 11), (ItemLook{2}));
  EXPECT_EQ(item_look(at_end.assets(), 10), (ItemLook{1}));
}

TEST_F(Tables, ResistancesAddTheWornAdjustmentsAndClamp) {
  ItemTablesWriter w;
  // Adjustments are added to a base of 100. The result has one slot more in between: adjustment 6
  // stays in slot 6, but 7 lands in slot 8 and 19 in slot 20, so slot 7 keeps 100.
  std::array<std::int8_t, 20> strong{};
  strong[0] = 100;
  strong[6] = -60;
  strong[7] = 5;    // slot 8
  strong[19] = -1;  // slot 20
  std::array<std::int8_t, 20> weak{};
  weak[0] = -125;
  weak[1] = -25;
  w.battle_params(30, strong).battle_params(31, weak).battle_params(30, weak);
  const TableStore store(w.files("fr"));
  Resistances all100;
  all100.fill(100);
  EXPECT_EQ(resistances(store.assets(), {}), all100);
  // Item 30 is worn twice and adds its values twice: slot 8 becomes 100 + 2 × 5 = 110 and slot 20
  // becomes 100 - 2 = 98. Id 99 has no record and adds nothing.
  const std::uint32_t twice[] = {30, 30, 99};
  Resistances expected = all100;
  expected[0] = 255;
  expected[6] = 0;
  expected[8] = 110;
  expected[20] = 98;
  EXPECT_EQ(resistances(store.assets(), twice), expected) << "+200 clamps at 255, -120 at 0; the first record of an id";
  const std::uint32_t weak_only[] = {31};
  Resistances low = all100;
  low[0] = 0;
  low[1] = 75;
  EXPECT_EQ(resistances(store.assets(), weak_only), low);
  const TableStore none({});
  EXPECT_EQ(resistances(none.assets(), twice), all100);
}

// Action entry words for an action `number` with damage `code` and effect `kind`.
std::array<std::uint32_t, 13> action_words(std::uint32_t number, std::uint32_t code, std::uint32_t kind,
                                           std::uint32_t cap = 0) {
  // Word 1 starts with the number, word 2 holds the damage code from bit 14, word 6 the kind from
  // bit 5 and word 7 the cap.
  std::array<std::uint32_t, 13> w{};
  w[1] = number;
  w[2] = field_bits(code, 14);
  w[6] = field_bits(kind, 5);
  w[7] = cap;
  return w;
}

// A heal is found through three tables: the item's battle_action gives the action, the action's
// damage code gives the damage entry, and the kind decides whether it heals at all.
TEST_F(Tables, ItemHealReadsTheActionAndItsDamageEntry) {
  ItemTablesWriter items;
  items.item({.id = 1, .battle_action = 12}).item({.id = 2, .battle_action = 13}).item({.id = 3, .battle_action = 14});
  items.item({.id = 4, .battle_action = 15});
  ActionTablesWriter actions;
  actions.action('a', "Soin", action_words(12, 3, 2));
  actions.action('a', "Ether", action_words(13, 3, 26, 500));
  actions.action('a', "Coup", action_words(14, 3, 5));
  actions.action('a', "Rien", action_words(15, 0, 2));
  // The first word is code 3 with spread 40 from bit 8; the second packs 5, then the range ends 30
  // and 80 from bits 10 and 20. Code 3 stands in the second row, so it has to be matched and not
  // used as a row number.
  actions.damage('a', 1, 0).damage('a', 3 | (40U << 8), 5 | (30U << 10) | (80U << 20));
  const TableStore store(merged({items.files("fr"), actions.files("fr")}));
  // A cap of 0 in the action means no cap and reads as 0x7FFFFFFF. Kinds 2 and 26 both heal and
  // differ in the last flag.
  EXPECT_EQ(item_heal(store.assets(), 1), (HealRange{30, 80, 40, 0x7FFFFFFF, true}));
  EXPECT_EQ(item_heal(store.assets(), 2), (HealRange{30, 80, 40, 500, false}));
  EXPECT_EQ(item_heal(store.assets(), 3), std::nullopt) << "kind 5 heals nothing";
  EXPECT_EQ(item_heal(store.assets(), 4), std::nullopt) << "no damage code";
  EXPECT_EQ(item_heal(store.assets(), 9), std::nullopt);
}

TEST(HealRange, AmountIsClampedWithoutOverflow) {
  // The first argument runs through the range in thousandths; the second shifts by the spread: 0
  // takes off 40, 1000 changes nothing, 2000 adds 40. So (500, 1000) gives 55 and (999, 2000)
  // gives 80 + 40 = 120.
  const HealRange range{30, 80, 40, 0x7FFFFFFF, true};
  EXPECT_EQ(range.amount(0, 1000), 30);
  EXPECT_EQ(range.amount(500, 1000), 55);
  EXPECT_EQ(range.amount(0, 0), 0) << "30 - 40 clamps at 0";
  EXPECT_EQ(range.amount(999, 2000), 120);
  EXPECT_EQ((HealRange{30, 80, 40, 50, true}).amount(999, 2000), 50);
  // Range and spread together go far past 2^31 - 1, so the sum has to be clamped before it is
  // narrowed to 32 bits, or it would wrap.
  const HealRange huge{0x7FFFFF00, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, true};
  EXPECT_EQ(huge.amount(999, 2000), 0x7FFFFFFF);
}

TEST_F(Tables, CartridgeTablesBundleTheMapListAndItemData) {
  ItemTablesWriter items;
  items.item({.id = 1});
  test::CfgBinWriter maps;
  maps.entry(1, {test::raw_int(5)});
  GameFiles files = items.files("fr");
  files["data/map/maplist9.bin"] = maps.build();
  const TableStore store(files);
  const auto tables = cartridge_tables(store.assets());
  ASSERT_TRUE(tables.maps);
  EXPECT_EQ(tables.maps->entries.size(), 1u);
  EXPECT_EQ(tables.items, items.item_data());
  EXPECT_EQ(tables.number, 0u);
  EXPECT_EQ(tables.assets.serial(), store.assets().serial());
  // Three bytes are no map list and there is no item file; the bundle still comes back, with maps
  // unset and items empty.
  const TableStore broken({{"data/map/maplist9.bin", {1, 2, 3}}});
  const auto none = cartridge_tables(broken.assets());
  EXPECT_FALSE(none.maps);
  EXPECT_TRUE(none.items.empty());
}

TEST_F(Tables, ItemReadersSurviveEveryTruncation) {
  ItemTablesWriter w;
  w.item({.id = 1,
          .extra_row = 0,
          .bits = 1U << 18,
          .equipment = 5,
          .battle_action = 12,
          .sell = 5,
          .price_code = 0xFFFF});
  w.extra_row(1U << 15);
  w.name({.id = 1, .name = "a", .plural = "b", .article_code = 0});
  w.look('w', 1, {1}, "x").look('w', 2, {2}, "y");
  w.battle_params(1, {5});
  ActionTablesWriter actions;
  actions.action('a', "Soin", action_words(12, 3, 2));
  actions.damage('a', 3, 5);
  // Action 13 sits in table b behind a table a that lacks it, so looking it up has to get past cut
  // versions of both.
  actions.action('b', "Frappe", action_words(13, 4, 5));
  actions.damage('b', 4, 6);
  const std::uint32_t ids[] = {1, 2};
  GameFiles files = merged({w.files("fr"), actions.files("fr")});
  files["data/prm/article.gp2/article_fr.nat"] = test::numbered_text_file({{100, "un"}, {2, "le"}});
  // Has to hold before the sweep: a fault in the whole files could otherwise pass for one caused
  // by a cut.
  EXPECT_EQ(table_faults(TableStore(files).assets()), std::vector<std::string>{}) << "the whole tables";
  // The results are discarded: a cut file may give any value, as long as the readers stay inside
  // it and return.
  sweep_truncations(files, [&](const Assets& assets) {
    (void)item(assets, 1);
    (void)item_record(assets, 1);
    (void)battle_item(assets, 1);
    (void)equipment(assets, 1);
    (void)item_look(assets, 1);
    (void)item_look(assets, 2);
    (void)resistances(assets, ids);
    (void)item_heal(assets, 1);
    (void)cursed_count(assets, ids);
    (void)action(assets, 12);
    (void)action(assets, 13);
  });
}

// ---- Actions and monsters ---------------------------------------------------

TEST_F(Tables, ActionsComeFromTableAThenB) {
  ActionTablesWriter w;
  auto words = action_words(7, 0, 2);
  // The mending bounds 50 and 150 share word 1 with the action number, from bits 12 and 22.
  words[1] |= field_bits(50, 12) | field_bits(150, 22);
  words[2] |= 12 | field_bits(1, 10) | field_bits(3, 8) | field_bits(1, 29);
  words[4] = 1U << 15 | 1U << 13;
  words[5] = field_bits(9, 28) | 5;
  words[7] |= 77 | field_bits(4, 14);
  words[12] = 0xDEADBEEF;
  w.action('a', "[defm]Zauber", words);
  // Number 7 is in both tables with different names and kinds, so the result shows which one was
  // read.
  w.action('b', "Autre", action_words(7, 0, 3));
  w.action('b', "Frappe", action_words(8, 9, 3));
  // Action 9 uses damage code 4, which table b does not list: the action is kept with zero
  // amounts. Taking the whole damage file of b away, further down, drops the action instead.
  w.action('b', "Vide", action_words(9, 4, 3));
  // Code 9 with spread 6, then 100 as power, 30 as min and 80 as max, packed 10 bits apart.
  w.damage('b', 9 | (6U << 8), 100 | (30U << 10) | (80U << 20));
  const TableStore store(w.files("fr"));
  const auto a = action(store.assets(), 7);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->name, "der Zauber") << "table a first, article tags resolved";
  EXPECT_EQ(a->number, 7u);
  EXPECT_EQ(a->mp, 12u);
  EXPECT_TRUE(a->field);
  EXPECT_EQ(a->kind, 2u);
  EXPECT_EQ(a->reach, 9u);
  EXPECT_EQ(a->cap, 77u);
  EXPECT_EQ(a->mend_low, 50u);
  EXPECT_EQ(a->mend_high, 150u);
  EXPECT_EQ(a->scaling, 2u);
  EXPECT_EQ(a->carried[0], 3u);
  EXPECT_EQ(a->carried[2], 1u);
  EXPECT_EQ(a->carried[5], 1u);
  EXPECT_EQ(a->carried[7], 5u);
  EXPECT_EQ(a->carried[15], 4u);
  EXPECT_EQ(a->carried[26], 0xDEADBEEFu);
  const auto b = action(store.assets(), 8);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->name, "Frappe");
  EXPECT_EQ(std::tuple(b->power, b->min, b->max, b->spread), std::tuple(100u, 30u, 80u, 6u));
  const auto empty = action(store.assets(), 9);
  ASSERT_TRUE(empty) << "a damage code without entry still gives the action";
  EXPECT_EQ(std::tuple(empty->power, empty->min, empty->max, empty->spread), std::tuple(0u, 0u, 0u, 0u));
  // The requested number is compared whole: 1024 + 7 must not be taken for 7 by its low 10 bits.
  EXPECT_EQ(action(store.assets(), 1024 + 7), std::nullopt);

  GameFiles files = w.files("fr");
  files.erase("data/prm/actdt_b.gp2/actdamage_b.nat");
  const TableStore without_damage(files);
  EXPECT_EQ(action(without_damage.assets(), 9), std::nullopt) << "no damage table: no action";
  EXPECT_TRUE(action(without_damage.assets(), 7));
}

TEST(Action, PartyAmountScalesWithMending) {
  Action a;
  a.mend_low = 50;
  a.mend_high = 150;
  a.min = 30;
  a.max = 80;
  a.scaling = 1;
  // Linear between the mending bounds: 100 is halfway from 50 to 150, so 30 + 50 / 2 = 55. At 51
  // the gain is 0.5 and is cut to 0. Below 50 min applies, above 150 max.
  const std::pair<std::int32_t, std::int32_t> rows[] = {{100, 55}, {40, 30}, {50, 30}, {200, 80}, {150, 80}, {51, 30}};
  for (const auto& [mending, amount] : rows) EXPECT_EQ(a.party_amount(mending), amount) << mending;
  a.scaling = 0;
  EXPECT_EQ(a.party_amount(100), 30);
  a.scaling = 2;
  a.mend_high = 51;
  EXPECT_EQ(a.party_amount(50), 30);
  // Equal bounds leave a width of 0, which must not be divided by; 60 is past both and gives max.
  a.mend_high = 50;
  EXPECT_EQ(a.party_amount(60), 80) << "high at or below low";
}

TEST_F(Tables, MonstersJoinTheNameAndBattleTables) {
  MonsterTablesWriter w;
  // look packs 5, 3 and 1 from bits 0, 7 and 12. ratio counts in 1024ths (512 gives 0.5), x and z
  // in 4096ths (-2048 gives -0.5).
  w.name({.id = 3,
          .name = "gluant",
          .plural = "gluants",
          .extra = "Un gluant.",
          .article_code = 0,
          .look = 5 | (3U << 7) | (1U << 12),
          .ratio = 512,
          .x = -2048,
          .z = 4096});
  w.name({.id = 9, .name = "seul"});
  std::vector<std::uint8_t> bytes(132, 0);
  bytes[2] = 7;
  // Bytes 16 to 19 are read as one little-endian word, so its bits 13 to 15 are the top three of
  // byte 17. The two 3-bit values are selectors, not results: 6 selects 25 and 2 selects 4.
  bytes[16] = 0x18;     // bits 3-4
  bytes[17] = 6U << 5;  // bits 13-15 hold 6
  bytes[18] = 2;        // bits 16-18 hold 2
  // battle_bytes covers bytes 108 to 129; the two marks sit on its first and last byte.
  bytes[108] = 42;
  bytes[129] = 43;
  w.battle(3 | 0x8000, bytes);
  GameFiles files = w.files("fr");
  files["data/prm/article.gp2/article_fr.nat"] = test::numbered_text_file({{100, "un"}});
  const TableStore store(files);
  const auto m = monster(store.assets(), 3);
  ASSERT_TRUE(m) << "bit 15 of the battle entry's id is ignored";
  EXPECT_EQ(m->name, "gluant");
  EXPECT_EQ(m->plural, "gluants");
  EXPECT_EQ(m->extra_text, "Un gluant.");
  EXPECT_EQ(m->noun.forms->articles[0], "un");
  EXPECT_EQ(m->id, 3u);
  EXPECT_EQ(m->name_values, (std::array<std::uint32_t, 3>{5, 3, 1}));
  EXPECT_EQ(m->ratio, 0.5F);
  EXPECT_EQ(m->offset, std::pair(-0.5F, 1.0F));
  EXPECT_EQ(m->battle_values[0], 7u);
  EXPECT_EQ(m->battle_values[6], 3u);
  EXPECT_EQ(m->battle_values[8], 25u) << "6 selects 25";
  EXPECT_EQ(m->battle_values[9], 4u);
  EXPECT_EQ(m->battle_bytes.front(), 42);
  EXPECT_EQ(m->battle_bytes.back(), 43);
  EXPECT_EQ(monster(store.assets(), 9), std::nullopt) << "no battle entry";
  // Bit 15 is dropped from the stored id, not from the number asked for.
  EXPECT_EQ(monster(store.assets(), 0x8003), std::nullopt);

  sweep_truncations(w.files("fr"), [](const Assets& assets) { (void)monster(assets, 3); });
}

// ---- Levels and spells ---------------------------------------------------

std::vector<test::RawValue> ints(std::initializer_list<std::uint32_t> values) {
  std::vector<test::RawValue> out;
  for (const auto v : values) out.push_back(test::raw_int(v));
  return out;
}

TEST_F(Tables, LevelRowsNeedTenValues) {
  test::CfgBinWriter w;
  // Nine values are one too few and the row is skipped, as is the entry with id 103. A row of 10
  // fills columns 0 to 9 and leaves column 10 at 0; the 12th value of the last row is dropped.
  w.entry(102, ints({1, 2, 3, 4, 5, 6, 7, 8, 9}));
  w.entry(102, ints({0xFFFFFFFF, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  w.entry(103, ints({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  auto mixed = ints({10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  // A real number in an integer column reads as 0, and the rest of the row is kept.
  mixed[1] = test::raw_float(2.5F);
  w.entry(102, mixed);
  const TableStore store({{"data/prm/level3.bin", w.build()}});
  const auto rows = levels(store.assets(), 3);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (LevelRow{-1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0}));
  EXPECT_EQ(experience(rows[0]), 0xFFFFFFFFu) << "column 0 reads back unsigned";
  EXPECT_EQ(rows[1], (LevelRow{10, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_TRUE(levels(store.assets(), 30).empty());
}

TEST_F(Tables, SpellTablesJoinPlacesAndVocations) {
  test::CfgBinWriter w;
  // Entries 102 map a place to a spell; the later 101 replaces 100 for place 1.
  w.entry(102, ints({1, 100}));
  w.entry(102, ints({2, 200}));
  w.entry(102, ints({1, 101}));
  // Entries 103 give vocation, place and level. Place 3 has no spell and is dropped. Level 0 and
  // the real number 9.0 both become level 1, which gives {1, 200} twice, and the entry with two
  // values is skipped.
  w.entry(103, ints({4, 1, 5}));
  w.entry(103, ints({4, 3, 6}));
  w.entry(103, ints({5, 2, 7}));
  w.entry(103, ints({4, 2, 0}));
  w.entry(103, {test::raw_int(4), test::raw_int(2), test::raw_float(9.0F)});
  w.entry(103, ints({4, 2}));
  const TableStore store({{"data/prm/spelltable.bin", w.build()}});
  using Pairs = std::vector<std::pair<std::int32_t, std::int32_t>>;
  EXPECT_EQ(spell_table(store.assets(), 4), (Pairs{{5, 101}, {1, 200}, {1, 200}}));
  EXPECT_EQ(spell_table(store.assets(), 5), (Pairs{{7, 200}}));
}

// ---- Scripted battles, shops, maps, result texts ---------------------------

TEST_F(Tables, EventBattlesKeepTheGroupsThatHaveFoes) {
  test::CfgBinWriter w;
  w.entry(100, ints({1, 10, 2, 11, 3, 12, 4, 70}));  // 8 values: no battle
  // A battle needs nine values: its number, three pairs of foe and count, and two closing values.
  // Count 0 drops foe 21 and leaves 20 and 22.
  w.entry(100, ints({1, 20, 1, 21, 0, 22, 2, 70, 71}));
  // Counts of other types are tolerated: 3.7 becomes 3, while -2.5 and a string leave no foes, so
  // one group remains. The tenth value, 99, is ignored.
  auto real = ints({2, 30, 0, 31, 0, 32, 0, 0, 0, 99});
  real[2] = test::raw_float(3.7F);
  real[4] = test::raw_float(-2.5F);
  real[6] = test::raw_str(w.string("x"));
  w.entry(100, real);
  w.entry(100, ints({3, 40, 1, 0, 0, 0, 0, 0, 0}));
  // A second battle numbered 1 that starts with foe 40, like battle 3 before it: event_battle(1)
  // keeps the first battle 1, and grotto_battle(40) finds battle 3.
  w.entry(100, ints({1, 40, 5, 0, 0, 0, 0, 0, 0}));
  auto floating = ints({4, 0, 1, 0, 0, 0, 0, 0, 0});
  floating[1] = test::raw_float(50.0F);
  w.entry(100, floating);
  const TableStore store({{"data/event/eventbattle.bin", w.build()}});
  using Groups = std::vector<std::pair<std::int32_t, std::int32_t>>;
  EXPECT_EQ(event_battle(store.assets(), 1), (EventBattle{Groups{{20, 1}, {22, 2}}, {70, 71}}));
  EXPECT_EQ(event_battle(store.assets(), 2), (EventBattle{Groups{{30, 3}}, {0, 0}}));
  EXPECT_EQ(event_battle(store.assets(), 9), std::nullopt);
  // grotto_battle searches by value 1, the first foe, instead of the battle's number.
  EXPECT_EQ(grotto_battle(store.assets(), 40), event_battle(store.assets(), 3));
  EXPECT_EQ(grotto_battle(store.assets(), 20), event_battle(store.assets(), 1)) << "the first battle numbered 1";
  EXPECT_EQ(grotto_battle(store.assets(), 1), std::nullopt) << "value 1 only";
  EXPECT_EQ(grotto_battle(store.assets(), 30), event_battle(store.assets(), 2));
  EXPECT_EQ(grotto_battle(store.assets(), 50), std::nullopt) << "a real number as value 1 is never matched";
}

TEST_F(Tables, ShopsListTheirStock) {
  test::CfgBinWriter w;
  // A shop has 22 values, with its number first and 8 at index 20. The zeros and the string among
  // the stock are skipped, which leaves 17 and 24.
  auto values = ints({5, 0, 0, 0, 17, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0});
  values[5] = test::raw_str(w.string("x"));
  w.entry(103, values);
  auto second = values;
  second[0] = test::raw_int(6);
  second[1] = test::raw_int(1);
  w.entry(103, second);
  second[0] = test::raw_int(7);
  // Value 1 counts from 1, so shop 8 with 4 gets text table 3. 0xFFFFFFFE is -2 as a signed number
  // and ends at table 0, as 0 and 1 do.
  second[1] = test::raw_int(0xFFFFFFFE);
  w.entry(103, second);
  second[0] = test::raw_int(8);
  second[1] = test::raw_int(4);
  // A real number at index 20 reads as 0, as the expected stock of shop 8 shows.
  second[20] = test::raw_float(1.0F);
  w.entry(103, second);
  auto short_one = values;
  short_one.pop_back();
  short_one[0] = test::raw_int(9);
  w.entry(103, short_one);
  const TableStore store({{"data/bin/menu/shopdata1.bin", w.build()}});
  EXPECT_EQ(shop_data(store.assets(), 5), (ShopStock{{17, 24}, 8, 0}));
  EXPECT_EQ(shop_data(store.assets(), 6)->texts, 0u);
  EXPECT_EQ(shop_data(store.assets(), 7)->texts, 0u) << "a negative value 1 gives table 0, not a wrapped number";
  EXPECT_EQ(shop_data(store.assets(), 8), (ShopStock{{17, 24}, 0, 3}));
  EXPECT_EQ(shop_data(store.assets(), 9), std::nullopt) << "21 values";
}

TEST_F(Tables, MapCodesAndResultTexts) {
  test::CfgBinWriter maps;
  // Map 3 is listed twice. The integer in fifth place is no code, so the search goes on to the
  // next entry; there the byte FF is not UTF-8 and becomes U+FFFD.
  maps.entry(7, {test::raw_int(3), test::raw_int(0), test::raw_int(0), test::raw_int(0), test::raw_int(1)});
  maps.entry(8, {test::raw_int(3), test::raw_int(0), test::raw_int(0), test::raw_int(0),
                 test::raw_str(maps.string("m03\xFF"))});
  maps.entry(9, {test::raw_int(4), test::raw_int(0), test::raw_int(0), test::raw_int(0), test::raw_str(0xFFFFFFFF)});
  test::CfgBinWriter results;
  const auto win = results.string("Victoire<#85>");
  // A usable row has id 103 and exactly a number and a string, so the row with a third value and
  // the one with id 104 are left out. For number 1 the later text replaces the first.
  results.entry(103, {test::raw_int(1), test::raw_str(win)});
  results.entry(103, {test::raw_int(2), test::raw_str(win), test::raw_int(0)});
  results.entry(103, {test::raw_int(1), test::raw_str(results.string("Gagn<'e>"))});
  results.entry(104, {test::raw_int(3), test::raw_str(win)});
  const TableStore store(
      {{"data/map/maplist9.bin", maps.build()}, {"data/bin/str_bres.gp2/str_bres_fr.bin", results.build()}});
  EXPECT_EQ(map_code(store.assets(), 3), "m03\uFFFD");
  EXPECT_EQ(map_code(store.assets(), 4), std::nullopt);
  EXPECT_EQ(result_texts(store.assets()), (TextMap{{1, "Gagné"}}));
  const TableStore none({});
  EXPECT_TRUE(result_texts(none.assets()).empty());
  EXPECT_EQ(map_code(none.assets(), 3), std::nullopt);
}

TEST_F(Tables, ConfigurationTableReadersSurviveEveryTruncation) {
  const auto table = [](std::uint16_t id, std::vector<test::RawValue> values) {
    test::CfgBinWriter w;
    const auto text = w.string("m01");
    // The string goes last in the first entry: it is the 22nd value a shop needs, and the text
    // that map_code and result_texts read.
    values.push_back(test::raw_str(text));
    w.entry(id, values);
    w.entry(id, ints({1, 2}));
    return w.build();
  };
  const GameFiles files = {
      {"data/prm/level1.bin", table(102, ints({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}))},
      {"data/prm/spelltable.bin", table(103, ints({1, 1, 2}))},
      {"data/event/eventbattle.bin", table(100, ints({1, 1, 2, 3, 4, 5, 6, 7, 8}))},
      {"data/bin/menu/shopdata1.bin",
       table(103, ints({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}))},
      {"data/map/maplist9.bin", table(1, ints({1, 0, 0, 0}))},
      {"data/bin/str_bres.gp2/str_bres_fr.bin", table(103, ints({1}))},
  };
  sweep_truncations(files, [](const Assets& assets) {
    (void)levels(assets, 1);
    (void)spell_table(assets, 1);
    (void)event_battle(assets, 1);
    (void)grotto_battle(assets, 1);
    (void)shop_data(assets, 1);
    (void)map_code(assets, 1);
    (void)result_texts(assets);
  });
  // Shows that the uncut files do give records, so the cuts above fell on tables with content to
  // read.
  const TableStore whole(files);
  EXPECT_EQ(levels(whole.assets(), 1).size(), 1u);
  EXPECT_EQ(map_code(whole.assets(), 1), "m01");
  EXPECT_EQ(result_texts(whole.assets()).at(1), "m01");
}

// ---- Checking the tables ---------------------------------------------------

TEST_F(Tables, FaultsNameTheTableAndTheRecord) {
  ItemTablesWriter items;
  items.item({.id = 1}).item({.id = 2}).extra_row(0);
  items.name({.id = 1, .name = "a", .plural = "as"});
  items.look('w', 1, {1}).look('w', 2, {2});
  ActionTablesWriter actions;
  actions.action('a', "Soin", action_words(12, 3, 2));
  actions.damage('a', 3, 5);
  MonsterTablesWriter monsters;
  monsters.name({.id = 1, .name = "m"}).battle(1);
  test::CfgBinWriter spells;
  spells.entry(102, ints({1, 12}));
  spells.entry(103, ints({4, 1, 5}));
  spells.entry(103, ints({4, 2, 5}));
  test::CfgBinWriter battles;
  battles.entry(100, ints({1, 2, 3, 4, 5, 6, 7, 8}));
  battles.entry(101, ints({1}));
  const GameFiles whole = merged({items.files("fr"), actions.files("fr"), monsters.files("fr")});
  {
    // The whole set has no faults, so a fault in a row below comes from the one file that row
    // replaces or adds.
    const TableStore store(whole);
    EXPECT_EQ(table_faults(store.assets()), std::vector<std::string>{});
  }
  const std::vector<std::uint8_t> unreadable{1, 2, 3};
  // The parser's own message is taken at run time, so the expected text follows its wording.
  const std::string unreadable_why = formats::CfgBin::parse(unreadable).error().message();
  const auto names = items.names();
  // The header takes 4 bytes and the single name entry 16; the rest is the text area.
  const std::size_t name_area = names.size() - 4 - 16;
  const auto cut = [](std::vector<std::uint8_t> bytes, std::size_t n) {
    bytes.resize(n);
    return bytes;
  };
  const auto grown = [](std::vector<std::uint8_t> bytes) {
    bytes.push_back(0);
    return bytes;
  };
  const auto patched = [](std::vector<std::uint8_t> bytes, std::size_t at, std::uint8_t v) {
    bytes[at] = v;
    return bytes;
  };
  struct Row {
    std::string path;
    std::vector<std::uint8_t> bytes;
    std::string fault;
  };
  // 54 bytes leave item entry 0 whole and cut entry 1; 107 reach into the extra row. In the look
  // table offset 1 falls inside a string, not on its start. In spelltable.bin place 2 has no entry
  // 102, and entries are numbered from 0, hence "entrée 2". An empty fault text means that none is
  // expected.
  const Row rows[] = {
      {"data/prm/itemdt.gp2/itemdt_fr.nat", cut(items.item_data(), 54),
       "data/prm/itemdt.gp2/itemdt_fr.nat : entrée 1 sur 2 : coupée par la fin du fichier (54 octets)"},
      {"data/prm/itemdt.gp2/itemdt_fr.nat", cut(items.item_data(), 107),
       "data/prm/itemdt.gp2/itemdt_fr.nat : ligne supplémentaire 0 sur 1 : coupée par la fin du fichier (107 octets)"},
      {"data/prm/itemname.gp2/itemname_fr.nat", grown(names),
       fmt::format("data/prm/itemname.gp2/itemname_fr.nat : zone de texte : {} octets au lieu des {} qu'annonce "
                   "l'en-tête",
                   name_area + 1, name_area)},
      {"data/prm/mon_data.gp2/mon_data_fr.nat", patched(monsters.names(), 4, 99),
       fmt::format("data/prm/mon_data.gp2/mon_data_fr.nat : entrée 0 (n° 1) : nom à l'octet 99, au-delà de la zone "
                   "de texte ({} octets)",
                   monsters.names().size() - 4 - 28)},
      {"data/prm/itemdt_w.gp2/itemdt_w_fr.nat", patched(items.looks('w'), 16 + 32, 1),
       "data/prm/itemdt_w.gp2/itemdt_w_fr.nat : entrée 1 (objet 2) : sa chaîne à l'octet 1 n'est le début d'aucune "
       "chaîne de la zone"},
      {"data/prm/itemdt.gp2/itemdt_fr.nat", {0, 0, 1}, ""},
      {"data/prm/itemdt_s.gp2/itemdt_s_fr.nat",
       {1, 0},
       "data/prm/itemdt_s.gp2/itemdt_s_fr.nat : en-tête : 2 octets : la recherche des apparences s'arrête à cette "
       "table"},
      {"data/prm/actdt_a.gp2/actdamage_a.nat", cut(actions.damages('a'), 10),
       "data/prm/actdt_a.gp2/actdamage_a.nat : entrée 0 sur 1 : coupée par la fin du fichier (10 octets)"},
      {"data/prm/spelltable.bin", spells.build(),
       "data/prm/spelltable.bin : entrée 2 (id 103) : place 2 sans entrée 102"},
      {"data/event/eventbattle.bin", battles.build(),
       "data/event/eventbattle.bin : entrée 0 (id 100) : 8 valeurs, il en faut au moins 9"},
      {"data/bin/menu/shopdata1.bin", unreadable,
       fmt::format("data/bin/menu/shopdata1.bin : table : illisible ({})", unreadable_why)},
  };
  for (const Row& r : rows) {
    // A fresh copy for each row keeps the damage of one row out of the next.
    GameFiles files = whole;
    files[r.path] = r.bytes;
    const TableStore store(files);
    const auto expected = r.fault.empty() ? std::vector<std::string>{} : std::vector<std::string>{r.fault};
    // The whole list is compared: one damaged file must not bring further faults in the tables
    // that refer to it.
    EXPECT_EQ(table_faults(store.assets()), expected) << r.path;
  }
}

}  // namespace
}  // namespace lumo::battle::data
