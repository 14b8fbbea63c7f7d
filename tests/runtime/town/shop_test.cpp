/*
 * Checks buying, selling and equipping at the shop counter, from price arithmetic up to whole
 * visits. The fixture builds four items whose records differ in resale and sale price, and opens a
 * shop stocked with armour and herbs. Shop::update gets the bag, the gold and the members' names
 * with every frame and answers with an effect; the tests do not apply these effects, so gold and
 * bag stay as first given for the whole script. Most scripts use one-second frames to show pages
 * whole, while one test runs at 30 frames a second to check the wait before Yes/No.
 */
#include "runtime/town/shop.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "runtime/town/script.hpp"
#include "support/fake_party_tables.hpp"

namespace lumo::town::shop {
namespace {

using party::Bag;

constexpr std::uint32_t ARMOUR = 13005;
constexpr std::uint32_t HERB = 22001;
constexpr std::uint32_t KEEPSAKE = 22002;  // cannot be sold
constexpr std::uint32_t GEM = 22003;       // asks twice before a sale

class ShopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config::apply_language(config::Language::builtin(config::Lang::Fr));
    // Resale decides the sale path: 0 refuses the item, 1 asks once and 2 asks an extra question
    // first. Category 2 is what makes the purchase of the armour lead on to the equip question.
    const auto item = [&](std::uint32_t id, std::uint32_t category, std::uint32_t price, std::uint32_t resale,
                          std::uint32_t sell) {
      tables.add(id, category);
      tables.records[id].price = price;
      tables.records[id].resale = resale;
      tables.records[id].sell = sell;
    };
    item(ARMOUR, 2, 100, 1, 50);
    item(HERB, 8, 10, 1, 5);
    item(KEEPSAKE, 8, 10, 0, 0);
    item(GEM, 8, 10, 2, 700);
  }

  Shop open_shop(std::string_view greeting = "Bonjour", bool automatic = false) const {
    Data d;
    // The rate of 100 leaves the record prices unchanged, and 99999 has no record, so the stock is
    // the armour followed by the herb.
    d.stock = wares({{ARMOUR, HERB, 99999}, 100, 0}, tables);
    d.lines = test::numbered(0, 30);
    // The main menu labels are L5 to L7 for buy, sell and leave. The conversation lines hold the
    // same strings, but a label is seen in menu rows and a line in the pages.
    d.labels = test::numbered(5, 7);
    return Shop::open(std::move(d), greeting, "Eda", automatic);
  }

  lumo::test::FakePartyTables tables;
  std::vector<std::string> names{"Eda", "Ina", "Bo"};
};

TEST_F(ShopTest, PricesAtTheRate) {
  const struct {
    std::uint32_t price, rate, expected;
  } rows[] = {{100, 100, 100},
              {100, 150, 150},
              {99, 50, 49},
              {50'000'000, 100, 50'000'000},
              {4294967295U, 200, 4294967295U},
              {100, 0xFFFFFF9CU /* −100 */, 0}};
  // The result is price times rate over 100, rounded down, so 99 at 50 gives 49. The product of
  // 50,000,000 and 100 does not fit in 32 bits and must still come out right; a result too large
  // for 32 bits stops at 4294967295, and a rate that is negative as a signed number gives 0.
  for (const auto& r : rows) EXPECT_EQ(rated_price(r.price, r.rate), r.expected) << r.price << " " << r.rate;
  // Stock ids without a record are left out.
  EXPECT_EQ(wares({{ARMOUR, 99999, HERB}, 50, 0}, tables), (std::vector<Ware>{{ARMOUR, 50}, {HERB, 5}}));
}

TEST_F(ShopTest, DecisionTable) {
  using K = Effect::Kind;
  struct Row {
    const char* name;
    std::uint32_t gold;
    std::vector<Bag::Pair> bag;
    std::string script;  // from the greeting
    std::vector<std::string> pages;
    std::vector<Effect> effects;
    bool closed;
  };
  // Three confirms lead from the greeting to the buy list, and a further Down selects the herb.
  // The Buy effect comes with the yes to the price, before the equip question, so declining to
  // equip keeps the purchase. The two cap rows differ by one coin: GOLD_MAX - 5 plus 5 lands
  // exactly on the cap and is sold, while GOLD_MAX - 4 would pass it and gets L28 without an
  // effect.
  const std::vector<Row> rows{
      {"too poor for anything", 9, {}, "yyyy", {"Bonjour", "L1", "L7"}, {}, false},
      {"buy a herb", 10, {}, "yyydyyy", {"Bonjour", "L1", "L2", "L24"}, {{K::Buy, HERB, 10}}, false},
      {"buy no", 10, {}, "yyydyyny", {"Bonjour", "L1", "L2", "L5"}, {}, false},
      {"armour, do not equip",
       100,
       {},
       "yyyyyyyny",
       {"Bonjour", "L1", "L2", "L3", "L9"},
       {{K::Buy, ARMOUR, 100}},
       false},
      {"armour on Ina",
       100,
       {},
       "yyyyyyyyydyy",
       {"Bonjour", "L1", "L2", "L3", "L21", "L8", "L10"},
       {{K::Buy, ARMOUR, 100}, {K::Equip, ARMOUR, 0, 1}},
       false},
      {"sell with an empty bag", 0, {}, "ydyy", {"Bonjour", "L20"}, {}, false},
      {"keepsake refused", 0, {{KEEPSAKE, 1}}, "ydyyyy", {"Bonjour", "L12", "L18"}, {}, false},
      {"gem asks twice",
       0,
       {{GEM, 1}},
       "ydyyyyyyyy",
       {"Bonjour", "L12", "L17", "L13", "L14"},
       {{K::Sell, GEM, 700}},
       false},
      {"gem second no", 0, {{GEM, 1}}, "ydyyyyyyny", {"Bonjour", "L12", "L17", "L13", "L15"}, {}, false},
      {"sale at the cap",
       GOLD_MAX - 5,
       {{HERB, 3}},
       "ydyyyyyy",
       {"Bonjour", "L12", "L13", "L14"},
       {{K::Sell, HERB, 5}},
       false},
      {"sale past the cap", GOLD_MAX - 4, {{HERB, 3}}, "ydyyyyyy", {"Bonjour", "L12", "L13", "L28"}, {}, false},
      {"cancel in the buy list", 500, {}, "yyyc", {"Bonjour", "L1"}, {}, false},
      {"cancel in the main menu", 500, {}, "ycy", {"Bonjour", "L6"}, {}, true},
      {"leave", 500, {}, "yddyy", {"Bonjour", "L6"}, {}, true},
  };
  for (const Row& r : rows) {
    Shop s = open_shop();
    const auto t = test::drive<Effect>(s, r.script, [&](const input::Input& in) {
      // The null last argument sets no limit on who may wear a piece.
      return s.update(tables, in, 1, "Eda", names, r.bag, r.gold, nullptr);
    });
    EXPECT_EQ(t.pages, r.pages) << r.name;
    EXPECT_EQ(t.effects, r.effects) << r.name;
    EXPECT_EQ(t.closed, r.closed) << r.name;
  }
}

TEST_F(ShopTest, ListsAndDisabledRows) {
  Shop s = open_shop("");
  ASSERT_TRUE(s.menu);  // no greeting: the main menu at once
  EXPECT_EQ(s.menu->rows, (std::vector<std::pair<std::string, bool>>{{"L5", true}, {"L6", true}, {"L7", true}}));
  // Item 77 has no record, to see how the sell list names and treats such an entry.
  const std::vector<Bag::Pair> bag{{HERB, 3}, {77, 1}};
  const auto step = [&](char k) { return s.update(tables, test::key(k), 1, "Eda", names, bag, 50, nullptr); };
  (void)step('y');
  (void)step('y');
  ASSERT_TRUE(s.menu);
  // With 50 gold the armour at 100 is listed but disabled, and the herb at 10 can be chosen.
  EXPECT_EQ(s.menu->rows,
            (std::vector<std::pair<std::string, bool>>{{"item 13005  100 G", false}, {"item 22001  10 G", true}}));
  (void)step('c');
  (void)step('d');
  (void)step('y');
  (void)step('y');
  ASSERT_TRUE(s.menu);
  EXPECT_EQ(s.menu->rows,
            (std::vector<std::pair<std::string, bool>>{{"item 22001 ×3  5 G", true}, {"objet 77 ×1", true}}));
  // An item without a record cannot be sold: nothing happens.
  (void)step('d');
  // The row is enabled, yet confirming it gives no effect and leaves the list open.
  EXPECT_EQ(step('y'), (std::pair<bool, std::optional<Effect>>{true, std::nullopt}));
  EXPECT_TRUE(s.menu);
}

// The price question waits once written out: at 30 frames a second its
// Yes/No opens on the press that follows its last page (Cancel as well as
// Confirm), and the next press answers. (The scripts above, a second a
// frame, show each page whole at once.)
TEST_F(ShopTest, ThePriceQuestionOpensItsYesNoOnThePressAfterIt) {
  // The whole visit is repeated for both keys, because Cancel here must open the Yes/No and not be
  // taken as an answer.
  for (const input::Input& opening : {test::ok(), test::back()}) {
    Shop s = open_shop();
    const auto step = [&](const input::Input& in) {
      return s.update(tables, in, 1.0F / 30, "Eda", names, {}, 100, nullptr);
    };
    // Four confirms are needed to reach the list at this frame rate, against three in the
    // one-second scripts.
    for (const input::Input& in : {test::ok(), test::ok(), test::ok(), test::ok(), test::down()}) (void)step(in);
    ASSERT_TRUE(s.menu) << "the buy list, on the herb";
    (void)step(test::ok());
    ASSERT_EQ(test::shown(s.text()), "L2");
    // Thirty frames without a key make one second, enough to write out the two characters of L2.
    for (int f = 0; f < 30; ++f) (void)step(test::keys());
    EXPECT_FALSE(s.yes_no) << "\"L2\" written out waits for a press";
    EXPECT_EQ(step(opening).second, std::nullopt);
    ASSERT_TRUE(s.yes_no);
    // The press that opened the box must not answer it as well, so the cursor still stands on the
    // first choice.
    EXPECT_EQ(s.yes_no->cursor, 0U) << "on yes";
    (void)step(test::down());
    EXPECT_EQ(step(test::ok()).second, std::nullopt) << "No";
    EXPECT_EQ(test::shown(s.text()), "L5");
  }
}

// The sell list shows what the shop gives for each piece it buys.
TEST_F(ShopTest, TheSellListShowsThePrices) {
  Shop s = open_shop("");
  const std::vector<Bag::Pair> bag{{HERB, 3}, {KEEPSAKE, 1}, {GEM, 2}};
  for (const char k : std::string("dyy")) (void)s.update(tables, test::key(k), 1, "Eda", names, bag, 50, nullptr);
  ASSERT_TRUE(s.menu);
  // The price shown is that of one piece, whatever the count. The keepsake has no price because it
  // cannot be sold.
  EXPECT_EQ(s.menu->rows, (std::vector<std::pair<std::string, bool>>{
                              {"item 22001 ×3  5 G", true}, {"item 22002 ×1", true}, {"item 22003 ×2  700 G", true}}));
}

TEST_F(ShopTest, OnlyMembersWhoMayWearThePieceAreOffered) {
  Shop s = open_shop();
  // The first argument is the index in the names list, so 2 is Bo.
  const MayWear only_bo = [](std::size_t who, std::uint32_t item) { return who == 2 && item == ARMOUR; };
  const auto step = [&](char k) { return s.update(tables, test::key(k), 1, "Eda", names, {}, 100, only_bo); };
  // Nine confirms buy the armour, accept the equip question and open the list of members.
  for (const char k : std::string("yyyyyyyyy")) (void)step(k);
  ASSERT_TRUE(s.menu);
  EXPECT_EQ(s.menu->rows, (std::vector<std::pair<std::string, bool>>{{"Eda", false}, {"Ina", false}, {"Bo", true}}));
  EXPECT_FALSE(step('y').second);  // the hero's row does nothing
  (void)step('d');
  EXPECT_FALSE(step('y').second);
  (void)step('d');
  // The last field of the effect is the member's index. Rows that cannot be chosen are not skipped
  // by the cursor, so it takes two Down presses to reach Bo.
  EXPECT_EQ(step('y').second, (Effect{Effect::Kind::Equip, ARMOUR, 0, 2}));
}

TEST_F(ShopTest, AutomaticVisitBuysAndEquips) {
  Shop s = open_shop("Bonjour", true);
  std::vector<Effect> effects;
  // The loop ends at the second effect, or after 30 frames if the visit stalls. Without any key
  // the visit buys the first ware and puts it on the hero, member 0.
  for (int i = 0; i < 30 && effects.size() < 2; ++i) {
    if (auto e = s.update(tables, test::keys(), 1, "Eda", names, {}, 1000, nullptr).second) effects.push_back(*e);
  }
  EXPECT_EQ(effects, (std::vector<Effect>{{Effect::Kind::Buy, ARMOUR, 100}, {Effect::Kind::Equip, ARMOUR, 0, 0}}));
}

}  // namespace
}  // namespace lumo::town::shop
