/*
 * Plays turns of a fake battle through run_turn and checks both the report it writes and the
 * battle it leaves. With the check on, a turn is resolved, the battle is put back to its start and
 * the turn is resolved again, so that the two results can be compared. The cases cover a match, a
 * difference, a state that cannot be written whole, a restore that is refused and the check
 * switched off. The resolver is passed in as a callable, which lets a case choose a repeatable
 * turn, a drifting one or one that damages the party.
 */
#include "runtime/battle/state/replay.hpp"

#include <cstdio>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "support/fake_battle.hpp"

namespace lumo::battle {
namespace {

using test::FakeBattle;

// A report sink read back as text.
class Sink {
 public:
  Sink() : file_(std::tmpfile()) {}
  ~Sink() { std::fclose(file_); }
  // The destructor closes the file, so a copy holding the same pointer would close it a second
  // time.
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;
  std::FILE* file() { return file_; }
  // Reads from the start of the file, so a second call gives the whole report again. The flush and
  // rewind also matter to C streams: a read may not directly follow a write on the same stream.
  std::string text() {
    std::fflush(file_);
    std::rewind(file_);
    std::string out;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, file_)) out.append(buffer, n);
    return out;
  }

 private:
  std::FILE* file_;
};

std::vector<Order> attack(std::uint64_t foe) { return {Order{std::in_place_index<order::ATTACK>, foe}}; }

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(BattleReplay, ADeterministicBattlePassesEveryTurn) {
  FakeBattle checked = FakeBattle::make(1, {12, 40});
  FakeBattle plain = FakeBattle::make(1, {12, 40});
  Sink sink;
  // Both battles get the same orders, aimed at foe 0 and foe 1 in turn, and differ only in the
  // check flag.
  for (std::uint64_t t = 0; t < 20; ++t) {
    run_turn(
        checked.core, checked, checked, [&](const auto& o) { checked.deterministic_turn(o); }, attack(t % 2), true,
        sink.file());
    run_turn(
        plain.core, plain, plain, [&](const auto& o) { plain.deterministic_turn(o); }, attack(t % 2), false,
        sink.file());
  }
  const std::string report = sink.text();
  // The two battles share one sink, so exactly 20 matches for 40 calls means that the unchecked
  // battle reports none.
  EXPECT_EQ(count(report, "rejoué à l'identique (3 lignes, empreinte "), 20U) << report;
  EXPECT_NE(report.find("combat (essai) : tour 20 rejoué à l'identique"), std::string::npos);
  // "empreinte " is 10 bytes long, so this is the offset of the first digit. A 64-bit hash takes
  // 16 hex digits, zeros in front included, which puts the closing bracket at print + 16.
  const std::size_t print = report.find("empreinte ") + 10;
  EXPECT_EQ(report.substr(print + 16, 2), ")\n");
  EXPECT_EQ(report.substr(print, 16).find_first_not_of("0123456789abcdef"), std::string::npos);
  // The checked battle plays exactly what the plain one played.
  EXPECT_EQ(checked.core, plain.core);
  // These records live outside the core. If the first run's entries stayed beside the second's,
  // the checked battle would hold more than the plain one.
  EXPECT_EQ(checked.tallies, plain.tallies);
  EXPECT_EQ(checked.music, plain.music);
  EXPECT_EQ(checked.marks, plain.marks);
  EXPECT_EQ(checked.used, plain.used);
  EXPECT_EQ(checked.events.size(), plain.events.size());
  // The count of resolver calls is not rewound with the battle: 20 turns run twice give 40.
  EXPECT_EQ(checked.resolves, 40U);
  EXPECT_EQ(plain.resolves, 20U);
}

TEST(BattleReplay, TurnLinesNamePartyPositions) {
  FakeBattle b = FakeBattle::make(1, {12});
  // The companion stands first here, so the hero is at position 1 and is printed as Mate(1), while
  // foes keep their own index. The event of kind Other gives no line, which leaves four lines for
  // five events.
  b.core.party = {who::mate(0), who::hero()};
  const std::vector<TurnEvent> events{{TurnEvent::Kind::Message, "Bonjour", {}, 0},
                                      {TurnEvent::Kind::Hp, {}, who::hero(), -4},
                                      {TurnEvent::Kind::Mp, {}, who::mate(0), 2},
                                      {TurnEvent::Kind::Hp, {}, who::foe(0), 7},
                                      {TurnEvent::Kind::Other, {}, {}, 0}};
  EXPECT_EQ(turn_lines(b.core, events),
            (std::vector<std::string>{"Bonjour", "PV Mate(1) -4", "PM Mate(0) 2", "PV Foe(0) 7"}));
}

TEST(BattleReplay, AnEmptyTurnGivesNoLines) {
  FakeBattle b = FakeBattle::make(0, {12});
  Sink sink;
  run_turn(
      b.core, b, b, [&](const auto& o) { b.deterministic_turn(o); }, {}, true, sink.file());
  EXPECT_NE(sink.text().find("tour 1 rejoué à l'identique (0 lignes, empreinte "), std::string::npos);
}

TEST(BattleReplay, ADriftingTurnIsReported) {
  FakeBattle b = FakeBattle::make(0, {12});
  Sink sink;
  run_turn(
      b.core, b, b, [&](const auto& o) { b.drifting_turn(o); }, attack(0), true, sink.file());
  const std::string report = sink.text();
  EXPECT_NE(report.find("combat (essai) : tour 1 DIFFÉRENT\n"), std::string::npos) << report;
  // After a difference both end states are printed, numbered by run, then the pairs of lines that
  // differ.
  EXPECT_EQ(count(report, "\n  1 : {\"rng\":"), 1U);
  EXPECT_EQ(count(report, "\n  2 : {\"rng\":"), 1U);
  // The pattern stops at the minus sign because the amount drifts from run to run.
  const std::size_t pair = report.find("\n  « PV Foe(0) -");
  ASSERT_NE(pair, std::string::npos) << report;
  EXPECT_NE(report.find(" » / « PV Foe(0) -", pair), std::string::npos);
  EXPECT_EQ(count(report, "« "), 2U);  // only the line that differs
  // The battle goes on from the second run, with its events only.
  EXPECT_EQ(b.events.size(), 4U);
  EXPECT_EQ(b.core.turn, 1U);
}

// A state that does not write whole (a number that is not finite, which its
// text would hold as null) is told, and its turn resolved once, unchecked.
TEST(BattleReplay, AStateThatDoesNotWriteWholeSkipsTheCheck) {
  FakeBattle b = FakeBattle::make(0, {12});
  b.core.hero.gear.parry = std::numeric_limits<float>::quiet_NaN();
  Sink sink;
  run_turn(
      b.core, b, b, [&](const auto& o) { b.deterministic_turn(o); }, attack(0), true, sink.file());
  const std::string report = sink.text();
  // Comparing the whole report also proves that no result line follows the error.
  EXPECT_EQ(report, "combat (essai) : état du combat : JSON : nombre non fini (NaN ou infini), 1 fois\n");
  EXPECT_EQ(b.resolves, 1U);
  EXPECT_EQ(b.core.turn, 1U);
  EXPECT_EQ(b.events.size(), 4U);
}

// A resolver that makes the rewound battle unable to take its own state back:
// the first run loses a companion, so the party no longer fits the state.
TEST(BattleReplay, AFailedRestoreKeepsTheFirstRun) {
  FakeBattle b = FakeBattle::make(1, {12});
  Sink sink;
  const auto leave = [&](const std::vector<Order>& o) {
    b.deterministic_turn(o);
    b.core.party.pop_back();
  };
  // The state saved before the turn has one member more than the shortened party, so restoring it
  // is refused and no second run follows.
  run_turn(b.core, b, b, leave, attack(0), true, sink.file());
  EXPECT_EQ(sink.text(), "combat (essai) : état non reposé : Members\n");
  EXPECT_EQ(b.resolves, 1U);
  EXPECT_EQ(b.core.turn, 1U);
  // The first run's records were put back: they match its numbers.
  EXPECT_EQ(b.events.size(), 4U);
  EXPECT_EQ(b.tallies[8], 1U);
  EXPECT_EQ(b.music.size(), 1U);
  EXPECT_EQ(b.used.size(), 1U);
}

TEST(BattleReplay, CheckOffResolvesOnce) {
  FakeBattle b = FakeBattle::make(0, {12});
  // Cleared first so that the environment the tests are started from cannot decide the result.
  unsetenv("LUMO_BATTLE_CHECK");
  EXPECT_FALSE(battle_check_enabled());
  // The check and file arguments are left to their defaults here.
  run_turn(
      b.core, b, b, [&](const auto& o) { b.deterministic_turn(o); }, attack(0));
  EXPECT_EQ(b.resolves, 1U);
  setenv("LUMO_BATTLE_CHECK", "", 1);
  EXPECT_TRUE(battle_check_enabled());
  // The environment belongs to the whole process, so a value left set would reach tests that run
  // later.
  unsetenv("LUMO_BATTLE_CHECK");
}

}  // namespace
}  // namespace lumo::battle
