// The hand-over's steps around the outcome: what the field lends a battle at
// its start, what the battle hands back on every frame, and what is restored
// on the outcome frame.
#include <gtest/gtest.h>

#include "runtime/battle/data/data.hpp"
#include "runtime/hero/hand_over.hpp"
#include "support/fake_hand_over.hpp"

namespace lumo::hero {
namespace {

using test::FakeBattle;
using test::FakeField;

// Index 0 is the hero and 1 and 2 are the companions in all lists by fighter. Equal walkers_of and
// party_key mean that the models on the map match the party. Tactic 9 is out of range on purpose,
// and each fighter carries something, so a fighter left out of a battle shows in what is lent.
HandOver two_companions() {
  HandOver f;
  f.party.resize(2);
  f.walkers = 2;
  f.party_key = {"a", "b"};
  f.walkers_of = f.party_key;
  f.poisoned = {true, false, true};
  f.tactics = {0, 9, 2};
  f.back_line = {false, true, true};
  f.body = {{1.0F, 0.0F, 2.0F}, 0.5F, "walk", 3.0F, false};
  f.carried = {{0, 1, 3}, {1, 17000, 1}, {2, 5, 1}};
  f.abilities = {{40}, {41, 42}, {43}};
  return f;
}

// The fighters present are the hero plus one per walking model, or the hero alone in the solo
// battle. Each list lent is cut to that number: with one model, three entries become two.
TEST(HandOverSteps, TheStartLendsOnlyToTheFightersPresent) {
  struct Case {
    const char* name;
    std::size_t walkers;
    std::int32_t battle;
    std::vector<bool> poison;
    std::vector<std::optional<std::uint8_t>> tactics;
    std::vector<bool> back;
    std::size_t carried;
    std::vector<std::vector<std::uint32_t>> abilities;
  };
  const Case cases[] = {
      {"both companions",
       2,
       -1,
       {true, false, true},
       {std::nullopt, 5, 2},
       {false, true, true},
       3,
       {{40}, {41, 42}, {43}}},
      {"one model only", 1, -1, {true, false}, {std::nullopt, 5}, {false, true}, 2, {{40}, {41, 42}}},
      {"the solo battle", 2, SOLO_BATTLE, {true}, {std::nullopt}, {false}, 1, {{40}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandOver f = two_companions();
    // The party keeps its two companions; only the number of models changes, and that is what
    // limits the fighters.
    f.walkers = c.walkers;
    FakeBattle battle;
    enter_battle(f, battle, c.battle, std::nullopt);
    EXPECT_EQ(battle.poison_lent, c.poison);
    EXPECT_EQ(battle.tactics_lent, c.tactics) << "a byte past the last tactic is the last; the hero keeps his";
    EXPECT_EQ(battle.back_lent, c.back);
    // Stops the test here if no pockets were lent, since the next line reads through the optional.
    ASSERT_TRUE(battle.pockets_lent);
    EXPECT_EQ(battle.pockets_lent->size(), c.carried);
    EXPECT_EQ(battle.abilities_lent, c.abilities);
    // The place is saved on entry because the battle overwrites the body on its frames; the
    // outcome puts this copy back.
    EXPECT_EQ(f.before_battle, f.body);
  }
}

// One frame carries every kind of spoils, mixed with entries that must be dropped: fighters past
// the party, a theft with no thief and a ring that nobody wears.
TEST(HandOverSteps, EachFrameHandsBackItemsQuestsAndRecords) {
  HandOver f = two_companions();
  FakeField field;
  field.bag[1] = 2;
  field.pockets[{1, 1}] = 1;
  field.accessories[2] = battle::data::PRAYER_RING;
  FakeBattle battle;
  battle.body = HeroBody{{4.0F, 0.0F, 5.0F}, 1.0F, "attack1a", 0.25F, true};
  battle.hiding = true;
  BattleSpoils spoils;
  // Fighter 1 uses a herb of its own pocket; the hero one of the bag; a
  // third player's herb is not ours; fighter 1 wears no ring.
  spoils.used = {{1, 1}, {0, 1}, {7, 1}, {1, battle::data::PRAYER_RING}, {2, battle::data::PRAYER_RING}};
  spoils.loot = {17000};
  spoils.stolen = {{2, 30}, {std::nullopt, 31}, {9, 32}};
  spoils.defeated = {{4, 3}};
  // A gain of 0 leaves no entry and the fourth number, 7, has no fighter in this party, so only
  // the hero's 2 and fighter 2's 5 arrive.
  spoils.skill_gains = {2, 0, 5, 7};
  battle::QuestNews news;
  news.entries = {{.quest = 3, .progress = 1}};
  // One flag on each side of the limit: 5 keeps its number, 0x400 is moved by 1786.
  news.flags = {{5, true}, {0x400, false}};
  news.items = {{22185, 1}};
  news.events = {900};
  spoils.quest_news = news;
  battle.spoils.push_back(spoils);
  // An empty frame means the battle goes on, so everything below has to happen without an outcome.
  battle.frames = {std::nullopt};

  EXPECT_FALSE(update_battle(f, battle, field, 1.0F / 30));
  EXPECT_EQ(f.body.position, (std::array{4.0F, 0.0F, 5.0F}));
  EXPECT_EQ(f.body.motion, "attack1a");
  EXPECT_FALSE(f.hero_visible) << "an action shows another fighter alone";
  EXPECT_EQ((field.pockets[{1, 1}]), 0U);
  EXPECT_EQ(field.bag[1], 1U) << "the hero's herb came from the bag; the third player's from nowhere";
  EXPECT_FALSE(field.accessories.contains(2)) << "the worn ring broke";
  EXPECT_EQ((field.pockets[{0, 17000}]), 1U) << "loot goes to the hero";
  EXPECT_EQ((field.pockets[{2, 30}]), 1U);
  EXPECT_FALSE((field.pockets.contains({2, 31})));
  EXPECT_FALSE((field.pockets.contains({9, 32}))) << "a thief past the party";
  EXPECT_EQ(field.bestiary[4], 3U);
  EXPECT_EQ(field.skill_points, (std::map<std::size_t, std::uint32_t>{{0, 2}, {2, 5}}));
  EXPECT_EQ(field.quests.size(), 1U);
  EXPECT_EQ(field.flags, (std::map<std::int32_t, bool>{{5, true}, {0x400 + 1786, false}}));
  EXPECT_EQ((field.pockets[{0, 22185}]), 1U);
  EXPECT_EQ(f.quest_scenes, std::vector<std::int32_t>{900}) << "kept for the end of the battle";
}

// Both outcomes run the same steps and differ in the poison alone: a win keeps what the battle
// reports, a defeat clears it.
TEST(HandOverSteps, TheOutcomeRestoresThePlaceAndKeepsPoisonAndTactics) {
  for (const Outcome outcome : {Outcome::Won, Outcome::Lost}) {
    SCOPED_TRACE(outcome == Outcome::Won ? "won" : "lost");
    HandOver f = two_companions();
    FakeField field;
    FakeBattle battle;
    enter_battle(f, battle, -1, std::nullopt);
    battle.body = HeroBody{{9.0F, 0.0F, 9.0F}, 2.0F, "attack1a", 0.5F, true};
    battle.hiding = true;
    // The quest scenes arrive on the first frame and the outcome on the second, so they have to be
    // kept in between.
    battle.frames = {std::nullopt, outcome};
    battle::QuestNews news;
    news.events = {900, 901};
    BattleSpoils spoils;
    spoils.quest_news = news;
    battle.spoils.push_back(spoils);
    battle.result.poisoned = {false, true, false};
    // Four tactics for a party of three: the last is dropped, which keeps f.tactics at the party's
    // size.
    battle.result.tactics = {5, 1, 0, 4};
    battle.result.back_line = {true, false, false};
    // A mate without a player number is one of the party's own companions.
    battle.result.mates = {{std::nullopt, 3, 3, true}, {std::nullopt, 3, 3, true}};
    EXPECT_FALSE(update_battle(f, battle, field, 0.1F));
    EXPECT_TRUE(update_battle(f, battle, field, 0.1F));
    // Position, facing and motion are those from before the battle, but the motion starts again:
    // its time was 3.0 on entry and is 0.0 now.
    EXPECT_EQ(f.body, (HeroBody{{1.0F, 0.0F, 2.0F}, 0.5F, "walk", 0.0F, false}));
    EXPECT_TRUE(f.hero_visible);
    EXPECT_FALSE(f.before_battle);
    if (outcome == Outcome::Won) {
      EXPECT_EQ(f.poisoned, (std::vector<bool>{false, true, false}));
    } else {
      EXPECT_EQ(f.poisoned, (std::vector<bool>{false, false, false})) << "a defeat cures everyone";
    }
    EXPECT_EQ(f.tactics, (std::vector<std::uint8_t>{5, 1, 0})) << "one tactic per fighter of the party";
    EXPECT_EQ(f.back_line, (std::vector<bool>{true, false, false}));
    const auto scene_900 = std::find(field.calls.begin(), field.calls.end(), "scene 900");
    ASSERT_NE(scene_900, field.calls.end());
    // The scenes run in the order they came, and the queue is then emptied so that the next battle
    // does not repeat them.
    EXPECT_EQ(*(scene_900 + 1), "scene 901");
    EXPECT_TRUE(f.quest_scenes.empty());
  }
}

TEST(HandOverSteps, TheSoloBattleLeavesTheCompanionsModelsWalking) {
  HandOver f = two_companions();
  FakeField field;
  FakeBattle battle;
  // No companion fights here, yet that must not count as a missing model: walkers_of still equals
  // party_key afterwards, so nothing is rebuilt.
  enter_battle(f, battle, SOLO_BATTLE, std::nullopt);
  battle.frames = {Outcome::Won};
  EXPECT_TRUE(update_battle(f, battle, field, 0.1F));
  EXPECT_EQ(f.walkers, 2U);
  EXPECT_EQ(f.walkers_of, f.party_key);
}

// Numbers below 0x400 are kept; from there on 1786 is added, so 1024 becomes 2810. The largest
// int32 stays as it is, because adding to it would overflow.
TEST(HandOverSteps, QuestFlagsPastTheStoryFlagsMove) {
  EXPECT_EQ(quest_flag(0), 0);
  EXPECT_EQ(quest_flag(0x3FF), 0x3FF);
  EXPECT_EQ(quest_flag(0x400), 0x400 + 1786);
  EXPECT_EQ(quest_flag(std::numeric_limits<std::int32_t>::max()), std::numeric_limits<std::int32_t>::max());
}

TEST(HandOverSteps, ABossMapsQualityMovesByAWholeTenth) {
  // x is the generator's state before the call and after the state it is left in.
  struct Case {
    std::uint32_t level, count, x;
    BossMap map;
    std::uint32_t after;
  };
  // The state left behind depends on x alone: the three rows starting from 1 end on the same
  // number whatever their level and count. Levels above 99 and counts above 10 give the map of 99
  // and 10.
  const Case cases[] = {
      {20, 2, 1, {44, 25}, 2524885223U},    {99, 10, 1, {208, 59}, 2524885223U},
      {500, 50, 1, {208, 59}, 2524885223U},  // level and count capped
      {0, 0, 7, {0, 31}, 642666333U},       {40, 4, 12345, {86, 89}, 2802067423U},
  };
  for (const Case& c : cases) {
    std::uint32_t x = c.x;
    EXPECT_EQ(boss_map(c.level, c.count, x), c.map) << c.level << " " << c.count;
    EXPECT_EQ(x, c.after) << "two draws";
  }
  // Level 40 and count 4 make 80: every draw stays within 72 to 88.
  for (std::uint32_t seed = 0; seed < 2000; ++seed) {
    // boss_map advances the state through its argument, so each round hands it a copy of the seed.
    // A tenth of 80 is 8, hence the bounds.
    std::uint32_t x = seed;
    const BossMap m = boss_map(40, 4, x);
    ASSERT_GE(m.quality, 72U);
    ASSERT_LE(m.quality, 88U);
  }
}

}  // namespace
}  // namespace lumo::hero
