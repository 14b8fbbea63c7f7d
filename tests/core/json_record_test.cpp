/*
 * Checks that records, variants, maps, floats and strings go to JSON and back, with exact error
 * messages. Reading is tried along two paths: straight from text, where errors carry a line and
 * column, and through a value tree, where conversion errors have no position. Writing is compared
 * with fixed texts, with round trips and with the text of the tree. The test types are described
 * by json_fields overloads and VariantNames, which the tests rely on for names, order and absence
 * rules.
 */
#include <bit>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <unordered_map>

#include <gtest/gtest.h>

#include "core/json.hpp"
#include "core/json_pull.hpp"
#include "core/json_write.hpp"

namespace lumo::core::json {
namespace {

// One field for each absence rule: a is required, b is optional and c falls back to its default.
struct Pair {
  std::int16_t a = 0;
  std::optional<std::uint8_t> b;
  std::vector<std::string> c;
  friend bool operator==(const Pair&, const Pair&) = default;
};

// The order counts for array input: [1,2] fills a and b, and c keeps its default.
constexpr auto json_fields(std::type_identity<Pair>) {
  return fields<Pair>("Pair", field<&Pair::a>("a"), field<&Pair::b>("b", Absent::Optional),
                      field<&Pair::c>("c", Absent::Defaulted));
}

struct Rest {};
struct Teleport {
  bool moved = false;
  friend bool operator==(const Teleport&, const Teleport&) = default;
};
constexpr auto json_fields(std::type_identity<Teleport>) {
  return fields<Teleport>("Teleport", field<&Teleport::moved>("moved"));
}
using Roam = std::variant<Rest, Teleport, std::int32_t>;
// Comparing two Roam values uses the equality of the alternative they hold, so Rest needs one. It
// has no data, hence any two are equal.
bool operator==(const Rest&, const Rest&) { return true; }

}  // namespace

// Matched by position, so the bare integer alternative is the one called Mate.
template <>
struct VariantNames<Roam> {
  static constexpr std::array<std::string_view, 3> values{"Rest", "Teleport", "Mate"};
};

namespace {

// Reads straight from text and gives the message, or "ok" on success, so a table row can hold
// either outcome as a string.
template <typename T>
std::string error_of(std::string_view text) {
  auto r = from_text<T>(text);
  return r ? std::string("ok") : r.error().to_string();
}

// The same by way of the tree. A syntax error from parse still has its position; an error from the
// conversion has none.
template <typename T>
std::string tree_error_of(std::string_view text) {
  auto v = parse(text);
  if (!v) return v.error().to_string();
  auto r = from_value<T>(std::move(*v));
  return r ? std::string("ok") : r.error().to_string();
}

TEST(JsonRecord, TrailingCommaIsNamed) {
  EXPECT_EQ(parse("[1,]").error().message(), "trailing comma at line 1 column 4");
  EXPECT_EQ(parse("{\"a\":1,}").error().message(), "trailing comma at line 1 column 8");
  EXPECT_EQ(parse("{\"a\":1 ,\n }").error().message(), "trailing comma at line 2 column 2");
  // Not a trailing comma: a missing value, an empty container.
  EXPECT_EQ(parse("[,]").error().message(), "expected value at line 1 column 2");
  EXPECT_TRUE(parse("[]"));
}

TEST(JsonRecord, RecordRulesInTextAndTree) {
  struct Row {
    std::string_view text;
    std::string in_text;
    std::string in_tree;
  };
  // The two paths differ on purpose in some rows: a repeated field is refused in text but accepted
  // from the tree, and a fourth element is trailing text in one and a wrong length in the other.
  // Positions follow what was read last: a missing field is placed at the closing brace, column 7
  // of {"b":2}, and a bad number at its last digit, column 10 for 40000.
  const Row rows[] = {
      {R"({"a":1,"b":null,"x":[[]]})", "ok", "ok"},
      {R"({"b":2})", "missing field `a` at line 1 column 7", "missing field `a`"},
      {R"({"a":1,"a":2})", "duplicate field `a` at line 1 column 10", "ok"},
      {R"([1])", "invalid length 1, expected struct Pair with 3 elements at line 1 column 3",
       "invalid length 1, expected struct Pair with 3 elements"},
      {R"([1,2])", "ok", "ok"},
      {R"([1,2,[],7])", "trailing characters at line 1 column 9", "invalid length 4, expected fewer elements in array"},
      {R"("x")", "invalid type: string \"x\", expected struct Pair at line 1 column 3",
       "invalid type: string \"x\", expected struct Pair"},
      {R"({"a":40000})", "invalid value: integer `40000`, expected i16 at line 1 column 10",
       "invalid value: integer `40000`, expected i16"},
      {R"({"a":12.0})", "invalid type: floating point `12.0`, expected i16 at line 1 column 9",
       "invalid type: floating point `12.0`, expected i16"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(error_of<Pair>(row.text), row.in_text) << row.text;
    EXPECT_EQ(tree_error_of<Pair>(row.text), row.in_tree) << row.text;
  }
}

TEST(JsonRecord, TupleArrayMapAndSetShapes) {
  using Fixed = std::array<std::uint8_t, 3>;
  using Tuple = std::pair<std::string, double>;
  using Map = std::map<std::int32_t, std::uint8_t>;
  EXPECT_EQ(error_of<Fixed>("[1,2]"), "invalid length 2, expected an array of length 3 at line 1 column 5");
  // Too many elements are noticed at the first extra one, the 4 in column 8; too few are noticed
  // at the closing bracket.
  EXPECT_EQ(error_of<Fixed>("[1,2,3,4]"), "trailing characters at line 1 column 8");
  EXPECT_EQ(error_of<Tuple>("[\"a\"]"), "invalid length 1, expected a tuple of size 2 at line 1 column 5");
  EXPECT_EQ(error_of<Map>(R"({"x":1})"), "invalid value: expected key to be a number in quotes at line 1 column 4");
  // A leading plus is no valid number key, and the next key is refused because it does not fit 32
  // bits.
  EXPECT_EQ(error_of<Map>(R"({"+1":1})"), "invalid value: expected key to be a number in quotes at line 1 column 5");
  EXPECT_EQ(error_of<Map>(R"({"99999999999":1})"),
            "invalid value: expected key to be a number in quotes at line 1 column 14");
  auto map = from_text<Map>(R"({"10":1,"-2":2,"10":3})");
  ASSERT_TRUE(map);
  // The key 10 comes twice and the later value, 3, wins. Unlike record fields, repeated map keys
  // are no error.
  EXPECT_EQ(*map, (Map{{-2, 2}, {10, 3}}));
  EXPECT_EQ(to_text(*map, Writer::Style::Compact), R"({"-2":2,"10":3})");
  auto set = from_text<std::set<std::uint16_t>>("[5,1,5]");
  ASSERT_TRUE(set);
  // The repeated 5 is kept once, and the set writes its elements in ascending order.
  EXPECT_EQ(to_text(*set, Writer::Style::Compact), "[1,5]");
}

TEST(JsonRecord, FloatsAreShortestAtTheirPrecisionAndNeverNonFinite) {
  // The shortest digits that give the same float back. Widened to double first, the value would
  // print as 0.10000000149011612.
  EXPECT_EQ(to_text(0.1F), "0.1");
  EXPECT_EQ(to_text(3600.0), "3600.0");
  EXPECT_EQ(to_text(-0.0F), "-0.0");
  EXPECT_EQ(to_text(1e20F), "1e+20");
  // JSON has no notation for NaN or infinity, so both become null.
  EXPECT_EQ(to_text(std::nanf("")), "null");
  EXPECT_EQ(to_text(std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(to_text(std::vector<float>{std::nanf(""), 1.0F}, Writer::Style::Compact), "[null,1.0]");
  // A double beyond the single range becomes infinite on purpose, never by an undefined conversion.
  auto big = from_text<float>("1e39");
  ASSERT_TRUE(big);
  EXPECT_TRUE(std::isinf(*big));
  auto max = from_text<float>("3.4028235e38");
  ASSERT_TRUE(max);
  // The largest float must still come out finite, just below the overflow tested above.
  EXPECT_EQ(*max, std::numeric_limits<float>::max());
}

TEST(JsonRecord, RandomFiniteFloatsRoundTripBitForBit) {
  std::mt19937_64 gen(26);
  for (int i = 0; i < 200000; ++i) {
    const auto bits32 = static_cast<std::uint32_t>(gen());
    const float f = std::bit_cast<float>(bits32);
    // Random bits can form NaN or infinity; these are written as null and could not come back.
    if (std::isfinite(f)) {
      auto back = from_text<float>(to_text(f));
      ASSERT_TRUE(back) << to_text(f);
      // Compared by bits, because == would take -0.0 and 0.0 for the same number.
      ASSERT_EQ(std::bit_cast<std::uint32_t>(*back), bits32) << to_text(f);
    }
    const std::uint64_t bits64 = gen();
    const double d = std::bit_cast<double>(bits64);
    if (std::isfinite(d)) {
      auto back = from_text<double>(to_text(d));
      ASSERT_TRUE(back) << to_text(d);
      ASSERT_EQ(std::bit_cast<std::uint64_t>(*back), bits64) << to_text(d);
    }
  }
}

TEST(JsonRecord, StringsAreEscapedAndMadeValid) {
  EXPECT_EQ(to_text(std::string("a\"b\\c\n\x01\x1f")), R"("a\"b\\c\n\u0001\u001f")");
  // The byte 0xFF cannot occur in UTF-8 and is replaced by U+FFFD, the bytes EF BF BD. The valid
  // letter after it is kept.
  EXPECT_EQ(to_text(std::string("\xff"
                                "é")),
            "\"\xEF\xBF\xBD"
            "é\"");
  auto back = from_text<std::string>(to_text(std::string("q\"\n")));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, "q\"\n");
}

TEST(JsonRecord, PrettyLayoutAndValueTree) {
  const Pair p{-3, std::nullopt, {"x"}};
  EXPECT_EQ(to_text(p), "{\n  \"a\": -3,\n  \"b\": null,\n  \"c\": [\n    \"x\"\n  ]\n}");
  // An empty list stays on one line, and an absent optional is still written, as null.
  EXPECT_EQ(to_text(Pair{}), "{\n  \"a\": 0,\n  \"b\": null,\n  \"c\": []\n}");
  EXPECT_EQ(debug(p), R"(Pair { a: -3, b: null, c: ["x"] })");
  const Value v = to_value(p);
  ASSERT_EQ(v.members.size(), 3U);
  auto back = from_value<Pair>(v);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, p);
}

// An alternative without data is written as its bare name, one with data as an object with that
// name as its single member.
TEST(JsonRecord, EnumerationsWithData) {
  EXPECT_EQ(to_text(Roam{Rest{}}), R"("Rest")");
  EXPECT_EQ(to_text(Roam{Teleport{true}}, Writer::Style::Compact), R"({"Teleport":{"moved":true}})");
  EXPECT_EQ(to_text(Roam{std::int32_t{2}}, Writer::Style::Compact), R"({"Mate":2})");
  for (const Roam& r : {Roam{Rest{}}, Roam{Teleport{true}}, Roam{std::int32_t{-7}}}) {
    auto back = from_text<Roam>(to_text(r));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, r);
    // Goes back through the tree as well, since text and tree are read by separate paths.
    auto tree_back = from_value<Roam>(to_value(r));
    ASSERT_TRUE(tree_back);
    EXPECT_EQ(*tree_back, r);
  }
  EXPECT_EQ(error_of<Roam>(R"("Walk")"),
            "unknown variant `Walk`, expected one of `Rest`, `Teleport`, `Mate` at line 1 column 6");
  EXPECT_EQ(error_of<Roam>(R"({"Teleport":{}})"), "missing field `moved` at line 1 column 14");
  EXPECT_EQ(error_of<Roam>(R"({"Teleport":true})"),
            "invalid type: boolean `true`, expected struct variant at line 1 column 16");
  EXPECT_EQ(tree_error_of<Roam>(R"({"Teleport":7})"), "invalid type: integer `7`, expected struct variant");
  // A bare name is not enough for an alternative that carries data.
  EXPECT_EQ(error_of<Roam>(R"("Teleport")"),
            "invalid type: string \"Teleport\", expected struct variant at line 1 column 10");
  EXPECT_EQ(error_of<Roam>(R"("Mate")"), "invalid type: string \"Mate\", expected Mate variant at line 1 column 6");
  // The reverse is allowed: Rest has no data but may also be given as a member holding null.
  EXPECT_EQ(error_of<Roam>(R"({"Rest":null})"), "ok");
}

TEST(JsonRecord, HexBytes) {
  EXPECT_EQ(to_text(Hex{{0x00, 0xAB, 0x7f}}), R"("00ab7f")");
  // Digits may be of either case and are taken in pairs: 0A, BC. The fifth has no partner and adds
  // no byte.
  auto odd = from_text<Hex>(R"("0AbC1")");
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->bytes, (std::vector<std::uint8_t>{0x0A, 0xBC}));
  EXPECT_NE(error_of<Hex>(R"("0g")"), "ok");
}

TEST(JsonRecord, RunningFnv1aIsThatOfTheWrittenText) {
  for (const auto style : {Writer::Style::Compact, Writer::Style::Pretty}) {
    Writer w(style);
    // Asked for before the first write, so that the running hash covers the text from its first
    // byte.
    w.keep_fnv1a();
    write(w, std::map<std::string, std::vector<std::string>>{{"a", {"x\"y", "é"}},
                                                             {"b", std::vector<std::string>(300, "z")}});
    const std::uint64_t hash = w.fnv1a();
    std::uint64_t expected = 0xcbf29ce484222325ULL;
    // FNV-1a computed afresh from the finished text: xor with the byte, then multiply. The cast
    // matters for the bytes of é, which a signed char would extend into the upper bits of the
    // hash.
    for (const char c : w.text()) expected = (expected ^ static_cast<std::uint8_t>(c)) * 0x100000001b3ULL;
    EXPECT_EQ(hash, expected);
  }
}

}  // namespace
}  // namespace lumo::core::json

namespace lumo::core::json {
namespace {

// A member stored in another unit than it is held: seconds held, whole minutes written.
struct Timer {
  std::uint32_t seconds = 0;
  std::string name;
  friend bool operator==(const Timer&, const Timer&) = default;
};
// Stands in for a plain member in the field list. Each way in or out has its own function here,
// and they have to apply the same factor of 60, or text, tree and debug output would disagree.
struct Minutes {
  static Result<void> read(const Value& v, Timer& t) {
    std::uint32_t m = 0;
    // Qualified because the name read inside this struct would find its own member function first.
    LUMO_TRY(json::read(v, m));
    t.seconds = m * 60;
    return {};
  }
  static bool pull(detail::Pull& in, Timer& t) {
    std::uint32_t m = 0;
    // The timer is assigned after the number has been read, so a refused number leaves it
    // unchanged.
    if (!detail::pull(in, m)) return false;
    t.seconds = m * 60;
    return true;
  }
  // Integer division drops spare seconds: 200 seconds are written as 3 and read back as 180.
  static void write(Writer& w, const Timer& t) { w.integer(std::uint64_t{t.seconds / 60}); }
  static Value to_value(const Timer& t) { return json::to_value(t.seconds / 60); }
  static void debug_form(std::string& out, const Timer& t) { out += std::to_string(t.seconds / 60) + "min"; }
};
constexpr auto json_fields(std::type_identity<Timer>) {
  return fields<Timer>("Timer", FieldDef<Minutes>{"minutes"}, field<&Timer::name>("name"));
}

TEST(JsonRecord, FieldsOfTheirOwnKindReadAndWriteEveryWay) {
  const Timer t{180, "oeuf"};
  EXPECT_EQ(to_text(t, Writer::Style::Compact), R"({"minutes":3,"name":"oeuf"})");
  EXPECT_EQ(from_text<Timer>(R"({"name":"oeuf","minutes":3})"), t);
  // In array form the custom field takes its place by position like any other: 3 minutes first,
  // then the name.
  EXPECT_EQ(from_text<Timer>(R"([3,"oeuf"])"), t);
  EXPECT_EQ(from_value<Timer>(to_value(t)), t);
  EXPECT_EQ(error_of<Timer>(R"({"minutes":-3,"name":"oeuf"})"),
            "invalid value: integer `-3`, expected u32 at line 1 column 13");
  // Shows the suffix added by Minutes, whereas debug below prints the bare number.
  EXPECT_EQ(debug_form(t), R"(Timer { minutes: 3min, name: "oeuf" })");
  EXPECT_EQ(debug(t), R"(Timer { minutes: 3, name: "oeuf" })");
  Writer w(Writer::Style::Compact);
  // Member 0 is the minutes field; its value is written alone, without its name.
  write_member(w, t, 0);
  EXPECT_EQ(w.text(), "3");
}

// Members declared out of byte order, floats, maps keyed by numbers and unordered maps.
struct Mixed {
  float z = 0.1f;
  std::map<std::int32_t, bool> marks;
  std::unordered_map<std::string, double> times;
  std::optional<Roam> roam;
  Timer timer;
  std::vector<Pair> pairs;
  std::string a;
};
// The member a is listed a second time under a name that needs escaping and whose capital Z sorts
// before the lower-case names in byte order.
constexpr auto json_fields(std::type_identity<Mixed>) {
  return fields<Mixed>("Mixed", field<&Mixed::z>("z"), field<&Mixed::marks>("marks"), field<&Mixed::times>("times"),
                       field<&Mixed::roam>("roam"), field<&Mixed::timer>("timer"), field<&Mixed::pairs>("pairs"),
                       field<&Mixed::a>("a"), field<&Mixed::a>("Z\"q"));
}

TEST(JsonRecord, WritingAsTheValueTreeWritesItsText) {
  Mixed full;
  // By number these keys run -1, 9, 10, but as strings "10" comes before "9", so the two orders
  // can be told apart.
  full.marks = {{9, true}, {10, false}, {-1, true}};
  // Likewise in byte order: "B" comes before "a", and "é" after every ASCII key.
  full.times = {{"b", 1.5}, {"a", -0.25}, {"é", 3.0}, {"B", 1e300}};
  full.roam = Roam(std::in_place_index<1>, Teleport{true});
  full.timer = {120, "t"};
  full.pairs = {Pair{-3, 7, {"x"}}, Pair{}};
  full.a = "\x01\xff";
  Mixed other;
  // Not finite, so this member is written as null.
  other.z = std::numeric_limits<float>::infinity();
  other.roam = Roam(std::in_place_index<2>, -4);
  for (const Mixed& m : {Mixed{}, full, other}) {
    Writer direct(Writer::Style::Compact);
    write_as_value(direct, m);
    Writer through(Writer::Style::Compact);
    write_value(through, to_value(m));
    // Neither text is spelled out: the rule is that writing directly gives the same bytes as
    // building the tree and writing that, for the default, the full and the partly filled value.
    EXPECT_EQ(direct.text(), through.text());
  }
}

}  // namespace
}  // namespace lumo::core::json
