/*
 * Checks the mail-order shop: its calendar, the daily draw of offers, the saved state and the
 * conversation itself. The restock function fills a VpcState from the list of the current week,
 * and Vpc::open then takes such a state and sells from it, lowering the count left as purchases
 * are confirmed. The caller's gold is passed in on every frame, and Buy and Equip come back as
 * effects. The conversation tests skip restock and set their offers by hand, so prices and counts
 * are known exactly.
 */
#include "runtime/town/vpc.hpp"

#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "core/json.hpp"
#include "core/json_pull.hpp"
#include "core/json_write.hpp"
#include "runtime/town/script.hpp"
#include "support/fake_party_tables.hpp"

namespace lumo::town::vpc {
namespace {

namespace json = core::json;
using K = Effect::Kind;

constexpr std::uint32_t SWORD = 100;  // equipment, buy price 50
constexpr std::uint32_t HERB = 105;   // common, no buy price: twice its sale price

class VpcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config::apply_language(config::Language::builtin(config::Lang::Fr));
    for (std::uint32_t id = 100; id < 105; ++id) {
      tables.add(id, 2);
      tables.records[id].price = 50;
    }
    // The common items have no buy price, so an offer must fall back on twice the sale price: 7
    // becomes 14.
    for (std::uint32_t id = 105; id < 110; ++id) {
      tables.add(id, 8);
      tables.records[id].sell = 7;
    }
    // Week 16 is the week of time 0, which the restock test uses. The three ids without a record
    // must never turn up among its offers.
    for (std::uint32_t id = 100; id < 113; ++id) weeks[16].push_back(id);  // 110-112 have no record
    weeks[46] = {SWORD};
    weeks[3] = {HERB};
  }

  // The offers go straight into the state, so a test can use counts and prices that a draw would
  // not give.
  Vpc open_with(std::vector<Offer> stock, News news = {}, bool automatic = false) const {
    VpcState state;
    state.stock = std::move(stock);
    return Vpc::open(test::numbered(0, 400), test::numbered(0, 10), tables, state, news, "Eda", true, automatic);
  }

  lumo::test::FakePartyTables tables;
  Weeks weeks;
  std::vector<std::string> names{"Eda", "Ina"};
};

TEST_F(VpcTest, DaysAndWeeksFloor) {
  const struct {
    std::int64_t now, day;
    std::uint32_t week;
  } rows[] = {{0, -14807, 16},
              {EPOCH, 0, 0},
              {EPOCH - 1, -1, 51},
              {EPOCH + 7 * DAY, 7, 1},
              {EPOCH + 364 * DAY, 364, 0},
              {EPOCH + 1000 * 7 * DAY, 7000, 1000 % 52}};
  // Times before EPOCH must round down and not toward zero: one second earlier is day -1 and week
  // 51, not day 0 and week 0. Time 0 is day -14807, which lies in week -2116, and that wraps to 16
  // in a cycle of 52.
  for (const auto& r : rows) {
    EXPECT_EQ(day_of(r.now), r.day) << r.now;
    EXPECT_EQ(week_of(day_of(r.now)), r.week) << r.now;
  }
}

TEST_F(VpcTest, RestockByTheDay) {
  VpcState state;
  ASSERT_TRUE(restock(state, tables, weeks, 0));
  ASSERT_EQ(state.stock.size(), OFFERS_MAX);
  // The day changes at 08:00 UTC, so a stock made at time 0 lasts eight hours.
  EXPECT_EQ(state.expires, 8 * 3600);  // 1970-01-01 08:00 UTC, the next day's start
  std::set<std::uint32_t> items;
  for (const Offer& o : state.stock) {
    // The insert fails on a repeated id, which proves that no item is offered twice.
    EXPECT_TRUE(items.insert(o.item).second);
    ASSERT_TRUE(o.item >= 100 && o.item < 110) << o.item;
    if (o.item < 105) {
      EXPECT_TRUE(o.left >= 1 && o.left <= 3);
      EXPECT_EQ(o.price, 50U);
    } else {
      EXPECT_TRUE(o.left >= 3 && o.left <= 9);
      EXPECT_EQ(o.price, 14U);
    }
  }
  const VpcState same_day = state;
  // One second before the expiry nothing is drawn and the state is left untouched; at the expiry
  // itself a new draw is made.
  EXPECT_FALSE(restock(state, tables, weeks, 8 * 3600 - 1));
  EXPECT_EQ(state, same_day);
  ASSERT_TRUE(restock(state, tables, weeks, 8 * 3600));
  EXPECT_EQ(state.expires, 8 * 3600 + DAY);
  EXPECT_NE(state.stock, same_day.stock);
  // A stale state made again on the same day draws the same offers.
  VpcState again;
  // A fresh state has no memory of the first draw, so equal offers mean that the draw depends on
  // the day and not on earlier calls.
  ASSERT_TRUE(restock(again, tables, weeks, 0));
  EXPECT_EQ(again.stock, same_day.stock);

  // Weeks 47 and 48 sell week 46's list; an empty week offers nothing.
  VpcState w47;
  ASSERT_TRUE(restock(w47, tables, weeks, EPOCH + 47 * 7 * DAY));
  // The count left is drawn, so it is copied from the result, and this line checks the item, the
  // price and that there is one offer. The test for an empty stock keeps a failed draw from
  // reading past the end.
  EXPECT_EQ(w47.stock, (std::vector<Offer>{{SWORD, w47.stock.empty() ? 0 : w47.stock[0].left, 50}}));
  VpcState w5;
  // An empty week still counts as a restock, hence true with no offers.
  ASSERT_TRUE(restock(w5, tables, weeks, EPOCH + 5 * 7 * DAY));
  EXPECT_TRUE(w5.stock.empty());
  // The clock's extremes still land on a week.
  for (const std::int64_t t : {INT64_MIN, INT64_MAX}) {
    VpcState far;
    EXPECT_TRUE(restock(far, tables, weeks, t));
  }
}

TEST_F(VpcTest, RestockedStatesRoundTripThroughTheJournal) {
  // The fixed seed gives the same sequence on every run, so a failure can be repeated.
  std::mt19937_64 rng(7);
  for (int i = 0; i < 50; ++i) {
    VpcState s;
    // The full 64-bit value is used, so negative and very distant times are saved and read back
    // too.
    const auto now = static_cast<std::int64_t>(rng());
    (void)restock(s, tables, weeks, now);
    s.visited = (rng() & 1) != 0;
    // Any 32-bit count is tried, well beyond the 1 to 9 that a draw gives.
    if (!s.stock.empty()) s.stock[0].left = static_cast<std::uint32_t>(rng());
    const std::string text = json::to_text(s);
    const auto back = json::from_text<VpcState>(text);
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(*back, s);
    // The state is also read from a parsed tree, since reading from text and reading from a tree
    // are separate ways in and must agree.
    auto tree = json::parse(text);
    ASSERT_TRUE(tree);
    const auto from_tree = json::from_value<VpcState>(std::move(*tree));
    ASSERT_TRUE(from_tree);
    EXPECT_EQ(*from_tree, s);
  }
}

TEST_F(VpcTest, Purchases) {
  struct Row {
    const char* name;
    std::vector<Offer> stock;
    std::uint32_t gold;
    std::string script;
    std::vector<std::string> pages;
    std::vector<Effect> effects;
    bool closed;
    std::uint32_t left_after;
  };
  // The count list appears when more than one piece can be bought, going by both stock and gold:
  // three swords at 50 with 50 gold go straight to L302. For the herb at 10, two Down presses
  // choose 3, so 30 gold is asked and 127 of 130 remain. The thanks change from L44 to L34 when
  // the total reaches 50,000.
  const std::vector<Row> rows{
      {"nothing today", {}, 100, "yy", {"L1"}, {}, true, 0},
      {"one sword, equip it",
       {{SWORD, 3, 50}},
       50,
       "yyyyyyyyyy",
       {"L25", "L302", "L44", "L3", "L4", "L15"},
       {{K::Buy, SWORD, 1, 50}, {K::Equip, SWORD, 0, 0, 0}},
       false,
       2},
      {"one sword, keep it",
       {{SWORD, 3, 50}},
       50,
       "yyyyyyn",
       {"L25", "L302", "L44", "L3", "L16"},
       {{K::Buy, SWORD, 1, 50}},
       false,
       2},
      {"three of 130 left",
       {{HERB, 130, 10}},
       100,
       "yyddyyy",
       {"L25", "L2", "L44"},
       {{K::Buy, HERB, 3, 30}},
       false,
       127},
      {"49,999 thanks",
       {{HERB, 9, 49'999}},
       49'999,
       "yyyyy",
       {"L25", "L302", "L44"},
       {{K::Buy, HERB, 1, 49'999}},
       false,
       8},
      {"50,000 thanks",
       {{HERB, 9, 50'000}},
       50'000,
       "yyyyy",
       {"L25", "L302", "L34"},
       {{K::Buy, HERB, 1, 50'000}},
       false,
       8},
      {"left one: no count list",
       {{HERB, 1, 10}},
       100,
       "yyyyy",
       {"L25", "L302", "L44"},
       {{K::Buy, HERB, 1, 10}},
       false,
       0},
      {"sold out", {{HERB, 0, 10}}, 100, "yyy", {"L25", "L43"}, {}, false, 0},
      {"too poor", {{HERB, 5, 10}}, 9, "yyy", {"L25", "L35"}, {}, false, 5},
      {"declined", {{HERB, 1, 10}}, 10, "yyyny", {"L25", "L302", "L45"}, {}, false, 1},
      {"last row keeps the message", {{HERB, 1, 10}}, 10, "ydyy", {"L25"}, {}, true, 1},
      {"cancel in the list", {{HERB, 1, 10}}, 10, "yc", {"L25"}, {}, true, 1},
      {"cancel in the count list", {{HERB, 5, 10}}, 100, "yycy", {"L25", "L45"}, {}, false, 5},
  };
  for (const Row& r : rows) {
    Vpc v = open_with(r.stock);
    const auto t = test::drive<Effect>(
        v, r.script, [&](const input::Input& in) { return v.update(tables, in, 1, "Eda", names, r.gold, nullptr); });
    EXPECT_EQ(t.pages, r.pages) << r.name;
    EXPECT_EQ(t.effects, r.effects) << r.name;
    EXPECT_EQ(t.closed, r.closed) << r.name;
    // The count is lowered in the service's own state, so it is read back from there. Refused and
    // cancelled purchases must leave it as it was.
    if (!v.state().stock.empty()) {
      EXPECT_EQ(v.state().stock[0].left, r.left_after) << r.name;
    }
  }
}

TEST_F(VpcTest, ListsAndTheirBounds) {
  // The huge count is there to show that the number of rows is bounded by COUNT_ROWS_MAX and not
  // by the stock.
  Vpc v = open_with({{HERB, 4'000'000'000U, 1}, {SWORD, 0, 50}});
  const auto step = [&](char k, std::uint32_t gold) {
    return v.update(tables, test::key(k), 1, "Eda", names, gold, nullptr);
  };
  (void)step('y', GOLD_MAX);
  ASSERT_TRUE(v.menu);
  // The sold out sword stays in the list but is disabled, and the leaving row L6 comes last.
  EXPECT_EQ(v.menu->rows, (std::vector<std::pair<std::string, bool>>{
                              {"item 105  1 G  ×4000000000", true}, {"item 100  50 G  ×0", false}, {"L6", true}}));
  (void)step('y', GOLD_MAX);
  ASSERT_TRUE(v.menu);
  ASSERT_EQ(v.menu->rows.size(), COUNT_ROWS_MAX);
  ASSERT_TRUE(v.text());
  EXPECT_EQ(v.text()->first, "L7");  // the quantity question, shown whole at once
  EXPECT_EQ(v.text()->second, 2U);
  EXPECT_EQ(v.menu->rows[98].first, "99  (99 G)");
  // The gold is checked again when the purchase is confirmed.
  (void)step('u', GOLD_MAX);
  (void)step('y', GOLD_MAX);
  (void)step('y', GOLD_MAX);
  // Up wraps to the largest count, so the total is well above 10. The gold falls to 10 just before
  // the yes, and the purchase is then refused with L35 and no effect.
  const auto answer = step('y', 10);
  EXPECT_FALSE(answer.second);
  EXPECT_EQ(test::shown(v.text()), "L35");
}

TEST_F(VpcTest, GreetingNewsAndBuiltInLines) {
  // With both news flags set, L28 and L31 follow the greeting before the list opens.
  Vpc v = open_with({{HERB, 1, 10}}, {true, true});
  const auto t = test::drive<Effect>(
      v, "yyy", [&](const input::Input& in) { return v.update(tables, in, 1, "Eda", names, 0, nullptr); });
  EXPECT_EQ(t.pages, (std::vector<std::string>{"L25", "L28", "L31"}));

  // A greeting that speaks of going online is replaced by a built-in one.
  TextMap lines{{25, "Connectez-vous au Wi-Fi"}};
  VpcState state;
  state.stock = {{HERB, 1, 10}};
  Vpc built_in = Vpc::open(lines, {}, tables, state, {}, "Eda", true);
  EXPECT_EQ(test::shown(built_in.text()), "Bienvenue au VPC LS !");

  // The match ignores case, for accented letters as well.
  EXPECT_TRUE(mentions_online("Le WI-FI"));
  EXPECT_TRUE(mentions_online("TÉLÉCHARGER"));
  EXPECT_FALSE(mentions_online("Bonjour"));
  // No value means that the line needs no replacement.
  EXPECT_EQ(talk_line("Bonjour"), std::nullopt);
  // A prefix closed by a second pair of slashes is kept in front of the new text, while an
  // unclosed one is dropped with the rest of the old line.
  EXPECT_EQ(talk_line("//a//Le wi-fi"),
            "//a//Ah, un client ! Je vous montre tout de suite ce qui est arrivé ce matin à l'auberge de la Lanterne…");
  EXPECT_EQ(talk_line("//a Le wi-fi"),
            "Ah, un client ! Je vous montre tout de suite ce qui est arrivé ce matin à l'auberge de la Lanterne…");
}

}  // namespace
}  // namespace lumo::town::vpc
