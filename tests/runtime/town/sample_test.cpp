// The sample cartridge carries the town services' small tables: extracted,
// the services read them back through the asset store.
#include <gtest/gtest.h>

#include "config/language.hpp"
#include "runtime/battle/data/data.hpp"
#include "runtime/party/gear/item_data.hpp"
#include "runtime/town/abbey.hpp"
#include "runtime/town/church.hpp"
#include "runtime/town/medals.hpp"
#include "runtime/town/shop.hpp"
#include "runtime/town/vpc.hpp"
#include "support/sample_assets.hpp"
#include "support/temp_dir.hpp"

namespace lumo::town {
namespace {

TEST(SampleCartridge, CarriesTheTownTables) {
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  lumo::test::TempDir dir;
  const auto opened = lumo::test::extract_sample(dir.path(), true);
  ASSERT_TRUE(opened) << opened.error().to_string();
  const Assets& assets = *opened;
  const party::PartyTables& tables = party::tables(assets);

  // Shop 2 sells the herb and the sword at 150 %, with table str_s03.
  auto data = shop::load(assets, tables, 2);
  ASSERT_TRUE(data);
  ASSERT_EQ(data->stock.size(), 2U);
  const auto sword = tables.item_record(17000);
  ASSERT_TRUE(sword);
  EXPECT_EQ(data->stock[1], (shop::Ware{17000, sword->price * 150 / 100}));
  EXPECT_EQ(data->lines.at(1), "Que voulez-vous ?");
  shop::Shop s = shop::Shop::open(std::move(*data), "", "Eda");
  ASSERT_TRUE(s.menu);
  EXPECT_EQ(s.menu->rows[0].first, "Acheter");
  EXPECT_FALSE(shop::load(assets, tables, 3));

  church::Church c(battle::data::numbered_texts(assets, church::table_path(1)));
  EXPECT_EQ(c.services(), (std::vector<std::uint32_t>{0, 2, 4, 5}));
  c.open("Eda", false);
  EXPECT_EQ(std::string(c.text()->first), "Bienvenue, mon enfant.");

  abbey::Abbey a =
      abbey::Abbey::open(abbey::load(assets), "Eda", {abbey::Candidate{.name = "Eda"}}, false, false, nullptr);
  EXPECT_EQ(std::string(a.text()->first), "Abbaye.");

  medals::Medals m = medals::Medals::open(medals::load(assets), tables, "Eda", true, 0, 0);
  EXPECT_EQ(std::string(m.text()->first), "Des médailles ?");

  vpc::VpcState state;
  state.stock = {{17000, 1, 10}};
  vpc::Vpc v = vpc::Vpc::open(vpc::menu_texts(assets, "str_da12"), vpc::menu_texts(assets, "str_da10"), tables, state,
                              {}, "Eda", true);
  EXPECT_EQ(std::string(v.text()->first), "Vente par correspondance.");
}

}  // namespace
}  // namespace lumo::town
