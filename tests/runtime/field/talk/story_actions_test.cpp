// The story's actions the field carries out after a battle or a doorway's
// record, on the sample map M01: each does what it says, in order, and what
// the field cannot do yet waits without being lost.
#include "runtime/field/talk/story_actions.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "formats/cfgbin.hpp"
#include "runtime/field/game/realm.hpp"
#include "runtime/party/gear/inventory.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/map_writer.hpp"
#include "support/sample_field.hpp"

namespace lumo::field {
namespace {

namespace act = scene::action;

TEST(StoryActions, EachActionDoesWhatItSaysInOrder) {
  test::SampleField sample;
  ASSERT_TRUE(sample.start());
  Field& field = sample.field();
  Explore& explore = sample.explore();
  ASSERT_FALSE(field.per_map().cast.npcs.empty());
  // Noted now, because the entry it is read from is gone once the actions have run.
  const std::int32_t leaving = field.per_map().cast.npcs.front().id;
  const std::size_t cast_before = field.per_map().cast.npcs.size();
  field.saved().bag = {{22001, 3}};
  // Doorway 5 starts blocked so that the unblocking has something to undo.
  field.per_map().blocked_doorways = {5};

  // One list mixes actions that succeed with some that are refused or must wait, so each check
  // below also shows that a refused action does not stop those behind it.
  apply_story_actions(field, explore.talk,
                      {act::Block{7}, act::Unblock{5}, act::Remove{leaving}, act::Bubble{1, 3}, act::Bubble{2, 9},
                       act::Take{22001, std::numeric_limits<std::uint32_t>::max()}, act::Shake{true},
                       act::Map{999, std::nullopt, std::nullopt}, act::NoRoamers{},
                       act::Map{2, std::nullopt, act::Place{{1.0F, 0.0F, 1.0F}, 0.5F}}},
                      &explore.camera);

  // 7 was added and 5 removed, so the set holds exactly one doorway.
  EXPECT_EQ(field.per_map().blocked_doorways, (std::set<std::int32_t>{7}));
  ASSERT_FALSE(field.map().cells->door_requests.empty());
  // Unblocking does more than edit the set: it also leaves a request for door 5 with the map's
  // cells.
  EXPECT_EQ(field.map().cells->door_requests.back().second, 5);
  EXPECT_EQ(field.per_map().cast.npcs.size(), cast_before - 1);
  for (const auto& npc : field.per_map().cast.npcs) EXPECT_NE(npc.id, leaving);
  EXPECT_EQ(explore.talk.talk.bubbles, (Bubbles{{1, 3}})) << "a balloon kind above 7 is refused";
  EXPECT_TRUE(field.saved().bag.empty()) << "a huge count takes what there is, at once";
  EXPECT_TRUE(explore.camera.shaking);
  // The unknown map changed nothing; the known one is the pending change.
  ASSERT_TRUE(field.outbox().pending);
  // The destination is the code of map number 2 in the sample's list. Had the unknown map 999 been
  // accepted, there would be no such code to find.
  EXPECT_EQ(field.outbox().pending->destination, "M01");
  EXPECT_EQ(field.outbox().pending->arrival, (Vec3{1.0F, 0.0F, 1.0F}));
  // What the field cannot do yet waits.
  ASSERT_EQ(explore.talk.unapplied.size(), 1U);
  // This action needs the party's host, and none is attached to the talk here, so it is kept in
  // the waiting list.
  EXPECT_TRUE(std::holds_alternative<act::NoRoamers>(explore.talk.unapplied[0]));
}

// A talk's records shake the camera too: without the camera at hand, the
// shake waits for the next frame.
TEST(StoryActions, WithoutACameraTheShakingWaitsForTheNextFrame) {
  test::SampleField sample;
  ASSERT_TRUE(sample.start());
  // The camera argument is left out, so the action cannot reach the camera during this call.
  apply_story_actions(sample.field(), sample.explore().talk, {act::Shake{true}});
  EXPECT_FALSE(sample.explore().camera.shaking);
  // The shake is held apart from the actions that wait: this list stays empty, and one frame is
  // enough to hand the shake to the camera.
  EXPECT_TRUE(sample.explore().talk.unapplied.empty());
  sample.frame();
  EXPECT_TRUE(sample.explore().camera.shaking);
}

// Scene 28900 never plays from the story while the party hosts or visits a
// shared world; alone, it plays.
TEST(StoryActions, TheSoloSceneWaitsOutASharedWorld) {
  // A fresh field for each role, because a change left pending by one role would spoil the check
  // of the next.
  for (const auto role : {scene::SessionRole::Host, scene::SessionRole::Guest, scene::SessionRole::Solo}) {
    test::SampleField sample;
    ASSERT_TRUE(sample.start());
    // The role has to be set before the actions are applied, since it is read when the event is
    // about to be queued.
    sample.field().progress().session = role;
    apply_story_actions(sample.field(), sample.explore().talk, {act::Event{28900}});
    const auto& pending = sample.field().outbox().pending;
    EXPECT_EQ(pending.has_value(), role == scene::SessionRole::Solo) << static_cast<int>(role);
    if (pending) {
      EXPECT_EQ(pending->event, 28900);
    }
  }
}

// A character the map places (1) and one it does not (77), each with a line.
constexpr std::int32_t PLACED = 1;
// Has a line to say but no place on the map, which forces the field to add somebody to speak it.
constexpr std::int32_t ABSENT = 77;
// M01's map number in the sample's map list.
constexpr std::uint32_t M01 = 2;

// The sample's map list with the sea (10000), the sky (10100), the first
// carriage of the express (6401), the realm's temple (4304) and the realm
// (4400) added.
void add_travel_maps(test::Files& mods) {
  // The first four entries are the sample's own and keep their order and numbers; the five travel
  // maps are appended, so they sit at indexes 4 to 8.
  auto list = formats::CfgBin::parse(test::maplist({{"m01", {1, 0}},
                                                    {"M01", {1, 2}},
                                                    {"M02", {1, 0}},
                                                    {"D01", {1, 1}},
                                                    {"SEA", {0, 0}},
                                                    {"SKY", {0, 0}},
                                                    {"EXP", {0, 0}},
                                                    {"TMP", {0, 0}},
                                                    {"RLM", {0, 0}}}))
                  .value();
  // In the same order as the names appended above: SEA, SKY, EXP, TMP, RLM.
  const std::uint32_t ids[] = {10000, 10100, 6401, 4304, 4400};
  // The first value of an entry is the map's number. With k = 0, entry 4 (SEA) gets 10000, and
  // with k = 4, entry 8 (RLM) gets 4400. Adding a map before these five would shift the indexes.
  for (std::size_t k = 0; k < 5; ++k) list.entries[4 + k].values[0] = formats::cfgbin::Int{ids[k]};
  // Stored under the list's own path, so the sample field reads this list in place of its usual
  // one.
  mods["data/map/maplist9.bin"] = list.to_bytes().value();
}

// The files for the action rows: a line for each of the two characters and the longer map list,
// without which a travel action would have no destination to look up.
test::Files speaking() {
  test::Files mods;
  test::add_line(mods, PLACED, "Bonjour.");
  test::add_line(mods, ABSENT, "Qui parle ?");
  add_travel_maps(mods);
  return mods;
}

// Empty when no map change is pending, so that a row can compare with a plain code and fail
// cleanly instead of reading an absent change.
std::optional<std::string> destination(test::SampleField& s) {
  const auto& w = s.field().outbox().pending;
  return w ? std::optional(w->destination) : std::nullopt;
}

// One row of the table: the actions applied in a single call, then the check of what they changed.
struct ActionCase {
  // Becomes the end of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  std::vector<scene::Action> actions;
  // Receives the size of the cast from before the actions, so that a row can tell an added
  // character from one that was there.
  std::function<void(test::SampleField&, std::size_t cast_before)> check;
};

class StoryActionRows : public ::testing::TestWithParam<ActionCase> {};

// Applies a row's actions to a fresh field without running a frame, so the checks see the state as
// the call leaves it: a battle, a beam or a map change has been asked for but has not advanced.
TEST_P(StoryActionRows, ChangeTheField) {
  test::SampleField sample;
  ASSERT_TRUE(sample.start(speaking()));
  // Counted after the start and before the actions; the other way round, an added character would
  // already be included.
  const std::size_t before = sample.field().per_map().cast.npcs.size();
  apply_story_actions(sample.field(), sample.explore().talk, GetParam().actions, &sample.explore().camera);
  GetParam().check(sample, before);
  EXPECT_TRUE(sample.explore().talk.unapplied.empty()) << "every action of the row is carried out";
}

// The page now on screen, or null without a window. The pointer leads into the dialogue, so it is
// good only until the window moves on or closes.
const std::string* page(test::SampleField& s) {
  const auto& d = s.explore().talk.talk.dialogue;
  return d ? d->current() : nullptr;
}

// Two short rows carry a rule of their own. Of two battles asked for, 12 and then 40, the later
// one is pending. In the gold row 1 + 4,294,967,295 would wrap to 0 in 32 bits, yet the purse must
// end at its cap of 9,999,999.
INSTANTIATE_TEST_SUITE_P(
    Rows, StoryActionRows,
    ::testing::Values(ActionCase{"TalkToAPlacedCharacter",
                                 {act::Talk{PLACED, 0}},
                                 [](test::SampleField& s, std::size_t before) {
                                   // The assertion leaves the lambda on failure, which protects
                                   // the dereference on the next line.
                                   ASSERT_NE(page(s), nullptr);
                                   EXPECT_EQ(*page(s), "Bonjour.");
                                   EXPECT_EQ(s.field().per_map().cast.npcs.size(), before) << "nobody is added";
                                   ASSERT_TRUE(s.explore().talk.talk.talking);
                                   EXPECT_EQ(s.explore().talk.talk.talking->id, PLACED);
                                 }},
                      ActionCase{"TalkToAnAbsentCharacterAddsABareOneOnce",
                                 {act::Talk{ABSENT, 0}, act::Talk{ABSENT, 0}},
                                 [](test::SampleField& s, std::size_t before) {
                                   const auto& npcs = s.field().per_map().cast.npcs;
                                   ASSERT_EQ(npcs.size(), before + 1) << "the second talk reuses the bare character";
                                   EXPECT_EQ(npcs.back().id, ABSENT);
                                   EXPECT_FALSE(npcs.back().name) << "no model: nobody is drawn";
                                   // Having no place of its own on the map, the added character is
                                   // put where the hero stands.
                                   EXPECT_EQ(npcs.back().position, s.field().place().position);
                                   ASSERT_NE(page(s), nullptr);
                                   EXPECT_EQ(*page(s), "Qui parle ?");
                                 }},
                      ActionCase{"BattleWaitsForTheWipe",
                                 {act::Battle{12}, act::Battle{40}},
                                 [](test::SampleField& s, std::size_t) { EXPECT_EQ(s.field().pending_battle(), 40); }},
                      ActionCase{"AreasAreAddedInOrder",
                                 {act::Area{3, {1.0F, 0.0F, 2.0F}, {0.5F, 1.0F, 0.5F}, 0.0F},
                                  act::Area{4, {0.0F, 0.0F, 0.0F}, {1.0F, 1.0F, 1.0F}, 0.5F}},
                                 [](test::SampleField& s, std::size_t) {
                                   // The list keeps the order of the actions, and that order
                                   // counts: where two areas overlap, the first one in the list
                                   // takes the hero.
                                   const auto& areas = s.field().per_map().areas;
                                   ASSERT_EQ(areas.size(), 2U);
                                   EXPECT_EQ(areas[0].id, 3);
                                   EXPECT_EQ(areas[1].id, 4);
                                 }},
                      ActionCase{"RecastStartsBehindABlackScreen",
                                 {act::Recast{}},
                                 [](test::SampleField& s, std::size_t) {
                                   ASSERT_TRUE(s.field().per_map().recast);
                                   // No frame has run yet, so the change of cast has begun but no
                                   // time has passed and nothing is placed anew.
                                   EXPECT_EQ(s.field().per_map().recast->elapsed, 0.0);
                                   EXPECT_FALSE(s.field().per_map().recast->done);
                                 }},
                      ActionCase{
                          "GoldSaturatesAtTheCap",
                          {act::Gold{1}, act::Gold{std::numeric_limits<std::uint32_t>::max()}},
                          [](test::SampleField& s, std::size_t) { EXPECT_EQ(s.field().saved().gold, 9'999'999U); }},
                      ActionCase{"FacilitiesOpenTheMedalsAndTheMailOrderShop",
                                 {act::Facility{7}, act::Facility{6}, act::Facility{99}},
                                 [](test::SampleField& s, std::size_t) {
                                   // Facilities 7 and 6 each leave a request at the desk. Number
                                   // 99 opens nothing, and the shared check on waiting actions
                                   // shows that it is dropped, not kept for later.
                                   EXPECT_TRUE(s.explore().talk.desk.medals_asked);
                                   EXPECT_TRUE(s.explore().talk.desk.vpc_asked);
                                 }},
                      ActionCase{"ToShipSailsFromTheShipsPlace",
                                 {act::ToShip{}},
                                 [](test::SampleField& s, std::size_t) {
                                   EXPECT_EQ(destination(s), "SEA");
                                   // Read from the save instead of written as numbers, so the row
                                   // holds wherever the sample moors its ship.
                                   const auto& ship = s.field().saved().ship.place;
                                   EXPECT_EQ(s.field().outbox().pending->arrival, (Vec3{ship[0], ship[1], ship[2]}));
                                 }},
                      ActionCase{"ALaterChangeReplacesTheFirst",
                                 {act::ToShip{}, act::ToSky{}},
                                 [](test::SampleField& s, std::size_t) {
                                   // There is room for a single pending change: the second action
                                   // overwrites both the destination and the arrival of the first.
                                   EXPECT_EQ(destination(s), "SKY");
                                   EXPECT_EQ(s.field().outbox().pending->arrival, (Vec3{0.0F, 10.0F, 0.0F}));
                                 }},
                      ActionCase{"BoardingTheExpressPlaysTheBeamFirst",
                                 {act::BoardExpress{}},
                                 [](test::SampleField& s, std::size_t) {
                                   // The warp is kept with the boarding and reaches the outbox
                                   // when the beam has run its frames.
                                   EXPECT_FALSE(s.field().outbox().pending) << "the map changes after the beam";
                                   ASSERT_TRUE(s.field().travel.boarding);
                                   EXPECT_EQ(s.field().travel.boarding->warp.destination, "EXP");
                                   // Both fractions are whole numbers over a power of two,
                                   // 1331/1024 and 409/4096, so floats hold them exactly and plain
                                   // equality works.
                                   EXPECT_EQ(s.field().travel.boarding->warp.arrival,
                                             (Vec3{1.2998046875F, 0.099853515625F, -1.0F}));
                                   EXPECT_TRUE(s.field().travel.close_menu);
                                 }},
                      ActionCase{"LeavingTheRealmOutsideAVisitDoesNothing",
                                 {act::LeaveRealm{}},
                                 [](test::SampleField& s, std::size_t) {
                                   // The visit state is 0 here, and leaving must neither queue a
                                   // map change nor mark the state.
                                   EXPECT_FALSE(s.field().outbox().pending);
                                   EXPECT_EQ(s.field().progress().realm_visit, 0);
                                 }},
                      ActionCase{"ResetTalksClearsTheCounters",
                                 {act::Talk{PLACED, 0}, act::ResetTalks{PLACED}},
                                 [](test::SampleField& s, std::size_t) {
                                   // The lookup throws on a missing key, so the character's entry
                                   // must still be there with its counters at their defaults.
                                   EXPECT_EQ(s.explore().talk.talk.counts.at(PLACED), TalkCounts{});
                                 }}),
    [](const auto& row) { return std::string(row.param.name); });

// The added areas, as free exploration tests the hero against them.
TEST(StoryActions, TriggerAreasHoldTheHeroInTheirTurnedBox) {
  using act::Area;
  const float quarter = std::numbers::pi_v<float> / 2.0F;
  // Each area has a number, a centre, half sizes and an angle. Area 5 is 2 long and 0.25 wide each
  // way from its centre; the quarter turn swaps these, so it reaches 2 along z and only 0.25 along
  // x.
  const std::vector<Area> areas{{5, {0.0F, 0.0F, 0.0F}, {2.0F, 0.5F, 0.25F}, quarter},
                                {6, {0.0F, 0.0F, 0.0F}, {4.0F, 0.5F, 4.0F}, 0.0F},
                                {7, {10.0F, 0.0F, 0.0F}, {1.0F, 1.0F, 1.0F}, std::nanf("")}};
  // A point to stand on and the area expected there. An area answers with -1000 minus its number,
  // so 5 gives -1005.
  struct Row {
    glm::vec3 hero;
    std::optional<std::int32_t> area;
  };
  const Row rows[] = {
      {{0.0F, 0.0F, 1.9F}, -1005},  // turned a quarter: long along z
      {{1.9F, 0.0F, 0.0F}, -1006},  // outside the turned box, inside the next
      {{0.0F, 1.4F, 0.0F}, -1005},  // above, within the hero's height
      {{0.0F, 1.6F, 0.0F}, std::nullopt}, {{10.0F, 0.0F, 0.0F}, std::nullopt},  // a box with no angle holds nobody
  };
  // With a height of 1, a box of half height 0.5 reaches up to 1.5: 1.4 is inside and 1.6 is out.
  // The point 1.9 along z lies in areas 5 and 6 alike, and the first in the list wins. Comparisons
  // with a NaN angle are false, so area 7 does not even hold its own centre.
  for (const Row& r : rows) EXPECT_EQ(trigger_area_at(areas, r.hero, 1.0F), r.area) << r.hero.x << "," << r.hero.y;
  // -1000 - 2,147,483,647 does not fit in 32 bits, so the number stops at the lowest value instead
  // of wrapping to a positive one.
  EXPECT_EQ(added_area_number(std::numeric_limits<std::int32_t>::max()), std::numeric_limits<std::int32_t>::min());
}

// The map's AREA records of the sample: entering area 3 pays 10 gold.
test::Files area_records() {
  test::Files mods;
  test::CfgBinWriter w;
  using test::raw_int;
  // The sixth value is the record's kind. The seventh carries the action's code in its upper
  // sixteen bits, and the value after it is the amount, 10.
  w.entry(1, {raw_int(M01), raw_int(0), raw_int(0), raw_int(99), raw_int(0), raw_int(2), raw_int(139U << 16U),
              raw_int(10)});
  mods["data/scenario/triggerM01.bin"] = w.build();
  return mods;
}

TEST(StoryActions, EnteringAnAddedAreaRunsItsRecordsOnce) {
  test::SampleField sample;
  ASSERT_TRUE(sample.start(area_records()));
  Field& field = sample.field();
  // Starts the purse at zero so that the totals below count the runs: 10 is one and 20 is two.
  field.saved().gold = 0;
  // A copy, because the hero is moved away and then brought back to this spot.
  const Vec3 at = field.place().position;
  // The box is centred on the hero, so the very next frame finds the hero inside it. Applying the
  // action alone pays nothing.
  apply_story_actions(field, sample.explore().talk, {act::Area{3, at, {0.5F, 1.0F, 0.5F}, 0.0F}});
  sample.frame();
  EXPECT_EQ(field.saved().gold, 10U);
  sample.frame();
  EXPECT_EQ(field.saved().gold, 10U) << "standing in the area runs nothing more";
  // Area 3 is remembered as the current one, which is what keeps its records from running again on
  // each frame spent inside.
  EXPECT_EQ(field.per_map().current_area, -1003);
  // Out of it and back: the records run again.
  field.place().position = at + Vec3{3.0F, 0.0F, 0.0F};
  // The box is 0.5 wide each way and the hero is 3 away, so this frame forgets the current area.
  // Without it the return would not count as entering.
  sample.frame();
  EXPECT_FALSE(field.per_map().current_area);
  field.outbox().pending.reset();  // an exit the hero may have stepped in
  field.place().position = at;
  sample.frame();
  EXPECT_EQ(field.saved().gold, 20U);
}

TEST(StoryActions, RecastPlacesTheCastAnewBehindTheBlackScreen) {
  test::SampleField sample;
  ASSERT_TRUE(sample.start());
  Field& field = sample.field();
  // Refers to the whole list, not to its first character, so it can still be read after the
  // characters in it have been replaced.
  auto& npcs = field.per_map().cast.npcs;
  ASSERT_FALSE(npcs.empty());
  const Vec3 home = npcs.front().position;
  npcs.front().position = home + Vec3{5.0F, 0.0F, 0.0F};  // where a scene left it
  // Copied before any input, to be compared after frames in which the stick is pushed.
  const Vec3 hero = field.place().position;
  apply_story_actions(field, sample.explore().talk, {act::Recast{}});
  // Fourteen frames of 1/60 s: still black, nothing placed, the hero held.
  for (int k = 0; k < 14; ++k) sample.frame({.movement = {0.0F, 1.0F}});
  EXPECT_NE(npcs.front().position, home);
  EXPECT_EQ(field.place().position, hero) << "the hero waits while the cast is placed";
  // Fourteen frames are 0.233 s and two more make 0.267 s: the cast is placed somewhere between,
  // behind the black screen. The second frame leaves room for rounding in the summed time.
  sample.frame();
  sample.frame();
  EXPECT_EQ(npcs.front().position, home) << "placed anew, as at an arrival";
  // Fifteen more make 31 frames, 0.517 s in all, by which time the recast has ended and its state
  // is gone.
  for (int k = 0; k < 15; ++k) sample.frame();
  EXPECT_FALSE(field.per_map().recast) << "over after twice the fade";
  // The same push that was ignored during the recast moves the hero again, so the hold ends with
  // it.
  sample.frame({.movement = {0.0F, 1.0F}});
  EXPECT_NE(field.place().position, hero);
}

// The realm guide's questions: 0 for a new visit, 2 after one left by escape.
test::Files realm_texts() {
  // Builds on the longer map list, since a yes must find the realm's map.
  test::Files mods = speaking();
  for (const std::string_view lang : {"de", "en", "es", "fr", "it"}) {
    test::CfgBinWriter w;
    // Each entry pairs the number of a question with its text; the number chosen depends on the
    // state of the visit.
    w.entry(103, {test::raw_int(0), test::raw_str(w.string("Partir ?"))});
    w.entry(103, {test::raw_int(2), test::raw_str(w.string("De retour ?"))});
    mods[fmt::format("data/menu/str_mem2.gp2/str_mem2_{}.bin", lang)] = w.build();
  }
  return mods;
}

// Closes the window with `answer`.
void answer_with(test::SampleField& s, std::int32_t answer) {
  // The bound keeps a window that refuses to close from hanging the test. The answer is written
  // before each press because any of them may be the one that closes the window.
  for (int k = 0; k < 60 && s.explore().talk.talk.dialogue; ++k) {
    s.explore().talk.talk.dialogue->answer = answer;
    s.frame({.confirm = true});
  }
  ASSERT_FALSE(s.explore().talk.talk.dialogue);
}

TEST(StoryActions, TheRealmGuideAsksAndAYesStartsAVisit) {
  test::SampleField sample;
  ASSERT_TRUE(sample.start(realm_texts()));
  Field& field = sample.field();
  // A bit left over from before: after the yes the state is the visit bit alone, so starting a
  // visit clears it.
  field.progress().realm_visit = realm::REALM_KEPT;
  apply_story_actions(field, sample.explore().talk, {act::Realm{}});
  ASSERT_NE(page(sample), nullptr);
  EXPECT_EQ(*page(sample), "Partir ?");
  // Answer 0 is the yes. It is taken up in the frame that closes the window, so state and
  // destination can be read right after.
  answer_with(sample, 0);
  EXPECT_EQ(field.progress().realm_visit, realm::REALM_VISIT);
  EXPECT_EQ(destination(sample), "RLM");
  EXPECT_EQ(field.outbox().pending->arrival, realm::REALM_ARRIVAL);
}

TEST(StoryActions, AnyOtherAnswerEndsTheVisit) {
  test::SampleField sample;
  ASSERT_TRUE(sample.start(realm_texts()));
  Field& field = sample.field();
  // The three bits together are the 0x13 seen in the trace. Ending the visit clears the first two
  // and keeps 0x10, which is REALM_KEPT.
  field.progress().realm_visit = realm::REALM_VISIT | realm::REALM_LEFT | realm::REALM_KEPT;
  field.progress().global.insert(realm::VISIT_FLAG);
  sample.explore().talk.trace_story = true;
  ::testing::internal::CaptureStderr();
  // Tracing and capture are both on before this call, since the first line of the trace is printed
  // while the question is being chosen.
  apply_story_actions(field, sample.explore().talk, {act::Realm{}});
  ASSERT_NE(page(sample), nullptr);
  EXPECT_EQ(*page(sample), "De retour ?");
  // The same answer 0 that starts a visit at the first question. Here the question is number 2,
  // and the visit ends with no map change.
  answer_with(sample, 0);
  EXPECT_EQ(field.progress().realm_visit, realm::REALM_KEPT);
  EXPECT_FALSE(field.progress().global.contains(realm::VISIT_FLAG));
  EXPECT_FALSE(field.outbox().pending);
  // Read only after the window has closed, because the second line is printed when the answer is
  // handled.
  const std::string trace = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(trace.find("memory2.stb : état 1 (visite 0x13), texte 2\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("memory2.stb : fin 2 (visite 0x10)\n"), std::string::npos) << trace;
}

TEST(StoryActions, AWipeOutInTheRealmBringsTheFallenBackToTheTemple) {
  test::SampleField sample;
  ASSERT_TRUE(sample.start(speaking()));
  Field& field = sample.field();
  field.progress().realm_visit = realm::REALM_VISIT;
  // In the save a health of 0 means down, while an empty one means full, which is why the checks
  // below expect no value for those brought back.
  field.saved().hp = 0;
  field.saved().party.resize(2);
  field.saved().party[0].hp = 0;
  // Still standing: only the fallen are restored, so this one must keep its 7.
  field.saved().party[1].hp = 7;
  EXPECT_TRUE(leave_realm(field, realm::REALM_LOST));
  // The loss is added to the state and the visit bit stays, so the visit is not over yet at this
  // point.
  EXPECT_EQ(field.progress().realm_visit, realm::REALM_VISIT | realm::REALM_LOST);
  EXPECT_FALSE(field.saved().hp) << "full again";
  EXPECT_FALSE(field.saved().party[0].hp);
  EXPECT_EQ(field.saved().party[1].hp, 7);
  EXPECT_EQ(destination(sample), "TMP");
  EXPECT_EQ(field.outbox().pending->arrival, realm::TEMPLE_ARRIVAL);
}

// At dt = 1/30 the beam sounds at frame 50, hides the hero at 88 and changes
// the map at 168; nothing else of the frame runs meanwhile.
TEST(StoryActions, TheExpressBoardingRunsItsFramesThenChangesMap) {
  test::SampleField sample;
  ASSERT_TRUE(sample.start(speaking()));
  Field& field = sample.field();
  const Vec3 hero = field.place().position;
  apply_story_actions(field, sample.explore().talk, {act::BoardExpress{}});
  // Each keeps the first frame on which its event is seen; the guards in the loop stop later
  // frames from overwriting it.
  std::optional<int> flash, hidden, changed;
  // Two frames more than the change needs, so a late change is reported with its real frame and a
  // missing one does not loop forever.
  for (int frame = 1; frame <= 170 && !changed; ++frame) {
    // The stick is pushed on each frame, which gives the last check its meaning: the hero would
    // have moved if exploration had run.
    const auto sounds = sample.frame({.movement = {0.0F, 1.0F}}, 1.0F / 30.0F);
    // At this frame length 50 frames are about 1.67 s, 88 are 2.93 s and 168 are 5.6 s. Another
    // frame length would give other counts for the same times.
    if (!flash && std::ranges::find(sounds, scene::Sound{scene::sound::Se{162, 2}}) != sounds.end()) flash = frame;
    if (!hidden && !field.travel.hero_visible) hidden = frame;
    if (field.outbox().pending) changed = frame;
  }
  EXPECT_EQ(flash, 50);
  EXPECT_EQ(hidden, 88);
  EXPECT_EQ(changed, 168);
  EXPECT_EQ(field.outbox().pending->destination, "EXP");
  EXPECT_EQ(field.place().position, hero) << "the party stands still in the beam";
}

TEST(StoryActions, RefreshingTheCastKeepsWhereAScenePutACharacter) {
  test::SampleField sample;
  ASSERT_TRUE(sample.start());
  Field& field = sample.field();
  auto& npcs = field.per_map().cast.npcs;
  ASSERT_FALSE(npcs.empty());
  const Vec3 moved = npcs.front().position + Vec3{5.0F, 0.0F, 0.0F};
  npcs.front().position = moved;
  // With false the cast is refreshed in place. The Recast action, by contrast, sends the
  // characters back to where an arrival puts them.
  field.recast(false);
  EXPECT_EQ(npcs.front().position, moved);
}

}  // namespace
}  // namespace lumo::field
