/*
 * Runs JSON text through read_text into two nested structs and compares either the bound fields or
 * the exact error text, line and column included. The read_json overloads do the binding: each
 * chains Record calls by member name and ends with finish, and Outer's nested object goes on to
 * the overload for Inner. error_of turns one reading into a single string, so that data and syntax
 * errors can stand in tables. Other tests look at the Value tree that parse returns, at its
 * nesting limit, at the refusal of unknown members and at the layout of written JSON.
 */
#include "core/json.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/json_write.hpp"

namespace lumo::core::json {

enum class Shade : std::uint8_t { Light, Dark, Darker };

// Gives the reader the spellings it accepts for Shade and the name shown in "expected enum Shade".
// Matching minds the case: `dark` is refused although `Dark` exists.
template <>
struct EnumNames<Shade> {
  static constexpr std::string_view name = "Shade";
  // In the order of the enumerators, so position 2 is Darker. A new enumerator needs its name at
  // the same place and a larger array.
  static constexpr std::array<std::string_view, 3> values{"Light", "Dark", "Darker"};
};

namespace {

struct Inner {
  // True and not false, so that a member left alone can be told from a zeroed one.
  bool on = true;
  Shade shade = Shade::Light;
};

// Neither member is required: one that is absent leaves `in` as it was.
Result<void> read_json(const Value& v, Inner& in) {
  return Record(v, "Inner").field("on", in.on).field("shade", in.shade).finish();
}

struct Outer {
  std::uint32_t count = 3;
  std::int16_t delta = 0;
  double scale = 1.0;
  std::string name;
  // Null leaves it empty without an error, while a sequence is refused with "expected a string".
  std::optional<std::string> note;
  std::vector<std::string> tags;
  // The range check reaches the innermost elements: `{"k": [256]}` is refused because 256 does not
  // fit u8.
  std::map<std::string, std::vector<std::uint8_t>> table;
  Inner inner;
};

// `name` alone is required, so `{"name": "a"}` is enough. Its absence is reported at the object's
// closing brace, once no more members can come.
Result<void> read_json(const Value& v, Outer& o) {
  return Record(v, "Outer")
      .field("count", o.count)
      .field("delta", o.delta)
      .field("scale", o.scale)
      .required("name", o.name)
      .field("note", o.note)
      .field("tags", o.tags)
      .field("table", o.table)
      .field("inner", o.inner)
      .finish();
}

std::string error_of(std::string_view text) {
  Outer o;
  auto r = read_text(text, o);
  return r ? std::string("ok") : r.error().to_string();
}

TEST(Json, BindsEveryKindOfField) {
  Outer o;
  const char* text = R"({
  "count": 4294967295,
  "delta": -32768,
  "scale": 2,
  "name": "é\u00e9\n",
  "note": null,
  "tags": ["a", "b"],
  "table": {"x": [1, 2], "y": [], "x": [3]},
  "inner": {"shade": "Darker"},
  "extra": {"deep": [1, {"z": null}]}
})";
  // The message is evaluated on failure alone, when the second reading has an error to give.
  ASSERT_TRUE(read_text(text, o)) << read_text(text, o).error().to_string();
  EXPECT_EQ(o.count, 4294967295u);
  EXPECT_EQ(o.delta, -32768);
  // An integer is accepted for a double. The reverse, `1.0` for a u32, is an error in the next
  // test.
  EXPECT_EQ(o.scale, 2.0);
  EXPECT_EQ(o.name, "éé\n");
  EXPECT_FALSE(o.note);
  EXPECT_EQ(o.tags, (std::vector<std::string>{"a", "b"}));
  // A map keeps the last value of a repeated key.
  EXPECT_EQ(o.table, (std::map<std::string, std::vector<std::uint8_t>>{{"x", {3}}, {"y", {}}}));
  EXPECT_TRUE(o.inner.on) << "absent members keep their defaults";
  EXPECT_EQ(o.inner.shade, Shade::Darker);
}

// The column is that of the value's last character, counted from 1. In `{"name": "a", "count":
// -1}` the minus is character 24 and the digit 25, so the error says 25. A duplicate is placed at
// the closing quote of the second key.
TEST(Json, DataErrorsNameTheValueAndThePlace) {
  struct Case {
    const char* text;
    const char* error;
  };
  // A right kind outside the range is an "invalid value", a wrong kind an "invalid type". Numbers
  // are quoted as parsed and not as typed: `2.5e0` shows as `2.5`.
  const Case cases[] = {
      {R"({"name": "a", "count": -1})", "invalid value: integer `-1`, expected u32 at line 1 column 25"},
      {R"({"name": "a", "count": 4294967296})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 33"},
      {R"({"name": "a", "count": 1.0})", "invalid type: floating point `1.0`, expected u32 at line 1 column 26"},
      {R"({"name": "a", "count": 2.5e0})", "invalid type: floating point `2.5`, expected u32 at line 1 column 28"},
      {R"({"name": "a", "count": "7"})", "invalid type: string \"7\", expected u32 at line 1 column 26"},
      {R"({"name": "a", "delta": 32768})", "invalid value: integer `32768`, expected i16 at line 1 column 28"},
      {R"({"name": "a", "delta": -32769})", "invalid value: integer `-32769`, expected i16 at line 1 column 29"},
      {R"({"name": "a", "scale": true})", "invalid type: boolean `true`, expected f64 at line 1 column 27"},
      {R"({"name": 5})", "invalid type: integer `5`, expected a string at line 1 column 10"},
      {R"({"name": "a", "note": []})", "invalid type: sequence, expected a string at line 1 column 24"},
      {R"({"name": "a", "tags": "x"})", "invalid type: string \"x\", expected a sequence at line 1 column 25"},
      {R"({"name": "a", "tags": ["x", 1]})", "invalid type: integer `1`, expected a string at line 1 column 29"},
      {R"({"name": "a", "table": []})", "invalid type: sequence, expected a map at line 1 column 25"},
      {R"({"name": "a", "table": {"k": [256]}})", "invalid value: integer `256`, expected u8 at line 1 column 33"},
      {R"({"name": "a", "inner": {"on": "yes"}})",
       "invalid type: string \"yes\", expected a boolean at line 1 column 35"},
      {R"({"name": "a", "inner": {"shade": "dark"}})",
       "unknown variant `dark`, expected one of `Light`, `Dark`, `Darker` at line 1 column 39"},
      {R"({"name": "a", "inner": {"shade": 1}})", "invalid type: integer `1`, expected enum Shade at line 1 column 34"},
      {R"({"name": "a", "inner": null})", "invalid type: null, expected struct Inner at line 1 column 27"},
      {R"([1])", "invalid type: sequence, expected struct Outer at line 1 column 3"},
      {R"({"name": "a", "count": 1, "count": 2})", "duplicate field `count` at line 1 column 33"},
      {R"({"name": "a", "inner": {"on": true, "on": true}})", "duplicate field `on` at line 1 column 40"},
      {"{\n  \"count\": 1\n}", "missing field `name` at line 3 column 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.text), c.error) << c.text;

  // A found string is quoted by its first 64 characters: a message stays
  // short whatever the file holds.
  const std::string long_text(100000, 'x');
  // One ellipsis inside the quotes stands for the other 99936 characters.
  const std::string quoted = std::string(64, 'x') + "…";
  const auto type_error = error_of(R"({"name": "a", "count": ")" + long_text + R"("})");
  // Compared up to the column alone, since that number grows with the length of the input.
  EXPECT_TRUE(type_error.starts_with("invalid type: string \"" + quoted + "\", expected u32 at line 1 column "))
      << type_error.substr(0, 200);
  const auto variant_error = error_of(R"({"name": "a", "inner": {"shade": ")" + long_text + R"("}})");
  EXPECT_TRUE(variant_error.starts_with("unknown variant `" + quoted + "`, expected one of `Light`"))
      << variant_error.substr(0, 200);
}

TEST(Json, SyntaxErrorsNameThePlace) {
  struct Case {
    // A string and not a pointer, since several cases hold a NUL that would cut a C string short.
    // Those are built with an explicit length, such as 3 for a brace, a NUL and a brace.
    std::string text;
    const char* error;
  };
  // Syntax is judged before the binding: `[1}` is reported for its brace and not for being a
  // sequence. A newline opens the next line at column 0, which is where a raw newline inside a
  // string is found.
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   \n ", "EOF while parsing a value at line 2 column 1"},
      {R"({"name": "a")", "EOF while parsing an object at line 1 column 12"},
      {R"({"name": "a"} x)", "trailing characters at line 1 column 15"},
      {R"({"name": "a"}{})", "trailing characters at line 1 column 14"},
      {"{\"name\": tru}", "expected ident at line 1 column 13"},
      {"{\"name\": 01}", "expected `,` or `}` at line 1 column 11"},
      {"{\"name\": -}", "invalid number at line 1 column 11"},
      {"{\"name\": \"a\nb\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {"{\"name\": \"\\q\"}", "invalid escape at line 1 column 12"},
      {"{\"name\": \"abc", "EOF while parsing a string at line 1 column 13"},
      {"{\"name\" 1}", "expected `:` at line 1 column 9"},
      {"{name: 1}", "key must be a string at line 1 column 3"},
      {"{\"a\": 1]", "expected `,` or `}` at line 1 column 8"},
      {"[1}", "expected `,` or `]` at line 1 column 3"},
      {"{\"a\": 1,}", "trailing comma at line 1 column 9"},
      {"// no\n{}", "expected value at line 1 column 1"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"{\"name\": 1e999}", "number out of range at line 1 column 14"},
      {"{\"name\": \"\xC3\"}", "texte non UTF-8 at line 1 column 11"},
      {"{\n \"name\": \"\xED\xA0\x80\"}", "texte non UTF-8 at line 2 column 11"},
      {std::string("{\"name\": \"a\0\"}", 14),
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 12"},
      // A NUL byte ends nothing: what follows it is still read.
      {std::string("{\"name\": \"a\"}\0", 14), "trailing characters at line 1 column 14"},
      {std::string("{\"name\": \"a\"}\n\0{\"x\": 1}", 23), "trailing characters at line 2 column 1"},
      {std::string("{\0}", 3), "key must be a string at line 1 column 2"},
      {std::string("[1, \0]", 6), "expected value at line 1 column 5"},
      {std::string("\0", 1), "expected value at line 1 column 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.text), c.error) << c.text;
}

// -0 counts as unsigned, and 18446744073709551615 is the largest value of 64 bits: one more
// becomes a float instead of an error. The tree keeps both members named `a`, where a struct field
// would refuse the second.
TEST(Json, KeepsTheWrittenFormOfNumbersAndEveryMember) {
  auto v =
      parse(R"({"a": 1, "b": 1.0, "c": -0, "d": -5, "e": 18446744073709551615, "f": 18446744073709551616, "a": 2})");
  ASSERT_TRUE(v);
  ASSERT_EQ(v->members.size(), 7u);
  using K = Value::Kind;
  const K kinds[] = {K::Unsigned, K::Float, K::Unsigned, K::Signed, K::Unsigned, K::Float, K::Unsigned};
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(v->members[i].value.kind, kinds[i]) << v->members[i].key;
  EXPECT_EQ(v->members[4].value.unsigned_value, 18446744073709551615u);
  EXPECT_EQ(v->find("a")->unsigned_value, 1u) << "find gives the first member";
  EXPECT_EQ(v->find("zz"), nullptr);
}

TEST(Json, LimitsNesting) {
  // Builds `depth` opening brackets and as many closing ones: 2 gives `[[]]`.
  auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(parse(nested(MAX_DEPTH)));
  auto deep = parse(nested(MAX_DEPTH + 1));
  ASSERT_FALSE(deep);
  // The refusal comes among the opening brackets, before a closing one is read. The column is
  // written out, so a new MAX_DEPTH changes this number too.
  EXPECT_EQ(deep.error().to_string(), "recursion limit exceeded at line 1 column 128");
  // Far deeper input fails the same way, without exhausting the stack.
  EXPECT_FALSE(parse(std::string(100000, '[')));
  EXPECT_FALSE(parse(std::string(50000, '{') + "\"a\":"));
}

TEST(Json, UnknownMembersCanBeRefused) {
  auto v = parse(R"({"x": 1, "y": 2})");
  ASSERT_TRUE(v);
  std::uint8_t x = 0;
  // Without deny_unknown, `y` would be skipped as `extra` is above. The error is placed at the
  // key's closing quote, character 12.
  auto r = Record(*v, "P").field("x", x).deny_unknown().finish();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "unknown field `y`, expected `x` at line 1 column 12");
  // The failure does not undo the binding: x already holds its value.
  EXPECT_EQ(x, 1);
}

TEST(Json, PrettyWritesTwoSpaceIndentInMemberOrder) {
  // The ordered type keeps the order of insertion, z before a. The default nlohmann type would
  // sort the keys.
  nlohmann::ordered_json j;
  j["z"] = 1;
  j["a"] = nlohmann::ordered_json::array();
  // A list of pairs that each start with a string becomes an object, a list of plain strings an
  // array: hence `m` is an object and `k` an array.
  j["m"] = {{"k", {"x", "é"}}, {"e", nlohmann::ordered_json::object()}};
  j["n"] = nullptr;
  // Empty arrays and objects stay on one line, é is written unescaped and no newline ends the
  // text.
  EXPECT_EQ(pretty(j),
            "{\n  \"z\": 1,\n  \"a\": [],\n  \"m\": {\n    \"k\": [\n      \"x\",\n      \"é\"\n    ],\n"
            "    \"e\": {}\n  },\n  \"n\": null\n}");
}

}  // namespace
}  // namespace lumo::core::json
