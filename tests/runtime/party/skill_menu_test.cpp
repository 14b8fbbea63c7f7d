/*
 * Checks the rules that limit what a party can gather: skill points, counted deeds, the figures of
 * the first clear and the titles. The menu tests press keys and compare the pending points with
 * the members handed back at the end. The later ones call the counting functions directly with
 * values at, just below and far above the limits, since a stored record may hold a number that
 * play could not reach. The last part also writes a member to JSON and reads it back.
 */
#include "runtime/party/skill_menu.hpp"

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "core/json.hpp"
#include "runtime/party/accolades.hpp"
#include "runtime/party/member.hpp"
#include "support/menu_fixture.hpp"

namespace lumo::party {
namespace {

namespace json = core::json;

class SkillMenuTest : public ::testing::Test {
 protected:
  void SetUp() override { config::apply_language(config::Language::builtin(config::Lang::Fr)); }
};

SkillPanel panel(std::uint8_t tree, std::uint32_t points, std::string name) {
  SkillPanel p;
  p.tree = tree;
  p.points = points;
  p.name = std::move(name);
  return p;
}

// Four of the five panels belong to tree 1, so a page for that tree shows four lines. Two of them
// need 100 points, which exercises the rule for twin panels.
SkillMenu screen(std::vector<skillmenu::Member> members) {
  std::array<std::string, SKILL_TREES> names{};
  names[1] = "Épée";
  names[2] = "Lance";
  return SkillMenu::make(
      names, {panel(1, 0, "zéro"), panel(1, 99, "a"), panel(2, 5, "b"), panel(1, 100, "c"), panel(1, 100, "twin")},
      std::move(members));
}

skillmenu::Member warrior(std::uint32_t pool, std::uint8_t first_tree, std::uint32_t vocation = 1) {
  skillmenu::Member m{"Eliot", vocation, {}};
  m.skills.pool = pool;
  m.skills.trees[1] = first_tree;
  return m;
}

void keys(SkillMenu& s, std::string_view script, std::optional<std::vector<skillmenu::Member>>* out = nullptr) {
  for (const char k : script) {
    auto r = s.update(test::frame(std::string_view(&k, 1)));
    if (out != nullptr && r) *out = std::move(r);
  }
}

TEST_F(SkillMenuTest, PendingPointsStopAtTheTreeAndThePool) {
  SkillMenu s = screen({warrior(3, 98)});
  keys(s, "CRRR");
  EXPECT_EQ(s.pending(0)[0], 2U);
  EXPECT_EQ(s.free_points(0), 1U);
  auto v = s.view();
  EXPECT_EQ(v.title, "Eliot : 1 pts à placer");
  EXPECT_EQ(v.entries[0].text, "Épée  100 (+2)");
  EXPECT_EQ(v.entries[5].text, "Valider");
  // Marks at 100 points follow the panel rule: of two panels at 100 only the first.
  ASSERT_EQ(v.details.size(), 4U);
  EXPECT_EQ(v.details[0], (SkillLine{"  0  zéro", true}));
  EXPECT_EQ(v.details[2], (SkillLine{"100  c", true}));
  EXPECT_EQ(v.details[3], (SkillLine{"100  twin", false}));
  keys(s, "L");
  // Taking a point back frees it again: one is pending, and two of the three are free, as the list
  // shows after confirming.
  EXPECT_EQ(s.pending(0)[0], 1U);
  keys(s, "U");  // row 0 wraps to the confirmation row
  EXPECT_EQ(s.view().cursor, 5U);
  EXPECT_TRUE(s.view().details.empty());
  std::optional<std::vector<skillmenu::Member>> out;
  keys(s, "C", &out);
  EXPECT_FALSE(out);
  EXPECT_EQ(s.view().title, "Points de compétence");
  EXPECT_EQ(s.view().entries[0].text, "Eliot  (2 pts)");
  keys(s, "X", &out);
  ASSERT_TRUE(out);
  EXPECT_EQ((*out)[0].skills.trees[1], 99U);
  EXPECT_EQ((*out)[0].skills.pool, 2U);
}

TEST_F(SkillMenuTest, CancelLosesPendingPoints) {
  SkillMenu s = screen({warrior(10, 0), warrior(5, 0)});
  // D and C open the second member, RR and R put points on two rows, and X leaves the page. Both
  // rows must be cleared, and the cursor returns to that member.
  keys(s, "DCRRDRX");
  EXPECT_EQ(s.pending(1), (std::array<std::uint32_t, 5>{}));
  EXPECT_EQ(s.view().cursor, 1U);
  std::optional<std::vector<skillmenu::Member>> out;
  keys(s, "X", &out);
  ASSERT_TRUE(out);
  EXPECT_EQ((*out)[1].skills.pool, 5U);
  EXPECT_EQ((*out)[1].skills.trees, (std::array<std::uint8_t, SKILL_TREES>{}));
}

TEST_F(SkillMenuTest, VocationsWithoutTreesPlaceNothing) {
  // 0 and 13 lie just outside the vocations that have trees, and the huge value shows that the
  // lookup must check its range before indexing.
  for (const std::uint32_t vocation : {0U, 13U, 4000000000U}) {
    SkillMenu s = screen({warrior(4, 0, vocation)});
    keys(s, "CRR");
    EXPECT_EQ(s.pending(0)[0], 2U) << vocation;
    EXPECT_EQ(s.view().entries[0].text, "  2 (+2)") << vocation;
    std::optional<std::vector<skillmenu::Member>> out;
    keys(s, "UCX", &out);
    ASSERT_TRUE(out);
    EXPECT_EQ((*out)[0].skills.pool, 4U) << vocation;
    EXPECT_EQ((*out)[0].skills.trees[0], 0U) << vocation;
  }
  EXPECT_EQ(vocation_trees(2), (std::array<std::uint8_t, 5>{2, 4, 6, 13, 16}));
  EXPECT_EQ(vocation_trees(13), (std::array<std::uint8_t, 5>{}));
}

TEST_F(SkillMenuTest, PlacingAndEarning) {
  Skills s;
  s.pool = 30;
  s.trees[3] = 90;
  place_points(s, {3, 0, 0, 0, 0}, {30, 0, 0, 0, 0});
  EXPECT_EQ(s.trees[3], 100U);
  EXPECT_EQ(s.pool, 20U);
  Skills e;
  e.pool = 2595;
  EXPECT_EQ(e.earn(10), 5U);
  EXPECT_EQ(e.pool, 2600U);
  Skills over;
  over.pool = 3000;  // from a journal
  EXPECT_EQ(over.earn(0), 0U);
  // A pool above the limit gains nothing; an unsigned 2600 - 3000 would wrap to a huge gain.
  EXPECT_EQ(pool_gain(3000, 2600), 0U);
  EXPECT_EQ(pool_gain(2595, 2600), 5U);
}

TEST(AccoladeBumps, CountersStopAtTheirLimits) {
  // Pairs a counting function with the field it raises and that field's limit, so one loop tests
  // all three.
  struct Case {
    void (*bump)(Records&);
    std::uint32_t Records::*field;
    std::uint32_t cap;
  };
  for (const Case& c : std::vector<Case>{{record_victory, &Records::victories, VICTORIES_MAX},
                                         {record_wipeout, &Records::wipeouts, WIPEOUTS_MAX},
                                         {record_herb, &Records::herbs, HERBS_MAX}}) {
    // The largest 32-bit value matters most: adding one before comparing would wrap to 0. A
    // counter above its limit is brought down to it.
    for (const std::uint32_t start : {0U, c.cap - 1, c.cap, 4294967295U}) {
      Records r;
      r.*c.field = start;
      c.bump(r);
      EXPECT_EQ(r.*c.field, start >= c.cap ? c.cap : start + 1) << start;
    }
  }
  Records r;
  r.grottos = 4294967295U;
  record_grotto(r, 12, false);
  EXPECT_EQ(r.grottos, GROTTOS_MAX);
  EXPECT_EQ(r.grotto_level, 12U);
  // The level is a best mark, so a grotto of level 5 leaves 12 in place. With `true` the level
  // goes to `legend_level` instead.
  record_grotto(r, 5, false);
  EXPECT_EQ(r.grotto_level, 12U);
  record_grotto(r, 40, true);
  EXPECT_EQ(r.legend_level, 40U);
  EXPECT_EQ(r.grottos, GROTTOS_MAX);
  record_discovered(r, 9);
  record_discovered(r, 9);
  EXPECT_EQ(r.discovered, (std::set<std::uint32_t>{9}));
}

TEST(AccoladeBumps, FirstClearTitlesAndRevocations) {
  ClearFigures f;
  // The 61.9 seconds past the last full hour give minute 1. Minutes come from the real time, so
  // capping 12000 hours at 9999 does not disturb them.
  f.play_seconds = 3600.0 * 12000 + 61.9;
  f.monsters = 153;
  f.recipes = 448;
  f.items_pct = 300;
  f.titles = 100000;
  f.gold = 9'999'999ULL * 1000;
  f.hero_max_hp = 5000;
  const FirstClear c = first_clear_of(f);
  EXPECT_EQ(c.hours, 9999U);
  EXPECT_EQ(c.minutes, 1U);
  // 153 × 100 / 307 is 49.8, and the fraction is dropped.
  EXPECT_EQ(c.monsters_pct, 49U);
  EXPECT_EQ(c.almanac_pct, 100U);
  EXPECT_EQ(c.items_pct, 100U);
  EXPECT_EQ(c.titles, 511U);
  EXPECT_EQ(c.hero_max_hp, 1023U);
  // 9,999,999,000 does not fit 32 bits, so the gold stops at the largest value and does not wrap.
  EXPECT_EQ(c.gold, 4294967295U);
  ClearFigures odd;
  // Converting NaN or an out-of-range double to an integer is undefined in C++, so such times have
  // to be dealt with before the conversion.
  odd.play_seconds = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(first_clear_of(odd).hours, 0U);
  odd.play_seconds = -5;
  EXPECT_EQ(first_clear_of(odd).minutes, 0U);
  odd.play_seconds = 1e300;
  EXPECT_EQ(first_clear_of(odd).hours, 9999U);

  Accolades a;
  // The first call stores the figures and returns true; later ones must leave them untouched.
  EXPECT_TRUE(set_first_clear(a, c));
  EXPECT_FALSE(set_first_clear(a, FirstClear{}));
  EXPECT_EQ(a.first_clear, c);

  // The number is 700 plus the vocation, or 750 plus it when the flag is true: 12 gives 762.
  // Outside 1 to 12 there is no title.
  EXPECT_EQ(vocation_title(1, false), 701);
  EXPECT_EQ(vocation_title(12, true), 762);
  EXPECT_EQ(vocation_title(0, false), std::nullopt);
  EXPECT_EQ(vocation_title(13, false), std::nullopt);
  EXPECT_EQ(vocation_title(4294967295U, true), std::nullopt);
  // With nothing worn the vocation's own title is used; a chosen one takes precedence.
  EXPECT_EQ(worn_title(a, 3, false), 703);
  a.worn = 5;
  EXPECT_EQ(worn_title(a, 3, false), 5);

  // A renewal at 255 stays 255, and the member reads back.
  Member m = Member::make("Mia", true, 2, {});
  // Two additions from 254 reach the top of a byte and stay there, where a plain increment would
  // wrap to 0.
  m.revocations[2] = 254;
  add_revocation(m.revocations, 2);
  add_revocation(m.revocations, 2);
  EXPECT_EQ(m.revocations[2], 255U);
  // Vocation 10 had no count, so adding creates it at 1. In the text it follows 2, by number and
  // not by string.
  add_revocation(m.revocations, 10);
  auto back = json::from_text<Member>(json::to_text(m));
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back, m);
  const std::string text = json::to_text(m, json::Writer::Style::Compact);
  EXPECT_NE(text.find(R"("revocations":{"2":255,"10":1})"), std::string::npos) << text;
}

}  // namespace
}  // namespace lumo::party
