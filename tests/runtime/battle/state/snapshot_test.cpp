#include "runtime/battle/state/snapshot.hpp"

#include <gtest/gtest.h>

#include "support/fake_battle.hpp"

namespace lumo::battle {
namespace {

using test::FakeBattle;

// A battle whose formation puts companion 1 first, then the hero, then companion 0 and the guest.
FakeBattle reordered() {
  FakeBattle b = FakeBattle::make(2, {12, 12, 40});
  b.core.party = {who::mate(1), who::hero(), who::mate(0), who::ally()};
  b.core.guest_hp = 50;
  return b;
}

TEST(BattleSnapshot, PartyPositionsFollowTheFormation) {
  FakeBattle b = reordered();
  b.core.status[who::hero()].poison = true;
  b.core.status[who::mate(1)].watched = std::pair<std::uint8_t, Who>{3, who::hero()};
  b.core.tension[who::ally()] = 2;
  b.core.tension[who::foe(1)] = 1;
  b.core.tension[who::mate(0)] = 4;
  b.core.combo = Combo{who::mate(0), 1, 2};
  const BattleState s = snapshot(b.core);
  ASSERT_EQ(s.members.size(), 3U);
  EXPECT_EQ(s.members[0], b.core.companions[1]);
  EXPECT_EQ(s.members[1], b.core.hero);
  EXPECT_EQ(s.members[2], b.core.companions[0]);
  EXPECT_EQ(s.ally_hp, 50);
  ASSERT_EQ(s.status.size(), 2U);
  EXPECT_EQ(s.status[0].first, who::mate(0));  // companion 1 stands first
  EXPECT_EQ(s.status[0].second.watched->second, who::mate(1));
  EXPECT_EQ(s.status[1].first, who::mate(1));  // the hero
  const std::vector<std::pair<Who, std::uint8_t>> tension{{who::mate(2), 4}, {who::ally(), 2}, {who::foe(1), 1}};
  EXPECT_EQ(s.tension, tension);
  EXPECT_EQ(std::get<0>(*s.combo), who::mate(2));
  // Items by owner rank, then id: the hero (position 1) holds 5 and 9, companion 0 (position 2) holds 5.
  const std::vector<StateItem> items{{who::mate(1), 5, 3}, {who::mate(1), 9, 1}, {who::mate(2), 5, 2}};
  EXPECT_EQ(s.items, items);
  // Two snapshots with nothing in between are equal, text and all.
  EXPECT_EQ(snapshot(b.core), s);
  EXPECT_EQ(write_battle_state(snapshot(b.core)), write_battle_state(s));

  // Restoring onto the same battle gives every entry back to its fighter.
  FakeBattle other = reordered();
  BattleState changed = s;
  changed.members[0].hp = 1;  // companion 1
  changed.members[1].hp = 2;  // the hero
  ASSERT_FALSE(restore(other.core, other, changed));
  EXPECT_EQ(other.core.companions[1].hp, 1);
  EXPECT_EQ(other.core.hero.hp, 2);
  EXPECT_EQ(other.core.status, b.core.status);
  EXPECT_EQ(other.core.tension, b.core.tension);
  EXPECT_EQ(other.core.combo, b.core.combo);
}

TEST(BattleSnapshot, EntryZeroGoesToThePositionZeroFighter) {
  FakeBattle b = FakeBattle::make(3, {12});
  b.core.party = {who::mate(2), who::hero(), who::mate(0), who::mate(1)};
  BattleState s = snapshot(b.core);
  s.members[0] = FakeBattle::fighter(77);
  s.buffs = {{who::mate(0), Buffs{Level{1, 5, 0}, Level{}, Level{}}}};
  ASSERT_FALSE(restore(b.core, b, s));
  EXPECT_EQ(b.core.companions[2], FakeBattle::fighter(77));
  ASSERT_EQ(b.core.buffs.size(), 1U);
  EXPECT_EQ(b.core.buffs.begin()->first, who::mate(2));
}

TEST(BattleSnapshot, FoesAddedDroppedAndRelettered) {
  FakeBattle b = FakeBattle::make(0, {12, 40});
  BattleState s = snapshot(b.core);
  // One more foe of a loaded species, and the second foe changed to it: three of species 12.
  s.foes[1].species = 12;
  s.foes.push_back(s.foes[0]);
  s.foes[2].home = {4.0F, 0.0F, 2.0F};
  s.foes[2].mp = 6;
  ASSERT_FALSE(restore(b.core, b, s));
  ASSERT_EQ(b.core.foes.size(), 3U);
  EXPECT_EQ(b.core.foes[0].name, "Monstre 12 A");
  EXPECT_EQ(b.core.foes[1].name, "Monstre 12 B");
  EXPECT_EQ(b.core.foes[2].name, "Monstre 12 C");
  EXPECT_EQ(b.core.foes[2].position, (Place{4.0F, 0.0F, 2.0F}));
  EXPECT_EQ(b.core.foes[2].motion, "stand");
  EXPECT_EQ(b.core.foe_mp, (std::map<std::uint64_t, std::int32_t>{{2, 6}}));
  EXPECT_EQ(snapshot(b.core), s);

  // A restore that changes no foe keeps the display names as they were.
  b.core.foes[0].name = "Gluant";
  s.foes[0].hp = 1;
  ASSERT_FALSE(restore(b.core, b, s));
  EXPECT_EQ(b.core.foes[0].name, "Gluant");

  // One foe fewer drops the last; an out foe is hidden.
  s.foes.pop_back();
  s.foes[1].out = true;
  ASSERT_FALSE(restore(b.core, b, s));
  ASSERT_EQ(b.core.foes.size(), 2U);
  EXPECT_TRUE(b.core.foes[1].hidden);
  EXPECT_EQ(b.core.foes[1].fade, 0.0F);
}

TEST(BattleSnapshot, LettersFollowFoeOrderPerSpecies) {
  FakeBattle b = FakeBattle::make(0, {});
  b.loaded.insert(12);
  BattleState s = snapshot(b.core);
  s.foes.assign(MAX_FOES, FoeState{12, 1, 1, {}, {}, false, 0, std::nullopt});
  ASSERT_FALSE(restore(b.core, b, s));
  EXPECT_EQ(b.core.foes[0].name, "Monstre 12 A");
  EXPECT_EQ(b.core.foes[11].name, "Monstre 12 L");
}

TEST(BattleSnapshot, FailedRestoresLeaveTheBattleAsItWas) {
  FakeBattle b = FakeBattle::make(1, {12, 40});
  const Core before = b.core;
  BattleState s = snapshot(b.core);

  BattleState unknown = s;
  unknown.foes[1].species = 99;
  unknown.foes.push_back(unknown.foes[1]);
  unknown.rng = 1;
  const auto failed = restore(b.core, b, unknown);
  ASSERT_TRUE(failed);
  EXPECT_EQ(debug_text(*failed), "Species([99, 99])");
  EXPECT_EQ(b.core.pending, (std::vector<std::uint32_t>{99, 99}));
  Core expected = before;
  expected.pending = {99, 99};
  EXPECT_EQ(b.core, expected);

  b.core.pending.clear();
  BattleState members = s;
  members.members.pop_back();
  const auto mismatch = restore(b.core, b, members);
  ASSERT_TRUE(mismatch);
  EXPECT_EQ(debug_text(*mismatch), "Members");
  EXPECT_EQ(b.core, before);

  // A peer's state with more foes than a battle holds is refused before anything is queued.
  BattleState crowd = s;
  crowd.foes.assign(10'000, FoeState{5000, 1, 1, {}, {}, false, 0, std::nullopt});
  const auto too_many = restore(b.core, b, crowd);
  ASSERT_TRUE(too_many);
  EXPECT_EQ(debug_text(*too_many), "Foes(10000)");
  EXPECT_EQ(b.core, before);
}

TEST(BattleSnapshot, EntriesNamingNoFighterAreDropped) {
  FakeBattle b = FakeBattle::make(1, {12});
  BattleState s = snapshot(b.core);
  Ailments watching;
  watching.watched = std::pair<std::uint8_t, Who>{1, who::foe(7)};
  s.status = {{who::mate(0), watching}, {who::mate(5), Ailments{}}, {who::foe(3), Ailments{}}};
  s.tension = {{who::ally(), 1}, {who::foe(0), 2}};
  s.buffs = {{who::foe(0), Buffs{Level{7, 9, 200}, Level{-100, 0, 5}, Level{}}}};
  s.combo = Combo{who::foe(9), 1, 1};
  s.defeated = {0, 4, 1'000'000};
  s.items = {{who::mate(1), 5, 7}, {who::mate(4), 5, 9}};
  ASSERT_FALSE(restore(b.core, b, s));
  ASSERT_EQ(b.core.status.size(), 1U);
  EXPECT_FALSE(b.core.status.at(who::hero()).watched);
  EXPECT_EQ(b.core.tension, (std::map<Who, std::uint8_t>{{who::foe(0), 2}}));
  // Levels and stages from outside are bounded to what the rules can hold.
  EXPECT_EQ(b.core.buffs.at(who::foe(0))[0], (Level{2, 9, 4}));
  EXPECT_EQ(b.core.buffs.at(who::foe(0))[1], (Level{-2, 0, 4}));
  EXPECT_FALSE(b.core.combo);
  EXPECT_EQ(b.core.defeated, (std::vector<std::uint64_t>{0}));
  // Pocket items the state does not hold end at 0; unknown owners are ignored.
  EXPECT_EQ(b.core.pockets[0].count, 0U);
  EXPECT_EQ(b.core.pockets[1].count, 0U);
  EXPECT_EQ(b.core.pockets[2].count, 7U);
}

TEST(BattleSnapshot, LowHpCountSkipsIndexesPastTheFoes) {
  FakeBattle b = FakeBattle::make(0, {12, 40});
  b.core.foes[0].hp = 5;
  std::get<0>(b.core.foes[0].stats) = 11;
  b.core.foes[1].hp = 6;
  std::get<0>(b.core.foes[1].stats) = 12;
  const std::vector<std::uint64_t> foes{0, 1, 2, 99};
  EXPECT_EQ(low_hp_count(b.core, foes), 1U);
}

}  // namespace
}  // namespace lumo::battle
