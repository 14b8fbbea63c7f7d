// The sample cartridge carries small battle tables: extracted, they read back
// through the asset store as the game reads them.
#include <gtest/gtest.h>

#include "config/language.hpp"
#include "runtime/battle/data/data.hpp"
#include "runtime/battle/data/grammar.hpp"
#include "support/sample_assets.hpp"
#include "support/sample_battle_data.hpp"
#include "support/temp_dir.hpp"

namespace lumo::battle {
namespace {

TEST(SampleCartridge, CarriesTheBattleTables) {
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  test::TempDir dir;
  for (const bool pack : {false, true}) {
    const auto opened = test::extract_sample(dir / (pack ? "pack" : "folder"), pack);
    ASSERT_TRUE(opened) << opened.error().to_string();
    const Assets& assets = *opened;

    const auto herb = data::item(assets, 1);
    ASSERT_TRUE(herb);
    EXPECT_EQ(herb->forms->articles, (std::array<std::string, 4>{"une", "des", "l’", "les"}));
    grammar::Context context;
    context.item = &*herb;
    EXPECT_EQ(grammar::render_in(3, "<CAP><DEF_ART_I_NAME> soigne.", context), "L’herbe soigne.");
    EXPECT_EQ(data::item_record(assets, 1), (data::ItemRecord{8, 0, 1, 4, 8, false})) << "sold back for 4";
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
    EXPECT_EQ(data::spell_table(assets, 0), (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 205}}))
        << "the celestial hero's Evac";
    EXPECT_EQ(data::event_battle(assets, 1).value().groups.size(), 1u);
    EXPECT_EQ(data::shop_data(assets, 1).value().items, (std::vector<std::uint32_t>{1, 17000}));
    EXPECT_EQ(data::map_code(assets, 1), std::nullopt) << "no map 1: every listed map has its folder";
    EXPECT_EQ(data::map_code(assets, 2), "M01");
    EXPECT_EQ(data::result_texts(assets).at(1), "Victoire !");
    EXPECT_EQ(grammar::mem2_text(assets, 5), "Royaume");
    EXPECT_EQ(data::numbered_texts(assets, "data/bin/strstd.gp2/strstd_<LG>.nat").at(3), "Café");
    EXPECT_TRUE(data::cartridge_tables(assets).maps);
    EXPECT_EQ(data::table_faults(assets), std::vector<std::string>{});
  }
}

// Each language of the sample has its own words: the herb's name with its
// article, the rat's article and gender (its fall), a wolf's approach and
// the victory, as the game renders them there.
TEST(SampleCartridge, SpeaksEachOfItsLanguages) {
  test::TempDir dir;
  const auto opened = test::extract_sample(dir.path());
  ASSERT_TRUE(opened) << opened.error().to_string();
  const struct {
    config::Lang lang;
    const char* herb;  // "<INDEF_ART_I_NAME>" of the herb
    const char* fall;  // action line 8 of a rat
    const char* wolf;  // the opening of one wolf
    const char* won;   // result text 1
  } rows[] = {
      {config::Lang::Fr, "une herbe", "rat est vaincu !", "Un monstre approche : loup !", "Victoire !"},
      {config::Lang::En, "a herb", "rat is defeated!", "A monster approaches: wolf!", "Victory!"},
      {config::Lang::De, "ein Kraut", "Ratte ist besiegt!", "Ein Monster naht: Wolf!", "Sieg!"},
      {config::Lang::Es, "una hierba", "¡rata es derrotada!", "¡Se acerca un monstruo: lobo!", "¡Victoria!"},
      {config::Lang::It, "un’erba", "ratto è sconfitto!", "Si avvicina un mostro: lupo!", "Vittoria!"},
  };
  for (const auto& r : rows) {
    config::apply_language(config::Language::builtin(r.lang));
    SCOPED_TRACE(config::lang_code(r.lang));
    const Assets& assets = *opened;
    const auto herb = data::item(assets, 1);
    const auto rat = data::monster(assets, 5);
    const auto wolf = data::monster(assets, test::SAMPLE_WOLF);
    ASSERT_TRUE(herb && rat && wolf);
    grammar::Context context;
    context.item = &*herb;
    context.target = &rat->noun;
    context.monsters = {&wolf->noun};
    context.values = {1, 0, 0, 0};
    const auto text = [&](std::string_view path, std::uint32_t number) {
      return grammar::render(data::numbered_texts(assets, path).at(number), context);
    };
    EXPECT_EQ(grammar::render("<INDEF_ART_I_NAME>", context), r.herb);
    EXPECT_EQ(text("data/prm/actmsg.gp2/actmsg_<LG>.nat", 8), r.fall);
    EXPECT_EQ(text("data/bin/strbtl.gp2/strbtl_<LG>.nat", 6), r.wolf);
    EXPECT_EQ(data::result_texts(assets).at(1), r.won);
  }
  config::apply_language(config::Language::builtin(config::Lang::Fr));
}

// The new species carry every field of their fighting profile, read back in
// the monster record's carried values: pattern (+2), target style (+3), the
// hard-body and calm bits and the group of the flags, the two rage chances
// and triggers, the level (fourth 7-bit value of +36) and the charm
// susceptibility (the last resistance byte).
TEST(SampleCartridge, ItsSpeciesCarryTheirWholeProfile) {
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  test::TempDir dir;
  const auto opened = test::extract_sample(dir.path());
  ASSERT_TRUE(opened) << opened.error().to_string();
  const struct {
    std::uint32_t species;
    const char* name;
    std::uint32_t pattern, style, hard_and_calm, group, chance_1, chance_2, level, trigger_1, trigger_2, charm;
    std::uint32_t first_action, second_action;
  } rows[] = {
      {test::SAMPLE_BAT, "chauve-souris", 2, 1, 0, 1, 4, 0, 2, 17, 0, 10, 1, test::SAMPLE_BITE},
      {test::SAMPLE_WOLF, "loup", 3, 2, 0, 2, 8, 25, 4, 17, 18, 40, test::SAMPLE_BITE, test::SAMPLE_CALL},
      {test::SAMPLE_GOLEM, "golem de pierre", 1, 1, 3, 3, 0, 0, 8, 0, 0, 0, test::SAMPLE_STOMP, 1},
  };
  for (const auto& r : rows) {
    const auto m = data::monster(*opened, r.species);
    ASSERT_TRUE(m) << r.name;
    EXPECT_EQ(m->name, r.name);
    const auto& v = m->battle_values;
    EXPECT_EQ((std::array<std::uint32_t, 8>{v[0], v[1], v[6], v[7], v[8], v[9], v[19], v[20]}),
              (std::array<std::uint32_t, 8>{r.pattern, r.style, r.hard_and_calm, r.group, r.chance_1, r.chance_2,
                                            r.level, r.trigger_1}))
        << r.name;
    EXPECT_EQ(v[21], r.trigger_2) << r.name;
    EXPECT_EQ(m->battle_bytes[21], r.charm) << r.name;
    EXPECT_EQ(v[10], r.first_action) << r.name;
    EXPECT_EQ(v[11], r.second_action) << r.name;
    for (const std::uint32_t a : {v[10], v[11]}) {
      if (a != 1) {
        EXPECT_TRUE(data::action(*opened, a)) << r.name << ": the record of action " << a;
      }
    }
  }
  // Every vocation the party can have rises through ten levels.
  for (const std::uint32_t vocation : {0U, 2U}) {
    const auto rows_of = data::levels(*opened, vocation);
    ASSERT_EQ(rows_of.size(), 10U) << vocation;
    EXPECT_GT(rows_of[0][8], 1) << vocation << ": hit points";
    EXPECT_GT(rows_of[0][1], 0) << vocation << ": attack";
  }
  EXPECT_EQ(data::spell_table(*opened, 2), (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 12}}));
  EXPECT_EQ(data::event_battle(*opened, test::SAMPLE_GUEST_BATTLE).value().groups.size(), 2U);
  EXPECT_EQ(data::table_faults(*opened), std::vector<std::string>{});
}

}  // namespace
}  // namespace lumo::battle
