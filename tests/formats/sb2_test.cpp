/*
 * Checks the SB2 script format and the stack machine that runs it. Sb2Writer assembles small
 * scripts, Script::parse reads them, and a Thread executes them against scene variables, game
 * variables and a RecordingHost that notes engine calls. Tests often end a script with a yield,
 * since the thread then keeps its stack, locals and frames for inspection, and a further run
 * continues from there. A few files are written as raw bytes to pin the layout independently of
 * the writer. Errors are compared with their exact offset or text, so both are part of what is
 * tested.
 */
#include "formats/sb2.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/byte_writer.hpp"
#include "support/prefixes.hpp"
#include "support/sb2_writer.hpp"

namespace lumo::formats::sb2 {

// GoogleTest finds this printer by argument-dependent lookup, so it has to stay outside the
// unnamed namespace below. Failed comparisons then show values such as Ref(8, 3).
void PrintTo(const Value& v, std::ostream* os) { *os << v.debug(); }

namespace {

using test::ByteWriter;
using test::RecordingHost;
using test::Sb2Writer;

constexpr std::int32_t INT_MIN32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t INT_MAX32 = std::numeric_limits<std::int32_t>::max();
const float NaN = std::numeric_limits<float>::quiet_NaN();
const float INF = std::numeric_limits<float>::infinity();

// Uses EXPECT because the fatal ASSERT macros return without a value and so compile only in void
// functions. A failure is recorded here, but the helper still goes on to take the value.
Script parse(const Sb2Writer& w) {
  auto script = Script::parse(w.build());
  EXPECT_TRUE(script.has_value()) << script.error().message();
  return std::move(script).value();
}

// A script, a thread on its section 0, the variables and a recording host.
struct Machine {
  // The script must define section 0. The script is initialised first, as the thread is created
  // from it, and the same script is then handed to every run. A constructor cannot use ASSERT
  // either, so a failed creation is only recorded.
  explicit Machine(const Sb2Writer& w) : script(parse(w)) {
    auto t = Thread::create(script, script.section(0).value());
    EXPECT_TRUE(t.has_value()) << t.error().message();
    thread = std::move(t).value();
  }
  // The budget counts instructions. The default is ample for these short scripts and still stops
  // one that loops forever, which then shows up as Yield instead of Done.
  Read<Step> run(std::uint64_t budget = 100000) { return thread.run(script, host, vars, game, budget); }

  Script script;
  Thread thread;
  Variables vars;
  Variables game;
  RecordingHost host;
};

// Gives a fixed text for a run that did not fail, so a test expecting an error prints a readable
// mismatch.
std::string message(const Read<Step>& r) { return r ? "(no error)" : r.error().message(); }

// ---------------------------------------------------------------- the file

TEST(Sb2Script, ParsesTheSmallestFileAndAGoldenOne) {
  ByteWriter empty;
  // The word at offset 4 holds an arbitrary value to show that it is not checked. The next three
  // are the code base, the table offset and the row count, here 20, 20 and 0.
  empty.tag("SB2").u8(0).u32(0xDEADBEEF).u32(20).u32(20).u32(0);
  const auto none = Script::parse(empty.take()).value();
  EXPECT_TRUE(none.sections.empty());
  EXPECT_EQ(none.code_base, 20u);

  Sb2Writer w;
  // A row stores a signed section number and an absolute file offset. Two 8-byte rows after the
  // 20-byte header put the first function header at 20 + 16 = 36, which is both the code base and
  // the offset of section 7. The second section is given its offset directly and need not point at
  // real code.
  w.section(7, "main").section_at(-2, 0x40);
  w.function("main", 3, 1).push_int(5).ret();
  // Written by hand: header, two rows, one function header, two instructions.
  const std::vector<std::uint8_t> golden = {
      'S', 'B', '2', 0, 0,  0, 0, 0, 36,   0,    0,    0,    20,   0, 0, 0, 2, 0, 0, 0,              // header
      7,   0,   0,   0, 36, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0x40, 0, 0, 0,                          // rows
      16,  0,   0,   0, 0,  0, 0, 0, 3,    0,    0,    0,    1,    0, 0, 0,                          // function header
      3,   0,   0,   0, 1,  0, 0, 0, 5,    0,    0,    0,    15,   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // push 5, return
  };
  EXPECT_EQ(w.build(), golden);
  const auto script = Script::parse(golden).value();
  EXPECT_EQ(script.code_base, 36u);
  EXPECT_EQ(script.sections, (std::vector<Section>{{7, 36}, {-2, 0x40}}));
  EXPECT_EQ(script.bytes, golden);
}

TEST(Sb2Script, RefusesBadSignaturesAndShortHeaders) {
  struct Case {
    std::vector<std::uint8_t> file;
    ReadError error;
  };
  // Builds a file of n bytes with a valid signature and zeros after it, so that only its length
  // can be at fault.
  const auto head = [](std::size_t n) {
    std::vector<std::uint8_t> v = {'S', 'B', '2', 0};
    v.resize(n, 0);
    return v;
  };
  const ReadError no_signature = ReadError::invalid("signature SB2 absente");
  // The first header read after the signature is at offset 8, so a file of just 4 bytes reports 8
  // rather than 4. With 11 bytes the word at 8 is one byte short; 15 and 19 do the same for the
  // words at 12 and 16.
  const Case cases[] = {
      {{}, no_signature},
      {{'S', 'B', '2'}, no_signature},
      {{'S', 'B', '2', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, no_signature},
      {{'s', 'b', '2', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, no_signature},
      {head(4), ReadError::out_of_bounds(8, 4, 4)},
      {head(11), ReadError::out_of_bounds(8, 4, 11)},
      {head(15), ReadError::out_of_bounds(12, 4, 15)},
      {head(19), ReadError::out_of_bounds(16, 4, 19)},
  };
  for (const auto& c : cases) {
    const auto r = Script::parse(c.file);
    ASSERT_FALSE(r.has_value()) << c.file.size();
    EXPECT_EQ(r.error(), c.error) << r.error().message();
  }
}

TEST(Sb2Script, ReportsTheRowFieldThatDoesNotFit) {
  ByteWriter w;
  // The table starts at 24, leaving one unused word after the header. Rows are 8 bytes, so the
  // third one has its number at 40 and would have its offset at 24 + 20 = 44, exactly where the
  // file ends.
  w.tag("SB2").u8(0).u32(0).u32(0).u32(24).u32(3).u32(0);
  w.i32(1).u32(100).i32(2).u32(200).i32(3);  // two and a half rows
  const auto r = Script::parse(w.take());
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), ReadError::out_of_bounds(24 + 20, 4, 44));

  // A count far beyond the file fails at the first missing row, without reserving for it.
  ByteWriter huge;
  huge.tag("SB2").u8(0).u32(0).u32(0).u32(20).u32(0xFFFFFFFF).i32(1).u32(2);
  EXPECT_EQ(Script::parse(huge.take()).error(), ReadError::out_of_bounds(28, 4, 28));
  // A table offset near the top of 32 bits does not wrap to a small one.
  ByteWriter high;
  // The reported offset must be the full 0xFFFFFFFC. Adding the 4-byte width in 32 bits would give
  // 0 and let the read pass a bounds check.
  high.tag("SB2").u8(0).u32(0).u32(0).u32(0xFFFFFFFC).u32(2);
  EXPECT_EQ(Script::parse(high.take()).error(), ReadError::out_of_bounds(0xFFFFFFFC, 4, 20));

  // The rows are the last thing in this file, so dropping even one byte leaves the table
  // incomplete.
  Sb2Writer rows;
  rows.section_at(1, 0).section_at(2, 0);
  test::expect_prefixes_fail(
      rows.build(), [](auto bytes) { return Script::parse(std::vector<std::uint8_t>(bytes.begin(), bytes.end())); });
}

TEST(Sb2Script, FindsSectionsInFileOrder) {
  Sb2Writer w;
  w.section_at(4, 0x100).section_at(-1, 0x200).section_at(4, 0x300).section_at(0, 0x400);
  const auto script = parse(w);
  EXPECT_EQ(script.section(4), 0x100u) << "a repeated number resolves to its first row";
  EXPECT_EQ(script.section(-1), 0x200u);
  EXPECT_EQ(script.section(0), 0x400u);
  EXPECT_EQ(script.section(5), std::nullopt);
}

TEST(Sb2Script, ReadsStringsRelativeToTheCodeBase) {
  ByteWriter w;
  w.tag("SB2").u8(0).u32(0).u32(20).u32(20).u32(0);
  // The first text is 6 bytes and a NUL, since the accented letter takes two bytes, so the second
  // starts at 7. That one is 4 bytes with its NUL, which puts the unterminated last text at 11.
  w.cstr("héros").bytes({'a', 0xFF, 'b', 0}).tag("sans fin");
  const auto script = Script::parse(w.take()).value();
  const std::uint32_t tail = 7 + 4;
  const std::uint32_t size = static_cast<std::uint32_t>(script.bytes.size());
  struct Case {
    std::uint32_t offset;
    std::string text;
  };
  // Offsets may point inside a text and then give its remainder. Bytes that are not valid UTF-8
  // become the replacement character, a text without a NUL runs to the end of the file, and an
  // offset at or past that end gives an empty text.
  const Case cases[] = {
      {0, "héros"},
      {1, "éros"},
      {2,
       "\xEF\xBF\xBD"
       "ros"},  // starts inside a two-byte sequence
      {6, ""},  // the NUL itself
      {7,
       "a\xEF\xBF\xBD"
       "b"},
      {tail, "sans fin"},
      {size - 20 - 1, "n"},
      {size - 20, ""},
      {0xFFFFFFFF, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(script.string(c.offset), c.text) << c.offset;
}

// ---------------------------------------------------------------- values

TEST(Sb2Value, ConvertsToIntegerFloatAndTruth) {
  struct Case {
    Value v;
    std::int32_t integer;
    float real;
    bool truth;
  };
  // Conversion to integer truncates toward zero and saturates: 2147483648.0 is one above the
  // largest integer and becomes that integer, while 2147483520.0 is the largest float below it and
  // converts exactly. In the other direction 16777217 needs 25 bits and rounds to 16777216.0. Str
  // and Ref convert to 0 yet count as true, even though a numeric 0 is false.
  const Case cases[] = {
      {Value::Int(-7), -7, -7.0f, true},
      {Value::Int(0), 0, 0.0f, false},
      {Value::Int(16777217), 16777217, 16777216.0f, true},
      {Value::Float(2.7f), 2, 2.7f, true},
      {Value::Float(-2.7f), -2, -2.7f, true},
      {Value::Float(-0.0f), 0, -0.0f, false},
      {Value::Float(3e9f), INT_MAX32, 3e9f, true},
      {Value::Float(-3e9f), INT_MIN32, -3e9f, true},
      {Value::Float(2147483648.0f), INT_MAX32, 2147483648.0f, true},
      {Value::Float(-2147483648.0f), INT_MIN32, -2147483648.0f, true},
      {Value::Float(2147483520.0f), 2147483520, 2147483520.0f, true},
      {Value::Float(INF), INT_MAX32, INF, true},
      {Value::Float(-INF), INT_MIN32, -INF, true},
      {Value::Str(9), 0, 0.0f, true},
      {Value::Ref(8, 1), 0, 0.0f, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.v.to_int(), c.integer) << c.v.debug();
    EXPECT_EQ(c.v.to_float(), c.real) << c.v.debug();
    EXPECT_EQ(c.v.truth(), c.truth) << c.v.debug();
  }
  // NaN is tested apart from the table because it compares unequal to itself. It converts to 0 but
  // counts as true.
  EXPECT_EQ(Value::Float(NaN).to_int(), 0);
  EXPECT_TRUE(Value::Float(NaN).truth());
  EXPECT_TRUE(std::isnan(Value::Float(NaN).to_float()));
}

TEST(Sb2Value, DebugForms) {
  // Floats print with the fewest digits that identify them, so 0.1f is 0.1, and without an
  // exponent even for very large or small values. A whole number keeps a trailing .0, which tells
  // it from an Int.
  const std::pair<Value, std::string> cases[] = {
      {Value::Int(5), "Int(5)"},
      {Value::Int(-3), "Int(-3)"},
      {Value::Float(0.5f), "Float(0.5)"},
      {Value::Float(1.0f), "Float(1.0)"},
      {Value::Float(-0.0f), "Float(-0.0)"},
      {Value::Float(0.1f), "Float(0.1)"},
      {Value::Float(1e20f), "Float(100000000000000000000.0)"},
      {Value::Float(1.5e-7f), "Float(0.00000015)"},
      {Value::Float(123456.75f), "Float(123456.75)"},
      {Value::Float(NaN), "Float(NaN)"},
      {Value::Float(-INF), "Float(-inf)"},
      {Value::Str(12), "Str(12)"},
      {Value::Ref(8, 3), "Ref(8, 3)"},
  };
  for (const auto& [v, text] : cases) EXPECT_EQ(v.debug(), text);
}

// ---------------------------------------------------------------- arithmetic and comparison

// Pushes the operands, runs one instruction and gives what it left on the stack.
std::vector<Value> evaluate(const std::vector<Value>& operands, std::uint32_t opcode, std::uint32_t a = 0) {
  Sb2Writer w;
  w.section(0, "f");
  w.function("f");
  for (const Value& v : operands) w.push(v);
  // The yield keeps the result on the stack, whereas a return from the outermost function would
  // drop it. Comparing the whole stack also shows that the operands were consumed.
  w.op(opcode, a).yield();
  Machine m(w);
  EXPECT_EQ(m.run(), Step::Yield);
  return m.thread.stack;
}

TEST(Sb2Machine, ArithmeticAndLogic) {
  struct Case {
    const char* what;
    std::vector<Value> operands;
    std::uint32_t opcode;
    Value result;
  };
  const auto I = Value::Int;
  const auto F = Value::Float;
  // Two Ints give an Int that wraps on overflow; any other pair is computed as floats, with Str
  // counting as 0.0. The right operand is popped first and a missing one is Int 0, so a lone 5
  // under subtraction gives 0 - 5 = -5. Integer division and remainder by 0 give 0, and the
  // smallest integer divided by -1 gives itself, a case that is undefined for a plain C++
  // division. Remainder, and, or convert both sides to integers first: 7.9 rem 2 is 7 rem 2 = 1.
  const Case cases[] = {
      {"2 + 3", {I(2), I(3)}, 6, I(5)},
      {"max + 1 wraps", {I(INT_MAX32), I(1)}, 6, I(INT_MIN32)},
      {"int + float", {I(1), F(0.5f)}, 6, F(1.5f)},
      {"str + int is a float", {Value::Str(40), I(2)}, 6, F(2.0f)},
      {"missing left operand", {I(5)}, 7, I(-5)},
      {"empty stack", {}, 6, I(0)},
      {"2 - 5", {I(2), I(5)}, 7, I(-3)},
      {"min - 1 wraps", {I(INT_MIN32), I(1)}, 7, I(INT_MAX32)},
      {"float - int", {F(0.25f), I(1)}, 7, F(-0.75f)},
      {"-3 × 4", {I(-3), I(4)}, 8, I(-12)},
      {"65536 × 65536 wraps", {I(65536), I(65536)}, 8, I(0)},
      {"min × -1 wraps", {I(INT_MIN32), I(-1)}, 8, I(INT_MIN32)},
      {"1.5 × 2", {F(1.5f), I(2)}, 8, F(3.0f)},
      {"7 / 2", {I(7), I(2)}, 9, I(3)},
      {"-7 / 2 truncates", {I(-7), I(2)}, 9, I(-3)},
      {"7 / 0", {I(7), I(0)}, 9, I(0)},
      {"min / -1", {I(INT_MIN32), I(-1)}, 9, I(INT_MIN32)},
      {"7 / 2.0", {I(7), F(2.0f)}, 9, F(3.5f)},
      {"1.0 / 0", {F(1.0f), I(0)}, 9, F(INF)},
      {"-1.0 / 0.0", {F(-1.0f), F(0.0f)}, 9, F(-INF)},
      {"-7 rem 2", {I(-7), I(2)}, 10, I(-1)},
      {"7 rem -2", {I(7), I(-2)}, 10, I(1)},
      {"7 rem 0", {I(7), I(0)}, 10, I(0)},
      {"7 rem -1", {I(7), I(-1)}, 10, I(0)},
      {"min rem -1", {I(INT_MIN32), I(-1)}, 10, I(0)},
      {"7.9 rem 2 on integers", {F(7.9f), I(2)}, 10, I(1)},
      {"rem by 0.5 is by 0", {I(7), F(0.5f)}, 10, I(0)},
      {"-5", {I(5)}, 11, I(-5)},
      {"-min wraps", {I(INT_MIN32)}, 11, I(INT_MIN32)},
      {"-0.0", {F(0.0f)}, 11, F(-0.0f)},
      {"-(-2.5)", {F(-2.5f)}, 11, F(2.5f)},
      {"-str", {Value::Str(3)}, 11, Value::Str(3)},
      {"-ref", {Value::Ref(8, 2)}, 11, Value::Ref(8, 2)},
      {"12 and 10", {I(12), I(10)}, 24, I(8)},
      {"3.9 and 1", {F(3.9f), I(1)}, 24, I(1)},
      {"-1 and str", {I(-1), Value::Str(7)}, 24, I(0)},
      {"12 or 10", {I(12), I(10)}, 25, I(14)},
      {"not 0", {I(0)}, 26, I(1)},
      {"not 5", {I(5)}, 26, I(0)},
      {"not -0.0", {F(-0.0f)}, 26, I(1)},
      {"not NaN", {F(NaN)}, 26, I(0)},
      {"not str", {Value::Str(0)}, 26, I(0)},
      {"not of nothing", {}, 26, I(1)},
      {"sin 0", {I(0)}, 29, F(0.0f)},
      {"sin pi/2", {F(1.5707964f)}, 29, F(1.0f)},
      {"cos 0", {F(0.0f)}, 30, F(1.0f)},
      {"cos str", {Value::Str(1)}, 30, F(1.0f)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(evaluate(c.operands, c.opcode), std::vector<Value>{c.result}) << c.what;
  }
  // 0.0 / 0.0 is checked with isnan, as a float NaN is not equal to itself.
  const auto nan = evaluate({F(0.0f), F(0.0f)}, 9);
  ASSERT_EQ(nan.size(), 1u);
  EXPECT_TRUE(nan[0].is_float() && std::isnan(nan[0].float_value()));
}

TEST(Sb2Machine, Comparisons) {
  struct Case {
    Value l, r;
    char test;
    std::int32_t result;
  };
  const auto I = Value::Int;
  const auto F = Value::Float;
  // The test is a character code in the first operand: '(' equal, ')' not equal, '*' less, '+'
  // less or equal, ',' greater, '-' greater or equal. Two Ints compare as integers and other pairs
  // as floats, so 16777217 equals 16777216.0 after rounding. With NaN on either side only "not
  // equal" holds.
  const Case cases[] = {
      {I(3), F(3.0f), '+', 1},
      {I(16777217), I(16777216), '(', 0},     // integers compare exactly
      {I(16777217), F(16777216.0f), '(', 1},  // a float compares as floats
      {I(2), I(2), '(', 1},
      {I(2), I(3), ')', 1},
      {I(2), I(2), ')', 0},
      {I(-1), I(0), '*', 1},
      {I(0), I(-1), '*', 0},
      {I(2), I(2), '+', 1},
      {I(3), I(2), '+', 0},
      {I(3), I(2), ',', 1},
      {I(2), I(2), ',', 0},
      {I(2), I(2), '-', 1},
      {I(1), I(2), '-', 0},
      {I(2), I(2), 'x', 1},  // any other code tests greater or equal
      {I(1), I(2), 'x', 0},
      {F(-0.0f), F(0.0f), '(', 1},
      {Value::Str(5), I(0), '(', 1},  // a string counts as 0.0
      {Value::Ref(1, 0), F(0.5f), '*', 1},
      {F(NaN), F(NaN), '(', 0},
      {F(NaN), I(1), ')', 1},
      {F(NaN), I(1), '*', 0},
      {F(NaN), I(1), '+', 0},
      {F(NaN), I(1), ',', 0},
      {I(1), F(NaN), '-', 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(evaluate({c.l, c.r}, 14, static_cast<std::uint32_t>(c.test)), std::vector<Value>{I(c.result)})
        << c.l.debug() << " " << c.test << " " << c.r.debug();
  }
}

// ---------------------------------------------------------------- stack and variables

TEST(Sb2Machine, PushesConstantsAndPops) {
  Sb2Writer w;
  w.section(0, "f");
  // The first operand of opcode 3 picks the kind and the second holds the raw bits: 0xFFFFFFFF as
  // an Int is -1 and 0x3F800000 as a Float is 1.0. Five values are pushed and both pop opcodes, 4
  // and 20, are exercised, leaving three.
  w.function("f").op(3, 1, 0xFFFFFFFF).op(3, 2, 0x3F800000).op(3, 0, 9).op(3, 7, 10).push_int(4).pop().op(20).yield();
  // Four pops meet three values, so the last one finds the stack empty.
  w.op(4).op(4).op(20).op(4).yield();  // pops past the bottom do nothing
  Machine m(w);
  EXPECT_EQ(m.run(), Step::Yield);
  EXPECT_EQ(m.thread.stack, (std::vector<Value>{Value::Int(-1), Value::Float(1.0f), Value::Str(9)}));
  EXPECT_EQ(m.run(), Step::Yield);
  EXPECT_TRUE(m.thread.stack.empty());
}

// An assignment converts to the kind the destination already has: 2.7 becomes 2 in a local,
// because locals start as Int 0, but stays 2.7 in a new scene variable, which has no kind yet. A
// Str replaces the old value instead of being converted. Scope 1 is local and 8 is the scene; the
// other scopes tried here, 0 and 9, reach the game variables.
TEST(Sb2Machine, AssignKeepsTheDestinationKind) {
  Sb2Writer w;
  w.section(0, "f");
  w.function("f", 2)
      .push_ref(SCOPE_LOCAL, 0)
      .push_float(2.7f)
      .assign()  // fresh local: Int 2
      .push_ref(SCOPE_SCENE, 4)
      .push_float(2.7f)
      .assign()  // new scene variable: Float 2.7
      .push_ref(SCOPE_SCENE, 5)
      .push_int(3)
      .assign()  // existing Float: Float 3.0
      .push_ref(0, 6)
      .push_str("nom")
      .assign()  // Str replaces an Int
      .push_ref(9, 7)
      .push_float(-1e10f)
      .assign()  // existing Int, saturated
      .push_int(3)
      .push_int(99)
      .assign()  // a target that is not a Ref
      .push_ref(SCOPE_LOCAL, 5)
      .push_int(1)
      .assign()  // past the slots: ignored
      .push_var(SCOPE_LOCAL, 0)
      .push_var(SCOPE_LOCAL, 5)
      .yield();
  Machine m(w);
  m.vars[5] = Value::Float(0.5f);
  m.game[6] = Value::Int(1);
  m.game[7] = Value::Int(1);
  EXPECT_EQ(m.run(), Step::Yield);
  const auto S = Value::Str(w.string_offset("nom"));
  // Each assignment consumes the target and the value and leaves the value as it was before
  // conversion, which is why 2.7 and -1e10 appear here although 2 and the smallest integer were
  // stored. The value stays even when the target is no Ref or lies past the slots.
  EXPECT_EQ(m.thread.stack,
            (std::vector<Value>{Value::Float(2.7f), Value::Float(2.7f), Value::Int(3), S, Value::Float(-1e10f),
                                Value::Int(99), Value::Int(1), Value::Int(2), Value::Int(0)}));
  EXPECT_EQ(m.thread.locals, (std::vector<Value>{Value::Int(2), Value::Int(0)}));
  EXPECT_EQ(m.vars, (Variables{{4, Value::Float(2.7f)}, {5, Value::Float(3.0f)}}));
  EXPECT_EQ(m.game, (Variables{{6, S}, {7, Value::Int(INT_MIN32)}}));
  EXPECT_EQ(m.script.string(S.str_offset()), "nom");
}

TEST(Sb2Machine, ReadsVariablesWithoutCreatingThem) {
  Sb2Writer w;
  w.section(0, "f");
  // An absent variable or a local past the function's slots reads as Int 0. Scopes 2 and
  // 0xFFFFFFFF both read game variable 6. Pushing a reference looks nothing up, so even index
  // 0xFFFFFFFF is kept as given.
  w.function("f", 1)
      .push_var(SCOPE_SCENE, 5)
      .push_var(SCOPE_SCENE, 6)
      .push_var(2, 6)
      .push_var(0xFFFFFFFF, 6)
      .push_var(SCOPE_LOCAL, 0)
      .push_var(SCOPE_LOCAL, 1)
      .push_ref(SCOPE_LOCAL, 0)
      .push_ref(SCOPE_SCENE, 0xFFFFFFFF)
      .yield();
  Machine m(w);
  m.vars[6] = Value::Str(3);
  m.game[6] = Value::Float(1.25f);
  EXPECT_EQ(m.run(), Step::Yield);
  EXPECT_EQ(m.thread.stack,
            (std::vector<Value>{Value::Int(0), Value::Str(3), Value::Float(1.25f), Value::Float(1.25f), Value::Int(0),
                                Value::Int(0), Value::Ref(1, 0), Value::Ref(8, 0xFFFFFFFF)}));
  EXPECT_EQ(m.vars.size(), 1u) << "reading scene variable 5 does not create it";
  EXPECT_EQ(m.game.size(), 1u);
}

TEST(Sb2Machine, TracesSceneAndGameReads) {
  Sb2Writer w;
  w.section(0, "f");
  // Four variables are read but three lines are expected, since locals are not traced. Scene
  // variable 9 does not exist and is traced with the 0 it reads as.
  w.function("f", 1).push_var(SCOPE_SCENE, 3).push_var(SCOPE_LOCAL, 0).push_var(40, 2).push_var(SCOPE_SCENE, 9).ret();
  {
    // The machine is created before the environment variable is set, and the quiet one runs after
    // it is cleared, so the setting has to be looked up during a run and not remembered from an
    // earlier one.
    Machine m(w);
    m.vars[3] = Value::Int(1);
    m.game[2] = Value::Float(0.5f);
    ::setenv("LUMO_TRACE_VARS", "1", 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(m.run(), Step::Done);
    const std::string traced = testing::internal::GetCapturedStderr();
    ::unsetenv("LUMO_TRACE_VARS");
    EXPECT_EQ(traced, "lecture Ref(8, 3) = Int(1)\nlecture Ref(40, 2) = Float(0.5)\nlecture Ref(8, 9) = Int(0)\n");
  }
  Machine quiet(w);
  testing::internal::CaptureStderr();
  EXPECT_EQ(quiet.run(), Step::Done);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// ---------------------------------------------------------------- control flow

TEST(Sb2Machine, ConditionalJumpsKeepOrDropTheirValue) {
  struct Case {
    const char* what;
    std::vector<Value> operands;
    std::uint32_t opcode, b;
    std::vector<Value> left;  // what remains at "end", after a jump or a fall-through marker
  };
  const auto I = Value::Int;
  // The jump that is taken either drops the tested value or leaves its truth as an Int, so a true
  // 3 is kept as 1. Falling through drops the value even when the flag asks to keep it; only the
  // -1 pushed afterwards remains. An empty stack tests as false.
  const Case cases[] = {
      {"false, kept", {I(0)}, 17, 1, {I(0)}},
      {"false, dropped", {I(0)}, 17, 0, {}},
      {"true falls through", {I(3)}, 17, 1, {I(-1)}},
      {"empty counts as false", {}, 17, 1, {I(0)}},
      {"-0.0 is false", {Value::Float(-0.0f)}, 17, 0, {}},
      {"true, kept", {I(3)}, 18, 1, {I(1)}},
      {"true, dropped", {Value::Str(0)}, 18, 0, {}},
      {"false falls through", {I(0)}, 18, 1, {I(-1)}},
      {"empty falls through", {}, 18, 1, {I(-1)}},
  };
  for (const auto& c : cases) {
    Sb2Writer w;
    w.section(0, "f");
    w.function("f");
    for (const Value& v : c.operands) w.push(v);
    if (c.opcode == 17) {
      w.jump_if_false("end", c.b != 0);
    } else {
      w.jump_if_true("end", c.b != 0);
    }
    w.push_int(-1).yield();
    w.label("end").yield();
    Machine m(w);
    EXPECT_EQ(m.run(), Step::Yield) << c.what;
    EXPECT_EQ(m.thread.stack, c.left) << c.what;
  }
}

TEST(Sb2Machine, LoopsWithJumpsAndNothing) {
  // local 0 counts from 0 to 10; local 1 sums 0 + 1 + … + 9.
  Sb2Writer w;
  w.section(0, "f");
  // An assignment leaves its value on the stack, so each one needs a pop or the stack would grow
  // every turn. The loop runs while local 0 < 10, using the '*' test, and drops the one value with
  // pop and the other with opcode 20.
  w.function("f", 2)
      .label("top")
      .push_var(SCOPE_LOCAL, 0)
      .push_int(10)
      .cmp('*')
      .jump_if_false("out")
      .push_ref(SCOPE_LOCAL, 1)
      .push_var(SCOPE_LOCAL, 1)
      .push_var(SCOPE_LOCAL, 0)
      .add()
      .assign()
      .pop()
      .push_ref(SCOPE_LOCAL, 0)
      .push_var(SCOPE_LOCAL, 0)
      .push_int(1)
      .add()
      .assign()
      .op(20)
      .nop()
      .jump("top")
      .label("out")
      .push_ref(SCOPE_SCENE, 0)
      .push_var(SCOPE_LOCAL, 1)
      .assign()
      .pop()
      .ret();
  Machine m(w);
  EXPECT_EQ(m.run(), Step::Done);
  EXPECT_EQ(m.vars.at(0), Value::Int(45));
  EXPECT_TRUE(m.thread.stack.empty());
  EXPECT_TRUE(m.thread.locals.empty());
}

TEST(Sb2Machine, CallsWithArgumentsAndLocals) {
  Sb2Writer w;
  w.section(0, "main");
  // 77 stays at the bottom of the stack throughout, to show that calls take only their own
  // arguments. The Ref is pushed before the arguments so that the returned value lands directly
  // above it, ready for the assignment.
  w.function("main", 1)
      .push_int(77)
      .push_ref(SCOPE_SCENE, 0)
      .push_int(10)
      .push_int(20)
      .push_int(12)
      .call("sum3")
      .label("back")
      .assign()
      .pop()
      .push_ref(SCOPE_SCENE, 1)
      .push_int(5)
      .call("fact")
      .assign()
      .pop()
      .call("leaky")
      .yield()
      .pop()
      .pop()
      .call("pair")
      .yield()
      .ret();
  // sum3(a, b, c) with a fourth local: d := a + b + c, returned.
  w.function("sum3", 4, 3)
      .push_ref(SCOPE_LOCAL, 3)
      .push_var(SCOPE_LOCAL, 0)
      .push_var(SCOPE_LOCAL, 1)
      .add()
      .push_var(SCOPE_LOCAL, 2)
      .add()
      .assign()
      .pop()
      .push_var(SCOPE_LOCAL, 3)
      .yield()
      .ret();
  // fact(n) = n <= 1 ? 1 : n × fact(n − 1); one argument and no locals declared.
  w.function("fact", 0, 1)
      .push_var(SCOPE_LOCAL, 0)
      .push_int(1)
      .cmp('+')
      .jump_if_false("recurse")
      .push_int(1)
      .ret()
      .label("recurse")
      .push_var(SCOPE_LOCAL, 0)
      .push_var(SCOPE_LOCAL, 0)
      .push_int(1)
      .sub()
      .call("fact")
      .mul()
      .ret();
  // Leaves a value below its result.
  w.function("leaky").push_int(-9).push_int(1).ret();
  // pair(a, b) = a × 100 + b.
  w.function("pair", 2, 2).push_var(SCOPE_LOCAL, 0).push_int(100).mul().push_var(SCOPE_LOCAL, 1).add().ret();
  // The first run stops in sum3, the second after leaky and the third after pair, so each group of
  // checks below sees one stage of main.
  Machine m(w);

  // Stopped inside sum3: its slots follow main's, the arguments in stack order.
  EXPECT_EQ(m.run(), Step::Yield);
  EXPECT_EQ(m.thread.locals,
            (std::vector<Value>{Value::Int(0), Value::Int(10), Value::Int(20), Value::Int(12), Value::Int(42)}));
  // A frame holds where to continue and where its slots begin in the shared list of locals. main
  // begins at 0 and returns to the host; sum3 begins at 1, after main's single slot, and returns
  // to the instruction after the call.
  EXPECT_EQ(m.thread.frames, (std::vector<CallFrame>{{RETURN_TO_HOST, 0}, {w.label_at("back"), 1}}));
  EXPECT_EQ(m.thread.stack, (std::vector<Value>{Value::Int(77), Value::Ref(8, 0), Value::Int(42)}));

  EXPECT_EQ(m.run(), Step::Yield);
  EXPECT_EQ(m.vars, (Variables{{0, Value::Int(42)}, {1, Value::Int(120)}}));
  // Returning removes the callee's slots but not the extra values it left on the stack, so -9
  // remains below the result 1.
  EXPECT_EQ(m.thread.stack, (std::vector<Value>{Value::Int(77), Value::Int(-9), Value::Int(1)}));
  EXPECT_EQ(m.thread.locals, (std::vector<Value>{Value::Int(0)}));
  EXPECT_EQ(m.thread.frames.size(), 1u);

  EXPECT_EQ(m.run(), Step::Yield);
  // After two pops only 77 is left for pair, which wants two arguments. It becomes a and b is 0,
  // so the result is 77 × 100 + 0 = 7700.
  EXPECT_EQ(m.thread.stack, (std::vector<Value>{Value::Int(7700)})) << "a missing argument is Int 0";

  EXPECT_EQ(m.run(), Step::Done);
  EXPECT_TRUE(m.thread.done);
}

// ---------------------------------------------------------------- budget and resumption

TEST(Sb2Machine, StopsWhenTheBudgetIsUsedAndResumes) {
  // A spent budget and an executed yield return the same Step, so pc is what tells them apart: it
  // still points at the yield after the first instruction and is 12 bytes further, one whole
  // instruction, once the yield has run.
  Sb2Writer w;
  w.section(0, "f");
  w.function("f").push_int(1).label("yield").yield().push_int(2).ret();
  Machine m(w);
  EXPECT_EQ(m.run(0), Step::Yield);
  EXPECT_TRUE(m.thread.stack.empty()) << "a budget of 0 runs nothing";
  EXPECT_EQ(m.run(1), Step::Yield);
  EXPECT_EQ(m.thread.stack, std::vector<Value>{Value::Int(1)});
  EXPECT_EQ(m.thread.pc, w.label_at("yield")) << "the yield itself has not run";
  EXPECT_EQ(m.run(1), Step::Yield);
  EXPECT_EQ(m.thread.pc, w.label_at("yield") + 12);
  EXPECT_EQ(m.run(), Step::Done);
  EXPECT_TRUE(m.thread.done);
  EXPECT_EQ(m.thread.stack, std::vector<Value>{Value::Int(1)}) << "the outermost return drops its value";
  EXPECT_EQ(m.run(), Step::Done);
  EXPECT_EQ(m.run(0), Step::Yield) << "a budget of 0 yields even when finished";
  EXPECT_EQ(m.thread.stack, std::vector<Value>{Value::Int(1)});
}

TEST(Sb2Machine, SmallBudgetsGiveTheSameResultAsOneRun) {
  // scene 0 := sum of i × i for i in 0 .. 49, with an engine call in each turn.
  Sb2Writer w;
  w.section(0, "f");
  w.function("f", 1)
      .label("top")
      .push_var(SCOPE_LOCAL, 0)
      .push_int(50)
      .cmp('-')
      .jump_if_true("out")
      .push_ref(SCOPE_SCENE, 0)
      .push_var(SCOPE_SCENE, 0)
      .push_var(SCOPE_LOCAL, 0)
      .push_var(SCOPE_LOCAL, 0)
      .mul()
      .add()
      .assign()
      .pop()
      .push_int(3)
      .push_var(SCOPE_LOCAL, 0)
      .engine(2)
      .increment(SCOPE_LOCAL, 0)
      .jump("top")
      .label("out")
      .ret();
  Machine whole(w);
  EXPECT_EQ(whole.run(), Step::Done);
  // The sum of the squares from 0 to 49 is 49 × 50 × 99 / 6 = 40425.
  EXPECT_EQ(whole.vars.at(0), Value::Int(40425));
  // A budget of 1 stops after every instruction, and the other sizes stop at shifting places in
  // the loop. Stopping must neither lose nor repeat work, which the count of exactly 50 engine
  // calls makes visible.
  for (const std::uint64_t budget : {1u, 2u, 7u, 23u}) {
    Machine pieces(w);
    std::size_t runs = 0;
    Read<Step> step = Step::Yield;
    // The cap on runs turns a thread that never finishes into a failed check instead of a test
    // that hangs. An error ends the loop as well, since it is not Yield.
    while (step == Step::Yield && runs < 100000) {
      step = pieces.run(budget);
      ++runs;
    }
    EXPECT_EQ(step, Step::Done) << budget;
    EXPECT_EQ(pieces.vars, whole.vars) << budget;
    ASSERT_EQ(pieces.host.calls.size(), 50u) << budget;
    EXPECT_EQ(pieces.host.calls[49].args, std::vector<Value>{Value::Int(49)});
  }
}

// ---------------------------------------------------------------- engine calls

TEST(Sb2Machine, EngineCallsTakeTheirValuesInStackOrder) {
  Sb2Writer w;
  w.section(0, "f");
  // The operand of an engine call says how many values to take off the stack. The lowest of them
  // is the function number, converted to an integer, and the rest are the arguments in the order
  // they were pushed. When fewer are present, it uses those: 99 and 5 give 99(5) although three
  // were asked for.
  w.function("f")
      .push_int(99)
      .push_int(12)
      .push_str("porte")
      .push_float(0.5f)
      .engine(3)  // 12("porte", 0.5); 99 stays
      .push_float(7.9f)
      .engine(1)  // 7() from a float number
      .push_int(5)
      .engine(3)  // only two values: 99(5)
      .engine(4)  // empty stack: nothing
      .push_int(8)
      .push_int(1)
      .engine(0)  // takes nothing
      .yield();
  Machine m(w);
  EXPECT_EQ(m.run(), Step::Yield);
  ASSERT_EQ(m.host.calls.size(), 3u);
  EXPECT_EQ(m.host.calls[0].function, 12);
  EXPECT_EQ(m.host.calls[0].args, (std::vector<Value>{Value::Str(w.string_offset("porte")), Value::Float(0.5f)}));
  // The host can turn a Str argument into its text; an argument of another kind yields an empty
  // one here.
  EXPECT_EQ(m.host.calls[0].texts, (std::vector<std::string>{"porte", ""}));
  EXPECT_EQ(m.host.calls[1].function, 7);
  EXPECT_TRUE(m.host.calls[1].args.empty());
  EXPECT_EQ(m.host.calls[2].function, 99);
  EXPECT_EQ(m.host.calls[2].args, std::vector<Value>{Value::Int(5)});
  EXPECT_EQ(m.thread.stack, (std::vector<Value>{Value::Int(8), Value::Int(1)})) << "nothing is pushed";
}

TEST(Sb2Machine, TheHostAnswersThroughRefArguments) {
  Sb2Writer w;
  w.section(0, "main");
  // 40(ref local 1, 3, ref scene 5, ref game 2): then local 1, scene 5 and game 2 are read back.
  w.function("main", 1).push_int(6).call("f2").ret();
  w.function("f2", 2, 1)
      .push_int(40)
      .push_ref(SCOPE_LOCAL, 1)
      .push_int(3)
      .push_ref(SCOPE_SCENE, 5)
      .push_ref(2, 2)
      .engine(5)
      .push_var(SCOPE_LOCAL, 1)
      .push_var(SCOPE_SCENE, 5)
      .push_var(2, 2)
      .push_int(41)
      .push_ref(SCOPE_LOCAL, 0)
      .push_ref(SCOPE_LOCAL, 9)
      .engine(3)
      .push_var(SCOPE_LOCAL, 0)
      .yield();
  Machine m(w);
  m.game[2] = Value::Float(1.0f);
  // Answers are written to the Ref arguments in turn, passing over the plain 3, so the third
  // answer goes to game variable 2.
  m.host.answer(40, {Value::Int(7), Value::Float(1.5f), Value::Int(-4)});
  m.host.answer(41, {Value::Float(2.5f), Value::Int(1)});
  EXPECT_EQ(m.run(), Step::Yield);
  ASSERT_EQ(m.host.calls.size(), 2u);
  // The host sees absolute local indexes (past main's slot) and can resolve them.
  EXPECT_EQ(m.host.calls[0].args,
            (std::vector<Value>{Value::Ref(1, 2), Value::Int(3), Value::Ref(8, 5), Value::Ref(2, 2)}));
  EXPECT_EQ(m.host.calls[0].values,
            (std::vector<Value>{Value::Int(0), Value::Int(3), Value::Int(0), Value::Float(1.0f)}));
  // Local 9 of f2 would be absolute index 1 + 9 = 10, beyond the 3 slots in use, so it reads as 0
  // and the answer written to it changes nothing.
  EXPECT_EQ(m.host.calls[1].values, (std::vector<Value>{Value::Int(6), Value::Int(0)}));
  // local 1 took Int 7, scene 5 was created as Float 1.5, game 2 kept its Float kind; the
  // argument local 0 kept its Int kind and the write past the slots was ignored.
  EXPECT_EQ(m.thread.stack,
            (std::vector<Value>{Value::Int(7), Value::Float(1.5f), Value::Float(-4.0f), Value::Int(2)}));
  EXPECT_EQ(m.thread.locals.size(), 3u);
}

// ---------------------------------------------------------------- errors

TEST(Sb2Machine, UnknownInstructionsFail) {
  for (const std::uint32_t opcode : {0u, 12u, 13u, 27u, 28u, 31u, 0x100u, 0xFFFFFFFFu}) {
    Sb2Writer w;
    w.section(0, "f");
    // The leading nop moves the bad instruction off the start of the function, so the reported
    // position must be that of the instruction itself.
    w.function("f").nop().label("bad").op(opcode).ret();
    Machine m(w);
    const auto r = m.run();
    EXPECT_EQ(message(r), fmt::format("SB2 : instruction inconnue {:#x} à {:#x}", opcode, w.label_at("bad")));
    EXPECT_TRUE(r.error().invalid() != nullptr);
  }
  Sb2Writer w;
  w.section(0, "f");
  w.function("f").op(12);
  // With one section the function header is at 20 + 8 = 28 and is 16 bytes long, so the first
  // instruction is at 44, or 0x2c.
  EXPECT_EQ(message(Machine(w).run()), "SB2 : instruction inconnue 0xc à 0x2c");
}

TEST(Sb2Machine, CodeOutsideTheFileIsAnError) {
  struct Case {
    const char* what;
    std::uint32_t opcode, a, b;
    std::uint64_t offset;  // of the failing read, from the end of the file (0) or absolute
    bool from_end;
  };
  // Jump targets are relative to the code base, which is 28 here. 0xFFFFFFF8 + 28 would wrap to 20
  // in 32 bits, a position inside the file, so the sum must be made in 64 bits and reported
  // unwrapped. Opcode 22 does not stop the thread, so execution moves on to the first byte past
  // the end.
  const Case cases[] = {
      {"jump past the end", 16, 0x10000, 0, 0x10000, false},
      {"jump near the top of 32 bits", 16, 0xFFFFFFF8, 0, 0xFFFFFFF8, false},
      {"running off the end", 22, 0, 0, 0, true},
  };
  for (const auto& c : cases) {
    Sb2Writer w;
    w.section(0, "f");
    w.function("f").op(c.opcode, c.a, c.b);
    Machine m(w);
    const std::uint64_t size = m.script.bytes.size();
    const std::uint64_t at = c.from_end ? size : m.script.code_base + c.offset;
    const auto r = m.run();
    ASSERT_FALSE(r.has_value()) << c.what;
    EXPECT_EQ(r.error(), ReadError::out_of_bounds(at, 4, size)) << c.what << ": " << r.error().message();
  }
  // An instruction cut after its opcode or after its first operand reports that field.
  for (const std::size_t cut : {4u, 8u}) {
    Sb2Writer w;
    w.section(0, "f");
    w.function("f").nop().op(22);
    auto bytes = w.build();
    // The last instruction is 12 bytes: opcode, then two 4-byte operands. Keeping 4 or 8 of them
    // makes the first or second operand the read that fails, exactly at the new end of the file.
    const std::size_t last = bytes.size() - 12;
    bytes.resize(last + cut);
    const auto script = Script::parse(bytes).value();
    Thread t = Thread::create(script, *script.section(0)).value();
    RecordingHost host;
    Variables vars, game;
    EXPECT_EQ(t.run(script, host, vars, game, 10).error(), ReadError::out_of_bounds(last + cut, 4, last + cut));
  }
}

TEST(Sb2Machine, FunctionHeadersOutsideTheFileFail) {
  Sb2Writer w;
  w.section(0, "f");
  w.function("f").push_int(1).push_int(2).label("call").op(19).ret();
  const auto script = parse(w);
  const std::uint64_t size = script.bytes.size();
  struct Case {
    std::uint64_t header;
    ReadError error;
  };
  // A header is read at +0, +8 and +12, skipping the word at +4. Starting at size - 4, the first
  // word fits and the next read fails at size + 4; starting at size - 12, only the last one fails,
  // at size. The final case is 2 to the 64th minus 2, where adding the width of 4 would wrap to 2.
  const Case cases[] = {
      {size, ReadError::out_of_bounds(size, 4, size)},
      {size - 3, ReadError::out_of_bounds(size - 3, 4, size)},
      {size - 4, ReadError::out_of_bounds(size + 4, 4, size)},
      {size - 12, ReadError::out_of_bounds(size, 4, size)},
      {~std::uint64_t{0} - 1, ReadError::out_of_bounds(~std::uint64_t{0} - 1, 4, size)},
  };
  for (const auto& c : cases) {
    const auto t = Thread::create(script, c.header);
    ASSERT_FALSE(t.has_value()) << c.header;
    EXPECT_EQ(t.error(), c.error) << t.error().message();
  }

  // A call instruction whose header does not fit changes nothing but pc.
  for (const std::uint32_t b : {0x10000u, 0xFFFFFFFFu}) {
    auto bytes = w.build();
    // The call names its function in the second operand, 8 bytes into the instruction. It is
    // overwritten in little-endian order with an offset relative to the code base that leads
    // outside the file.
    const std::size_t operand = w.label_at("call") + 8;
    for (int i = 0; i < 4; ++i) bytes[operand + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(b >> (8 * i));
    const auto patched = Script::parse(bytes).value();
    Thread t = Thread::create(patched, *patched.section(0)).value();
    RecordingHost host;
    Variables vars, game;
    const auto r = t.run(patched, host, vars, game, 100);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), ReadError::out_of_bounds(std::uint64_t{patched.code_base} + b, 4, size));
    // Both pushed values are still there because the header has to be read before any argument is
    // taken or any frame is added.
    EXPECT_EQ(t.stack, (std::vector<Value>{Value::Int(1), Value::Int(2)}));
    EXPECT_EQ(t.frames.size(), 1u);
    EXPECT_TRUE(t.locals.empty());
  }
}

TEST(Sb2Machine, BoundsOnSlotsDepthAndStack) {
  struct Case {
    const char* what;
    Sb2Writer script;
    std::string error;
  };
  std::vector<Case> cases;
  {
    Sb2Writer w;
    w.section(0, "f");
    w.function("f", 0xFFFFFFFF, 2).ret();
    cases.push_back({"huge local count", w,
                     "SB2 : 4294967295 emplacements locaux demandés par la fonction à 0x1c, plus de 1048576 en tout"});
  }
  {
    Sb2Writer w;
    w.section(0, "f");
    w.function("f", 0, 0xFFFFFFFF).ret();
    cases.push_back({"huge argument count", w,
                     "SB2 : 4294967295 emplacements locaux demandés par la fonction à 0x1c, plus de 1048576 en tout"});
  }
  {
    Sb2Writer w;
    w.section(0, "main");
    w.function("main", 1).call("big").ret();
    w.function("big", static_cast<std::uint32_t>(MAX_LOCALS)).ret();
    cases.push_back({"slots of all calls", w,
                     "SB2 : 1048576 emplacements locaux demandés par la fonction à 0x2c, plus de 1048576 en tout"});
  }
  {
    Sb2Writer w;
    w.section(0, "f");
    // One slot per call keeps the total near 4096, far below the slot limit, so it is the depth
    // limit that ends the recursion.
    w.function("f", 1).call("f").ret();
    cases.push_back({"endless recursion", w, "SB2 : plus de 4096 appels imbriqués, fonction à 0x1c"});
  }
  {
    Sb2Writer w;
    w.section(0, "f");
    w.function("f").label("top").push_int(1).jump("top");
    cases.push_back({"endless pushes", w, "SB2 : plus de 1048576 valeurs sur la pile à 0x2c"});
  }
  for (auto& c : cases) {
    const auto script = parse(c.script);
    auto t = Thread::create(script, *script.section(0));
    // Some cases fail on creation and others only while running, so either path must give the
    // expected message. The budget of ten million is well above the roughly two million
    // instructions that the endless pushes need to fill the stack, so it does not run out first.
    if (t) {
      RecordingHost host;
      Variables vars, game;
      const auto r = t->run(script, host, vars, game, 10'000'000);
      EXPECT_EQ(message(r), c.error) << c.what;
      if (!r) {
        EXPECT_TRUE(r.error().invalid() != nullptr);
      }
    } else {
      EXPECT_EQ(t.error().message(), c.error) << c.what;
    }
  }
  // Right at the bound a call is accepted.
  Sb2Writer w;
  w.section(0, "big");
  // Exactly MAX_LOCALS slots are allowed; the limit is inclusive.
  w.function("big", static_cast<std::uint32_t>(MAX_LOCALS)).push_int(3).ret();
  Machine m(w);
  EXPECT_EQ(m.thread.locals.size(), MAX_LOCALS);
  EXPECT_EQ(m.run(), Step::Done);
}

TEST(Sb2Machine, ReturnWithoutAFrameEndsTheThread) {
  // A thread whose calls were all made by the caller with a return position of its own.
  Sb2Writer w;
  w.section(0, "f");
  w.function("f", 1, 1).push_var(SCOPE_LOCAL, 0).label("r").ret();
  w.function("g").label("g").push_int(5).ret();
  const auto script = parse(w);
  // This thread skips Thread::create, so there is no frame that returns to the host. The one call
  // made by hand takes the 4 as its argument and sets the start of g as the return position.
  Thread t;
  t.stack.push_back(Value::Int(4));
  ASSERT_TRUE(t.call(script, w.header_of("f"), w.label_at("g")).has_value());
  EXPECT_EQ(t.locals, std::vector<Value>{Value::Int(4)});
  RecordingHost host;
  Variables vars, game;
  // f returns 4 to g, which returns 5 with no frame left.
  EXPECT_EQ(t.run(script, host, vars, game, 2), Step::Yield);
  EXPECT_EQ(t.stack, std::vector<Value>{Value::Int(4)});
  EXPECT_EQ(t.pc, w.label_at("g"));
  // With no frame left, the return in g ends the thread as an outermost return does: the 5 is
  // dropped and the 4 from f stays.
  EXPECT_EQ(t.run(script, host, vars, game, 100), Step::Done);
  EXPECT_TRUE(t.done);
  EXPECT_EQ(t.stack, std::vector<Value>{Value::Int(4)});
}

}  // namespace
}  // namespace lumo::formats::sb2
