/*
 * Checks quest scripts and the host behind their engine functions, from single calls up to a whole
 * run after a battle. The first tests call host functions by number through HostFixture and read
 * the shared record list, the journal entries and the news they change. Later ones assemble small
 * scripts, load them through a QuestBook and run the followed quests, so that changed bits,
 * messages and news come back in one result. A host borrows the fixture's log, so a test that
 * replaces the log must drop the host before its next call. The last test does the same with the
 * script in the sample assets.
 */
#include "runtime/battle/state/quests.hpp"

#include <climits>
#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "formats/cfgbin.hpp"
#include "support/sample_assets.hpp"
#include "support/sb2_writer.hpp"
#include "support/table_store.hpp"
#include "support/temp_dir.hpp"

namespace lumo::battle {
namespace {

namespace sb2 = formats::sb2;
using sb2::Value;
using test::Sb2Writer;

// Passed as the last argument where a function gives a result: the host writes through this
// reference into local slot 0, which call() then reads back.
constexpr Value slot = Value::Ref(sb2::SCOPE_LOCAL, 0);
const sb2::Script no_script{};

// One quest's host over a small book, called directly.
struct HostFixture {
  QuestBook book;
  std::vector<Defeat> log;
  // Place n holds n + 1, so a read that is off by one place shows: tally 3 must give 4.
  std::array<std::uint8_t, 10> tallies{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  std::uint16_t turns = 3;
  // Quest 7 is the only one in this journal and also the quest the host is built for; calls naming
  // quest 8 test an absent entry.
  std::vector<QuestEntry> entries{{7, 0, QUEST_TRACKED, {}}};
  QuestNews news;
  std::vector<std::uint32_t> bounds;
  // Gives the largest value the bound allows, so a result shows which bound was asked for: "up to
  // 5" must ask for 6, and "up to INT_MAX" for 2^31, which fits only because bounds are unsigned.
  // The lambda holds this fixture's address, so a copied fixture would still record into the first
  // one.
  QuestDraw draw = [this](std::uint32_t bound) {
    bounds.push_back(bound);
    return bound - 1;
  };
  std::vector<Value> locals = std::vector<Value>(2, Value::Int(-99));
  sb2::Variables scene, game;
  // Empty until h() is first called, which lets a test fill the book, log and entries beforehand.
  // After that the same host is kept, with its list, message and values, until reset() makes the
  // next h() build a new one.
  std::optional<QuestHost> host;

  HostFixture() { book.map = 2204; }
  QuestHost& h() {
    if (!host) host.emplace(book, log, tallies, turns, entries, news, draw, 7, nullptr);
    return *host;
  }
  // Calls an engine function and gives what it stored into local slot 0.
  std::int32_t call(std::int32_t function, std::vector<Value> args) {
    // The marker -99 tells "stored nothing" from "stored 0": a detail read outside a grotto must
    // leave -99, while the floor must give 0.
    locals[0] = Value::Int(-99);
    sb2::Vars vars{locals, scene, game};
    h().invoke(no_script, function, args, vars);
    return locals[0].int_value();
  }
};

// In these tests killer 0 is the hero, 1 a companion and 9 a foe.
Defeat felled(std::uint16_t killer, std::uint16_t action, std::uint16_t turn, std::uint16_t species = 12) {
  Defeat d;
  d.killer = killer;
  d.action = action;
  d.turn = turn;
  d.species = species;
  return d;
}

TEST(QuestHost, EngineFunctionsStoreTheirResults) {
  // The setup runs first and may itself call the host, as the rows on pushed flags and items do;
  // only the result of the row's own function is compared.
  struct Row {
    const char* name;
    std::function<void(HostFixture&)> setup;
    std::int32_t function;
    std::vector<Value> args;
    std::int32_t stored;
  };
  const auto none = [](HostFixture&) {};
  // Map 2204 gives 22 in hundreds, and 1106 gives 6, since 55 × 20 is 1100. Bounds of zero or less
  // give 0.
  const std::vector<Row> rows = {
      {"map in hundreds", none, 21, {Value::Int(1), slot}, 22},
      {"map", none, 21, {Value::Int(0), slot}, 2204},
      {"map mod 20 outside a grotto", [](HostFixture& f) { f.book.map = 1106; }, 29, {slot}, 6},
      {"grotto floor", [](HostFixture& f) { f.book.grotto = QuestGrotto{1, 9, 1, 2, 3, 4}; }, 29, {slot}, 9},
      {"grotto detail1", [](HostFixture& f) { f.book.grotto = QuestGrotto{1, 9, 1, 2, 3, 4}; }, 47, {slot}, 1},
      {"detail outside a grotto keeps the variable", none, 36, {slot}, -99},
      {"floor outside a grotto is 0", none, 42, {slot}, 0},
      {"draw with bound 0", none, 19, {Value::Int(0), slot}, 0},
      {"draw with a negative bound", none, 19, {Value::Int(-3), slot}, 0},
      {"draw up to 5", none, 19, {Value::Int(5), slot}, 5},
      {"draw up to INT_MAX", none, 19, {Value::Int(INT_MAX), slot}, INT_MAX},
      {"a pushed flag wins over the book",
       [](HostFixture& f) {
         // Book and news disagree on purpose: global flag 2816 is set in the book, then the script
         // pushes 1030, the same flag, as cleared. The read must give the pushed 0.
         f.book.flags.insert(2816);
         f.call(22, {Value::Int(1030), Value::Int(0)});
       },
       23,
       {Value::Int(1030), slot},
       0},
      {"flag 1030 is global flag 2816",
       [](HostFixture& f) { f.book.flags.insert(2816); },
       23,
       {Value::Int(1030), slot},
       1},
      {"a flag past i32 is never set",
       [](HostFixture& f) { f.book.flags.insert(INT_MIN); },
       23,
       {Value::Int(INT_MAX), slot},
       0},
      {"tally 3", none, 41, {Value::Int(3), slot}, 4},
      {"tally out of range", none, 41, {Value::Int(10), slot}, 0},
      {"whole log length", [](HostFixture& f) { f.log.assign(3, felled(0, 1, 0)); }, 18, {Value::Int(0), slot}, 3},
      {"owned plus pushed items, saturated",
       [](HostFixture& f) {
         // 4,294,967,280 owned plus 100 pushed would wrap to 84 in 32 bits; the sum must instead
         // stop at INT_MAX, the largest value a script integer holds.
         f.book.owned[5] = 0xFFFFFFF0U;
         f.call(38, {Value::Int(5), Value::Int(100)});
       },
       40,
       {Value::Int(5), slot},
       INT_MAX},
      {"counter 3 read", [](HostFixture& f) { f.entries[0].counters[3] = 12; }, 14, {Value::Int(7), slot}, 12},
      {"counter 4 read",
       [](HostFixture& f) { f.entries[0].counters[4] = 8; },
       17,
       {Value::Int(7), Value::Int(1), slot},
       8},
      {"a negative counter number reads nothing",
       [](HostFixture& f) { f.entries[0].counters[3] = 8; },
       17,
       {Value::Int(7), Value::Int(-1), slot},
       -99},
      {"in a grotto", [](HostFixture& f) { f.book.grotto = QuestGrotto{}; }, 35, {slot}, 1},
  };
  for (const Row& r : rows) {
    // Each row gets a new fixture, so flags, news and counters from one row cannot reach the next.
    HostFixture f;
    r.setup(f);
    EXPECT_EQ(f.call(r.function, r.args), r.stored) << r.name;
  }
}

TEST(QuestHost, CountersBitsAndNews) {
  HostFixture f;
  // Function 13 adds the length of the list to counter 3. With four records 65530 becomes 65534,
  // which is allowed; with five it would reach 65535, and then the whole addition is dropped
  // rather than cut down.
  f.entries[0].counters[3] = 65530;
  f.log.assign(4, felled(0, 1, 0));
  f.call(1, {Value::Int(0), Value::Int(12)});  // gather every record of species 12
  ASSERT_EQ(f.h().list.size(), 4U);
  f.call(13, {Value::Int(7)});
  EXPECT_EQ(f.entries[0].counters[3], 65534);
  f.h().list.push_back(felled(0, 1, 0));
  f.entries[0].counters[3] = 65530;
  f.call(13, {Value::Int(7)});
  EXPECT_EQ(f.entries[0].counters[3], 65530);   // 65,535 would pass the counter's bound
  f.call(16, {Value::Int(7), Value::Int(-1)});  // names no counter
  // The number n names counters[3 + n]: 2 reaches the last of the six, and 3 would fall past the
  // end, so it must change nothing.
  f.call(16, {Value::Int(7), Value::Int(3)});
  EXPECT_EQ(f.entries[0].counters, (std::array<std::uint16_t, 6>{0, 0, 0, 65530, 0, 0}));
  f.call(16, {Value::Int(7), Value::Int(2)});
  EXPECT_EQ(f.entries[0].counters[5], 5);
  // Unlike the additions above, this one clamps: 70000 becomes 65535.
  f.call(37, {Value::Int(7), Value::Int(70000)});
  EXPECT_EQ(f.entries[0].counters[3], 65535);
  f.call(15, {Value::Int(7)});
  EXPECT_EQ(f.entries[0].bits, QUEST_TRACKED | QUEST_MET_HERE);
  f.call(15, {Value::Int(8)});  // not in the journal: nothing

  // Without arguments function 22 pushes flag 0 as set; a float 0.0 counts as false. For items, a
  // count of 0 and a string count push nothing, and 2.5 is cut to 2, so one entry remains of the
  // three calls.
  f.call(22, {});
  f.call(22, {Value::Int(1030), Value::Float(0.0F)});
  f.call(38, {Value::Int(9), Value::Int(0)});
  f.call(39, {Value::Int(9), Value::Float(2.5F)});
  f.call(38, {Value::Int(9), Value::Str(0)});
  f.call(45, {Value::Int(77)});
  EXPECT_EQ(f.news.flags, (std::vector<std::pair<std::int32_t, bool>>{{0, true}, {1030, false}}));
  EXPECT_EQ(f.news.items, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{9, 2}}));
  EXPECT_EQ(f.news.events, std::vector<std::int32_t>{77});

  f.call(43, {Value::Int(120), Value::Int(5)});
  // Place 9 is past the four values and lands in the last one; the call with place -1 leaves the
  // array as it was.
  f.call(34, {Value::Int(9), Value::Int(42)});
  f.call(34, {Value::Int(-1)});
  EXPECT_EQ(f.h().subject, 120);
  EXPECT_EQ(f.h().message, 5);
  EXPECT_EQ(f.h().values, (std::array<std::int32_t, 4>{0, 0, 0, 42}));
  f.call(43, {});
  EXPECT_EQ(f.h().subject, 0);
  EXPECT_EQ(f.h().message, 0);
}

TEST(QuestHost, Filters) {
  HostFixture f;
  f.log = {felled(0, 5, 0), felled(0, 5, 0), felled(0, 5, 0), felled(1, 5, 0), felled(0, 5, 1, 0), felled(9, 5, 1)};
  // Records 0 and 1 share the value 3 at place 5, but only record 0 also has 12 at place 0. That
  // lets the two-pair filter below be told from the single one.
  f.log[0].gear[5] = 3;
  f.log[0].gear[0] = 12;
  f.log[1].gear[5] = 3;
  f.log[3].blow_bits = 0x10;
  f.log[5].weapon_kind = 4;

  f.call(1, {Value::Int(0)});  // no value: species 0
  EXPECT_EQ(f.h().list.size(), 1U);
  // A first argument of 0 starts again from the whole log: the list held one record before this
  // call and holds five after it.
  f.call(1, {Value::Int(0), Value::Int(12)});
  EXPECT_EQ(f.h().list.size(), 5U);
  f.call(10, {Value::Int(1), Value::Int(0)});  // mask 0 keeps nothing
  EXPECT_TRUE(f.h().list.empty());

  f.call(0, {});
  f.call(11, {Value::Int(0), Value::Int(5), Value::Int(3)});
  // The closing 1 asks for both pairs to match. If either were enough, record 1 would stay as
  // well.
  f.call(11, {Value::Int(1), Value::Int(5), Value::Int(3), Value::Int(0), Value::Int(12), Value::Int(1)});
  ASSERT_EQ(f.h().list.size(), 1U);
  EXPECT_EQ(f.h().list[0], f.log[0]);
  f.call(11, {Value::Int(0), Value::Int(8), Value::Int(0)});  // no place 8
  EXPECT_TRUE(f.h().list.empty());

  // Multi-kill: the hero felled three with action 5 in turn 0, a companion one.
  f.call(31, {Value::Int(1), Value::Int(5), Value::Int(2)});
  // Kills are counted per killer and turn. The hero's single kill in turn 1, the companion's one
  // and the foe's one all stay below 2, so only the three from turn 0 are kept.
  EXPECT_EQ(f.h().list.size(), 3U);
  for (const Defeat& d : f.h().list) EXPECT_EQ(d.killer, 0);
  f.log.assign(16, felled(0, 5, 0));
  f.host.reset();  // the host borrows the log
  f.call(31, {Value::Int(1), Value::Int(5), Value::Int(2)});
  EXPECT_TRUE(f.h().list.empty());  // 16 would pass the bound of 15

  f.log = {felled(0, 5, 0), felled(0, 5, 2), felled(9, 5, 1)};
  // The only record with weapon kind 4 is the foe's, so the weapon filter below must come back
  // empty although the kind matches.
  f.log[2].weapon_kind = 4;
  f.host.reset();
  f.call(12, {Value::Int(0), Value::Int(2)});
  EXPECT_EQ(f.h().list.size(), 2U);
  f.call(12, {Value::Int(0), Value::Int(2), Value::Int(1)});
  EXPECT_EQ(f.h().list.size(), 1U);
  f.call(27, {Value::Int(0), Value::Int(4)});  // a foe's kill does not count
  EXPECT_TRUE(f.h().list.empty());
  f.call(26, {Value::Int(0)});
  EXPECT_EQ(f.h().list.size(), 2U);
  f.log[0].ratio = 0.5F;
  f.call(25, {Value::Int(0), Value::Float(0.25F), Value::Int(1)});
  EXPECT_EQ(f.h().list.size(), 1U);
}

// The summaries are packed words, and each mask bit asks about one packed value. Fields are added
// with |= so that earlier ones stay in place and a test sees several at once. In the buff case 7
// is -1 read as a three-bit signed number.
TEST(QuestHost, StatusPredicates) {
  StatusSummary s;
  s.w0 = 1U << 19;
  s.w3 = 5U << 2;  // state 5: mask bit 2
  EXPECT_TRUE(state_test(s, 1U << 2));
  EXPECT_FALSE(state_test(s, 1U << 0));
  s.w3 |= 6U << 16;  // cause 6: mask bit 14
  EXPECT_TRUE(state_test(s, 1U << 14));
  StatusSummary b;
  b.w0 = 1U << 11;
  b.w2 = 7U << 3;  // f(3) = -1: mask bit 8
  EXPECT_TRUE(buff_test(b, 1U << 8));
  EXPECT_FALSE(buff_test(b, 1U << 6));
  b.w0 |= 1U << 23;
  b.w3 = 2U << 24;
  EXPECT_TRUE(buff_test(b, 1U << 28));
}

// A music tag is cut from the text and its number gives 49 + n: 7 becomes 56, +3 becomes 52. A tag
// with no number, or one too large, is cut but adds nothing; a tag left open at the end of the
// text still counts.
TEST(QuestHost, MusicTagsOfAPage) {
  using Result = std::pair<std::string, std::vector<std::uint32_t>>;
  EXPECT_EQ(quest_message("Bravo !<ME_7>"), (Result{"Bravo !", {56}}));
  EXPECT_EQ(quest_message("a<ME_+3>b<ME_x>c<ME_9"), (Result{"abc", {52, 58}}));
  EXPECT_EQ(quest_message("<ME_18446744073709551615>"), (Result{"", {}}));
  EXPECT_EQ(quest_message("sans musique"), (Result{"sans musique", {}}));
}

// Bounds 0 and 1 can only give 0, yet each call still moves the state on, so the sequence depends
// on the number of calls and not on their bounds. Quest files change at 50: quest 49 is in file 1,
// quest 50 in file 2.
TEST(QuestScripts, DrawAndFiles) {
  XorShiftDraw draw(1);
  EXPECT_EQ(draw(0), 0U);
  EXPECT_NE(draw.state(), 1U);
  const std::uint64_t s = draw.state();
  EXPECT_EQ(draw(1), 0U);
  EXPECT_NE(draw.state(), s);
  EXPECT_EQ(quest_file(49), 1);
  EXPECT_EQ(quest_file(50), 2);
  EXPECT_EQ(quest_file(0), 1);
  EXPECT_TRUE(is_followed({1, 0, 0x10000, {}}));
  EXPECT_FALSE(is_followed({1, 0, 0x18000, {}}));
  EXPECT_EQ(global_flag(1023), 1023);
  EXPECT_EQ(global_flag(1030), 2816);
  EXPECT_FALSE(global_flag(INT_MAX));
}

// File 1: quest 7 sets its bit, a flag and a message; quest 8 would set bit
// 14 but is already met. File 2: quest 50 yields forever, pushing news each pass.
test::TableStore quest_store() {
  // The count given to engine() includes the function number pushed first: 15, 7, engine(2) calls
  // function 15 with the one argument 7.
  Sb2Writer one;
  one.section(7, "q7").section(8, "q8");
  one.function("q7")
      .push_int(15)
      .push_int(7)
      .engine(2)
      .push_int(22)
      .push_int(1030)
      .push_int(0)
      .engine(3)
      .push_int(33)
      .push_int(5)
      .engine(2)
      .push_int(34)
      .push_int(0)
      .push_int(42)
      .engine(3)
      .ret();
  one.function("q8").push_int(15).push_int(8).engine(2).ret();
  Sb2Writer two;
  two.section(50, "q50");
  two.function("q50")
      .label("again")
      .push_int(45)
      .push_int(1)
      .engine(2)
      .push_int(38)
      .push_int(3)
      .push_int(1)
      .engine(3)
      .push_int(45)
      .push_int(2)
      .engine(2)
      .push_int(45)
      .push_int(3)
      .engine(2)
      .push_int(45)
      .push_int(4)
      .engine(2)
      .push_int(45)
      .push_int(5)
      .engine(2)
      .yield()
      .jump("again");
  formats::CfgBin messages;
  const std::string text = "Qu<^e>te 7 !<ME_7>";  // the cartridge writes accents as tags
  messages.entries.push_back({103,
                              {formats::cfgbin::Int{0}, formats::cfgbin::Int{5},
                               formats::cfgbin::Str{std::vector<std::uint8_t>(text.begin(), text.end())}}});
  // This entry must not become a message: the book is expected to hold message 5 alone.
  messages.entries.push_back({104, {formats::cfgbin::Int{0}, formats::cfgbin::Int{6}, formats::cfgbin::Str{}}});
  return test::TableStore({{"data/scenario/quest_btl_1.stb", one.build()},
                           {"data/scenario/quest_btl_2.stb", two.build()},
                           {"data/scenario/btl_qmes.gp2/btl_qmes_fr.bin", messages.to_bytes().value()}});
}

TEST(QuestScripts, FollowedQuestsRunOnceInJournalOrder) {
  // The language has to be set before loading, since the store holds only the French message file.
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  const test::TableStore store = quest_store();
  QuestBook book;
  book.entries = {{7, 0, QUEST_TRACKED, {}},
                  {8, 0, QUEST_TRACKED | QUEST_MET, {}},
                  {50, 0, QUEST_TRACKED, {}},
                  {9, 0, QUEST_TRACKED, {}}};
  book.load_scripts(store.assets());
  EXPECT_EQ(book.scripts.size(), 2U);  // quests 7 and 9 share file 1
  ASSERT_EQ(book.messages.size(), 1U);
  // Loading turns the accent tag into its letter but keeps the music tag, which quest_message()
  // takes out later.
  EXPECT_EQ(book.messages.at(5), "Quête 7 !<ME_7>");

  std::FILE* report = std::tmpfile();
  XorShiftDraw draw(99);
  // The draw is passed by reference so that the state checked at the end is the one the scripts
  // used; a copy would leave 99 here whatever was drawn.
  const QuestResults r = run_quest_scripts(book, {}, {}, 1, std::ref(draw), report);
  // The script's call sets only QUEST_MET_HERE, as the host test shows; QUEST_MET is added by the
  // run. The changes land in the result's own entries.
  EXPECT_EQ(r.news.entries[0].bits, QUEST_TRACKED | QUEST_MET_HERE | QUEST_MET);
  EXPECT_EQ(r.news.entries[1].bits, QUEST_TRACKED | QUEST_MET);  // not run
  EXPECT_EQ(r.news.entries[3], book.entries[3]);                 // no section 9
  ASSERT_EQ(r.messages.size(), 1U);
  EXPECT_EQ(r.messages[0], (QuestMessage{7, 5, std::nullopt, {42, 0, 0, 0, 0, 0, 0, 0}}));
  EXPECT_EQ(r.news.flags, (std::vector<std::pair<std::int32_t, bool>>{{1030, false}}));
  // Quest 50 ran 64 passes: 64 items and 5 × 64 events, capped.
  EXPECT_EQ(r.news.items.size(), 64U);
  // Events reach their bound while all 64 items are kept, so the items do not use up the events'
  // room.
  EXPECT_EQ(r.news.events.size(), QUEST_NEWS_MAX);
  std::fflush(report);
  std::rewind(report);
  char line[256] = {};
  ASSERT_NE(std::fgets(line, sizeof line, report), nullptr);
  EXPECT_EQ(std::string(line).rfind("combat : quête 50 : ", 0), 0U);
  EXPECT_EQ(std::fgets(line, sizeof line, report), nullptr);  // one line only
  std::fclose(report);
  EXPECT_EQ(draw.state(), 99U);  // nothing drew
}

TEST(QuestScripts, AnEndlessScriptStopsAfterItsPasses) {
  Sb2Writer w;
  w.section(3, "busy");
  // There is no yield here, so the script never hands control back by itself; the run must end it.
  // The null report must be accepted too.
  w.function("busy").label("again").push_int(45).push_int(1).engine(2).jump("again");
  const test::TableStore store({{"data/scenario/quest_btl_1.stb", w.build()}});
  QuestBook book;
  book.entries = {{3, 0, QUEST_TRACKED, {}}};
  book.load_scripts(store.assets());
  const QuestResults r = run_quest_scripts(
      book, {}, {}, 1, [](std::uint32_t) { return 0U; }, nullptr);
  EXPECT_EQ(r.news.events.size(), QUEST_NEWS_MAX);
}

TEST(QuestScripts, TheVictoryStepDrawsOnlyWithAFollowedQuest) {
  Sb2Writer w;
  w.section(7, "q7");
  w.function("q7", 1).push_int(19).push_int(9).push_ref(sb2::SCOPE_LOCAL, 0).engine(3).ret();
  QuestBook book;
  // The script is put in by hand under its file number, 1 for quest 7, so no store is needed.
  book.scripts[1] = std::make_shared<const sb2::Script>(sb2::Script::parse(w.build()).value());
  book.entries = {{7, 0, QUEST_TRACKED | QUEST_MET, {}}};
  std::uint64_t rng = 1234;
  // Neither a missing book nor a quest already met may move the battle's random state; otherwise
  // merely having a journal would change later draws.
  EXPECT_FALSE(victory_quests(nullptr, {}, {}, 1, rng, nullptr));
  EXPECT_FALSE(victory_quests(&book, {}, {}, 1, rng, nullptr));
  EXPECT_EQ(rng, 1234U);
  book.entries[0].bits = QUEST_TRACKED;
  EXPECT_TRUE(victory_quests(&book, {}, {}, 1, rng, nullptr));
  XorShiftDraw once(1234);
  // The script asks for a value up to 9, which is a draw with bound 10. Repeating that single draw
  // from the same seed must give the state written back to rng.
  once(10);
  EXPECT_EQ(rng, once.state());  // one draw, written back
}

TEST(QuestScripts, NoFollowedQuestLoadsNothing) {
  // The store is empty: loading must leave the book empty when no quest is followed, and the item
  // nouns must come back empty when their table is absent.
  const test::TableStore store({});
  QuestBook book;
  book.entries = {{7, 0, QUEST_TRACKED | QUEST_MET, {}}};
  EXPECT_FALSE(has_followed(book));
  book.load_scripts(store.assets());
  EXPECT_TRUE(book.scripts.empty());
  EXPECT_TRUE(book.messages.empty());
  EXPECT_TRUE(quest_item_nouns(store.assets()).empty());
}

TEST(QuestScripts, TheSampleCartridgeCarriesAQuestScript) {
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  test::TempDir dir;
  const auto assets = test::extract_sample(dir.path());
  ASSERT_TRUE(assets) << assets.error().to_string();
  QuestBook book;
  book.entries = {{7, 0, QUEST_TRACKED, {}}};
  book.load_scripts(*assets);
  EXPECT_EQ(book.messages.at(5), "<VAL_1> vaincus !<ME_2>");
  std::uint64_t rng = 77;
  XorShiftDraw draw(rng);
  const std::vector<Defeat> log(2);
  const QuestResults r = run_quest_scripts(book, log, {}, 2, std::ref(draw), nullptr);
  EXPECT_EQ(r.news.entries[0].bits, QUEST_TRACKED | QUEST_MET_HERE | QUEST_MET);
  EXPECT_EQ(r.news.events, std::vector<std::int32_t>{3});
  ASSERT_EQ(r.messages.size(), 1U);
  EXPECT_EQ(r.messages[0].values[0], 2);
  // The music number is read from the message the script chose: <ME_2> gives 49 + 2 = 51.
  EXPECT_EQ(quest_message(book.messages.at(r.messages[0].message)).second, std::vector<std::uint32_t>{51});
}

}  // namespace
}  // namespace lumo::battle
