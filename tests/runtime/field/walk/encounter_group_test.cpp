// The group draw and the transition into battle: prepared battles by chance,
// lone species, the cap, ranges given backwards, the combat zone's region, and
// the frames of the music and of the battle.
#include "runtime/field/walk/encounter_group.hpp"

#include <gtest/gtest.h>

#include "runtime/field/walk/battle_wipe.hpp"

namespace lumo::field::encounter {
namespace {

// A list-A word: species, least and most, weights of one, two and three kinds.
std::uint32_t word(std::uint32_t species, std::uint32_t lo, std::uint32_t hi, std::uint32_t one, std::uint32_t two,
                   std::uint32_t three) {
  // Shifts bind tighter than |, so no brackets are needed. Nothing is masked: a count or weight
  // above 7 would spill into the next field. word(10, 1, 1, 1, 0, 0) is 10 + 4096 + 32768 + 262144
  // = 299018.
  return species | lo << 12 | hi << 15 | one << 18 | two << 21 | three << 24;
}
// A list-B row: species, weight, least and most.
std::uint32_t row(std::uint32_t species, std::uint32_t weight, std::uint32_t lo, std::uint32_t hi) {
  // Here the weight comes before the range, unlike in word(). row(20, 1, 1, 2) is 20 + 4096 +
  // 32768 + 524288 = 561172.
  return species | weight << 12 | lo << 15 | hi << 18;
}

// std::get throws when the group is a prepared battle, so use this only with tables whose chance
// is 0.
std::uint32_t total(const Group& g) {
  std::uint32_t n = 0;
  for (const auto& [species, count] : std::get<Monsters>(g).groups) n += count;
  return n;
}

TEST(EncounterGroup, PreparedBattlesByChance) {
  // The cap on foes starts at bit 10 of the zone's word: 5 here.
  const std::vector<GroupZone> zones{{1, 5U << 10}};
  for (const auto& [chance, always] : {std::pair{0U, false}, {100U, true}}) {
    // The second value of a pair holds the battle in its low byte and the chance above it: 7 at
    // 100 percent is 7 + 25600 = 25607.
    const GroupBattles battles{{1, {{{word(10, 1, 1, 1, 0, 0), 7U | chance << 8}}, {}}}};
    GroupDraws d{.w = 1, .c = 1, .count = 0};
    for (int k = 0; k < 200; ++k) {
      const Group g = group(zones, battles, 1, 1, 10, d);
      EXPECT_EQ(std::holds_alternative<Prepared>(g), always) << chance;
      if (always) {
        EXPECT_EQ(std::get<Prepared>(g).battle, 7U);
      }
    }
    // The count rises by one per call whether or not the prepared battle is taken, so a chance of
    // 0 still uses up its draw.
    EXPECT_EQ(d.count, 200U);
  }
  // Fifteen bits of 0 give r = 0, below a chance of 1.
  const GroupBattles one{{1, {{{word(10, 1, 1, 1, 0, 0), 7U | 1U << 8}}, {}}}};
  // The start is worked backwards, in arithmetic that wraps at 32 bits, so that the single draw
  // leaves bits 16 to 30 of c at zero. The check on d.c's counterpart below confirms it.
  GroupDraws zero{.w = 1, .c = static_cast<std::uint32_t>((0U - 12345U) * 4005161829U), .count = 0};
  EXPECT_TRUE(std::holds_alternative<Prepared>(group(zones, one, 1, 1, 10, zero)));
  EXPECT_EQ(zero.c >> 16 & 0x7FFF, 0U);
}

TEST(EncounterGroup, LoneLeadersAndMissingTables) {
  const std::vector<GroupZone> zones{{1, 5U << 10}};
  // The word for 39 asks for 3 to 5 of it and three kinds, yet one alone must come out: the lone
  // species overrides its table.
  const GroupBattles battles{{1, {{{word(39, 3, 5, 0, 0, 1), 0}}, {row(20, 1, 1, 2)}}}};
  GroupDraws d{.w = 9, .c = 9};
  const Monsters alone39{{{39, 1}}};
  EXPECT_EQ(group(zones, battles, 1, 1, 39, d), Group{alone39});
  const Monsters alone11{{{11, 1}}};
  EXPECT_EQ(group(zones, battles, 1, 1, 11, d), Group{alone11}) << "no pair for the leader";
  EXPECT_EQ(group(zones, {}, 1, 1, 11, d), Group{alone11}) << "no table";
}

TEST(EncounterGroup, NineFoesAreCutToTheCap) {
  const std::vector<GroupZone> zones{{1, 5U << 10}};
  // The weights allow only three kinds, each with exactly 3, so 9 foes must shrink to 5 without
  // losing the leader.
  const GroupBattles battles{{1, {{{word(10, 3, 3, 0, 0, 1), 0}}, {row(20, 1, 3, 3), row(30, 1, 3, 3)}}}};
  for (std::uint64_t seed = 1; seed < 50; ++seed) {
    GroupDraws d{.w = seed, .c = 1};
    const Group g = group(zones, battles, 1, 1, 10, d);
    EXPECT_EQ(total(g), 5U);
    bool leader = false;
    for (const auto& [species, count] : std::get<Monsters>(g).groups) leader = leader || (species == 10 && count >= 1);
    EXPECT_TRUE(leader) << "the first kind keeps one";
  }
}

TEST(EncounterGroup, RangesGivenBackwardsStayWithinSeven) {
  const std::vector<GroupZone> zones{{1, 7U << 10}};
  // Least 7, most 2 for every kind.
  const GroupBattles battles{{1, {{{word(10, 7, 2, 1, 1, 1), 0}}, {row(20, 1, 7, 2), row(30, 2, 7, 0)}}}};
  for (std::uint64_t seed = 1; seed < 200; ++seed) {
    // The seed varies the draws of kinds and counts; c stays fixed, since no prepared battle has a
    // chance here.
    GroupDraws d{.w = seed * 7919, .c = 1};
    const Group g = group(zones, battles, 1, 1, 10, d);
    for (const auto& [species, count] : std::get<Monsters>(g).groups) {
      // Taken as unsigned, 2 − 7 would wrap to a huge number, so the reversed range must be caught
      // before it sizes a draw.
      EXPECT_LE(count, 7U);
      if (species == 10) {
        EXPECT_EQ(count, 2U) << "the count becomes the most";
      }
    }
  }
}

TEST(EncounterGroup, CombatZone) {
  // Zone 2 holds by day in region 3, zone 3 by night in region 3.
  const std::vector<GroupZone> zones{{2, 1U << 16}, {3, 1U | 1U << 16}};
  EXPECT_EQ(combat_zone(zones, 3, false, 9), 2U);
  EXPECT_EQ(combat_zone(zones, 3, true, 9), 3U);
  EXPECT_EQ(combat_zone(zones, 4, false, 9), 9U);
  // A region used as a shift count would be undefined when negative or past 31, so such values
  // must be turned away first.
  for (const std::int32_t r : {-1, 8, 40, -2147483647}) EXPECT_EQ(combat_zone(zones, r, false, 9), 9U) << r;
  EXPECT_EQ(combat_zone(zones, std::nullopt, false, 9), 9U);
}

TEST(EncounterGroup, FreshDrawsFollowTheFieldsGenerator) {
  auto a = map::treasure::Rng::seeded(7), b = map::treasure::Rng::seeded(7);
  EXPECT_EQ(fresh_draws(a), fresh_draws(b));
  // Equal states afterwards show that both calls took the same amount from the generator, which
  // keeps later draws in step.
  EXPECT_EQ(a.state, b.state);
}

TEST(EncounterGroup, BattleScenes) {
  using formats::cfgbin::Int;
  using formats::cfgbin::Str;
  const auto text = [](std::string_view t) { return Str{std::vector<std::uint8_t>(t.begin(), t.end())}; };
  const formats::CfgBin list{{
      {1, {Int{30001}, Int{0}, Int{0}, Int{4}, Int{0}}},                // five values only
      {1, {Int{30002}, Int{0}, Int{0}, Int{3}, Int{0}, text("F07b")}},  // another kind
      {1, {Int{30003}, Int{0}, Int{0}, Int{4}, Int{0}, text("F07b")}},
      {1, {Int{30004}, Int{0}, Int{0}, Int{4}, Int{0}, text("F07c")}},
  }};
  // 30001 is too short to have a sixth value to read and 30002 has kind 3, so 30003 is the first
  // row with kind 4 and a text that begins with the stage.
  EXPECT_EQ(battle_scene_of(list, "F07"), 30003);
  EXPECT_EQ(battle_scene_of(list, "M01"), std::nullopt);
  // The scene's own number counts only when the flag is true; next comes the stage's, and the
  // default last.
  EXPECT_EQ(meeting_scene(30123, true, 30003), 30123);
  EXPECT_EQ(meeting_scene(30123, false, 30003), 30003) << "a stage without a code is dropped";
  EXPECT_EQ(meeting_scene(std::nullopt, false, std::nullopt), DEFAULT_BATTLE_SCENE);
}

TEST(BattleWipe, MusicAndBattleFrames) {
  struct Case {
    bool encounter;
    int music_at;
    int over_at;
  };
  // The encounter holds for 15 frames before the wipe turns. The turn takes 18 frames in both
  // cases, hence 33 and 18, and the same roll and widening at the end.
  for (const Case c : {Case{true, 15, 33}, Case{false, 1, 18}}) {
    BattleWipe w = BattleWipe::make(40, c.encounter);
    int music = 0, over = 0;
    // Frames count from 1 so that 0 can mean not yet; the bound of 60 stops a wipe that never
    // ends.
    for (int f = 1; f <= 60 && over == 0; ++f) {
      const auto s = w.step(1.0F / 30.0F);
      if (s.music) {
        EXPECT_EQ(*s.music, 40U);
        EXPECT_EQ(music, 0) << "once";
        music = f;
      }
      if (s.over) over = f;
    }
    EXPECT_EQ(music, c.music_at);
    EXPECT_EQ(over, c.over_at);
    EXPECT_NEAR(w.roll(), 18.0F * 8.0F * 0.0174532925F, 1e-5F);
    EXPECT_NEAR(w.widening(), (15.0F + 0.4333F * 18.0F) / 15.0F, 1e-6F);
  }
  BattleWipe held = BattleWipe::make(23, true);
  // 0.2 s is six frames, still inside the hold of 15, so nothing may roll or widen yet.
  held.step(0.2F);
  EXPECT_EQ(held.roll(), 0.0F);
  EXPECT_EQ(held.widening(), 1.0F);
}

}  // namespace
}  // namespace lumo::field::encounter
