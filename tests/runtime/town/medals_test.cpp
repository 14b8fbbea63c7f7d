/*
 * Plays medal visits as strings of key presses and compares the pages, effects, closing and
 * running totals that come out. The fixture supplies French texts, numbered lines and item
 * records; test::drive feeds one key per frame to Medals::update and notes a page when no menu is
 * open. Medals keeps its own given and held counts and reports the matching HandIn and Give as
 * effects.
 */
#include "runtime/town/medals.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "runtime/town/script.hpp"
#include "support/fake_party_tables.hpp"

namespace lumo::town::medals {
namespace {

class MedalsTest : public ::testing::Test {
 protected:
  // The prize ids get a record of category 8 before a visit opens, because the exchange rows show
  // a name for the item, such as item 18023.
  void SetUp() override {
    config::apply_language(config::Language::builtin(config::Lang::Fr));
    for (const Prize& p : REWARDS) tables.add(p.item, 8);
    for (const Prize& p : EXCHANGE) tables.add(p.item, 8);
  }

  // Lines that show the values they are given.
  static TextMap lines() {
    TextMap m = test::numbered(0, 160);
    m[21] = "L21 <VAL_1>/<VAL_2>";
    m[32] = "L32 <VAL_1>/<VAL_2>";
    m[51] = "L51 <VAL_3>";
    m[130] = "L130<YESNO>jamais";
    return m;
  }

  lumo::test::FakePartyTables tables;
};

using K = Effect::Kind;

TEST_F(MedalsTest, Thresholds) {
  const std::pair<std::uint32_t, std::optional<std::uint32_t>> rows[] = {
      {0, 4}, {3, 4}, {4, 8}, {79, 80}, {80, std::nullopt}, {500, std::nullopt}};
  // The threshold returned lies strictly above the medals given: 3 still leads to 4, but 4 leads
  // to 8. From 80 on there is no next reward.
  for (const auto& [given, threshold] : rows) {
    const auto p = next_reward(given);
    EXPECT_EQ(p ? std::optional(p->medals) : std::nullopt, threshold) << given;
  }
}

TEST_F(MedalsTest, Runs) {
  struct Row {
    const char* name;
    std::uint32_t given, held;
    std::string script;
    std::vector<std::string> pages;
    std::vector<Effect> effects;
    bool closed;
    std::uint32_t given_after;
  };
  // From 0 given and 10 held, 4 medals reach the first reward and 4 more the second; the last 2 go
  // in without a reward, and L51 names 13 as the next threshold. At 80 the exchange list takes
  // over, and its price joins the count as well: 80 given and an article at 10 make 90.
  const std::vector<Row> rows{
      {"first visit with 10",
       0,
       10,
       std::string(20, 'y'),
       {"L10", "L11", "L20", "L21 4/6", "L40", "L41", "L32 8/2", "L40", "L41", "L32 10/0", "L51 13"},
       {{K::HandIn, 4}, {K::Give, 22042}, {K::HandIn, 4}, {K::Give, 12415}, {K::HandIn, 2}},
       true,
       10},
      {"79 and 3",
       79,
       3,
       std::string(12, 'y'),
       {"L30", "L31", "L32 80/2", "L40", "L41", "L60", "L61", "L62", "L63"},
       {{K::HandIn, 1}, {K::Give, 13310}},
       true,
       80},
      {"80 and none", 80, 0, "yyy", {"L110", "L151"}, {}, true, 80},
      {"some and none", 5, 0, "yyyy", {"L30", "L50", "L51 8"}, {}, true, 5},
      {"too dear", 80, 2, "yyy", {"L110", "L120", "L132"}, {}, false, 80},
      {"exchange",
       80,
       20,
       "yydddyyyyy",
       {"L110", "L120", "L130", "L140", "L141"},
       {{K::HandIn, 10}, {K::Give, 22107}},
       false,
       90},
      {"exchange declined", 80, 20, "yyyyny", {"L110", "L120", "L130", "L131"}, {}, false, 80},
      {"cancel in the list", 80, 20, "yycyyy", {"L110", "L120", "L150", "L151"}, {}, true, 80},
  };
  for (const Row& r : rows) {
    Medals m = Medals::open(lines(), tables, "Eda", true, r.given, r.held);
    // A frame lasts one second here, long enough to write a page whole, so one press turns one
    // page. Keys left over after the visit closes are not played.
    const auto t =
        test::drive<Effect>(m, r.script, [&](const input::Input& in) { return m.update(in, 1, "Eda", nullptr); });
    EXPECT_EQ(t.pages, r.pages) << r.name;
    EXPECT_EQ(t.effects, r.effects) << r.name;
    EXPECT_EQ(t.closed, r.closed) << r.name;
    EXPECT_EQ(m.given(), r.given_after) << r.name;
  }
}

TEST_F(MedalsTest, ExchangeListRows) {
  // Two confirms pass L110 and L120 and open the list. With 4 medals held, the article at 3 can be
  // chosen while the last row cannot.
  Medals m = Medals::open(lines(), tables, "Eda", true, 80, 4);
  (void)m.update(test::key('y'), 1, "Eda", nullptr);
  (void)m.update(test::key('y'), 1, "Eda", nullptr);
  ASSERT_TRUE(m.menu);
  ASSERT_EQ(m.menu->rows.size(), 7U);
  EXPECT_EQ(m.menu->rows[0], (std::pair<std::string, bool>{"item 18023  3", true}));
  EXPECT_EQ(m.menu->rows[6], (std::pair<std::string, bool>{"L100", false}));
}

TEST_F(MedalsTest, NoMedalIsTakenForARewardThatDoesNotFit) {
  // The first reward does not fit: the medals stop one short of its threshold.
  const Room no_first = [](std::uint32_t item) { return item == 22042 ? 0U : 99U; };
  // With the first threshold at 4, 3 of the 10 medals go in and 7 stay, so the reward is still
  // ahead on a later visit.
  Medals m = Medals::open(lines(), tables, "Eda", true, 0, 10);
  const auto t = test::drive<Effect>(m, std::string(12, 'y'),
                                     [&](const input::Input& in) { return m.update(in, 1, "Eda", no_first); });
  EXPECT_EQ(t.effects, (std::vector<Effect>{{K::HandIn, 3}}));
  EXPECT_EQ(m.given(), 3U);
  EXPECT_EQ(m.held(), 7U);
  EXPECT_TRUE(t.closed);
  ASSERT_EQ(t.pages.size(), 5U);
  EXPECT_EQ(t.pages[3], "L21 3/7");
  EXPECT_NE(t.pages[4].find("sac est plein"), std::string::npos);

  // An article that does not fit is refused before any medal is taken.
  const Room none = [](std::uint32_t) { return 0U; };
  Medals ex = Medals::open(lines(), tables, "Eda", true, 80, 20);
  // When there is room, five confirms reach the answer to the exchange question, so an empty
  // effect list here means the article was refused.
  const auto e =
      test::drive<Effect>(ex, "yyyyy", [&](const input::Input& in) { return ex.update(in, 1, "Eda", none); });
  EXPECT_TRUE(e.effects.empty());
  EXPECT_EQ(ex.held(), 20U);
}

}  // namespace
}  // namespace lumo::town::medals
