/*
 * Fixes the JSON form of SaveData: the exact text written, the order of its keys, and which inputs
 * are read or refused, with their messages. There are two ways in, deserialize_json straight from
 * text and deserialize_value from a parsed tree, and they differ on some rules, such as repeated
 * keys. The row tables build their inputs with required, which drops or adds keys around a
 * smallest valid object, and reduce each result to "ok" or a message.
 */
#include "runtime/save/save_data.hpp"

#include <gtest/gtest.h>

#include "core/json_write.hpp"
#include "support/save_fixture.hpp"

namespace lumo::save {
namespace {

// `n` lines of `value` at `indent` spaces, as the pretty writer lists array elements.
std::string lines(int n, std::string_view value, int indent) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    out += std::string(static_cast<std::size_t>(indent), ' ');
    out += value;
    // The last element has no comma but keeps its line break, so the raw text that follows can
    // start with the closing bracket's indent.
    out += i + 1 < n ? ",\n" : "\n";
  }
  return out;
}

SaveData small_save() {
  SaveData s;
  s.map = "M01";
  s.name = "A";
  s.playtime = 3600;
  // Given out of order on purpose: the golden text lists "2" before "10", by number, where sorting
  // the keys as text would put "10" first.
  s.hero_exps = {{10, 1}, {2, 5}};
  return s;
}

std::string golden() {
  // Compared byte for byte, so the spaces inside the raw strings are part of the test and must not
  // be reformatted. A new field needs its line here at its place in the key order.
  return std::string(R"({
  "map": "M01",
  "position": [
    0.0,
    0.0,
    0.0
  ],
  "facing": 0.0,
  "spawn": false,
  "story": [
    0,
    0,
    0
  ],
  "night": false,
  "flags": [],
  "marks": [],
  "global": [],
  "items": [],
  "summary": 0,
  "name": "A",
  "look": {
    "body": 7,
    "legs": 215,
    "feet": 120,
    "hair": 0,
    "hair_colour": 0,
    "face": 0,
    "skin": 3,
    "eyes": 0,
    "skyborn": true,
    "weapon": 4,
    "worn": [],
    "build": {
      "width": 4096,
      "height": 4096
    }
  },
  "opened": [],
  "bag": [],
  "pocket": null,
  "gold": 0,
  "exp": 0,
  "playtime": 3600.0,
  "gathered": [],
  "companion": null,
  "hp": null,
  "mp": null,
  "party": [],
  "roster": [],
  "nodes": [],
  "threads": [],
  "live": 0,
  "clock": null,
  "learned": [],
  "seeds": {
    "by_vocation": {},
    "skill_points": 0
  },
  "revive_map": null,
  "banked": 0,
  "medals_given": 0,
  "online_unlocked": false,
  "recipes": [],
  "recipes_made": [],
  "alchemies": 0,
  "hero_vocation": null,
  "hero_exps": {
    "2": 5,
    "10": 1
  },
  "quests": [],
  "quest_log": [],
  "skills": {
    "pool": 0,
    "trees": [
)") + lines(27, "0", 6) +
         R"(    ]
  },
  "express_stop": 0,
  "hero_revocations": {},
  "hero_poisoned": false,
  "hero_outfits": {},
  "ship": null,
  "sky": null,
  "bestiary": {
    "defeated": {}
  },
  "tactics": [],
  "back_line": [],
  "treasure_maps": {
    "maps": []
  },
  "map_label": 0,
  "quest_tally": 0,
  "express_landings": 0,
  "guests": 0,
  "royal_guests": 0,
  "realm_visit": 0,
  "quest_news": false,
  "vpc": {
    "stock": [],
    "expires": 0,
    "visited": false
  },
  "rencontre": {
    "register": {
      "places": [
)" + lines(30, "null", 8) +
         R"(      ],
      "total": 0,
      "rank": 1
    },
    "card": null,
    "player_id": null,
    "canvassed": 0
  },
  "accolades": {
    "earned": [],
    "worn": null,
    "records": {
      "victories": 0,
      "wipeouts": 0,
      "grottos": 0,
      "grotto_level": 0,
      "legend_level": 0,
      "herbs": 0,
      "discovered": []
    },
    "first_clear": null,
    "end_title": null
  },
  "attitudes": null
})";
}

TEST(SaveData, WritesTheGoldenJournal) {
  EXPECT_EQ(serialize(small_save()), golden());
  auto back = deserialize_json(golden());
  // Reading the golden text back shows that no field of the small record is lost or changed by
  // writing.
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(*back, small_save());
}

TEST(SaveData, FieldIndexIsTheKeyOrder) {
  EXPECT_EQ(SaveData::field_index("map"), 0U);
  EXPECT_EQ(SaveData::field_index("look"), 12U);
  // Indexes start at 0, so the last key at 63 means 64 fields, the number named in the array
  // messages below. Names are matched with their case.
  EXPECT_EQ(SaveData::field_index("attitudes"), 63U);
  EXPECT_EQ(SaveData::field_index("Map"), std::nullopt);
}

TEST(SaveData, FullRecordRoundTripsInTextAndTree) {
  const SaveData full = test::full_save();
  const std::string text = serialize(full);
  auto back = deserialize_json(text);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(*back, full);
  // Writing the record again must give the same text, which also catches a change that the
  // comparison of records would miss.
  EXPECT_EQ(serialize(*back), text);
  auto parsed = core::json::parse(text);
  ASSERT_TRUE(parsed);
  auto from_tree = deserialize_value(std::move(*parsed));
  ASSERT_TRUE(from_tree) << from_tree.error().to_string();
  EXPECT_EQ(*from_tree, full);
  // A name with a quote and a line break is escaped.
  EXPECT_NE(text.find(R"("name": "Aël \"le\"\nhéros")"), std::string::npos);
}

// The twelve required keys, each in its shape.
std::string required(std::string_view drop = "", std::string_view extra = "") {
  const std::pair<std::string_view, std::string_view> keys[] = {
      {"map", "\"M01\""},
      {"position", "[1, 2, 3]"},
      {"facing", "0.5"},
      {"story", "[1, 2, 3]"},
      {"night", "true"},
      {"flags", "[3, 1]"},
      {"marks", "[]"},
      {"global", "[4]"},
      {"items", "[]"},
      {"summary", "7"},
      {"name", "\"H\""},
      {"look", R"({"body":1,"legs":2,"feet":3,"hair":4,"hair_colour":5,"face":6,"skin":7,"eyes":0,"skyborn":false})"},
  };
  std::string out = "{";
  for (const auto& [key, value] : keys) {
    // The angle brackets mark whole names, so "<map>" cannot match part of a longer key, and
    // several keys can be dropped with one string.
    if (drop.find(fmt::format("<{}>", key)) != std::string_view::npos) continue;
    if (out.size() > 1) out += ", ";
    out += fmt::format("\"{}\": {}", key, value);
  }
  // The extra text is added as it stands behind the required keys, so naming one of them there
  // makes a duplicate unless it was dropped.
  if (!extra.empty()) out += fmt::format("{}{}", out.size() > 1 ? ", " : "", extra);
  return out + "}";
}

std::string error_of(const std::string& text) {
  auto r = deserialize_json(text);
  return r ? std::string("ok") : r.error().message();
}

std::string tree_error_of(const std::string& text) {
  auto v = core::json::parse(text);
  // A text that fails to parse gives the parser's own message, before any rule of the record
  // applies.
  if (!v) return v.error().message();
  auto r = deserialize_value(std::move(*v));
  return r ? std::string("ok") : r.error().message();
}

// Drops the " at line … column …" suffix.
std::string bare(std::string message) {
  // Searches from the end, so the same words inside a quoted value would be kept.
  const auto at = message.rfind(" at line ");
  return at == std::string::npos ? message : message.substr(0, at);
}

// The record in its array form, cut after `n` elements (repeating the last key's value past 64).
std::string array_of(int n) {
  // Reading and writing the smallest object first fills in all 64 fields in key order, which gives
  // the values their places in the array.
  auto whole = core::json::parse(serialize(*deserialize_json(required())));
  std::string out = "[";
  for (int i = 0; i < n; ++i) {
    if (i > 0) out += ",";
    const auto& members = whole->members;
    core::json::Writer w(core::json::Writer::Style::Compact);
    core::json::write_value(w, members[std::min<std::size_t>(static_cast<std::size_t>(i), members.size() - 1)].value);
    out += w.text();
  }
  return out + "]";
}

TEST(SaveData, ReadingRulesAndTheirMessages) {
  struct Row {
    std::string text;
    std::string message;
  };
  // In array form the fields go by position: 13 elements reach "look" at index 12, the last one
  // required. With 3, "spawn" at index 3 takes its default and "story" at 4 is the one missing,
  // hence length 4. In object form the first missing key in key order is reported, so "map" comes
  // before "look". An optional object that is present must still be complete, as the empty "vpc"
  // shows. 4294967296 and 256 are the first values too large for u32 and u8.
  const Row rows[] = {
      {required(), "ok"},
      {required("", R"("gold": 1, "gold": 1)"), "duplicate field `gold`"},
      {required("", R"("map": "M02")"), "duplicate field `map`"},
      {required("<night>"), "missing field `night`"},
      {required("<map><look>"), "missing field `map`"},
      {required("<map>", R"("Map": "M01", "zz": {"a": [[[{}]]]})"), "missing field `map`"},
      {required("", R"("companion": null)"), "ok"},
      {required("", R"("gold": null)"), "invalid type: null, expected u32"},
      {required("", R"("spawn": null)"), "invalid type: null, expected a boolean"},
      {required("", R"("gold": -1)"), "invalid value: integer `-1`, expected u32"},
      {required("", R"("gold": 4294967296)"), "invalid value: integer `4294967296`, expected u32"},
      {required("", R"("gold": 1.0)"), "invalid type: floating point `1.0`, expected u32"},
      {required("", R"("realm_visit": 256)"), "invalid value: integer `256`, expected u8"},
      {required("", R"("facing": 2)"), "duplicate field `facing`"},
      {required("", R"("hero_exps": {"6": 1})"), "ok"},
      {required("", R"("hero_exps": {"six": 1})"), "invalid value: expected key to be a number in quotes"},
      {required("", R"("flags": null)"), "duplicate field `flags`"},
      {required("<flags>", R"("flags": null)"), "invalid type: null, expected a sequence"},
      {required("<position>", R"("position": [1, 2])"), "invalid length 2, expected an array of length 3"},
      {required("<position>", R"("position": [1, 2, 3, 4])"), "trailing characters"},
      {required("", R"("vpc": {})"), "missing field `stock`"},
      {array_of(13), "ok"},
      {array_of(3), "invalid length 4, expected struct SaveData with 64 elements"},
      {array_of(0), "invalid length 0, expected struct SaveData with 64 elements"},
      {array_of(64), "ok"},
      {array_of(65), "trailing characters"},
      {"null", "invalid type: null, expected struct SaveData"},
      {"7", "invalid type: integer `7`, expected struct SaveData"},
      {"\"x\"", "invalid type: string \"x\", expected struct SaveData"},
      {"", "EOF while parsing a value"},
      {"  \n", "EOF while parsing a value"},
      {required() + " {}", "trailing characters"},
      {required() + " \t\r\n", "ok"},
      {"\xEF\xBB\xBF" + required(), "expected value"},
  };
  for (const Row& row : rows) EXPECT_EQ(bare(error_of(row.text)), row.message) << row.text;

  // The row with a second "facing" fails as a duplicate, so the key is dropped here to show that a
  // whole number is accepted for a float.
  auto facing = deserialize_json(required("<facing>", R"("facing": 2)"));
  ASSERT_TRUE(facing);
  EXPECT_EQ(facing->facing, 2.0F);
  const std::string no_night = required("<night>");
  // The text is a single line and the lack of a key is noticed at the closing brace, so the column
  // equals the length of the text.
  EXPECT_EQ(error_of(no_night), fmt::format("missing field `night` at line 1 column {}", no_night.size()));
}

TEST(SaveData, TreeWithTheTwelveKeysTakesTheMemberInitialisers) {
  auto got = deserialize_value(*core::json::parse(required()));
  ASSERT_TRUE(got) << got.error().to_string();
  SaveData expected;
  expected.map = "M01";
  expected.position = {1, 2, 3};
  expected.facing = 0.5F;
  expected.story = {1, 2, 3};
  expected.night = true;
  expected.flags = {3, 1};
  expected.global = {4};
  expected.summary = 7;
  expected.name = "H";
  // The 4 and the two empty braces stand for weapon, worn and build, which the JSON look leaves
  // out; they must take their defaults.
  expected.look = field::Appearance{1, 2, 3, 4, 5, 6, 7, 0, false, 4, {}, {}};
  EXPECT_EQ(*got, expected);
  // These defaults are not empty or zero, so they show that absent keys keep the member
  // initialisers: 30 places and rank 1.
  EXPECT_EQ(got->rencontre.register_.places.size(), 30U);
  EXPECT_EQ(got->rencontre.register_.rank, 1U);
}

TEST(SaveData, TreeReadingRules) {
  struct Row {
    std::string text;
    std::string message;
  };
  // Where the text reader meets a 65th element as trailing characters, the tree already knows the
  // array's full size and reports that.
  const Row rows[] = {
      {required("<look>"), "missing field `look`"},
      {required("<map><story><look>"), "missing field `map`"},
      {required("", R"("vpc": {})"), "missing field `stock`"},
      {required("<facing>", R"("facing": 2)"), "ok"},
      {required("<summary>", R"("summary": 2.5)"), "invalid type: floating point `2.5`, expected i32"},
      {required("", R"("unknown": [1, {"x": null}])"), "ok"},
      {"\"x\"", "invalid type: string \"x\", expected struct SaveData"},
      {array_of(65), "invalid length 65, expected fewer elements in array"},
      // A value holds a key once: the last one is kept.
      {required("", R"("gold": 1, "gold": 2)"), "ok"},
  };
  // Compared without bare, because a tree no longer knows lines and columns and its messages carry
  // no position.
  for (const Row& row : rows) EXPECT_EQ(tree_error_of(row.text), row.message) << row.text;
}

TEST(SaveData, EveryPrefixOfAFullJournalFailsCleanly) {
  const std::string text = serialize(test::full_save());
  // Steps back over anything behind the last brace: a prefix that lacked only a final line break
  // would still be a complete record and would be read.
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] != '}') --end;
  // The cuts fall inside numbers, names, escapes and two-byte letters. ASSERT stops at the first
  // prefix that is accepted and prints its length.
  for (std::size_t n = 0; n + 1 < end; ++n) ASSERT_FALSE(deserialize_json(std::string_view(text).substr(0, n))) << n;
}

}  // namespace
}  // namespace lumo::save
