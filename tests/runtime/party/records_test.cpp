/*
 * Pins down the JSON forms of the stored records: what is accepted, what is refused and with which
 * words, and what is written back. Each input goes through two readers, one working straight from
 * the text and one converting a parsed value tree, because the two may differ in what they notice.
 * Further tests check the exact written text, the order of keys and the defaults for absent keys.
 * A change to a record's fields or their order shows up here as a changed message or text.
 */
#include <gtest/gtest.h>

#include "core/json.hpp"
#include "core/json_pull.hpp"
#include "core/json_write.hpp"
#include "runtime/field/appearance.hpp"
#include "runtime/field/ship.hpp"
#include "runtime/grotto/treasure_map.hpp"
#include "runtime/net/rencontre.hpp"
#include "runtime/party/accolades.hpp"
#include "runtime/party/member.hpp"
#include "runtime/party/vpc.hpp"
#include "runtime/scene/quest_entry.hpp"

namespace lumo {
namespace {

namespace json = core::json;

// Gives "ok" or the error message, so that success and failure fit the same column of the table.
template <typename T>
std::string text_error(std::string_view text) {
  auto r = json::from_text<T>(text);
  if (!r) return r.error().message();
  return "ok";
}

// Parses the whole text into a value first and converts that, so a syntax error would be reported
// before the record type is considered.
template <typename T>
std::string tree_error(std::string_view text) {
  auto v = json::parse(text);
  if (!v) return v.error().message();
  auto r = json::from_value<T>(std::move(*v));
  return r ? std::string("ok") : r.error().message();
}

// One row: a record read from a text, and what the text and tree readers say.
struct Row {
  // Plain function pointers let rows for different record types share one array; `row` picks the
  // two instances from its template argument.
  std::string (*text)(std::string_view);
  std::string (*tree)(std::string_view);
  std::string_view input;
  std::string_view in_text;
  std::string_view in_tree;
};

// An empty `in_tree` means that both readers are expected to say the same, so the third argument
// is given where they differ.
template <typename T>
constexpr Row row(std::string_view input, std::string_view in_text, std::string_view in_tree = {}) {
  return Row{&text_error<T>, &tree_error<T>, input, in_text, in_tree.empty() ? in_text : in_tree};
}

// Cuts the position off a message from the text reader. The search runs from the end, so an
// earlier " at line " inside a quoted input would survive; a message without a position comes back
// whole.
std::string strip(std::string m) {
  const auto at = m.rfind(" at line ");
  return at == std::string::npos ? m : m.substr(0, at);
}

// Records can be read from an object or from an array in field order. Unknown keys are skipped,
// whatever they hold. An optional value may be left out as a key, but in an array its place must
// be filled if a required element follows: Accolades accepts `[[1],null,[1,2,3,4,5,6]]` and
// refuses `[[1]]`. Missing elements at the end are accepted where they have defaults, so six of
// the seven for Records are enough.
TEST(StoredRecords, ShapesDefaultsAndErrors) {
  // The readers part ways twice: a repeated key is an error in the text but passes through the
  // tree, and a surplus element is "trailing characters" in one and a wrong length in the other.
  // Numbers are held to the field's type: 40000 exceeds the i16 limit of 32767, -32768 just fits,
  // and 12.0 is refused although it is whole. The length in a message is not always the count
  // given: `[1,1]` for TreasureMap reports 5.
  const Row rows[] = {
      row<party::Offer>(R"({"item":1,"left":2,"price":3,"extra":[1]})", "ok"),
      row<party::Offer>(R"({"item":1,"left":2})", "missing field `price`"),
      row<party::Offer>(R"({"item":1,"item":1,"left":2,"price":3})", "duplicate field `item`", "ok"),
      row<party::Accolades>(R"({"earned":[1],"records":[1,2,3,4,5,6]})", "ok"),
      row<party::Accolades>(R"([[1],null,[1,2,3,4,5,6]])", "ok"),
      row<party::Accolades>(R"([[1]])", "invalid length 1, expected struct Accolades with 5 elements"),
      row<party::Records>(R"([1,2,3,4,5,6])", "ok"),
      row<party::Records>(R"([1,2,3,4,5])", "invalid length 5, expected struct Records with 7 elements"),
      row<party::Records>(R"([1,2,3,4,5,6,[],9])", "trailing characters",
                          "invalid length 8, expected fewer elements in array"),
      row<party::Book>(R"({"defeated":{"ab":1}})", "invalid value: expected key to be a number in quotes"),
      row<party::Book>(R"([])", "ok"),
      row<field::Build>(R"({"width":40000,"height":1})", "invalid value: integer `40000`, expected i16"),
      row<field::Build>(R"({"width":12.0,"height":1})", "invalid type: floating point `12.0`, expected i16"),
      row<field::Build>(R"([1])", "invalid length 1, expected struct Build with 2 elements"),
      row<party::VpcState>(R"({"stock":[],"expires":-5,"visited":false})", "ok"),
      row<party::VpcState>(R"("x")", "invalid type: string \"x\", expected struct VpcState"),
      row<party::VpcState>(R"(null)", "invalid type: null, expected struct VpcState"),
      row<party::VpcState>(R"(3)", "invalid type: integer `3`, expected struct VpcState"),
      row<field::Appearance>(R"([1,2,3,4,5,6,7,8])", "invalid length 8, expected struct Appearance with 12 elements"),
      row<field::Appearance>(R"({"body":1,"legs":2,"feet":3,"hair":4,"hair_colour":5,"face":6,"skin":7,"eyes":8})",
                             "missing field `skyborn`"),
      row<field::Ship>(R"([[0,0,0],1,2,3,true])", "ok"),
      row<field::Ship>(R"([[0,0,0],1,2,3])", "invalid length 4, expected struct Ship with 6 elements"),
      row<scene::QuestEntry>(R"([12,3,5,[0,0,0,0,0,0]])", "ok"),
      row<scene::QuestEntry>(R"([12,3,5])", "invalid length 3, expected struct QuestEntry with 4 elements"),
      row<scene::QuestEntry>(R"({"quest":1,"progress":256,"bits":0,"counters":[0,0,0,0,0,0]})",
                             "invalid value: integer `256`, expected u8"),
      row<grotto::TreasureMap>(R"({"state":1,"kind":1,"location":0,"quality":2})", "missing field `seed`"),
      row<grotto::TreasureMap>(R"([1,1])", "invalid length 5, expected struct TreasureMap with 10 elements"),
      row<net::RencontreSave>(R"({"register":{"places":[null,"0A"],"total":1,"rank":1},"canvassed":0})", "ok"),
      row<net::RencontreSave>(R"({"register":{"places":["zz"],"total":1,"rank":1},"canvassed":0})",
                              "invalid value: string \"zz\", expected hexadecimal bytes"),
      row<party::Member>(R"({"name":"A","female":true,"vocation":1,"exp":0})", "missing field `look`"),
      row<party::Skills>(R"({"pool":1})", "missing field `trees`"),
      row<party::Skills>(R"({"pool":1,"trees":[1]})", "invalid length 1, expected an array of length 27"),
      row<party::Skills>(R"([1])", "invalid length 1, expected struct Skills with 2 elements"),
      row<party::Seeds>(R"({"skill_points":0})", "missing field `by_vocation`"),
      row<party::Seeds>(R"({"by_vocation":{"2":[1,2,3,4,5,6,7,8,9]},"skill_points":0})", "ok"),
      row<party::Accolades>(R"({"worn":1})", "missing field `earned`"),
      row<party::Accolades>(R"({"earned":[],"worn":70000,"records":[1,2,3,4,5,6]})",
                            "invalid value: integer `70000`, expected u16"),
      row<party::Accolades>(R"([[],null])", "invalid length 2, expected struct Accolades with 5 elements"),
      row<party::Accolades>(R"({"earned":[],"records":[0,0,0,0,0,0],"comment":{"a":[1]}})", "ok"),
      row<party::FirstClear>(R"([1,2,3,4,5,6,7,8,9,10,11,12,13])",
                             "invalid length 13, expected struct FirstClear with 14 elements"),
      row<party::Records>(R"({"victories":0,"wipeouts":0,"grottos":0,"grotto_level":0,"legend_level":0,"herbs":-1})",
                          "invalid value: integer `-1`, expected u32"),
      row<field::Build>(R"({"width":3768})", "missing field `height`"),
      row<field::Build>(R"({"height":1})", "missing field `width`"),
      row<field::Build>(R"([0,-32768])", "ok"),
      row<party::Skills>(R"({"pool":1,"trees":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],"x":1})", "ok"),
      row<party::Skills>(R"({"pool":1,"trees":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,256]})",
                         "invalid value: integer `256`, expected u8"),
  };
  for (const Row& r : rows) {
    // Only the text reader's message is stripped; the tree no longer knows where in the input a
    // value stood.
    EXPECT_EQ(strip(r.text(r.input)), r.in_text) << r.input;
    EXPECT_EQ(r.tree(r.input), r.in_tree) << r.input;
  }
}

TEST(StoredRecords, WrittenForms) {
  party::Book book;
  // Given out of order on purpose. The keys are written by number, 3 before 12, whereas sorting
  // them as strings would put "12" first.
  book.defeated = {{12, 1}, {3, 10}};
  EXPECT_EQ(json::to_text(book, json::Writer::Style::Compact), R"({"defeated":{"3":10,"12":1}})");
  EXPECT_EQ(
      json::to_text(party::FirstClear{}, json::Writer::Style::Compact),
      R"({"hours":0,"minutes":0,"victories":0,"monsters_pct":0,"almanac_pct":0,"alchemies":0,)"
      R"("items_pct":0,"wardrobe_pct":0,"titles":0,"grottos":0,"quests":0,"hero_max_hp":0,"wipeouts":0,"gold":0})");
  // Written here in the default style, so the round trip also covers a form other than the compact
  // one above.
  auto back = json::from_text<party::FirstClear>(json::to_text(party::FirstClear{}));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, party::FirstClear{});
  EXPECT_EQ(json::debug(field::Build{1, -2}), "Build { width: 1, height: -2 }");
  net::Register reg;
  // Bytes are written as lower-case hex pairs and an empty place as null. The reader also takes
  // upper case, as the "0A" row above shows.
  reg.places = {json::Hex{{0xAB, 0x01}}, std::nullopt};
  EXPECT_EQ(json::to_text(reg, json::Writer::Style::Compact), R"({"places":["ab01",null],"total":0,"rank":1})");
  // A value tree keeps an object's keys in byte order.
  const json::Value look = json::to_value(field::Appearance{});
  std::string keys;
  for (const auto& m : look.members) keys += m.key + " ";
  // This is not the order of the text form, where FirstClear above starts with `hours` and ends
  // with `gold`. A key that begins another comes first, as `hair` before `hair_colour`.
  EXPECT_EQ(keys, "body build eyes face feet hair hair_colour legs skin skyborn weapon worn ");
}

TEST(StoredRecords, AbsentKeysTakeTheirDefaults) {
  // The list repeats 3 and is unsorted; reading it into a set merges the repeat without an error.
  auto acc = json::from_text<party::Accolades>(R"({"earned":[3,1,3],"records":[1,2,3,4,5,6]})");
  ASSERT_TRUE(acc);
  EXPECT_EQ(acc->earned, (std::set<std::uint16_t>{1, 3}));
  EXPECT_FALSE(acc->worn);
  EXPECT_FALSE(acc->first_clear);
  EXPECT_FALSE(acc->end_title);
  // Only the weapon, the build and the worn list are absent here. The first two are checked
  // against their defaults, and `skyborn` has to be present, since leaving it out is an error.
  auto look = json::from_text<field::Appearance>(
      R"({"body":1,"legs":2,"feet":3,"hair":4,"hair_colour":5,"face":6,"skin":7,"eyes":8,"skyborn":true})");
  ASSERT_TRUE(look);
  EXPECT_EQ(look->weapon, field::STARTING_WEAPON);
  EXPECT_EQ(look->build, field::Build{});
  auto ship = json::from_text<field::Ship>(R"({"place":[1,2,3],"facing":1,"mooring":2,"map":3,"at_sea":true})");
  ASSERT_TRUE(ship);
  EXPECT_EQ(ship->speed, 0.0F);
  auto member = json::from_text<party::Member>(json::to_text(party::Member::make("A", true, 2, {})));
  ASSERT_TRUE(member);
  // The look comes from `Member::make`, not from this test, so the check covers both the starting
  // outfit and its passage through the text.
  EXPECT_EQ(member->look.weapon, 403U);
  EXPECT_EQ(member->look.worn, std::vector<std::uint32_t>{12498});
}

}  // namespace
}  // namespace lumo
