// The battle rules' core: the generator, the event queue, conditions,
// wounds, rage announcements and the turn lists.
#include <algorithm>

#include <gtest/gtest.h>

#include "core/json.hpp"
#include "core/json_pull.hpp"
#include "runtime/battle/rules/conditions.hpp"
#include "runtime/battle/rules/lists.hpp"
#include "runtime/battle/rules/rage.hpp"
#include "runtime/battle/rules/wounds.hpp"
#include "support/battle_rules_fakes.hpp"

namespace lumo::battle {
namespace {

using test::BattleBuilder;
using test::FakeWording;
using test::ScriptDraws;
using test::take_events;

// The expected values pin the exact 32-bit output for a known starting state, so a change to the
// generator's arithmetic or to which bits it returns shows up here before it alters battle
// results.
TEST(BattleRng, DrawsTheGamesSequence) {
  std::uint64_t state = 1;
  Lcg lcg(state);
  EXPECT_EQ(lcg.value(), 0x5D588B65U);
  EXPECT_EQ(lcg.value(), 0xE3B543E4U);
  EXPECT_EQ(lcg.value(), 0x3D7FCA1AU);

  // This state yields 0xFFFFFFFF, the largest raw value. A float cannot hold 4294967295 and rounds
  // it to 4294967296, so the fraction comes out as exactly 1.0. Chance checks elsewhere must
  // therefore allow for a draw equal to 1.0, not only draws below it.
  std::uint64_t top = 0x04E2667CA384E6F9ULL;
  Lcg high(top);
  EXPECT_EQ(high.fraction(), 1.0F);
  std::uint64_t again = 0x04E2667CA384E6F9ULL;
  EXPECT_EQ(Lcg(again).value(), 0xFFFFFFFFU);
}

TEST(BattleEvents, AutoMarkupPages) {
  struct Row {
    std::string_view text;
    std::vector<std::string> pages;
  };
  // A mark splits the text, and pages made only of white space are dropped, including the
  // ideographic and no-break spaces. Pages that are kept retain their outer spaces, as in " a ". A
  // mark without its closing bracket is ordinary text, so the page stays whole.
  const std::vector<Row> rows{
      {"un<AUTO=3>deux", {"un", "deux"}},
      {"un<AUTO=1>", {"un"}},
      {"<AUTO=1>", {}},
      {"un<AUTO=2 deux", {"un<AUTO=2 deux"}},
      {"a<AUTO=1> <AUTO=2>b", {"a", "b"}},
      {"a<AUTO=1>\u3000\u00A0<AUTO=2>b", {"a", "b"}},
      {"", {}},
      {" \t\n", {}},
      {" a <AUTO=9> b ", {" a ", " b "}},
  };
  for (const Row& row : rows) EXPECT_EQ(auto_markup(row.text), row.pages) << row.text;
}

TEST(BattleEvents, SayRendersEachPageAndEffectFallsBack) {
  BattleCore core = BattleBuilder{}.mates(1).build();
  // The text table is copied, changed and then put in place of the old one, so the table the
  // builder supplied keeps its own entry 126.
  auto texts = std::make_shared<BattleTexts>(*core.texts);
  texts->actions[126] = "un<AUTO=1>deux";
  core.texts = texts;
  ScriptDraws draws{};
  FakeWording wording;
  Rules r{core, draws, wording};
  say(r, 126, who::mate(0), who::hero(), 12);
  say(r, 5000);                          // no such text: a line naming the number
  say(r, 0);                             // no message at all: nothing
  say(r, 8, who::mate(7), who::foe(9));  // absent fighters still named to the wording
  EXPECT_EQ(
      take_events(core),
      "Msg un a=Mate0 t=Hero v=12\nMsg deux a=Mate0 t=Hero v=12\nMsg (message 5000 absent)\nMsg #8 a=Mate7 t=Foe9\n");

  // No effect is registered under 42 yet, so the queue gets a stock sound and a casting motion for
  // the actor instead. Once an entry exists, a single Effect event naming actor and target
  // replaces both.
  queue_effect(r, 42, who::hero(), {{who::foe(0), ORDINARY_TARGET}});
  EXPECT_EQ(take_events(core), "Sound 101 100\nMotion Hero magic once wait\n");
  core.effects[42] = std::make_shared<int>(1);
  queue_effect(r, 42, who::hero(), {{who::foe(0), ORDINARY_TARGET}});
  EXPECT_EQ(take_events(core), "Effect Hero Foe0:4\n");
}

TEST(BattleEvents, GrammarWordingNamesFightersAndLeavesAbsentOnesOut) {
  BattleCore core = BattleBuilder{}.mates(1).build();
  core.state.hero.name = "Ilda";
  GrammarWording wording(3);
  EXPECT_EQ(wording.render("<ACTOR> frappe <TARGET>.", Speech{who::hero(), who::foe(0), 0, {}}, core),
            wording.render("<ACTOR> frappe <TARGET>.", Speech{who::hero(), who::foe(0), 0, {}}, core));
  // The speech has no actor and its target is a foe this battle does not have. A line that uses
  // only the value must still render, here as "7".
  const std::string line = wording.render("<VAL_1>", Speech{std::nullopt, who::foe(40), 7, {}}, core);
  EXPECT_EQ(line, "7");
}

TEST(BattleConditions, TwoStageCountdown) {
  // Sleep set at (1, 0): sure for one step, then it ends at draws just under
  // 0.375, 0.625, 0.875 and at any draw on the last stage.
  const std::array<float, 4> just_under{0.37499997F, 0.62499994F, 0.87499994F, 1.0F};
  // Each pass starts a fresh sleep, lets it survive the given number of tests, then ends it. With
  // failures at 2, the draws equal to entries 3 and 2 fail, and 0.87499994 succeeds against entry
  // 1.
  for (std::size_t failures = 0; failures < 4; ++failures) {
    std::uint8_t count = 1;
    std::uint8_t stage = 0;
    // A draw of 0.0 would pass any positive chance, so a false result shows that the step which
    // uses up the count makes no test. It only moves the stage to 4.
    EXPECT_FALSE(count_down(count, stage, 0.0F, SLEEP_WAKE_CHANCE));
    EXPECT_EQ(stage, 4);
    for (std::size_t k = 0; k < failures; ++k) {
      // The draw equals the chance itself and must fail, so the comparison is strictly less than.
      // Stage 4 reads entry 3, and each failure moves one entry down the table.
      EXPECT_FALSE(count_down(count, stage, SLEEP_WAKE_CHANCE[3 - k], SLEEP_WAKE_CHANCE)) << failures;
    }
    EXPECT_TRUE(count_down(count, stage, just_under[failures], SLEEP_WAKE_CHANCE)) << failures;
  }
  // Paralysis (3, 0) holds three steps; count and stage 0 hold for ever.
  std::uint8_t count = 3;
  std::uint8_t stage = 0;
  for (int k = 0; k < 3; ++k) EXPECT_FALSE(count_down(count, stage, 0.0F, WEAR_OFF_CHANCE));
  EXPECT_EQ(stage, 4);
  // The draw of 0.6 ends paralysis at stage 4, where sleep's 0.375 would not, so the two tables
  // cannot be swapped.
  EXPECT_TRUE(count_down(count, stage, 0.6F, WEAR_OFF_CHANCE));
  std::uint8_t c0 = 0;
  std::uint8_t s0 = 0;
  EXPECT_FALSE(count_down(c0, s0, 0.0F, WEAR_OFF_CHANCE));
  // A stage above 4 from outside does not read past the table.
  std::uint8_t big = 200;
  std::uint8_t none = 0;
  EXPECT_FALSE(count_down(none, big, 0.99F, WEAR_OFF_CHANCE));
}

TEST(BattleConditions, AccessorsAndFactors) {
  BattleCore core = BattleBuilder{}.build();
  EXPECT_EQ(ailments(core, who::hero()), Ailments{});
  EXPECT_EQ(wards_of(core, who::foe(0)), Wards{});
  EXPECT_EQ(buff_level(core, who::hero(), 2), 0);
  // The reads above must not create entries. Using operator[] inside an accessor would insert
  // defaults and break code that goes by presence, such as buff_holders.
  EXPECT_TRUE(core.state.status.empty() && core.state.wards.empty() && core.state.buffs.empty());
  core.state.buffs[who::hero()][buff::AGILITY].level = -1;
  EXPECT_EQ(buff_level(core, who::hero(), buff::AGILITY), -1);
  EXPECT_EQ(buff_level(core, who::hero(), 3), 0);

  struct Row {
    std::size_t kind;
    std::int8_t level;
    std::int32_t stat;
    std::int32_t want;
  };
  // The same level weighs differently by stat: at -2, 100 becomes 50 for attack but 25 for
  // agility. Halves round up, so an agility of 2 at -2 gives 0.5 and then 1, not 0.
  const std::vector<Row> rows{{buff::DEFENCE, -1, 100, 50}, {buff::AGILITY, -2, 100, 25}, {buff::ATTACK, -2, 100, 50},
                              {buff::ATTACK, 2, 101, 152},  {buff::DEFENCE, 1, 3, 5},     {buff::AGILITY, -2, 2, 1}};
  for (const Row& row : rows) EXPECT_EQ(buffed(row.stat, row.kind, row.level), row.want) << row.kind;
  // The raised value would not fit in 32 bits, so it stops at the largest signed value instead of
  // wrapping to a negative one.
  EXPECT_EQ(buffed(2147483647, buff::ATTACK, 2), 2147483647);

  Wards w;
  w.force.on = true;
  w.force_kind = 3;
  EXPECT_EQ(warded_resist(w, 4, 100), 50);
  EXPECT_EQ(warded_resist(w, 2, 100), 100);
  // Kinds 0 and 9 match nothing and leave the resistance as it was, even though the ward is on.
  w.force_kind = 0;
  EXPECT_EQ(warded_resist(w, 1, 100), 100);
  w.force_kind = 9;
  EXPECT_EQ(warded_resist(w, 7, 100), 100);
  w.holy.on = true;
  w.sinister.on = true;
  EXPECT_EQ(warded_resist(w, 12, 100), 75);
  EXPECT_EQ(warded_resist(w, 8, 100), 100);
  // The ward takes off 25 points rather than a quarter: 10 - 25 would be -15, and the result is
  // held at 0.
  EXPECT_EQ(warded_resist(w, 12, 10), 0);
  w.holy.on = false;
  // Holy is switched off first, so the 25 points added here come from the sinister ward. The
  // result may go above 100.
  EXPECT_EQ(warded_resist(w, 21, 100), 125);
}

TEST(BattleConditions, StoredFormErrors) {
  namespace json = core::json;
  const auto error = [](std::string_view text) {
    auto r = json::from_text<Ailments>(text);
    return r ? std::string("ok") : r.error().message();
  };
  // The stored form is a plain array read by position, so a short one is refused with the expected
  // count in the message. Adding a field to Ailments changes both that count and the 13-element
  // literal below.
  EXPECT_NE(error("[null,null,null,false]").find("struct Ailments with 13 elements"), std::string::npos);
  EXPECT_EQ(error(R"([null,null,null,false,false,null,0,0,null,0,false,false,false])"), "ok");
}

TEST(BattleConditions, TensionAndEndOfTurnCountdowns) {
  BattleCore core = BattleBuilder{}.build();
  ScriptDraws draws{0.0F, 0.0F, 0.9F};
  FakeWording wording;
  Rules r{core, draws, wording};
  set_tension(r, who::hero(), 3);
  // A request for level 0 reads back as 1, and still queues its own popup and message.
  set_tension(r, who::foe(0), 0);
  EXPECT_EQ(tension_of(core, who::hero()), 3);
  EXPECT_EQ(tension_of(core, who::foe(0)), 1);
  EXPECT_EQ(take_events(core), "Popup Hero 4 50\nMsg #51 t=Hero\nPopup Foe0 4 5\nMsg #49 t=Foe0\n");

  // One draw per kind, always; the attack buff at its last stage ends.
  core.state.buffs[who::hero()][buff::ATTACK] = Level{1, 0, 1};
  // The fields are level, count and stage. This buff still has count left, so only the count
  // drops, from 2 to 1, and no message is queued for it.
  core.state.buffs[who::hero()][buff::AGILITY] = Level{-1, 2, 0};
  count_down_buffs(r, who::hero());
  EXPECT_EQ(core.state.buffs[who::hero()][buff::ATTACK], Level{});
  EXPECT_EQ(core.state.buffs[who::hero()][buff::AGILITY], (Level{-1, 1, 0}));
  EXPECT_EQ(take_events(core), "Msg #75 t=Hero\n");

  // A second Rules with its own script works on the same core, so the state left by the earlier
  // steps carries over. Both wards below are at count 0 and the last stage, and each one that ends
  // queues its own message.
  ScriptDraws ward_draws{0.1F, 0.1F};
  Rules rw{core, ward_draws, wording};
  Wards& w = core.state.wards[who::foe(0)];
  w.heaven = Ward{true, 0, 1};
  w.force = Ward{true, 0, 1};
  w.force_kind = 0;
  wear_off_wards(rw, who::foe(0));
  EXPECT_FALSE(core.state.wards[who::foe(0)].heaven.on);
  EXPECT_EQ(take_events(core), "Msg #459 t=Foe0\nMsg #537 t=Foe0\n");
}

TEST(BattleWounds, WoundReadinessAndFall) {
  FakeWording wording;
  {
    // A blow of 0 shows message 4 and draws nothing.
    BattleCore core = BattleBuilder{}.build();
    ScriptDraws draws{};
    Rules r{core, draws, wording};
    HpMap hp = test::hp_of(core);
    // The result says whether the fighter still stands. The 20 is the message for a blow that
    // hurts; a blow of 0 replaces it with message 4 but still queues the Hp event.
    EXPECT_TRUE(wound(r, who::hero(), 0, 20, hp));
    EXPECT_EQ(take_events(core), "Msg #4 t=Hero\nHp Hero 100\n");
  }
  // The argument is the share of hit points lost, here 95 of 100, and the result is a percentage.
  EXPECT_EQ(ready_chance(0.95F), 90);
  // The hero loses 95 % and draws once for readiness.
  const struct {
    const char* name;
    std::size_t mates;  // each already ready (kind 7)
    std::uint32_t level;
    float draw;
    std::optional<std::int32_t> ready;  // the hero's kind afterwards
    // Empty means the events are not compared for that row, whereas an empty kind above means the
    // hero must not become ready.
    std::optional<std::string> events;
  } readiness[] = {
      {"level 10, nobody ready: chance 90; a draw of 0.89 readies", 0, 10, 0.89F, 7,
       "Msg #20 t=Hero v=95\nHp Hero 5\nMsg #531 a=Hero\n"},
      {"a draw of 0.90 does not", 0, 10, 0.90F, std::nullopt, std::nullopt},
      {"three already ready: 360 %, certain even at a draw of 1.0; level 80 gives kind 10", 3, 80, 1.0F, 10,
       std::nullopt},
  };
  for (const auto& c : readiness) {
    SCOPED_TRACE(c.name);
    BattleCore core = BattleBuilder{}.mates(c.mates).build();
    core.state.hero.level = c.level;
    // Each ready companion adds the base chance once more: with three, 90 × 4 gives 360 %. With
    // none, 0.89 lies under 0.90 and succeeds, while 0.90 itself fails.
    for (std::uint64_t i = 0; i < c.mates; ++i) core.state.ready[who::mate(i)] = 7;
    ScriptDraws draws{c.draw};
    Rules r{core, draws, wording};
    HpMap hp = test::hp_of(core);
    EXPECT_TRUE(wound(r, who::hero(), 95, 20, hp));
    if (c.ready) {
      EXPECT_EQ(core.state.ready.at(who::hero()), *c.ready);
    } else {
      EXPECT_FALSE(core.state.ready.contains(who::hero()));
    }
    if (c.events) {
      EXPECT_EQ(take_events(core), *c.events);
    }
  }
  {
    // Level 9, confused or already ready: not tested, nothing drawn.
    BattleCore core = BattleBuilder{}.mates(2).build();
    core.state.hero.level = 9;
    core.state.status[who::mate(0)].confusion = Countdown{3, 0};
    core.state.ready[who::mate(1)] = 8;
    ScriptDraws draws{};
    Rules r{core, draws, wording};
    HpMap hp = test::hp_of(core);
    for (const Who& w : {who::hero(), who::mate(0), who::mate(1)}) EXPECT_TRUE(wound(r, w, 95, 20, hp));
  }
  {
    // 5 to exactly 0 falls and clears readiness, ailments and tension; an absent fighter falls at once.
    BattleCore core = BattleBuilder{}.build();
    core.state.ready[who::hero()] = 7;
    core.state.status[who::hero()].poison = true;
    core.state.tension[who::hero()] = 2;
    ScriptDraws draws{};
    Rules r{core, draws, wording};
    HpMap hp{{who::hero(), 5}};
    EXPECT_FALSE(wound(r, who::hero(), 5, 20, hp));
    // The entries must be erased, not reset to defaults, since the maps are checked for being
    // empty.
    EXPECT_TRUE(core.state.ready.empty() && core.state.status.empty() && core.state.tension.empty());
    EXPECT_FALSE(wound(r, who::foe(0), 0, 20, hp));
    // The foe had no entry in the map and counted as having 0 hit points. The call writes that
    // entry, so at() finds it.
    EXPECT_EQ(hp.at(who::foe(0)), 0);
    EXPECT_EQ(take_events(core),
              "Msg #20 t=Hero v=5\nHp Hero 0\nMsg #8 t=Hero\nMotion Hero death once\n"
              "Msg #4 t=Foe0\nHp Foe0 0\nMsg #8 t=Foe0\nMotion Foe0 death once\n");
  }
}

TEST(BattleWounds, SpiritStopsOnlyPartyFighters) {
  BattleCore core = BattleBuilder{}.build();
  core.state.wards[who::hero()].good_spirit.on = true;
  core.state.wards[who::foe(0)].good_spirit.on = true;
  ScriptDraws draws{};
  FakeWording wording;
  Rules r{core, draws, wording};
  EXPECT_TRUE(spirit_stops(r, who::hero()));
  // The foe carries the same ward as the hero, so the refusal comes from its side and not from a
  // missing ward. Only the successful check queues a message, which makes spirit_stops more than a
  // plain query.
  EXPECT_FALSE(spirit_stops(r, who::foe(0)));
  EXPECT_FALSE(spirit_stops(r, who::mate(0)));
  EXPECT_EQ(take_events(core), "Msg #589 t=Hero\n");
}

TEST(BattleRage, Announcements) {
  BattleCore core = BattleBuilder{}.mates(1).foes(3).build();
  ScriptDraws draws{};
  FakeWording wording;
  Rules r{core, draws, wording};
  // All three foes start with the same marks, so any difference afterwards comes from how their
  // rage was settled.
  for (std::uint64_t i = 0; i < 3; ++i) {
    core.state.status[who::foe(i)].riled = true;
    core.state.status[who::foe(i)].watched = std::pair<std::uint8_t, Who>{2, who::mate(0)};
    core.state.status[who::foe(i)].spotlit = true;
  }
  note_rage(core, 0, who::hero());   // announced
  note_rage(core, 1, who::mate(0));  // target fell: dropped, no longer fixed on it
  note_rage(core, 2, who::hero());   // foe felled: silent
  HpMap hp{{who::hero(), 30}, {who::mate(0), 0}};
  announce_rages(r, hp, GoneFlags{0, 0, 1});
  EXPECT_TRUE(core.rages.empty());
  EXPECT_EQ(take_events(core), "Clear\nMsg #530 a=Foe0 t=Hero\n");
  for (std::uint64_t i = 0; i < 3; ++i) EXPECT_FALSE(core.state.status[who::foe(i)].riled);
  EXPECT_FALSE(core.state.status[who::foe(1)].watched.has_value());
  EXPECT_FALSE(core.state.status[who::foe(1)].spotlit);
  // This foe was watching the fallen companion too, yet keeps its mark, because its rage was aimed
  // at the hero, who stands. Clearing depends on the target of the rage, not on the fighter being
  // watched.
  EXPECT_TRUE(core.state.status[who::foe(0)].watched.has_value());

  // At most 20 pending; a foe index past the list is skipped.
  for (int k = 0; k < 30; ++k) note_rage(core, 99, who::hero());
  // Ten of the thirty calls leave no trace: past the limit, note_rage adds nothing.
  EXPECT_EQ(core.rages.size(), MAX_RAGES);
  // Index 99 lies beyond the three flags, so it must be rejected before any lookup. The queue is
  // still emptied, and without a line to show not even Clear is sent.
  announce_rages(r, hp, GoneFlags{0, 0, 0});
  EXPECT_TRUE(core.rages.empty());
  EXPECT_EQ(take_events(core), "");
}

TEST(BattleLists, OrderHoldersEarnersAndTargets) {
  BattleCore core = BattleBuilder{}.mates(2).build();
  std::vector<std::uint32_t> learned{5, 3, 9, 4};
  // With no order set, neither of two abilities comes before the other, so a stable sort leaves
  // the list as it was learned.
  std::stable_sort(learned.begin(), learned.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return ability_order_less(core, a, b); });
  EXPECT_EQ(learned, (std::vector<std::uint32_t>{5, 3, 9, 4}));
  // The pairs give ability and rank: 4 comes first, then 9. Abilities without a rank follow, and 5
  // stays ahead of 3 only because the sort is stable.
  core.ability_order = {{9, 1}, {4, 0}};
  std::stable_sort(learned.begin(), learned.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return ability_order_less(core, a, b); });
  EXPECT_EQ(learned, (std::vector<std::uint32_t>{4, 9, 5, 3}));

  // Indexing alone creates a default entry, and that is enough to count as a holder. The foe is
  // added first, yet the hero comes first in the result.
  core.state.buffs[who::foe(1)];
  core.state.buffs[who::hero()];
  EXPECT_EQ(buff_holders(core), (std::vector<Who>{who::hero(), who::foe(1)}));
  EXPECT_EQ(standing_foes(GoneFlags{1, 0, 0, 1}), (std::vector<std::uint64_t>{1, 2}));

  core.state.companions[0].fixed = true;
  // The hero is down and the first companion is fixed, so both earn nothing despite the latter's
  // 10 hit points. The fourth slot has no companion behind it but has hit points in the map, so it
  // earns with a figure of 1.
  const HpMap hp{{who::hero(), 0}, {who::mate(0), 10}, {who::mate(1), 10}, {who::mate(2), 3}};
  const auto list = earners(core, 4, hp);
  EXPECT_EQ(list, (std::vector<std::pair<bool, std::uint32_t>>{{false, 0}, {false, 0}, {true, 30}, {true, 1}}));
  // A fighter missing from the hit point map does not count as standing, so even the hero earns
  // nothing.
  EXPECT_TRUE(earners(core, 2, HpMap{})[0].first == false);

  EXPECT_TRUE(single_target_list(std::nullopt).empty());
  const std::vector<Who> targets{who::hero(), who::mate(1), who::foe(0)};
  // The foe has no entry in this map and is flagged false, just like the hero at 0.
  EXPECT_EQ(standing_flags(targets, hp), (std::vector<bool>{false, true, false}));
  // Three targets meet two flags, and pairing stops at the shorter list.
  EXPECT_EQ(pair_targets(targets, {true, false}).size(), 2U);
}

TEST(BattleLists, VictoryLine) {
  FakeWording wording;
  struct Row {
    std::vector<std::string> names;
    std::vector<std::int32_t> hp;
    bool said;
  };
  // The line needs more than one foe and at least one of them down. A lone fallen foe gets none,
  // while {0, 3} does although one foe still stands.
  const std::vector<Row> rows{
      {{"Slime"}, {0}, false},
      {{"Slime", "Slime"}, {5, 3}, false},
      {{"Slime", "Slime"}, {0, 3}, true},
      {{"Slime", "Bat", "Slime"}, {0, 0, 0}, true},
  };
  for (const Row& row : rows) {
    BattleCore core = BattleBuilder{}.foe_names(row.names).build();
    ScriptDraws draws{};
    Rules r{core, draws, wording};
    say_victory_line(r, row.hp, 3);
    EXPECT_EQ(core.events.size(), row.said ? 1U : 0U) << row.names.size();
  }
  // The 2 lands in word, while count stays at 1. The articles keep the order in which they are
  // passed, so index 3 is "les".
  const Noun generic = common_noun("monstre", "monstres", 2, {"un", "des", "le", "les"});
  EXPECT_EQ(generic.word, 2U);
  EXPECT_EQ(generic.count, 1U);
  // This has to be an ASSERT: the next line dereferences the optional, so the test must stop here
  // if it is empty.
  ASSERT_TRUE(generic.forms.has_value());
  EXPECT_EQ(generic.forms->articles[3], "les");
}

}  // namespace
}  // namespace lumo::battle
