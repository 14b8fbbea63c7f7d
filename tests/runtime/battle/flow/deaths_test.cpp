// Deaths and what the battle says around them: the defeat records the quest
// scripts read, the special kills, the staging of a fall, a healing at full
// health, the foes' reactions after an action, the turns told and the quest
// pages with their numbers.
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "runtime/battle/flow/condition.hpp"
#include "runtime/battle/flow/flow.hpp"
#include "runtime/battle/flow/victory.hpp"
#include "runtime/battle/rules/party_actions.hpp"
#include "runtime/battle/state/rng.hpp"
#include "support/battle_fixture.hpp"
#include "support/battle_rules_fakes.hpp"
#include "support/sb2_writer.hpp"

namespace lumo::battle {
namespace {

using test::FixtureData;

constexpr std::uint32_t SPEAR = 20001;
constexpr std::uint32_t SPECIAL_SPECIES = 245;

// Makes a battle whose opening is dropped instead of played, so a test sees just the events it
// causes. The setup is given a vector local to this function, which is gone on return, hence the
// played hook is cleared before the battle is made.
std::unique_ptr<Battle> built(const FixtureData& data, std::vector<FoeGroup> groups) {
  std::vector<std::string> events;
  BattleSetup setup = test::fixture_setup(events, 3, false);
  setup.played = nullptr;
  setup.wording = std::make_unique<test::FakeWording>();
  auto b = Battle::encounter(data, std::move(groups), test::hero_fighter(), std::move(setup));
  EXPECT_TRUE(b) << (b ? "" : b.error().to_string());
  (*b)->core().texts = test::numbered_texts();
  (*b)->core().events.clear();
  return std::move(*b);
}

// The rules over the battle's own state, as its turns run them.
struct Turn {
  // Members are built in the order they are declared, not in the order of this list: wording and
  // draws must stay above r, which is handed both. The battle has to outlive the Turn.
  explicit Turn(Battle& b) : draws(b.core().state.rng), r{b.core(), draws, wording, &b} {}
  test::FakeWording wording;
  Lcg draws;
  Rules r;
};

// Writes out the events still queued in the core, in order and without consuming them. A test that
// wants one call's events clears the queue first.
std::vector<std::string> played(const Battle& b) {
  std::vector<std::string> out;
  for (const BattleEvent& e : b.core().events) out.push_back(dump(e));
  return out;
}

TEST(Deaths, TheRecordKeepsWhatTheFoeFellWithAndWhoFelledIt) {
  FixtureData data;
  // Two foes of one species: foe 0 falls to the hero, and foe 1 is kept for the fall caused by
  // another foe.
  auto b = built(data, {{12, 2}});
  b->set_weapons({SPEAR}, {}, {}, {});
  auto book = std::make_shared<QuestBook>();
  // Place 5 holds 0x10006, which differs from the spear and does not even fit the record's 16-bit
  // gear, so finding SPEAR there proves that the weapon in hand replaced the book's value.
  book->gear = {{1, 2, 3, 4, 5, 0x10006, 7, 8}};
  book->weapon_kinds = {{SPEAR, 6}};
  b->set_quests(book, 1);
  BattleCore& core = b->core();
  // Set before the fall because the record must sum them up first: the death then erases both
  // entries, as checked further down.
  core.state.status[who::foe(0)].sleep = Countdown{2, 0};
  core.state.wards[who::foe(0)].reflect.on = true;
  // The record takes the killer from this last hit, and the closing 1 comes back as the blow mark.
  core.last_hit = LastHit{who::hero(), 161, 20, 1};
  const std::uint32_t exp = core.state.exp;
  Turn t(*b);
  // One flag per foe, both clear. The same flags go to all three calls below, so the second call
  // for foe 0 meets a foe already gone.
  GoneFlags gone(2, 0);
  // The 9 is the number of the message said. The last argument asks for the effect of the fall:
  // five events with it, four in the repeat without it.
  b->record_death(t.r, 0, gone, 9, true);

  ASSERT_EQ(b->defeats().size(), 1U);
  const Defeat& d = b->defeats()[0];
  EXPECT_EQ(d.victim_status, (Condition{.a = 0x10 | 0x200}.summary())) << "asleep and reflecting when it fell";
  EXPECT_EQ(d.killer, 0U);
  EXPECT_EQ(d.gear, (std::array<std::uint16_t, 8>{1, 2, 3, 4, 5, SPEAR, 7, 8}))
      << "the book's gear by place, the weapon in hand in place 5";
  EXPECT_EQ(d.weapon_kind, 6U);
  EXPECT_EQ(d.boss, 1U) << "the battle's quest setting";
  EXPECT_EQ(d.blow_mark, 1U) << "a critical blow";
  EXPECT_FLOAT_EQ(d.ratio, 1.0F) << "felled from full health";
  EXPECT_FALSE(core.state.status.contains(who::foe(0)));
  EXPECT_FALSE(core.state.wards.contains(who::foe(0)));
  EXPECT_EQ(played(*b), (std::vector<std::string>{"Msg #9 a=Foe0 t=Foe0", "Motion Foe0 death once", "Sound 101 50",
                                                  "Mark Foe0 2", "Fade Foe0 0.5"}))
      << "the fall with its effect";
  EXPECT_EQ(core.state.exp, exp + 5);

  // Felled again: staged again, counted once.
  core.events.clear();
  // The foe's 5 experience points must not be paid twice, nor a second record added, though the
  // fall is staged anew.
  b->record_death(t.r, 0, gone, 9, false);
  EXPECT_EQ(b->defeats().size(), 1U);
  EXPECT_EQ(core.state.exp, exp + 5);
  EXPECT_EQ(played(*b).size(), 4U);

  // A foe felled by another foe: no gear, no weapon, no kind.
  core.last_hit = LastHit{who::foe(0), 1, 5, 0};
  b->record_death(t.r, 1, gone, 9, false);
  ASSERT_EQ(b->defeats().size(), 2U);
  // The killer field reads 0 for the hero and 7 for a foe.
  EXPECT_EQ(b->defeats()[1].killer, 7U);
  EXPECT_EQ(b->defeats()[1].gear, (std::array<std::uint16_t, 8>{}));
  EXPECT_EQ(b->defeats()[1].weapon_kind, 0U);

  // Without a quest book the setting is not kept.
  auto plain = built(data, {{12, 1}});
  // This battle gets no set_quests call, so boss has to stay 0.
  plain->core().last_hit = LastHit{who::hero(), 1, 20, 0};
  Turn u(*plain);
  GoneFlags one(1, 0);
  plain->record_death(u.r, 0, one, 9, false);
  ASSERT_EQ(plain->defeats().size(), 1U);
  EXPECT_EQ(plain->defeats()[0].boss, 0U);
}

TEST(Deaths, SpecialKills) {
  FixtureData data;
  // The new species is a copy of monster 12 under its own number and name, so species is what sets
  // it apart in the rules.
  data.monsters[SPECIAL_SPECIES] = data.monsters.at(12);
  data.monsters[SPECIAL_SPECIES].species = SPECIAL_SPECIES;
  data.monsters[SPECIAL_SPECIES].name = "Vif";
  struct Row {
    const char* name;
    bool charmed;
    bool ailing;
    bool riled;
    std::uint8_t kills;
  };
  // The first row counts; each of the others changes one condition and must not: the foe is riled,
  // the foe has no ailment, or the hero has no charm.
  for (const Row& row :
       {Row{"charmed, watching the hero", true, true, false, 1}, Row{"riled", true, true, true, 0},
        Row{"no ailments at all", true, false, false, 0}, Row{"the killer not charmed", false, true, false, 0}}) {
    auto b = built(data, {{SPECIAL_SPECIES, 1}});
    BattleCore& core = b->core();
    if (row.charmed) {
      core.state.wards[who::hero()].charm.on = true;
      core.state.wards[who::hero()].charm_level = 2;
    }
    if (row.ailing) {
      // The lookup creates the foe's entry. Rows that are not ailing skip it, so the rules also
      // have to cope with a foe missing from the status map.
      Ailments& a = core.state.status[who::foe(0)];
      a.spotlit = true;
      a.riled = row.riled;
      a.watched = std::pair{std::uint8_t{2}, who::hero()};
    }
    core.last_hit = LastHit{who::hero(), 1, 20, 0};
    Turn t(*b);
    GoneFlags gone(1, 0);
    b->record_death(t.r, 0, gone, 9, false);
    EXPECT_EQ(b->special_kills(), row.kills) << row.name;
  }
}

TEST(Deaths, HealingAtFullHealthShowsNoNumber) {
  FixtureData data;
  auto b = built(data, {{12, 1}});
  const std::int32_t most = b->core().state.hero.max_hp;
  struct Row {
    std::int32_t before;
    std::vector<std::string> events;
  };
  // A healing of 10 is cut to the room left. At full health nothing pops up and message 22 carries
  // no value; 30 below, all 10 are shown with message 569; 5 below, just 5 are shown, and message
  // 22 again tells that the hero is full.
  for (const Row& row :
       {Row{most, {fmt::format("Hp Hero {}", most), fmt::format("Msg #22 a=Hero t=Hero")}},
        Row{most - 30, {"Popup Hero 2 10", fmt::format("Hp Hero {}", most - 20), "Msg #569 a=Hero t=Hero v=10"}},
        Row{most - 5, {"Popup Hero 2 5", fmt::format("Hp Hero {}", most), "Msg #22 a=Hero t=Hero v=5"}}}) {
    b->core().events.clear();
    // The healing starts from this map and not from the hero's health in the state, which is what
    // lets each row pick its own start.
    HpMap hp{{who::hero(), row.before}};
    Turn t(*b);
    heal_fighter(t.r, who::hero(), 10, hp);
    EXPECT_EQ(played(*b), row.events) << row.before;
  }
  // A fighter the turn does not hold is not healed.
  b->core().events.clear();
  // The mate is missing from the map: no event may be pushed, and the lookup may not add an entry
  // either.
  HpMap none;
  Turn t(*b);
  heal_fighter(t.r, who::mate(0), 10, none);
  EXPECT_TRUE(b->core().events.empty());
  EXPECT_TRUE(none.empty());
}

TEST(Deaths, TheTurnsTold) {
  FixtureData data;
  auto b = built(data, {{12, 1}});
  const Noun noun = Noun::proper("Arène", false);
  struct Row {
    std::uint32_t turn;
    std::uint16_t limit;
    bool told;
  };
  // A limit of 0 means none, and turns are then told up to 999. With a limit of 5, turn 4 is told
  // and turn 5, the last, is silent.
  for (const Row& row : {Row{3, 0, true}, Row{999, 0, true}, Row{1000, 0, false}, Row{4, 5, true}, Row{5, 5, false}}) {
    b->core().events.clear();
    b->core().state.turn = row.turn;
    b->say_turns(row.limit, noun);
    const std::vector<std::string> said = played(*b);
    if (row.told)
      EXPECT_EQ(said, (std::vector<std::string>{fmt::format("Msg R#35 v={} g=Arènex1", row.turn)})) << row.turn;
    else
      EXPECT_TRUE(said.empty()) << row.turn << " of " << row.limit;
  }
}

// A battle over the standard rules, its opening played: the top menu is open.
std::unique_ptr<Battle> ready(const FixtureData& data, std::vector<FoeGroup> groups, battle::Fighter hero,
                              std::vector<std::string>& events) {
  // The setup keeps writing to the caller's events, so that vector must live as long as the
  // battle.
  BattleSetup setup = test::fixture_setup(events, 5, false);
  auto b = Battle::encounter(data, std::move(groups), std::move(hero), std::move(setup));
  EXPECT_TRUE(b) << (b ? "" : b.error().to_string());
  (*b)->set_abilities(data, {{}});
  // Plays the opening to its end, since the key presses of the tests are counted from the top
  // menu.
  test::play_out(**b);
  EXPECT_EQ((*b)->phase(), Phase::TopMenu);
  return std::move(*b);
}

// One frame with the given input. Each press is a separate update, so two calls move or confirm
// twice.
void press(Battle& b, BattleInput in) { b.update(in, 1.0F / 30.0F); }

TEST(FoesReact, ASpellThatRilesAndACriticalBothTry) {
  FixtureData data;
  // A self-healing spell that may rile the foes (category 5).
  data.actions[300] = ActionRecord{.number = 300, .kind = 2, .category = 5, .name = "Soin", .amount = 1, .reach = 1};
  // 19 is the foe's one trigger, the second place being empty, so a foe that ends up watching was
  // set off by it.
  data.monsters[12].rage_triggers = {std::pair<std::uint8_t, std::uint8_t>{19, 100}, {}};
  battle::Fighter hero = test::hero_fighter();
  hero.spells = {300};
  std::vector<std::string> events;
  auto b = ready(data, {{12, 1}}, hero, events);
  // Set on the finished battle, because the behaviours are made with it.
  b->core().behaviours[0].rage_turns = {2, 2};
  press(*b, {.confirm = true});  // "Combattre"
  press(*b, {.down = true});     // "Sorts"
  press(*b, {.confirm = true});
  ASSERT_EQ(b->phase(), Phase::SkillList);
  // The spell comes after a critical strike of the same action.
  b->core().provoked = true;
  // The spell's reach is the caster himself, so no target is asked for and this confirm casts it.
  press(*b, {.confirm = true});
  ASSERT_EQ(b->phase(), Phase::Playing) << "cast on himself at once";
  // Searched with find, as indexing would create the entry whose presence is being tested.
  const auto status = b->core().state.status.find(who::foe(0));
  ASSERT_NE(status, b->core().state.status.end());
  EXPECT_TRUE(status->second.watched) << "the spell's trigger is tried beside the critical's";
  EXPECT_FALSE(b->core().provoked);
}

TEST(ItemEffect, ADamageItemWithoutItsShowIsNotStagedAsASpell) {
  FixtureData data;
  constexpr std::uint32_t BOMB = 17001;
  StockedItem bomb;
  bomb.noun = Noun::proper("Bombe", false);
  // Nothing in the test gives action 71 a show, which is the case under test. Its reach of 2
  // brings up the choice of a foe, unlike the reach of 1 used for the self-healing spell.
  bomb.action = ActionRecord{.number = 71, .kind = 1, .amount = 5, .amount_high = 5, .reach = 2};
  data.items[BOMB] = bomb;
  std::vector<std::string> events;
  auto b = ready(data, {{12, 1}}, test::hero_fighter(), events);
  b->stock_pockets({{0, BOMB, 1}});
  press(*b, {.confirm = true});  // "Combattre"
  // Four steps down from the first entry of the command menu lead to the items.
  for (int k = 0; k < 4; ++k) press(*b, {.down = true});
  press(*b, {.confirm = true});  // "Objets"
  press(*b, {.confirm = true});  // the bomb, at a foe
  ASSERT_EQ(b->phase(), Phase::FoeTarget);
  // Drops what the opening and the menus logged, so the searches below see the item's own events.
  events.clear();
  press(*b, {.confirm = true});
  test::play_out(*b);
  EXPECT_NE(std::find(events.begin(), events.end(), "Motion Hero item once wait"), events.end());
  EXPECT_EQ(std::find(events.begin(), events.end(), "Sound 101 100"), events.end()) << "no spell's sound";
  EXPECT_EQ(std::find(events.begin(), events.end(), "Motion Hero magic once wait"), events.end())
      << "no spell's motion";
}

TEST(QuestPages, APageHasTheScriptsFourValues) {
  test::Sb2Writer w;
  w.section(7, "q7");
  // Each engine call is given the count of values pushed for it. The pair 33 and 5 selects message
  // 5, "Page", and the loop stores 40 to 43 in slots 0 to 3.
  w.function("q7").push_int(15).push_int(7).engine(2).push_int(33).push_int(5).engine(2);
  for (std::int32_t k = 0; k < 4; ++k) w.push_int(34).push_int(k).push_int(40 + k).engine(3);
  w.ret();
  auto book = std::make_shared<QuestBook>();
  book->scripts[1] = std::make_shared<const formats::sb2::Script>(formats::sb2::Script::parse(w.build()).value());
  book->messages[5] = "Page";
  // Entry 7 matches the script's function q7; the entry is marked as tracked.
  book->entries = {{7, 0, QUEST_TRACKED, {}}};
  FixtureData data;
  auto b = built(data, {{12, 1}});
  b->set_quests(book);
  Turn t(*b);
  b->victory(t.r, {{true, 10}});
  const std::vector<std::string> said = played(*b);
  // Slot 0 is worded as the main value v and slots 1 to 3 as the list w. The page is searched for
  // among the victory's other lines, all of which are printed if it is missing.
  EXPECT_NE(std::find(said.begin(), said.end(), "Msg Page v=40 w=41,42,43"), said.end())
      << fmt::format("{}", fmt::join(said, "\n"));
}

}  // namespace
}  // namespace lumo::battle
