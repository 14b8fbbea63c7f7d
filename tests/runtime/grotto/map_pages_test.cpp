/*
 * Checks the names, cards, messages and detail lines shown for treasure maps, using small files
 * held in a map and the fixture's tables. Each test wraps its files in TestAssets; those about
 * titles and cards then call map_texts, whose result the title, card and detail calls take, while
 * the messages read the assets directly. The tables go in as a shared pointer that may be null,
 * and titles then fall back to a menu text. Expected strings depend on ids in page_files and in
 * full_tables, so a change to either has to be matched here.
 */
#include "runtime/grotto/map_pages.hpp"

#include <gtest/gtest.h>

#include "config/tr.hpp"
#include "runtime/gfx/test_assets.hpp"
#include "runtime/grotto/grotto_info.hpp"
#include "runtime/text/layout.hpp"
#include "support/battle_tables_writer.hpp"
#include "support/map_writer.hpp"
#include "support/tdata_writer.hpp"
#include "tables_fixture.hpp"

namespace lumo::grotto {
namespace {

using Files = std::map<std::string, std::vector<std::uint8_t>>;
// page_files writes the same texts for each of these, so no expected string depends on which
// language's file is read.
constexpr std::string_view kLangs[] = {"de", "en", "es", "fr", "it"};

// Entries keep the order of the list, and the lists below are not sorted by id (69, 74, 75, 5), so
// a lookup has to go by id and not by position.
std::vector<std::uint8_t> text_table(const std::vector<std::pair<std::uint32_t, std::string>>& texts) {
  std::vector<formats::Entry> entries;
  for (const auto& [id, text] : texts)
    entries.push_back(lumo::test::entry(1, {lumo::test::i(id), lumo::test::s(text)}));
  return lumo::test::table_bytes(entries);
}

// The menu texts and messages in every language, and level label "Nv".
Files page_files(bool with_label = true) {
  Files files;
  for (const std::string_view lang : kLangs) {
    files[fmt::format("data/bin/menu/tm_st.gp2/tm_st_{}.bin", lang)] =
        text_table({{69, "Carte<!>"}, {74, "Pi<'e>ce"}, {75, "Or"}, {5, "Etat"}});
    files[fmt::format("data/bin/menu/tm_12.gp2/tm_12_{}.bin", lang)] =
        text_table({{14, "Voici <tmap_sec1><str_5>."},
                    {7, "Jeter <NAME><tmap_sec2> ?<YESNO><YES>Oui, jeter<NO>Non"},
                    {8, "Garder <NAME> ?<YESNO>Bien<YES>."}});
    // Leaving this file out makes map_texts fall back to the translated "Niv. " as its level
    // label.
    if (with_label) {
      files[fmt::format("data/bin/strstd.gp2/strstd_{}.nat", lang)] = lumo::test::numbered_text_file({{1011, "Nv"}});
    }
  }
  return files;
}

// The kind stays at its default, 1, a grotto. Location 2 selects the second of the fixture's
// spots, "cd", which the card's picture path relies on.
TreasureMap grotto_map(std::uint16_t seed = 4660) {
  TreasureMap m;
  m.state = 2;
  m.quality = 30;
  m.seed = seed;
  m.location = 2;
  m.discoverer = "Ana";
  return m;
}

// For kind 2 the quality holds the legend's number: 5 finds the fixture's "Old Lair", 6 finds no
// legend. The seed serves as the fewest turns, so the tests pass turn counts through it.
TreasureMap legend_map(std::uint8_t level, std::uint16_t seed) {
  TreasureMap m;
  m.kind = 2;
  m.quality = 5;
  m.legend_level = level;
  m.seed = seed;
  return m;
}

TEST(MapPages, WithoutTablesEveryTitleIsTheMenuText) {
  const gfx::test_support::TestAssets store(page_files(false));
  const MapTexts texts = map_texts(store.assets, nullptr, "fr");
  EXPECT_FALSE(texts.tables);
  const std::string label(config::tr("Niv. "));
  EXPECT_EQ(texts.level_label, label);
  const std::string name = text::clean("Carte<!>");
  // Without tables even the legend, number 5 at level 7, gets text 69 and level 0: neither its own
  // menu text nor its stored level is used.
  for (const TreasureMap& m : {grotto_map(), legend_map(7, 3)}) {
    const MapTitle t = treasure_map_title(texts, m);
    EXPECT_EQ(t.name, name);
    EXPECT_EQ(t.level_text, label + "0");
    EXPECT_EQ(treasure_map_name(texts, m), name + " " + label + "0");
  }
  const MapCard card = treasure_map_card(store.assets, texts, grotto_map(), {});
  EXPECT_TRUE(card.treasures.empty());
  EXPECT_FALSE(card.picture);
}

TEST(MapPages, GrottoAndLegendTitles) {
  Tables t = test::full_tables();
  t.lang = "fr";
  Files files = page_files();
  ParamSet params;
  // Row k serves level k + 1. Level 0 counts as 1 and reads row 0, so loot row 1 and item 20;
  // level 120 is held to 99 and reads row 98, so loot row 10 and item 29.
  for (std::size_t k = 0; k < 99; ++k) params.rows[k].loot_row = k == 98 ? 10 : 1;
  files["data/tmap/param.pac/p_4.dat"] = lumo::test::write_params(params);
  const gfx::test_support::TestAssets store(files);
  const auto tables = std::make_shared<const Tables>(t);
  const MapTexts texts = map_texts(store.assets, tables, "fr");
  EXPECT_EQ(texts.level_label, "Nv");
  // The expected name and level come from grotto_info on the same tables, so this checks the
  // formatting and not the rolls behind it.
  const GrottoInfo info = grotto_info(t, grotto_map());
  const MapTitle g = treasure_map_title(texts, grotto_map());
  EXPECT_EQ(g, (MapTitle{info.name, fmt::format("Nv{}", info.level), info.level}));
  // A legend: its title, level 0 shown as 1, 120 shown as is with the treasures of level 99.
  EXPECT_EQ(treasure_map_title(texts, legend_map(0, 3)), (MapTitle{"Old Lair", "Nv1", 1}));
  EXPECT_EQ(treasure_map_title(texts, legend_map(120, 3)).level_text, "Nv120");
  const std::map<std::uint32_t, std::string> names{{20, "Epee"}, {29, "Casque<!>"}};
  // Won: a legendary win marks all its treasures taken.
  const auto won = [](TreasureMap m) {
    // Bit 0 stands for all of a legend's treasures, unlike a grotto's, which have a bit each from
    // bit 2 up.
    m.loot_taken = 1;
    return m;
  };
  EXPECT_TRUE(treasure_map_card(store.assets, texts, legend_map(0, 3), names).treasures.empty()) << "not yet won";
  const MapCard low = treasure_map_card(store.assets, texts, won(legend_map(0, 3)), names);
  // The fixture's row has three slots, two of them {0, 0}; the empty ones give no line.
  EXPECT_EQ(low.treasures, (std::vector<std::pair<std::string, std::string>>{{"Epee", "100"}}));
  const MapCard high = treasure_map_card(store.assets, texts, won(legend_map(120, 3)), names);
  EXPECT_EQ(high.treasures, (std::vector<std::pair<std::string, std::string>>{{text::clean("Casque<!>"), "100"}}));
  // An unknown legend takes its menu text, 69 + its number.
  TreasureMap unknown = legend_map(1, 3);
  // 69 + 6 is 75, the menu text "Or".
  unknown.quality = 6;
  EXPECT_EQ(treasure_map_title(texts, unknown).name, "Or");
}

TEST(MapPages, CardsTurnsAndTreasureNames) {
  Tables t = test::full_tables();
  // Both boss treasure keys, 300 and 301, get the same three slots, so the result is the same
  // whichever of them the map's seed leads to.
  t.boss_treasures = {{300, {{{1005, 40}, {999, 20}, {1014, 5}}}}, {301, {{{1005, 40}, {999, 20}, {1014, 5}}}}};
  const gfx::test_support::TestAssets store(page_files());
  const MapTexts texts = map_texts(store.assets, std::make_shared<const Tables>(t), "fr");
  const std::map<std::uint32_t, std::string> names{{999, "Herbe"}};
  // Only the boss's treasures taken are listed: slot k once bit 2 + k is set.
  TreasureMap map = grotto_map();
  EXPECT_TRUE(treasure_map_card(store.assets, texts, map, names).treasures.empty()) << "none taken yet";
  // Bit 3 is slot 1, since 2 + 1 = 3: item 999 at 20 %.
  map.loot_taken = 1U << 3U;
  EXPECT_EQ(treasure_map_card(store.assets, texts, map, names).treasures,
            (std::vector<std::pair<std::string, std::string>>{{"Herbe", "20"}}));
  map.loot_taken = 0b11100;
  const MapCard card = treasure_map_card(store.assets, texts, map, names);
  // Names come from the given list first. Item 1005 is not in it and shows menu text 74 instead;
  // 1014 ends up with an empty name but keeps its line and its 5 %.
  EXPECT_EQ(card.treasures,
            (std::vector<std::pair<std::string, std::string>>{{"Piéce", "40"}, {"Herbe", "20"}, {"", "5"}}));
  EXPECT_EQ(card.picture, "data/pack_crv/minimapt.gp2/cd.pac");
  EXPECT_FALSE(card.shows_turns);
  // The turns show from 1 to 999. Both neighbours, 0 and 1000, hide them, though the card still
  // carries the number.
  for (const auto& [seed, shows] :
       std::vector<std::pair<std::uint16_t, bool>>{{0, false}, {1, true}, {999, true}, {1000, false}}) {
    const MapCard c = treasure_map_card(store.assets, texts, legend_map(3, seed), names);
    EXPECT_EQ(c.shows_turns, shows) << seed;
    EXPECT_EQ(c.turns, seed);
  }
}

TEST(MapPages, Messages) {
  const gfx::test_support::TestAssets store(page_files());
  EXPECT_EQ(treasure_map_text(store.assets, 14, "Grotte Nv3", "Hero"),
            (std::pair<std::string, std::string>{"Voici Grotte Nv3.", ""}));
  // The text is cut at "<YESNO>": the question comes before it, the yes answer runs from there to
  // "<NO>". "<NAME>" takes the map's name here, not the hero's.
  EXPECT_EQ(treasure_map_text(store.assets, 7, "Grotte Nv3", "Hero"),
            (std::pair<std::string, std::string>{"Jeter Grotte Nv3 ?", "Oui, jeter"}));
  // "<YESNO>" without "<NO>" keeps all that follows.
  EXPECT_EQ(treasure_map_text(store.assets, 8, "X", "Hero").second, "Bien.");
  // An id the file lacks gives two empty strings, not an error.
  EXPECT_EQ(treasure_map_text(store.assets, 99, "X", "Hero"), (std::pair<std::string, std::string>{"", ""}));
}

TEST(MapPages, DetailsOfEachMap) {
  Tables t = test::full_tables();
  const gfx::test_support::TestAssets store(page_files());
  const MapTexts texts = map_texts(store.assets, std::make_shared<const Tables>(t), "fr");
  std::vector<TreasureMap> maps{grotto_map(), legend_map(2, 12)};
  maps[1].chosen = true;
  std::vector<MapEntry> out;
  treasure_map_details(store.assets, texts, {{10, "Herbe"}, {11, "Baie"}, {20, "Epee"}}, maps, "Hero", out);
  ASSERT_EQ(out.size(), 2U);
  const GrottoInfo info = grotto_info(t, maps[0]);
  const MapTitle title = treasure_map_title(texts, maps[0]);
  // The entry's title puts two spaces between name and level, while the message below uses the
  // single space of treasure_map_name.
  EXPECT_EQ(out[0].title, title.name + "  " + title.level_text);
  EXPECT_EQ(out[0].message_14, "Voici " + title.name + " " + title.level_text + ".");
  // Expected lines go through the same translation keys as the page, so they hold in whatever
  // language config::tr answers.
  const auto tr = [](std::string_view key, std::string_view name, const std::string& value) {
    return config::format_named(config::tr(key), {{name, value}});
  };
  std::vector<std::string> lines{title.level_text, tr("Étages : {floors}", "floors", fmt::format("{}", info.floors)),
                                 tr("Découverte : {name}", "name", "Ana"), tr("Conquête : {name}", "name", "")};
  // The heading belongs to the list: a card with no treasures has neither.
  if (!out[0].card.treasures.empty()) {
    lines.emplace_back(config::tr("Trésors récupérés :"));
    for (const auto& [name, percent] : out[0].card.treasures)
      lines.push_back("  " + name + "  " + tr("{percent} %", "percent", percent));
  }
  EXPECT_EQ(out[0].lines, lines);
  EXPECT_EQ(out[0].state, 2);
  EXPECT_FALSE(out[0].chosen);
  // The legend: no floors line, its fewest turns.
  EXPECT_TRUE(out[1].chosen);
  // Without the floors line the discovery moves up to index 1. The turns stand at index 3 and come
  // from the seed, 12.
  EXPECT_EQ(out[1].lines[1], tr("Découverte : {name}", "name", ""));
  EXPECT_EQ(out[1].lines[3], tr("Nb mini de tours : {turns}", "turns", "12"));
}

}  // namespace
}  // namespace lumo::grotto
