/*
 * Checks how a story stage is read from a text override, how the path of a scenario table is
 * built, and which line of such a table a character says. The selection tests build a table in
 * memory, parse it and hand it to `npc::line_in` with a stage, a talker, a label and the quest
 * states. The last two tests go through `npc::line` instead, which first finds the character's
 * table in the assets.
 */
#include "runtime/app/scenario.hpp"

#include <gtest/gtest.h>

#include "config/game_folder.hpp"
#include "support/asset_tree.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/sample_assets.hpp"
#include "support/sample_village.hpp"
#include "support/temp_dir.hpp"

namespace lumo::app {
namespace {

using test::raw_float;
using test::raw_int;
using test::raw_str;

// The first three numbers stand or fall together: one that is missing, malformed or too large for
// 32 bits turns the whole value into 1,1,1 with the flag off. The fourth is optional and touches
// only the flag, so `3,2,5,x` keeps 3,2,5. Spaces and a single plus sign are accepted, `+-2` is
// not.
TEST(StoryOverride, ReadsThreeOrFourNumbers) {
  const struct {
    const char* value;
    StoryStage stage;
  } cases[] = {
      {nullptr, {1, 1, 1, false}},   {"3,2,5", {3, 2, 5, false}},    {" 3 , +2 ,5,1", {3, 2, 5, true}},
      {"3,2,5,0", {3, 2, 5, false}}, {"-3,2,5", {-3, 2, 5, false}},  {"3,2", {1, 1, 1, false}},
      {"3,x,5", {1, 1, 1, false}},   {"3,2,5,x", {3, 2, 5, false}},  {"3,2,99999999999", {1, 1, 1, false}},
      {"3,+-2,5", {1, 1, 1, false}}, {"\xff,2,5", {1, 1, 1, false}}, {"", {1, 1, 1, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(story_override_of(c.value), c.stage) << (c.value ? c.value : "(absent)");
}

// Majors up to 1 share A, then 2 and 3 follow the alphabet; 11 and 12 take S and T, and 13 comes
// back to K, the eleventh letter. 500 gets the same Q as 19.
TEST(ScenarioTables, LetterAndPath) {
  for (const auto& [major, letter] : std::vector<std::pair<std::int32_t, char>>{
           {-5, 'A'}, {0, 'A'}, {1, 'A'}, {2, 'B'}, {3, 'C'}, {11, 'S'}, {12, 'T'}, {13, 'K'}, {19, 'Q'}, {500, 'Q'}})
    EXPECT_EQ(npc::table_letter(major), letter) << major;
  // The character number is padded to three digits but not cut: 7 gives 007 and 1234 stays whole.
  // `<LG>` is left in the path for the asset store to replace.
  EXPECT_EQ(npc::table_path("t01", 3, 7), "data/scenario/t01C0.gp2/007_<LG>.bin");
  EXPECT_EQ(npc::table_path("t01", 3, 1234), "data/scenario/t01C0.gp2/1234_<LG>.bin");
}

// A table of stage lines (id 1) numbered by `lines`, each open at every stage
// and saying its own number.
formats::CfgBin stage_lines(std::initializer_list<std::int32_t> lines) {
  // The first value is -1 when read as signed, which lifts the stage condition, so the line number
  // alone decides whether an entry fits.
  test::CfgBinWriter w;
  for (const std::int32_t n : lines)
    w.entry(1, {raw_int(0xFFFFFFFF), raw_int(0), raw_int(static_cast<std::uint32_t>(n)),
                raw_str(w.string(std::to_string(n)))});
  return *formats::CfgBin::parse(w.build());
}

TEST(NpcLine, LineNumbersWithinTheBlockOfTheLabel) {
  const StoryStage story{3, 2, 6, false};
  const struct {
    std::int32_t n;
    npc::Talker who;
    std::int32_t label;
    bool fits;
  } cases[] = {
      {165, {0, 5, 0}, 163, true},   {165, {0, 4, 0}, 163, false},    // talks in the area ≥ 5
      {181, {0, 0, 5}, 163, true},   {181, {0, 15, 4}, 163, false},   // 181 mod 80 = 21: talks on the map ≥ 5
      {177, {0, 0, 1}, 163, true},                                    // 177 mod 80 = 17: ≥ 1
      {195, {0, 0, 0}, 195, true},   {195, {0, 15, 15}, 163, false},  // only for its own label
      {230, {0, 0, 0}, 163, true},                                    // 230 mod 80 = 70: step ≥ 6
      {231, {0, 0, 0}, 163, false},                                   // step ≥ 7
      {80, {0, 15, 15}, 163, false},                                  // block 1
      {-5, {0, 15, 15}, 5, false},   {-80, {0, 15, 15}, -80, false},  // negative lines never fit
  };
  for (const auto& c : cases) {
    // Integer division gives -5 / 80 = 0, the block of label 5, so the block alone would not keep
    // a negative line out.
    const auto said = npc::line_in(stage_lines({c.n}), story, c.who, c.label, {});
    EXPECT_EQ(said.has_value(), c.fits) << c.n << " for " << c.label;
  }
}

TEST(NpcLine, StageQuestAndNightEntries) {
  test::CfgBinWriter w;
  const auto text = [&w](const char* t) { return raw_str(w.string(t)); };
  w.entry(1, {raw_int(2), raw_int(4), raw_int(0), text("de 2 a 4")});
  w.entry(1, {raw_int(5), raw_int(9), raw_int(0), text("de 5 a 9")});
  // With five values the third marks the night and the line number moves to fourth place. Read as
  // a line number, the 1 would need a talk in the area, and `who` has had none.
  w.entry(1, {raw_int(0xFFFFFFFF), raw_int(0), raw_int(1), raw_int(0), text("la nuit")});
  w.entry(1, {raw_int(0), raw_int(99), raw_int(0), raw_int(0), raw_int(7)});  // no text: skipped
  w.entry(3, {raw_int(0xFFFFFFFF), raw_int(0), raw_int(0), text("autre id")});
  // This entry and the one above are open at any stage and come last, so either would win in the
  // checks below if it were accepted.
  w.entry(1, {raw_int(0xFFFFFFFF), raw_int(0), text("trois valeurs")});
  const auto stages = *formats::CfgBin::parse(w.build());
  const npc::Talker who{7, 0, 0};
  EXPECT_EQ(npc::line_in(stages, {1, 3, 1, false}, who, 0, {}), "de 2 a 4");
  // The end of a range is included: 9 still fits 5 to 9.
  EXPECT_EQ(npc::line_in(stages, {1, 9, 1, false}, who, 0, {}), "de 5 a 9");
  EXPECT_EQ(npc::line_in(stages, {1, 1, 1, false}, who, 0, {}), std::nullopt);
  EXPECT_EQ(npc::line_in(stages, {1, 3, 1, true}, who, 0, {}), "la nuit");  // the last one wins

  // Quest entries beat stage entries; each test code reads its bits of the state.
  const struct {
    std::int32_t code;
    std::uint8_t state;
    bool passes;
  } tests[] = {{-1, 0, true}, {-1, 4, true}, {-1, 1, false}, {0, 2, true}, {0, 3, false}, {1, 4, true},  {1, 3, false},
               {2, 3, true},  {2, 1, false}, {3, 1, true},   {3, 5, true}, {7, 8, true},  {7, 7, false}, {-2, 8, true}};
  for (const auto& t : tests) {
    // Each table also holds a stage entry that fits any stage, so a refused quest entry shows as
    // "etape" rather than as no line. For code 7, state 8 has bit 3 set and passes; state 7 has
    // just the three lower bits and does not.
    test::CfgBinWriter q;
    q.entry(1, {raw_int(0xFFFFFFFF), raw_int(0), raw_int(0), raw_str(q.string("etape"))});
    q.entry(2, {raw_int(40), raw_int(static_cast<std::uint32_t>(t.code)), raw_int(0), raw_str(q.string("quete"))});
    const auto table = *formats::CfgBin::parse(q.build());
    EXPECT_EQ(npc::line_in(table, {}, who, 0, {{40, t.state}}), t.passes ? "quete" : "etape")
        << t.code << " " << int{t.state};
  }
  // An absent quest reads as state 0.
  test::CfgBinWriter absent;
  absent.entry(2, {raw_int(41), raw_int(0xFFFFFFFF), raw_int(0), raw_str(absent.string("libre"))});
  EXPECT_EQ(npc::line_in(*formats::CfgBin::parse(absent.build()), {}, who, 0, {{40, 3}}), "libre");
}

TEST(NpcLine, FloatAndTextNumbers) {
  test::CfgBinWriter w;
  // Stage range 1.9..3.7 reads 1..3; a NaN line number reads 0; a text number reads 0.
  w.entry(1, {raw_float(1.9F), raw_float(3.7F), raw_float(NAN), raw_str(w.string("flottants"))});
  // The range runs from 0 to the largest integer, so it covers both stages below; what keeps the
  // entry out is its line number, which saturates to a negative value.
  w.entry(1, {raw_str(w.string("x")), raw_float(1e30F), raw_float(-1e30F), raw_str(w.string("saturé"))});
  const auto table = *formats::CfgBin::parse(w.build());
  EXPECT_EQ(npc::line_in(table, {1, 3, 1, false}, {}, 0, {}), "flottants");
  EXPECT_EQ(npc::line_in(table, {1, 0, 1, false}, {}, 0, {}), std::nullopt);
}

TEST(NpcLine, ReadsTheTableOfTheCharacterThroughTheAssets) {
  config::test::GameFolder g;
  g.lumo_lang("fr");
  test::CfgBinWriter w;
  w.entry(1, {raw_int(0xFFFFFFFF), raw_int(0), raw_int(3), raw_str(w.string("Bonjour <'e>tranger"))});
  test::write_assets(
      g.path() / "assets", test::AssetMode::Folder,
      {{"data/scenario/t01C0.gp2/007_fr.bin", w.build()}, {"data/scenario/t01C0.gp2/008_fr.bin", {1, 2, 3}}});
  const auto assets = Assets::open_root(g.path() / "assets", g.path() / "mods");
  ASSERT_TRUE(assets);
  const StoryStage story{3, 1, 1, false};
  EXPECT_EQ(npc::line(*assets, "t01", story, {7, 3, 0}, 0, {}), "Bonjour étranger");
  EXPECT_EQ(npc::line(*assets, "t01", story, {7, 2, 0}, 0, {}), std::nullopt);
  EXPECT_EQ(npc::line(*assets, "t01", story, {8, 15, 15}, 0, {}), std::nullopt);             // not a table
  EXPECT_EQ(npc::line(*assets, "t01", {4, 1, 1, false}, {7, 15, 15}, 0, {}), std::nullopt);  // letter D
}

// The sample's old man: his map's line the first time, then, his map
// given, a farewell; in any story stage.
TEST(NpcLine, TheSamplesOldManChangesHisLineOnceHeHasTalked) {
  test::TempDir dir;
  const auto assets = test::extract_sample(dir.path());
  ASSERT_TRUE(assets) << assets.error().to_string();
  const auto id = static_cast<std::uint32_t>(test::SAMPLE_MAP_GIVER);
  // Two unlike stages, the second with the flag on, show that the talk counts alone change his
  // line.
  for (const StoryStage story : {StoryStage{}, StoryStage{1, 3, 2, true}}) {
    const auto first = npc::line(*assets, "M01", story, {id, 0, 0}, 0, {});
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->starts_with("I found this old map.")) << *first;
    EXPECT_EQ(npc::line(*assets, "M01", story, {id, 1, 1}, 0, {}), "This map will take you far. Safe travels!");
  }
}

}  // namespace
}  // namespace lumo::app
