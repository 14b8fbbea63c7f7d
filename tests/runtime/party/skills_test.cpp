/*
 * Builds binary name and skill tables in memory, reads them back through skills::panels, and
 * checks the rules that turn points into learned panels and abilities. The table test goes through
 * a TableStore, so its paths and row layouts are part of what is tested. The rule tests need no
 * files: they hand plain SkillPanel lists to tree_panels and Skills, where learned panels come
 * back as indices into the list.
 */
#include "runtime/party/skills.hpp"

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "formats/text.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/table_store.hpp"

namespace lumo::party {
namespace {

using test::CfgBinWriter;
using test::raw_float;
using test::raw_int;
using test::raw_str;
using test::TableStore;

class SkillTables : public ::testing::Test {
 protected:
  void SetUp() override { config::apply_language(config::Language::builtin(config::Lang::Fr)); }
};

// The game's bytes of a text.
std::string game(std::string_view text) {
  // Tree names are stored in the game's own encoding, so accented text is encoded here and must
  // come back from the loader as UTF-8.
  const auto bytes = formats::text::encode(text).value();
  return {bytes.begin(), bytes.end()};
}

SkillPanel panel(std::uint8_t tree, std::uint32_t points, std::uint32_t ability = 0) {
  SkillPanel p;
  p.tree = tree;
  p.points = points;
  p.ability = ability;
  return p;
}

// values: id, tree, points, ability, kind, bonus, field action, 7, 8.
std::vector<test::RawValue> row(std::uint32_t id, std::uint32_t tree, std::uint32_t points, std::uint32_t kind,
                                std::int32_t bonus) {
  // The ability is the id plus 1000, so row 1 must give 1001. The cast keeps the bits of a
  // negative bonus, which lets -3 come back as -3.
  return {raw_int(id),        raw_int(tree), raw_int(points),
          raw_int(id + 1000), raw_int(kind), raw_int(static_cast<std::uint32_t>(bonus)),
          raw_int(0),         raw_int(0),    raw_int(0)};
}

TEST_F(SkillTables, PanelsAreNamedFromBothNameTables) {
  CfgBinWriter names;
  names.entry(102, {raw_int(1), raw_str(names.string("Force")), raw_int(0), raw_int(0), raw_int(0), raw_int(0)});
  // A last value of 1 asks for the tree's name after this text; with 0, as for "Force", the text
  // stands alone.
  names.entry(102, {raw_int(2), raw_str(names.string("Art de ")), raw_int(0), raw_int(0), raw_int(0), raw_int(1)});
  names.entry(102, {raw_int(3), raw_str(names.string("Seul ")), raw_int(0), raw_int(0), raw_int(0), raw_int(1)});
  names.entry(103, {raw_int(4), raw_str(names.string("ignored")), raw_int(0), raw_int(0), raw_int(0), raw_int(0)});
  CfgBinWriter trees;
  // The key is the tree number plus 100, so 103 serves tree 3. Of two entries with the same key
  // the later wins.
  trees.entry(7, {raw_int(103), raw_str(trees.string(game("l'épée")))});
  trees.entry(7, {raw_int(103), raw_str(trees.string(game("l'épée longue")))});
  CfgBinWriter table;
  table.entry(102, row(1, 3, 10, 2, 5));
  // A kind this large comes out as bonus_kind 18, while kind_stored keeps the raw value.
  table.entry(102, row(2, 3, 20, 0xFFFFFFFF, -3));
  table.entry(102, row(3, 4, 0, 40, 1));
  // Neither this row, with entry id 101, nor the next, with just two values, becomes a panel: six
  // rows give four.
  table.entry(101, row(9, 3, 0, 0, 0));
  table.entry(102, {raw_int(4), raw_int(4)});
  auto floats = row(4, 4, 5, 7, 0);
  // Wrong value types do not drop a row: 7.9 is cut to 7 points, a NaN bonus becomes 0, and so
  // does an ability given as text.
  floats[2] = raw_float(7.9F);
  floats[5] = raw_float(std::numeric_limits<float>::quiet_NaN());
  floats[3] = raw_str(table.string("text"));
  table.entry(102, floats);
  const TableStore store({{"data/prm/sklname.gp2/sklname_fr.bin", names.build()},
                          {"data/prm/str_gskl.gp2/str_gskl_fr.bin", trees.build()},
                          {"data/prm/skilltable.bin", table.build()}});
  const auto panels = skills::panels(store.assets());
  ASSERT_EQ(panels.size(), 4U);
  EXPECT_EQ(panels[0].name, "Force");
  EXPECT_EQ(panels[1].name, "Art de l'épée longue");
  EXPECT_EQ(panels[2].name, "Seul ");  // no tree name 104
  EXPECT_EQ(panels[3].name, "");
  EXPECT_EQ(panels[1].bonus_kind, 18U);
  EXPECT_EQ(panels[1].kind_stored, 0xFFFFFFFFU);
  EXPECT_EQ(panels[1].bonus, -3);
  EXPECT_EQ(panels[0].ability, 1001U);
  EXPECT_EQ(panels[3].points, 7U);
  EXPECT_EQ(panels[3].bonus, 0);
  EXPECT_EQ(panels[3].ability, 0U);

  // Without the name tables the panels still load, with empty names; without the skill table there
  // are none.
  const TableStore only_table({{"data/prm/skilltable.bin", table.build()}});
  const auto unnamed = skills::panels(only_table.assets());
  ASSERT_EQ(unnamed.size(), 4U);
  EXPECT_EQ(unnamed[1].name, "");
  EXPECT_EQ(unnamed[1].points, 20U);
  const TableStore none({});
  EXPECT_TRUE(skills::panels(none.assets()).empty());
}

// The learning rule stops at the first panel needing more than the points
// placed, so panels out of order in a tree stay locked: [20, 5] at 10 learns
// none, though 5 points would do for the second.
TEST(Skills, LearningStopsAtTheFirstPanelNeedingMore) {
  const std::vector<SkillPanel> list{panel(1, 20), panel(2, 0), panel(1, 5), panel(3, 10), panel(3, 10), panel(3, 30)};
  using V = std::vector<std::size_t>;
  struct Case {
    std::uint8_t tree;
    std::uint32_t points;
    V learned;
  };
  // A panel needing exactly the points placed is learned and ends the walk: in tree 3, 10 points
  // give panel 3 but not its equal at 4, and 11 give both.
  const Case cases[] = {
      {1, 10, {}},     {1, 20, {0}},       {1, 100, {0, 2}},    {3, 10, {3}}, {3, 9, {}},
      {3, 11, {3, 4}}, {3, 30, {3, 4, 5}}, {3, 200, {3, 4, 5}}, {2, 0, {1}},  {0, 50, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tree_panels(list, c.tree, c.points), c.learned) << int{c.tree} << " " << c.points;
  // The index into trees is the tree number itself. Tree 0 has no panels, so its 200 points add
  // nothing, and tree 2 yields its free panel with no points placed. Results go tree by tree,
  // which puts index 2 before 1.
  Skills s;
  s.trees[0] = 200;
  s.trees[1] = 100;
  s.trees[3] = 10;
  EXPECT_EQ(s.panels(list), (V{0, 2, 1, 3}));
}

TEST(Skills, AbilitiesDropOnlyAdjacentRepeats) {
  // Trees 1 and 2 give 7 next to each other (the panel without an ability
  // between them does not count); tree 4 gives it again after tree 3's 8.
  const std::vector<SkillPanel> list{panel(1, 0, 7), panel(1, 1, 0), panel(2, 0, 7), panel(3, 0, 8), panel(4, 0, 7)};
  Skills s;
  s.trees = {0, 1, 0, 0, 0};
  EXPECT_EQ(s.abilities(list), (std::vector<std::uint32_t>{7, 8, 7}));
}

TEST(Skills, EarningSaturatesAtTheCap) {
  struct Case {
    std::uint32_t pool, n, after, gain;
  };
  // The first case would wrap to 99 in 32 bits; it must stop at 2600 instead. A pool already above
  // the cap is brought down to it with a gain of 0, even when nothing is earned.
  const Case cases[] = {
      {100, 4294967295U, 2600, 2500}, {3000, 0, 2600, 0}, {0, 10, 10, 10}, {2599, 5, 2600, 1},
      {4294967295U, 1, 2600, 0},
  };
  for (const Case& c : cases) {
    Skills s;
    s.pool = c.pool;
    EXPECT_EQ(s.earn(c.n), c.gain) << c.pool << " + " << c.n;
    EXPECT_EQ(s.pool, c.after);
  }
}

}  // namespace
}  // namespace lumo::party
