/*
 * Checks the scene logic end to end: trigger and quest-giver tables are parsed into records,
 * conditions are tested against a Context and a Progress, and the operations of a chosen record
 * are run. Progress is the state they share. Running a record changes it directly and returns, in
 * order, the actions left for the caller to carry out. Many tests reuse one Progress over several
 * steps, so a later expectation depends on the calls before it and the steps can't be reordered
 * freely.
 */
#include <gtest/gtest.h>

#include "runtime/assets.hpp"
#include "runtime/scene/givers.hpp"
#include "runtime/scene/progress.hpp"
#include "runtime/scene/triggers.hpp"
#include "support/asset_tree.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/temp_dir.hpp"

namespace lumo::scene {
namespace {

namespace cfg = formats::cfgbin;
using test::raw_float;
using test::raw_int;

cfg::Value I(std::uint32_t v) { return cfg::Int{v}; }
cfg::Value F(float v) { return cfg::Float{v}; }

Op op(std::int32_t code, std::int32_t arg, std::vector<cfg::Value> extra = {}) { return {code, arg, std::move(extra)}; }

// The defaults span stages 1001 to 99099, since a stage is packed as major times 1000 plus minor.
// Kind and map are parameters because some operations act differently by them.
Record record(std::vector<Op> ops, std::int32_t kind = 0, std::int32_t map = 1000) {
  return {map, stage(1, 1), stage(99, 99), kind, std::move(ops)};
}

// The code sits in the high 16 bits and the argument in the low 16, so word(133, 7) is 8716295.
// The argument isn't masked: one above 0xFFFF would spill into the code.
std::uint32_t word(std::uint32_t code, std::uint32_t arg) { return code << 16 | arg; }

// ---- progress -------------------------------------------------------------

TEST(Progress, ThreadsAdvanceAndTravelWithTheMap) {
  Progress p = Progress::make({5, 2, 3, false});
  p.flags.insert(1);
  const std::array<std::int32_t, 5> majors{7, 6, 8, 11, 12};
  // Thread 0 is live at first, so its advance is the one that shows in p.story and clears the
  // flags. The other four are stored in their own threads until a map makes them live.
  for (std::int64_t t = 0; t < 5; ++t) p.advance_thread(t, majors[static_cast<std::size_t>(t)], 1, 1);
  EXPECT_EQ(p.story, (StoryStage{7, 1, 1, false}));
  EXPECT_TRUE(p.flags.empty());
  p.flags.insert(5);
  // Map 4201 belongs to thread 1. Entering it puts flag 5 away with thread 0 and loads thread 1's
  // stage and its empty flags; going back to map 1500 below brings both back.
  p.enter_map(4201);
  EXPECT_EQ(p.live, 1);
  EXPECT_EQ(p.story.major, 6);
  EXPECT_TRUE(p.flags.empty());
  p.advance(6, 2, 1);
  p.enter_map(1500);
  EXPECT_EQ(p.live, 0);
  EXPECT_EQ(p.story.major, 7);
  EXPECT_EQ(p.flags, std::set<std::int32_t>{5});
  EXPECT_EQ(p.threads[1].stage, (std::array<std::int32_t, 3>{6, 2, 1}));
}

TEST(Progress, AdvanceKeepsWhatTheStageKeeps) {
  Progress p = Progress::make({3, 2, 2, false});
  p.flags = {1};
  p.marks = {2};
  p.advance(3, 2, 2);
  // An advance to the same or an earlier stage does nothing: 3,1,9 is behind 3,2,2 although its
  // last part is larger.
  p.advance(3, 1, 9);
  EXPECT_EQ(p.story, (StoryStage{3, 2, 2, false}));
  // What survives depends on which part moves: the third keeps flags and marks, the second clears
  // the flags, and the first clears the marks too.
  p.advance(3, 2, 5);
  EXPECT_EQ(p.flags.size(), 1U);
  EXPECT_EQ(p.marks.size(), 1U);
  p.advance(3, 3, 0);
  EXPECT_TRUE(p.flags.empty());
  EXPECT_EQ(p.marks.size(), 1U);
  p.advance(4, 0, 0);
  EXPECT_TRUE(p.marks.empty());
  // Thread numbers outside 0 to 4 are ignored, so the live story stays at major 4.
  p.advance_thread(5, 9, 9, 9);
  p.advance_thread(-1, 9, 9, 9);
  EXPECT_EQ(p.story.major, 4);
  // A thread not yet started keeps the live one.
  p.enter_map(200);
  EXPECT_EQ(p.live, 0);
}

TEST(Progress, DatesFlagsAndQuests) {
  EXPECT_EQ(month_day(0), (std::pair{1, 1}));
  // Days count from 1 January 1970. Day 10957 is 1 January 2000, and 59 days later is 29 February,
  // which exists because 2000 is divisible by 400. Negative days count back into 1969.
  EXPECT_EQ(month_day(11016), (std::pair{2, 29}));
  EXPECT_EQ(month_day(11017), (std::pair{3, 1}));
  EXPECT_EQ(month_day(-1), (std::pair{12, 31}));
  (void)month_day(INT64_MAX);
  (void)month_day(INT64_MIN);

  Progress p;
  // Flags below 0x400 are looked up as they are, those from 0x400 on at an offset of 1786, so flag
  // 1024 is found at 2810. INT32_MAX checks that an id with no room for the offset answers false.
  p.global = {0x3FF, 0x400 + 1786};
  EXPECT_TRUE(story_flag(p, 0x3FF));
  EXPECT_TRUE(story_flag(p, 0x400));
  EXPECT_FALSE(story_flag(p, INT32_MAX));
  p.global.insert(NO_ROAMERS);
  EXPECT_TRUE(roamers_gone(p, 400));
  EXPECT_TRUE(roamers_gone(p, 409));
  EXPECT_FALSE(roamers_gone(p, 410));
  // The first delivery reports true and a repeat false. Being delivered is kept apart from the
  // quest's state, which stays 0.
  EXPECT_TRUE(p.deliver(3));
  EXPECT_FALSE(p.deliver(3));
  EXPECT_TRUE(p.delivered(3));
  EXPECT_EQ(p.quest_state(3), 0);
  EXPECT_EQ(counter(4), 0U);
  EXPECT_EQ(counter(8), 4U);
  EXPECT_EQ(counter(9), 5U);
  EXPECT_EQ(counter(-7), 3U);
  EXPECT_EQ(thread_for(4200), 1);
  EXPECT_EQ(thread_for(7709), 2);
  EXPECT_EQ(thread_for(219), 3);
  EXPECT_EQ(thread_for(8303), 4);
  EXPECT_EQ(thread_for(8304), 0);
}

// ---- records ---------------------------------------------------------------

TEST(TriggerRecords, WordsAndExtras) {
  // The six leading values are map, from major and minor, to major and minor, and kind, so 2 and 1
  // become 2001. Then come the operation words, each with its extras: 133 takes one and 122 takes
  // three. The last word, 0x80000000, must give code 32768 and not a negative number.
  const std::vector<cfg::Value> v{I(1110),         I(2), I(1), I(2), I(1), I(11),         I(word(133, 7)), I(5),
                                  I(word(122, 0)), F(1), F(2), F(3), F(4), I(0x80000000U)};
  const auto r = parse_record(v);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->map, 1110);
  EXPECT_EQ(r->from, 2001);
  EXPECT_EQ(r->to, 2001);
  EXPECT_EQ(r->kind, 11);
  ASSERT_EQ(r->ops.size(), 3U);
  EXPECT_EQ(r->ops[0], op(133, 7, {I(5)}));
  EXPECT_EQ(r->ops[1].extra.size(), 4U);  // the stray float joins 122
  EXPECT_EQ(r->ops[2].code, 32768);

  // Five values are too few for the header, and a float in place of the kind refuses the record.
  // Below, a float that comes before the first operation has nothing to join and is dropped, while
  // the record is kept.
  EXPECT_FALSE(parse_record(std::vector<cfg::Value>{I(1), I(1), I(1), I(1), I(1)}));
  EXPECT_FALSE(parse_record(std::vector<cfg::Value>{I(1), I(1), I(1), I(1), I(1), F(1)}));
  const auto dropped = parse_record(std::vector<cfg::Value>{I(1), I(1), I(1), I(1), I(1), I(1), F(1), I(word(0, 3))});
  ASSERT_TRUE(dropped);
  EXPECT_EQ(dropped->ops, (std::vector<Op>{op(0, 3)}));
  EXPECT_EQ(extra_count(143), 7U);
  EXPECT_EQ(extra_count(50), 4U);
  EXPECT_EQ(extra_count(999), 0U);
}

TEST(TriggerRecords, AreasReadTheirFile) {
  // An F area shares one file per letter, while an M area has a file for its full name.
  EXPECT_EQ(trigger_file("F12"), "data/scenario/triggerF.bin");
  EXPECT_EQ(trigger_file("M02"), "data/scenario/triggerM02.bin");
  EXPECT_EQ(trigger_file(""), "data/scenario/trigger.bin");

  test::CfgBinWriter w;
  // Of these four entries the first and last load. The second has another tag, and the third stops
  // after five values with a float among them. The last shows that a record without operations is
  // valid.
  w.entry(1, {raw_int(1000), raw_int(1), raw_int(0), raw_int(9), raw_int(0), raw_int(2), raw_int(word(119, 5))});
  w.entry(2, {raw_int(1000), raw_int(1), raw_int(0), raw_int(9), raw_int(0), raw_int(2)});
  w.entry(1, {raw_int(1000), raw_int(1), raw_int(0), raw_int(9), raw_float(0)});
  w.entry(1, {raw_int(1001), raw_int(1), raw_int(0), raw_int(9), raw_int(0), raw_int(3)});
  test::TempDir dir;
  test::write_assets(dir / "assets", test::AssetMode::Folder,
                     {{"data/scenario/triggerF.bin", w.build()}, {"data/scenario/triggerM01.bin", {1, 2, 3}}});
  const auto assets = Assets::open_root(dir / "assets", dir / "mods");
  ASSERT_TRUE(assets) << assets.error().message();
  const Triggers f = Triggers::load(*assets, "F07");
  ASSERT_EQ(f.records.size(), 2U);
  EXPECT_EQ(f.records[1].map, 1001);
  // A file that can't be parsed and, on the next line, a file that isn't there both give an empty
  // table instead of an error.
  EXPECT_TRUE(Triggers::load(*assets, "M01").records.empty());
  EXPECT_TRUE(Triggers::load(*assets, "M02").records.empty());
}

// ---- conditions ------------------------------------------------------------

TEST(TriggerConditions, Sessions) {
  // Rows are session roles in enum order and columns the operation's argument. Argument 2, for
  // example, holds for the first two roles and fails for the third.
  const std::array<std::array<bool, 4>, 3> want{
      {{true, false, true, false}, {false, true, true, false}, {false, true, false, true}}};
  for (std::size_t r = 0; r < 3; ++r)
    for (std::size_t a = 0; a < 4; ++a)
      EXPECT_EQ(session_test(static_cast<std::int64_t>(a), static_cast<SessionRole>(r)), want[r][a]) << r << a;
}

TEST(TriggerConditions, Rows) {
  Progress p;
  Context c;
  c.charms = {30, 40, 50, 60, 130, 10};
  c.worn[0] = {13007, 16000, 17000};
  c.worn[1] = {13001, 12809};
  c.tricks = {5, 0, 0, 0};
  struct Row {
    Op op;
    bool holds;
  };
  // 45 and 46 index the charms: slot 4 holds 130, which passes a demand of 120 and fails 131, and
  // slots 6 and -1 are out of range and fail. 82 looks at worn[0] alone, while 50 also finds the
  // pair 13001 and 12809 on worn[1]. 119 is an action, and as a condition it holds, so it can't
  // block its record.
  const std::vector<Row> rows{
      {op(45, 4), true},
      {op(45, 3), false},
      {op(45, 6), false},
      {op(45, -1), false},
      {op(46, 4, {I(120 << 16)}), true},
      {op(46, 4, {I(131 << 16)}), false},
      {op(82, 13007, {I(0), I(0), I(0), I(0)}), true},
      {op(82, 13001, {I(0), I(0), I(0), I(0)}), false},
      {op(50, 13001, {I(0), I(12809), I(0), I(0)}), true},
      {op(82, 13001, {I(0), I(12809), I(0), I(0)}), false},
      {op(32, 0, {I(5)}), true},
      {op(33, 0, {I(5 << 8)}), true},
      {op(13, 1), true},
      {op(15, 1), true},
      {op(28, 0), false},
      {op(10, 0), true},
      {op(119, 0), true},
      {op(41, 0), false},
      {op(89, 80), true},
      {op(88, 80), false},
      {op(53, 0, {I(0xFFFF), I(0)}), true},
  };
  for (const Row& r : rows) EXPECT_EQ(holds(r.op, c, p), r.holds) << r.op.code << ":" << r.op.arg;
  // Trick 5 is still there but now in the second slot, so 32 fails: the position counts as well as
  // the trick.
  c.tricks = {4, 5, 0, 0};
  EXPECT_FALSE(holds(op(32, 0, {I(5)}), c, p));
}

TEST(TriggerConditions, QuestsAndTallies) {
  Progress p;
  const Context c;
  const auto run = [&](std::vector<Op> ops) { return Triggers::run(record(std::move(ops)), p); };
  run({op(129, 7)});
  EXPECT_TRUE(holds(op(25, 7), c, p));
  EXPECT_TRUE(quest(p, 7, 3));
  run({op(125, 7)});
  EXPECT_TRUE(holds(op(20, 7), c, p));
  EXPECT_TRUE(quest(p, 7, 0));
  run({op(127, 7)});
  EXPECT_TRUE(holds(op(22, 7), c, p));
  // Completing quest 7 leaves the tally at 0 because no count is open yet. 186 opens one, the five
  // completions after it bring it to 5, and 187 ends it, so that 73 no longer holds.
  EXPECT_EQ(p.quest_tally, 0);
  run({op(186, 1)});
  for (std::int32_t q = 20; q < 25; ++q) run({op(127, q)});
  EXPECT_EQ(p.quest_tally, 5);
  EXPECT_TRUE(holds(op(73, 1, {I(5)}), c, p));
  EXPECT_FALSE(holds(op(73, 0, {I(5)}), c, p));
  run({op(187, 0)});
  EXPECT_FALSE(holds(op(73, 1, {I(5)}), c, p));
}

TEST(TriggerConditions, FindPicksTheFirstMatchAndKeepsNewsForQuestions) {
  Progress p = Progress::make({2, 1, 0, false});
  Triggers t;
  // All three records cover stages 1000 to 2001 with both ends included, and the story starts at
  // exactly 2001. Condition 502 asks for quest news, so the first record wins just while there is
  // some.
  t.records = {{1000, 1000, 2001, 0, {op(502, 0), op(119, 1)}},
               {1000, 1000, 2001, 0, {op(119, 2)}},
               {1000, 1000, 2001, 0, {op(119, 3)}}};
  Context c;
  c.map = 1000;
  // Without news the first record fails and its test leaves nothing behind.
  EXPECT_EQ(t.find(0, c, p), &t.records[1]);
  p.quest_news = true;
  // A query sees the news without using it up. The plain find after it clears quest_news, so the
  // order of these two calls matters.
  EXPECT_EQ(t.find(0, c, p, Ask::Query), &t.records[0]);
  EXPECT_TRUE(p.quest_news);
  EXPECT_EQ(t.find(0, c, p), &t.records[0]);
  EXPECT_FALSE(p.quest_news);
  // Stage 2002 lies past the last stage of the records. With the minor put back to 1, the next
  // find fails on the map alone.
  p.story.minor = 2;
  EXPECT_EQ(t.find(0, c, p), nullptr);
  c.map = 1001;
  p.story.minor = 1;
  EXPECT_EQ(t.find(0, c, p), nullptr);
}

// ---- actions ---------------------------------------------------------------

TEST(TriggerActions, HostAndGuest) {
  // One record mixes operations that change Progress with two that return actions. For a guest
  // neither happens: the list is empty and the revive map keeps its starting value.
  const Record r = record({op(110, 0), op(114, 22044), op(208, 4321), op(216, 7), op(231, 1)});
  Progress host;
  const auto out = Triggers::run(r, host);
  EXPECT_TRUE(host.story.night);
  EXPECT_EQ(host.revive_map, 4321);
  EXPECT_EQ(host.express_stop, 7);
  EXPECT_TRUE(host.global.contains(0x796));
  EXPECT_EQ(out, (std::vector<Action>{action::Give{22044, 1}, action::FirstClear{}}));
  Progress guest;
  guest.session = SessionRole::Guest;
  EXPECT_TRUE(Triggers::run(r, guest).empty());
  EXPECT_EQ(guest.revive_map, NEW_GAME_REVIVE_MAP);
  EXPECT_FALSE(guest.story.night);
}

TEST(TriggerActions, ReturnedActionsInOrder) {
  struct Row {
    std::vector<Op> ops;
    std::vector<Action> want;
  };
  // Many extras pack two numbers in a word. In 156 the high half, 22220, is taken and the low
  // half, 22016, is given, whereas 139 reads its whole word as gold. Five operations yield four
  // actions in the third row, so an operation needn't return one. 133, 122 and 123 merge into a
  // single Map, and a NaN coordinate leaves that Map without a place.
  const std::vector<Row> rows{
      {{op(157, 188, {I(22176)})}, {action::Give{22176, 1}}},
      {{op(156, 109, {I(22220U << 16 | 22016U)})}, {action::Take{22220, 1}, action::Give{22016, 1}}},
      {{op(139, 0, {I(1000)}), op(189, 0), op(229, 1), op(141, 1), op(224, 1)},
       {action::Gold{1000}, action::GiveItem{}, action::TakeGiven{}, action::Recast{}}},
      {{op(213, 1, {I(999), I(0)}), op(151, 1), op(203, 2)},
       {action::Restore{false, true, 999, true}, action::Celestial{1}, action::Revive{2}}},
      {{op(180, 14, {I(2309U << 16)}), op(218, 0), op(106, 6), op(232, 2, {I(3U << 16)})},
       {action::DefeatMap{14, 2309}, action::Strip{0}, action::ResetTalks{6}, action::Bubble{2, 3}}},
      {{op(206, 0)}, {action::NoRoamers{}}},
      {{op(164, 0)}, {action::ToShip{}}},
      {{op(133, 2100, {I(5U << 16)}), op(122, 0, {F(1), F(2), F(3)}), op(123, 0, {F(0.5F)})},
       {action::Map{2100, 5, action::Place{{1, 2, 3}, 0.5F}}}},
      {{op(121, 7), op(122, 0, {F(NAN), F(2), F(3)})}, {action::Map{7, std::nullopt, std::nullopt}}},
      {{op(215, 1, {I(3U << 16 | 0), I(4U << 16 | 5)})}, {action::Express{1, {3, 4, 5}}}},
  };
  for (const Row& r : rows) {
    Progress p;
    EXPECT_EQ(Triggers::run(record(r.ops), p), r.want) << r.ops[0].code;
  }
  Progress p;
  Triggers::run(record({op(224, 1)}), p);
  EXPECT_TRUE(p.global.contains(0x798));
  Triggers::run(record({op(162, 0)}), p);
  EXPECT_TRUE(p.global.contains(0x113B));
  Triggers::run(record({op(162, 1), op(206, 0)}), p);
  EXPECT_FALSE(p.global.contains(0x113B));
  EXPECT_TRUE(p.global.contains(NO_ROAMERS));
}

TEST(TriggerActions, QuestJournal) {
  Progress p;
  Triggers::run(record({op(129, 7), op(125, 7), op(144, 7, {I(3U << 16)})}), p);
  ASSERT_EQ(p.quest_log.size(), 1U);
  EXPECT_EQ(p.quest_log[0].progress, 3);
  // The high half of the first extra, 4, selects counter slot 0, and the low half is the amount:
  // 70000 cut to 16 bits is 4464. The second operation adds 100 to it, giving 4564.
  Triggers::run(record({op(188, 7, {I(4U << 16 | (70000U & 0xFFFF)), I(0)}), op(188, 7, {I(4U << 16 | 100), I(1)})}),
                p);
  EXPECT_EQ(p.quest_log[0].counters[0], 4464 + 100);
  Triggers::run(record({op(127, 7)}), p);
  EXPECT_TRUE(p.quest_log.empty());
  EXPECT_EQ(p.quest_state(7), 3);

  Progress full;
  // The journal holds eight quests. Accepting a ninth changes neither the log nor that quest's
  // state, which stays 0.
  for (std::int32_t q = 1; q <= 8; ++q) Triggers::run(record({op(125, q)}), full);
  Triggers::run(record({op(125, 9)}), full);
  EXPECT_EQ(full.quest_log.size(), 8U);
  EXPECT_EQ(full.quest_state(9), 0);
}

TEST(TriggerActions, AbandonTwiceKeepsTheDeliveredBit) {
  Progress p;
  Triggers::run(record({op(125, 3), op(126, 3)}), p);
  // Bits 0 and 2 are set while delivered() is false, so neither of them is the bit it reads.
  // Accepting and abandoning again must end at the same value.
  EXPECT_EQ(p.quests[3], 0b0101);
  Triggers::run(record({op(125, 3), op(126, 3)}), p);
  EXPECT_EQ(p.quests[3], 0b0101);
  EXPECT_FALSE(p.delivered(3));
}

TEST(TriggerActions, ExpressAndRealm) {
  Progress p;
  // With stop 4, operation 221 leads to the sky. With stop 3 it starts an event and resets the
  // stop to 0. During a realm visit it just leaves the realm, and the stop is kept.
  p.express_stop = 4;
  EXPECT_EQ(Triggers::run(record({op(221, 0)}), p), std::vector<Action>{action::ToSky{}});
  p.express_stop = 3;
  EXPECT_EQ(Triggers::run(record({op(221, 0)}), p), std::vector<Action>{action::Event{29509}});
  EXPECT_EQ(p.express_stop, 0);
  p.express_stop = 3;
  p.realm_visit = REALM_VISIT;
  EXPECT_EQ(Triggers::run(record({op(164, 0), op(221, 0)}), p),
            (std::vector<Action>{action::LeaveRealm{}, action::LeaveRealm{}}));
  EXPECT_EQ(p.express_stop, 3);
  // 185 takes the new stop from the record's map, not from its argument: 20034 gives 4 and 20007
  // gives 2.
  Triggers::run(record({op(185, 0)}, 0, 20034), p);
  EXPECT_EQ(p.express_stop, 4);
  Triggers::run(record({op(185, 0)}, 0, 20007), p);
  EXPECT_EQ(p.express_stop, 2);
}

TEST(TriggerActions, CompanionsOnlyAtSceneEnds) {
  Progress p;
  Triggers::run(record({op(205, 4)}, kind::CHARACTER), p);
  EXPECT_FALSE(p.companion);
  Triggers::run(record({op(205, 4)}, kind::EVENT_END), p);
  EXPECT_EQ(p.companion, 4);
  Triggers::run(record({op(204, 0)}, kind::EVENT_END), p);
  EXPECT_FALSE(p.companion);
}

TEST(TriggerActions, Gimmicks) {
  Progress p;
  // The record's map decides whether 169 does anything: on 7101 it switches node 13 off, node 15
  // on and sets flag 839, while on 7100 it touches no node.
  Triggers::run(record({op(169, 0, {I(1U << 16)})}, 0, 7101), p);
  EXPECT_FALSE(p.nodes.at({7101, 13}));
  EXPECT_TRUE(p.nodes.at({7101, 15}));
  EXPECT_TRUE(p.global.contains(839));
  Progress other;
  Triggers::run(record({op(169, 0, {I(1U << 16)})}, 0, 7100), other);
  EXPECT_TRUE(other.nodes.empty());

  // 257 is 0x101 and 256 is 0x100, so the low byte switches the node on or off. Conditions 88 and
  // 89 see opposite results from Progress even with an empty Context.
  Triggers::run(record({op(220, 257)}, 0, 7402), p);
  EXPECT_TRUE(p.nodes.at({7402, 80}));
  EXPECT_TRUE(holds(op(88, 71), {}, p));
  Triggers::run(record({op(220, 256)}, 0, 7402), p);
  EXPECT_FALSE(p.nodes.at({7402, 80}));
  EXPECT_TRUE(holds(op(89, 71), {}, p));

  Progress s;
  s.global.insert(262);
  Triggers::run(record({op(233, 0)}, 0, 5706), s);
  for (const std::int32_t n : {3, 17, 18}) EXPECT_FALSE(s.nodes.at({5706, n}));
  for (const std::int32_t n : {2, 15, 16, 4, 19, 20, 5, 21, 22}) EXPECT_TRUE(s.nodes.at({5706, n}));
  // Three nodes off and nine on make twelve, so the count proves that no other node was touched.
  EXPECT_EQ(s.nodes.size(), 12U);
}

TEST(TriggerActions, StoryMovesComeLast) {
  Progress p = Progress::make({1, 1, 1, false});
  p.threads[1].stage = {1, 0, 0};
  // 214 names thread 1, which isn't live, so its stage changes without moving p.story. Thread 7
  // below doesn't exist and is ignored.
  Triggers::run(record({op(132, 0, {I(2), I(3), I(1)}), op(214, 1, {I(6), I(1), I(1)}), op(104, 9)}), p);
  EXPECT_EQ(p.story, (StoryStage{2, 3, 1, false}));
  EXPECT_TRUE(p.flags.empty());  // flag 9 was set before the move cleared it
  EXPECT_EQ(p.threads[1].stage, (std::array<std::int32_t, 3>{6, 1, 1}));
  Triggers::run(record({op(214, 7, {I(9), I(9), I(9)})}), p);
  EXPECT_EQ(p.story.major, 2);
}

// The trigger table of the example, through the cfgbin reader.
TEST(TriggerActions, MapWithArrivalFromAFile) {
  test::CfgBinWriter w;
  w.entry(1, {raw_int(1000), raw_int(1), raw_int(0), raw_int(9), raw_int(0), raw_int(2), raw_int(word(133, 2100)),
              raw_int(5U << 16), raw_int(word(122, 0)), raw_float(1), raw_float(2), raw_float(3), raw_int(word(123, 0)),
              raw_float(0.5F)});
  const auto table = formats::CfgBin::parse(w.build());
  ASSERT_TRUE(table);
  const Triggers t = Triggers::from_table(*table);
  ASSERT_EQ(t.records.size(), 1U);
  Progress p;
  const std::vector<Action> want{action::Map{2100, 5, action::Place{{1, 2, 3}, 0.5F}}};
  EXPECT_EQ(Triggers::run(t.records[0], p), want);
}

// ---- quest givers ----------------------------------------------------------

TEST(QuestGivers, Offers) {
  test::CfgBinWriter w;
  // A giver needs eleven values before its conditions. The ten-value entry and the one tagged 0x67
  // further down are skipped, which leaves six.
  const auto giver = [&](std::uint32_t q, std::uint32_t map, std::uint32_t from_major, std::uint32_t before,
                         std::uint32_t delivered, std::vector<test::RawValue> ops = {}) {
    std::vector<test::RawValue> v{raw_int(q),         raw_int(map), raw_int(9),      raw_int(from_major),
                                  raw_int(1),         raw_int(0),   raw_int(before), raw_int(0),
                                  raw_int(delivered), raw_int(0),   raw_int(0)};
    v.insert(v.end(), ops.begin(), ops.end());
    w.entry(0x66, v);
  };
  giver(1, 50101, 1, 0xFFFFFFFF, 0);
  giver(2, 50101, 1, 0xFFFFFFFF, 0);
  giver(3, 600, 1, 1, 0);
  giver(4, 600, 1, 0xFFFFFFFF, 1);
  giver(5, 700, 1, 0xFFFFFFFF, 0, {raw_int(word(0, 77))});
  giver(6, 800, 5, 0xFFFFFFFF, 0);
  w.entry(0x66, {raw_int(9), raw_int(600), raw_int(9), raw_int(1), raw_int(1), raw_int(0), raw_int(0), raw_int(0),
                 raw_int(0), raw_int(0)});
  w.entry(0x67, {raw_int(9), raw_int(600), raw_int(9), raw_int(1), raw_int(1), raw_int(0), raw_int(0), raw_int(0),
                 raw_int(0), raw_int(0), raw_int(0)});
  const auto table = formats::CfgBin::parse(w.build());
  ASSERT_TRUE(table);
  const Givers g = Givers::from_table(*table);
  ASSERT_EQ(g.givers.size(), 6U);
  EXPECT_EQ(g.givers[0].before, -1);

  Progress p = Progress::make({4, 9, 0, false});
  Context c;
  c.character = 9;
  // Map 50302 also finds the givers listed for 50101, so the match is looser than equality. Once
  // quest 1 stands at state 2, the next offer reaches quest 2.
  c.map = 50302;
  g.offer(c, p);
  EXPECT_EQ(p.quest_state(1), 1);
  p.set_quest_state(1, 2);
  g.offer(c, p);
  EXPECT_EQ(p.quest_state(2), 1);

  c.map = 600;  // prerequisite only taken; delivered-only not delivered
  g.offer(c, p);
  EXPECT_EQ(p.quest_state(3), 0);
  EXPECT_TRUE(p.quests.contains(3)) << "a giver not acceptable makes its quest's entry, at state 0";
  EXPECT_EQ(p.quest_state(4), 0);
  EXPECT_FALSE(p.quests.contains(4)) << "a delivered-only giver is passed";
  p.deliver(4);
  g.offer(c, p);
  EXPECT_EQ(p.quest_state(4), 1);

  c.map = 700;
  p.global.insert(77);
  g.offer(c, p);
  EXPECT_EQ(p.quest_state(5), 1);
  p.global.erase(77);
  // Quest 5 was on offer at state 1. With flag 77 gone, offer takes it back to state 0 but must
  // keep the higher bits, so 0b1101 becomes 0b1100.
  p.quests[5] |= 0b1100;
  g.offer(c, p);
  EXPECT_EQ(p.quests[5], 0b1100);

  c.map = 800;
  g.offer(c, p);
  EXPECT_EQ(p.quest_state(6), 0);
  p.story = {5, 1, 0, false};
  g.offer(c, p);
  EXPECT_EQ(p.quest_state(6), 1);
}

}  // namespace
}  // namespace lumo::scene
