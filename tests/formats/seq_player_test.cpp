/*
 * These tests assemble short byte-code sequences, play them through a SeqPlayer and compare its
 * state and samples with exact expected values. A test drives the player either through render,
 * which fills stereo pairs and runs the updates that fall due on the way, or through update alone,
 * which steps tracks and voices without output. The results are then read straight from the
 * player's voices, tracks and variables. Much of the arithmetic rests on two starting values: a
 * tempo of 120, which gives one tick every two updates, and variables that hold −1. Tests that
 * count ticks or increments depend on both.
 */
#include "formats/seq_player.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "support/sound_writers.hpp"

namespace lumo::formats {
namespace {

using test::Blob;
using test::SeqAssembler;

// A note definition that reaches full level at its first update and stays
// there until released; pan 64 is the centre.
sbnk::NoteDef note_def(std::uint8_t kind, std::uint16_t wave = 7, std::uint8_t pan = 64, std::uint8_t release = 127) {
  sbnk::NoteDef n;
  n.kind = kind;
  n.wave = wave;
  // With the base key at 60, a note of key 60 plays at its generator's base rate, so the pitch
  // tests can compare steps with plain rate quotients.
  n.key = 60;
  n.attack = 127;
  n.decay = 127;
  n.sustain = 127;
  // The default of 127 falls by 65535 per update, which takes a voice from full level past −92544
  // in two updates. A release of 0 falls by 1 and keeps a released voice around for a long time.
  n.release = release;
  n.pan = pan;
  return n;
}

// Square duty 7 is high over its whole period: every value is +1, the full scale.
std::vector<sbnk::Instrument> flat_square(std::uint8_t pan = 64, std::uint8_t release = 127) {
  // For a square the wave field carries the duty, so the 7 here is a duty, while for a recorded
  // wave (kind 1) the same field is the number looked up in the WaveMap.
  return {sbnk::Single{note_def(2, 7, pan, release)}};
}

SeqPlayer player_of(const Blob& code, std::vector<sbnk::Instrument> instruments = flat_square(), WaveMap waves = {},
                    std::uint32_t rate = OUTPUT_RATE) {
  // The byte code is copied into a vector that the player shares, so callers can pass a temporary.
  // Both zeros fit code that begins at the first byte of its data; the test with a data offset
  // passes 5 in both places.
  return SeqPlayer::create(std::move(instruments), std::move(waves), std::make_shared<const Blob>(code), 0, rate, 127,
                           0);
}

std::vector<float> render(SeqPlayer& player, std::size_t pairs) {
  // The fill of 99 lies far outside the ±1 range of the output, so a value that render did not
  // write stands out in a comparison.
  std::vector<float> out(2 * pairs, 99.0f);
  player.render(out);
  return out;
}

// Counting updates instead of samples lets a test state its timing in ticks and envelope steps,
// whatever the output rate.
void updates(SeqPlayer& player, int n) {
  for (int i = 0; i < n; ++i) player.update();
}

// Full level, full volumes: the gain is 0.5, split by pan q as (63 − q) ÷ 127
// and (q + 64) ÷ 127.
float left_gain(int q) { return static_cast<float>(0.5 * (63 - q) / 127.0); }
// The two gains add up to 0.5 for any q: −64 gives 0.5 and 0, 63 gives 0 and 0.5. At q = 0 they
// are about 0.248 and 0.252, so the centre is not quite symmetric and a test must not expect equal
// sides.
float right_gain(int q) { return static_cast<float>(0.5 * (q + 64) / 127.0); }

TEST(SeqPlayer, FirstPairSoundsWithExactPanGains) {
  struct Case {
    const char* what;
    std::uint8_t note_pan;
    std::optional<std::uint8_t> track_pan;
    // The expected pan is the sum of both pans, each counted from 64, limited to −64..63. Note pan
    // 0 with track pan 0 gives −64 − 64 = −128, limited to −64; track pan 200 first becomes 127
    // and then gives 63.
    int q;
  };
  const Case cases[] = {
      {"centre", 64, std::nullopt, 0},           {"note all left", 0, std::nullopt, -64},
      {"note all right", 127, std::nullopt, 63}, {"track all left", 64, 0, -64},
      {"track all right", 64, 127, 63},          {"track pan above 127 counts as 127", 64, 200, 63},
      {"both left, limited", 0, 0, -64},         {"both right, limited", 127, 127, 63},
  };
  for (const auto& c : cases) {
    SeqAssembler code;
    if (c.track_pan) code.set(0xC0, *c.track_pan);
    // A note of length 0 is held: the track does not release it, so its voice is still there to
    // inspect after the track has ended.
    code.note(60, 127, 0).end();
    SeqPlayer player = player_of(code.build(), flat_square(c.note_pan));
    const auto out = render(player, 1);
    ASSERT_EQ(player.voices.size(), 1u) << c.what;
    EXPECT_FLOAT_EQ(player.voices[0].gain_left, left_gain(c.q)) << c.what;
    EXPECT_FLOAT_EQ(player.voices[0].gain_right, right_gain(c.q)) << c.what;
    EXPECT_FLOAT_EQ(out[0], left_gain(c.q)) << c.what << ": the first pair already sounds";
    EXPECT_FLOAT_EQ(out[1], right_gain(c.q)) << c.what;
  }
}

TEST(SeqPlayer, AReleasedNoteFallsSilentAtItsUpdate) {
  // Updates run at samples ceil(k × 170.497): 0, 171, 341, 512. The note of one
  // tick (two updates at tempo 120) reaches full level at once, is released at
  // the update of sample 341 (level −65535) and ends at the one of sample 512.
  SeqPlayer player = player_of(SeqAssembler().note(60, 127, 1).end().build());
  // 512 pairs cover samples 0 to 511 and stop just short of the update that removes the voice. One
  // more pair would run that update, and the check that the player is not yet finished would fail.
  const auto out = render(player, 512);
  const float full = left_gain(0);
  // Levels count in 1/128 of a tenth of a decibel. −65535 is about −51.2 dB, a factor of about
  // 0.0028, and the next fall of 65535 goes below −92544, which ends the voice.
  const auto released = static_cast<float>(std::pow(10.0, -65535.0 / 128 / 200) * left_gain(0));
  EXPECT_FLOAT_EQ(out[2 * 0], full);
  EXPECT_FLOAT_EQ(out[2 * 340], full);
  EXPECT_FLOAT_EQ(out[2 * 341], released);
  EXPECT_FLOAT_EQ(out[2 * 511], released);
  EXPECT_TRUE(player.tracks[0]->ended);
  EXPECT_FALSE(player.finished()) << "a voice is still releasing after its track ended";

  const auto rest = render(player, 100);
  EXPECT_EQ(rest[0], 0.0f) << "silent from sample 512";
  EXPECT_TRUE(player.voices.empty());
  EXPECT_TRUE(player.finished());
  EXPECT_EQ(rest, std::vector<float>(200, 0.0f)) << "a finished player renders silence";
}

// Output is written in whole left and right pairs, so a buffer of three values takes one pair and
// its last value keeps the fill.
TEST(SeqPlayer, RenderLeavesAnOddLastValue) {
  SeqPlayer player = player_of(SeqAssembler().note(60, 127, 0).end().build());
  std::vector<float> out(3, 99.0f);
  player.render(out);
  EXPECT_NE(out[0], 99.0f);
  EXPECT_EQ(out[2], 99.0f);
}

// The count of variable 0 after `n` updates of `code`, and whether slot 0 ended.
struct Outcome {
  // A variable that no command has written reads −1, so n increments leave n − 1: a loop of 3
  // gives 2, and −1 means that the increment was not reached.
  std::int16_t v0;
  bool ended;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

Outcome run_updates(const Blob& code, int n) {
  SeqPlayer player = player_of(code);
  updates(player, n);
  // The slot of an ended track stays filled, which is why its ended flag can still be read here.
  return {player.variables[0], player.tracks[0]->ended};
}

TEST(SeqPlayer, LoopsCallsAndTheEndOfTracks) {
  struct Case {
    const char* what;
    Blob code;
    int updates;
    Outcome expected;
  };
  // The endless loop needs its rest(1): the rest closes the tick, so at tempo 240 ten updates give
  // ten increments, −1 + 10 = 9. In the nested calls the stack holds three returns, so the call of
  // l4 is passed over: l3 adds 1, the returns unwind, and the first level adds 100, giving 100.
  // The last case takes its jump target from variable 0, which is still −1.
  const Case cases[] = {
      {"a loop of 3", SeqAssembler().loop_start(3).var_op(0xB1, 0, 1).loop_end().end().build(), 1, {2, true}},
      {"a loop of 1", SeqAssembler().loop_start(1).var_op(0xB1, 0, 1).loop_end().end().build(), 1, {0, true}},
      {"a loop of 0 repeats forever",
       SeqAssembler().op(0xE1).i16(240).loop_start(0).var_op(0xB1, 0, 1).rest(1).loop_end().end().build(),
       10,
       {9, false}},
      {"a loop end with an empty stack does nothing",
       SeqAssembler().loop_end().var_op(0xB1, 0, 1).end().build(),
       1,
       {0, true}},
      {"a fourth nested call is skipped",
       SeqAssembler()
           .call("l1")
           .var_op(0xB1, 0, 100)
           .end()
           .label("l1")
           .call("l2")
           .ret()
           .label("l2")
           .call("l3")
           .ret()
           .label("l3")
           .call("l4")
           .var_op(0xB1, 0, 1)
           .ret()
           .label("l4")
           .var_op(0xB1, 0, 1000)
           .ret()
           .build(),
       1,
       {100, true}},
      {"a return with an empty stack ends the track", SeqAssembler().ret().var_op(0xB1, 0, 1).build(), 1, {-1, true}},
      {"0xFF after a false condition goes on",
       SeqAssembler().var_op(0xB8, 0, 5).when().end().var_op(0xB1, 0, 1).end().build(),
       1,
       {0, true}},
      {"an unknown command ends even after a false condition",
       SeqAssembler().var_op(0xB8, 0, 5).when().op(0x85).var_op(0xB1, 0, 1).end().build(),
       1,
       {-1, true}},
      {"a jump",
       SeqAssembler().jump("on").var_op(0xB1, 0, 100).label("on").var_op(0xB1, 0, 1).end().build(),
       1,
       {0, true}},
      {"a negative jump reads fill bytes and ends", SeqAssembler().variable().op(0x94).u8(0).build(), 1, {-1, true}},
  };
  for (const auto& c : cases) EXPECT_EQ(run_updates(c.code, c.updates), c.expected) << c.what;

  // 10,000 commands in a row: 9,999 run, then the track ends in its first tick.
  SeqAssembler runaway;
  for (int i = 0; i < 10000; ++i) runaway.var_op(0xB1, 0, 1);
  // −1 + 9,999 = 9,998 shows that the 10,000th increment had no effect. The rest that would have
  // closed the tick is never reached.
  EXPECT_EQ(run_updates(runaway.rest(1).build(), 1), (Outcome{9998, true}));
}

TEST(SeqPlayer, OffsetsCountFromTheStartOfTheByteCode) {
  // The byte code starts 5 bytes into the data (D = 5): a jump, a call and an
  // opened track land at D + offset. A target missing D would land in the
  // 0xFF bytes before the code and end its track.
  const Blob code = SeqAssembler()
                        .open_track(1, "one")
                        .call("sub")
                        .jump("on")
                        .var_op(0xB1, 0, 100)
                        .label("on")
                        .var_op(0xB1, 0, 1)
                        .end()
                        .label("sub")
                        .var_op(0xB1, 2, 1)
                        .ret()
                        .label("one")
                        .var_op(0xB1, 1, 1)
                        .end()
                        .build();
  Blob data(5, 0xFF);
  data.insert(data.end(), code.begin(), code.end());
  SeqPlayer player =
      SeqPlayer::create(flat_square(), {}, std::make_shared<const Blob>(std::move(data)), 5, OUTPUT_RATE, 127, 5);
  // None of these commands waits, so one update runs the main code, the subroutine and the opened
  // track to their ends. Each variable must go from −1 to 0, exactly one increment; without the
  // jump, variable 0 would end at 100.
  player.update();
  EXPECT_EQ(player.variables[0], 0) << "the jump skips the +100";
  EXPECT_EQ(player.variables[1], 0) << "the opened track runs its own code";
  EXPECT_EQ(player.variables[2], 0) << "the call runs the subroutine and returns";
  EXPECT_TRUE(player.finished());
}

TEST(SeqPlayer, VariableOperationsAndConditions) {
  struct Case {
    const char* what;
    std::int16_t start;
    std::uint8_t op;
    std::int16_t operand;
    std::int16_t expected;
  };
  // Products and quotients are cut to 16 bits: 300 × 300 = 90000, and 90000 − 65536 = 24464;
  // −32768 ÷ −1 = 32768 wraps back to −32768. A negative shift operand shifts right. The two
  // random cases expect exact numbers, which works because each case has a new player and takes
  // its first draw; a different seed or an extra draw before it would change them.
  const Case cases[] = {
      {"set", 0, 0xB0, -7, -7},
      {"add wraps to 16 bits", 32767, 0xB1, 1, -32768},
      {"subtract", 5, 0xB2, 7, -2},
      {"multiply keeps the low 16 bits", 300, 0xB3, 300, 24464},
      {"multiply the extremes", -32768, 0xB3, -32768, 0},
      {"divide toward zero", 7, 0xB4, -2, -3},
      {"divide by zero does nothing", 7, 0xB4, 0, 7},
      {"divide the extreme by -1", -32768, 0xB4, -1, -32768},
      {"shift left modulo 32", 1, 0xB5, 33, 2},
      {"shift right arithmetically", -32768, 0xB5, -3, -4096},
      {"shift right by at most 31", -8, 0xB5, -32768, -1},
      {"random below operand + 1", 0, 0xB6, 100, 46},
      {"negative random of the extreme operand", 0, 0xB6, -32768, -15009},
      {"nothing", 9, 0xB7, 1, 9},
  };
  for (const auto& c : cases) {
    const Blob code = SeqAssembler().var_op(0xB0, 0, c.start).var_op(c.op, 0, c.operand).end().build();
    EXPECT_EQ(run_updates(code, 1).v0, c.expected) << c.what;
  }

  // The variable is the left side of the comparison. With 5 in it, the pairs of operands pin the
  // boundary of each operation: 0xB8 is equal, 0xB9 at least, 0xBA greater, 0xBB at most, 0xBC
  // less and 0xBD not equal.
  struct Condition {
    std::uint8_t op;
    std::int16_t operand;
    bool expected;
  };
  // Variable 0 holds 5.
  const Condition conditions[] = {{0xB8, 5, true}, {0xB8, 4, false}, {0xB9, 5, true}, {0xB9, 6, false},
                                  {0xBA, 4, true}, {0xBA, 5, false}, {0xBB, 5, true}, {0xBB, 4, false},
                                  {0xBC, 6, true}, {0xBC, 5, false}, {0xBD, 4, true}, {0xBD, 5, false}};
  for (const auto& c : conditions) {
    // The conditional prefix guards just the command after it, so variable 1 becomes 1 when the
    // condition holds and otherwise keeps its −1.
    const Blob code =
        SeqAssembler().var_op(0xB0, 0, 5).var_op(c.op, 0, c.operand).when().var_op(0xB0, 1, 1).end().build();
    SeqPlayer player = player_of(code);
    player.update();
    EXPECT_EQ(player.tracks[0]->condition, c.expected) << std::hex << int{c.op} << " " << c.operand;
    EXPECT_EQ(player.variables[1], c.expected ? 1 : -1) << std::hex << int{c.op} << " " << c.operand;
  }
}

// An update is worth tempo ÷ 240 ticks, and fractions carry over. At 480, five updates give 1 + 4
// × 2 = 9 ticks. At the limit of 1023, four updates after the first are worth 4 × 1023 ÷ 240 =
// 17.05 ticks, so five give 18.
TEST(SeqPlayer, TempoSetsTicksPerUpdate) {
  struct Case {
    std::int16_t tempo;
    int updates;
    std::int16_t ticks;
    std::uint16_t stored;
  };
  // The first update runs one tick whatever the tempo; each tick adds 1.
  const Case cases[] = {{240, 5, 5, 240},     {480, 5, 9, 480}, {120, 5, 3, 120}, {0, 5, 1, 0},
                        {0x0500, 2, 5, 1023}, {-5, 5, 18, 1023}};  // read unsigned: 0xFFFB, limited to 1023
  for (const auto& c : cases) {
    const Blob code = SeqAssembler().op(0xE1).i16(c.tempo).loop_start(0).var_op(0xB1, 0, 1).rest(1).loop_end().build();
    SeqPlayer player = player_of(code);
    updates(player, c.updates);
    // Adding 1 cancels the −1 the variable starts from and leaves the number of ticks run.
    EXPECT_EQ(player.variables[0] + 1, c.ticks) << c.tempo;
    EXPECT_EQ(player.tempo, c.stored) << c.tempo;
  }

  // Tempo 0 stops the tracks while the voices go on.
  SeqPlayer held = player_of(SeqAssembler().op(0xE1).i16(0).note(60, 127, 1).end().build());
  // The note lasts one tick, but no second tick comes at tempo 0, so it is never released and its
  // track keeps waiting, while the envelope still moves on to Sustain.
  updates(held, 50);
  ASSERT_EQ(held.voices.size(), 1u);
  EXPECT_EQ(held.voices[0].envelope, EnvelopeState::Sustain);
  EXPECT_FALSE(held.tracks[0]->ended);
}

TEST(SeqPlayer, TracksOpenIntoOtherSlots) {
  // Slot 0 opens slot 3 (which runs in the same tick) and tries to open its own
  // slot (ignored); slot 3 opens slot 1, which runs from the next tick.
  const Blob code = SeqAssembler()
                        .open_track(3, "three")
                        .open_track(0, "never")
                        .var_op(0xB1, 0, 1)
                        .end()
                        .label("three")
                        .open_track(1, "one")
                        .var_op(0xB1, 3, 1)
                        .end()
                        .label("one")
                        .var_op(0xB1, 1, 1)
                        .end()
                        .label("never")
                        .var_op(0xB1, 0, 100)
                        .end()
                        .build();
  SeqPlayer player = player_of(code);
  player.update();
  EXPECT_EQ(player.variables[0], 0);
  EXPECT_EQ(player.variables[3], 0) << "a later slot runs in the same tick";
  EXPECT_EQ(player.variables[1], -1) << "an earlier slot waits for the next tick";
  EXPECT_TRUE(player.tracks[1].has_value());
  // At the starting tempo of 120 the second tick falls on the third update, so it takes two more
  // updates before slot 1 runs.
  updates(player, 2);
  EXPECT_EQ(player.variables[1], 0);
  EXPECT_TRUE(player.finished()) << "every track has ended and no voice sounds";
}

TEST(SeqPlayer, SixteenVoicesAndTheStealingOrder) {
  SeqAssembler code;
  code.op(0xE1).i16(240).set(0xC7, 0);  // a tick per update; notes do not wait
  for (std::uint8_t k = 0; k < 16; ++k) code.note(static_cast<std::uint8_t>(40 + k), 127, 0);
  code.rest(1);
  code.set(0xC6, 63).note(70, 127, 0).rest(1);  // lower priority: dropped
  code.set(0xC6, 64).note(71, 127, 0).rest(1);  // same priority: replaces the oldest
  code.set(0xC6, 0).note(72, 127, 0).rest(1);   // any priority replaces a voice in release
  code.end();
  // Release 0 makes a released voice fall by 1 per update, so the voice put into release below is
  // still present when the next note looks for one to replace.
  SeqPlayer player = player_of(code.build(), flat_square(64, 0));
  const auto keys = [&] {
    std::vector<int> out;
    for (const auto& v : player.voices) out.push_back(v.key);
    return out;
  };
  std::vector<int> expected;
  for (int k = 40; k < 56; ++k) expected.push_back(k);

  player.update();
  EXPECT_EQ(keys(), expected);
  player.update();
  EXPECT_EQ(keys(), expected) << "a note of a lower priority than every voice is dropped";
  // A dropped note takes no serial number, so the counter stays at 16 and the next note that
  // sounds gets 17.
  EXPECT_EQ(player.serial, 16u);
  player.update();
  expected.erase(expected.begin());
  expected.push_back(71);
  EXPECT_EQ(keys(), expected) << "the oldest voice of the lowest priority goes";
  EXPECT_EQ(player.voices.back().serial, 17u);

  // With key 40 gone, index 5 holds key 46. It is neither the oldest nor the newest voice, so a
  // choice by age alone would remove key 41 and fail the check. The state is set by hand to put a
  // single voice in release.
  player.voices[5].envelope = EnvelopeState::Release;  // key 46, released with rate 1
  player.update();
  expected.erase(expected.begin() + 5);
  expected.push_back(72);
  EXPECT_EQ(keys(), expected) << "a voice in release goes first";
}

TEST(SeqPlayer, TiedNotesGoOnInTheirVoice) {
  const Blob code = SeqAssembler().set(0xC8, 1).note(60, 100, 1).note(64, 90, 1).set(0xC8, 0).rest(2).end().build();
  SeqPlayer player = player_of(code);
  player.update();
  ASSERT_EQ(player.voices.size(), 1u);
  // The first note lasts one tick, or two updates, so the third update starts the second note. An
  // unchanged serial of 1 then shows that no new voice was made for it.
  updates(player, 2);
  ASSERT_EQ(player.voices.size(), 1u) << "the second note continues the first voice";
  EXPECT_EQ(player.voices[0].key, 64);
  EXPECT_EQ(player.voices[0].velocity, 90);
  EXPECT_EQ(player.voices[0].serial, 1u);
  // Leaving tie mode releases the track's voices at the next update.
  updates(player, 2);
  EXPECT_EQ(player.voices[0].envelope, EnvelopeState::Release);
}

TEST(SeqPlayer, FadesEndInSilenceAndNeverJumpUp) {
  const Blob held = SeqAssembler().note(60, 127, 0).end().build();
  const float full = left_gain(0);

  SeqPlayer quick = player_of(held);
  quick.update();
  EXPECT_TRUE(quick.fade_out(0));
  // Reaching gain 0 and stopping are two separate updates: this one leaves a silent voice in
  // place, the next removes the voices and sets stopped. The longer fades below end the same way.
  quick.update();
  EXPECT_EQ(quick.voices[0].gain_left, 0.0f) << "a fade of 0 s lasts one update";
  EXPECT_FALSE(quick.finished());
  quick.update();
  EXPECT_TRUE(quick.stopped);
  EXPECT_TRUE(quick.voices.empty());
  EXPECT_TRUE(quick.finished());
  EXPECT_EQ(render(quick, 4), std::vector<float>(8, 0.0f));

  SeqPlayer shortened = player_of(held);
  shortened.update();
  // The extra half period keeps the rounding to float away from a whole number of updates. This
  // fade lasts 100 updates, so 50 of them leave half the gain.
  ASSERT_TRUE(shortened.fade_out(static_cast<float>(100.5 * UPDATE_PERIOD)));
  updates(shortened, 50);
  EXPECT_FLOAT_EQ(shortened.voices[0].gain_left, full * 0.5f);
  // The new fade of 10 updates starts from the 0.5 already reached: the first gives 0.5 × 0.9, the
  // tenth gives 0, and the eleventh stops the player.
  ASSERT_TRUE(shortened.fade_out(static_cast<float>(10.5 * UPDATE_PERIOD)));
  shortened.update();
  EXPECT_FLOAT_EQ(shortened.voices[0].gain_left, full * 0.5f * 0.9f) << "goes on from the level reached";
  updates(shortened, 9);
  EXPECT_EQ(shortened.voices[0].gain_left, 0.0f);
  shortened.update();
  EXPECT_TRUE(shortened.stopped);

  SeqPlayer longer = player_of(held);
  longer.update();
  ASSERT_TRUE(longer.fade_out(static_cast<float>(100.5 * UPDATE_PERIOD)));
  updates(longer, 50);
  // The call is accepted but the running fade keeps its pace: update 51 of 100 gives 0.49. Fifty
  // more bring the count to 101, one past the silent update, so the player has stopped.
  ASSERT_TRUE(longer.fade_out(1000.0f));
  longer.update();
  EXPECT_FLOAT_EQ(longer.voices[0].gain_left, full * 0.49f) << "a longer time does not lengthen the fade";
  updates(longer, 50);
  EXPECT_TRUE(longer.stopped);

  SeqPlayer refused = player_of(held);
  // Times that are not finite are refused and leave the player unfaded. A negative finite time is
  // accepted and, like 0, becomes a fade of one update.
  EXPECT_FALSE(refused.fade_out(std::numeric_limits<float>::quiet_NaN()));
  EXPECT_FALSE(refused.fade_out(std::numeric_limits<float>::infinity()));
  EXPECT_FALSE(refused.fade_out(-std::numeric_limits<float>::infinity()));
  EXPECT_FALSE(refused.fading);
  EXPECT_TRUE(refused.fade_out(-1.0f));
  EXPECT_EQ(refused.fade_total, 1u);

  SeqPlayer stopped = player_of(held);
  render(stopped, 10);
  stopped.stop();
  EXPECT_TRUE(stopped.voices.empty());
  EXPECT_TRUE(stopped.finished());
  EXPECT_EQ(render(stopped, 3), std::vector<float>(6, 0.0f));
}

TEST(SeqPlayer, EnvelopeConversions) {
  struct Case {
    std::uint8_t value;
    std::int32_t attack, fall, sustain;
  };
  // The rows sit on both sides of each change in the curves. The fall values fit 2v + 1 up to 49,
  // which gives 99, and 7680 ÷ (126 − v) rounded down from 50 to 125: at 100, 7680 ÷ 26 = 295. The
  // attack values fit 255 − v up to 108 and then leave that line. Inputs above 127 count as 127.
  const Case cases[] = {
      {0, 255, 1, SILENT_LEVEL}, {1, 254, 3, -92544},    {2, 253, 5, -92288},    {16, 239, 33, -45952},
      {49, 206, 99, -21120},     {50, 205, 101, -20608}, {64, 191, 123, -15232}, {100, 155, 295, -5248},
      {108, 147, 426, -3584},    {109, 143, 451, -3328}, {125, 5, 7680, -256},   {126, 1, 15360, -128},
      {127, 0, 65535, 0},        {128, 0, 65535, 0},     {255, 0, 65535, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(attack_rate(c.value), c.attack) << int{c.value};
    EXPECT_EQ(fall_rate(c.value), c.fall) << int{c.value};
    EXPECT_EQ(sustain_level(c.value), c.sustain) << int{c.value};
  }
}

TEST(SeqPlayer, EnvelopeStates) {
  // Attack 127 is full at the first update; decay 127 reaches sustain 64 at the
  // next; release 127 ends within 2 updates; sustain 0 holds a silent voice.
  sbnk::NoteDef def = note_def(2);
  def.sustain = 64;
  SeqPlayer player = player_of(SeqAssembler().note(60, 127, 2).end().build(), {sbnk::Single{def}});
  player.update();
  EXPECT_EQ(player.voices[0].level, 0);
  EXPECT_EQ(player.voices[0].envelope, EnvelopeState::Decay);
  player.update();
  EXPECT_EQ(player.voices[0].level, -15232);
  EXPECT_EQ(player.voices[0].envelope, EnvelopeState::Sustain);
  updates(player, 3);  // the second tick ends the note: released at the update after
  EXPECT_EQ(player.voices[0].envelope, EnvelopeState::Release);
  // From −15232, falls of 65535 give −80767 and then −146302, which is below −92544, so the voice
  // is removed.
  updates(player, 2);
  EXPECT_TRUE(player.voices.empty());

  def.sustain = 0;
  SeqPlayer silent = player_of(SeqAssembler().note(60, 127, 0).end().build(), {sbnk::Single{def}});
  // Silence alone does not end a voice. It has to be in release, so a held note with sustain 0
  // keeps its voice and keeps the player from finishing.
  updates(silent, 100);
  ASSERT_EQ(silent.voices.size(), 1u);
  EXPECT_EQ(silent.voices[0].level, SILENT_LEVEL);
  EXPECT_FALSE(silent.finished());

  // A slower attack climbs by (rate × −level) >> 8 per update.
  def = note_def(2);
  def.attack = 100;  // rate 155
  SeqPlayer slow = player_of(SeqAssembler().note(60, 127, 0).end().build(), {sbnk::Single{def}});
  slow.update();
  // The voice starts at −92544: 155 × 92544 = 14,344,320, shifted right by 8 is 56032, so the
  // level becomes −56032. The shift comes before the minus sign; shifting the negative product
  // would round to −56033.
  EXPECT_EQ(slow.voices[0].level, -((155 * 92544) >> 8));
}

TEST(SeqPlayer, PitchGivesTheStep) {
  // The loop start of 0 keeps this short wave playing through the 2000 rendered pairs. Without a
  // loop its voice would end and there would be no step left to read.
  auto wave = std::make_shared<const Wave>(Wave{std::vector<std::int16_t>(64, 0), 0, 22050.0});
  const WaveMap waves{{{0, 7}, wave}};
  struct Case {
    const char* what;
    Blob code;
    std::uint8_t kind;
    double step;
  };
  const double square = SQUARE_RATE / OUTPUT_RATE;
  // Pitch counts 64 units per semitone and 768 per octave. A bend of 127 with range 2 is 127 × 2 ×
  // 64 ÷ 128 = 127 units, and −128 with range 12 is −768, an octave down. Transposition is a
  // signed byte, so 0xF4 means −12.
  const Case cases[] = {
      {"a wave at its base key", SeqAssembler().note(60, 127, 0).end().build(), 1, 22050.0 / OUTPUT_RATE},
      {"a square wave at its base key", SeqAssembler().note(60, 127, 0).end().build(), 2, square},
      {"noise at its base key", SeqAssembler().note(60, 127, 0).end().build(), 3, NOISE_RATE / OUTPUT_RATE},
      {"an octave up", SeqAssembler().note(72, 127, 0).end().build(), 2, 2 * square},
      {"transposed down an octave", SeqAssembler().set(0xC3, 0xF4).note(60, 127, 0).end().build(), 2, square / 2},
      {"bend 127, range 2", SeqAssembler().set(0xC4, 127).note(60, 127, 0).end().build(), 2,
       square * std::exp2(127.0 / 768)},
      {"bend -128, range 12", SeqAssembler().set(0xC5, 12).set(0xC4, 0x80).note(60, 127, 0).end().build(), 2,
       square * std::exp2(-768.0 / 768)},
      {"as high as every term goes",
       SeqAssembler()
           .set(0xC3, 127)
           .set(0xC5, 255)
           .set(0xC4, 127)
           .op(0xE3)
           .i16(32767)
           .set(0xCA, 255)
           .set(0xCD, 255)
           .note(127, 127, 0)
           .end()
           .build(),
       2, MAX_STEP},
  };
  for (const auto& c : cases) {
    sbnk::NoteDef def = note_def(c.kind);
    def.key = 60;
    SeqPlayer player = player_of(c.code, {sbnk::Single{def}}, waves);
    const auto out = render(player, 2000);
    ASSERT_EQ(player.voices.size(), 1u) << c.what;
    EXPECT_DOUBLE_EQ(player.voices[0].step, c.step) << c.what;
    for (const float v : out) ASSERT_TRUE(std::isfinite(v) && v >= -1 && v <= 1) << c.what;
  }

  // As low as it goes: the step stays finite and at least 0.
  SeqPlayer low = player_of(
      SeqAssembler().set(0xC3, 0x80).set(0xC5, 255).set(0xC4, 0x80).op(0xE3).i16(-32768).note(0, 127, 0).end().build());
  // Key 0 is 60 semitones below the base, and transposition and bend ask for 128 and 255 more.
  // Together that is 443 semitones, nearly 37 octaves, a factor of about 8e-12, hence the tiny
  // upper bound.
  render(low, 100);
  EXPECT_GE(low.voices[0].step, 0.0);
  EXPECT_LT(low.voices[0].step, 1e-9);
}

TEST(SeqPlayer, SweepAndPortamento) {
  struct Case {
    const char* what;
    Blob code;
    std::int32_t sweep;
    std::int32_t length;
  };
  // Sweeps count in 1/64 semitones and their lengths in updates. In the wrapping case 0x0FFFFFFF ×
  // 240 leaves −240 in 32 signed bits, −240 ÷ 120 = −2, and the length is raised to 1. Portamento
  // without a time takes the length of the note: 10 ticks are 20 updates.
  const Case cases[] = {
      // 48 ticks at tempo 120: 48 × 240 ÷ 120 updates.
      {"sweep over the note", SeqAssembler().op(0xE3).i16(-100).note(60, 127, 48).end().build(), -100, 96},
      {"no sweep", SeqAssembler().note(60, 127, 48).end().build(), 0, 0},
      {"a product that wraps in 32 bits", SeqAssembler().op(0xE3).i16(100).note(60, 127, 0x0FFFFFFF).end().build(), 100,
       1},
      {"a held note sweeps for at least one update", SeqAssembler().op(0xE3).i16(100).note(60, 127, 0).end().build(),
       100, 1},
      // From key 64 to 60: (64 − 60) × 64 = 256; time 255: 255² × 256 >> 11.
      {"portamento with a time", SeqAssembler().set(0xC9, 64).set(0xCF, 255).note(60, 127, 10).end().build(), 256,
       (255 * 255 * 256) >> 11},
      {"portamento without a time", SeqAssembler().set(0xC9, 64).note(60, 127, 10).end().build(), 256, 20},
  };
  for (const auto& c : cases) {
    SeqPlayer player = player_of(c.code);
    player.update();
    ASSERT_EQ(player.voices.size(), 1u) << c.what;
    EXPECT_EQ(player.voices[0].sweep_pitch, c.sweep) << c.what;
    EXPECT_EQ(player.voices[0].sweep_length, c.length) << c.what;
  }

  // The sweep term starts near the sweep and reaches the note's own pitch.
  SeqPlayer sweep = player_of(SeqAssembler().op(0xE3).i16(-768).note(60, 127, 1).end().build());
  sweep.update();
  const double square = SQUARE_RATE / OUTPUT_RATE;
  EXPECT_DOUBLE_EQ(sweep.voices[0].step, square * std::exp2(-1.0 * 1 / 2)) << "length 2: (2 − 1) × −768 ÷ 2";
  sweep.update();
  EXPECT_DOUBLE_EQ(sweep.voices[0].step, square);
}

TEST(SeqPlayer, ModulationMovesOnlyWhenDeep) {
  // No depth is set here, though speed and delay are. Ten updates would be ample to use up the
  // delay of 2 and move the phase, so both zeros show that modulation stands still.
  SeqPlayer still = player_of(SeqAssembler().set(0xCB, 64).op(0xE0).i16(2).note(60, 127, 0).end().build());
  updates(still, 10);
  EXPECT_EQ(still.voices[0].mod_phase, 0);
  EXPECT_EQ(still.voices[0].mod_delay_count, 0);

  // Depth 8, speed 64, delay 2: two updates of delay, then the phase moves by
  // 64 × 64 per update; at phase 0x2000 (a quarter period) the pitch term is
  // (127 × 1 × 8) >> 8 = 3.
  SeqPlayer deep = player_of(SeqAssembler().set(0xCA, 8).set(0xCB, 64).op(0xE0).i16(2).note(60, 127, 0).end().build());
  updates(deep, 2);
  EXPECT_EQ(deep.voices[0].mod_delay_count, 2);
  EXPECT_EQ(deep.voices[0].mod_phase, 0);
  EXPECT_DOUBLE_EQ(deep.voices[0].step, SQUARE_RATE / OUTPUT_RATE);
  updates(deep, 2);
  EXPECT_EQ(deep.voices[0].mod_phase, 0x2000);
  EXPECT_DOUBLE_EQ(deep.voices[0].step, SQUARE_RATE / OUTPUT_RATE * std::exp2(3.0 / 768));
}

TEST(SeqPlayer, Generators) {
  // Left gain 0.5 (all left, full level): the left value is half the generator's.
  const auto values = [](std::vector<std::int16_t> samples, std::optional<std::uint32_t> loop, std::size_t n) {
    // A base rate of half the output rate gives a step of 0.5, so every second output value lies
    // midway between two samples. Full scale is 32768, so 16384 reads back as 0.5.
    auto wave = std::make_shared<const Wave>(Wave{std::move(samples), loop, OUTPUT_RATE / 2.0});
    SeqPlayer player =
        player_of(SeqAssembler().note(60, 127, 0).end().build(), {sbnk::Single{note_def(1, 0, 0)}}, {{{0, 0}, wave}});
    const auto out = render(player, n);
    std::vector<float> left;
    for (std::size_t i = 0; i < n; ++i) left.push_back(out[2 * i] * 2);
    return left;
  };
  // Step 0.5: interpolated halfway; the last sample of a wave that does not
  // loop goes towards 0, then the voice ends.
  EXPECT_EQ(values({0, 16384}, std::nullopt, 6), (std::vector<float>{0, 0.25f, 0.5f, 0.25f, 0, 0}));
  // A looping wave's last sample goes towards the loop start, and plays on.
  EXPECT_EQ(values({0, 16384, -16384}, 1, 8), (std::vector<float>{0, 0.25f, 0.5f, 0, -0.5f, 0, 0.5f, 0}));

  // Noise at an output rate just below its step rate: one shift per sample from 0x7FFF.
  SeqPlayer noise =
      player_of(SeqAssembler().note(60, 127, 0).end().build(), {sbnk::Single{note_def(3, 0, 0)}}, {}, 2093);
  // Three samples make three shifts. The low bit of 0x7FFF is 1, so it shifts to 0x3FFF and is
  // flipped with 0x6000 to 0x5FFF; the same rule gives 0x4FFF and 0x47FF.
  const auto out = render(noise, 3);
  EXPECT_EQ(std::get<NoiseVoice>(noise.voices[0].generator).state, 0x47FF) << "0x7FFF → 0x5FFF → 0x4FFF → 0x47FF";
  EXPECT_GT(out[0], 0.0f);

  // Square duty 3 is a 50 % wave: high for the first half of each period
  // (about four samples a period at this output rate).
  SeqPlayer square =
      player_of(SeqAssembler().note(60, 127, 0).end().build(), {sbnk::Single{note_def(2, 3, 0)}}, {}, 1046);
  const auto sq = render(square, 8);
  std::vector<float> signs;
  for (std::size_t i = 0; i < 8; ++i) signs.push_back(sq[2 * i] > 0 ? 1.0f : -1.0f);
  EXPECT_EQ(signs, (std::vector<float>{1, 1, -1, -1, 1, 1, -1, -1}));
}

// The left values of the next `pairs` output pairs.
std::vector<float> left_of(SeqPlayer& player, std::size_t pairs) {
  const auto out = render(player, pairs);
  std::vector<float> left(pairs);
  for (std::size_t i = 0; i < pairs; ++i) left[i] = out[2 * i];
  return left;
}

// A square wave's frequency: the periods between its first and last rising
// edge over the time between them.
double rising_edge_rate(const std::vector<float>& values, double rate) {
  // Measuring from edge to edge keeps the cut-off periods at both ends out of the result: n edges
  // enclose n − 1 whole periods.
  std::vector<std::size_t> edges;
  for (std::size_t i = 1; i < values.size(); ++i) {
    // Zero counts as low, so a rise that passes through 0 is counted once, at the first positive
    // value.
    if (values[i - 1] <= 0 && values[i] > 0) edges.push_back(i);
  }
  // Without two edges there is no period to measure. The 0 returned here turns into minus infinity
  // in cents, so the comparison fails instead of passing by accident.
  if (edges.size() < 2) return 0;
  return static_cast<double>(edges.size() - 1) / (static_cast<double>(edges.back() - edges.front()) / rate);
}

double cents(double f, double reference) { return 1200 * std::log2(f / reference); }

// The noise register's steps over `pairs` output pairs, replayed from the
// states it goes through (every step changes the state).
std::size_t noise_steps(SeqPlayer& player, std::size_t pairs) {
  // The replay starts from the state of a new NoiseVoice, so the player passed in must not have
  // rendered anything yet.
  std::uint16_t state = NoiseVoice{}.state;
  std::size_t steps = 0;
  // One pair at a time leaves few steps between two readings of the state, so the replay can
  // follow them. A sample without a step leaves the state equal and adds nothing.
  for (std::size_t k = 0; k < pairs; ++k) {
    render(player, 1);
    const std::uint16_t now = std::get<NoiseVoice>(player.voices.at(0).generator).state;
    for (int n = 0; state != now; ++n) {
      if (n > 64) return 0;  // not reachable in a sample: a wrong generator
      const bool out = (state & 1) != 0;
      state = static_cast<std::uint16_t>(state >> 1);
      if (out) state ^= 0x6000;
      ++steps;
    }
  }
  return steps;
}

TEST(SeqPlayer, SquareAndNoiseVoicesPlayAtTheHandheldsPitch) {
  // Base key 60 sounds C4 and key 72 C5; noise steps eight times per period.
  const struct {
    std::uint8_t key;
    double hz;
  } cases[] = {{60, 261.6256}, {72, 523.2511}};
  for (const auto& c : cases) {
    // Duty 7 is left out because it is flat and has no rising edge; it gets its own check at the
    // end.
    for (std::uint8_t duty = 0; duty < 7; ++duty) {
      SeqPlayer player =
          player_of(SeqAssembler().note(c.key, 127, 0).end().build(), {sbnk::Single{note_def(2, duty, 0)}});
      // OUTPUT_RATE pairs are one second of sound, so the noise steps counted the same way below
      // are directly steps per second: 8 × 261.6256 is about 2093 for key 60. The tolerance of one
      // cent here is about 0.15 Hz at that key.
      const double hz = rising_edge_rate(left_of(player, OUTPUT_RATE), OUTPUT_RATE);
      EXPECT_NEAR(cents(hz, c.hz), 0.0, 1.0) << "key " << int{c.key} << ", duty " << int{duty} << ": " << hz << " Hz";
    }
    SeqPlayer noise = player_of(SeqAssembler().note(c.key, 127, 0).end().build(), {sbnk::Single{note_def(3, 0, 0)}});
    EXPECT_NEAR(static_cast<double>(noise_steps(noise, OUTPUT_RATE)), 8 * c.hz, 1.5) << "key " << int{c.key};
  }
  // Duty 7 is high over the whole period.
  SeqPlayer flat = player_of(SeqAssembler().note(60, 127, 0).end().build());
  for (const float v : left_of(flat, 1000)) ASSERT_GT(v, 0.0f);
}

TEST(SeqPlayer, SquareNoiseAndRecordedWavesPeakAlike) {
  // A full-scale recorded wave played at the output rate (no interpolation).
  std::vector<std::int16_t> full(64);
  // At a step of 1 each output value falls on a stored sample, so these alternating extremes keep
  // their full height. Interpolating between them would lower the peak.
  for (std::size_t i = 0; i < full.size(); ++i) full[i] = i % 2 == 0 ? 32767 : -32767;
  const WaveMap waves{{{0, 7}, std::make_shared<const Wave>(Wave{full, 0, static_cast<double>(OUTPUT_RATE)})}};
  const auto peak = [&](std::uint8_t kind, std::uint16_t duty) {
    SeqPlayer player =
        player_of(SeqAssembler().note(60, 100, 0).end().build(), {sbnk::Single{note_def(kind, duty)}}, waves);
    float most = 0;
    for (const float v : left_of(player, 4000)) most = std::max(most, std::abs(v));
    return most;
  };
  const float wave = peak(1, 7);
  // The recorded wave is the divisor in the ratios below, so a silent one has to stop the test
  // here.
  ASSERT_GT(wave, 0.0f);
  for (const auto& [kind, duty] : {std::pair{2, 3}, std::pair{2, 0}, std::pair{3, 0}}) {
    const float psg = peak(static_cast<std::uint8_t>(kind), static_cast<std::uint16_t>(duty));
    // Half a decibel allows a ratio of roughly 0.94 to 1.06 between the peaks.
    EXPECT_NEAR(20 * std::log10(psg / wave), 0.0, 0.5) << "kind " << kind << ", duty " << duty;
  }
}

TEST(SeqPlayer, TheOutputDoesNotDependOnTheBufferSize) {
  // Sixteen busy voices of every kind, with a fade: the same values whatever
  // the size of the buffers they are rendered in.
  const auto kit = test::player_kit();
  const auto code = std::make_shared<const Blob>(test::busy_sequence());
  const auto stream = [&](std::size_t buffer) {
    // Each run gets a new player from the same const kit and code, so the buffer size is the one
    // thing that differs between the streams.
    SeqPlayer player = SeqPlayer::create(kit.instruments, kit.waves, code, 0, OUTPUT_RATE, 127, 0);
    std::vector<float> out;
    std::vector<float> chunk(buffer);
    player.fade_out(2.5f);
    // Two values make a pair, so 6 × OUTPUT_RATE values are three seconds of sound, enough to
    // include the end of the 2.5 s fade and the silence after it.
    while (out.size() < 6 * std::size_t{OUTPUT_RATE}) {
      player.render(chunk);
      out.insert(out.end(), chunk.begin(), chunk.end());
    }
    // The last chunk can overshoot, so the stream is cut to a common length before comparing.
    out.resize(6 * std::size_t{OUTPUT_RATE});
    return out;
  };
  const std::vector<float> whole = stream(2 * std::size_t{OUTPUT_RATE});
  // Guards against a hollow pass: streams that were silent throughout would also be equal.
  EXPECT_NE(std::count(whole.begin(), whole.end(), 0.0f), static_cast<std::ptrdiff_t>(whole.size()));
  // The sizes are even because render leaves an odd last value unwritten. 342 values are 171
  // pairs, close to the spacing of the updates, so the buffer edges drift slowly across them; 2
  // puts an edge after each pair.
  for (const std::size_t buffer : {std::size_t{2}, std::size_t{342}, std::size_t{2048}}) {
    EXPECT_EQ(stream(buffer), whole) << buffer;
  }
}

TEST(SeqPlayer, NotesThatCannotSoundAreSkipped) {
  sbnk::NoteDef kind5 = note_def(5);
  // Programs 0 to 2 fail in turn on a kind without a generator, an empty instrument and a wave
  // that is not in the empty map; 3 and 1000 lie past the end of the bank. The skipped note must
  // not hold up its track either, so the player finishes in the first update.
  const std::vector<sbnk::Instrument> bank = {sbnk::Single{kind5}, sbnk::Empty{}, sbnk::Single{note_def(1, 9)}};
  for (std::uint32_t program : {0u, 1u, 2u, 3u, 1000u}) {
    SeqPlayer player = player_of(SeqAssembler().program(program).note(60, 127, 0).end().build(), bank);
    player.update();
    EXPECT_TRUE(player.voices.empty()) << program;
    EXPECT_TRUE(player.finished()) << program;
  }
}

}  // namespace
}  // namespace lumo::formats
