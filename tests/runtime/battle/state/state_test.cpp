/*
 * Pins the JSON form of a battle state and its records: the exact text, what reading accepts or
 * refuses, the wording of errors, the debug text and the hash. small_state and golden_text
 * describe the same state, one as a value and one as text, and have to be changed together. Input
 * is read by two routes, straight from text and through a parsed value tree, which differ in how
 * they treat positions and duplicate fields. The random cases use fixed seeds, so a failure comes
 * back on the next run.
 */
#include "runtime/battle/state/state.hpp"

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "core/json_pull.hpp"
#include "core/json_write.hpp"
#include "support/fake_battle.hpp"

namespace lumo::battle {
namespace {

namespace json = core::json;

// Gives "ok" or the error message, so that a table row can hold either as a plain string. This
// route still knows where it is in the text, so its messages can end with a line and column.
template <typename T>
std::string text_error(std::string_view text) {
  auto r = json::from_text<T>(text);
  return r ? std::string("ok") : r.error().message();
}

// Same as text_error but by way of the value tree. A text that does not parse gives the parser's
// message; after that, errors come from the tree, which has no positions. Repeated keys are
// already merged by then, the last one winning, so a duplicate field is not an error here.
template <typename T>
std::string tree_error(std::string_view text) {
  auto v = json::parse(text);
  if (!v) return v.error().message();
  auto r = json::from_value<T>(std::move(*v));
  return r ? std::string("ok") : r.error().message();
}

// Joins n copies with commas and no comma at the end: repeat("0", 3) gives 0,0,0. It builds JSON
// array contents of a chosen length.
std::string repeat(std::string_view item, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += (i ? "," : "") + std::string(item);
  return out;
}

// Fields not set here keep their defaults and still appear in the golden text, as 0, false, null
// or an empty list. A changed default therefore breaks the golden test.
Fighter small_fighter() {
  Fighter f;
  f.name = "Ana";
  f.level = 1;
  f.hp = 10;
  f.max_hp = 12;
  f.spells = {3};
  f.gear.parry = 0.5F;
  return f;
}

// Fighters are named by party position, so the only member is mate(0) throughout. Other tests
// index straight into these lists and into theft, so foes, members, status, tension, buffs, items
// and defeated_species each need at least one entry.
BattleState small_state() {
  BattleState s;
  s.rng = 7;
  s.turn = 2;
  // In order: species, hp, max_hp, stats, home, out, turns, mp. The floats are sums of powers of
  // two, so their short decimal text is exact, and -5 and -2.25 cover the signs.
  s.foes.push_back({12, 30, 40, {1, 2, 3, 4, -5, 6, 7}, {1.5F, 0.0F, -2.25F}, false, 3, 4});
  s.members.push_back(small_fighter());
  Ailments a;
  a.sleep = Countdown{1, 0};
  a.watched = std::pair<std::uint8_t, Who>{9, who::foe(0)};
  s.status.emplace_back(who::mate(0), a);
  s.tension.emplace_back(who::foe(0), 3);
  s.buffs.emplace_back(who::mate(0), Buffs{Level{-2, 5, 0}, Level{}, Level{1, 6, 4}});
  s.combo = Combo{who::mate(0), 2, 9};
  s.items.emplace_back(who::mate(0), 5, 2);
  s.exp = 10;
  s.gold = 20;
  s.loot = {7};
  s.defeated_species = {{12, 1}};
  s.exp_rate = 1.5F;
  s.theft = QuestLoot{7, 120, 1, 22, 2204, 22185, false};
  return s;
}

// Written by hand from the record tables, byte for byte.
std::string golden_text() {
  // Kept apart from the state's text because it is one complete record. The resist list has a
  // fixed length of 22.
  const std::string fighter =
      R"({"name":"Ana","masculine":false,"level":1,"vocation":0,"exp":0,"hp":10,"max_hp":12,"mp":0,"max_mp":0,)"
      R"("attack":0,"defense":0,"agility":0,"deftness":0,"might":0,"mending":0,"charm":0,"spells":[3],"resist":[)" +
      repeat("0", 22) +
      R"(],"gear":{"weapon":null,"weapon_noun":null,"pieces":[],"parry":0.5,"shield":false},"fixed":false})";
  // The writer leaves no field out: an unset optional is null and an empty list is []. Field order
  // counts as well, since both the golden comparison and the hash work on these exact bytes.
  return R"({"rng":7,"turn":2,"flee_tries":0,"foes_surprised":false,)"
         R"("foes":[{"species":12,"hp":30,"max_hp":40,"stats":[1,2,3,4,-5,6,7],"home":[1.5,0.0,-2.25],)"
         R"("out":false,"turns":3,"mp":4}],"members":[)" +
         fighter +
         R"(],"ally_hp":null,"status":[[{"Mate":0},{"sleep":[1,0],"paralysis":null,"confusion":null,)"
         R"("venom":false,"poison":false,"lost":null,"zero_zone":0,"flashdance":0,"watched":[9,{"Foe":0}],)"
         R"("paradin":0,"spotlit":false,"riled":false,"pilfered":false}]],"tension":[[{"Foe":0},3]],)"
         R"("buffs":[[{"Mate":0},[{"level":-2,"count":5,"second":0},{"level":0,"count":0,"second":0},)"
         R"({"level":1,"count":6,"second":4}]]],"wards":[],"ready":[],"combo":[{"Mate":0},2,9],"combo_count":0,)"
         R"("items":[[{"Mate":0},5,2]],"exp":10,"gold":20,"loot":[7],"defeated":[],"defeated_species":[[12,1]],)"
         R"("exp_rate":1.5,"gold_rate":null,"itemised":[],"rare_marked":[],)"
         R"("theft":{"quest":7,"species":120,"state":1,"map_hundreds":22,"map":2204,"item":22185,"rare":false}})";
}

TEST(BattleStateJson, GoldenTextIsWrittenByteForByteAndReadsBack) {
  const std::string golden = golden_text();
  EXPECT_EQ(write_battle_state(small_state()), golden);
  auto back = read_battle_state(golden);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(*back, small_state());
  EXPECT_EQ(write_battle_state(*back), golden);
  // The value tree reads back the same state.
  auto from_tree = read_battle_state_value(battle_state_value(small_state()));
  // This route never goes through text, so it would show a fault in the value conversion that the
  // text reader hides.
  ASSERT_TRUE(from_tree);
  EXPECT_EQ(*from_tree, small_state());
  // Blanks may follow the text, nothing else.
  EXPECT_TRUE(read_battle_state(golden + " \t\r\n"));
  EXPECT_FALSE(read_battle_state(golden + "x"));
}

TEST(BattleStateJson, FingerprintIsFnv1aOfTheCompactText) {
  EXPECT_EQ(fnv1a(""), 0xcbf29ce484222325ULL);
  EXPECT_EQ(fnv1a("a"), 0xaf63dc4c8601ec8cULL);
  // Ties the fingerprint to the written text: a renamed field, a new order or another number
  // format changes the hash even when the state means the same.
  EXPECT_EQ(state_hash(small_state()), fnv1a(golden_text()));
  EXPECT_EQ(state_hash(small_state()), state_hash(small_state()));
}

// The plain definition, one byte at a time.
std::uint64_t reference_fnv1a(std::string_view bytes, std::uint64_t hash = 0xcbf29ce484222325ULL) {
  for (const char c : bytes) {
    // The cast keeps the byte between 0 and 255. Where char is signed, 0xC3 would otherwise widen
    // to a negative number and flip the upper 56 bits of the hash too. The XOR comes before the
    // multiplication; the other order would be plain FNV-1, with different results.
    hash ^= static_cast<std::uint8_t>(c);
    // Unsigned multiplication wraps modulo 2^64, which the hash relies on.
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

TEST(BattleStateJson, PairedFnv1aEqualsThePlainOne) {
  EXPECT_EQ(fnv1a_pairs(""), 0xcbf29ce484222325ULL);
  EXPECT_EQ(fnv1a_pairs("a"), 0xaf63dc4c8601ec8cULL);
  std::mt19937_64 random(35);
  for (int round = 0; round < 4000; ++round) {
    // Lengths run from 0 to 599, odd and even, so texts with a last byte that has no partner are
    // covered as well as whole pairs.
    std::string bytes(random() % 600, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    // Even rounds begin at the usual start value; odd rounds begin at a random one, as when a hash
    // is continued over a further piece of text.
    const std::uint64_t start = round % 2 == 0 ? 0xcbf29ce484222325ULL : random();  // also a hash carried on
    ASSERT_EQ(fnv1a_pairs(bytes, start), reference_fnv1a(bytes, start)) << bytes.size();
  }
  const std::string golden = golden_text();
  EXPECT_EQ(fnv1a_pairs(golden), reference_fnv1a(golden));
}

TEST(BattleStateJson, HashingWhileWritingGivesTheTextAndItsFnv1a) {
  BattleState s = small_state();
  for (int round = 0; round < 3; ++round) {
    // Text and hash come out of a single pass. Each is compared with the separate function that
    // makes it alone, so the two ways cannot drift apart.
    const StateText both = write_and_hash(s);
    EXPECT_EQ(both.text, write_battle_state(s));
    EXPECT_EQ(both.hash, fnv1a(both.text));
    s.foes.insert(s.foes.end(), s.foes.begin(), s.foes.end());  // texts past the writer's first room
  }
}

TEST(BattleStateJson, AChangeInAnyFieldChangesTheFingerprint) {
  using Change = std::function<void(BattleState&)>;
  // One change per field, each as small as it can usefully be. nextafter moves exp_rate to the
  // neighbouring float, so the text must carry enough digits to tell the two apart; ally_hp goes
  // from null to 0, which must not read as the same thing.
  const std::vector<std::pair<const char*, Change>> changes = {
      {"rng", [](BattleState& s) { s.rng ^= 1; }},
      {"turn", [](BattleState& s) { ++s.turn; }},
      {"flee_tries", [](BattleState& s) { ++s.flee_tries; }},
      {"foes_surprised", [](BattleState& s) { s.foes_surprised = true; }},
      {"foes", [](BattleState& s) { std::get<6>(s.foes[0].stats) += 1; }},
      {"members", [](BattleState& s) { s.members[0].gear.parry = 0.75F; }},
      {"ally_hp", [](BattleState& s) { s.ally_hp = 0; }},
      {"status", [](BattleState& s) { s.status[0].second.pilfered = true; }},
      {"tension", [](BattleState& s) { s.tension[0].second = 4; }},
      {"buffs", [](BattleState& s) { s.buffs[0].second[2].second = 3; }},
      {"wards", [](BattleState& s) { s.wards.emplace_back(who::hero(), Wards{}); }},
      {"ready", [](BattleState& s) { s.ready.emplace_back(who::ally(), 1); }},
      {"combo", [](BattleState& s) { s.combo.reset(); }},
      {"combo_count", [](BattleState& s) { ++s.combo_count; }},
      {"items", [](BattleState& s) { std::get<2>(s.items[0]) = 3; }},
      {"exp", [](BattleState& s) { ++s.exp; }},
      {"gold", [](BattleState& s) { ++s.gold; }},
      {"loot", [](BattleState& s) { s.loot.push_back(1); }},
      {"defeated", [](BattleState& s) { s.defeated.push_back(0); }},
      {"defeated_species", [](BattleState& s) { s.defeated_species[0].second = 2; }},
      {"exp_rate", [](BattleState& s) { s.exp_rate = std::nextafter(1.5F, 2.0F); }},
      {"gold_rate", [](BattleState& s) { s.gold_rate = 1.0F; }},
      {"itemised", [](BattleState& s) { s.itemised.push_back(12); }},
      {"rare_marked", [](BattleState& s) { s.rare_marked.push_back(12); }},
      {"theft", [](BattleState& s) { s.theft->rare = true; }},
  };
  // 25 is the number of fields in the state, the same length the array form requires. A new field
  // needs a row here, a place in the golden text and a new count.
  ASSERT_EQ(changes.size(), 25U);
  const BattleState base = small_state();
  for (const auto& [name, change] : changes) {
    // Each row starts from a fresh copy, so one change cannot hide behind another.
    BattleState s = base;
    change(s);
    // A field forgotten in the comparison fails here, and one forgotten by the writer fails on the
    // next line.
    EXPECT_NE(s, base) << name;
    EXPECT_NE(state_hash(s), state_hash(base)) << name;
  }
}

// The first `n` fields of a state as an array, in declaration order.
std::string array_form(const BattleState& s, std::size_t n) {
  // Each field is written by its own writer and joined by hand. The array form carries no names,
  // so position alone tells the reader which field it has.
  std::string array = "[";
  for (std::size_t i = 0; i < n; ++i) {
    json::Writer w(json::Writer::Style::Compact);
    json::write_member(w, s, i);
    if (i > 0) array += ',';
    array += w.text();
  }
  return array + "]";
}

TEST(BattleStateJson, StateErrorsInTextAndTree) {
  const std::string golden = golden_text();
  std::string twice_turn = golden;
  // Position 1 is just after the opening brace, so the added turn comes first and the real one is
  // the duplicate. In {"turn":5,"rng":7,"turn" the closing quote of the second key is character
  // 24, the column reported.
  twice_turn.insert(1, R"("turn":5,)");
  std::string without_gold = golden;
  // 10 is the length of "gold":20, with its comma. That a field is absent is only known at the
  // closing brace, so the error points at the end of the text.
  without_gold.replace(without_gold.find(R"("gold":20,)"), 10, "");
  std::string extra = golden;
  // Unknown fields are skipped, and the nested value checks that the whole of it is passed over,
  // not only its first token.
  extra.insert(1, R"("note":{"a":[1,{"b":null}]},)");
  // One element short of a full state.
  std::string array24 = array_form(small_state(), 24);

  struct Row {
    std::string text;
    std::string in_text;
    std::string in_tree;
  };
  const std::vector<Row> rows = {
      {twice_turn, "duplicate field `turn` at line 1 column 24", "ok"},
      {without_gold, "missing field `gold` at line 1 column " + std::to_string(without_gold.size()),
       "missing field `gold`"},
      {extra, "ok", "ok"},
      {array24,
       "invalid length 24, expected struct BattleState with 25 elements at line 1 column " +
           std::to_string(array24.size()),
       "invalid length 24, expected struct BattleState with 25 elements"},
      {"5", "invalid type: integer `5`, expected struct BattleState at line 1 column 1",
       "invalid type: integer `5`, expected struct BattleState"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(text_error<BattleState>(r.text), r.in_text) << r.text.substr(0, 40);
    EXPECT_EQ(tree_error<BattleState>(r.text), r.in_tree) << r.text.substr(0, 40);
  }
  // A text without ally_hp reads as one with null.
  std::string no_ally = golden;
  // 15 is the length of "ally_hp":null, with its comma. An optional field may be absent, while
  // gold, being required, may not.
  no_ally.replace(no_ally.find(R"("ally_hp":null,)"), 15, "");
  auto read = read_battle_state(no_ally);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, small_state());
}

TEST(BattleStateJson, TheArrayFormReadsLikeTheObject) {
  // All 25 values, so nothing is left to a default.
  auto read = read_battle_state(array_form(small_state(), 25));
  ASSERT_TRUE(read) << read.error().to_string();
  EXPECT_EQ(*read, small_state());
}

TEST(BattleStateJson, NonFiniteFloats) {
  BattleState s = small_state();
  // JSON has no infinity or NaN, so both are written as null. For an optional field that reads
  // back as unset: the text is valid, but the value is lost.
  s.exp_rate = std::numeric_limits<float>::infinity();
  s.gold_rate = std::numeric_limits<float>::quiet_NaN();
  const std::string text = write_battle_state(s);
  EXPECT_NE(text.find(R"("exp_rate":null,"gold_rate":null)"), std::string::npos);
  auto back = read_battle_state(text);
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->exp_rate);
  EXPECT_FALSE(back->gold_rate);
  // A NaN never compares equal, so a state holding one differs from itself.
  EXPECT_NE(s, s);
  // A required float that is not finite is written null and refused on reading.
  s = small_state();
  s.members[0].gear.parry = std::numeric_limits<float>::quiet_NaN();
  EXPECT_NE(read_battle_state(write_battle_state(s)).error().message().find("invalid type: null, expected f32"),
            std::string::npos);
}

TEST(BattleStateJson, EveryTruncatedPrefixFailsAndMutationsRoundTrip) {
  const std::string golden = golden_text();
  // The brace that closes the state is the last character, so no shorter piece is a complete
  // value. The empty piece, n = 0, is included.
  for (std::size_t n = 0; n < golden.size(); ++n) EXPECT_FALSE(read_battle_state(golden.substr(0, n))) << n;
  std::mt19937 gen(35);
  const std::string alphabet = "0123456789-.,:[]{}\"aentlu ";
  int read_ok = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text = golden;
    // One to three characters are overwritten, never inserted or removed. Two edits may hit the
    // same place, or put back the character that was there.
    const int edits = 1 + static_cast<int>(gen() % 3);
    for (int e = 0; e < edits; ++e) text[gen() % text.size()] = alphabet[gen() % alphabet.size()];
    auto first = read_battle_state(text);
    if (!first) continue;
    ++read_ok;
    // The edited text may hold blanks or other spellings that the writer would not produce, so it
    // is not compared itself. What must hold is that the written form reads back and is written
    // the same again.
    const std::string written = write_battle_state(*first);
    auto second = read_battle_state(written);
    ASSERT_TRUE(second) << text;
    EXPECT_EQ(write_battle_state(*second), written);
  }
  // Guards against a run in which no edited text was readable and the loop checked nothing.
  EXPECT_GT(read_ok, 0);
}

TEST(BattleRecords, WhoForms) {
  struct Row {
    std::string_view text;
    std::string error;
  };
  // A variant without data may be a bare name or a map holding null; one with data needs the map.
  // Columns mark the last character read: in {"Hero":5} the digit is character 9, and in
  // {"Foe":-1} so is the 1 after the minus sign.
  const Row rows[] = {
      {R"("Hero")", "ok"},
      {R"({"Hero":null})", "ok"},
      {R"({"Mate":1})", "ok"},
      {R"(["Mate",1])", "invalid type: sequence, expected enum at line 1 column 10"},
      {R"("Mate")", "invalid type: string \"Mate\", expected Mate variant at line 1 column 6"},
      {R"({"Hero":5})", "invalid type: integer `5`, expected unit variant at line 1 column 9"},
      {R"("Guest")", "unknown variant `Guest`, expected one of `Hero`, `Mate`, `Ally`, `Foe` at line 1 column 7"},
      {R"({"Foe":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 9"},
  };
  for (const Row& r : rows) EXPECT_EQ(text_error<Who>(r.text), r.error) << r.text;
  EXPECT_EQ(json::from_text<Who>(R"({"Hero":null})").value(), who::hero());
  EXPECT_EQ(json::from_text<Who>(R"({"Mate":1})").value(), who::mate(1));
  // On writing there is one form per variant, the bare name when it has no data, so equal values
  // always give equal text.
  EXPECT_EQ(json::to_text(who::foe(2), json::Writer::Style::Compact), R"({"Foe":2})");
  EXPECT_EQ(json::to_text(who::ally(), json::Writer::Style::Compact), R"("Ally")");
  EXPECT_EQ(debug_text(who::hero()), "Hero");
  EXPECT_EQ(debug_text(who::mate(1)), "Mate(1)");
  EXPECT_EQ(debug_text(who::ally()), "Ally");
  EXPECT_EQ(debug_text(who::foe(0)), "Foe(0)");
}

TEST(BattleRecords, RankIsATotalOrder) {
  // Hero and Mate(0) share rank 0, Mate(1000) and Ally rank 1000: ties go by variant.
  EXPECT_TRUE(rank_less(who::hero(), who::mate(0)));
  // Checked in both directions: a tie that counted as less either way would break sorting and
  // ordered containers.
  EXPECT_FALSE(rank_less(who::mate(0), who::hero()));
  EXPECT_TRUE(rank_less(who::mate(1000), who::ally()));
  EXPECT_TRUE(rank_less(who::ally(), who::foe(0)));
  EXPECT_TRUE(rank_less(who::mate(3), who::mate(4)));
  // The largest index must stay at the top and not wrap round to a small rank, which would sort
  // that foe among the party.
  EXPECT_EQ(rank(who::foe(UINT64_MAX)), UINT64_MAX);
}

TEST(BattleRecords, StatusRecordRows) {
  struct Row {
    std::string_view text;
    std::string in_text;
    std::string in_tree;
  };
  const std::string ailments_tail =
      R"("zero_zone":0,"flashdance":0,"paradin":0,"spotlit":false,"riled":false,"pilfered":false})";
  // Lacks venom only, while minimal below lacks only the optional fields, which then read as
  // unset.
  const std::string no_venom = R"({"poison":false,)" + ailments_tail;
  const std::string minimal = R"({"venom":false,"poison":false,)" + ailments_tail;
  // 200 does not fit an i8, whose top is 127. With four values the routes differ: the text reader
  // has its three and meets character 8 where the bracket should close, whereas the tree knows the
  // full length and names it.
  const std::vector<Row> level_rows = {
      {R"({"level":-2,"count":5,"second":0})", "ok", "ok"},
      {R"([-2,5,0])", "ok", "ok"},
      {R"([200,5,0])", "invalid value: integer `200`, expected i8 at line 1 column 4",
       "invalid value: integer `200`, expected i8"},
      {R"([1,2])", "invalid length 2, expected struct Level with 3 elements at line 1 column 5",
       "invalid length 2, expected struct Level with 3 elements"},
      {R"([1,2,3,4])", "trailing characters at line 1 column 8", "invalid length 4, expected fewer elements in array"},
      {R"("x")", "invalid type: string \"x\", expected struct Level at line 1 column 3",
       "invalid type: string \"x\", expected struct Level"},
  };
  for (const Row& r : level_rows) {
    EXPECT_EQ(text_error<Level>(r.text), r.in_text) << r.text;
    EXPECT_EQ(tree_error<Level>(r.text), r.in_tree) << r.text;
  }
  EXPECT_EQ(json::from_text<Level>("[-2,5,0]").value(), (Level{-2, 5, 0}));
  // The second "count" ends at character 28. The tree route below accepts the same text and keeps
  // the later value, 2.
  EXPECT_EQ(text_error<Ward>(R"({"on":true,"count":1,"count":2,"second":0})"),
            "duplicate field `count` at line 1 column 28");
  EXPECT_EQ(json::from_value<Ward>(json::parse(R"({"on":true,"count":1,"count":2,"second":0})").value()).value(),
            (Ward{true, 2, 0}));
  EXPECT_EQ(debug_text(Ward{true, 5, 0}), "Ward { on: true, count: 5, second: 0 }");
  Ailments ailing;
  ailing.sleep = Countdown{1, 0};
  ailing.watched = std::pair<std::uint8_t, Who>{3, who::mate(1)};
  // Unset optionals print as None and set ones inside Some, with pairs in round brackets, so the
  // debug text keeps apart what is unset and what is zero.
  EXPECT_EQ(debug_text(ailing),
            "Ailments { sleep: Some((1, 0)), paralysis: None, confusion: None, venom: false, poison: false, "
            "lost: None, zero_zone: 0, flashdance: 0, watched: Some((3, Mate(1))), paradin: 0, spotlit: false, "
            "riled: false, pilfered: false }");
  EXPECT_EQ(debug_text(Buffs{}[0]), "Level { level: 0, count: 0, second: 0 }");

  EXPECT_EQ(json::from_text<Ailments>(minimal).value(), Ailments{});
  EXPECT_EQ(text_error<Ailments>(no_venom),
            "missing field `venom` at line 1 column " + std::to_string(no_venom.size()));
  // Two required fields are absent, and the error names venom, the one declared first.
  const std::string no_venom_nor_pilfered = R"({"poison":false,"zero_zone":0,"flashdance":0,"paradin":0,)"
                                            R"("spotlit":false,"riled":false})";
  EXPECT_NE(text_error<Ailments>(no_venom_nor_pilfered).find("missing field `venom`"), std::string::npos);
  // substr(1) drops the opening brace of minimal, so the sleep field can be put in front of the
  // rest.
  const auto with_sleep = [&](std::string_view sleep) {
    return R"({"sleep":)" + std::string(sleep) + "," + minimal.substr(1);
  };
  // Too few and too many are worded differently: a short list names the size expected, a long one
  // only asks for fewer elements.
  EXPECT_EQ(tree_error<Ailments>(with_sleep("[1]")), "invalid length 1, expected a tuple of size 2");
  EXPECT_EQ(tree_error<Ailments>(with_sleep("[1,0,0]")), "invalid length 3, expected fewer elements in array");
  EXPECT_EQ(tree_error<Ailments>(with_sleep("null")), "ok");
  EXPECT_EQ(tree_error<Buffs>("[[0,0,0],[0,0,0]]"), "invalid length 2, expected an array of length 3");
  EXPECT_EQ(tree_error<Buffs>("[[0,0,0],[0,0,0],[0,0,0],[0,0,0]]"),
            "invalid length 4, expected fewer elements in array");
}

TEST(BattleRecords, FighterAndOrderRows) {
  const std::string fighter = json::to_text(test::FakeBattle::fighter(3), json::Writer::Style::Compact);
  std::string without_fixed = fighter;
  // 14 is the length of ,"fixed":false with its leading comma. The field may be absent and then
  // reads as false.
  without_fixed.replace(without_fixed.find(R"(,"fixed":false)"), 14, "");
  EXPECT_EQ(json::from_text<Fighter>(without_fixed).value(), test::FakeBattle::fighter(3));
  std::string without_gear = fighter;
  const std::size_t gear = without_gear.find(R"(,"gear":)");
  // Cuts from the comma before gear up to the comma before fixed, which leaves valid JSON without
  // having to know how long the gear text is.
  without_gear.erase(gear, without_gear.find(R"(,"fixed")") - gear);
  EXPECT_NE(text_error<Fighter>(without_gear).find("missing field `gear`"), std::string::npos);
  // One below and one above the required 22, so both sides of the limit are tested.
  for (const std::size_t n : {21U, 23U}) {
    std::string resist = fighter;
    // 10 is the length of "resist":[ so at is the first character inside the list, and the
    // replacement ends just before its closing bracket.
    const std::size_t at = resist.find(R"("resist":[)") + 10;
    resist.replace(at, resist.find(']', at) - at, repeat("100", n));
    EXPECT_NE(text_error<Fighter>(resist), "ok") << n;
  }
  EXPECT_EQ(tree_error<Piece>(R"({"id":1,"flags":0,"riders":0,"kin":[0,0,0,0,0,0,0,0,0,0,0,0],"motion":0})"),
            "invalid length 12, expected an array of length 13");
  // weapon and weapon_noun are absent too but are optional, so the error names pieces.
  EXPECT_EQ(tree_error<Gear>(R"({"parry":1.0,"shield":false})"), "missing field `pieces`");
  EXPECT_EQ(json::from_text<Gear>(R"({"weapon":null,"pieces":[],"parry":1.0,"shield":true})").value(),
            (Gear{std::nullopt, std::nullopt, {}, 1.0F, true}));

  // The wire form of the orders: Attack names a foe by its index.
  const auto order = [](std::string_view text) { return json::from_text<WireOrder>(text).value(); };
  // The index type is spelled out because the target is a variant, and the alternative holding a
  // std::uint64_t is the one for a single foe.
  EXPECT_EQ(order(R"({"Spell":[12,{"Foe":0}]})"),
            (WireOrder{std::in_place_index<order::SPELL>, 12U, WireTarget{std::uint64_t{0}}}));
  EXPECT_EQ(debug_text(order(R"({"Spell":[12,{"Foe":0}]})")), "Spell(12, Foe(0))");
  EXPECT_EQ(debug_text(order(R"({"Ability":[3,"Friends"]})")), "Ability(3, Friends)");
  // Foes takes an optional number: null and 2 must stay distinct as None and Some(2).
  EXPECT_EQ(debug_text(order(R"({"Spell":[3,{"Foes":null}]})")), "Spell(3, Foes(None))");
  EXPECT_EQ(debug_text(order(R"({"Ability":[3,{"Foes":2}]})")), "Ability(3, Foes(Some(2)))");
  EXPECT_EQ(debug_text(order(R"({"Attack":2})")), "Attack(2)");
  EXPECT_EQ(debug_text(order(R"("Defend")")), "Defend");
  EXPECT_EQ(debug_text(order(R"("Flee")")), "Flee");
  EXPECT_EQ(debug_text(order(R"({"Item":{"owner":1,"id":5,"to":0}})")), "Item { owner: 1, id: 5, to: 0 }");
  const WireOrder item{std::in_place_index<order::ITEM>, WireItem{1, 5, 0}};
  EXPECT_EQ(json::to_text(item, json::Writer::Style::Compact), R"({"Item":{"owner":1,"id":5,"to":0}})");
  EXPECT_EQ(json::to_text(WireOrder{std::in_place_index<order::ATTACK>, 3U}, json::Writer::Style::Compact),
            R"({"Attack":3})");
  // Goes through the value tree and back, covering orders with a target, with named fields and
  // with no data.
  for (const WireOrder& o : {order(R"({"Spell":[12,{"Foe":0}]})"), order(R"({"Ability":[12,"Myself"]})"), item,
                             order(R"("Flee")"), order(R"({"Ability":[1,{"Friend":2}]})")})
    EXPECT_EQ(json::from_value<WireOrder>(json::to_value(o)).value(), o);
  // Errors name the tuple variant they expected; there is no Auto on the wire.
  struct Bad {
    std::string_view text;
    std::string_view error;
  };
  // Attack holds a bare index, so the map that would be a valid spell target is refused there.
  for (const Bad& b :
       {Bad{R"({"Spell":[12]})", "invalid length 1, expected tuple variant Order::Spell with 2 elements"},
        Bad{R"({"Ability":[]})", "invalid length 0, expected tuple variant Order::Ability with 2 elements"},
        Bad{R"({"Spell":3})", "invalid type: integer `3`, expected tuple variant Order::Spell"},
        Bad{R"({"Ability":"x"})", "invalid type: string \"x\", expected tuple variant Order::Ability"},
        Bad{R"({"Attack":{"Foe":0}})", "invalid type: map, expected u64"}}) {
    EXPECT_EQ(tree_error<WireOrder>(b.text), b.error) << b.text;
  }
  EXPECT_NE(tree_error<WireOrder>(R"("Auto")"), "ok");
  EXPECT_EQ(debug_text(Gear{}), "Gear { weapon: None, weapon_noun: None, pieces: [], parry: 0.0, shield: false }");
  // The name has a quote and accented letters: the debug text escapes the quote and leaves the
  // accents as they are.
  Gear worn{Piece{1, 2, 3, {}, 4}, Noun::proper("É\"pée", true), {}, 0.5F, true};
  EXPECT_EQ(debug_text(worn),
            "Gear { weapon: Some(Piece { id: 1, flags: 2, riders: 3, kin: [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0], "
            "motion: 4 }), weapon_noun: Some(Noun { name: \"É\\\"pée\", plural: \"É\\\"pée\", count: 1, "
            "word: 1207959552, forms: None }), pieces: [], parry: 0.5, shield: true }");
  // rfind with position 0 can match only at the very start, so this tests the beginning of the
  // text without spelling out the rest. Stats print in round brackets as a tuple, home in square
  // ones as an array.
  EXPECT_EQ(debug_text(small_state())
                .rfind("BattleState { rng: 7, turn: 2, flee_tries: 0, foes_surprised: false, "
                       "foes: [FoeState { species: 12, hp: 30, max_hp: 40, stats: (1, 2, 3, 4, "
                       "-5, 6, 7), home: [1.5, 0.0, -2.25], out: false, turns: 3, mp: Some(4) }]",
                       0),
            0U);
}

TEST(BattleRecords, QuestLootRows) {
  // The array form gives the seven values in declaration order; writing always uses the object
  // form.
  auto loot = read_quest_loot("[7,120,1,22,2204,22185,false]");
  ASSERT_TRUE(loot);
  EXPECT_EQ(json::to_text(*loot, json::Writer::Style::Compact),
            R"({"quest":7,"species":120,"state":1,"map_hundreds":22,"map":2204,"item":22185,"rare":false})");
  const std::string no_map = R"({"quest":7,"species":120,"state":1,"map_hundreds":22,"item":22185,"rare":false})";
  // map_hundreds is still there, so the lookup must match the whole name and not just its
  // beginning.
  EXPECT_NE(text_error<QuestLoot>(no_map).find("missing field `map`"), std::string::npos);
  EXPECT_NE(text_error<QuestLoot>("[7,120,1,22,2204,22185]").find("invalid length 6, expected struct QuestLoot with 7"),
            std::string::npos);
  // 256 is one more than a u8 can hold, so it is refused and not cut down to 0.
  EXPECT_NE(text_error<QuestLoot>(
                R"({"quest":7,"species":120,"state":256,"map_hundreds":22,"map":2204,"item":22185,"rare":false})")
                .find("expected u8"),
            std::string::npos);
  EXPECT_EQ(
      text_error<QuestLoot>(
          R"({"note":1,"quest":7,"species":120,"state":1,"map_hundreds":22,"map":2204,"item":22185,"rare":false})"),
      "ok");
}

TEST(BattleRecords, NounForms) {
  // Every field of a noun has a default, so unlike the other records it may be empty in both
  // forms.
  EXPECT_EQ(json::from_text<Noun>("{}").value(), Noun{});
  EXPECT_EQ(json::from_text<Noun>("[]").value(), Noun{});
  EXPECT_EQ(json::from_text<Noun>(R"({"forms":null})").value(), Noun{});
  // A noun has five fields, so the sixth value is refused; having defaults permits a short array,
  // not a long one.
  EXPECT_NE(text_error<Noun>(R"(["a","b",1,2,null,3])"), "ok");
  EXPECT_NE(text_error<Noun>(R"({"forms":{"articles":["a","b","c"]}})"), "ok");
  EXPECT_NE(text_error<Noun>(R"({"count":-1})"), "ok");
  EXPECT_NE(text_error<Noun>(R"({"count":1.5})"), "ok");
  // The largest 32-bit unsigned value, 2^32 - 1, must come through whole.
  EXPECT_EQ(json::from_text<Noun>(R"({"count":4294967295})").value().count, 4294967295U);
  EXPECT_NE(text_error<Noun>(R"({"name":"a","name":"b"})").find("duplicate field `name`"), std::string::npos);
  EXPECT_EQ(text_error<Noun>("5"), "invalid type: integer `5`, expected struct Noun at line 1 column 1");
  // Fills every field, forms and its four articles included, so a value lost on the way out or
  // back shows up as a difference.
  Noun n{"loup", "loups", 2, 0x10000003, Forms{"loup", "loups", {"un", "des", "le", "les"}}};
  EXPECT_EQ(json::from_text<Noun>(json::to_text(n, json::Writer::Style::Compact)).value(), n);
}

}  // namespace
}  // namespace lumo::battle
