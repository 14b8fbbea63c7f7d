/*
 * Plays visits to the church by feeding key presses to Church::update() and checking the pages,
 * menus and effects that come back. A visit starts with open(); each update() then takes the
 * input, a time step, the party and the gold, and returns whether the visit goes on plus an
 * optional effect. Effects are requests to the caller, and these tests collect them without
 * applying them, so party and gold stay as given.
 */
#include "runtime/town/church.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "runtime/town/script.hpp"

namespace lumo::town::church {
namespace {

using test::ok;
using test::shown;

class ChurchTest : public ::testing::Test {
 protected:
  void SetUp() override { config::apply_language(config::Language::builtin(config::Lang::Fr)); }
};

TextMap church_lines() {
  TextMap m = test::numbered(0, 5);
  for (const std::uint32_t n : {1000U, 1001U, 1010U, 1011U, 1012U, 1013U, 1014U, 1020U, 1021U, 1022U, 1030U, 1031U,
                                1032U, 1040U, 1041U, 1042U, 1050U, 1051U, 1052U, 1061U, 1062U, 1063U, 1070U, 1090U}) {
    // Each text names its own line number, so a test can tell which page is up from the text
    // alone.
    m[n] = "L" + std::to_string(n);
  }
  return m;
}

// Presses Confirm until the service shows its menu or question, at most 20 frames.
template <typename Update>
std::vector<Effect> until_choice(Church& c, Update&& update) {
  std::vector<Effect> effects;
  for (int i = 0; i < 20 && !c.menu && !c.yes_no; ++i) {
    auto [open, e] = update(ok());
    // The effect is kept before the loop looks at whether the visit ended, as both can arrive in
    // one frame.
    if (e) effects.push_back(*e);
    if (!open) break;
  }
  return effects;
}

// The defaults describe a healthy man, so a call names just what differs from that.
Soul soul(std::string name, std::uint32_t level, std::optional<std::uint32_t> to_next, bool masculine = true,
          bool dead = false, bool poisoned = false, bool cursed = false) {
  Soul s;
  s.name = std::move(name);
  s.masculine = masculine;
  s.level = level;
  s.to_next = to_next;
  s.dead = dead;
  s.poisoned = poisoned;
  s.cursed = cursed;
  return s;
}

TEST_F(ChurchTest, Prices) {
  // The first five raise prices equal half the squared level plus 10, cut to a multiple of ten:
  // level 7 gives 34.5 and costs 30. Their bless prices are 30 times the level. At the largest
  // level both prices stop at the 32-bit limit instead of wrapping.
  const struct {
    std::uint32_t level, raise, bless;
  } rows[] = {{1, 10, 30},      {7, 30, 210},     {10, 60, 300},
              {50, 1260, 1500}, {99, 4910, 2970}, {4294967295U, 4294967295U, 4294967295U}};
  for (const auto& r : rows) {
    EXPECT_EQ(raise_price(r.level), r.raise) << r.level;
    EXPECT_EQ(bless_price(r.level), r.bless) << r.level;
    EXPECT_EQ(cure_price(r.level), 5U);
  }
}

TEST_F(ChurchTest, ServicesAreTheLinesThatSaySomething) {
  TextMap lines = church_lines();
  lines[1] = "  <c1> \u3000";
  lines.erase(3);
  Church c(lines);
  EXPECT_EQ(c.services(), (std::vector<std::uint32_t>{0, 2, 4, 5}));
  for (const bool night : {false, true}) {
    Church open(lines);
    open.open("Eda", night);
    EXPECT_EQ(shown(open.text()), night ? "L1001" : "L1000");
  }
}

TEST_F(ChurchTest, ScriptedVisits) {
  // Ina is dead and poisoned, Bo is poisoned, Cy is cursed. The index in this list is what an
  // effect reports as its target.
  const std::vector<Soul> party{soul("Eda", 12, 40), soul("Ina", 7, 3, false, true, true),
                                soul("Bo", 10, std::nullopt, true, false, true),
                                soul("Cy", 10, 1, true, false, false, true)};
  struct Row {
    const char* name;
    std::uint32_t gold;
    std::string script;              // after the main menu opened
    std::vector<std::string> pages;  // the pages shown along the way, in order, without repeats
    std::vector<Effect> effects;
  };
  // In a script d and u move the cursor, y confirms, n declines and c cancels. For the first row,
  // "dd" and "y" choose the third service, "y" turns its page to the member list, "dy" picks Ina,
  // and two more "y" open the question and accept it. A "u" on the first row wraps to the last,
  // which is how the bless row reaches Cy.
  const std::vector<Row> rows{
      {"raise level 7 for 30", 30, "ddyydyyyyy", {"L1030", "L1061", "L1031", "L1070"}, {{Effect::Kind::Raise, 1, 30}}},
      {"29 gold is too little", 29, "ddyydyyyy", {"L1030", "L1061", "L1063", "L1070"}, {}},
      {"declined", 100, "ddyydyyny", {"L1030", "L1061", "L1062", "L1070"}, {}},
      {"raise the living", 100, "ddyyyy", {"L1030", "L1032", "L1070"}, {}},
      {"cure the fallen", 100, "dddyydyy", {"L1040", "L1042", "L1070"}, {}},
      {"cure the poisoned", 100, "dddyyddyyy", {"L1040", "L1061", "L1041"}, {{Effect::Kind::Cure, 2, 5}}},
      {"bless level 10", 300, "ddddyyuyyy", {"L1050", "L1061", "L1051"}, {{Effect::Kind::Bless, 3, 300}}},
      {"confess then stop",
       0,
       "yyyyny",
       {"L1010", "L1011", "L1013", "L1014"},
       {{Effect::Kind::Save}, {Effect::Kind::Quit}}},
      {"confess then go on", 0, "yyyyy", {"L1010", "L1011", "L1013", "L1070"}, {{Effect::Kind::Save}}},
      {"reading", 0, "dyyyyyy", {"L1020", "L1021", "L1022", "L1021", "L1070"}, {}},
      {"leave", 0, "uyy", {"L1090"}, {}},
      {"cancel leaves", 0, "cy", {"L1090"}, {}},
  };
  for (const Row& r : rows) {
    Church c(church_lines());
    c.open("Eda", false);
    // A time step of 1 is long enough to write out these short texts, so one press turns a page.
    const auto step = [&](const input::Input& in) { return c.update(in, 1, "Eda", party, r.gold); };
    (void)until_choice(c, step);
    ASSERT_TRUE(c.menu) << r.name;
    EXPECT_EQ(c.menu->rows.size(), 6U);
    std::vector<std::string> pages;
    std::vector<Effect> effects;
    bool open = true;
    for (const char k : r.script) {
      auto [still, e] = step(test::key(k));
      if (e) effects.push_back(*e);
      const std::string page = shown(c.text());
      // Pages standing behind a menu are skipped and repeats are merged. Reading gives L1021 for
      // Eda and for Ina, listed once, then L1022 for Bo, who has no next level, and L1021 again
      // for Cy.
      if (page != "-" && (pages.empty() || pages.back() != page) && !c.menu) pages.push_back(page);
      open = still;
      if (!open) break;
    }
    EXPECT_EQ(pages, r.pages) << r.name;
    EXPECT_EQ(effects, r.effects) << r.name;
  }
}

TEST_F(ChurchTest, MemberRowsAndBlessWithoutRoom) {
  TextMap lines = church_lines();
  // The word depends on the gender of the member: "mort" for a man, "morte" for a woman.
  lines[13] = "<IF_ACTOR_MALE>mort<ELSE_>morte<ENDIF_>";
  lines[14] = "empoisonné";
  lines[15] = "maudit";
  std::vector<Soul> party{soul("Eda", 12, 40), soul("Ina", 7, 3, false, true, true), soul("Bo", 3, 1),
                          soul("Cy", 10, 1, true, false, false, true), soul("Di", 5, 1, true, false, true)};
  // Marks that the bag has no room for the cursed piece, which must stop the blessing.
  party[3].curses_fit = false;
  Church c(lines);
  c.open("Eda", false);
  // Blessing level 10 costs 300, so with 1000 gold a refusal cannot be due to the price.
  const auto step = [&](const input::Input& in) { return c.update(in, 1, "Eda", party, 1000); };
  (void)until_choice(c, step);
  for (int i = 0; i < 4; ++i) (void)step(test::down());
  (void)step(ok());
  (void)until_choice(c, step);
  ASSERT_TRUE(c.menu);
  ASSERT_EQ(c.menu->rows.size(), 5U);
  EXPECT_EQ(c.menu->rows[0].first, "Eda  Niv. 12");
  EXPECT_EQ(c.menu->rows[2].first, "Bo  Niv. 3");
  EXPECT_EQ(c.menu->rows[3].first, "Cy  maudit");
  EXPECT_EQ(c.menu->rows[4].first, "Di  empoisonné");
  EXPECT_EQ(status_line(lines, "Ina", false, 13), "morte");
  EXPECT_EQ(status_line(lines, "Bo", true, 13), "mort");
  // Ina is both dead and poisoned, and death is the state shown.
  EXPECT_EQ(c.menu->rows[1].first, "Ina  morte");
  // The curse of a piece the bag could not take back stays, and nothing is charged.
  for (int i = 0; i < 3; ++i) (void)step(test::down());
  std::vector<Effect> effects;
  // The member list is still open before the first press, so that pass must run although a menu is
  // up.
  for (int i = 0; i < 8 && (i == 0 || !c.menu); ++i) {
    if (auto e = step(ok()).second) effects.push_back(*e);
    if (i == 0) {
      EXPECT_NE(shown(c.text()).find("sac est plein"), std::string::npos);
    }
  }
  EXPECT_TRUE(effects.empty());
  ASSERT_TRUE(c.menu);
  EXPECT_EQ(c.menu->rows.size(), 6U);  // back at the main menu
}

// The third argument of open() starts a visit that needs no key presses.
TEST_F(ChurchTest, AutomaticVisitConfirmsEverything) {
  const std::vector<Soul> party{soul("Eda", 1, 5)};
  Church c(church_lines());
  c.open("Eda", true, true);
  std::vector<Effect> effects;
  bool open = true;
  for (int i = 0; i < 40 && open; ++i) {
    auto [still, e] = c.update(test::keys(), 1, "Eda", party, 0);
    if (e) effects.push_back(*e);
    open = still;
  }
  // Confession comes first, then the question is answered yes and the menu returns.
  ASSERT_FALSE(effects.empty());
  EXPECT_EQ(effects.front(), (Effect{Effect::Kind::Save}));
}

TEST_F(ChurchTest, TypingPageIsCompletedNotLeft) {
  TextMap lines = church_lines();
  lines[1000] = "Un long message de bienvenue";
  Church c(lines);
  c.open("Eda", false);
  const std::vector<Soul> party{soul("Eda", 1, 5)};
  (void)c.update(test::back(), 0.01F, "Eda", party, 0);
  ASSERT_TRUE(c.text());
  // All 28 characters are shown, yet the menu stays closed: one press does not also turn the page.
  EXPECT_EQ(c.text()->second, 28U);
  EXPECT_FALSE(c.menu);
}

// The confession's question waits once written out: its Yes/No opens on the
// Confirm after its last page, on yes, and the next Confirm answers it.
TEST_F(ChurchTest, TheQuestionOpensItsYesNoOnThePressAfterItsLastPage) {
  Church c(church_lines());
  c.open("Eda", false);
  const std::vector<Soul> party{soul("Eda", 1, 5)};
  // At a thirtieth of a second a page is not written out within one frame, so it takes one press
  // to complete and a second to turn.
  const auto frame = [&](const input::Input& in) { return c.update(in, 1.0F / 30, "Eda", party, 0); };
  (void)frame(ok());  // the greeting shown whole
  (void)frame(ok());  // the menu
  ASSERT_TRUE(c.menu);
  // The save is requested on the press that chooses confession, before its pages are read.
  EXPECT_EQ(frame(ok()).second, (std::optional<Effect>{Effect{Effect::Kind::Save}}));  // confession
  // Its three lines, each shown whole by a press and turned by the next.
  for (const char* page : {"L1010", "L1011", "L1013"}) {
    ASSERT_EQ(shown(c.text()), page);
    (void)frame(ok());
    EXPECT_FALSE(c.yes_no) << page;
    // The question page is not turned here, because the checks below need it still waiting.
    if (std::string_view(page) != "L1013") (void)frame(ok());
  }
  for (int f = 0; f < 30; ++f) (void)frame(test::keys());
  EXPECT_FALSE(c.yes_no) << "the question written out waits for a press";
  EXPECT_EQ(frame(ok()), (std::pair<bool, std::optional<Effect>>{true, std::nullopt}));
  ASSERT_TRUE(c.yes_no);
  EXPECT_EQ(c.yes_no->cursor, 0U);
  EXPECT_EQ(shown(c.text()), "L1013") << "the question stays above its Yes/No";
  (void)frame(test::down());
  // The cursor was moved down to no, so this Confirm declines. The visit is still open because the
  // farewell page follows.
  EXPECT_EQ(frame(ok()), (std::pair<bool, std::optional<Effect>>{true, std::nullopt}));
  EXPECT_EQ(shown(c.text()), "L1014") << "the no: rest well";
}

}  // namespace
}  // namespace lumo::town::church
