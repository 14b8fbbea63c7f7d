// The sample cartridge carries small battle tables: extracted, they read back
// through the asset store as the game reads them.
#include <gtest/gtest.h>

#include "config/language.hpp"
#include "extract/extract.hpp"
#include "runtime/battle/data/data.hpp"
#include "runtime/battle/data/grammar.hpp"
#include "support/recording_reporter.hpp"
#include "support/sample_rom.hpp"
#include "support/temp_dir.hpp"

namespace lumo::battle {
namespace {

TEST(SampleCartridge, CarriesTheBattleTables) {
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  test::TempDir dir;
  test::RecordingReporter report;
  for (const bool pack : {false, true}) {
    const auto out = dir / (pack ? "pack" : "folder");
    ASSERT_TRUE(extract::extract_rom(test::sample_rom_with_tables(), out,
                                     {.unpack = true, .pack = pack, .raw_fs = false}, report));
    const auto opened = Assets::open_root(out / "assets", dir / "mods");
    ASSERT_TRUE(opened) << opened.error().to_string();
    const Assets& assets = *opened;

    const auto herb = data::item(assets, 1);
    ASSERT_TRUE(herb);
    EXPECT_EQ(herb->forms->articles, (std::array<std::string, 4>{"une", "des", "l’", "les"}));
    grammar::Context context;
    context.item = &*herb;
    EXPECT_EQ(grammar::render_in(3, "<CAP><DEF_ART_I_NAME> soigne.", context), "L’herbe soigne.");
    EXPECT_EQ(data::item_record(assets, 1), (data::ItemRecord{8, 0, 0, 4, 8, false}));
    EXPECT_EQ(data::item_record(assets, 17000)->price, 179u);
    EXPECT_EQ(data::battle_item(assets, 1), 12u);
    EXPECT_EQ(data::item_heal(assets, 1), (data::HealRange{30, 40, 10, 0x7FFFFFFF, true}));
    EXPECT_EQ(data::item_look(assets, 17000).value()[5], 7u | (8U << 10));
    EXPECT_EQ(data::resistances(assets, std::vector<std::uint32_t>{17000})[0], 90);
    const auto heal = data::action(assets, 12);
    ASSERT_TRUE(heal);
    EXPECT_EQ(heal->name, "Soin");
    EXPECT_EQ(heal->max, 40u);
    EXPECT_EQ(data::monster(assets, 1).value().extra_text, "Un gluant bleu.");
    EXPECT_EQ(data::levels(assets, 1).size(), 2u);
    EXPECT_EQ(data::spell_table(assets, 1), (std::vector<std::pair<std::int32_t, std::int32_t>>{{3, 12}}));
    EXPECT_EQ(data::event_battle(assets, 1).value().groups.size(), 1u);
    EXPECT_EQ(data::shop_data(assets, 1).value().items, (std::vector<std::uint32_t>{1, 17000}));
    EXPECT_EQ(data::map_code(assets, 1), "m01");
    EXPECT_EQ(data::result_texts(assets).at(1), "Victoire !");
    EXPECT_EQ(grammar::mem2_text(assets, 5), "Royaume");
    EXPECT_EQ(data::numbered_texts(assets, "data/bin/strstd.gp2/strstd_<LG>.nat").at(3), "Café");
    EXPECT_TRUE(data::cartridge_tables(assets).maps);
    EXPECT_EQ(data::table_faults(assets), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace lumo::battle
