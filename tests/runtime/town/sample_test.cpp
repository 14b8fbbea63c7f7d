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

// Opens each service with the tables from the extracted sample and compares its first text with a
// known French line. This catches a wrong path or entry number that hand-made line tables would
// hide.
TEST(SampleCartridge, CarriesTheTownTables) {
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  // Declared before the store so that it is destroyed after it, and the extracted directory
  // outlives what was opened on it.
  lumo::test::TempDir dir;
  const auto opened = lumo::test::extract_sample(dir.path(), true);
  ASSERT_TRUE(opened) << opened.error().to_string();
  const Assets& assets = *opened;
  const party::PartyTables& tables = party::tables(assets);

  // Shop 2 sells the herb and the sword at 150 %, with table str_s03.
  auto data = shop::load(assets, tables, 2);
  // The load result must be tested before the stock is read, and the stock size before its second
  // entry is indexed.
  ASSERT_TRUE(data);
  ASSERT_EQ(data->stock.size(), 2U);
  const auto sword = tables.item_record(17000);
  ASSERT_TRUE(sword);
  // The expected price is worked out from the item's own record, multiplying before dividing so
  // that the integer division drops as little as possible.
  EXPECT_EQ(data->stock[1], (shop::Ware{17000, sword->price * 150 / 100}));
  EXPECT_EQ(data->lines.at(1), "Que voulez-vous ?");
  // The shop takes the data by move, so the checks on stock and lines have to come before this.
  shop::Shop s = shop::Shop::open(std::move(*data), "", "Eda");
  ASSERT_TRUE(s.menu);
  EXPECT_EQ(s.menu->rows[0].first, "Acheter");
  // A shop number the sample does not carry gives an empty result.
  EXPECT_FALSE(shop::load(assets, tables, 3));

  church::Church c(battle::data::numbered_texts(assets, church::table_path(1)));
  // The church is built from its text table and can list its services before open starts a
  // conversation.
  EXPECT_EQ(c.services(), (std::vector<std::uint32_t>{0, 2, 4, 5}));
  c.open("Eda", false);
  EXPECT_EQ(std::string(c.text()->first), "Bienvenue, mon enfant.");

  abbey::Abbey a =
      abbey::Abbey::open(abbey::load(assets), "Eda", {abbey::Candidate{.name = "Eda"}}, false, false, nullptr);
  EXPECT_EQ(std::string(a.text()->first), "Abbaye.");

  // With no medals given so far, the visit opens on the first visit text, entry 10 of the medals
  // table.
  medals::Medals m = medals::Medals::open(medals::load(assets), tables, "Eda", true, 0, 0);
  EXPECT_EQ(std::string(m.text()->first), "Des médailles ?");

  vpc::VpcState state;
  // One offer is needed for this greeting: with an empty stock the mail-order shop opens on
  // another line and leaves at once.
  state.stock = {{17000, 1, 10}};
  vpc::Vpc v = vpc::Vpc::open(vpc::menu_texts(assets, "str_da12"), vpc::menu_texts(assets, "str_da10"), tables, state,
                              {}, "Eda", true);
  EXPECT_EQ(std::string(v.text()->first), "Vente par correspondance.");
}

// Each of the sample's languages has its own texts for the village's counters
// and the menu's pages: a table read in English holds English, in French
// French, whatever the other tables hold.
TEST(SampleCartridge, EachLanguageHasItsOwnServiceTexts) {
  lumo::test::TempDir dir;
  const auto opened = lumo::test::extract_sample(dir.path(), true);
  ASSERT_TRUE(opened) << opened.error().to_string();
  const Assets& assets = *opened;
  // The paths keep their LG placeholder, so one row serves both languages and the language applied
  // at the time decides which table is read.
  const struct {
    std::string_view path;
    std::uint32_t number;
    std::string_view fr, en;
  } rows[] = {
      {"data/bin/menu/str_bank.gp2/str_bank_<LG>.nat", 0, "Déposer", "Deposit"},
      {"data/bin/menu/str_bank.gp2/str_bank_<LG>.nat", 1000, "Banque.", "Bank."},
      {"data/bin/menu/str_s01.gp2/str_s01_<LG>.nat", 1, "Que voulez-vous ?", "What would you like?"},
      {"data/bin/menu/bm_shop.gp2/bm_shop_<LG>.bin", 5, "Acheter", "Buy"},
      {"data/scenario/str_in1.gp2/str_in1_<LG>.nat", 0, "Dormir", "Sleep"},
      {"data/scenario/str_ch1.gp2/str_ch1_<LG>.nat", 1000, "Bienvenue, mon enfant.", "Welcome, my child."},
      {"data/bin/menu/str_lui.gp2/str_lui_<LG>.nat", 0, "Bienvenue au bar.", "Welcome to the bar."},
      {"data/bin/menu/bm_lui.gp2/bm_lui_<LG>.bin", 185, "Appeler", "Call"},
      {"data/bin/menu/str_dam.gp2/str_dam_<LG>.nat", 0, "Abbaye.", "Abbey."},
      {"data/bin/menu/bm_dama.gp2/bm_dama_<LG>.bin", 14, "Changer", "Change"},
      {"data/bin/menu/str_mdl.gp2/str_mdl_<LG>.bin", 10, "Des médailles ?", "Medals?"},
      {"data/menu/str_da12.gp2/str_da12_<LG>.bin", 25, "Vente par correspondance.", "Mail-order shop."},
      {"data/bin/menu/str_ren.gp2/str_ren_<LG>.nat", 1, "Quelle recette ?", "Which recipe?"},
      {"data/bin/menu/bm_rrb.gp2/bm_rrb_<LG>.bin", 2, "Marmite libre", "Free pot"},
      {"data/bin/profstr.gp2/profstr_<LG>.bin", 1, "Carte de visite", "Visiting card"},
      {"data/prm/str_gskl.gp2/str_gskl_<LG>.bin", 1, "Épées", "Swords"},
      {"data/bin/menu/str_tm.gp2/str_tm_<LG>.nat", 9003, "Rien ne se passe.", "Nothing happens."},
  };
  // The store is opened once and read under both languages, so a French table kept from the first
  // pass would make the English one fail.
  for (const config::Lang lang : {config::Lang::Fr, config::Lang::En}) {
    config::apply_language(config::Language::builtin(lang));
    const bool english = lang == config::Lang::En;
    for (const auto& r : rows) {
      // A missing table or entry leaves this empty. Since no expected text is empty, that shows up
      // as a mismatch naming the path and number.
      std::string got;
      // The nat tables are read through numbered_texts and the bin tables through the store's
      // texts, which may give no table at all.
      if (r.path.ends_with(".nat")) {
        const auto texts = battle::data::numbered_texts(assets, r.path);
        if (const auto it = texts.find(r.number); it != texts.end()) got = it->second;
      } else if (const auto texts = assets.texts(r.path)) {
        if (const auto it = texts->find(r.number); it != texts->end()) got = it->second;
      }
      EXPECT_EQ(got, english ? r.en : r.fr) << r.path << " " << r.number;
    }
  }
  // The applied language outlasts the test, so French is put back for whatever runs next in the
  // same process.
  config::apply_language(config::Language::builtin(config::Lang::Fr));
}

}  // namespace
}  // namespace lumo::town
