/*
 * Checks the bag, the small pockets of the characters, purchases that fill one after the other,
 * and the sorting of the bag. Most operations return how much they accepted or refused, and the
 * tests compare that with the contents left behind. A long random run uses these return values to
 * keep its own account of each item. The last tests read item data and sort ranks from tables
 * built in memory, including tables cut short.
 */
#include "runtime/party/gear/inventory.hpp"

#include <map>
#include <random>

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "formats/text.hpp"
#include "support/battle_tables_writer.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/nat_writer.hpp"
#include "support/table_store.hpp"

namespace lumo::party {
namespace {

using test::CfgBinWriter;
using test::raw_int;
using test::raw_str;

TEST(InventoryBag, PutTakeAndFromPairsFollowTheKindLimit) {
  struct Case {
    std::vector<Bag::Pair> before;
    std::uint32_t id;
    std::uint32_t n;
    std::uint32_t surplus;
    std::vector<Bag::Pair> after;
  };
  // Columns are the bag before, the id, the amount, the surplus and the bag after. The last row
  // puts in the largest 32-bit amount: 99 stay and 4294967196 come back, with no wrap-around.
  const std::vector<Case> puts{
      {{}, 5, 150, 51, {{5, 99}}},     {{{5, 95}}, 5, 10, 6, {{5, 99}}},
      {{{5, 99}}, 5, 7, 7, {{5, 99}}}, {{{5, 1}}, 0, 7, 0, {{5, 1}}},
      {{{5, 1}}, 6, 0, 0, {{5, 1}}},   {{{5, 1}}, 6, 4294967295U, 4294967196U, {{5, 1}, {6, 99}}},
  };
  for (const Case& c : puts) {
    Bag bag = Bag::from_pairs(c.before);
    EXPECT_EQ(bag.put(c.id, c.n), c.surplus) << c.id << " " << c.n;
    EXPECT_EQ(bag.pairs(), c.after);
  }
  Bag bag = Bag::from_pairs({{1, 2}, {4, 3}, {8, 9}});
  EXPECT_EQ(bag.take(4, 5), 3U);
  EXPECT_EQ(bag.pairs(), (std::vector<Bag::Pair>{{1, 2}, {8, 9}}));
  EXPECT_EQ(bag.take(77, 1), 0U);
  EXPECT_EQ(Bag::from_pairs({{7, 60}, {0, 5}, {7, 60}, {9, 0}}).pairs(), (std::vector<Bag::Pair>{{7, 99}}));
}

TEST(InventoryBag, SwapAndSortByReorderOnlyWhatTheyName) {
  Bag bag = Bag::from_pairs({{1, 1}, {2, 2}, {3, 3}, {4, 4}});
  // No 99 in the bag, so nothing may move; an exchange needs both ids.
  bag.swap(1, 99);
  EXPECT_EQ(bag.pairs(), (std::vector<Bag::Pair>{{1, 1}, {2, 2}, {3, 3}, {4, 4}}));
  bag.swap(1, 4);
  EXPECT_EQ(bag.pairs(), (std::vector<Bag::Pair>{{4, 4}, {2, 2}, {3, 3}, {1, 1}}));
  // Odd ids sorted among their own places by descending count; equal keys keep their order.
  bag = Bag::from_pairs({{1, 5}, {2, 1}, {3, 9}, {4, 1}, {5, 5}});
  // Ids 1, 3 and 5 hold places 0, 2 and 4 with counts 5, 9 and 5. Sorted they become 3, 1, 5 in
  // those same places, and 2 and 4 don't move. The count is cast to int before the minus, as
  // negating an unsigned value would wrap.
  bag.sort_by([](const Bag::Pair& p) { return p.first % 2 == 1; }, [](const Bag::Pair& p) { return -int(p.second); });
  EXPECT_EQ(bag.pairs(), (std::vector<Bag::Pair>{{3, 9}, {2, 1}, {1, 5}, {4, 1}, {5, 5}}));
}

TEST(InventoryPocket, PutTakeRoomAndIntoPocket) {
  Pocket p{5, 6, 5, 0, 8, 0, 0, 0};
  // Of two equal items the later one goes, giving 5, 6, 8 and not 6, 5, 8. The rest close up, so
  // empty slots are always at the end.
  EXPECT_TRUE(pocket_take(p, 5));
  EXPECT_EQ(p, (Pocket{5, 6, 8, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(pocket_take(p, 0));
  EXPECT_FALSE(pocket_take(p, 9));
  EXPECT_FALSE(pocket_put(p, 0));  // an empty slot is no place for item 0
  EXPECT_EQ(p, (Pocket{5, 6, 8, 0, 0, 0, 0, 0}));
  EXPECT_EQ(pocket_room(p), 5U);
  EXPECT_EQ(pocket_items(p), (std::vector<std::uint32_t>{5, 6, 8}));
  Pocket one_free{1, 1, 1, 1, 1, 1, 1, 0};
  // Three are offered but one slot is free, so the result is the number stored and not the number
  // asked for.
  EXPECT_EQ(into_pocket(one_free, 9, 3, true, false), 1U);
  EXPECT_EQ(one_free[7], 9U);
  Pocket empty{};
  // Nothing goes in if the fourth argument is false or the fifth is true, however much room there
  // is. Item 0 is refused as well.
  EXPECT_EQ(into_pocket(empty, 9, 3, true, true), 0U);
  EXPECT_EQ(into_pocket(empty, 9, 3, false, false), 0U);
  EXPECT_EQ(into_pocket(empty, 0, 3, true, false), 0U);
  EXPECT_EQ(empty, Pocket{});
  EXPECT_FALSE(pocket_put(one_free, 4));
}

TEST(InventoryPurchase, FillsTheBagThenThePocketsAndGivesTheExactRest) {
  Bag bag = Bag::from_pairs({{30, 90}});
  Pocket hero{1, 1, 1, 1, 1, 0, 0, 0};
  Pocket mate{1, 1, 1, 1, 1, 1, 1, 0};
  std::vector<Pocket*> pockets{&hero, &mate};
  // The bag takes 9 to reach 99, the first pocket 3 and the second 1; the remaining 107 are
  // returned.
  EXPECT_EQ(purchase(bag, pockets, 30, 120, true), 120U - 9 - 3 - 1);
  EXPECT_EQ(bag.count(30), 99U);
  EXPECT_EQ(pocket_room(hero), 0U);
  EXPECT_EQ(mate[7], 30U);
  Bag other = Bag::from_pairs({{40, 98}});
  Pocket free{};
  std::vector<Pocket*> one{&free};
  // The bag has room for one, so four of the five come back although the pocket is empty.
  EXPECT_EQ(purchase(other, one, 40, 5, false), 4U);  // not common: no pocket takes it
  EXPECT_EQ(free, Pocket{});
}

// Random puts, takes, purchases and pocket moves: the invariants hold after
// each, and what went in is what is held plus what was given back.
TEST(InventoryProperty, RandomOperationsConserveItems) {
  std::mt19937 rng(7);
  Bag bag;
  std::array<Pocket, 4> pockets{};
  std::vector<Pocket*> order{&pockets[0], &pockets[1], &pockets[2], &pockets[3]};
  std::map<std::uint32_t, std::int64_t> in;
  // Counts one id across the bag and all four pockets, which is what the account in "in" has to
  // match.
  const auto held = [&](std::uint32_t id) {
    std::int64_t n = bag.count(id);
    for (const Pocket& p : pockets) n += std::count(p.begin(), p.end(), id);
    return n;
  };
  const auto next = [&] { return static_cast<std::uint32_t>(rng()); };
  for (int step = 0; step < 100000; ++step) {
    // Five ids are few enough for the bag's limit and full pockets to be reached often.
    const std::uint32_t id = 1 + next() % 5;
    // About a quarter of the amounts span the whole 32-bit range, to catch sums that overflow; the
    // others stay near the limit of 99 and may be 0.
    const std::uint32_t n = next() % 4 == 0 ? next() : next() % 120;
    const auto op = next() % 5;
    if (op == 0) {
      // What was accepted is the amount less the surplus. It is computed in 64 bits so that large
      // amounts can't wrap.
      in[id] += std::int64_t{n} - bag.put(id, n);
    } else if (op == 1) {
      in[id] -= bag.take(id, n);
    } else if (op == 2) {
      in[id] += std::int64_t{n} - purchase(bag, order, id, n, id % 2 == 0);
    } else if (op == 3) {
      Pocket& p = pockets[next() % 4];
      if (pocket_put(p, id)) ++in[id];
    } else {
      Pocket& p = pockets[next() % 4];
      if (pocket_take(p, id)) --in[id];
    }
    std::map<std::uint32_t, int> seen;
    for (const auto& [pid, count] : bag.pairs()) {
      ASSERT_NE(pid, 0U);
      ASSERT_GE(count, 1U);
      ASSERT_LE(count, BAG_KIND_MAX);
      // A second pair with the same id would raise its counter to 2.
      ASSERT_EQ(++seen[pid], 1);
    }
    for (const Pocket& p : pockets) {
      // After the first empty slot there may be only empty ones. In a full pocket the range is
      // empty and the check passes.
      const auto first_empty = std::find(p.begin(), p.end(), 0U);
      ASSERT_TRUE(std::all_of(first_empty, p.end(), [](std::uint32_t v) { return v == 0; }));
    }
    ASSERT_EQ(held(id), in[id]) << "step " << step;
  }
}

TEST(InventoryItemData, FieldActionAndTruncatedTables) {
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  test::ItemTablesWriter w;
  w.item({.id = 17, .field_action = 41});
  w.item({.id = 18, .field_action = 252});
  w.item({.id = 19, .field_action = 0});
  w.item({.id = 20, .field_action = 7});
  const auto table = w.item_data();
  // An action of 252 or 0 gives no result, the same answer as for an id that is not in the table.
  EXPECT_EQ(field_action_in(table, 17), 41);
  EXPECT_EQ(field_action_in(table, 18), std::nullopt);
  EXPECT_EQ(field_action_in(table, 19), std::nullopt);
  EXPECT_EQ(field_action_in(table, 65536 + 20), 7);  // ids compare on 16 bits
  EXPECT_EQ(field_action_in(table, 21), std::nullopt);
  // Every cut of the table answers without reading past its end; a record
  // whose id lies outside is not found.
  for (std::size_t len = 0; len <= table.size(); ++len) {
    const std::span<const std::uint8_t> cut(table.data(), len);
    const auto got = field_action_in(cut, 20);
    // Item 20 is the fourth record, after 12 bytes of header and three records of 32. Its first 26
    // bytes suffice, so the answer appears from length 134 on, before the record is complete.
    if (len >= 12 + 32 * 3 + 26) {
      EXPECT_EQ(got, 7) << len;
    } else {
      EXPECT_EQ(got, std::nullopt) << len;
    }
  }
  test::TableStore store(w.files("fr"));
  EXPECT_EQ(field_action(store.assets(), 17), 41);
  test::TableStore none({});
  // A missing table gives no action instead of an error.
  EXPECT_EQ(field_action(none.assets(), 17), std::nullopt);
}

TEST(InventorySort, ByTypeAndByNameFollowRanksGroupsAndNames) {
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  // Groups set the order of the bag: category 8 comes first, then equipment, then category 9. An
  // unknown category such as 12 is put with the common items.
  EXPECT_EQ(group_of(0), 1U);
  EXPECT_EQ(group_of(7), 1U);
  EXPECT_EQ(group_of(8), 0U);
  EXPECT_EQ(group_of(9), 2U);
  EXPECT_EQ(group_of(12), 0U);
  test::ItemTablesWriter w;
  w.item({.id = 100, .bits = 8});  // common, ranked 2
  w.item({.id = 101, .bits = 8});  // common, ranked 1
  w.item({.id = 102, .bits = 8});  // common, unranked
  w.item({.id = 50, .bits = 8});   // common, unranked, lower id
  w.item({.id = 200, .bits = 0});  // weapon, unranked
  w.item({.id = 300, .bits = 9});  // important
  w.name({.id = 102, .name = "Zeste"});
  w.name({.id = 50, .name = "abricot"});
  w.name({.id = 200, .name = "Épée"});
  CfgBinWriter sort;
  // The values are the id, the rank by type and the rank by name. The two ranks of 100 and 101 run
  // in opposite directions, so sorting with the wrong one shows at once.
  sort.entry(103, {raw_int(100), raw_int(2), raw_int(20)});
  sort.entry(103, {raw_int(101), raw_int(1), raw_int(30)});
  sort.entry(103, {raw_int(300), raw_str(sort.string("x")), raw_int(1)});  // not three integers: unranked
  auto files = w.files("fr");
  files["data/prm/itemsort.gp2/itemsort_fr.bin"] = sort.build();
  test::TableStore store(files);
  const auto ranks = sort_ranks(store.assets());
  EXPECT_EQ(ranks.size(), 2U);
  EXPECT_EQ(ranks.at(101), (SortRank{1, 30}));

  // An item without a record counts as common.
  const Bag start = Bag::from_pairs({{300, 1}, {200, 1}, {102, 1}, {999, 1}, {100, 1}, {50, 1}, {101, 1}});
  Bag by_type = start;
  sort_bag(by_type, store.assets(), false);
  const auto ids = [](const Bag& b) {
    std::vector<std::uint32_t> out;
    for (const auto& p : b.pairs()) out.push_back(p.first);
    return out;
  };
  // Within the common items the ranked come first, 101 (1) before 100 (2), then the unranked by
  // id: 50, 102, 999. The weapon and the important item follow as later groups.
  EXPECT_EQ(ids(by_type), (std::vector<std::uint32_t>{101, 100, 50, 102, 999, 200, 300}));
  Bag again = by_type;
  sort_bag(again, store.assets(), false);
  // Sorting a sorted bag must change nothing.
  EXPECT_EQ(again, by_type);
  Bag by_name = start;
  sort_bag(by_name, store.assets(), true);
  // Now 100 (20) precedes 101 (30). The unranked follow by name, 999 without one ahead of
  // "abricot" and "Zeste". Groups still come first, so "Épée" stays behind them.
  EXPECT_EQ(ids(by_name), (std::vector<std::uint32_t>{100, 101, 999, 50, 102, 200, 300}));
  // Without a rank the key ends in the id padded with zeros. Compared as text, an unpadded 102
  // would come before 50.
  EXPECT_EQ(sort_key(7, 3, nullptr, "", false), (SortKey{3, "0300007"}));
  // Accented capitals are lowered too, which a conversion limited to ASCII would leave as they
  // are.
  EXPECT_EQ(lower_case("ÉPÉE Zèbre"), "épée zèbre");
}

}  // namespace
}  // namespace lumo::party
