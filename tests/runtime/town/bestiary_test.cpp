/*
 * Checks the book of defeated monsters from the stored counts to the finished pages. record() adds
 * to a count per species in party::Book, entries() builds the list of monsters from binary tables,
 * and catalogue() joins both into pages, where several species can share one entry. entry_page()
 * writes the detail lines of one monster. The expected texts are French, so the fixture applies
 * that language before each test.
 */
#include "runtime/town/bestiary.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "core/json.hpp"
#include "core/json_pull.hpp"
#include "core/json_write.hpp"
#include "support/battle_tables_writer.hpp"
#include "support/byte_writer.hpp"
#include "support/table_store.hpp"

namespace lumo::town::bestiary {
namespace {

class BestiaryTest : public ::testing::Test {
 protected:
  void SetUp() override { config::apply_language(config::Language::builtin(config::Lang::Fr)); }
};

// The fields not set here keep their defaults, so a test fills in just the figures it prints.
Entry entry(std::uint32_t number, std::string name, std::vector<std::uint32_t> species, std::uint32_t family) {
  Entry e;
  e.number = number;
  e.name = std::move(name);
  e.species = std::move(species);
  e.family = family;
  return e;
}

TEST_F(BestiaryTest, RecordSaturatesAndRoundTrips) {
  party::Book book;
  record(book, 5, 3);
  record(book, 5, 4);
  // The next call would pass the 32-bit limit: 4294967290 + 100 wraps to 94 if added plainly. The
  // count has to stop at 4294967295.
  record(book, 10, 4294967290U);
  record(book, 10, 100);
  EXPECT_EQ(book.defeated, (std::map<std::uint32_t, std::uint32_t>{{5, 7}, {10, 4294967295U}}));
  const std::string text = core::json::to_text(book);
  const auto back = core::json::from_text<party::Book>(text);
  ASSERT_TRUE(back) << text;
  EXPECT_EQ(*back, book);
  // Sorted as text, "10" would come before "5"; the written keys must follow the numbers instead.
  EXPECT_LT(text.find("\"5\""), text.find("\"10\""));  // keys in numeric order
  // An object without the counts is accepted and reads as an empty book.
  const auto empty = core::json::from_text<party::Book>("{}");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->defeated.empty());
}

TEST_F(BestiaryTest, CatalogueRows) {
  // Gluant covers species 1 and 2, which makes the sum over species visible. The three families
  // also differ in whether they get a page of their own.
  const std::vector<Entry> list{entry(1, "Gluant", {1, 2}, 0), entry(7, "Drakee", {7}, 5), entry(9, "Golem", {9}, 14)};
  struct Row {
    const char* name;
    std::map<std::uint32_t, std::uint32_t> defeated;
    std::vector<std::string> names;  // rows of the all-monsters page
    std::vector<std::string> summary;
    std::size_t pages;
  };
  // In the second case 3 + 4 defeats give Gluant ×7. The summary counts entries, not species:
  // three species are defeated there but two types are reported. Two of three entries is 66.7 %,
  // shown as 66, so the share is cut and not rounded.
  const std::vector<Row> rows{
      {"none defeated",
       {},
       {"001 ?????????", "007 ?????????", "009 ?????????"},
       {"Rempliss. liste monstres vaincus : 0 %", "Types de monstres vaincus : 0"},
       3},
      {"two species add up",
       {{1, 3}, {2, 4}, {7, 1}},
       {"001 Gluant  ×7", "007 Drakee  ×1", "009 ?????????"},
       {"Rempliss. liste monstres vaincus : 66 %", "Types de monstres vaincus : 2"},
       3},
      {"counts cap at 999",
       {{9, 1000}, {1, 4294967295U}, {2, 4294967295U}},
       {"001 Gluant  ×999", "007 ?????????", "009 Golem  ×999"},
       {"Rempliss. liste monstres vaincus : 66 %", "Types de monstres vaincus : 2"},
       3},
  };
  for (const Row& r : rows) {
    const Catalogue c = catalogue({}, {}, list, party::Book{r.defeated});
    EXPECT_EQ(c.title, "Liste de monstres vaincus");
    ASSERT_EQ(c.pages.size(), r.pages) << r.name;
    EXPECT_EQ(c.pages[0].title, "Ts les monstres");
    std::vector<std::string> names;
    for (const auto& row : c.pages[0].rows) names.push_back(row.name);
    EXPECT_EQ(names, r.names) << r.name;
    EXPECT_EQ(c.summary, r.summary) << r.name;
    // Family 0 and 5 have pages; family 14 shows on the all-monsters page alone.
    EXPECT_EQ(c.pages[1].title, "famille 0");
    EXPECT_EQ(c.pages[2].title, "famille 5");
    EXPECT_EQ(c.pages[2].rows.size(), 1U);
  }
  const Catalogue capped = catalogue({}, {}, list, party::Book{{{9, 1000}}});
  // The cap of 999 holds for the detail line as well as for the row name.
  EXPECT_EQ(capped.pages[0].rows[2].lines[1], "Vaincus : 999");
  // An undefeated monster keeps its numbered row but gives away no details.
  EXPECT_TRUE(capped.pages[0].rows[0].lines.empty());
  EXPECT_FALSE(capped.pages[0].rows[0].shown);

  // Without entries the all-monsters page remains, and the share is 0 % with nothing to divide by.
  const Catalogue empty = catalogue({}, {}, {}, {});
  ASSERT_EQ(empty.pages.size(), 1U);
  EXPECT_TRUE(empty.pages[0].rows.empty());
  EXPECT_EQ(empty.summary[0], "Rempliss. liste monstres vaincus : 0 %");

  // Labels given by the caller replace the built-in texts. In the second map key 5 names family 5,
  // and key 21 supplies the mark for an undefeated monster.
  const Catalogue labelled = catalogue({{23, "Livre"}, {24, "Tous"}}, {{21, "???"}, {5, "Dragons"}}, list, {});
  EXPECT_EQ(labelled.title, "Livre");
  EXPECT_EQ(labelled.pages[0].title, "Tous");
  EXPECT_EQ(labelled.pages[0].rows[1].name, "007 ???");
  EXPECT_EQ(labelled.pages[2].title, "Dragons");
}

TEST_F(BestiaryTest, PageLines) {
  Entry e = entry(7, "Drakee", {7}, 0);
  e.hp = 12;
  e.mp = 3;
  e.attack = 10;
  e.defense = 4;
  e.agility = 9;
  e.exp = 5;
  e.gold = 8;
  // The flag decides whether the odds are printed: true with 64 gives "(1/64)". The ordinary loot
  // is left unset and prints as "---".
  e.rare_loot = Loot{"herbe", true, 64};
  e.description = {"Un petit dragon."};
  EXPECT_EQ(entry_page(e, 3),
            (std::vector<std::string>{"007 Drakee", "Vaincus : 3", "PV 12   PM 3", "Attaque 10   Défense 4   Agilité 9",
                                      "Expérience 5   Or 8", "Butin : ---", "Butin rare : herbe (1/64)",
                                      "Un petit dragon."}));
}

// mon_list: 32-byte records (+4 name, +8 family, +12 species, +18 family number, +26 book number).
std::vector<std::uint8_t> monster_list(
    const std::vector<std::tuple<std::string, std::string, std::uint16_t, std::uint16_t, std::uint16_t>>& rows) {
  lumo::test::TextTableWriter t;
  for (const auto& [name, family, species, family_number, number] : rows) {
    lumo::test::ByteWriter e;
    // The order of the writes fixes the offsets: three u32 fill bytes 0 to 11, so species lands at
    // +12, and three more u16 put the family number at +18. Adding or dropping a field shifts
    // everything after it.
    e.u32(0).u32(t.text(name)).u32(t.text(family)).u16(species).u16(0).u16(0).u16(family_number);
    e.u16(0).u16(0).u16(0).u16(number).u32(0);
    t.entry(e.take());
  }
  return t.build();
}

// mon_data: 28-byte records (+4 name, +8 species).
std::vector<std::uint8_t> monster_data(const std::vector<std::pair<std::string, std::uint16_t>>& rows) {
  lumo::test::TextTableWriter t;
  for (const auto& [name, species] : rows) {
    lumo::test::ByteWriter e;
    // Name at +4 and species at +8; the zeros after them pad the record to 28 bytes.
    e.u32(0).u32(t.text(name)).u16(species).u16(0).u32(0).u32(0).u32(0).u32(0);
    t.entry(e.take());
  }
  return t.build();
}

TEST_F(BestiaryTest, EntriesFromTheMonsterTables) {
  lumo::test::MonsterTablesWriter monsters;
  monsters.name({.id = 3, .name = "gluant", .plural = "gluants", .extra = "Un gluant bleu."});
  // The record is 132 bytes, and what is not set below reads as zero.
  std::vector<std::uint8_t> fighting(132, 0);
  fighting[4] = 12;   // hit points
  fighting[8] = 3;    // experience
  fighting[92] = 10;  // attack
  fighting[98] = 20;  // the item left, drop class 1 (bits 7-13 of +36): once in 8
  // 0x80 is bit 7 alone, the lowest bit of the class, so the class reads 1.
  fighting[36] = 0x80;
  fighting[100] = 21;  // the rare item, drop class 0: always
  monsters.battle(3, fighting);
  lumo::test::TableStore::Files files = monsters.files("fr");
  // Book number 0 keeps "Rien" out of the book. Two rows share the name "Gluant", so a match by
  // name has two candidates.
  files["data/prm/mon_list.gp2/mon_list_fr.nat"] =
      monster_list({{"Gluant", "les gluants", 3, 2, 1}, {"Rien", "x", 4, 0, 0}, {"Gluant", "y", 9, 1, 2}});
  // Species 8 joins book 1 by its name; 4 is in no book; 9 (book 2) by its id.
  files["data/prm/mon_data.gp2/mon_data_fr.nat"] = monster_data({{"x", 3}, {"Gluant", 8}, {"x", 4}, {"x", 9}});
  const lumo::test::TableStore store(files);
  const auto got = entries(store.assets());
  ASSERT_EQ(got.size(), 2U);
  EXPECT_EQ(got[0].number, 1U);
  EXPECT_EQ(got[0].name, "Gluant");
  // Species 3 comes from the list row itself and 8 from the name match, which goes to book 1 and
  // not to the later book 2.
  EXPECT_EQ(got[0].species, (std::vector<std::uint32_t>{3, 8}));
  EXPECT_EQ(got[0].family, 2U);
  EXPECT_EQ(got[0].hp, 12U);
  EXPECT_EQ(got[0].exp, 3U);
  EXPECT_EQ(got[0].attack, 10U);
  // Items without a name in the tables are named by their number.
  EXPECT_EQ(got[0].loot, (Loot{"objet 20", true, 8}));
  // Odds of 1 in 1 clear the flag, so the page below prints the item without a fraction.
  EXPECT_EQ(got[0].rare_loot, (Loot{"objet 21", false, 1}));
  const auto page = entry_page(got[0], 1);
  EXPECT_EQ(page[5], "Butin : objet 20 (1/8)");
  EXPECT_EQ(page[6], "Butin rare : objet 21");
  EXPECT_EQ(got[1].number, 2U);
  EXPECT_EQ(got[1].species, (std::vector<std::uint32_t>{9}));

  // Any table of the wrong size gives no book.
  for (const std::string path :
       {"data/prm/mon_list.gp2/mon_list_fr.nat", "data/prm/mon_data.gp2/mon_data_fr.nat", "data/prm/mon_btldata.nat"}) {
    // Working on a copy means that one table at a time is broken, here by a single extra byte.
    auto broken = files;
    broken[path].push_back(0);
    const lumo::test::TableStore bad(broken);
    EXPECT_TRUE(entries(bad.assets()).empty()) << path;
  }
}

}  // namespace
}  // namespace lumo::town::bestiary
