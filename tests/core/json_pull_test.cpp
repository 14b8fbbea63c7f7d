// The pull reader that `from_text` tries first must read exactly what the
// tree reader reads: every text it accepts reads the same through `parse`
// and `read`, and the texts it refuses are the ones the tree refuses.
#include "core/json_pull.hpp"

#include <random>

#include <gtest/gtest.h>

#include "core/json.hpp"
#include "core/json_write.hpp"

namespace lumo::core::json {
namespace {

// The names for these enumerators are given below in the same order; the two lists have to change
// together.
enum class Tone : std::uint8_t { Low, High };

// An alternative without data. Its equality is needed because the comparison of Mixed reaches it
// through the variant.
struct Rest {
  friend bool operator==(const Rest&, const Rest&) = default;
};
using Move = std::variant<Rest, std::int32_t, std::pair<std::uint8_t, bool>>;

}  // namespace

// A specialization has to stand in a namespace that encloses its template, so the unnamed
// namespace is closed above and opened again after these two.
template <>
struct EnumNames<Tone> {
  static constexpr std::string_view name = "Tone";
  static constexpr std::array<std::string_view, 2> values{"Low", "High"};
};
// Names go by position in the variant: the integer is written as Step and the pair as Jump.
template <>
struct VariantNames<Move> {
  static constexpr std::array<std::string_view, 3> values{"Rest", "Step", "Jump"};
};

namespace {

// Brings together the shapes the readers have to agree on: small and wide integers, both float
// widths, an enumeration with data, number keys, fixed-length lists and hex bytes. The defaulted
// equality compares every member, so a difference in one of them fails a test.
struct Mixed {
  std::int16_t a = 0;
  std::optional<std::uint8_t> b;
  std::vector<std::string> c;
  double d = 0;
  float f = 0;
  Move move;
  std::map<std::int32_t, std::uint8_t> map;
  std::tuple<std::string, std::int64_t, Tone> tuple;
  std::array<std::uint64_t, 2> pair{};
  std::set<std::uint16_t> set;
  Hex hex;
  friend bool operator==(const Mixed&, const Mixed&) = default;
};

// The order here is also the order of the elements when a Mixed is read from an array. Field a has
// no absence rule and must be present; b may be missing, and the others then keep their defaults.
// That is why most rows below spell out just a and b.
constexpr auto json_fields(std::type_identity<Mixed>) {
  using M = Mixed;
  constexpr auto def = Absent::Defaulted;
  return fields<M>("Mixed", field<&M::a>("a"), field<&M::b>("b", Absent::Optional), field<&M::c>("c", def),
                   field<&M::d>("d", def), field<&M::f>("f", def), field<&M::move>("move", def),
                   field<&M::map>("map", def), field<&M::tuple>("tuple", def), field<&M::pair>("pair", def),
                   field<&M::set>("set", def), field<&M::hex>("hex", def));
}

// One to three random edits of `t`, each a byte of `pieces` put in, a byte
// overwritten or taken out, or the text cut short.
void mangle(std::string& t, std::mt19937& rng, std::string_view pieces) {
  for (int edits = 1 + static_cast<int>(rng() % 3); edits > 0; --edits) {
    // The position may equal the length: an insertion then appends, the overwrite and the removal
    // are skipped by their guards, and the cut changes nothing.
    const std::size_t at = rng() % (t.size() + 1);
    const char c = pieces[rng() % pieces.size()];
    switch (rng() % 4) {
      case 0: t.insert(at, 1, c); break;
      case 1:
        if (at < t.size()) t[at] = c;
        break;
      case 2:
        if (at < t.size()) t.erase(at, 1);
        break;
      // Keeps the first `at` characters, possibly none, so an empty text is among the results.
      default: t.resize(at);
    }
  }
}

// Whether the tree reads the text, and what it reads.
std::optional<Mixed> through_tree(std::string_view text) {
  auto v = parse(text);
  if (!v) return std::nullopt;
  Mixed out{};
  // A text can be sound JSON and still fail here, for instance with 256 for b. Both kinds of
  // refusal give the same empty result.
  if (!read(*v, out)) return std::nullopt;
  return out;
}

// Calls the fast reader directly, without any fallback, so its own refusals stay visible. A
// half-filled result is dropped with them.
std::optional<Mixed> through_pull(std::string_view text) {
  Mixed out{};
  if (!detail::read_fast(text, out)) return std::nullopt;
  return out;
}

TEST(JsonPull, ReadsWhatTheTreeReads) {
  // The rows place these inside an object, which brings the nesting to 127 and 128 levels.
  const std::string deep = std::string(126, '[') + std::string(126, ']');
  const std::string too_deep = std::string(127, '[') + std::string(127, ']');
  // No row states whether it should be accepted; the loop asks that both readers decide alike and
  // read the same value. Rows sit in pairs around a limit, such as 255 and 256 for b, or
  // 18446744073709551615 and the number after it for the 64-bit pair.
  const std::string rows[] = {
      R"({"a":1,"b":null})",
      R"( {"a" : -32768 , "b" : 255 } )",
      R"({"a":32768,"b":null})",
      R"({"a":-0,"b":null,"d":-0,"f":-0.0})",
      R"({"a":1.0,"b":null})",
      R"({"a":1e0,"b":null})",
      R"({"a":01,"b":null})",
      R"({"a":1,"b":256})",
      R"({"a":1,"b":-1})",
      R"({"a":1,"b":null,"d":1e400})",
      R"({"a":1,"b":null,"d":-1.5e-3,"f":3.4028235e38})",
      R"({"a":1,"b":null,"f":1e39})",
      R"({"a":1,"b":null,"d":18446744073709551615})",
      R"({"a":1,"b":null,"d":-9223372036854775808})",
      R"({"a":1,"b":null,"pair":[18446744073709551615,0]})",
      R"({"a":1,"b":null,"pair":[18446744073709551616,0]})",
      R"({"a":1,"b":null,"c":["\"\\\/\b\f\n\r\t","\u00e9\uD83D\uDE00","\u0000","é"]})",
      R"({"a":1,"b":null,"c":["\uD83D"]})",
      R"({"a":1,"b":null,"c":["\uDE00"]})",
      R"({"a":1,"b":null,"c":["\x"]})",
      R"({"a":1,"b":null,"c":["\u12G4"]})",
      "{\"a\":1,\"b\":null,\"c\":[\"tab\there\"]}",
      "{\"a\":1,\"b\":null,\"c\":[\"\xC3\"]}",
      "{\"a\":1,\"b\":null,\"c\":[\"a" + std::string(1, '\0') + "b\"]}",
      "{\"a\":1,\"b\":null}" + std::string(1, '\0'),
      "\xEF\xBB\xBF{\"a\":1,\"b\":null}",
      R"({"a":1,"b":null,"c":[]})",
      R"({"a":1,"b":null,"c":["x",]})",
      R"({"a":1,"b":null,})",
      R"({"a":1,"a":2,"b":null})",
      R"({"b":null})",
      R"({"a":1})",
      R"([1,null])",
      R"([1])",
      R"([1,null,[],0,0,"Rest",{},["",0,"Low"],[0,0],[],"",7])",
      R"({"a":1,"b":null,"move":"Rest"})",
      R"({"a":1,"b":null,"move":{"Rest":null}})",
      R"({"a":1,"b":null,"move":{"Rest":0}})",
      R"({"a":1,"b":null,"move":"Step"})",
      R"({"a":1,"b":null,"move":{"Step":-4}})",
      R"({"a":1,"b":null,"move":{"Jump":[3,true]}})",
      R"({"a":1,"b":null,"move":{"Jump":[3,true],"Step":1}})",
      R"({"a":1,"b":null,"move":{}})",
      R"({"a":1,"b":null,"move":{"Fly":1}})",
      R"({"a":1,"b":null,"map":{"-2":1,"10":2,"-2":3}})",
      R"({"a":1,"b":null,"map":{"+2":1}})",
      R"({"a":1,"b":null,"map":{"x":1}})",
      R"({"a":1,"b":null,"tuple":["\u0041",-5,"High"]})",
      R"({"a":1,"b":null,"tuple":["A",-5,"Middle"]})",
      R"({"a":1,"b":null,"tuple":["A",-5]})",
      R"({"a":1,"b":null,"tuple":["A",-5,"Low",1]})",
      R"({"a":1,"b":null,"pair":[1]})",
      R"({"a":1,"b":null,"pair":[1,2,3]})",
      R"({"a":1,"b":null,"set":[5,1,5]})",
      R"({"a":1,"b":null,"hex":"00ff"})",
      R"({"a":1,"b":null,"hex":"0g"})",
      R"({"a":1,"b":null,"other":{"x":[true,false,null,"s",1.5,-2]}})",
      R"({"a":1,"b":null,"other":tru})",
      R"({"a":1,"b":null,"other":nul})",
      R"({"a":1,"b":null,"other":)" + deep + "}",
      R"({"a":1,"b":null,"other":)" + too_deep + "}",
      R"({"a":1,"b":null} x)",
      R"({"a":1,"b":null}})",
      R"({"a":1 "b":null})",
      R"({"a":1,"b":null)",
      R"({'a':1})",
      "",
      "   ",
  };
  for (const std::string& text : rows) {
    const auto tree = through_tree(text);
    const auto pulled = through_pull(text);
    EXPECT_EQ(pulled.has_value(), tree.has_value()) << text;
    if (pulled && tree) {
      // Compared just when both succeeded; a split decision has already been reported above.
      EXPECT_EQ(*pulled, *tree) << text;
    }
  }
}

TEST(JsonPull, MangledTextsNeverReadOtherwise) {
  // The starting value fills every field, so that a random edit can land in any kind of value,
  // including strings with quotes and non-ASCII bytes.
  Mixed m;
  m.a = -7;
  m.b = 3;
  m.c = {"une \"pomme\"", "é", ""};
  m.d = 0.1;
  m.f = -2.5F;
  m.move = std::pair<std::uint8_t, bool>{9, true};
  m.map = {{-1, 2}, {40, 5}};
  m.tuple = {"t", -900, Tone::High};
  m.pair = {1, 18446744073709551615ULL};
  m.set = {3, 9};
  m.hex.bytes = {0, 0xAB};
  const std::string text = to_text(m, Writer::Style::Compact);
  // The untouched text must pass the pull reader first. If it were refused, the loop below could
  // skip nearly every round and prove nothing.
  ASSERT_EQ(through_pull(text), m);
  // A fixed seed gives the same edits on each run, so a failing text can be reproduced.
  std::mt19937 rng(35);
  // Drawn from JSON's punctuation, digits, exponent signs and letters of its literals, so that
  // many edits stay close to valid JSON.
  const std::string_view pieces = "{}[],:\"\\ 0-1.eE9nultrfaxb";
  for (int round = 0; round < 20000; ++round) {
    std::string t = text;
    mangle(t, rng, pieces);
    const auto pulled = through_pull(t);
    // Refusing is allowed here, since the tree reader then takes over. What must not happen is
    // accepting a text the tree refuses, or reading it differently.
    if (!pulled) continue;
    const auto tree = through_tree(t);
    ASSERT_TRUE(tree) << t;
    ASSERT_EQ(*pulled, *tree) << t;
  }
}

// The tree the pull reader makes of a value (the messages of a room are read
// that way first) is the one `parse` makes, over lists long and short, nested,
// holding brackets and escapes in strings, cut anywhere or mangled.
TEST(JsonPull, ReadsTheTreesTheTreeReaderReads) {
  // Two trees count as equal when their compact texts are the same.
  const auto compact = [](const Value& v) {
    Writer w(Writer::Style::Compact);
    write_value(w, tree(v));
    return w.take();
  };
  const auto pulled = [](std::string_view text) -> std::optional<Value> {
    detail::Pull in(text);
    Value v;
    // Without the check for the end, "[1] x" would pass as the list [1].
    if (!in.value(v) || !in.at_end()) return std::nullopt;
    return v;
  };
  // A value kept as its text: the text from its first character to its last.
  const auto raw = [](std::string_view text) -> std::optional<std::string_view> {
    detail::Pull in(text);
    // The result is a view into the given text, so the text has to outlive it; the loop below
    // keeps it in t.
    std::string_view out;
    if (!in.raw(out) || !in.at_end()) return std::nullopt;
    return out;
  };
  // Strips the four blanks JSON allows around a value, which the raw text must leave out.
  const auto trimmed = [](std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
  };
  // A list of 300 numbers, far longer than the other rows.
  std::string longer = "[";
  for (int i = 0; i < 300; ++i) longer += (i ? "," : "") + std::to_string(i);
  longer += "]";
  const std::string rows[] = {
      R"([])",
      R"([ ])",
      R"([1,2,3])",
      R"({"a":[[1,2],[3,[4,5,[6]]]],"b":[{"c":[7,8]},[]]})",
      R"(["]",",","[",""],[\",{"k":"}"}])",
      R"([[[[[1,2],[3]]]],[[[[4]]]]])",
      R"({"x":{"y":{"z":[true,false,null,1.5,-2,"s"]}}})",
      R"([1,2,)",
      R"(["a\)",
      R"(["a",1])",
      R"([1 2])",
      R"([,])",
      longer,
  };
  std::mt19937 rng(62);
  const std::string_view pieces = "[]{},:\"\\ 0-1.9nul";
  for (const std::string& row : rows) {
    for (int round = 0; round < 400; ++round) {
      std::string t = row;
      // Round 0 keeps the row as it is; the other 399 each start again from the clean row, so
      // edits do not pile up.
      if (round > 0) mangle(t, rng, pieces);
      const auto by_pull = pulled(t);
      const auto by_tree = parse(t);
      // Kept as text, a value is taken exactly where the pull reader takes it.
      const auto by_raw = raw(t);
      ASSERT_EQ(by_raw.has_value(), by_pull.has_value()) << t;
      if (by_raw) {
        ASSERT_EQ(*by_raw, trimmed(t)) << t;
      }
      // A text the pull reader refuses is read again by the tree reader.
      if (round == 0) {
        // Mangled texts are left out of this check, because there the pull reader may refuse what
        // the tree reader accepts.
        ASSERT_EQ(by_pull.has_value(), by_tree.has_value()) << t;
      }
      if (!by_pull) continue;
      ASSERT_TRUE(by_tree) << t;
      // Reached when the pull reader accepted the text, mangled or not; the tree reader must then
      // have accepted it too.
      ASSERT_EQ(compact(*by_pull), compact(*by_tree)) << t;
    }
  }
  // Numbers at the edges of what the pull reader reads itself: kept as text exactly where it reads them.
  for (const std::string_view n :
       {"1e999", "-1e-400", "123456789012345678", "1234567890123456789", "18446744073709551616", "-9223372036854775808",
        "-9223372036854775809", "0.000e-99", "-0", "1E+2", "1.5e300", "1e-300", "2.5e-308", "1e0400", "01", "1.", "-"})
    EXPECT_EQ(raw(n).has_value(), pulled(n).has_value()) << n;
}

}  // namespace
}  // namespace lumo::core::json
