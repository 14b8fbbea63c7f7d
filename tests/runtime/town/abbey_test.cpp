#include "runtime/town/abbey.hpp"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "runtime/town/script.hpp"

namespace lumo::town::abbey {
namespace {

using test::shown;

class AbbeyTest : public ::testing::Test {
 protected:
  // Some messages are French literals rather than numbered texts, and the language is global
  // state, so it is set before each test.
  void SetUp() override { config::apply_language(config::Language::builtin(config::Lang::Fr)); }
};

Texts texts() { return {test::numbered(0, 70), test::numbered(0, 16)}; }

Candidate member(std::string name, std::uint32_t vocation, std::uint32_t level, bool dead = false,
                 bool cursed = false) {
  Candidate c;
  c.name = std::move(name);
  c.vocation = vocation;
  // The level table is indexed by vocation. A vocation past its end leaves the table untouched,
  // which lets a test build a member with a value out of range.
  if (vocation < c.levels.size()) c.levels[vocation] = level;
  c.dead = dead;
  c.cursed = cursed;
  return c;
}

Flags flags_of(std::set<std::uint32_t> set) {
  // The set is moved into the function, which therefore stays valid after flags_of returns.
  return [set = std::move(set)](std::uint32_t f) { return set.contains(f); };
}

struct Visit {
  std::vector<std::string> pages;  // every page shown, repeats folded
  std::vector<Change> changes;
  bool closed = false;
  std::optional<CounterMenu> menu;  // the menu at the end
};

// Feeds one key per update and stops at the first one that closes the visit, so a script may be
// longer than needed. Text is not recorded while a menu is open or when there is none ("-"), and a
// page that stays up over several keys is recorded once.
Visit run(Abbey& a, std::string_view script) {
  Visit r;
  if (const std::string first = shown(a.text()); first != "-" && !a.menu) r.pages.push_back(first);
  for (const char k : script) {
    auto [open, change] = a.update(test::key(k), 1, "Eda");
    if (change) r.changes.push_back(*change);
    const std::string page = shown(a.text());
    if (page != "-" && !a.menu && (r.pages.empty() || r.pages.back() != page)) r.pages.push_back(page);
    if (!open) {
      r.closed = true;
      break;
    }
  }
  r.menu = a.menu;
  return r;
}

TEST_F(AbbeyTest, VocationLists) {
  // The first six vocations need no flag. The others each wait for theirs, and the result keeps
  // the order of the list passed in, not numeric order: 9 comes before 8.
  EXPECT_EQ(offered_vocations(VOCATION_ORDER, flags_of({})), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(offered_vocations(VOCATION_ORDER, flags_of({0x1146, 0x1147, 0x1148, 0x1149, 0x114A, 0x114B})),
            (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 9, 8, 12, 10, 11}));
  // 4422 is 0x1146, the flag that opens vocation 7. Vocation 8 stays out without its own flag, as
  // does a number that is no vocation. A null flag function counts as no flag set.
  const std::uint32_t some[] = {1, 6, 7, 8, 4294967295U};
  EXPECT_EQ(offered_vocations(some, flags_of({4422})), (std::vector<std::uint32_t>{1, 6, 7}));
  EXPECT_EQ(offered_vocations(some, nullptr), (std::vector<std::uint32_t>{1, 6}));
}

TEST_F(AbbeyTest, ScriptedVisits) {
  struct Row {
    const char* name;
    bool open, revocation;
    std::vector<Candidate> party;
    std::string script;
    std::vector<std::string> pages;
    std::vector<Change> changes;
    bool closed;
  };
  // A Change holds the party index, then the new vocation, or 0 for a renewal: {1, 3} gives the
  // second member vocation 3. Renewal asks for level 99, so 98 is not enough. A hero alone goes
  // straight to the vocation list, while a larger party first sees L6 to choose a member.
  const std::vector<Row> rows{
      {"closed abbey", false, true, {member("Eda", 1, 10)}, "yyy", {"L0", "L1"}, {}, true},
      {"no renewal: no", true, false, {member("Eda", 1, 10)}, "yyny", {"L0", "L2", "L3"}, {}, true},
      {"no one at 99",
       true,
       true,
       {member("Eda", 1, 10), member("Ina", 2, 98)},
       "yydyyy",
       {"L0", "L4", "L14", "L66"},
       {},
       true},
      {"fallen at 99",
       true,
       true,
       {member("Eda", 1, 10), member("Ina", 2, 99, true)},
       "yydyydyyy",
       {"L0", "L4", "L15", "L17", "L65"},
       {},
       true},
      {"cursed at 99", true, true, {member("Eda", 3, 99, false, true)}, "yydyyy", {"L0", "L4", "L17", "L18"}, {}, true},
      {"renewal starts on no",
       true,
       true,
       {member("Eda", 3, 99)},
       "yydyyyyy",
       {"L0", "L4", "L17", "L19", "L20"},
       {},
       true},
      // One renewal a visit: the abbey closes after the renewal's pages.
      {"renew the hero alone",
       true,
       true,
       {member("Eda", 3, 99)},
       "yydyyyuyyyyyyyy",
       {"L0", "L4", "L17", "L19", "L21", "L22", "L23", "L24"},
       {{0, 0}},
       true},
      {"change a companion",
       true,
       true,
       {member("Eda", 1, 10), member("Ina", 2, 5)},
       "yyyydyyddyyyyyy",
       {"L0", "L4", "L6", "L9", "L10", "L12", "L13"},
       {{1, 3}},
       true},
      {"the vocation held", true, false, {member("Eda", 2, 10)}, "yyyydy", {"L0", "L2", "L9", "L48"}, {}, false},
      {"change check: fallen",
       true,
       false,
       {member("Eda", 1, 10), member("Ina", 2, 5, true)},
       "yyyydyy",
       {"L0", "L2", "L6", "L49"},
       {},
       true},
      {"decline the vocation",
       true,
       false,
       {member("Eda", 1, 10)},
       "yyyyddyyn",
       {"L0", "L2", "L9", "L10", "L11"},
       {},
       false},
  };
  for (const Row& r : rows) {
    Abbey a = Abbey::open(texts(), "Eda", r.party, r.open, r.revocation, flags_of({}));
    const Visit got = run(a, r.script);
    EXPECT_EQ(got.pages, r.pages) << r.name;
    EXPECT_EQ(got.changes, r.changes) << r.name;
    EXPECT_EQ(got.closed, r.closed) << r.name;
  }
}

// The vocation is far past the level table, so its own level reads as 1 instead of going out of
// bounds. A row joins the vocation's name, two spaces, text 16 and the level: "L2  L1642" is name
// L2, then L16, then level 42.
TEST_F(AbbeyTest, ListRowsAndLevelsPastTheTable) {
  Candidate odd = member("Eda", 4'000'000'000U, 1);
  odd.levels[3] = 42;
  Abbey a = Abbey::open(texts(), "Eda", {odd}, true, false, flags_of({}));
  const Visit got = run(a, "yyyy");
  ASSERT_TRUE(got.menu);
  ASSERT_EQ(got.menu->rows.size(), 6U);
  EXPECT_EQ(got.menu->rows[0].first, "L0  L161");
  EXPECT_EQ(got.menu->rows[2].first, "L2  L1642");
  EXPECT_EQ(odd.level(odd.vocation), 1U);
}

TEST_F(AbbeyTest, RenewalWithoutRoomForTheMedal) {
  Candidate hero = member("Eda", 3, 99);
  // The renewal must stop before any change is handed back when the medal has no place to go. The
  // page that says so is the fourth, after the member has been chosen.
  hero.medal_fits = false;
  Abbey a = Abbey::open(texts(), "Eda", {hero}, true, true, flags_of({}));
  const Visit got = run(a, "yydyyyyyy");
  EXPECT_TRUE(got.changes.empty());
  EXPECT_TRUE(got.closed);
  ASSERT_GE(got.pages.size(), 4U);
  EXPECT_NE(got.pages[3].find("médaille"), std::string::npos);
}

TEST_F(AbbeyTest, Reconversion) {
  const std::vector<Candidate> party{member("Eda", 1, 10), member("Ina", 2, 5)};
  // Member 1 is given from the start, so there is no question of who. The three runs below
  // continue the same visit: the list opens, the held vocation 2 is refused with the cursor left
  // on it, and one more step down picks vocation 3.
  Abbey same = Abbey::reconversion(texts(), "Eda", party, 1, "Choisis", flags_of({}));
  Visit got = run(same, "y");
  ASSERT_TRUE(got.menu);
  EXPECT_FALSE(got.menu->rows[1].second);  // the vocation held is shown disabled
  got = run(same, "dy");                   // choosing it keeps the list
  ASSERT_TRUE(got.menu);
  EXPECT_EQ(got.menu->cursor, 1U);
  got = run(same, "dy");
  EXPECT_EQ(got.changes, (std::vector<Change>{{1, 3}}));
  EXPECT_TRUE(got.closed);

  Abbey leave = Abbey::reconversion(texts(), "Eda", party, 0, "Choisis", flags_of({}));
  // Cancelling the list ends the visit without a change.
  got = run(leave, "yc");
  EXPECT_TRUE(got.changes.empty());
  EXPECT_TRUE(got.closed);
}

}  // namespace
}  // namespace lumo::town::abbey
