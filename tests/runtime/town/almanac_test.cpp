/*
 * Builds small recipe tables in memory, reads them back and checks the recipe book drawn from
 * them. A writer collects entries through recipe(), CfgBin::parse decodes the bytes, records()
 * filters and sorts them, and catalogue() joins that list with item names, labels and the known
 * and made recipe numbers. The fixture sets French first, because the expected strings are the
 * built-in French texts.
 */
#include "runtime/town/almanac.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/fake_party_tables.hpp"

namespace lumo::town::almanac {
namespace {

using lumo::test::raw_int;

class AlmanacTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config::apply_language(config::Language::builtin(config::Lang::Fr));
    // Item 77 is left out on purpose, so a recipe making it has to show the fallback name "objet
    // 77".
    for (const std::uint32_t id : {100U, 101U, 102U, 103U, 104U, 5U}) tables.add(id, 8);
  }
  lumo::test::FakePartyTables tables;
};

// One recipe entry: number, product, one ingredient, category, order.
void recipe(lumo::test::CfgBinWriter& w, std::int32_t number, std::uint32_t product, std::int32_t ingredient,
            std::int32_t category, std::int32_t order, std::size_t values = 19) {
  // Unset values stay 0. The vector needs at least 15 values, since index 14 is written without a
  // check.
  std::vector<lumo::test::RawValue> v(values, raw_int(0));
  v[0] = raw_int(static_cast<std::uint32_t>(number));
  v[1] = raw_int(product);
  if (ingredient > 0) {
    v[2] = raw_int(static_cast<std::uint32_t>(ingredient));
    v[3] = raw_int(2);
  }
  v[14] = raw_int(static_cast<std::uint32_t>(category));
  // An entry of 18 values ends at index 17, so it has no order value to write.
  if (values > 18) v[18] = raw_int(static_cast<std::uint32_t>(order));
  w.entry(103, v);
}

TEST_F(AlmanacTest, CategoriesOrderAndFill) {
  lumo::test::CfgBinWriter w;
  recipe(w, 4, 100, 5, 7, 2);      // accessories
  recipe(w, 2, 101, 5, 3, 1);      // armour
  recipe(w, 1, 102, 0, 0, 2);      // weapons, no ingredient
  recipe(w, 3, 103, 5, 8, 1);      // items
  recipe(w, 5, 104, 5, -1, 9);     // items
  recipe(w, 6, 104, 5, 0, 0, 18);  // too short for the almanac
  const auto table = formats::CfgBin::parse(w.build());
  ASSERT_TRUE(table);
  const auto list = records(*table);
  ASSERT_EQ(list.size(), 5U);
  std::vector<std::int32_t> numbers;
  for (const Record& r : list) numbers.push_back(r.number);
  // Sorted by order value: 2 and 3 have 1, 1 and 4 have 2, 5 has 9. Recipe 4 was written before
  // recipe 1, so ties do not keep file order.
  EXPECT_EQ(numbers, (std::vector<std::int32_t>{2, 3, 1, 4, 5}));
  EXPECT_EQ(list[0].category, 1U);
  EXPECT_EQ(list[1].category, 3U);
  EXPECT_EQ(list[2].category, 0U);
  EXPECT_EQ(list[3].category, 2U);
  EXPECT_EQ(list[4].category, 3U);

  // Known 2 and 1, made 4 (no longer known) and 1.
  const BookCatalogue c = catalogue(list, {}, tables, {1, 2}, {1, 4}, 12);
  EXPECT_EQ(c.title, "Alchimanach");
  ASSERT_EQ(c.pages.size(), 5U);
  EXPECT_EQ(c.pages[0].title, "Ttes recettes");
  std::vector<std::string> names;
  for (const auto& row : c.pages[0].rows) names.push_back(row.name);
  // A recipe gets a row when it is known or made, so 2, 1 and 4 appear while 3 and 5 do not. Page
  // n + 1 then holds category n, which leaves the items page empty.
  EXPECT_EQ(names, (std::vector<std::string>{"item 101", "item 102", "item 100"}));
  EXPECT_EQ(c.pages[1].rows.size(), 1U);
  EXPECT_EQ(c.pages[2].rows.size(), 1U);
  EXPECT_EQ(c.pages[3].rows.size(), 1U);
  EXPECT_TRUE(c.pages[4].rows.empty());
  EXPECT_EQ(c.pages[0].rows[0].lines,
            (std::vector<std::string>{"item 101", "Ingrédients", "  item 5  ×2", "Pas encore prêt."}));
  EXPECT_EQ(c.pages[0].rows[1].lines, (std::vector<std::string>{"item 102", "Ingrédients"}));
  // Two of the five recipes are made, and 2 / 5 gives 40 %.
  EXPECT_EQ(c.summary,
            (std::vector<std::string>{"Remplissage de l'Alchimanach : 40 %", "Utilisations de l'alchimie : 12"}));
}

TEST_F(AlmanacTest, FillAndFallbacks) {
  lumo::test::CfgBinWriter w;
  recipe(w, 1, 100, 5, 0, 0);
  recipe(w, 2, 77, 5, 0, 0);
  recipe(w, 3, 101, 5, 0, 0);
  const auto list = records(*formats::CfgBin::parse(w.build()));
  Texts texts;
  texts.labels = {{43, "Livre"}, {17, ""}};
  texts.pot = {{51, "<c1>Pas fait<c0>"}};
  texts.journal = {{121, "Pot<val_2> :"}};
  const BookCatalogue c = catalogue(list, texts, tables, {2}, {1}, 0);
  EXPECT_EQ(c.title, "Livre");
  EXPECT_EQ(c.pages[0].title, "Ttes recettes");  // an empty label falls back
  ASSERT_EQ(c.pages[0].rows.size(), 2U);
  EXPECT_EQ(c.pages[0].rows[1].name, "objet 77");
  // Recipe 2 is known but not made, so its lines end with the notice, stripped of its colour tags.
  EXPECT_EQ(c.pages[0].rows[1].lines.back(), "Pas fait");
  EXPECT_EQ(c.summary[0], "Remplissage de l'Alchimanach : 33 %");
  EXPECT_EQ(c.summary[1], "Pot : 0");

  // An empty list must give 0 % and not divide by its size.
  const BookCatalogue none = catalogue({}, {}, tables, {}, {}, 0);
  EXPECT_EQ(none.pages.size(), 5U);
  EXPECT_EQ(none.summary[0], "Remplissage de l'Alchimanach : 0 %");
}

}  // namespace
}  // namespace lumo::town::almanac
