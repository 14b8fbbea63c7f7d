// A saved game applied over a fresh field and taken back as a snapshot, with
// the journal's own reader and writer in between.
#include "runtime/field/game/snapshot.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "runtime/save/save.hpp"
#include "support/save_fixture.hpp"

namespace lumo::field {
namespace {

// `std::unique` drops only neighbouring duplicates, so the sort has to come first.
template <typename T>
void as_set(std::vector<T>& v) {
  std::ranges::sort(v);
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

// What a load and a snapshot change in a record: sets come out sorted, the
// spawn flag is false, `live` is at most 4 and there are always five threads.
save::SaveData normalised(save::SaveData d) {
  d.spawn = false;
  // `opened` is handled apart because its elements have another type, and the pointers in a braced
  // list must share one.
  for (auto* v : {&d.flags, &d.marks, &d.global, &d.items, &d.learned, &d.recipes, &d.recipes_made}) as_set(*v);
  as_set(d.opened);
  d.live = std::min<std::uint64_t>(d.live, 4);
  d.threads.resize(THREADS, save::Thread{});
  for (auto& [stage, flags, marks] : d.threads) {
    as_set(flags);
    as_set(marks);
  }
  // Only the first two members are compared and this sort is not stable, so the expected order is
  // defined only while no two nodes share that pair.
  std::ranges::sort(d.nodes, [](const auto& a, const auto& b) {
    return std::pair(std::get<0>(a), std::get<1>(a)) < std::pair(std::get<0>(b), std::get<1>(b));
  });
  std::ranges::sort(d.quests);
  std::ranges::sort(d.gathered);
  return d;
}

// The map, position and facing are handed to `to_save` separately, so the record's own place is
// rebuilt here for the round trip.
Place place_of(const save::SaveData& d) { return {d.map, {d.position[0], d.position[1], d.position[2]}, d.facing}; }

TEST(FieldSnapshot, FullRecordRoundTripsThroughTheJournal) {
  const save::SaveData in = test::full_save();
  Saved saved;
  Progress progress = Progress::make({});
  // False means that the record has pockets; true marks an old journal without them.
  EXPECT_FALSE(apply_save(saved, progress, in));
  const save::SaveData out = to_save(saved, progress, place_of(in));
  EXPECT_EQ(out, normalised(in));

  // The second pass goes through the journal's bytes. Comparing `Saved` and `Progress` themselves,
  // and not only the records, also catches a difference that `to_save` would not write out.
  const auto back = save::parse(save::serialize(out));
  ASSERT_TRUE(back) << back.error().to_string();
  Saved again;
  Progress progress_again = Progress::make({});
  apply_save(again, progress_again, *back);
  EXPECT_EQ(again, saved);
  EXPECT_EQ(progress_again, progress);
  EXPECT_EQ(to_save(again, progress_again, place_of(*back)), out);
}

TEST(FieldSnapshot, DefaultsAndNormalisations) {
  const Saved fresh;
  EXPECT_EQ(fresh.gold, 0U);
  EXPECT_EQ(fresh.exp, 0U);
  EXPECT_EQ(fresh.clock, 210.0F);
  EXPECT_EQ(fresh.hero_vocation, 6U);
  EXPECT_EQ(fresh.sky_place, (std::pair<std::array<float, 3>, float>{{0, 10, 0}, 0}));
  EXPECT_FALSE(fresh.hp);
  EXPECT_FALSE(fresh.mp);
  EXPECT_TRUE(fresh.bag.empty() && fresh.party.empty());
  EXPECT_EQ(Progress::make({}).revive_map, 1106);

  // Duplicates and disorder are deliberate: the flags 5, -2, 3, 5 must come out as -2, 3, 5. The
  // clock of -30 wraps to 390.
  save::SaveData d;
  d.flags = {5, -2, 3, 5};
  d.opened = {7, 1};
  d.clock = -30;
  d.story = {2, 4, 5};
  Saved s;
  Progress p = Progress::make({});
  EXPECT_TRUE(apply_save(s, p, d)) << "no pocket: an old journal";
  EXPECT_EQ(s.clock, 390.0F);
  EXPECT_EQ(p.revive_map, 1106) << "an absent revive map keeps the starting one";
  p.quest_news = true;
  const auto out = to_save(s, p, {"M01", {1, 2, 3}, 0.5F});
  EXPECT_EQ(out.flags, (std::vector<std::int32_t>{-2, 3, 5}));
  EXPECT_EQ(out.opened, (std::vector<std::uint32_t>{1, 7}));
  EXPECT_FALSE(out.spawn);
  EXPECT_TRUE(out.quest_news);
  EXPECT_TRUE(p.quest_news) << "the snapshot reads the news without clearing it";
  EXPECT_EQ(out.hero_vocation, 6U);
  EXPECT_EQ(out.clock, 390.0F);

  // 420 is one full turn and wraps to 0. With no clock in the record, the night flag decides and
  // also gives 0.
  d.clock = 420;
  apply_save(s, p, d);
  EXPECT_EQ(s.clock, 0.0F);
  d.clock.reset();
  d.night = true;
  apply_save(s, p, d);
  EXPECT_EQ(s.clock, 0.0F);
}

TEST(FieldSnapshot, VisitKeepsTheOwnWorld) {
  Saved s;
  s.gold = 77;
  // The visited world has story 9.9.9 and flag 100, neither of which may reach the saved record.
  // Story, flags, clock and ship come from `own`, while gold comes from `s`.
  Progress p = Progress::make({.major = 9, .minor = 9, .step = 9, .night = false});
  p.flags = {100};
  save::SaveData own;
  own.story = {2, 1, 3};
  own.flags = {4};
  own.clock.reset();
  own.ship = std::nullopt;
  const Place visited{"F05", {5, 5, 5}, 1};
  const auto kept = snapshot(s, p, visited, KeptWorld{own, Place{"M01", {1, 0, 2}, 0.25F}});
  EXPECT_EQ(kept.story, (std::array<std::int32_t, 3>{2, 1, 3}));
  EXPECT_EQ(kept.flags, (std::vector<std::int32_t>{4}));
  EXPECT_EQ(kept.clock, std::nullopt) << "the kept clock replaces the snapshot's even when absent";
  EXPECT_EQ(kept.ship, std::nullopt);
  EXPECT_EQ(kept.gold, 77U) << "the player's own gold";
  EXPECT_EQ(kept.map, "M01");
  EXPECT_EQ(kept.position, (std::array<float, 3>{1, 0, 2}));
  EXPECT_FALSE(kept.spawn);

  // Without a place to return to, the kept story still wins but the position is the visited one.
  // With no kept world at all, the snapshot is plain `to_save`.
  const auto homeless = snapshot(s, p, visited, KeptWorld{own, std::nullopt});
  EXPECT_EQ(homeless.story, (std::array<std::int32_t, 3>{2, 1, 3}));
  EXPECT_EQ(homeless.map, "F05") << "no way home: the visited map's place";
  EXPECT_EQ(snapshot(s, p, visited, std::nullopt), to_save(s, p, visited));
}

TEST(FieldSnapshot, OldJournalFillsPockets) {
  Saved s;
  s.party.resize(1);
  s.pocket = {5, 0, 0, 0, 0, 0, 0, 0};
  s.bag = {{1, 3}, {2, 9}, {3, 1}};
  // Item 1 fills the hero's three free places up to the limit of four. Item 2 then gives four
  // units to the party member, and the fifth finds no room, so 9 - 4 = 5 stay in the bag. Item 3
  // is refused by the predicate and is left as it was.
  fill_pockets(s, [](std::uint32_t item) { return item != 3; });
  EXPECT_EQ(s.pocket, (party::Pocket{5, 1, 1, 1, 0, 0, 0, 0})) << "at most 4 slots filled, counting the one held";
  EXPECT_EQ(s.party[0].pocket, (party::Pocket{2, 2, 2, 2, 0, 0, 0, 0}));
  EXPECT_EQ(s.bag, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{2, 5}, {3, 1}}))
      << "filling stops at the first unit without room";
}

}  // namespace
}  // namespace lumo::field
