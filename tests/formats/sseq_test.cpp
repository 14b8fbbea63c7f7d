/*
 * Tests how sequence bytes are decoded, from single reads of a Cursor up to whole commands from
 * sseq::read_command. Most tests place a cursor on a short byte string, read one command and
 * compare its fields and the position where the cursor stopped. Prefixed commands may take their
 * last argument from a variable or a random draw, so the variables and the generator state travel
 * in a Source that the caller owns. Reads outside the data yield fill values instead of failing,
 * which is why truncated commands have exact expected results too.
 */
#include "formats/sseq.hpp"

#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "support/sound_writers.hpp"

namespace lumo::formats {
namespace {

using sseq::ArgForm;
using sseq::Command;
using sseq::Cursor;
using test::Blob;
using test::SeqAssembler;

// The player's state that argument forms read, at its initial values.
struct Source {
  // All variables start at -1, not at the zero that the braces give; the constructor fills them.
  std::array<std::int16_t, 32> variables{};
  // A random argument advances this state in place, so comparing it with the seed shows whether a
  // draw took place.
  std::uint32_t random = 0x12345678;
  Source() { variables.fill(-1); }
};

struct Step {
  Command command;
  std::int64_t pc;
};

// Reads one command, prefixes included, and returns it with the position behind it. The source is
// taken by reference so that draws carry over to the caller's next read.
Step read_at(const Blob& code, std::int64_t pc, Source& source) {
  Cursor cursor(code, pc);
  const sseq::ArgSource args{source.variables, source.random};
  const Command command = sseq::read_command(cursor, args);
  return {command, cursor.pc()};
}

// Starts at position 0 with a fresh source, for commands whose result does not depend on earlier
// draws.
Step read_one(const Blob& code) {
  Source source;
  return read_at(code, 0, source);
}

TEST(SeqCursor, BytesOutsideTheDataReadAsFillValues) {
  const Blob code = {0x12, 0x34};
  // The reads cover positions -3, then -2 and -1, then 0, where the real data begins.
  Cursor before(code, -3);
  EXPECT_EQ(before.u8(), 0xFF);
  EXPECT_EQ(before.u16(), 0xFFFF);
  EXPECT_EQ(before.u8(), 0x12) << "the position advances as if the bytes were there";
  EXPECT_EQ(before.pc(), 1);

  Cursor after(code, 1);
  // Little-endian: the one real byte, 0x34, is the lowest, and two fill bytes stand above it.
  EXPECT_EQ(after.u24(), 0xFFFF34u);
  EXPECT_EQ(after.pc(), 4);
  // The argument replaces the default fill of 0xFF.
  EXPECT_EQ(after.u8(0x7F), 0x7F);

  // A note at the very end: velocity 127, duration from 0xFF, 0xFF, 0xFF, 0x7F.
  const auto note = read_one({0x3C});
  EXPECT_TRUE(note.command.is_note());
  EXPECT_EQ(note.command.first, 127);
  EXPECT_EQ(note.command.value, 0x0FFFFFFF);
  // One byte for the note, one for the velocity and four for the duration, although only the first
  // exists.
  EXPECT_EQ(note.pc, 6);

  // A command byte before the start of the data ends the track.
  Source source;
  const auto far = read_at(code, -1000, source);
  EXPECT_EQ(far.command.op, 0xFF);
  EXPECT_EQ(far.pc, -999);
}

TEST(SeqCursor, VariableLengthNumbers) {
  struct Case {
    Blob bytes;
    std::uint32_t value;
    std::int64_t length;
  };
  // Each byte adds seven bits, highest group first, and a set bit 7 announces another byte: 0x81,
  // 0x00 is 1 << 7 = 0x80. Four bytes are the limit, so 0x0FFFFFFF is the largest value.
  const Case cases[] = {
      {{0x00}, 0, 1},
      {{0x7F}, 0x7F, 1},
      {{0x81, 0x00}, 0x80, 2},
      {{0xFF, 0x7F}, 0x3FFF, 2},
      {{0x81, 0x80, 0x00}, 0x4000, 3},
      {{0xFF, 0xFF, 0xFF, 0x7F}, 0x0FFFFFFF, 4},
      {{0x81, 0x80, 0x80, 0x81, 0x05}, (1u << 21) | 1u, 4},            // the fourth byte ends it whatever its bit 7
      {{0x85}, (5u << 21) | (0x7Fu << 14) | (0x7Fu << 7) | 0x7Fu, 4},  // cut: 0xFF, 0xFF, then 0x7F ends it
  };
  for (const auto& c : cases) {
    Cursor cursor(c.bytes, 0);
    EXPECT_EQ(cursor.var_length(), c.value) << testing::PrintToString(c.bytes);
    EXPECT_EQ(cursor.pc(), c.length) << testing::PrintToString(c.bytes);
  }
  // Round trip through the assembler, on both sides of the steps where the encoding grows: 127 and
  // 128, 16383 and 16384.
  for (const std::uint32_t v : {0u, 1u, 127u, 128u, 300u, 16383u, 16384u, 0x0FFFFFFFu}) {
    const Blob code = SeqAssembler().var(v).build();
    Cursor cursor(code, 0);
    EXPECT_EQ(cursor.var_length(), v);
    EXPECT_EQ(cursor.pc(), static_cast<std::int64_t>(code.size()));
  }
}

TEST(SeqCommands, PlainArguments) {
  struct Case {
    const char* what;
    Blob code;
    std::uint8_t op;
    std::uint8_t first;
    std::int32_t value;
    std::int64_t end;
  };
  // first takes a leading byte argument such as a velocity, track or variable number, and value
  // takes the last one. Unused high bits of first are dropped: velocity 0xE4 gives 0x64 and
  // variable 0xE5 gives 5. Signedness depends on the command: 0xFF, 0xFF is 65535 as a tempo but
  // -1 as a sweep pitch.
  const Case cases[] = {
      {"note", {0x3C, 0xE4, 0x81, 0x00}, 0x3C, 0x64, 0x80, 4},
      {"rest", {0x80, 0x30}, 0x80, 0, 0x30, 2},
      {"program change", {0x81, 0x82, 0x01}, 0x81, 0, 0x101, 3},
      {"open track", {0x93, 0x03, 0x10, 0x20, 0x30}, 0x93, 3, 0x302010, 5},
      {"jump", {0x94, 0xFF, 0xFF, 0xFF}, 0x94, 0, 0xFFFFFF, 4},
      {"call", {0x95, 0x01, 0x00, 0x00}, 0x95, 0, 1, 4},
      {"variable operation", {0xB3, 0xE5, 0xFE, 0xFF}, 0xB3, 5, -2, 4},
      {"u8 command", {0xC1, 0xFF}, 0xC1, 0, 255, 2},
      {"last u8 command", {0xD6, 0x01}, 0xD6, 0, 1, 2},
      {"modulation delay", {0xE0, 0x00, 0x80}, 0xE0, 0, -32768, 3},
      {"tempo reads unsigned", {0xE1, 0xFF, 0xFF}, 0xE1, 0, 65535, 3},
      {"sweep pitch", {0xE3, 0xFF, 0xFF}, 0xE3, 0, -1, 3},
      {"loop end", {0xFC, 0x12}, 0xFC, 0, 0, 1},
      {"return", {0xFD}, 0xFD, 0, 0, 1},
      {"two skipped bytes", {0xFE, 0x12, 0x34}, 0xFE, 0, 0, 3},
      {"end of track", {0xFF, 0x12}, 0xFF, 0, 0, 1},
      {"unknown command", {0x85, 0x12}, 0x85, 0, 0, 1},
  };
  for (const auto& c : cases) {
    const auto r = read_one(c.code);
    EXPECT_EQ(r.command.op, c.op) << c.what;
    EXPECT_EQ(r.command.first, c.first) << c.what;
    EXPECT_EQ(r.command.value, c.value) << c.what;
    // The end position proves how many bytes were consumed; an unknown command takes only its own
    // byte.
    EXPECT_EQ(r.pc, c.end) << c.what;
    EXPECT_FALSE(r.command.conditional) << c.what;
    EXPECT_EQ(r.command.form, ArgForm::Plain) << c.what;
  }
}

TEST(SeqCommands, UnknownBytesEndTheTrack) {
  // The counter is wider than a byte because a std::uint8_t could never exceed 0xFF, and the loop
  // would not end.
  for (unsigned op = 0x80; op <= 0xFF; ++op) {
    const Command c{.op = static_cast<std::uint8_t>(op)};
    // The prefixes 0xA0 to 0xA2 are not in this list: read_command consumes them and reports the
    // command behind them as op.
    const bool known = op <= 0x81 || (op >= 0x93 && op <= 0x95) || (op >= 0xB0 && op <= 0xBD) ||
                       (op >= 0xC0 && op <= 0xD6) || op == 0xE0 || op == 0xE1 || op == 0xE3 || op >= 0xFC;
    EXPECT_EQ(c.is_unknown(), !known) << std::hex << op;
  }
  EXPECT_FALSE(Command{.op = 0x00}.is_unknown());
}

TEST(SeqCommands, PrefixesSetTheFormOfTheLastArgument) {
  // Variable 2 holds 0x1234 and variable 3 holds -5; the others -1.
  struct Case {
    const char* what;
    Blob code;
    std::uint8_t op;
    bool conditional;
    ArgForm form;
    std::uint8_t first;
    std::int32_t value;
    std::int64_t end;
    bool draws;
  };
  // 0xA0 replaces the last argument with a 16-bit minimum and maximum, 0xA1 with a variable
  // number, and 0xA2 marks the command conditional. Order matters: 0xA2 resets a form given before
  // it, but a form after it stays. Earlier arguments are still read plainly, such as the track
  // number 2 of the opened track. A maximum below the minimum yields the minimum, here 16, and
  // still uses up a draw.
  const Case cases[] = {
      // The first draw from 0x12345678 is 30019: -10 + (30019 × 41) >> 16 = 8.
      {"random rest", {0xA0, 0x80, 0xF6, 0xFF, 0x1E, 0x00}, 0x80, false, ArgForm::Random, 0, 8, 6, true},
      {"random with max below min", {0xA0, 0x80, 0x10, 0x00, 0x00, 0x00}, 0x80, false, ArgForm::Random, 0, 16, 6, true},
      {"random note duration",
       {0xA0, 0x3C, 0x7F, 0xF6, 0xFF, 0x1E, 0x00},
       0x3C,
       false,
       ArgForm::Random,
       127,
       8,
       7,
       true},
      {"random u8 keeps the low 8 bits",
       {0xA0, 0xC1, 0xF6, 0xFF, 0xF6, 0xFF},
       0xC1,
       false,
       ArgForm::Random,
       0,
       0xF6,
       6,
       true},
      {"random offset of an opened track",
       {0xA0, 0x93, 0x02, 0xF6, 0xFF, 0x1E, 0x00},
       0x93,
       false,
       ArgForm::Random,
       2,
       8,
       7,
       true},
      {"variable operand", {0xA1, 0xB1, 0x04, 0x02}, 0xB1, false, ArgForm::Variable, 4, 0x1234, 4, false},
      {"variable u8 keeps the low 8 bits", {0xA1, 0xC0, 0x02}, 0xC0, false, ArgForm::Variable, 0, 0x34, 3, false},
      {"variable number uses its low 5 bits", {0xA1, 0x80, 0x23}, 0x80, false, ArgForm::Variable, 0, -5, 3, false},
      {"a negative variable offset", {0xA1, 0x94, 0x03}, 0x94, false, ArgForm::Variable, 0, -5, 3, false},
      {"variable note duration", {0xA1, 0x40, 0x50, 0x03}, 0x40, false, ArgForm::Variable, 0x50, -5, 4, false},
      {"the last of two forms wins", {0xA0, 0xA1, 0x80, 0x02}, 0x80, false, ArgForm::Variable, 0, 0x1234, 4, false},
      {"the last of two forms wins again",
       {0xA1, 0xA0, 0x80, 0x01, 0x00, 0x01, 0x00},
       0x80,
       false,
       ArgForm::Random,
       0,
       1,
       7,
       true},
      {"condition", {0xA2, 0xC1, 0x40}, 0xC1, true, ArgForm::Plain, 0, 0x40, 3, false},
      {"condition resets the form", {0xA0, 0xA2, 0x80, 0x05}, 0x80, true, ArgForm::Plain, 0, 5, 4, false},
      {"a form after the condition", {0xA2, 0xA1, 0x80, 0x02}, 0x80, true, ArgForm::Variable, 0, 0x1234, 4, false},
      {"two conditions", {0xA2, 0xA2, 0xFF}, 0xFF, true, ArgForm::Plain, 0, 0, 3, false},
      {"a form on a command without arguments", {0xA0, 0xFD, 0x01}, 0xFD, false, ArgForm::Random, 0, 0, 2, false},
      {"the skipped bytes ignore the form",
       {0xA0, 0xFE, 0x01, 0x02, 0x03},
       0xFE,
       false,
       ArgForm::Random,
       0,
       0,
       4,
       false},
      {"a prefix at the end reads the end of track", {0xA2}, 0xFF, true, ArgForm::Plain, 0, 0, 2, false},
  };
  for (const auto& c : cases) {
    // A new source for each case keeps one case's draw from shifting the next one's result.
    Source source;
    source.variables[2] = 0x1234;
    source.variables[3] = -5;
    const auto r = read_at(c.code, 0, source);
    EXPECT_EQ(r.command.op, c.op) << c.what;
    EXPECT_EQ(r.command.conditional, c.conditional) << c.what;
    EXPECT_EQ(r.command.form, c.form) << c.what;
    EXPECT_EQ(r.command.first, c.first) << c.what;
    EXPECT_EQ(r.command.value, c.value) << c.what;
    EXPECT_EQ(r.pc, c.end) << c.what;
    // A random form alone does not draw; the command must have an argument to fill, which 0xFD and
    // 0xFE lack.
    EXPECT_EQ(source.random != 0x12345678u, c.draws) << c.what;
  }
}

TEST(SeqCommands, RandomDrawsFollowTheGenerator) {
  std::uint32_t state = 0x12345678;
  // The draw is the upper half of the new state: 0x75432777 >> 16 = 0x7543 = 30019.
  EXPECT_EQ(sseq::next_random(state), 30019u);
  EXPECT_EQ(state, 0x75432777u);
  EXPECT_EQ(sseq::next_random(state), 52528u);

  // Two random commands in a row take the first two draws: 8, then
  // 100 + (52528 × 101) >> 16 = 180.
  const Blob code = {0xA0, 0x80, 0xF6, 0xFF, 0x1E, 0x00, 0xA0, 0x81, 0x64, 0x00, 0xC8, 0x00};
  // Both reads must share this source. With a fresh one the second command would draw 30019 again
  // and give 100 + (30019 × 101) >> 16 = 146.
  Source source;
  const auto first = read_at(code, 0, source);
  // Continues at position 6, right behind the first command's maximum.
  const auto second = read_at(code, first.pc, source);
  EXPECT_EQ(first.command.value, 8);
  EXPECT_EQ(second.command.value, 180);
}

}  // namespace
}  // namespace lumo::formats
