// Foe blows and whole turns.
#include "runtime/battle/rules/turn.hpp"

#include <gtest/gtest.h>

#include "runtime/battle/rules/effects.hpp"
#include "runtime/battle/rules/foe_ai.hpp"
#include "runtime/battle/rules/foe_attacks.hpp"
#include "support/battle_rules_fakes.hpp"

namespace lumo::battle {
namespace {

using test::BattleBuilder;
using test::FakeWording;
using test::ScriptDraws;
using test::Sides;
using test::sides_of;
using test::take_events;

// Sleep must switch off both the dodge and the block test, and the script is what catches a stray
// draw. One extra test would take the first 0.5 meant for the damage, shift the later numbers by
// one and run past the end of the four.
TEST(BattleFoeAttack, HeldTargetDrawsNoDodgeNorParry) {
  BattleCore core = BattleBuilder{}.build();
  core.state.status[who::hero()].sleep = Countdown{1, 0};
  // A block rating is set so that the hero has something to parry with; the blow must still land
  // in full because sleep comes first.
  core.state.hero.gear.parry = 50.0F;
  Sides s = sides_of(core);
  // Target pick, the two damage draws, the wake test (1.0 keeps it asleep).
  ScriptDraws draws{0.0F, 0.5F, 0.5F, 1.0F};
  FakeWording wording;
  Rules r{core, draws, wording};
  // The blow works on the hit points in the Sides maps passed in, so the result is read from s.hp.
  // With both damage draws at 0.5 the random parts vanish and 60 on 40 does exactly 20, leaving
  // 80.
  foe_attack(r, 0, 1, s.hp, s.foe_hp, s.foe_gone);
  EXPECT_EQ(s.hp.at(who::hero()), 80);
  EXPECT_EQ(take_events(core),
            "Msg #1 a=Foe0\nSound 101 8\nMotion Foe0 attack1a once\nSound 101 31\nMark Hero 1\n"
            "Motion Hero damage loop\nMsg #2 t=Hero v=20\nHp Hero 80\n");
}

// Checks how one dodge draw splits into three outcomes under flashdance, and which outcomes spend
// the attacker's tension. A dodge, a counter and a hit all remove it; a blow caught by paradin
// leaves it in place.
TEST(BattleFoeAttack, FlashdanceStanceAndTension) {
  FakeWording wording;
  struct Row {
    float dodge;
    std::string_view outcome;
    std::size_t more;  // draws after the dodge test
  };
  // 0.4 dodges, 0.6 counters the attacker (60 on 40: two draws), 0.8 lands (two damage draws and the
  // readiness test).
  const std::vector<Row> rows{{0.4F, "Msg #151 t=Hero", 0}, {0.6F, "Msg #440 t=Hero", 2}, {0.8F, "Msg #2 t=Hero", 3}};
  for (const Row& row : rows) {
    BattleCore core = BattleBuilder{}.build();
    core.state.status[who::hero()].flashdance = 1;
    core.state.tension[who::foe(0)] = 2;
    Sides s = sides_of(core);
    // The script has to match the path taken: target pick and dodge test in each case, then
    // nothing for a dodge, two numbers for the counter blow, or three for a hit and its readiness
    // test.
    ScriptDraws draws = row.more == 0   ? ScriptDraws{0.0F, row.dodge}
                        : row.more == 2 ? ScriptDraws{0.0F, row.dodge, 0.5F, 0.5F}
                                        : ScriptDraws{0.0F, row.dodge, 0.5F, 0.5F, 0.9F};
    Rules r{core, draws, wording};
    foe_attack(r, 0, 1, s.hp, s.foe_hp, s.foe_gone);
    // Only the start of the line is searched for, without its v= amount, because the attacker's
    // tension may change the damage and this test is about the outcome.
    EXPECT_NE(take_events(core).find(row.outcome), std::string::npos) << row.dodge;
    // The entry itself must be gone from the map, since a level of 0 left behind would still count
    // as contained.
    EXPECT_FALSE(core.state.tension.contains(who::foe(0))) << "tension is spent by any blow";
  }
  // Stance 3 takes a guarded blow to 0: message 4.
  BattleCore core = BattleBuilder{}.build();
  // This is a fresh battle without flashdance, so 0.5 on the dodge test lets the blow through. The
  // next two draws would give 20 damage, which the stance takes to 0. No wound follows, so the
  // script has no fifth number for a readiness test.
  core.stances[who::hero()] = Stance{3, std::nullopt};
  Sides s = sides_of(core);
  ScriptDraws draws{0.0F, 0.5F, 0.5F, 0.5F};
  Rules r{core, draws, wording};
  foe_attack(r, 0, 1, s.hp, s.foe_hp, s.foe_gone);
  EXPECT_NE(take_events(core).find("Msg #4 t=Hero"), std::string::npos);
  EXPECT_EQ(s.hp.at(who::hero()), 100);
  // Paradin catches the blow and keeps the attacker's tension.
  core.state.status[who::hero()].paradin = 1;
  // The earlier blow left the hero at 100, so the same Sides can serve again. The script is used
  // up, however, and a Rules is tied to its draws, so a new pair is needed. Two numbers are
  // enough: the target pick and the dodge test, with the blow caught before any damage is drawn.
  core.state.tension[who::foe(0)] = 1;
  ScriptDraws caught{0.0F, 0.5F};
  Rules rc{core, caught, wording};
  foe_attack(rc, 0, 1, s.hp, s.foe_hp, s.foe_gone);
  EXPECT_TRUE(core.state.tension.contains(who::foe(0)));
  EXPECT_NE(take_events(core).find("Msg #597 t=Hero"), std::string::npos);
}

// One script feeds all three calls, so it also fixes how many draws each may take: none when the
// attack is 0, one for a tiny blow, two for a normal one. Both worked rows fit x = (attack −
// defence ÷ 2) ÷ 2: (32 − 30) ÷ 2 = 1 and (60 − 20) ÷ 2 = 20.
TEST(BattleFoeAttack, BlowFormula) {
  ScriptDraws draws{0.5F, 0.25F, 0.75F};
  EXPECT_EQ(blow(draws, 0, 10, 1.0F), 0);
  EXPECT_EQ(blow(draws, 32, 60, 1.0F), 1);   // x = 1 ≤ 2: 2 × 0.5
  // A draw d becomes 2d − 1, so 0.25 gives −0.5 and 0.75 gives 0.5. The fraction is dropped, not
  // rounded: 19.875 becomes 19. The scripted turn below reuses these two draws for its blows of
  // 19.
  EXPECT_EQ(blow(draws, 60, 40, 1.0F), 19);  // 20 + 1.25 × −0.5 + 0.5 = 19.875
}

// Runs one turn on the battle's own generator.
std::string run(BattleCore& core, std::vector<TurnOrder> orders, RuleHooks hooks = {}) {
  // The generator starts from the battle's own rng state, so equal battles given equal orders
  // yield equal text. The orders come by value and are moved on, which lets a caller pass the same
  // list turn after turn.
  Lcg lcg(core.state.rng);
  FakeWording wording;
  Rules r{core, lcg, wording};
  resolve_turn(r, hooks, std::move(orders));
  return take_events(core);
}

// A missing line records a failure but does not stop the test. The npos then returned is the
// largest position, so a later "comes before" comparison may still hold, yet the test has already
// failed.
std::size_t at(const std::string& text, std::string_view line) {
  const std::size_t p = text.find(line);
  EXPECT_NE(p, std::string::npos) << line << " in\n" << text;
  return p;
}

// Rows worked out by hand: every draw of the turn in order, and every event.
TEST(BattleTurn, ScriptedRows) {
  FakeWording wording;
  const Order attack{std::in_place_index<order::ATTACK>, std::uint64_t{0}};
  {
    // Speeds (hero 0.9, foe 0.1), the foe's slot and target, the hero's start-of-turn test,
    // its attack (no dodge, no block, the blow of 60 on 40: 19, no critical), its readiness
    // roll; the foe's test, dodge, blow and the wound's readiness test.
    BattleCore core = BattleBuilder{}.build();
    // The speeds 0.9 and 0.1 put the hero first. The two 0.9s let its attack past dodge and block,
    // and each side's 0.25 and 0.75 give a blow of 19, so both fighters end at 81. Adding or
    // removing a draw anywhere in the turn shifts all the numbers after it.
    ScriptDraws draws{0.9F,  0.1F, 0.0F, 0.0F, 0.5F, 0.9F,  0.9F,  0.25F,
                      0.75F, 0.5F, 0.5F, 0.5F, 0.5F, 0.25F, 0.75F, 0.5F};
    Rules r{core, draws, wording};
    resolve_turn(r, {}, {{who::hero(), attack}});
    EXPECT_EQ(take_events(core),
              "Clear\nMsg #1 a=Hero\nCamera Hero 3 Foe0\nSound 101 7\nMove Hero 0 0 1.6 0.3\nSound 101 40\n"
              "Motion Hero attack1a once wait\n"
              "Sound 101 85\nSound 101 30\nMark Foe0 1\nMotion Foe0 damage once\n"
              "Popup Foe0 0 19\nMsg #5 t=Foe0 v=19\nHp Foe0 81\n"
              "Clear\nMsg #1 a=Foe0\nSound 101 8\n"
              "Motion Foe0 attack1a once\nSound 101 31\nMark Hero 1\nMotion Hero damage loop\nMsg #2 t=Hero v=19\n"
              "Hp Hero 81\n");
    EXPECT_EQ(core.state.hero.hp, 81);
    EXPECT_EQ(core.state.foes[0].hp, 81);
    EXPECT_EQ(core.state.foes[0].turns, 1U);
  }
  {
    // A party three times as strong as the foes flees without a draw.
    BattleCore core = BattleBuilder{}.build();
    core.state.foes[0].fighter.attack = 10;
    core.state.foes[0].fighter.defense = 10;
    // Two speeds, the foe's slot and target, then the hero's start. A flight left to chance would
    // need a sixth number for its percentage. The battle ends at once, so the foe's planned attack
    // never runs and takes no draw.
    ScriptDraws draws{0.9F, 0.1F, 0.0F, 0.0F, 0.5F};
    Rules r{core, draws, wording};
    resolve_turn(r, {}, {{who::hero(), Order{std::in_place_index<order::FLEE>}}});
    EXPECT_EQ(take_events(core), "Clear\nMsg S#1 a=Hero\nSound 101 9\nEnd 2\n");
    // A successful flight counts as a try too.
    EXPECT_EQ(core.state.flee_tries, 1U);
  }
}

TEST(BattleTurn, TiesKeepTheWalkingOrder) {
  BattleCore core = BattleBuilder{}.mates(2).ally().foes(2).build();
  // With no agility anywhere the speeds are level whatever the generator gives, so only the tie
  // rule decides. Fighters with orders go in the order of the list, not of the party, which is why
  // the second companion is listed ahead of the hero; the ally follows, then the foes by index.
  core.state.hero.agility = 0;
  for (Fighter& f : core.state.companions) f.agility = 0;
  core.ally->agility = 0;
  for (Foe& f : core.state.foes) f.fighter.agility = 0;
  const std::string events = run(core, {{who::mate(1), Order{std::in_place_index<order::DEFEND>}},
                                        {who::hero(), Order{std::in_place_index<order::DEFEND>}}});
  EXPECT_LT(at(events, "S#10 a=Mate1"), at(events, "S#10 a=Hero"));
  EXPECT_LT(at(events, "S#10 a=Hero"), at(events, "Motion Ally attack1a"));
  EXPECT_LT(at(events, "Motion Ally attack1a"), at(events, "Msg #1 a=Foe0"));
  EXPECT_LT(at(events, "Msg #1 a=Foe0"), at(events, "Msg #1 a=Foe1"));
  EXPECT_EQ(core.state.turn, 1U);
}

TEST(BattleTurn, FlightAndEscapeBan) {
  BattleCore core = BattleBuilder{}.build();
  core.state.foes[0].fighter.attack = 500;  // the party is too weak to leave for sure
  // The field holds the tries already made, so 3 makes this the fourth. High agility lets the hero
  // move before the foe.
  core.state.flee_tries = 3;                // the fourth try: base chance 100
  const Order flee{std::in_place_index<order::FLEE>};
  core.state.hero.agility = 1000;
  const std::string fled = run(core, {{who::hero(), flee}});
  EXPECT_NE(fled.find("S#1 a=Hero\nSound 101 9\nEnd 2\n"), std::string::npos) << fled;
  BattleCore banned = BattleBuilder{}.build();
  banned.state.hero.agility = 1000;
  // With escape barred the hero still spends its turn trying: it gets the same S#3 line as a
  // failed flight, and no End event follows.
  const std::string stayed = run(banned, {{who::hero(), flee}}, RuleHooks{false, true});
  EXPECT_NE(stayed.find("S#3 a=Hero"), std::string::npos) << stayed;
  EXPECT_EQ(stayed.find("End 2"), std::string::npos);
}

TEST(BattleTurn, AmbushLeavesThePartyIdle) {
  // A confused hero and the ally would act without orders; in the foes' free turn only the foes do.
  const auto build = [] {
    BattleCore core = BattleBuilder{}.ally().build();
    core.state.status[who::hero()].confusion = {3, 0};
    return core;
  };
  // The ordinary turn is the control: it shows that the ally does act without orders, so its
  // silence in the second run must come from foes_only. Each run needs its own battle because a
  // turn changes it.
  BattleCore plain = build();
  const std::string usual = run(plain, {});
  EXPECT_NE(usual.find("Motion Ally attack1a"), std::string::npos) << usual;
  BattleCore ambushed = build();
  RuleHooks hooks;
  hooks.foes_only = true;
  const std::string free_turn = run(ambushed, {}, hooks);
  EXPECT_EQ(free_turn.find("Motion Ally"), std::string::npos) << free_turn;
  // The search is for the hero as actor (a=), because the foe's blow may still name it as target
  // (t=Hero).
  EXPECT_EQ(free_turn.find("a=Hero"), std::string::npos) << free_turn;
  EXPECT_EQ(free_turn.find("a=Ally"), std::string::npos) << free_turn;
  EXPECT_NE(free_turn.find("Msg #1 a=Foe0"), std::string::npos) << free_turn;
  EXPECT_TRUE(ambushed.state.status.at(who::hero()).confusion.has_value()) << "no turn, no countdown";
}

TEST(BattleTurn, AFoeThatMakesNoPlanOfItsOwnStaysIdle) {
  BattleCore core = BattleBuilder{}.foes(2).build();
  core.behaviours.assign(2, FoeBehaviour{});
  // Behaviours go by foe index. The second foe keeps the default one and must still attack, which
  // shows that the flag silences one foe and not the whole side.
  core.behaviours[0].acts = false;
  const std::string events = run(core, {});
  EXPECT_EQ(events.find("a=Foe0"), std::string::npos) << events;
  EXPECT_NE(events.find("Msg #1 a=Foe1"), std::string::npos) << events;
}

TEST(BattleTurn, AFoesSingleTargetActionPicksItsTargetWhenPlanned) {
  // A skill on one fighter of the opposing side is aimed while the foe plans,
  // before anybody acts; one on its own side is aimed only when it is used.
  struct Row {
    std::uint8_t side;
    std::string_view struck;
  };
  for (const Row& row : {Row{0, "Msg #2 t=Mate0 v=10"}, Row{2, "Msg #2 t=Hero v=10"}}) {
    BattleCore core = BattleBuilder{}.mates(1).build();
    core.state.hero.level = 5;  // no readiness rolls
    core.state.companions[0].level = 5;
    core.behaviours.assign(1, FoeBehaviour{});
    // All six slots hold the skill, so the slot draw cannot change which action is planned.
    core.behaviours[0].slots = {300, 300, 300, 300, 300, 300};
    ActionRecord skill;
    skill.number = 300;
    skill.kind = 1;
    skill.flags = 1;
    skill.reach = 2;
    skill.side = row.side;
    skill.amount = 10;
    skill.announce = 77;
    test::add_action(core, skill);
    // Speeds, the foe's slot, [its planned pick: 0.9 weighs on the companion], the three
    // start-of-turn tests, [the pick when it strikes: 0.0 the hero], the skill's amount.
    ScriptDraws draws{0.5F, 0.5F, 0.5F, 0.5F, 0.9F, 0.0F, 0.0F, 0.0F, 0.5F};
    FakeWording wording;
    Rules r{core, draws, wording};
    const Order defend{std::in_place_index<order::DEFEND>};
    resolve_turn(r, {}, {{who::hero(), defend}, {who::mate(0), defend}});
    const std::string events = take_events(core);
    EXPECT_NE(events.find(row.struck), std::string::npos) << events;
  }
}

TEST(BattleTurn, FoesThatLeftStayGone) {
  BattleCore core = BattleBuilder{}.foes(2).build();
  core.behaviours.assign(2, FoeBehaviour{});
  core.behaviours[0].slots.fill(FLEE);
  core.state.foes[0].fighter.agility = 1000;
  const std::string first = run(core, {});
  EXPECT_NE(first.find("S#1 a=Foe0\nSound 101 9\nMotion Foe0 escape loop\nFade Foe0 0.5"), std::string::npos) << first;
  EXPECT_TRUE(core.state.foes[0].out);
  // The second turn starts from the state the first one left. The name must not appear at all, so
  // the departed foe neither acts nor is named as a target.
  const std::string second = run(core, {});
  EXPECT_EQ(second.find("Foe0"), std::string::npos) << second;
  EXPECT_TRUE(core.state.foes[0].out);
}

// A slow hero with a weapon of flag 0x40 goes before a fast foe with an
// attack or an ability marked to strike first, and only then.
TEST(BattleTurn, FirstStrikersGoBeforeTheSpeedOrder) {
  // Going first takes two things together: the weapon flag, and either a plain attack or an
  // ability marked first_strike. The second and fourth cases each drop one of them, and the hero
  // then falls back to its speed, 1 against 1000.
  const Target foe0{std::in_place_index<target::FOE>, std::uint64_t{0}};
  const Order attack{std::in_place_index<order::ATTACK>, std::uint64_t{0}};
  const Order quick{std::in_place_index<order::ABILITY>, ActionOrder{908, foe0}};
  const Order plain{std::in_place_index<order::ABILITY>, ActionOrder{909, foe0}};
  struct Case {
    std::string_view name;
    Order order;
    std::uint32_t weapon_flags;
    std::string_view hero_line;
    bool hero_first;
  };
  const std::vector<Case> cases{
      {"attack, weapon 0x40", attack, 0x40, "Motion Hero attack1a", true},
      {"attack, other weapon", attack, 0x20, "Motion Hero attack1a", false},
      {"first-strike ability, weapon 0x40", quick, 0x40, "Msg #25 a=Hero", true},
      {"plain ability, weapon 0x40", plain, 0x40, "Msg #26 a=Hero", false},
  };
  for (const Case& c : cases) {
    BattleCore core = BattleBuilder{}.build();
    test::add_action(core, ActionRecord{.number = 908, .kind = 1, .message = 25, .first_strike = true});
    test::add_action(core, ActionRecord{.number = 909, .kind = 1, .message = 26});
    core.state.hero.agility = 1;
    core.state.foes[0].fighter.agility = 1000;
    core.state.hero.gear.weapon = Piece{.id = 3, .flags = c.weapon_flags};
    const std::string events = run(core, {{who::hero(), c.order}});
    // The hero's own blow names its target as t=Foe0, so a=Foe0 finds the foe's own action. If the
    // hero's line were missing, the comparison would be false and could match an expected false,
    // but at() reports the missing line itself.
    EXPECT_EQ(at(events, c.hero_line) < at(events, "a=Foe0"), c.hero_first) << c.name << "\n" << events;
  }
}

TEST(BattleTurn, OrdersOutOfRangeAreSafe) {
  BattleCore core = BattleBuilder{}.mates(1).foes(2).build();
  core.state.foes[0].out = true;
  // Foe 99 does not exist and foe 0 is out, so the attack must fall on the one foe left standing.
  // The other two orders name a companion and a foe that are not in this battle; the turn has to
  // get through them.
  const std::string events = run(core, {{who::hero(), Order{std::in_place_index<order::ATTACK>, std::uint64_t{99}}},
                                        {who::mate(7), Order{std::in_place_index<order::DEFEND>}},
                                        {who::foe(3), Order{std::in_place_index<order::DEFEND>}}});
  EXPECT_NE(events.find("Hp Foe1"), std::string::npos) << events;
  EXPECT_EQ(events.find("Hp Foe0"), std::string::npos) << events;
}

TEST(BattleTurn, EveryTurnReplaysEqual) {
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    // Odd seeds vary the party from 0 to 2 companions and use 2 or 4 foes; even seeds swap in a
    // fixed larger battle with an ally. The rng is set afterwards, since the swap replaces the
    // whole state.
    BattleCore core = BattleBuilder{}.mates(seed % 3).foes(1 + seed % 4).build();
    if (seed % 2 == 0) core = BattleBuilder{}.mates(2).ally().foes(3).build();
    core.state.rng = seed * 0x9E3779B97F4A7C15ULL;
    core.behaviours.assign(core.state.foes.size(), FoeBehaviour{});
    for (std::size_t i = 0; i < core.behaviours.size(); ++i) core.behaviours[i].pattern = static_cast<std::uint8_t>(i);
    // Some orders miss on purpose of the ranges: seed 5 aims at index 2 with only two foes, and
    // seed 3 orders a companion that is not there. Multiples of 5 give the companion an empty
    // order, leaving the choice to its tactic.
    const std::vector<TurnOrder> orders{
        {who::hero(), Order{std::in_place_index<order::ATTACK>, std::uint64_t{seed % 3}}},
        {who::mate(0), seed % 5 == 0 ? std::optional<Order>{} : Order{std::in_place_index<order::DEFEND>}}};
    BattleCore copy = core;
    std::string a;
    std::string b;
    for (int t = 0; t < 6; ++t) {
      // The two battles take turns step by step, so anything shared between them outside the core
      // would make their texts drift apart. Comparing the cores as well catches differences that
      // produce no event.
      a += run(core, orders);
      b += run(copy, orders);
    }
    EXPECT_EQ(a, b) << seed;
    EXPECT_TRUE(core == copy) << seed;
    EXPECT_FALSE(a.empty());
  }
}

TEST(BattleEffects, BuffChangesAndPsycheUp) {
  BattleCore core = BattleBuilder{}.build();
  // The single number is for psyche_up at the end; the buff changes and the seal tests must draw
  // nothing.
  ScriptDraws draws{0.4F};
  FakeWording wording;
  Rules r{core, draws, wording};
  change_buff(r, who::hero(), 1, 1);   // 0 → +1: base + 2
  change_buff(r, who::hero(), 1, -3);  // +1 lowered by 3 ends at −2: base + 1
  change_buff(r, who::hero(), 1, -1);  // no change: text 31
  change_buff(r, who::foe(0), 0, 2);   // to +2: base + 0
  // Both counts fit a base of 5: level −2 lasts 5 + 1 = 6 and level +2 lasts 5 + 0. Level −2 is
  // the floor, so the third call above changes nothing.
  EXPECT_EQ(core.state.buffs[who::hero()][1], (Level{-2, 6, 0}));
  EXPECT_EQ(core.state.buffs[who::foe(0)][0], (Level{2, 5, 0}));
  EXPECT_EQ(take_events(core), "Msg #60 t=Hero\nMsg #59 t=Hero\nMsg #31\nMsg #71 t=Foe0\n");

  ActionRecord spell;
  spell.spell = true;
  spell.name = "Flamme";
  // A seal needs the ward to be on. This first call must also stay silent, because the events
  // taken below hold just one sealed message for the two calls.
  EXPECT_FALSE(sealed(r, who::foe(0), spell));
  core.state.wards[who::foe(0)].fizzle.on = true;
  EXPECT_TRUE(sealed(r, who::foe(0), spell));
  EXPECT_EQ(take_events(core), "Clear\nMsg #29 a=Foe0 x=Flamme\n");

  core.state.tension[who::foe(0)] = 3;
  psyche_up(r, who::foe(0));  // 0.4 < 0.5: the top level
  EXPECT_EQ(core.state.tension[who::foe(0)], 4);
  EXPECT_EQ(take_events(core), "Msg #48 a=Foe0\nMotion Foe0 tameru once\nPopup Foe0 4 100\nMsg #52 t=Foe0\n");
}

}  // namespace
}  // namespace lumo::battle
