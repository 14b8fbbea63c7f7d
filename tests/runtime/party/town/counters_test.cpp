/*
 * Drives the inn and the bank with pressed keys, one update per frame, and checks the page shown,
 * the menu rows and the money asked for. Neither counter changes the purse itself: update receives
 * the current gold and returns whether it is still open, plus at most one Stay or Transfer for the
 * caller to carry out. Pages are recognised by number, since numbered makes line n read "Ln".
 */
#include <cstdlib>
#include <initializer_list>
#include <random>

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "runtime/party/town/bank.hpp"
#include "runtime/party/town/inn.hpp"

namespace lumo::party {
namespace {

using input::Action;

// Sets an environment variable for the scope of a test.
class ScopedEnv {
 public:
  // Keeps the pointer, not a copy, because the destructor needs the name again; a string literal
  // lives long enough.
  ScopedEnv(const char* name, const char* value) : name_(name) { setenv(name, value, 1); }
  // Removes the variable rather than restoring an earlier value, which fits the fixture, as SetUp
  // has already cleared it.
  ~ScopedEnv() { unsetenv(name_); }
  // A copy would unset the variable when it is destroyed, while the first object is still in
  // scope.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
};

class Counters : public ::testing::Test {
 protected:
  void SetUp() override {
    config::apply_language(config::Language::builtin(config::Lang::Fr));
    // Clears settings inherited from the shell before each test. A test that wants one sets it
    // afterwards in its own body.
    unsetenv("LUMO_AUTO");
    unsetenv("LUMO_INN");
  }
};

// Every line says its own number.
TextMap numbered(std::initializer_list<std::uint32_t> numbers) {
  TextMap m;
  for (const std::uint32_t n : numbers) m[n] = "L" + std::to_string(n);
  return m;
}

TextMap inn_lines() { return numbered({0, 1, 2, 1000, 1001, 1010, 1011, 1020, 1090}); }

input::Input keys(std::initializer_list<Action> actions) {
  input::Input in{input::Bindings{}};
  for (const Action a : actions) in.press(a);
  return in;
}

// Shows "-" when there is no page, which cannot be mistaken for a numbered line.
std::string shown(const std::optional<std::pair<std::string_view, std::size_t>>& t) {
  return t ? std::string(t->first) : std::string("-");
}

TEST_F(Counters, PricePerHeadLine) {
  // One plus sign, surrounding blanks (the wide one too) and tags are accepted. Text that is not a
  // number, is negative or exceeds 32 bits falls back to a price of 1.
  const std::pair<const char*, std::uint32_t> rows[] = {
      {"120", 120}, {"+35", 35}, {"  7 \u3000", 7},           {"<c1>80<c0>", 80},
      {"++3", 1},   {"-3", 1},   {"4294967295", 4294967295U}, {"4294967296", 1},
      {"1x", 1},    {"", 1},
  };
  for (const auto& [text, price] : rows) EXPECT_EQ(inn::price_per_head({{10000, text}}), price) << text;
  EXPECT_EQ(inn::price_per_head({}), 1U);
  // Four times 2^30 is 2^32, which would wrap to 0 and make the stay free; the total stops at the
  // largest 32-bit value instead.
  EXPECT_EQ(inn::total_price(4, 1U << 30), 4294967295U);
  EXPECT_EQ(inn::total_price(3, 20), 60U);
}

TEST_F(Counters, InnStaysOnceWhenTheGoldCoversThePrice) {
  // Three heads at 20 cost 60, so the two purses sit exactly on the price and one short of it.
  for (const std::uint32_t gold : {60U, 59U}) {
    inn::Inn inn = inn::Inn::open(inn_lines(), "Eda", true, false, false, 3, 20);
    EXPECT_EQ(shown(inn.text()), "L1000");
    EXPECT_EQ(inn.update(keys({Action::Confirm}), 1, "Eda", gold), std::pair(true, std::optional<inn::Stay>{}));
    ASSERT_TRUE(inn.menu);
    EXPECT_EQ(inn.menu->rows.size(), 3U);
    EXPECT_EQ(inn.menu->rows[1].first, "L1");
    (void)inn.update(keys({Action::Confirm}), 1, "Eda", gold);
    std::vector<inn::Stay> stays;
    int frames = 0;
    // Confirm is pressed in each frame until the inn closes, so a stay handed out twice would show
    // up in the list. The limit of 20 stops an inn that does not close.
    for (bool open = true; open && frames < 20; ++frames) {
      auto [still, stay] = inn.update(keys({Action::Confirm}), 1, "Eda", gold);
      if (stay) stays.push_back(*stay);
      if (frames == 0) {
        EXPECT_EQ(shown(inn.text()), gold == 60 ? "L1011" : "L1020");
      }
      open = still;
    }
    EXPECT_LT(frames, 20);
    const std::vector<inn::Stay> expected = gold == 60 ? std::vector<inn::Stay>{{60, false}} : std::vector<inn::Stay>{};
    EXPECT_EQ(stays, expected);
  }
  // Four heads at 2^30 each: the total saturates and no purse covers it.
  inn::Inn dear = inn::Inn::open(inn_lines(), "Eda", true, false, false, 4, 1U << 30);
  (void)dear.update(keys({Action::Confirm}), 1, "Eda", 9'999'999);
  (void)dear.update(keys({Action::Confirm}), 1, "Eda", 9'999'999);
  EXPECT_EQ(shown(dear.text()), "L1020");
}

TEST_F(Counters, InnAtNightAndCancel) {
  const ScopedEnv rest("LUMO_INN", "rest");
  inn::Inn night = inn::Inn::open(inn_lines(), "Eda", false, true, true, 1, 5);
  EXPECT_EQ(shown(night.text()), "L1001");
  (void)night.update(keys({Action::Confirm}), 1, "Eda", 100);
  ASSERT_TRUE(night.menu);
  // By night the menu has two rows instead of three, so the "rest" setting finds no row to select
  // and the cursor stays at 0.
  EXPECT_EQ(night.menu->rows.size(), 2U);
  (void)night.update(keys({}), 1, "Eda", 100);
  EXPECT_EQ(night.menu->cursor, 0U);  // no rest to point at by night
  (void)night.update(keys({Action::Confirm, Action::Cancel}), 1, "Eda", 100);
  EXPECT_EQ(shown(night.text()), "L1090");
  EXPECT_EQ(night.update(keys({Action::Confirm}), 1, "Eda", 100).first, false);

  // The setting is still in force by day, where the third Confirm yields the stay at 1 × 5 gold.
  inn::Inn day = inn::Inn::open(inn_lines(), "Eda", false, true, false, 1, 5);
  (void)day.update(keys({Action::Confirm}), 1, "Eda", 100);
  (void)day.update(keys({Action::Confirm}), 1, "Eda", 100);
  EXPECT_EQ(day.update(keys({Action::Confirm}), 1, "Eda", 100).second, (inn::Stay{5, true}));
}

TEST_F(Counters, InnUnderAutoCloses) {
  // With no lines and no keys, the automatic mode must get through by itself: 2 heads at 1 cost 2
  // of the 10 gold, and the single stay has to come within 100 frames.
  inn::Inn inn = inn::Inn::open({}, "Eda", true, false, false, 2, 1);
  inn.automatic = true;
  int stays = 0;
  int frames = 0;
  for (bool open = true; open && frames < 100; ++frames) {
    auto [still, stay] = inn.update(keys({}), 0.016F, "Eda", 10);
    stays += stay ? 1 : 0;
    open = still;
  }
  EXPECT_LT(frames, 100);
  EXPECT_EQ(stays, 1);
}

TEST_F(Counters, PagesAppearAtSixtyCharactersASecond) {
  inn::Inn inn = inn::Inn::open({{1000, "abcdéfghij"}}, "Eda", true, false, false, 1, 1);
  (void)inn.update(keys({}), 0.05F, "Eda", 0);
  // 0.05 s at 60 characters a second shows 3. The page counts characters, not bytes, so it is
  // complete at 10 although "é" takes two bytes.
  EXPECT_EQ(inn.text()->second, 3U);
  (void)inn.update(keys({}), std::numeric_limits<float>::quiet_NaN(), "Eda", 0);
  EXPECT_EQ(inn.text()->second, 3U);
  (void)inn.update(keys({Action::Confirm}), 0, "Eda", 0);  // completes the page
  EXPECT_EQ(inn.text()->second, 10U);
  EXPECT_FALSE(inn.menu);
  (void)inn.update(keys({Action::Confirm}), 0, "Eda", 0);
  EXPECT_TRUE(inn.menu);
}

TextMap bank_lines() {
  return numbered(
      {0, 1, 2, 10, 11, 1000, 1001, 1002, 1010, 1011, 1013, 1015, 1020, 1021, 1023, 1024, 1030, 1090, 1091});
}

// Drives the bank with one frame of keys.
struct Visit {
  bank::Bank bank;
  std::uint32_t gold;
  std::uint32_t banked;
  std::vector<bank::Transfer> transfers{};
  bool open = true;

  void frame(std::initializer_list<Action> actions) {
    // A frame lasts one second, enough for 60 characters, so the short numbered pages are complete
    // and a single Confirm turns them.
    auto [still, t] = bank.update(keys(actions), 1, "Eda", gold, banked);
    open = still;
    if (!t) return;
    transfers.push_back(*t);
    const auto after = bank::apply(gold, banked, *t);
    // The assertion leaves just this function, not the test that called it, and it needs frame to
    // return void.
    ASSERT_TRUE(after);
    gold = after->gold;
    banked = after->balance;
  }
};

Visit visit(std::uint32_t gold, std::uint32_t banked) {
  return Visit{bank::Bank::open(bank_lines(), "Eda", true, banked), gold, banked};
}

TEST_F(Counters, BankDepositsAndWithdrawsByThousands) {
  Visit v = visit(2500, 0);
  EXPECT_EQ(shown(v.bank.text()), "L1000");
  v.frame({Action::Confirm});
  EXPECT_EQ(shown(v.bank.text()), "L1001");
  v.frame({Action::Confirm});
  ASSERT_TRUE(v.bank.menu);
  v.frame({Action::Confirm});  // deposit
  EXPECT_EQ(shown(v.bank.text()), "L1010");
  v.frame({Action::Confirm});
  ASSERT_TRUE(v.bank.menu);
  EXPECT_EQ(v.bank.menu->rows[0].first, "◀ 1000 ▶");
  v.frame({Action::Right});
  // 2500 gold holds two whole thousands, so the amount cannot go past 2000.
  v.frame({Action::Right});  // at the maximum of 2
  EXPECT_EQ(v.bank.menu->rows[0].first, "◀ 2000 ▶");
  // At the maximum, both keys together end one step lower.
  v.frame({Action::Right, Action::Left});
  EXPECT_EQ(v.bank.menu->rows[0].first, "◀ 1000 ▶");
  // The amount is on the first row; Down reaches the row that accepts it.
  v.frame({Action::Down});
  v.frame({Action::Confirm});
  EXPECT_EQ(v.transfers, (std::vector<bank::Transfer>{{1000}}));
  EXPECT_EQ(v.gold, 1500U);
  EXPECT_EQ(v.banked, 1000U);
  for (int k = 0; k < 3 && v.open; ++k) v.frame({Action::Confirm});
  EXPECT_FALSE(v.open);
}

TEST_F(Counters, BankRefusals) {
  struct Case {
    std::uint32_t gold, banked;
    std::size_t row;
    const char* said;
  };
  // Rows 0, 1 and 2 are deposit, withdraw and leave. The pairs straddle each limit: a balance of
  // 999,998,000 has room for one more thousand, 999,999,000 has not. Withdrawing 1,000 brings
  // 9,998,999 gold to 9,999,999, which fits, while 9,999,000 would reach 10,000,000. The farewell
  // differs with a balance in the bank.
  const Case cases[] = {
      {999, 0, 0, "L1013"},  {5000, 999'999'000, 0, "L1015"}, {5000, 999'998'000, 0, "L1010"},
      {5000, 0, 1, "L1023"}, {9'999'000, 5000, 1, "L1024"},   {9'998'999, 5000, 1, "L1020"},
      {5000, 0, 2, "L1090"}, {5000, 7000, 2, "L1091"},
  };
  for (const Case& c : cases) {
    Visit v = visit(c.gold, c.banked);
    v.frame({Action::Confirm});
    v.frame({Action::Confirm});
    for (std::size_t k = 0; k < c.row; ++k) v.frame({Action::Down});
    v.frame({Action::Confirm});
    EXPECT_EQ(shown(v.bank.text()), c.said) << c.gold << " " << c.banked << " row " << c.row;
  }
}

// The bank moves on pressed keys alone: left without a key it keeps its
// page, and with gold below 1,000 each refused deposit waits for the next
// press before it comes back to the menu.
TEST_F(Counters, BankWaitsForTheKeys) {
  Visit v = visit(999, 0);
  for (int f = 0; f < 300; ++f) v.frame({});
  EXPECT_EQ(shown(v.bank.text()), "L1000");
  EXPECT_FALSE(v.bank.menu);
  v.frame({Action::Confirm});
  v.frame({Action::Confirm});
  ASSERT_TRUE(v.bank.menu);
  v.frame({Action::Confirm});  // deposit: refused
  for (int f = 0; f < 300; ++f) v.frame({});
  EXPECT_EQ(shown(v.bank.text()), "L1013");
  EXPECT_FALSE(v.bank.menu);
  EXPECT_TRUE(v.open);
}

// A balance below 1,000 (a hand-edited save) offers nothing to withdraw.
TEST_F(Counters, BankSmallBalanceGivesNoTransfer) {
  Visit v = visit(0, 500);
  v.frame({Action::Confirm});
  v.frame({Action::Confirm});
  v.frame({Action::Down});
  v.frame({Action::Confirm});
  EXPECT_EQ(shown(v.bank.text()), "L1020");
  v.frame({Action::Confirm});
  ASSERT_TRUE(v.bank.menu);
  // 500 is not zero, so the bank does not refuse outright, but it holds no whole thousand: the
  // amount stays at 0 even after Right, and the accepting row is disabled.
  EXPECT_EQ(v.bank.menu->rows[0].first, "◀ 0 ▶");
  EXPECT_FALSE(v.bank.menu->rows[1].second);
  v.frame({Action::Right});
  v.frame({Action::Down});
  v.frame({Action::Confirm});
  EXPECT_TRUE(v.transfers.empty());
  EXPECT_EQ(v.gold, 0U);
}

TEST_F(Counters, BankApplyMovesOneSumOrRefuses) {
  // A positive transfer moves gold into the bank and a negative one takes it out. The refusals
  // below cover too little gold, an overfull purse and a full bank.
  EXPECT_EQ(bank::apply(5000, 0, {3000}), (bank::Purse{2000, 3000}));
  EXPECT_EQ(bank::apply(5000, 3000, {-3000}), (bank::Purse{8000, 0}));
  EXPECT_EQ(bank::apply(10'500'000, 0, {1000}), std::nullopt);  // would keep more than a purse holds
  EXPECT_EQ(bank::apply(500, 0, {1000}), std::nullopt);
  EXPECT_EQ(bank::apply(9'999'999, 1000, {-1000}), std::nullopt);
  EXPECT_EQ(bank::apply(1000, bank::BANK_MAX, {1000}), std::nullopt);
  // The argument counts thousands, not gold.
  EXPECT_EQ(bank::amount_line(1234), "◀ 1234000 ▶");
}

// Random visits: gold + balance is kept and both stay within their caps.
TEST_F(Counters, RandomBankVisitsKeepTheSum) {
  // The fixed seed gives the same keys in each run, so a failure can be repeated.
  std::mt19937 rng(11);
  // Confirm fills three of the eight places so that random visits get through the menus often
  // enough to settle something.
  const Action actions[] = {Action::Confirm, Action::Confirm, Action::Confirm, Action::Cancel,
                            Action::Up,      Action::Down,    Action::Left,    Action::Right};
  // Both sums start a few thousand below their caps, so the limits come into play early.
  std::uint32_t gold = 9'998'500;
  std::uint32_t banked = 999'997'000;
  std::size_t settled = 0;
  for (int n = 0; n < 50; ++n) {
    Visit v = visit(gold, banked);
    const std::uint64_t total = std::uint64_t{gold} + banked;
    for (int f = 0; f < 300 && v.open; ++f) {
      const Action a = actions[rng() % 8];
      const Action b = actions[rng() % 8];
      if (rng() % 4 == 0) {
        v.frame({a, b});
      } else {
        v.frame({a});
      }
      ASSERT_EQ(std::uint64_t{v.gold} + v.banked, total);
      ASSERT_LE(v.gold, bank::POCKET_MAX);
      ASSERT_LE(v.banked, bank::BANK_MAX);
    }
    // A visit settles one transfer at most.
    EXPECT_LE(v.transfers.size(), 1U);
    settled += v.transfers.size();
    gold = v.gold;
    banked = v.banked;
    // Every tenth visit draws new gold, which the next total takes into account.
    if (n % 10 == 9) gold = static_cast<std::uint32_t>(rng() % bank::POCKET_MAX);
  }
  // Without some settled transfers the checks above would pass on visits that moved nothing.
  EXPECT_GT(settled, 5U);
}

}  // namespace
}  // namespace lumo::party
