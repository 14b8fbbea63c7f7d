// The foes' actions by kind: skills, healing, calls and merges, status
// spells, rallies and the shared support steps.
#include "runtime/battle/rules/foe_steps.hpp"

#include <gtest/gtest.h>

#include "runtime/battle/rules/conditions.hpp"
#include "runtime/battle/rules/foe_skills.hpp"
#include "runtime/battle/rules/rallies.hpp"
#include "runtime/battle/rules/shared_steps.hpp"
#include "runtime/battle/rules/status_spells.hpp"
#include "runtime/battle/rules/turn.hpp"
#include "support/battle_rules_fakes.hpp"

namespace lumo::battle {
namespace {

using test::add_action;
using test::BattleBuilder;
using test::FakeWording;
using test::ScriptDraws;
using test::Sides;
using test::sides_of;
using test::take_events;

// A host that knows one species of monster.
class CallingHost final : public BattleHost {
 public:
  // Any species but 35 has no profile. Action 344 brings in this species in both the call and the
  // merge below, though its record does not name one.
  std::optional<FoeProfile> foe_profile(std::uint32_t species) const override {
    if (species != 35) return std::nullopt;
    FoeProfile p;
    p.foe.species = 35;
    p.foe.plain_name = "Drake";
    p.foe.fighter.max_hp = 50;
    p.noun = Noun::proper("Drake", true);
    return p;
  }
};

TEST(BattleFoeSteps, HealTheWorstOffLowerIndexOnTies) {
  BattleCore core = BattleBuilder{}.foes(3).build();
  add_action(core, ActionRecord{.number = 900, .kind = 2, .message = 70, .name = "Soin", .amount = 30, .spread = 10});
  Sides s = sides_of(core);
  // Foes 0 and 1 tie at 50 and the caster, foe 2, is unhurt, so the choice rests on the index
  // alone.
  s.foe_hp = {50, 50, 100};
  FakeWording wording;
  ScriptDraws draws{0.5F};
  Rules r{core, draws, wording};
  foe_heal(r, 2, 900, s.foe_hp, s.foe_gone);
  // A draw of 0.5 is the middle of the spread, so the amount stays 30 and 50 becomes 80. Foe 1, as
  // badly hurt, gets nothing.
  EXPECT_EQ(s.foe_hp, (FoeHp{80, 50, 100}));
  EXPECT_EQ(take_events(core),
            "Msg #70 a=Foe2 x=Soin\nSound 101 100\nMotion Foe2 magic once wait\nHp Foe0 80\n"
            "Msg #569 a=Foe0 t=Foe0 v=30\n");
  // A side at full health still hears the heal, with 0.
  s.foe_hp = {100, 100, 100};
  ScriptDraws again{0.9F};
  Rules r2{core, again, wording};
  foe_heal(r2, 1, 900, s.foe_hp, s.foe_gone);
  // The line break right after the target shows that a zero amount is left out of the line. The
  // fraction is drawn all the same, and at equal health foe 0 is again the one chosen.
  EXPECT_NE(take_events(core).find("Msg #569 a=Foe0 t=Foe0\n"), std::string::npos);
}

TEST(BattleFoeSteps, CallsLettersAndMerges) {
  FakeWording wording;
  CallingHost host;
  {
    BattleCore core = BattleBuilder{}.foes(1).build();
    core.state.foes[0].species = 35;
    // The name equals the plain name, so this foe has no letter yet. The call has to rename it to
    // A as well as name the newcomer B.
    core.state.foes[0].plain_name = core.state.foes[0].name = "Drake";
    core.state.foes[0].position = Place{100, 0, 100};
    add_action(core, ActionRecord{.number = 344, .kind = 12, .message = 55, .name = "Appel"});
    Sides s = sides_of(core);
    ScriptDraws draws{0.0F};  // the newcomer's hit points: 50 × 0.8 + 0.5
    Rules r{core, draws, wording, &host};
    foe_call(r, 0, 344, s.foe_hp, s.foe_gone);
    // Asserted, not just expected: the lines below index the second foe and would read past the
    // end without it.
    ASSERT_EQ(core.state.foes.size(), 2U);
    EXPECT_EQ(core.state.foes[0].name, "Drake A");
    EXPECT_EQ(core.state.foes[1].name, "Drake B");
    EXPECT_EQ(core.foe_nouns[1].name, "Drake B");
    // 50 × 0.8 + 0.5 = 40.5, cut to 40. The turn's own hit point list was built for one foe, so
    // the call has to extend it along with the battle's list.
    EXPECT_EQ(s.foe_hp[1], 40);
    const auto [x, z] = cell_place(19);
    EXPECT_EQ(core.state.foes[1].position, (Place{x, 0.0F, z}));
    EXPECT_EQ(take_events(core), "Msg #55 a=Foe0 x=Appel\nMotion Foe0 magic once\nNewFoe Foe1\nMsg #56 t=Foe1\n");
  }
  {
    // Eight standing foes leave no place.
    BattleCore core = BattleBuilder{}.foes(8).build();
    add_action(core, ActionRecord{.number = 344, .kind = 12, .message = 55});
    Sides s = sides_of(core);
    // With no free place nothing is drawn, not even hit points for a newcomer: an empty script is
    // enough.
    ScriptDraws draws{};
    Rules r{core, draws, wording, &host};
    foe_call(r, 0, 344, s.foe_hp, s.foe_gone);
    EXPECT_EQ(core.state.foes.size(), 8U);
    EXPECT_NE(take_events(core).find("Msg #57\n"), std::string::npos);
  }
  {
    // A merge takes every foe of the actor's species, the actor too, and stands where it stood.
    BattleCore core = BattleBuilder{}.foes(3).build();
    // Another species keeps foe 1 out of the merge, between two foes that do take part.
    core.state.foes[1].species = 9;
    // Foe 2 acts, so its place is made distinct: the merged foe must appear here and not where foe
    // 0 stood.
    core.state.foes[2].position = Place{3, 0, 4};
    add_action(core, ActionRecord{.number = 344, .kind = 58, .message = 55, .name = "Fusion", .foe_message = 59});
    Sides s = sides_of(core);
    // The top of the same range as in the call: 50 × 1.0 + 0.5 = 50.5, cut to 50. The call's 0.0
    // gave 40.
    ScriptDraws draws{1.0F};
    Rules r{core, draws, wording, &host};
    foe_merge(r, 2, 344, s.foe_hp, s.foe_gone);
    // Merged foes are flagged gone and set to 0 but keep their entries, so indices stay valid and
    // the newcomer is foe 3.
    EXPECT_EQ(s.foe_gone, (GoneFlags{1, 0, 1, 0}));
    EXPECT_EQ(s.foe_hp, (FoeHp{0, 100, 0, 50}));
    EXPECT_EQ(core.state.foes[3].position, (Place{3, 0, 4}));
    EXPECT_EQ(take_events(core),
              "Msg #55 a=Foe2 x=Fusion\nMotion Foe2 magic once\nFade Foe0 0.5\nFade Foe2 0.5\n"
              "NewFoe Foe3\nMsg #59 t=Foe3\n");
  }
}

TEST(BattleFoeSteps, DrainAndAilmentAction) {
  FakeWording wording;
  BattleCore core = BattleBuilder{}.build();
  add_action(core,
             ActionRecord{
                 .number = 901, .kind = 57, .message = 40, .name = "Drain", .amount = 80, .result_messages = {0, 41}});
  Sides s = sides_of(core);
  ScriptDraws draws{0.0F, 0.5F};  // the target pick; the amount 80, capped at the hero's 50
  Rules r{core, draws, wording};
  EXPECT_TRUE(foe_drain_mp(r, 0, 901, s.hp));
  EXPECT_EQ(core.state.hero.mp, 0);
  // The line reports the 50 points really taken, not the 80 of the amount, and comes after the
  // event that empties the gauge.
  EXPECT_NE(take_events(core).find("Mp Hero 0\nMsg #41 a=Foe0 t=Hero v=50\n"), std::string::npos);
  ScriptDraws none{};
  Rules r2{core, none, wording};
  // 902 has no record in the table: the step returns false and draws nothing.
  EXPECT_FALSE(foe_drain_mp(r2, 0, 902, s.hp));

  // A resistible lost turn: one draw per target, then the lost turn; a second try is blocked (35).
  const ActionRecord stun{.number = 903,
                          .kind = 10,
                          .resisted = 1,
                          .foe_chance = 60,
                          .ailment = 2,
                          .foe_message = 42,
                          .party_message = 43,
                          .party_miss_message = 44};
  // A resist byte is the share let through, not the share held off: 100 leaves the chance of 60
  // whole, and a draw of 0.5, or 50, lands.
  core.state.hero.resist.fill(100);
  ScriptDraws landing{0.5F, 0.5F};
  Rules r3{core, landing, wording};
  ailment_action(r3, who::foe(0), stun, {{who::hero(), true}});
  // The second try takes its draw too, although the lost turn already in place blocks it; a script
  // of one fraction would run short.
  ailment_action(r3, who::foe(0), stun, {{who::hero(), true}});
  EXPECT_EQ(core.state.status[who::hero()].lost, std::optional<std::uint8_t>{2});
  // Only the first try counts as landed; the blocked one does not raise the counter.
  EXPECT_EQ(core.ailments_landed, 1U);
  const std::string events = take_events(core);
  EXPECT_NE(events.find("Msg #43 a=Foe0 t=Hero\n"), std::string::npos) << events;
  EXPECT_NE(events.find("Msg #35 a=Foe0 t=Hero\n"), std::string::npos) << events;
  // A target the turn does not hold standing never takes the ailment: the miss message.
  ScriptDraws fallen{0.5F};
  Rules r4{core, fallen, wording};
  // The flag beside the fighter says whether it stands in this turn. With false, even a draw that
  // landed above ends in the miss line, and that draw is still taken.
  ailment_action(r4, who::foe(0), stun, {{who::mate(0), false}});
  EXPECT_FALSE(core.state.status[who::mate(0)].lost);
  EXPECT_NE(take_events(core).find("Msg #44 a=Foe0 t=Mate0\n"), std::string::npos);
}

TEST(BattleFoeSkill, DamageReflectionAndDrawOrder) {
  FakeWording wording;
  BattleCore core = BattleBuilder{}.mates(1).build();
  core.state.hero.resist.fill(100);
  core.state.companions[0].resist.fill(50);
  // With a spread of 10, the draws of 0.5 leave the amount at exactly 40, so the hit points below
  // follow without rounding.
  add_action(core, ActionRecord{.number = 904,
                                .kind = 1,
                                .element = 3,
                                .announce = 45,
                                .flags = 0x400,
                                .amount = 40,
                                .spread = 10,
                                .reflectable = 1});
  // The companion wears two reflecting pieces: the first draw fails, the second reflects.
  core.state.companions[0].gear.pieces = {Piece{.flags = 0x04}, Piece{.flags = 0x04}};
  Sides s = sides_of(core);
  // Damage of both targets first (40 each), then the two reflection draws, then the turned-back amount.
  ScriptDraws draws{0.5F, 0.5F, 0.9F, 0.1F, 0.5F};
  Rules r{core, draws, wording};
  foe_skill(r, 0, 904, s.hp, s.foe_hp, s.foe_gone);
  // The hero has no reflecting piece and lets element 3 through in full: 100 - 40 = 60. The
  // companion's second piece turns its share back, so it loses nothing.
  EXPECT_EQ(s.hp.at(who::hero()), 60);
  EXPECT_EQ(s.hp.at(who::mate(0)), 100);
  EXPECT_EQ(s.foe_hp[0], 100);  // the foe's own resistance to element 3 is 0 in a default record
  const std::string events = take_events(core);
  EXPECT_NE(events.find("Msg #169 t=Mate0"), std::string::npos) << events;
  EXPECT_NE(events.find("Msg #7 t=Foe0"), std::string::npos) << events;
}

TEST(BattleStatusSpells, GuardLevelsDispelAndLanding) {
  FakeWording wording;
  // One guard spell each: `kind` picks the level that moves (22 spell, 23 breath, 50 charm),
  // `from` and `to` are that level before and after, and `said` is the start of the expected line.
  struct Row {
    std::uint32_t kind;
    std::int8_t from;
    std::int16_t step;
    std::int8_t to;
    std::string_view said;
  };
  // Levels stop at -2 and 2. From -1 a step of -2 would give -3 and is held at -2, still with a
  // line of success; from 2 a step of 1 changes nothing and gives the record's miss text 9. The
  // breath row has its own text 8 followed by 433.
  const std::vector<Row> rows{
      {22, 0, -1, -1, "#173"}, {22, -1, -2, -2, "#175"}, {22, 2, 1, 2, "#9"},
      {22, 1, 1, 2, "#171"},   {50, 1, 1, 2, "#247"},    {23, 0, 1, 1, "#8 a=Hero t=Hero\nMsg #433"},
  };
  for (const Row& row : rows) {
    BattleCore core = BattleBuilder{}.build();
    Wards& w = core.state.wards[who::hero()];
    (row.kind == 22 ? w.spell_level : row.kind == 23 ? w.breath_level : w.charm_level) = row.from;
    const ActionRecord guard{
        .number = 905, .kind = row.kind, .reach = 1, .step = row.step, .party_message = 8, .party_miss_message = 9};
    Sides s = sides_of(core);
    ScriptDraws draws{};
    Rules r{core, draws, wording};
    // True for the row that is already at 2 as well: the result does not tell whether a level
    // moved.
    EXPECT_TRUE(cast_status(r, who::hero(), guard, std::nullopt, s.hp, s.foe_gone));
    const Wards after = wards_of(core, who::hero());
    EXPECT_EQ(row.kind == 22 ? after.spell_level : row.kind == 23 ? after.breath_level : after.charm_level, row.to);
    const std::string events = take_events(core);
    EXPECT_NE(events.find(std::string("Msg ") + std::string(row.said)), std::string::npos) << row.kind << events;
  }
  // Dispel keeps only the dazzle ward and its kind.
  BattleCore core = BattleBuilder{}.build();
  Wards& w = core.state.wards[who::foe(0)];
  w.dazzle = Ward{true, 3, 0};
  w.dazzle_kind = 2;
  w.reflect = Ward{true, 3, 0};
  core.state.tension[who::foe(0)] = 2;
  Sides s = sides_of(core);
  ScriptDraws draws{};
  Rules r{core, draws, wording};
  const ActionRecord dispel{.number = 906, .kind = 49, .reach = 2, .foe_message = 10};
  cast_status(r, who::hero(), dispel, Target{std::in_place_index<target::FOE>, 0}, s.hp, s.foe_gone);
  // Starting from default wards and comparing the whole structure also catches a ward that dispel
  // should have cleared, such as the reflection set above.
  Wards kept;
  kept.dazzle = Ward{true, 3, 0};
  kept.dazzle_kind = 2;
  EXPECT_EQ(wards_of(core, who::foe(0)), kept);
  // The entry itself must be gone, not merely set to 0.
  EXPECT_FALSE(core.state.tension.contains(who::foe(0)));
  // Not resistible: nothing drawn; a resist byte of 0 always misses.
  const ActionRecord plain{.number = 907, .kind = 31};
  EXPECT_TRUE(lands(r, who::hero(), plain, who::foe(0)));
  // Chance 100 with the lowest possible fraction is the best case for landing, so the miss can
  // come only from the resist byte. The fraction is drawn even so.
  const ActionRecord resisted{.number = 908, .chance = 100, .resisted = 1, .resist_element = 4};
  ScriptDraws one{0.0F};
  Rules r1{core, one, wording};
  EXPECT_FALSE(lands(r1, who::hero(), resisted, who::foe(0)));
}

TEST(BattleStatusSpells, RageTriggerAndProvoke) {
  FakeWording wording;
  BattleCore core = BattleBuilder{}.mates(1).build();
  core.behaviours.assign(1, FoeBehaviour{});
  // The pair is a trigger and its chance in percent: action 18 enrages on 50 %. The second pair is
  // empty.
  core.behaviours[0].rage_triggers = {{{18, 50}, {0, 0}}};
  core.behaviours[0].rage_turns = {2, 4};
  // The span 2 to 4 holds three values, hence the factor 3: trunc(1.5) is 1, and 2 + 1 gives the 3
  // turns expected below.
  ScriptDraws draws{0.2F, 0.5F};  // 20 < 50; turns 2 + trunc(3 × 0.5)
  Rules r{core, draws, wording};
  EXPECT_TRUE(spell_lands(r, 0, 18, who::mate(0)));
  const Ailments a = ailments(core, who::foe(0));
  ASSERT_TRUE(a.watched);
  EXPECT_EQ(*a.watched, (std::pair<std::uint8_t, Who>{3, who::mate(0)}));
  EXPECT_TRUE(a.riled);
  // The script is spent by now, so a draw here would have nothing to take. The caster being a foe
  // rules the rage out before its chance is tried.
  EXPECT_FALSE(spell_lands(r, 0, 18, who::foe(0)));  // nothing drawn for a foe
  // Provoke on a foe already watching moves its watch to the actor without a draw.
  const ActionRecord provoke{.number = 909, .kind = 51, .reach = 2};
  Sides s = sides_of(core);
  ScriptDraws none{};
  Rules r2{core, none, wording};
  cast_status(r2, who::hero(), provoke, Target{std::in_place_index<target::FOE>, 0}, s.hp, s.foe_gone);
  // The watch moves from the companion, who set it off above, to the hero who provokes.
  EXPECT_EQ(ailments(core, who::foe(0)).watched->second, who::hero());
  EXPECT_TRUE(ailments(core, who::foe(0)).spotlit);
}

TEST(BattleRallies, TensionReviveAndRestore) {
  FakeWording wording;
  {
    // Effect 337 with level 5: 1, 2, 3, then 4.
    BattleCore core = BattleBuilder{}.foes(2).build();
    // The tension of 5 asks for more than the top level of 4, so the rise has to stop there.
    add_action(core, ActionRecord{.number = 910, .kind = 15, .message = 60, .reach = 1, .tension = 5, .effect = 337});
    Sides s = sides_of(core);
    ScriptDraws draws{};
    Rules r{core, draws, wording};
    EXPECT_TRUE(rally_tension(r, 0, 910, s.foe_hp, s.foe_gone));
    EXPECT_EQ(tension_of(core, who::foe(0)), 4);
    const std::string events = take_events(core);
    // Searched as one unbroken run: each level shows its popup (5, 20, 50, 100) and then its own
    // line, 49 to 52, before the next begins.
    EXPECT_NE(events.find("Msg #338 a=Foe0\nPopup Foe0 4 5\nMsg #49 t=Foe0\nPopup Foe0 4 20\nMsg #50 t=Foe0\n"
                          "Popup Foe0 4 50\nMsg #51 t=Foe0\nPopup Foe0 4 100\nMsg #52 t=Foe0\n"),
              std::string::npos)
        << events;
    // One other foe, but it is asleep: false and nothing queued.
    add_action(core, ActionRecord{.number = 911, .kind = 15, .message = 60, .reach = 2, .tension = 1});
    // Reach 2 leaves the actor out, so the sleeper is the only candidate and nobody remains to be
    // raised.
    core.state.status[who::foe(1)].sleep = Countdown{1, 0};
    EXPECT_FALSE(rally_tension(r, 0, 911, s.foe_hp, s.foe_gone));
    // The events of the first rally were taken above, so whatever stood here would come from the
    // refused one.
    EXPECT_TRUE(core.events.empty());
  }
  {
    // Chance 100 revives even on a drawn fraction of 1.0.
    BattleCore core = BattleBuilder{}.foes(2).build();
    add_action(core, ActionRecord{.number = 912, .kind = 18, .chance = 100, .message = 61, .second_message = 62});
    Sides s = sides_of(core);
    // A fallen foe is marked twice, by 0 hit points and by its gone flag; the revival has to undo
    // both.
    s.foe_hp[1] = 0;
    s.foe_gone[1] = 1;
    // The last fraction is the one set against the chance. A plain test of 1.0 × 100 below 100
    // would fail, so a chance of 100 needs to hold at this edge.
    ScriptDraws draws{0.0F, 1.0F};
    Rules r{core, draws, wording};
    rally_revive(r, 0, 912, s.foe_hp, s.foe_gone);
    EXPECT_EQ(s.foe_hp[1], 100);
    EXPECT_EQ(s.foe_gone[1], 0);
  }
  {
    // One living and four fallen: the living foe and three fallen ones.
    BattleCore core = BattleBuilder{}.foes(5).build();
    add_action(core, ActionRecord{.number = 913, .kind = 33, .message = 63});
    Sides s = sides_of(core);
    s.foe_hp = {40, 0, 0, 0, 0};
    s.foe_gone = {0, 1, 1, 1, 1};
    ScriptDraws draws{};
    Rules r{core, draws, wording};
    rally_restore(r, 0, 913, s.foe_hp, s.foe_gone);
    // At most four foes stand afterwards: the living one goes from 40 to 100, foes 1 to 3 come
    // back in index order, and foe 4 stays fallen.
    EXPECT_EQ(s.foe_hp, (FoeHp{100, 100, 100, 100, 0}));
    EXPECT_EQ(s.foe_gone, (GoneFlags{0, 0, 0, 0, 1}));
    // Three living and none fallen: only the use message and no effect.
    take_events(core);
    s.foe_hp = {10, 10, 10, 0, 0};
    s.foe_gone = {0, 0, 0, 1, 1};
    Sides three = s;
    // Cutting both lists to three removes the fallen from the turn's view while the battle still
    // holds five foes. The wounded at 10 are no reason for the rally to work.
    three.foe_hp.resize(3);
    three.foe_gone.resize(3);
    rally_restore(r, 0, 913, three.foe_hp, three.foe_gone);
    EXPECT_EQ(take_events(core), "Msg #63 a=Foe0\nMsg #31\n");
  }
}

TEST(BattleSharedSteps, TransferCureAndAmounts) {
  FakeWording wording;
  BattleCore core = BattleBuilder{}.mates(1).build();
  HpMap hp = test::hp_of(core);
  hp[who::mate(0)] = 40;
  const ActionRecord give{.number = 914, .kind = 14, .party_message = 0x400 | 12, .party_miss_message = 13};
  ScriptDraws none{};
  Rules r{core, none, wording};
  // Exactly the giver's hit points: the giver falls.
  transfer(r, who::hero(), who::mate(0), give, 100, hp);
  EXPECT_EQ(hp.at(who::hero()), 0);
  EXPECT_EQ(hp.at(who::mate(0)), 100);
  EXPECT_NE(take_events(core).find("Msg #12 a=Hero t=Mate0 v=60"), std::string::npos);
  // The receiver is full: the miss text, nothing else.
  hp[who::hero()] = 50;
  transfer(r, who::hero(), who::mate(0), give, 10, hp);
  EXPECT_EQ(take_events(core), "Msg #13 a=Hero t=Mate0\n");
  // Revival by mending: 25 % at the low end.
  hp[who::mate(0)] = 0;
  const ActionRecord revive{.number = 38, .kind = 18, .stat_low = 10, .stat_high = 50};
  cure(r, who::hero(), revive, Target{std::in_place_index<target::FRIEND>, who::mate(0)}, hp, core.party(),
       GoneFlags{0});
  EXPECT_EQ(hp.at(who::mate(0)), 25);
  const ActionRecord heal{.number = 915,
                          .kind = 2,
                          .amount = 10,
                          .amount_high = 50,
                          .stat_low = 0,
                          .stat_high = 100,
                          .spread = 5,
                          .cap = 30,
                          .scaled = true};
  // Halfway between the stats 0 and 100 the amount is halfway from 10 to 50: 10 + 40 × 0.5 = 30.
  EXPECT_EQ(party_amount(heal, 50), 30);
  // Past the high stat the amount holds at 50. The record's cap of 30 is not applied here but in
  // `spread_amount`, after the spread.
  EXPECT_EQ(party_amount(heal, 200), 50);
  ScriptDraws spread{1.0F};
  EXPECT_EQ(spread_amount(spread, heal, 50), 30);  // 55, capped
}

TEST(BattleTurn, FoeKindsThroughTheTurn) {
  // Kind 65 raises the sinister ward on the living party; a short foe says its shortage text then 31.
  FakeWording wording;
  BattleCore core = BattleBuilder{}.mates(1).build();
  core.behaviours.assign(1, FoeBehaviour{});
  // Every slot holds the same action, so the foe's choice is the same whatever the generator
  // draws.
  core.behaviours[0].slots.fill(916);
  core.state.foes[0].fighter.agility = 1000;
  add_action(core, ActionRecord{.number = 916, .kind = 65, .message = 64, .party_message = 65});
  // A real generator, not a script: a whole turn is resolved, and the checks below do not depend
  // on how many fractions it takes.
  Lcg lcg(core.state.rng);
  Rules r{core, lcg, wording};
  resolve_turn(r, {}, {});
  EXPECT_TRUE(wards_of(core, who::hero()).sinister.on);
  EXPECT_TRUE(wards_of(core, who::mate(0)).sinister.on);
  take_events(core);
  add_action(core, ActionRecord{.number = 917, .kind = 3, .mp = 20, .fail_message = 66});
  core.behaviours[0].slots.fill(917);
  // 5 points against a cost of 20: the foe spends its turn on the shortage text.
  core.behaviours[0].mp = 5;
  resolve_turn(r, {}, {});
  const std::string events = take_events(core);
  EXPECT_NE(events.find("Msg #66 a=Foe0\nMsg #31\n"), std::string::npos) << events;
}

}  // namespace
}  // namespace lumo::battle
