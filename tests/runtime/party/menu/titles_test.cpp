// Titles: the table of names, the host that answers the title scripts, a
// script run on the machine, and the awards with their news lines.
#include "runtime/party/menu/titles.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "config/language.hpp"
#include "support/asset_tree.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/sb2_writer.hpp"
#include "support/temp_dir.hpp"

namespace lumo::party {
namespace {

namespace sb2 = formats::sb2;
using test::raw_int;
using test::raw_str;

using Files = std::map<std::string, std::vector<std::uint8_t>>;

// Holds the temporary directory in which the asset trees are built. The French language is applied
// before each test, in keeping with the `_fr` files that `title_files` supplies.
class TitlesTest : public ::testing::Test {
 protected:
  void SetUp() override { config::apply_language(config::Language::builtin(config::Lang::Fr)); }

  // A tree of its own for each call.
  Assets assets(const Files& files) {
    // The counter gives each tree its own root, so a test can load a full tree and then an empty
    // one without the second seeing the files of the first.
    const auto root = dir_ / fmt::format("assets{}", trees_++);
    test::write_assets(root, test::AssetMode::Folder, files);
    auto opened = Assets::open_root(root, dir_ / "mods");
    EXPECT_TRUE(opened) << opened.error().to_string();
    return std::move(*opened);
  }
  // Title 2 is entered twice to show which entry wins, and its first entry has a plain 0 where the
  // second string would be. The last entry has tag 104 instead of 103 and must not become a title.
  static std::vector<std::uint8_t> names() {
    test::CfgBinWriter w;
    w.entry(103, {raw_int(1), raw_str(w.string("Brave")), raw_str(w.string("Brave"))});
    w.entry(103, {raw_int(2), raw_str(w.string("Roi")), raw_int(0)});
    w.entry(103, {raw_int(2), raw_str(w.string("Grand roi")), raw_str(w.string("Grande reine"))});
    w.entry(103, {raw_int(4), raw_str(w.string("Sage")), raw_str(w.string("Sage"))});
    w.entry(104, {raw_int(9), raw_str(w.string("ignoré")), raw_str(w.string("ignoré"))});
    return w.build();
  }
  static std::vector<std::uint8_t> data() {
    test::CfgBinWriter w;
    // Title 1 exists only for a male hero; 3 is not in the names.
    w.entry(103, {raw_int(1), raw_int(1), raw_int(0), raw_int(0), raw_int(0), raw_str(w.string("Pour <ADDRESSEE>."))});
    w.entry(103, {raw_int(3), raw_int(1), raw_int(1), raw_int(0), raw_int(0), raw_str(w.string("Absent"))});
    return w.build();
  }
  static Files title_files() {
    return {{"data/bin/ttlname.gp2/ttlname_fr.bin", names()}, {"data/bin/ttldata.gp2/ttldata_fr.bin", data()}};
  }

  test::TempDir dir_;
  int trees_ = 0;
};

TEST_F(TitlesTest, TheTableOfNamesChangedByTheDataTable) {
  const TitleTable t = load_titles(assets(title_files()));
  // Titles 1, 2 and 4 remain: the two entries for 2 count once, 9 has the wrong tag, and 3 is
  // found in the data table alone.
  ASSERT_EQ(t.size(), 3U);
  // The names give "Brave" for both forms, but the data entry has 1 then 0 after the number, which
  // keeps the male form and blanks the female one.
  EXPECT_EQ(t.at(1), (Title{"Brave", "", "Pour <ADDRESSEE>."}));
  EXPECT_EQ(t.at(2), (Title{"Grand roi", "Grande reine", ""})) << "a later entry replaces an earlier one";
  EXPECT_EQ(t.at(4).male, "Sage");
  EXPECT_FALSE(t.contains(3)) << "the data table adds no title";
  EXPECT_EQ(title_description(t.at(1)), "Pour <HERO>.");
  // A missing pair of files gives an empty table, not a failure.
  EXPECT_TRUE(load_titles(assets({})).empty());

  Accolades a;
  a.earned = {4, 1, 2, 3};
  const std::optional<TitleTable> loaded = t;
  using List = std::vector<std::pair<std::uint16_t, std::string>>;
  // Title 3 is earned but has no entry in the table, so it is left out. Title 1 also drops out of
  // the female list below, because its female form is blank.
  EXPECT_EQ(wearable_titles(a, loaded, false), (List{{1, "Brave"}, {2, "Grand roi"}, {4, "Sage"}}));
  EXPECT_EQ(wearable_titles(a, loaded, true), (List{{2, "Grande reine"}, {4, "Sage"}}));
  EXPECT_TRUE(wearable_titles(a, std::nullopt, false).empty()) << "nothing before the table is loaded";
}

TEST(TitleHost, AnswersTheScriptsFunctions) {
  TitleFacts f;
  f.worn = {42, 7};
  // The six values all differ, so the answer of function 105 shows which one was read: selector 0
  // gives 5, 7 gives 1 and 5 gives 6.
  f.stats = {1, 2, 3, 4, 5, 6};
  f.trees[3] = 40;
  f.attitudes = 3;
  f.recipes = 448;
  f.monsters = {12};
  f.vocation = 4;
  f.level = 17;
  Accolades a;
  a.earned = {5};
  a.first_clear = FirstClear{};
  a.first_clear->hours = 7;
  a.first_clear->minutes = 30;
  a.first_clear->gold = 99;
  const sb2::Value r0 = sb2::Value::Ref(sb2::SCOPE_LOCAL, 0);
  const sb2::Value r1 = sb2::Value::Ref(sb2::SCOPE_LOCAL, 1);
  const auto i = [](std::int32_t v) { return sb2::Value::Int(v); };
  // Each row is one call: the function number, its arguments, and both locals afterwards. The
  // references among the arguments are the places for the answers. For 103 the pairs start after
  // the first argument: 1, 3, 42, 5 holds the pair (3, 42), whose 42 is worn, and leaves 5 alone,
  // while 1, 42, 3 holds (42, 3), whose 3 is not worn.
  const struct {
    std::int32_t function;
    std::vector<sb2::Value> args;
    std::array<std::int32_t, 2> locals;  // after the call, from -1, -1
  } rows[] = {
      {1, {i(5), r0}, {1, -1}},                       // held
      {1, {i(6), r0}, {0, -1}},                       // not held
      {101, {r0, r1}, {4, 17}},                       // vocation and level
      {101, {r0}, {-1, -1}},                          // one place: nothing
      {103, {i(1), i(3), i(42), i(5), r0}, {1, -1}},  // the second of each pair is worn; a lone value is ignored
      {103, {i(1), i(42), i(3), r0}, {0, -1}},
      {105, {i(0), i(0), r0}, {5, -1}},
      {105, {i(0), i(7), r0}, {1, -1}},
      {105, {r0}, {5, -1}},
      {105, {i(0), i(5), r0}, {6, -1}},
      {106, {i(0), i(3), r0}, {40, -1}},
      {106, {i(0), i(27), r0}, {0, -1}},
      {113, {r0}, {100, -1}},
      {114, {r0}, {0, -1}},  // 1 × 100 / 307
      {119, {r0}, {16, -1}},
      {201, {r0}, {7, -1}},  // a single place takes the hours
      {201, {r0, r1}, {7, 30}},
      {202, {r0, r1}, {0, 0}},
      {215, {r0}, {99, -1}},
      {212, {r0}, {0, -1}},
      {251, {i(12), r0}, {1, -1}},
      {104, {r0}, {0, -1}},
      {118, {r0}, {0, -1}},
  };
  const sb2::Script script;
  for (const auto& row : rows) {
    TitleHost host(f, a);
    // Both locals start at -1 so that an answer of 0 can be told from a place that was not
    // written.
    std::array<sb2::Value, 2> locals{i(-1), i(-1)};
    sb2::Variables scene;
    sb2::Variables game;
    sb2::Vars vars{locals, scene, game};
    host.invoke(script, row.function, row.args, vars);
    EXPECT_EQ(locals[0], i(row.locals[0])) << row.function;
    EXPECT_EQ(locals[1], i(row.locals[1])) << row.function;
  }

  // Awards: once each, never one already earned, counted by function 112.
  TitleHost host(f, a);
  std::array<sb2::Value, 1> locals{};
  sb2::Variables scene;
  sb2::Variables game;
  sb2::Vars vars{locals, scene, game};
  // The second 8 is a repeat and 5 is already earned, so neither is listed. 0x10009 does not fit
  // sixteen bits and is kept as its low half, 9.
  for (const std::int32_t t : {8, 8, 5, 0x10009}) host.invoke(script, 0, std::vector{i(t)}, vars);
  // Function 50 awards too, and with no argument the title it awards is 0.
  host.invoke(script, 50, std::vector<sb2::Value>{}, vars);
  EXPECT_EQ(host.awarded(), (std::vector<std::uint16_t>{8, 9, 0}));
  host.invoke(script, 112, std::vector{r0}, vars);
  // One title earned before plus the three awarded in this run make 4.
  EXPECT_EQ(locals[0], i(4));
}

// Three ten-bit fields sit in each 32-bit half, with two bits left over, so the fourth field
// starts at bit 32 and not at bit 30. In two's complement 0x3FF reads as -1 and 0x200 as -512.
TEST(TitleHost, BonusesAreSignedTenBitFields) {
  const std::uint64_t field =
      std::uint64_t{5} | (std::uint64_t{0x3FF} << 10) | (std::uint64_t{0x200} << 20) | (std::uint64_t{1} << 32);
  EXPECT_EQ(item_bonuses(field), (std::array<std::int32_t, 6>{5, -1, -512, 1, 0, 0}));
}

TEST_F(TitlesTest, AScriptAwardsAcrossItsRunsAndTheRevocationsFollow) {
  test::Sb2Writer w;
  w.section(100, "judge");
  // Each award pushes the function number, then the title, and `engine(2)` passes both. Title 7 is
  // awarded twice, through functions 0 and 50, and 105 comes after the yield, so a run that
  // stopped at the first yield would miss it.
  w.function("judge")
      .push_int(0)
      .push_int(7)
      .engine(2)
      .push_int(50)
      .push_int(7)
      .engine(2)
      .yield()
      .push_int(0)
      .push_int(105)
      .engine(2)
      .ret();
  Files files = title_files();
  files["data/scenario/title_gyalel.stb"] = w.build();
  const Assets a = assets(files);
  Accolades acc;
  EXPECT_EQ(run_title_script(a, "title_gyalel", {}, acc), (std::vector<std::uint16_t>{7, 105}));
  EXPECT_TRUE(run_title_script(a, "title_btl", {}, acc).empty()) << "no script, no title";

  // Renewals: ten of vocation 5 (already awarded by the script), of 12 and
  // of 3 (earned already); nine of 6.
  const std::map<std::uint32_t, std::uint8_t> revocations{{3, 10}, {5, 10}, {6, 9}, {12, 12}, {13, 10}};
  acc.earned = {103};
  // The script's titles come first, then those for the revocations. Vocation 12 gives 110, so the
  // title number is not simply 100 plus the vocation. Vocation 6 is one short of ten, and 13 gives
  // nothing although it has ten.
  EXPECT_EQ(judge_titles(a, "title_gyalel", {}, acc, revocations), (std::vector<std::uint16_t>{7, 105, 110}));
  EXPECT_EQ(judge_titles(a, "title_skl", {}, acc, revocations), (std::vector<std::uint16_t>{}));
}

TEST_F(TitlesTest, AwardsGiveTheirNewsOnce) {
  const TitleTable t = load_titles(assets(title_files()));
  const std::map<std::uint32_t, std::string> news{
      {100, "<HERO> : <STR_3> !"}, {1000, "Premiers titres."}, {1001, "Titre de fin."}};
  Accolades a;
  const NewsWording wording{news, "Eda", false};
  const std::vector<std::uint16_t> list{1, 1, 3, 2};
  EXPECT_EQ(award_titles(a, t, wording, list),
            (std::vector<std::string>{"Eda : Brave !", "Eda : Grand roi !", "Premiers titres."}))
      << "title 3 has no name: earned without news";
  EXPECT_EQ(a.earned, (std::set<std::uint16_t>{1, 2, 3}));
  EXPECT_EQ(award_titles(a, t, {news, "Eda", true}, std::vector<std::uint16_t>{1, 4}),
            (std::vector<std::string>{"Eda : Sage !"}))
      << "no first line the second time, no line for a title earned already";
  EXPECT_TRUE(award_titles(a, t, wording, {}).empty());
}

TEST_F(TitlesTest, TheEndTitleIsJudgedOnce) {
  test::Sb2Writer w;
  w.section(100, "end");
  // The script awards 4 and then 2, so that the test can tell the first award from the rest.
  w.function("end").push_int(0).push_int(4).engine(2).push_int(0).push_int(2).engine(2).ret();
  Files files = title_files();
  files["data/scenario/title_clr.stb"] = w.build();
  const Assets as = assets(files);
  const TitleTable t = load_titles(as);
  const std::map<std::uint32_t, std::string> news{{100, "<STR_3>"}, {1000, "Premiers."}, {1001, "Fin."}};
  const NewsWording wording{news, "Eda", false};
  Accolades a;
  EXPECT_TRUE(judge_end_title(as, a, t, wording, {}, false, false).empty()) << "before the end";
  EXPECT_TRUE(judge_end_title(as, a, t, wording, {}, true, true).empty()) << "forbidden";
  // Neither refusal may mark the title as judged, or the valid call that follows would return
  // nothing.
  EXPECT_FALSE(a.end_title);
  EXPECT_EQ(judge_end_title(as, a, t, wording, {}, true, false), (std::vector<std::string>{"Sage", "Fin."}));
  EXPECT_EQ(a.end_title, 4);
  EXPECT_EQ(a.earned, (std::set<std::uint16_t>{4})) << "the first award alone";
  EXPECT_TRUE(judge_end_title(as, a, t, wording, {}, true, false).empty()) << "set once";
}

}  // namespace
}  // namespace lumo::party
