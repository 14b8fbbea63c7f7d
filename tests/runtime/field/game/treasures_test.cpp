// Treasures on the field: which one the hero examines, what opening it gives
// and changes, and how they stand in his way.
#include "runtime/field/game/treasures.hpp"

#include <gtest/gtest.h>

#include "runtime/field/game/give_take.hpp"

namespace lumo::field {
namespace {

using map::treasure::Kind;
using map::treasure::Spot;

// Builds a shut, unbroken treasure. Tests that share one Saved between two opened chests must pass
// a second key, because opening a chest records its key there.
FieldTreasure treasure(Kind::Type type, Vec3 pos, std::uint32_t key = 1) {
  FieldTreasure t;
  t.spot.kind.type = type;
  t.spot.pos = pos;
  t.spot.key = key;
  return t;
}

// Stands in for the drawing of contents with a fixed result. It still takes one number from the
// generator, so a test can tell from rng.state whether a draw was kept.
DrawContents gives(map::treasure::Content c) {
  return [c](const Spot&, map::treasure::Rng& rng) {
    rng.next();
    return c;
  };
}

TEST(TreasureInFront, ReachFacingAndHeight) {
  // The hero at the origin faces +z (facing 0), height 1.
  struct Row {
    const char* what;
    Kind::Type type;
    Vec3 pos;
    bool found;
  };
  // Each rejected row is meant to fail on one limit. The row at dot 0.3 is almost a unit vector
  // (0.954² + 0.3² is about 1), so its z is its dot with the facing, and at distance 1 it is well
  // within a chest's reach.
  const Row rows[] = {
      {"a chest ahead within 1.45", Kind::Type::Chest, {0, 0, 1.4F}, true},
      {"a chest ahead out of reach", Kind::Type::Chest, {0, 0, 1.5F}, false},
      {"a chest beside him (dot 0)", Kind::Type::Chest, {1, 0, 0}, false},
      {"a chest at dot exactly 0.3 is not in front", Kind::Type::Chest, {0.954F, 0, 0.3F}, false},
      {"a chest at his very place", Kind::Type::Chest, {0, 0, 0}, false},
      {"a chest 1.5 h above", Kind::Type::Chest, {0, 1.5F, 1}, false},
      {"furniture within 1.2 h", Kind::Type::Furniture, {0, 0, 1.1F}, true},
      {"furniture beyond 1.2 h", Kind::Type::Furniture, {0, 0, 1.3F}, false},
      {"a pot within 1.25", Kind::Type::Pot, {0, 0, 1.2F}, true},
  };
  for (const Row& r : rows) {
    const std::vector<FieldTreasure> ts{treasure(r.type, r.pos)};
    EXPECT_EQ(treasure_in_front(ts, {0, 0, 0}, 0.0F, 1.0F).has_value(), r.found) << r.what;
  }
  // Both are ahead and in reach, the chest at 1.2 of 1.45 and the pot at 0.8 of 1.25. The result
  // is an index into the list, so the nearer pot gives 1, and once it is broken the chest behind
  // it gives 0.
  std::vector<FieldTreasure> ts{treasure(Kind::Type::Chest, {0, 0, 1.2F}), treasure(Kind::Type::Pot, {0, 0, 0.8F})};
  EXPECT_EQ(treasure_in_front(ts, {0, 0, 0}, 0.0F, 1.0F), 1U) << "the nearest";
  ts[1].broken_at = 2.0;
  EXPECT_EQ(treasure_in_front(ts, {0, 0, 0}, 0.0F, 1.0F), 0U) << "a broken pot is no candidate";
}

TEST(ExamineTreasure, ChestGivesItsItemOnceAndKeepsItsKey) {
  FieldTreasure chest = treasure(Kind::Type::Chest, {0, 0, 1}, 0x0008'0003);
  Saved saved;
  auto rng = map::treasure::Rng::seeded(7);
  const auto before = rng;
  // The empty last argument means that no story record is asked, and without a pocket the item
  // goes to the bag.
  const auto first = examine_treasure(chest, saved, rng, 1.0, gives(map::treasure::Item{12}), {});
  ASSERT_TRUE(first);
  // A line holds its text, then the item, then the amount of gold; the field that does not apply
  // stays 0.
  EXPECT_EQ(first->lines, (std::vector<TreasureLine>{{TEXT_CHEST_OPENS, 0, 0}, {TEXT_FOUND_ITEM, 12, 0}}));
  EXPECT_EQ(first->sounds,
            (std::vector<scene::Sound>{scene::sound::Se{100, SE_CHEST}, scene::sound::Se{100, SE_FOUND}}));
  EXPECT_TRUE(first->from_chest);
  EXPECT_EQ(saved.bag, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{12, 1}}));
  EXPECT_TRUE(saved.opened.contains(0x0008'0003U));
  // The draw must advance the caller's own generator, not just a copy of it.
  EXPECT_NE(rng.state, before.state);
  EXPECT_FALSE(examine_treasure(chest, saved, rng, 2.0, gives(map::treasure::Item{12}), {}))
      << "an opened chest answers nothing";
}

TEST(ExamineTreasure, FullBagRefusesBeforeAnythingChanges) {
  FieldTreasure chest = treasure(Kind::Type::Chest, {0, 0, 1});
  Saved saved;
  // 99 of an item is a full stack, so one more of item 12 has no room.
  saved.bag = {{12, 99}};
  const Saved kept = saved;
  auto rng = map::treasure::Rng::seeded(7);
  const auto before = rng;
  const auto out = examine_treasure(chest, saved, rng, 1.0, gives(map::treasure::Item{12}), {});
  ASSERT_TRUE(out);
  EXPECT_TRUE(out->bag_full);
  EXPECT_TRUE(out->sounds.empty());
  // The whole save is compared, so neither the bag nor the record of opened keys may change on a
  // refusal. With the generator back at its old state too, the chest can be tried again as if it
  // had never been touched.
  EXPECT_EQ(saved, kept);
  EXPECT_EQ(rng.state, before.state);
  EXPECT_FALSE(chest.opened);
}

TEST(ExamineTreasure, AnItemTheHerosSlotsTakeStaysOutOfTheBag) {
  FieldTreasure chest = treasure(Kind::Type::Chest, {0, 0, 1});
  Saved saved;
  saved.bag = {{12, 99}};  // full for the bag, yet the slot takes it
  std::vector<std::uint32_t> slotted;
  // Returning true says that the pocket took the item. It has to be asked before the full stack is
  // held against the chest, or this one would be refused.
  const PocketGive pocket = [&](Saved&, std::uint32_t item) {
    slotted.push_back(item);
    return true;
  };
  auto rng = map::treasure::Rng::seeded(7);
  const auto out = examine_treasure(chest, saved, rng, 1.0, gives(map::treasure::Item{12}), {}, pocket);
  ASSERT_TRUE(out);
  EXPECT_FALSE(out->bag_full);
  EXPECT_EQ(slotted, std::vector<std::uint32_t>{12});
  EXPECT_EQ(saved.bag, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{12, 99}}));
  EXPECT_EQ(out->lines.back(), (TreasureLine{TEXT_FOUND_ITEM, 12, 0}));
  EXPECT_TRUE(chest.opened);

  // A pocket that has no room leaves the item for the bag.
  FieldTreasure other = treasure(Kind::Type::Chest, {0, 0, 1}, 2);
  saved.bag.clear();
  // The save already holds key 1 from the first chest, hence key 2 here. This pocket returns
  // false, so the emptied bag receives the item.
  const auto bagged = examine_treasure(other, saved, rng, 1.0, gives(map::treasure::Item{12}), {},
                                       [](Saved&, std::uint32_t) { return false; });
  ASSERT_TRUE(bagged);
  EXPECT_EQ(saved.bag, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{12, 1}}));
}

TEST(ExamineTreasure, GoldSaturatesAtTheCap) {
  FieldTreasure chest = treasure(Kind::Type::Chest, {0, 0, 1});
  Saved saved;
  saved.gold = GOLD_CAP - 5;
  auto rng = map::treasure::Rng::seeded(1);
  // Only 5 gold fit below the cap. A plain 32-bit sum with this amount would wrap round to
  // GOLD_CAP - 6, so the addition must saturate.
  const auto out = examine_treasure(chest, saved, rng, 0.0, gives(map::treasure::Gold{0xFFFF'FFFFU}), {});
  ASSERT_TRUE(out);
  EXPECT_EQ(saved.gold, GOLD_CAP);
  // The line tells the amount found, not the 5 that were really added.
  EXPECT_EQ(out->lines.back(), (TreasureLine{TEXT_FOUND_GOLD, 0, 0xFFFF'FFFFU}));
}

TEST(ExamineTreasure, LockedPotsFurnitureAndTheStory) {
  Saved saved;
  auto rng = map::treasure::Rng::seeded(1);
  FieldTreasure locked = treasure(Kind::Type::Chest, {0, 0, 1});
  locked.spot.kind.locked = true;
  // The second try shows that a locked chest answers the same each time and is never marked opened
  // by being examined.
  for (int k = 0; k < 2; ++k) {
    const auto out = examine_treasure(locked, saved, rng, 0.0, gives(map::treasure::Gold{5}), {});
    ASSERT_TRUE(out);
    EXPECT_EQ(out->lines, (std::vector<TreasureLine>{{TEXT_CHEST_LOCKED, 0, 0}}));
    EXPECT_FALSE(locked.opened);
  }

  // The story is asked for object 7, the low part of this key; the 0x0020 above it is not passed
  // on.
  FieldTreasure pot = treasure(Kind::Type::Barrel, {0, 0, 1}, 0x0020'0007);
  std::uint32_t asked = 0;
  const ExamineStory story = [&asked](std::uint32_t object) {
    asked = object;
    return true;
  };
  auto out = examine_treasure(pot, saved, rng, 3.0, gives(map::treasure::Gold{5}), story);
  ASSERT_TRUE(out);
  EXPECT_TRUE(out->by_story);
  EXPECT_EQ(asked, 7U);
  EXPECT_FALSE(pot.broken_at) << "the story's record runs instead of breaking";

  // The story left the barrel whole, so the same one can now break. The time handed in, 3.0,
  // becomes broken_at, and the breaking sounds even when nothing is inside.
  out = examine_treasure(pot, saved, rng, 3.0, gives(map::treasure::Nothing{}), {});
  ASSERT_TRUE(out);
  EXPECT_EQ(pot.broken_at, 3.0);
  EXPECT_EQ(out->sounds, (std::vector<scene::Sound>{scene::sound::Se{100, SE_BARREL}}));
  EXPECT_EQ(out->lines, (std::vector<TreasureLine>{{TEXT_NOTHING, 0, 0}}));
  EXPECT_EQ(pot.radius(), 0.0F) << "a broken barrel no longer blocks";

  FieldTreasure shelf = treasure(Kind::Type::Furniture, {0, 0, 1});
  out = examine_treasure(shelf, saved, rng, 0.0, gives(map::treasure::Nothing{}), {});
  ASSERT_TRUE(out);
  EXPECT_EQ(out->sounds, (std::vector<scene::Sound>{scene::sound::Se{100, SE_FURNITURE}}));
  // The contents now offer an item, yet the answer is still nothing: a second search depends on
  // the shelf having been searched, not on what would be drawn.
  out = examine_treasure(shelf, saved, rng, 0.0, gives(map::treasure::Item{3}), {});
  ASSERT_TRUE(out);
  EXPECT_TRUE(out->sounds.empty()) << "searched furniture gives nothing again";
  EXPECT_EQ(out->lines, (std::vector<TreasureLine>{{TEXT_NOTHING, 0, 0}}));
}

TEST(PlaceTreasures, OpenedKeysFurnitureZonesAndBodies) {
  map::MapData m;
  m.furniture_zones.push_back({.center = {5, 0, 5}, .half_x = 1, .half_z = 1, .rotation = 0});
  std::vector<Spot> spots(3);
  spots[0].key = 1;
  spots[0].pos = {1, 0, 1};
  // The last number of the kind picks the furniture zone, counted from 1: 1 is the map's single
  // zone and gives the shelf its place at (5, 0, 5), while 2 has no zone.
  spots[1].kind = {Kind::Type::Furniture, false, false, 1};
  spots[1].key = 2;
  spots[2].kind = {Kind::Type::Furniture, false, false, 2};
  // Keys 1 and 2 are both passed as opened, but only the chest takes its state from them.
  const auto ts = place_treasures(spots, m, {1, 2});
  ASSERT_EQ(ts.size(), 2U) << "furniture without its zone is skipped";
  EXPECT_TRUE(ts[0].opened);
  EXPECT_EQ(ts[1].spot.pos, (Vec3{5, 0, 5}));
  EXPECT_FALSE(ts[1].opened) << "furniture starts shut at every load";
  const auto bodies = treasure_bodies(ts);
  // The chest is already opened and still blocks, unlike a broken barrel; the furniture adds no
  // body of its own.
  EXPECT_EQ(bodies[0].radius, 0.45F);
  EXPECT_EQ(bodies[1].radius, 0.0F);
  // The chest stands at (1, 0, 1). Walking from z 2 to 1.5 brings the hero from distance 1 to 0.5
  // and is blocked. The reverse starts at 0.5 and must pass, or a hero already touching a chest
  // could not step away from it.
  EXPECT_TRUE(blocked_by_treasure(bodies, {1, 0, 2}, {1, 0, 1.5F}, 1.0F));
  EXPECT_FALSE(blocked_by_treasure(bodies, {1, 0, 1.5F}, {1, 0, 2}, 1.0F)) << "moving away is allowed";
}

}  // namespace
}  // namespace lumo::field
