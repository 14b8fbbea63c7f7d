/*
 * Drives the skill menu with strings of one-letter keys and checks both what it shows and what it
 * hands back. Each menu test builds a screen from fixed names, panels and members, feeds it keys,
 * then reads the view and the pending points. Points chosen on a member's page stay pending until
 * the confirmation row is taken, and the members come out when the list itself is left. The last
 * test calls the placing and earning rules directly, without a menu.
 */
#include "runtime/party/menu/skill_menu.hpp"

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "support/menu_fixture.hpp"

namespace lumo::party {
namespace {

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

// Writes to `out` when an update returns a list and otherwise leaves it alone, so a caller can
// tell afterwards whether a key of the script closed the menu.
void keys(SkillMenu& s, std::string_view script, std::optional<std::vector<skillmenu::Member>>* out = nullptr) {
  for (const char k : script) {
    auto r = s.update(test::frame(std::string_view(&k, 1)));
    if (out != nullptr && r) *out = std::move(r);
  }
}

TEST_F(SkillMenuTest, PendingPointsStopAtTheTreeAndThePool) {
  SkillMenu s = screen({warrior(3, 98)});
  // C opens the member; the third R has no effect, since 98 + 2 already fills the tree to 100.
  // That leaves 3 - 2 = 1 point free.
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
  EXPECT_EQ(s.pending(0)[0], 1U);
  keys(s, "U");  // row 0 wraps to the confirmation row
  EXPECT_EQ(s.view().cursor, 5U);
  EXPECT_TRUE(s.view().details.empty());
  std::optional<std::vector<skillmenu::Member>> out;
  // Confirming places the one pending point (98 + 1 = 99, pool 3 - 1 = 2) and returns to the list;
  // the menu stays open until X.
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
  // The rows still accept points here, but confirming must discard them: the pool stays at 4 and
  // tree 0 is not raised.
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
  // Of the 30 points asked for, the tree takes the 10 it lacks, and the pool pays for those alone.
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
  EXPECT_EQ(pool_gain(3000, 2600), 0U);
  EXPECT_EQ(pool_gain(2595, 2600), 5U);
}

}  // namespace
}  // namespace lumo::party
