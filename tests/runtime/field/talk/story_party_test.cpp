// The story's actions that change the party, on the sample map with a fake
// host standing for the party's tables: each row applies a list of actions
// to a field whose hero and two companions are set by hand.
#include "runtime/field/talk/story_party.hpp"

#include <functional>
#include <memory>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "config/language.hpp"
#include "formats/cfgbin.hpp"
#include "runtime/field/game/realm.hpp"
#include "runtime/field/talk/field_abilities.hpp"
#include "runtime/field/talk/story_actions.hpp"
#include "support/battle_tables_writer.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/fake_story_host.hpp"
#include "support/game_text.hpp"
#include "support/map_writer.hpp"
#include "support/sample_field.hpp"

namespace lumo::field {
namespace {

namespace act = scene::action;

// Each look's hair tells whose it is: the hero 0, the companions 1 and 2.
party::Member companion(std::uint32_t hair, std::string name) {
  party::Member m;
  m.name = std::move(name);
  m.look.hair = hair;
  return m;
}

// A sample field with the fake host beside it. The host is shared with the talk, so a row can set
// it up before the actions and read its counters after them. Creating a Party does not connect the
// two; the test does that once the field has started.
struct Party {
  test::SampleField sample;
  std::shared_ptr<test::FakeStoryHost> host = std::make_shared<test::FakeStoryHost>();

  Field& field() { return sample.field(); }
  Saved& saved() { return sample.field().saved(); }
  // Applies the whole list in one call, with the camera at hand, and runs no frame, so what is
  // announced later is still queued when a row checks it.
  void apply(std::vector<scene::Action> actions) {
    apply_story_actions(field(), sample.explore().talk, std::move(actions), &sample.explore().camera);
  }
};

// A row changes the common starting state if it needs to, applies its actions and checks the
// result.
struct PartyCase {
  const char* name;
  // May be null when the common starting state is enough.
  std::function<void(Party&)> setup;
  std::vector<scene::Action> actions;
  std::function<void(Party&)> check;
};

class StoryPartyRows : public ::testing::TestWithParam<PartyCase> {};

// The order is fixed: start, host, common state, the row's own setup, actions, check. The setup
// comes after the common state so that it can override any of it.
TEST_P(StoryPartyRows, ChangeTheParty) {
  Party p;
  ASSERT_TRUE(p.sample.start());
  // Without a host the actions that need the party's tables would wait, and the last check of each
  // row would fail.
  p.sample.explore().talk.story_host = p.host;
  Saved& s = p.saved();
  // The save holds no health for anyone at this point. The host's numbers are the current ones, so
  // a health still empty in a check means that the action wrote nothing for that member.
  s.look.hair = 0;
  s.party = {companion(1, "Bo"), companion(2, "Cy")};
  // The hero stands at 30 of 40, the first companion is down, the second at 5 of 20.
  p.host->vitals_of = {{30, 40, 3, 10}, {0, 1, 0, 8}, {5, 20, 2, 4}};
  // Each group in the host's list is health, its maximum, magic, its maximum; index 0 is the hero
  // and 1 is the first companion, so a row that sets index 1 changes party[0].
  if (GetParam().setup) GetParam().setup(p);
  p.apply(GetParam().actions);
  GetParam().check(p);
  // Holds for refused actions too: with a host, what cannot be done is dropped, not kept waiting.
  EXPECT_TRUE(p.sample.explore().talk.unapplied.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StoryPartyRows,
    ::testing::Values(
        PartyCase{"CelestialWhileSkybornChangesOnlyTheState",
                  [](Party& p) { p.saved().look.skyborn = true; },
                  {act::Celestial{2}},
                  [](Party& p) {
                    // The hero is skyborn already, so only the state moves and no new model is
                    // asked for. The next row goes the other way: state 0 clears the trait, which
                    // changes the look and asks for a reload.
                    EXPECT_EQ(p.field().celestial, 2);
                    EXPECT_TRUE(p.saved().look.skyborn);
                    EXPECT_FALSE(p.field().outbox().hero_reload) << "the model is not rebuilt";
                  }},
        PartyCase{"CelestialNoneRebuildsTheHero",
                  [](Party& p) { p.saved().look.skyborn = true; },
                  {act::Celestial{0}},
                  [](Party& p) {
                    EXPECT_FALSE(p.saved().look.skyborn);
                    EXPECT_TRUE(p.field().outbox().hero_reload);
                  }},
        PartyCase{"ReviveHalfOfOneIsOne",
                  nullptr,
                  {act::Revive{1}},
                  [](Party& p) {
                    // The maximum is 1 and half of it is 0 in whole numbers, which would leave the
                    // companion down, so the result is raised to 1.
                    EXPECT_EQ(p.saved().party[0].hp, 1);
                    EXPECT_EQ(p.saved().party[0].mp, 0);
                    EXPECT_FALSE(p.saved().hp) << "who stands is left alone";
                    EXPECT_FALSE(p.saved().party[1].hp);
                  }},
        PartyCase{"ReviveInFullTakesTheMaximum",
                  [](Party& p) {
                    // Replaces the common state, where the maximum of 1 could not tell a full
                    // revival from a half one.
                    p.host->vitals_of[1] = {0, 33, 4, 8};
                  },
                  {act::Revive{0}},
                  [](Party& p) {
                    EXPECT_EQ(p.saved().party[0].hp, 33);
                    // Magic is written down as it stands, 4 of 8: reviving in full refills health
                    // only.
                    EXPECT_EQ(p.saved().party[0].mp, 4);
                  }},
        PartyCase{"RestoreLeavesTheFallenAlone",
                  [](Party& p) { p.saved().party[0].poisoned = true; },
                  {act::Restore{false, true, 100, true}},
                  [](Party& p) {
                    // The first value of the action is false here, the only difference in kind
                    // from the next row, and it decides whether the fallen are touched at all: no
                    // health, no magic and no cure for them.
                    const party::Member& down = p.saved().party[0];
                    EXPECT_FALSE(down.hp);
                    EXPECT_FALSE(down.mp);
                    EXPECT_TRUE(down.poisoned);
                    // 30 + 100 stops at 40, and magic at 3 + 100 stops at 10 in the same way.
                    EXPECT_EQ(p.saved().hp, 40) << "health rises to its maximum";
                    EXPECT_EQ(p.saved().mp, 10);
                    EXPECT_EQ(p.saved().party[1].hp, 20);
                  }},
        PartyCase{"RestoreByAnAmountRevivesAndCures",
                  [](Party& p) {
                    p.saved().hero_poisoned = true;
                    p.saved().party[0].poisoned = true;
                  },
                  {act::Restore{true, true, 4, true}},
                  [](Party& p) {
                    // The amount goes to health and magic alike: 30 + 4 = 34 and 3 + 4 = 7, both
                    // below their maximum.
                    EXPECT_EQ(p.saved().hp, 34);
                    EXPECT_EQ(p.saved().mp, 7);
                    EXPECT_FALSE(p.saved().hero_poisoned);
                    EXPECT_EQ(p.saved().party[0].hp, 1) << "lifted to 1, then at most its maximum of 1";
                    EXPECT_FALSE(p.saved().party[0].poisoned);
                    // 5 + 4 = 9 of 20, with no cap in play.
                    EXPECT_EQ(p.saved().party[1].hp, 9);
                  }},
        PartyCase{"RestoreWithoutAllHealsTheHeroAlone",
                  nullptr,
                  {act::Restore{true, false, 1000, false}},
                  [](Party& p) {
                    EXPECT_EQ(p.saved().hp, 40);
                    EXPECT_FALSE(p.saved().party[0].hp);
                    // The second companion stands at 5 of 20 and could be healed, so the empty
                    // value shows that the action stopped at the hero.
                    EXPECT_FALSE(p.saved().party[1].hp);
                  }},
        PartyCase{"AFailedGuestDropsTheRest",
                  [](Party& p) {
                    p.host->guests[3] = companion(9, "Dee");
                    // Thirteen entries leave no room in the roster, so the guest fails although
                    // the host does have a preset for number 3.
                    p.saved().roster.resize(13);
                  },
                  {act::Guest{3}, act::Give{22001, 2}},
                  [](Party& p) {
                    EXPECT_EQ(p.saved().roster.size(), 13U);
                    // Nothing is kept for later either: a failed guest ends the list for good.
                    EXPECT_TRUE(p.saved().bag.empty()) << "the gift behind the guest is dropped";
                  }},
        PartyCase{"AGuestJoinsTheList",
                  [](Party& p) {
                    p.host->guests[3] = companion(9, "Dee");
                    // Already at its highest value, so the guest who does join must not push it to
                    // 5.
                    p.field().progress().guests = 4;
                  },
                  {act::Guest{3}, act::Guest{4}, act::Give{22001, 2}},
                  [](Party& p) {
                    // Guest 3 is in before guest 4 fails: what came earlier in the list is not
                    // undone.
                    ASSERT_EQ(p.saved().roster.size(), 1U);
                    EXPECT_EQ(p.saved().roster[0].name, "Dee");
                    EXPECT_EQ(p.field().progress().guests, 4U) << "the count stops at 4";
                    EXPECT_TRUE(p.saved().bag.empty()) << "guest 4 has no preset: the rest is dropped";
                  }},
        PartyCase{"GiftsPastNinetyNineAreLost",
                  nullptr,
                  {act::Give{22001, 150}},
                  [](Party& p) {
                    // A new stack takes 99 of the 150 and the other 51 are gone.
                    EXPECT_EQ(p.saved().bag, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{22001, 99}}));
                  }},
        PartyCase{"TakeGivenTakesTheHandedItem",
                  [](Party& p) {
                    p.saved().bag = {{22001, 2}};
                    // The action names no item itself; it takes one of whatever was handed over
                    // last, so 2 become 1.
                    p.field().progress().given_item = 22001;
                  },
                  {act::TakeGiven{}},
                  [](Party& p) {
                    EXPECT_EQ(p.saved().bag, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{22001, 1}}));
                  }},
        PartyCase{"DefeatMapFollowsTheLastBattle",
                  [](Party& p) { p.host->battle = 12; },
                  {act::DefeatMap{12, 400}},
                  [](Party& p) { EXPECT_EQ(p.field().progress().defeat_map, 400); }},
        PartyCase{"DefeatMapOfAnotherBattleIsTheChurch",
                  [](Party& p) {
                    p.host->battle = 12;
                    // Set beforehand so that the 0 expected afterwards proves a write, not a
                    // default left alone.
                    p.field().progress().defeat_map = 400;
                  },
                  {act::DefeatMap{13, 500}},
                  [](Party& p) { EXPECT_EQ(p.field().progress().defeat_map, 0); }},
        PartyCase{
            "StripPutsTheHerosPiecesInTheBag",
            [](Party& p) {
              // Each key is a member and a slot: the hero wears 3001 and 3002, the first companion
              // 3003.
              p.host->worn = {{{0, 0}, 3001}, {{0, 4}, 3002}, {{1, 0}, 3003}};
              // The bag is full for 3002, so this piece cannot come off, while 3001 can.
              p.saved().bag = {{3002, 99}};
            },
            {act::Strip{0}},
            [](Party& p) {
              // The full stack is unchanged, 3001 follows it, and the companion's 3003 is not
              // there because only member 0 was stripped.
              EXPECT_EQ(p.saved().bag, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{3002, 99}, {3001, 1}}));
              EXPECT_EQ(p.saved().look.hair_colour, 1U) << "the piece with no room stays worn";
              EXPECT_TRUE(p.field().outbox().hero_reload);
            }},
        PartyCase{"StripOfACompanionOrNobody",
                  [](Party& p) {
                    p.host->worn = {{{1, 0}, 3003}};
                  },
                  {act::Strip{3}, act::Strip{-1}, act::Strip{1}},
                  [](Party& p) {
                    // Members 3 and -1 do not exist and are passed over without ending the list,
                    // so the piece of member 1 still reaches the bag.
                    EXPECT_EQ(p.saved().bag, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{3003, 1}}));
                    // A companion's piece does not change how the hero looks.
                    EXPECT_FALSE(p.field().outbox().hero_reload);
                  }},
        PartyCase{"TreasureMapsWaitToBeAnnounced",
                  [](Party& p) { p.host->level = 40; },
                  {act::TreasureMap{1, 100, 777, 0}, act::TreasureMap{2, 20, 0, 9}},
                  [](Party& p) {
                    // The maps are queued, not yet listed: announcing them takes a frame, and none
                    // has run.
                    const auto& gifts = p.field().map_gifts;
                    ASSERT_EQ(gifts.size(), 2U);
                    EXPECT_EQ(gifts[0].kind, 1);
                    EXPECT_EQ(gifts[0].quality, 100);
                    EXPECT_EQ(gifts[0].seed, 777);
                    // The action gave location 0, which stands for no fixed place, so one was
                    // picked, counted from 1. The second gift names 9 and keeps it.
                    EXPECT_GE(gifts[0].location, 1);
                    EXPECT_EQ(gifts[1].kind, 2);
                    EXPECT_EQ(gifts[1].quality, 1) << "boss 20 is none: the first";
                    EXPECT_EQ(gifts[1].legend_level, 1);
                    EXPECT_EQ(gifts[1].location, 9);
                  }},
        PartyCase{"FirstClearIsTakenOnce",
                  [](Party& p) {
                    // 10,925 seconds: 3 hours leave 125 seconds, and those give 2 whole minutes.
                    p.saved().playtime = 3.0 * 3600 + 125;
                    p.saved().gold = 4'294'967'295U;
                    // Added to the gold held, this would wrap round to 9 in 32 bits.
                    p.saved().banked = 10;
                    // Above what the record can hold: the value kept is 1023.
                    p.host->title_facts.hero_max_hp = 5000;
                    p.host->title_facts.quests = 7;
                  },
                  {act::FirstClear{}, act::Gold{1}, act::FirstClear{}},
                  [](Party& p) {
                    // The list asks for the record twice with a change of gold between, and what
                    // is kept must still be the state at the first request.
                    const auto& c = p.saved().accolades.first_clear;
                    ASSERT_TRUE(c);
                    EXPECT_EQ(c->hours, 3U);
                    EXPECT_EQ(c->minutes, 2U);
                    EXPECT_EQ(c->hero_max_hp, 1023U);
                    EXPECT_EQ(c->quests, 7U);
                    EXPECT_EQ(c->gold, 4'294'967'295U) << "gold held and banked saturate";
                  }},
        PartyCase{"NoRoamersOnlyWhereTheyAreGone",
                  nullptr,
                  {act::NoRoamers{}},
                  [](Party& p) { EXPECT_EQ(p.host->roamers_cleared, 0); }},
        PartyCase{"NoRoamersOnTheirMapsOnceTheFlagIsSet",
                  [](Party& p) {
                    // Both conditions are needed, one of these maps and the flag. In the row
                    // before, neither is set: the action is used up and the host is not called.
                    p.field().per_map().map_id = 401;
                    p.field().progress().global.insert(0x79A);
                  },
                  {act::NoRoamers{}, act::GiveItem{}},
                  [](Party& p) {
                    EXPECT_EQ(p.host->roamers_cleared, 1);
                    EXPECT_EQ(p.host->giving_opened, 1);
                  }}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(StoryParty, WithoutAHostThePartysActionsWait) {
  test::SampleField sample;
  ASSERT_TRUE(sample.start());
  // Reviving and giving need the host and wait. The state after them needs nothing and is applied
  // at once, so a waiting action does not hold back the ones behind it.
  apply_story_actions(sample.field(), sample.explore().talk, {act::Revive{0}, act::Give{22001, 1}, act::Celestial{1}});
  EXPECT_EQ(sample.explore().talk.unapplied.size(), 2U);
  EXPECT_EQ(sample.field().celestial, 1) << "what needs no table is carried out";
}

TEST(StoryParty, TheLiftListsTheRoyalGuestsFloors) {
  EXPECT_TRUE(lift_floors(0).empty());
  EXPECT_TRUE(lift_floors(1).empty()) << "bit 0 is no royal guest";
  // Floor 0 is always offered once there is a royal guest. Bits 1, 3 and 23 add their own floors
  // in rising order, and bit 24 is past the last one, so it adds nothing.
  EXPECT_EQ(lift_floors((1U << 3) | (1U << 1) | (1U << 23) | (1U << 24)), (std::vector<std::int32_t>{0, 1, 3, 23}));
}

// The sample's map list with the royal suites' floor 3 (50503) and corridor (50108).
test::Files lift_maps() {
  // Two maps are appended to the sample's four, so they are entries 4 and 5, and the first value
  // of each is overwritten with its number.
  auto list =
      formats::CfgBin::parse(
          test::maplist(
              {{"m01", {1, 0}}, {"M01", {1, 2}}, {"M02", {1, 0}}, {"D01", {1, 1}}, {"FL3", {0, 0}}, {"COR", {0, 0}}}))
          .value();
  list.entries[4].values[0] = formats::cfgbin::Int{50503};
  list.entries[5].values[0] = formats::cfgbin::Int{50108};
  test::Files mods;
  mods["data/map/maplist9.bin"] = list.to_bytes().value();
  return mods;
}

TEST(StoryParty, TheRoyalLiftRidesToTheFloorChosen) {
  test::SampleField sample;
  ASSERT_TRUE(sample.start(lift_maps()));
  Field& field = sample.field();
  // Bit 3 alone: the choice is between floor 0 and floor 3.
  field.progress().royal_guests = 1U << 3;
  apply_story_actions(field, sample.explore().talk, {act::RoyalLift{}});
  ASSERT_TRUE(field.lift);
  EXPECT_EQ(field.lift->floors, (std::vector<std::int32_t>{0, 3}));
  EXPECT_EQ(field.lift->labels.size(), 2U);

  // Moves from floor 0 to floor 3. Only the confirmation in the next frame makes the choice, so no
  // map change may be pending yet.
  sample.frame({.down = true});
  ASSERT_TRUE(field.lift) << "the question stays open until answered";
  EXPECT_EQ(field.lift->cursor, 1U);
  EXPECT_FALSE(field.outbox().pending);
  sample.frame({.confirm = true});
  EXPECT_FALSE(field.lift);
  ASSERT_TRUE(field.outbox().pending) << "without a ride scene on this map the floor is reached at once";
  EXPECT_EQ(field.outbox().pending->destination, "FL3");
  // 174/1024 and 31539/4096 in size, both exact in a float, so equality needs no tolerance.
  EXPECT_EQ(field.outbox().pending->arrival, (Vec3{0.169921875F, 0.0F, -7.699951171875F}));
}

TEST(StoryParty, TheLiftWithoutGuestsAsksYesOrNo) {
  // The language is set for the whole program, and the labels are built when the lift opens, so it
  // has to be chosen before the action is applied.
  config::apply_language(config::Language::builtin(config::Lang::En));
  test::SampleField sample;
  ASSERT_TRUE(sample.start(lift_maps()));
  Field& field = sample.field();
  apply_story_actions(field, sample.explore().talk, {act::RoyalLift{}});
  ASSERT_TRUE(field.lift);
  EXPECT_EQ(field.lift->labels, (std::vector<std::string>{"Yes", "No"})) << "the interface's words, in its language";
  // The cursor starts on "Yes"; one step down puts it on "No".
  sample.frame({.down = true});
  sample.frame({.confirm = true});
  EXPECT_FALSE(field.lift);
  EXPECT_FALSE(field.outbox().pending) << "no: nothing happens";
}

// Reads the window to its end and answers its question: yes, or no.
void answer_window(test::SampleField& sample, bool yes) {
  // The bound ends the loop if the window never closes, and the caller then checks that it did.
  for (int k = 0; k < 400 && sample.explore().talk.talk.dialogue; ++k) {
    // Taken anew on each pass, since the frame below may close the window and end the life of what
    // this refers to.
    const Dialogue& d = *sample.explore().talk.talk.dialogue;
    // Cursor 0 is the yes. For a no the cursor is first moved off it, and from then on confirming
    // turns the pages and gives the answer.
    if (!yes && d.cursor == 0U)
      sample.frame({.down = true});
    else
      sample.frame({.confirm = true});
  }
}

TEST(StoryParty, AGivenTreasureMapToAFullListAsksWhetherToLetItGo) {
  // Each answer gets a field of its own, because a no leaves a map queued and a request for the
  // menu behind it.
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    test::SampleField sample;
    ASSERT_TRUE(sample.start());
    Field& field = sample.field();
    sample.explore().talk.story_host = std::make_shared<test::FakeStoryHost>();
    // Filled with blank maps up to the limit, so the gift has no room.
    field.saved().treasure_maps.maps.resize(grotto::MAX_MAPS);
    apply_story_actions(field, sample.explore().talk, {act::TreasureMap{1, 100, 777, 5}});
    sample.frame();
    // The gift's line, then the question on a page of its own.
    ASSERT_TRUE(sample.explore().talk.talk.dialogue);
    const Dialogue& d = *sample.explore().talk.talk.dialogue;
    ASSERT_EQ(d.pages.size(), 2U);
    EXPECT_EQ(d.pages[0], "You receive Dark Grotto of Frost Lv. 9!");
    EXPECT_TRUE(d.pages[1].starts_with("Your map list is full.")) << d.pages[1];
    EXPECT_TRUE(d.choice);
    // Two levels: the outer value says that a gift's line is on screen, the inner one holds the
    // map that waits for the answer. With room in the list the inner one stays empty.
    ASSERT_TRUE(field.map_gift_asked && *field.map_gift_asked);
    // The map has moved from the queue into the question, so it cannot be announced a second time
    // meanwhile.
    EXPECT_TRUE(field.map_gifts.empty());
    answer_window(sample, yes);
    ASSERT_FALSE(sample.explore().talk.talk.dialogue);
    EXPECT_FALSE(field.map_gift_asked);
    // Neither answer adds the map or pushes out another one at this point.
    EXPECT_EQ(field.saved().treasure_maps.maps.size(), grotto::MAX_MAPS);
    if (yes) {
      EXPECT_TRUE(field.map_gifts.empty()) << "let go";
      EXPECT_FALSE(field.map_list_asked);
      continue;
    }
    // No: the map waits while the player makes room in the menu's list.
    EXPECT_TRUE(field.map_list_asked);
    // The no puts the gift back in the queue, where it stays until the list has room.
    ASSERT_EQ(field.map_gifts.size(), 1U);
    // Stands for the player dropping a map in the menu; the next frame takes up the queue again.
    field.saved().treasure_maps.maps.pop_back();
    sample.frame();
    EXPECT_TRUE(field.map_gifts.empty());
    ASSERT_EQ(field.saved().treasure_maps.maps.size(), grotto::MAX_MAPS);
    // The gift is now last in the list, known by its seed since the other maps are blank.
    EXPECT_EQ(field.saved().treasure_maps.maps.back().seed, 777);
    ASSERT_TRUE(sample.explore().talk.talk.dialogue);
    // There was room this time, so only the gift's line is shown, without the page that asks.
    EXPECT_EQ(sample.explore().talk.talk.dialogue->pages.size(), 1U);
  }
}

// A treasure map given while the hero flies waits for the landing; a gift
// whose line the cartridge lacks joins the list without a window, and its
// TREASURE_MAP records run at once, as when its line is read.
TEST(StoryParty, AGiftWaitsForTheLandingAndRunsItsRecordsWithoutALine) {
  constexpr std::int32_t GIFT_FLAG = 0x601;
  test::Files mods;
  test::CfgBinWriter records;
  // The record answers to the TREASURE_MAP kind, and its last value packs an action code in the
  // upper sixteen bits with the flag to set in the lower ones. The flag therefore shows whether
  // the records have run.
  records.entry(1, {test::raw_int(2), test::raw_int(0), test::raw_int(0), test::raw_int(99), test::raw_int(0),
                    test::raw_int(scene::kind::TREASURE_MAP), test::raw_int(104U << 16U | GIFT_FLAG)});
  mods["data/scenario/triggerM01.bin"] = records.build();
  for (const bool line : {true, false}) {
    SCOPED_TRACE(line ? "with its line" : "without its line");
    // A copy for each pass, so the replaced text files of the second do not mix with the shared
    // records.
    test::Files files = mods;
    if (!line)
      for (const std::string_view lang : {"de", "en", "es", "fr", "it"})
        files[fmt::format("data/bin/strstd.gp2/strstd_{}.nat", lang)] =
            test::numbered_text_file(test::game_texts({{3, "Café"}}));
    test::SampleField sample;
    ASSERT_TRUE(sample.start(files));
    Field& field = sample.field();
    sample.explore().talk.story_host = std::make_shared<test::FakeStoryHost>();
    // Counted at the start because the sample may already have maps; the checks compare with this
    // count.
    const std::size_t listed = field.saved().treasure_maps.maps.size();
    const Place& at = field.place();
    // The flight starts at the hero's own place, and while it exists the queue is left alone.
    sample.explore().flight = sky::Flight::make(at.position, at.facing);
    apply_story_actions(field, sample.explore().talk, {act::TreasureMap{1, 100, 777, 5}});
    for (int k = 0; k < 5; ++k) sample.frame();
    EXPECT_FALSE(sample.explore().talk.talk.dialogue) << "nothing is announced in flight";
    EXPECT_EQ(field.map_gifts.size(), 1U);
    EXPECT_EQ(field.saved().treasure_maps.maps.size(), listed);

    // Ending the flight is the landing. A single frame then both announces and lists the map.
    sample.explore().flight.reset();
    sample.frame();
    EXPECT_TRUE(field.map_gifts.empty());
    // The map joins the list in both cases; only the window and the moment the records run depend
    // on the line.
    EXPECT_EQ(field.saved().treasure_maps.maps.size(), listed + 1);
    if (line) {
      ASSERT_TRUE(sample.explore().talk.talk.dialogue);
      EXPECT_FALSE(field.progress().flags.contains(GIFT_FLAG)) << "the records wait for the line to be read";
      answer_window(sample, true);
    } else {
      EXPECT_FALSE(sample.explore().talk.talk.dialogue) << "no line, no window";
    }
    // Reached by two ways: after the window closes when there is a line, within the landing frame
    // when there is none.
    EXPECT_TRUE(field.progress().flags.contains(GIFT_FLAG));
    EXPECT_FALSE(field.map_gift_asked);
  }
}

// A window closed on several pending questions answers each of them in turn
// with its answer (the pit, the realm, the treasure-map gift), then runs the
// TALK records of its follow-up: none waits for a later window.
TEST(StoryParty, AClosedWindowAnswersEveryPendingQuestionThenItsFollowUp) {
  constexpr std::int32_t GIFT_FLAG = 0x601;
  constexpr std::int32_t TALK_FLAG = 0x602;
  test::Files mods;
  test::CfgBinWriter records;
  // One record for each kind, each with its own flag, so the checks can tell which of the two ran.
  for (const auto& [kind, flag] : {std::pair{scene::kind::TREASURE_MAP, GIFT_FLAG}, {scene::kind::TALK, TALK_FLAG}})
    records.entry(1, {test::raw_int(2), test::raw_int(0), test::raw_int(0), test::raw_int(99), test::raw_int(0),
                      test::raw_int(static_cast<std::uint32_t>(kind)), test::raw_int(104U << 16U | flag)});
  mods["data/scenario/triggerM01.bin"] = records.build();
  for (const bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    test::SampleField sample;
    ASSERT_TRUE(sample.start(mods));
    Field& field = sample.field();
    FieldTalk& talk = sample.explore().talk;
    talk.story_host = std::make_shared<test::FakeStoryHost>();
    const glm::vec3 old{-1.0F, 0.0F, 0.0F};
    // An older pit away from the hero, so that moving it and leaving it give different places.
    field.per_map().pit = old;
    field.saved().mp = 20;
    // The last value is the magic left after a yes, 17 of the 20 set above. A no must leave both
    // the pit and the 20 as they were.
    field.pit_asked = PitAsked{0, 30, 17};
    // A realm question past its first state: any answer ends the visit.
    field.progress().global.insert(realm::VISIT_FLAG);
    talk.realm_asked = 1U;
    // A gift already listed: its records run whatever the answer.
    field.map_gift_asked.emplace();
    // The window is made by hand after all the questions are pending, so closing this one has to
    // settle every one of them.
    talk.talk.dialogue = Dialogue::make("Alors ?<YESNO><YES>Oui.<NO>Non.", "Ayla", field_context(field, talk));
    ASSERT_TRUE(talk.talk.dialogue);
    answer_window(sample, yes);
    ASSERT_FALSE(talk.talk.dialogue);
    EXPECT_FALSE(field.pit_asked);
    ASSERT_TRUE(field.per_map().pit);
    // Only the pit and the magic depend on the answer; the checks below are the same for yes and
    // no.
    EXPECT_EQ(*field.per_map().pit, yes ? field.place().position : old);
    EXPECT_EQ(field.saved().mp, yes ? 17 : 20);
    EXPECT_FALSE(talk.realm_asked);
    EXPECT_FALSE(field.progress().global.contains(realm::VISIT_FLAG));
    EXPECT_FALSE(field.map_gift_asked);
    EXPECT_TRUE(field.progress().flags.contains(GIFT_FLAG));
    // The follow-up of the same closing: no further frame or window is run before this check.
    EXPECT_TRUE(field.progress().flags.contains(TALK_FLAG));
  }
}

TEST(StoryParty, TheExpressDeskTakesThePartyToTheStopPicked) {
  test::SampleField sample;
  ASSERT_TRUE(sample.start());
  Field& field = sample.field();
  // The stop chosen beforehand, one of the two the desk offers below.
  sample.explore().talk.express_pick = 4;
  // Emptied so that the comparison after the action sees the sound of the desk and nothing from
  // the start of the map.
  field.outbox().sounds.clear();
  apply_story_actions(field, sample.explore().talk, {act::Express{0, {2, 4}}});
  ASSERT_TRUE(field.express);
  EXPECT_EQ(field.outbox().sounds, (std::vector<scene::Sound>{scene::sound::Se{100, 1}}));
  // The button is pressed on odd frames and released on even ones, so that each press is a new
  // one. The bound is 300 frames, 10 seconds at this length.
  for (int n = 0; n < 300 && !field.outbox().pending; ++n) sample.frame({.confirm = n % 2 == 1}, 1.0F / 30.0F);
  ASSERT_TRUE(field.outbox().pending);
  EXPECT_FALSE(field.express);
  // From stop 2 (the first) to 4: the departure here, the arrival after it.
  EXPECT_EQ(field.outbox().pending->destination, field.map().code);
  EXPECT_EQ(field.outbox().pending->event, 29500);
  // The arrival is kept apart from the pending change, which can hold only the departure; its
  // number ends in the stop picked.
  EXPECT_EQ(field.express_arrival, 29504);
  // The new stop is recorded as soon as the departure is queued, before the arrival has played.
  EXPECT_EQ(field.progress().express_stop, 4);
}

}  // namespace
}  // namespace lumo::field
