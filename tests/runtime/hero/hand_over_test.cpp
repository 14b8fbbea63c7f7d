/*
 * Checks how a battle is started, run frame by frame and ended, with a fake field that records its
 * calls and a fake battle that plays back set frames. Some tests call apply_outcome directly to
 * look at rewards and losses; others go through enter_battle and update_battle, where spoils are
 * handed over before the outcome is applied. Fighters are counted with the hero as 0, while
 * f.party starts at the first companion, so fighter 1 is party[0] when no other player's hero
 * stands between them.
 */
#include "runtime/hero/hand_over.hpp"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include <gtest/gtest.h>

#include "support/fake_hand_over.hpp"

namespace lumo::hero {
namespace {

using test::FakeBattle;
using test::FakeField;

// Builds a party whose models are all in place, with walkers_of equal to party_key. It has names
// for at most three companions. HP is left unset, and the starting 100 gold and 10 experience are
// what the sums below begin from.
HandOver party_of(std::size_t companions) {
  HandOver f;
  f.party.resize(companions);
  f.walkers = companions;
  f.party_key = {"a", "b", "c"};
  f.party_key.resize(companions);
  f.walkers_of = f.party_key;
  f.gold = 100;
  f.exp = 10;
  f.revive_map = 3;
  return f;
}

// The shares go to the hero first, then to the companions in party order. The hero and the second
// companion end at 0 HP, so a win has to deal with fallen fighters.
BattleResult won_result() {
  BattleResult r;
  r.exp = 50;
  r.gold = 30;
  r.hero_hp = 0;
  r.hero_mp = 4;
  r.shares = {40, 20, 10};
  r.mates = {{std::nullopt, 5, 6, true}, {std::nullopt, 0, 0, true}};
  r.turns = 7;
  return r;
}

TEST(HandOver, EncounterOutcomes) {
  {
    HandOver f = party_of(2);
    FakeField field;
    apply_outcome(f, Outcome::Won, won_result(), field);
    // 10 held plus the hero's share of 40. It equals the battle's total of 50 by coincidence; the
    // total is not what is added.
    EXPECT_EQ(f.exp, 50U) << "the hero's share";
    EXPECT_EQ(f.gold, 130U);
    EXPECT_EQ(f.hp, 1U) << "won at 0 HP leaves 1";
    EXPECT_EQ(f.victories, 1U);
    EXPECT_EQ(f.party[0].exp, 20U);
    EXPECT_EQ(f.party[1].exp, 10U);
    EXPECT_EQ(f.party[0].hp, 5U);
    EXPECT_EQ(f.walkers_of, f.party_key);
    // The order matters to this check: the roaming foe is dealt with first, then the grotto, then
    // the two title checks.
    EXPECT_EQ(field.calls, (std::vector<std::string>{"roam over", "grotto", "title_btl", "title_skl"}));
    EXPECT_EQ(field.sounds.back(), (Sound{BattleEnd{false}}));
  }
  {
    HandOver f = party_of(2);
    FakeField field;
    apply_outcome(f, Outcome::Fled, won_result(), field);
    EXPECT_EQ(f.exp, 10U) << "a flight gives no experience";
    EXPECT_EQ(f.gold, 100U);
    EXPECT_EQ(f.victories, 0U);
    EXPECT_EQ(field.calls, (std::vector<std::string>{"roam fled"})) << "no title check; the roamer stays";
  }
  {
    HandOver f = party_of(2);
    // Losing halves the gold and rounds down, so 9 leaves 4. The count of wipe-outs stays at its
    // maximum, and the revive map's code, M03, becomes the place to go to.
    f.gold = 9;
    f.wipeouts = MAX_WIPEOUTS;
    FakeField field;
    field.codes[3] = "M03";
    apply_outcome(f, Outcome::Lost, won_result(), field);
    EXPECT_EQ(f.gold, 4U);
    EXPECT_EQ(f.wipeouts, MAX_WIPEOUTS);
    // An unset HP takes the place of the battle's numbers for hero and companions after a defeat.
    EXPECT_FALSE(f.hp);
    EXPECT_FALSE(f.party[0].hp);
    EXPECT_EQ(f.pending, "M03");
  }
  {
    HandOver f = party_of(0);
    f.victories = MAX_VICTORIES;
    // 0xFFFFFFF0 plus the share of 40 is past 32 bits and would wrap to 24.
    f.exp = 0xFFFFFFF0;
    FakeField field;
    BattleResult r = won_result();
    // False is an answer too: the optional must hold it and not be left empty.
    r.legend_end = false;
    apply_outcome(f, Outcome::Won, r, field);
    EXPECT_EQ(f.legend_end, std::optional<bool>(false)) << "the legendary answer is kept for the grotto run";
    EXPECT_EQ(f.victories, MAX_VICTORIES);
    EXPECT_EQ(f.exp, 0xFFFFFFFFU) << "saturates instead of wrapping";
  }
}

// Another player's hero fought beside the party's companion: its model goes
// back to that player, and the companion keeps its own place and share.
TEST(HandOver, AnotherPlayersHeroGoesBackToItsPlayer) {
  HandOver f = party_of(1);
  BattleResult r = won_result();
  // The first mate has a player number and is handed back; the second, without one, is party[0].
  // It gets its own 5 HP and the share at index 1, because shares follow the party and not the
  // places in this list.
  r.mates = {{std::uint32_t{2}, 9, 9, true}, {std::nullopt, 5, 6, true}};
  FakeField field;
  apply_outcome(f, Outcome::Won, r, field);
  EXPECT_EQ(f.party[0].hp, 5U);
  EXPECT_EQ(f.party[0].exp, 20U) << "the first companion's share";
  EXPECT_EQ(f.walkers, 1U);
  EXPECT_EQ(f.walkers_of, f.party_key);
  EXPECT_EQ(field.calls.front(), "model back 2");
  // Exactly once: a model given back twice would be counted here.
  EXPECT_EQ(std::count(field.calls.begin(), field.calls.end(), "model back 2"), 1);
}

// A set battle_id makes the defeat run that battle's trigger first. If it asks for a warp, the
// wipe-out must not replace it with the defeat map's M09. The defeat map is used up either way and
// returns to 0.
TEST(HandOver, ScriptedLossRunsTheTriggerBeforeTheWipeOut) {
  HandOver f = party_of(1);
  f.battle_id = 26;
  f.defeat_map = 9;
  FakeField field;
  field.codes[9] = "M09";
  field.warp_on_loss = "S01";
  apply_outcome(f, Outcome::Lost, won_result(), field);
  EXPECT_EQ(field.calls, (std::vector<std::string>{"roam over", "BATTLE_LOST 26"}));
  EXPECT_EQ(f.pending, "S01") << "the trigger's warp is kept";
  EXPECT_EQ(f.defeat_map, 0U);

  // In the realm a wipe-out leads to the talk there: the hero leaves the realm, and no map is set
  // to go to although a revive map is known.
  HandOver realm = party_of(1);
  realm.in_realm = true;
  FakeField other;
  wiped_out(realm, other);
  EXPECT_TRUE(realm.realm_talk);
  EXPECT_FALSE(realm.pending);
  EXPECT_EQ(other.calls, (std::vector<std::string>{"leave_realm"}));
}

TEST(HandOver, MissingCompanionModelIsRebuiltLater) {
  HandOver f = party_of(2);
  // One model for two companions: one mate is added to the battle, and walkers_of is cleared so
  // that it no longer equals party_key.
  f.walkers = 1;  // the second companion's model failed to load
  FakeBattle battle;
  enter_battle(f, battle, -1, std::nullopt);
  EXPECT_EQ(battle.mates_added, 1U);
  EXPECT_TRUE(f.walkers_of.empty());
  BattleResult r = won_result();
  r.mates = {{std::nullopt, 5, 6, true}};
  FakeField field;
  apply_outcome(f, Outcome::Won, r, field);
  EXPECT_TRUE(f.walkers_of.empty()) << "the party's models are rebuilt, the companion comes back";
  EXPECT_EQ(f.walkers, 1U);

  // The solo battle lends nobody and leaves the models on the map.
  HandOver solo = party_of(2);
  FakeBattle alone;
  // A surprise of 1 is passed in, and the solo battle has to ignore it.
  enter_battle(solo, alone, SOLO_BATTLE, std::uint8_t{1});
  EXPECT_EQ(alone.mates_added, 0U);
  EXPECT_EQ(solo.walkers, 2U);
  EXPECT_EQ(solo.walkers_of, solo.party_key);
  EXPECT_FALSE(alone.surprised) << "a scripted battle draws no surprise";
}

// A battle fought without the companions (they sat it out), another
// player's hero standing as fighter 1: what the battle says of that fighter
// is that player's, never the first companion's; the companions keep their
// pockets, skill points, weapons, poison, tactics and rows.
TEST(HandOver, WhatAnotherPlayersFighterDoesStaysHis) {
  // The pocket, weapon and bag are filled so that each change reported for fighter 1 could be
  // made. It is held back only because that fighter is not the party's.
  HandOver f = party_of(2);
  f.walkers = 0;  // the companions stayed behind
  f.poisoned = {false, true, false};
  f.tactics = {0, 3, 4};
  f.back_line = {false, true, true};
  FakeBattle battle;
  enter_battle(f, battle, -1, std::nullopt);
  EXPECT_EQ(battle.mates_added, 0U);
  FakeField field;
  field.pockets[{1, 7}] = 1;
  field.weapons[1] = 20005;
  field.bag[20010] = 1;
  BattleSpoils spoils;
  spoils.used = {{1, 7}};
  spoils.skill_gains = {2, 9};
  spoils.stolen = {{std::size_t{1}, 8}};
  spoils.weapon_changes = {{1, 20010}};
  battle.frames = {Outcome::Won};
  battle.spoils = {spoils};
  BattleResult r = won_result();
  // The player number marks fighter 1 as someone else's. With walkers at 0, none of the party's
  // companions has a place in this battle.
  r.mates = {{std::uint32_t{2}, 9, 9, true}};
  r.poisoned = {true, false};
  r.tactics = {1, 5};
  r.back_line = {true, false};
  battle.result = r;
  EXPECT_TRUE(update_battle(f, battle, field, 0.016f));
  EXPECT_EQ((field.pockets[{1, 7}]), 1U) << "the companion's herb";
  EXPECT_EQ((field.pockets[{1, 8}]), 0U) << "nothing stolen for the companion";
  EXPECT_EQ(field.skill_points[0], 2U);
  EXPECT_FALSE(field.skill_points.contains(1));
  EXPECT_EQ(field.weapons[1], 20005U);
  // Only index 0 is taken from the result. The first companion stays poisoned and keeps tactic 3
  // and the back row, although the battle reports false, 5 and false for fighter 1.
  EXPECT_EQ(f.poisoned, (std::vector<bool>{true, true, false}));
  EXPECT_EQ(f.tactics, (std::vector<std::uint8_t>{1, 3, 4}));
  EXPECT_EQ(f.back_line, (std::vector<bool>{true, true, true}));
}

// Changes are made in order, each against the bag as the previous one left it. The hero takes the
// only 20010 and puts 20004 in the bag; the second fighter then finds none and must not lose
// 20005.
TEST(HandOver, TwoFightersSwitchingToTheOnlySword) {
  HandOver f = party_of(1);
  FakeField field;
  field.bag[20010] = 1;
  field.weapons[0] = 20004;
  field.weapons[1] = 20005;
  // The changes are made on the frame they come, before the battle ends.
  FakeBattle battle;
  battle.frames = {std::nullopt, Outcome::Won};
  battle.result = won_result();
  BattleSpoils changes;
  changes.weapon_changes = {{0, 20010}, {1, 20010}};
  battle.spoils = {changes};
  EXPECT_FALSE(update_battle(f, battle, field, 0.016f));
  EXPECT_EQ(field.calls, (std::vector<std::string>{"rebuild"})) << "the hero's model shows the new weapon at once";
  EXPECT_EQ(field.weapons[0], 20010U);
  EXPECT_EQ(field.weapons[1], 20005U) << "the second keeps its weapon";
  EXPECT_EQ(field.bag[20010], 0U) << "one sword in all";
  EXPECT_EQ(field.bag[20004], 1U);
  EXPECT_EQ(field.bag[20005], 0U);
  EXPECT_TRUE(update_battle(f, battle, field, 0.016f));
  // The outcome frame must not apply the same change again, which would move weapons a second
  // time.
  EXPECT_EQ(field.weapons[0], 20010U) << "the outcome changes nothing more";
  EXPECT_EQ(field.bag[20004], 1U);
}

TEST(HandOver, BattleFrames) {
  HandOver f = party_of(0);
  // The theme already playing from the transition. A request for the same number is skipped, while
  // music 2 and theme 6 go through in order.
  f.wipe_music = 5;
  FakeBattle battle;
  battle.frames = {std::nullopt, Outcome::Won};
  battle.requests = {Theme{5}, Music{2}, Theme{6}};
  battle.result = won_result();
  FakeField field;
  EXPECT_FALSE(update_battle(f, battle, field, 0.016f));
  EXPECT_EQ(field.sounds, (std::vector<Sound>{Jingle{2}, BattleBgm{6}})) << "the transition's theme is not restarted";
  EXPECT_FALSE(f.wipe_music);
  EXPECT_TRUE(update_battle(f, battle, field, 0.016f));
  EXPECT_EQ(f.victories, 1U);

  // A shared battle won while the local hero is down counts as lost.
  HandOver shared = party_of(0);
  FakeBattle fight;
  fight.frames = {Outcome::Won};
  fight.is_shared = true;
  // In a shared battle the local hero's HP decides: at 0 the battle's win becomes a wipe-out here.
  fight.own_hp = 0;
  FakeField other;
  EXPECT_TRUE(update_battle(shared, fight, other, 0.016f));
  EXPECT_EQ(shared.victories, 0U);
  EXPECT_EQ(shared.wipeouts, 1U);
  // Fled with the local hero down: a defeat, yet the foe stays for a flight.
  HandOver downed = party_of(0);
  FakeBattle flight;
  flight.frames = {Outcome::Fled};
  flight.is_shared = true;
  flight.own_hp = 0;
  FakeField third;
  EXPECT_TRUE(update_battle(downed, flight, third, 0.016f));
  // The recorded outcome and the foe's fate part ways: the hero is wiped out, while the roaming
  // foe is told of a flight.
  EXPECT_EQ(downed.outcome, Outcome::Lost);
  EXPECT_EQ(downed.wipeouts, 1U);
  EXPECT_EQ(third.calls.front(), "roam fled");
}

TEST(HandOver, StartingABattle) {
  HandOver f = party_of(1);
  FakeField field;
  std::ostringstream err;
  // A battle that cannot be built gives a null pointer, writes the reason to the stream and runs
  // the won trigger, so the caller has to expect null.
  EXPECT_EQ(start_battle(f, 40, field, err), nullptr);
  EXPECT_EQ(err.str(), "combat 40 : combat 40 absent de la table\n");
  EXPECT_EQ(field.calls, (std::vector<std::string>{"BATTLE_WON 40"})) << "counts as won";

  field.battles[26] = [] { return core::Result<std::unique_ptr<BattleApi>>(std::make_unique<FakeBattle>()); };
  const auto battle = start_battle(f, 26, field, err);
  // Has to stop the test on null, since the battle is dereferenced below.
  ASSERT_NE(battle, nullptr);
  EXPECT_EQ(f.battle_id, 26);
  // start_battle has already entered the battle: the companion was added without a call to
  // enter_battle here.
  EXPECT_EQ(dynamic_cast<FakeBattle&>(*battle).mates_added, 1U);

  setenv("LUMO_BATTLE", "26", 1);
  EXPECT_EQ(battle_from_environment(), 26);
  setenv("LUMO_BATTLE", "x", 1);
  EXPECT_FALSE(battle_from_environment());
  // The variable belongs to the whole process, so it is removed to keep it from later tests.
  unsetenv("LUMO_BATTLE");
}

TEST(HandOver, WhatTheFieldLends) {
  // A slot of 0 is empty. Equal items of one fighter are added up even with gaps between them, but
  // not across fighters.
  const std::vector<PocketSlots> pockets{{1001, 1001, 0, 1001, 1002, 0, 0, 0}, {1001, 0, 0, 0, 0, 0, 0, 0}};
  WornPlaces hero_worn{};
  hero_worn[0] = 20004;
  hero_worn[3] = 13007;
  const std::vector<WornPlaces> worn{hero_worn, WornPlaces{}};
  // Each fighter's worn things follow the pocket items, one each, with empty places skipped.
  EXPECT_EQ(battle_items(pockets, worn),
            (std::vector<CarriedItem>{{0, 1001, 3}, {0, 1002, 1}, {0, 20004, 1}, {0, 13007, 1}, {1, 1001, 1}}))
      << "a herb in three slots is one entry of 3";
  // Bag and pockets are summed over the party: 1001 is 3 + 1, 1002 is 4 + 1, and 900 is in the bag
  // alone.
  EXPECT_EQ(all_items({{1002, 4}, {900, 1}}, pockets),
            (std::map<std::uint32_t, std::uint32_t>{{900, 1}, {1001, 4}, {1002, 5}}));
  EXPECT_EQ(fighter_tactics({6, 6, 2}, 3), (std::vector<std::optional<std::uint8_t>>{std::nullopt, 5, 2}))
      << "the hero's own is never applied; 6 reads as 5";
  EXPECT_EQ(fighter_tactics({1, 2, 3, 4}, 2).size(), 2U);
  // Nobody enters at 0 HP, but an unset HP stays unset and is not turned into a number.
  EXPECT_EQ(entering_hp(0), 1U);
  EXPECT_EQ(entering_hp(std::nullopt), std::nullopt);
  // Forty entries for a 32-bit mask: shifting by 32 or more would be undefined, so the extra ones
  // have to be left out. Entry k sets bit k, hence 2 for the second alone.
  std::vector<bool> many(40, true);
  EXPECT_EQ(weapon_mask(many), 0xFFFFFFFFU) << "bits past 31 are never set";
  EXPECT_EQ(weapon_mask({false, true}), 2U);
}

TEST(HandOver, Meetings) {
  // Hero at the origin facing +z; the foe at (0, 2).
  EXPECT_EQ(meeting(0, 0, 0, 0, 2, 3.14159f, 1.0f), 0) << "face to face";
  // Angle 0 looks along +z and 3.14159 along -z. A foe at z = 2 with angle 0 therefore has its
  // back to the hero.
  EXPECT_EQ(meeting(0, 0, 0, 0, 2, 0.0f, 1.0f), 1) << "the foe turned away";
  EXPECT_EQ(meeting(0, 0, 3.14159f, 0, 2, 3.14159f, 1.0f), 2) << "the hero turned away";
  HandOver f = party_of(0);
  FakeBattle battle;
  // Outside a scripted battle the value given is passed on to the battle unchanged.
  enter_battle(f, battle, -1, std::uint8_t{2});
  EXPECT_EQ(battle.surprised, 2);
}

}  // namespace
}  // namespace lumo::hero
