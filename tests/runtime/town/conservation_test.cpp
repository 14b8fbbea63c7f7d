// Random key sequences through the counters, with the effects applied the
// way the field applies them: no gold and no item is ever made or lost.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "runtime/party/gear/inventory.hpp"
#include "runtime/town/alchemy.hpp"
#include "runtime/town/church.hpp"
#include "runtime/town/medals.hpp"
#include "runtime/town/script.hpp"
#include "runtime/town/shop.hpp"
#include "runtime/town/vpc.hpp"
#include "support/fake_party_tables.hpp"

namespace lumo::town {
namespace {

// Confirm makes up 5 of the 14 keys, so random play gets deep into the menus instead of cancelling
// early.
constexpr std::string_view kKeys = "yyyyyncdduurl.";

class Conservation : public ::testing::Test {
 protected:
  void SetUp() override {
    config::apply_language(config::Language::builtin(config::Lang::Fr));
    // The record takes its fields in another order than the arguments: category, 0, resale, sell,
    // then price.
    const auto item = [&](std::uint32_t id, std::uint32_t category, std::uint32_t price, std::uint32_t resale,
                          std::uint32_t sell) {
      tables.add(id, category);
      tables.records[id] = {category, 0, resale, sell, price, false};
    };
    item(13005, 2, 100, 1, 50);
    item(22001, 8, 10, 1, 5);
    item(22002, 8, 7, 0, 0);
    // At 9,000,000 a piece, selling this item can drive the purse towards GOLD_MAX.
    item(22003, 8, 1, 2, 9'000'000);
    for (const auto& p : medals::REWARDS) item(p.item, 8, 1, 1, 1);
    for (const auto& p : medals::EXCHANGE) item(p.item, 8, 1, 1, 1);
  }

  // The party's purse and bag as the field keeps them, and the sums that
  // must account for every change.
  struct World {
    // Wider than the 32-bit gold the counters take, so the sums in the test do not wrap.
    std::uint64_t gold = 0;
    party::Bag bag;
    // Refunds are taken back out of paid, which keeps gold + paid equal to the starting gold +
    // earned.
    std::uint64_t paid = 0, earned = 0;
  };

  lumo::test::FakePartyTables tables;
  std::vector<std::string> names{"Eda", "Ina"};
};

char random_key(std::mt19937& rng) {
  // Both bounds of the distribution are inclusive, hence the size minus one.
  return kKeys[std::uniform_int_distribution<std::size_t>(0, kKeys.size() - 1)(rng)];
}

TEST_F(Conservation, ShopAndMailOrderNeverMakeGoldOrItems) {
  // A fixed seed repeats the same run with a given standard library. The distributions may differ
  // between libraries, so no check relies on exact counts.
  std::mt19937 rng(1234);
  std::uint64_t buys = 0, sales = 0, orders = 0;
  for (int visit = 0; visit < 200; ++visit) {
    World w;
    w.gold = std::uniform_int_distribution<std::uint32_t>(0, 400)(rng);
    // Three below the limit, even a sale for 5 would pass GOLD_MAX, so it must not go through.
    if (visit % 7 == 0) w.gold = GOLD_MAX - 3;
    // A stack ends at 99, so 98 herbs leave room for one more and further purchases reach the
    // refund.
    w.bag = party::Bag::from_pairs({{22001, 98}, {22003, 2}, {22002, 1}});
    const party::Bag start = w.bag;
    const std::uint64_t start_gold = w.gold;
    // Signed, because sales can take out more than was bought.
    std::map<std::uint32_t, std::int64_t> moved;  // items in (+) and out (−)

    shop::Data d;
    d.stock = shop::wares({{13005, 22001, 22002}, 100, 0}, tables);
    d.lines = test::numbered(0, 30);
    d.labels = test::numbered(5, 7);
    shop::Shop s = shop::Shop::open(std::move(d), "Bonjour", "Eda");
    vpc::VpcState state;
    // Each row gives item, number left and price. The prices 3 and 100 are repeated in the checks
    // on orders below and must change together with them. A stock of 130 is more than a stack
    // holds, so an order can exceed the room.
    state.stock = {{22001, 130, 3}, {13005, 2, 100}};
    vpc::Vpc v = vpc::Vpc::open({}, {}, tables, state, {}, "Eda", true);
    bool shop_open = true, vpc_open = true;
    for (int frame = 0; frame < 300 && (shop_open || vpc_open); ++frame) {
      const auto gold = static_cast<std::uint32_t>(w.gold);
      // The shop runs until it closes, and the mail order gets what is left of the 300 frames.
      // Both work on the same purse and bag.
      if (shop_open) {
        auto [open, e] = s.update(tables, test::key(random_key(rng)), 0.5F, "Eda", names, w.bag.pairs(), gold, nullptr);
        shop_open = open;
        if (e && e->kind == shop::Effect::Kind::Buy) {
          ASSERT_LE(e->price, w.gold);
          ++buys;
          w.gold -= e->price;
          w.paid += e->price;
          // What the bag cannot take is refunded, as the field does.
          if (w.bag.put(e->item, 1) == 1) {
            w.gold += e->price;
            w.paid -= e->price;
          } else {
            ++moved[e->item];
          }
        } else if (e && e->kind == shop::Effect::Kind::Sell) {
          // take() returns how many it removed, so anything but 1 means the item was not there.
          ASSERT_EQ(w.bag.take(e->item, 1), 1U) << "sold an item the bag does not hold";
          --moved[e->item];
          ++sales;
          w.gold += e->price;
          w.earned += e->price;
          ASSERT_LE(w.gold, GOLD_MAX);
        }
        continue;
      }
      auto [open, e] = v.update(tables, test::key(random_key(rng)), 0.5F, "Eda", names, gold, nullptr);
      vpc_open = open;
      if (e && e->kind == vpc::Effect::Kind::Buy) {
        ASSERT_LE(e->total, w.gold);
        ++orders;
        ASSERT_EQ(std::uint64_t{e->count} * (e->item == 22001 ? 3 : 100), e->total);
        w.gold -= e->total;
        w.paid += e->total;
        // With 98 held, an order of 5 at 3 gold costs 15; one fits, 4 are surplus, 12 gold come
        // back and 3 stay paid.
        const std::uint32_t surplus = w.bag.put(e->item, e->count);
        moved[e->item] += e->count - surplus;
        w.gold += std::uint64_t{surplus} * (e->item == 22001 ? 3 : 100);
        w.paid -= std::uint64_t{surplus} * (e->item == 22001 ? 3 : 100);
      }
    }
    // Every coin is accounted for: what is left plus what was paid equals the start plus what was
    // earned.
    EXPECT_EQ(w.gold + w.paid, start_gold + w.earned);
    for (const auto& [id, n] : moved) {
      EXPECT_EQ(static_cast<std::int64_t>(w.bag.count(id)), static_cast<std::int64_t>(start.count(id)) + n) << id;
    }
    for (const auto& o : v.state().stock) EXPECT_LE(o.left, 130U);
  }
  // The random keys reach every kind of effect.
  EXPECT_GT(buys, 0U);
  EXPECT_GT(sales, 0U);
  EXPECT_GT(orders, 0U);
}

TEST_F(Conservation, ChurchChargesOnlyWhatThePartyHas) {
  std::mt19937 rng(99);
  std::uint64_t charged = 0;
  for (int visit = 0; visit < 200; ++visit) {
    // At most 2000 gold against raise prices of up to 4910 at level 99 means some wishes are too
    // expensive.
    std::uint64_t gold = std::uniform_int_distribution<std::uint32_t>(0, 2000)(rng);
    std::vector<church::Soul> souls(3);
    for (std::size_t i = 0; i < souls.size(); ++i) {
      souls[i].name = names[i % names.size()];
      souls[i].level = std::uniform_int_distribution<std::uint32_t>(1, 99)(rng);
      // The first member is never dead, so the party always has someone standing.
      souls[i].dead = i > 0 && (rng() & 1) != 0;
      souls[i].poisoned = (rng() & 1) != 0;
      souls[i].cursed = (rng() & 1) != 0;
    }
    church::Church c(test::numbered(0, 1100));
    c.open("Eda", false);
    for (int frame = 0; frame < 300; ++frame) {
      auto [open, e] = c.update(test::key(random_key(rng)), 0.5F, "Eda", souls, static_cast<std::uint32_t>(gold));
      // Saving and quitting cost nothing; the kinds left are raise, cure and bless, which is why
      // the last branch below needs no test.
      if (e && e->kind != church::Effect::Kind::Save && e->kind != church::Effect::Kind::Quit) {
        ASSERT_LT(e->who, souls.size());
        ASSERT_LE(e->price, gold);
        gold -= e->price;
        ++charged;
        // A reference, so the change shows in the party passed to the next update and the same
        // service cannot rightly be sold twice.
        church::Soul& s = souls[e->who];
        if (e->kind == church::Effect::Kind::Raise) {
          ASSERT_TRUE(s.dead);
          s.dead = false;
        } else if (e->kind == church::Effect::Kind::Cure) {
          // A dead member has to be raised before the poison can be cured.
          ASSERT_TRUE(s.poisoned && !s.dead);
          s.poisoned = false;
        } else {
          ASSERT_TRUE(s.cursed && !s.dead);
          s.cursed = false;
        }
      }
      if (!open) break;
    }
  }
  EXPECT_GT(charged, 0U);
}

TEST_F(Conservation, MedalsAreHandedInOnlyForWhatIsGiven) {
  std::mt19937 rng(5);
  std::size_t total_gifts = 0;
  for (int visit = 0; visit < 300; ++visit) {
    std::uint32_t given = std::uniform_int_distribution<std::uint32_t>(0, 120)(rng);
    std::uint32_t held = std::uniform_int_distribution<std::uint32_t>(0, 40)(rng);
    party::Bag bag = party::Bag::from_pairs({{medals::MINI_MEDAL, held}});
    // Some rewards are already held 99 times: there is no room for them.
    for (const auto& p : medals::REWARDS) {
      // Filling a stack to 99 in about one case of three makes both outcomes occur, gift given and
      // gift held back.
      if ((rng() % 3) == 0) (void)bag.put(p.item, 99);
    }
    for (const auto& p : medals::EXCHANGE) {
      if ((rng() % 3) == 0) (void)bag.put(p.item, 99);
    }
    const party::Bag start = bag;
    // Captures the bag by reference, so the room reflects gifts already put in during this visit.
    const Room room = [&](std::uint32_t item) { return bag.room(item); };
    medals::Medals m = medals::Medals::open(test::numbered(0, 160), tables, "Eda", true, given, held);
    std::uint32_t handed = 0;
    std::vector<std::uint32_t> gifts;
    for (int frame = 0; frame < 300; ++frame) {
      auto [open, effects] = m.update(test::key(random_key(rng)), 0.5F, "Eda", room);
      // One update can return several effects; they are applied in the order given.
      for (const auto& e : effects) {
        if (e.kind == medals::Effect::Kind::HandIn) {
          ASSERT_EQ(bag.take(medals::MINI_MEDAL, e.value), e.value) << "handed in medals not held";
          handed += e.value;
          // Follows the same cap as the counter, so the two totals can be compared at the end of
          // the visit.
          given = std::min(given + e.value, medals::GIVEN_MAX);
        } else {
          ASSERT_EQ(bag.put(e.value, 1), 0U) << "a reward given into a full bag";
          gifts.push_back(e.value);
        }
      }
      if (!open) break;
    }
    EXPECT_LE(given, medals::GIVEN_MAX);
    // Medals leave the bag solely by being handed in, so the rest plus those handed in is the
    // starting number.
    EXPECT_EQ(bag.count(medals::MINI_MEDAL) + handed, start.count(medals::MINI_MEDAL));
    EXPECT_EQ(m.given(), given);
    total_gifts += gifts.size();
  }
  EXPECT_GT(total_gifts, 0U);
}

TEST_F(Conservation, ThePotTakesWhatIsHeldAndGivesOnlyIntoRoom) {
  std::mt19937 rng(77);
  std::size_t made = 0;
  for (int visit = 0; visit < 200; ++visit) {
    party::Bag bag;
    for (const std::uint32_t id : {22001U, 22002U, 22003U}) {
      (void)bag.put(id, std::uniform_int_distribution<std::uint32_t>(0, 99)(rng));
    }
    // Filled once before the pot opens and not refreshed later. The pot must keep up with its own
    // use, or the check on taking fails.
    std::map<std::uint32_t, std::uint32_t> held;
    for (const auto& [id, n] : bag.pairs()) held[id] = n;
    alchemy::Recipe herb;
    herb.number = 1;
    herb.product = 22001;
    // Each product is an ingredient of the other recipe, so one brew can supply the next.
    herb.ingredients = {{22002, 1}, {22003, 2}};
    alchemy::Recipe dust;
    dust.number = 2;
    dust.product = 22002;
    dust.ingredients = {{22001, 3}};
    // Reads the live bag, so items taken or given earlier in the visit change the room.
    const Room room = [&](std::uint32_t item) { return bag.room(item); };
    alchemy::Alchemy pot = alchemy::Alchemy::open({herb, dust}, {test::numbered(0, 60), test::numbered(0, 5)}, tables,
                                                  "Eda", true, {1, 2}, held, {}, 2 * rng() + 1, room);
    std::uint64_t taken = 0, given = 0;
    const std::uint64_t start = bag.count(22001) + bag.count(22002) + bag.count(22003);
    for (int frame = 0; frame < 300; ++frame) {
      auto [open, effects] = pot.update(test::key(random_key(rng)), 0.5F, "Eda");
      for (const auto& e : effects) {
        if (e.kind == alchemy::Effect::Kind::Take) {
          ASSERT_EQ(bag.take(e.item, e.count), e.count) << "took what the bag does not hold";
          taken += e.count;
        } else if (e.kind == alchemy::Effect::Kind::Give) {
          ASSERT_EQ(bag.put(e.item, e.count), 0U) << "made more than the bag takes";
          given += e.count;
          ++made;
        }
      }
      if (!open) break;
    }
    // Taken and given are counted apart because brewing changes the number of items: dust uses 3
    // and gives 1, so the bag has 2 fewer, and bag + 3 equals start + 1.
    EXPECT_EQ(bag.count(22001) + bag.count(22002) + bag.count(22003) + taken, start + given);
  }
  // Counts the times something was given, and makes sure the random keys really brewed.
  EXPECT_GT(made, 0U);
}

}  // namespace
}  // namespace lumo::town
