/*
 * Checks how the messages players share are read from JSON and written to it, and what the readers
 * refuse. Small helpers parse text into a value tree, write a tree back compactly, and drop or
 * replace one member of a record to make a faulty variant. A message can be read from a tree or
 * straight from text, and written either way; the tests hold both paths to the same result. The
 * last test reads single records outside a message.
 */
#include "runtime/net/shared.hpp"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "core/json_write.hpp"
#include "runtime/net/msg.hpp"

namespace lumo::net {
namespace {

// A text that does not parse is reported but does not stop the test: the caller gets a default
// value and goes on. EXPECT is needed here because ASSERT returns without a value, which a
// function with a result cannot do.
json::Value value_of(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v) << text;
  return v ? json::tree(std::move(*v)) : json::Value{};
}

std::string compact(const json::Value& v) {
  json::Writer w(json::Writer::Style::Compact);
  json::write_value(w, v);
  return w.take();
}

// The record's value with one member removed, or replaced by the given JSON.
template <typename R>
std::string edited(const R& r, std::string_view key, std::optional<std::string_view> value = std::nullopt) {
  json::Value v = json::to_value(r);
  // The old member goes in both uses, so a replacement never leaves the key in twice. Erasing a
  // key that is not there changes nothing.
  std::erase_if(v.members, [&](const json::Member& m) { return m.key == key; });
  std::string text = compact(v);
  // Cuts the closing brace, appends the member and closes again: {"a":1} with key b and value 2
  // becomes {"a":1,"b":2}. The value goes in as it stands, so it must already be JSON, and the
  // comma needs at least one other member left in the record.
  if (value) text = text.substr(0, text.size() - 1) + ",\"" + std::string(key) + "\":" + std::string(*value) + "}";
  return text;
}

TEST(SharedMessages, ReaderTable) {
  struct Case {
    std::string body;
    bool reads;
  };
  // Left open after a comma, so that a case can add its own state and close the object.
  const std::string view = R"({"id":1,"monster":2,"zone":0,"scale":1,"pos":[0,0,0],"facing":0,"alpha":1,"state_ms":0,)";
  // A message is an object with exactly one member, whose key must match in case. In an object
  // record unknown members are skipped. Change, BattleOpen and a roamer's view may also be arrays,
  // which must be complete: the object form of Change may leave out rest, while the array form
  // needs its null. Integers must be written as such and fit their type, so 3.0 and a player of
  // 256 are refused. A state with data needs its object form, and one without may be a bare name
  // or carry null. 1e39 is beyond the largest float, about 3.4e38.
  const Case cases[] = {
      {R"({"Time":300})", true},
      {R"({"Time":"300"})", false},
      {R"("BattleClose")", false},
      {R"({"BattleClose":[1,2]})", false},
      {R"({"BattleClose":null})", false},
      {R"({"BattleClose":{"map":1,"id":2,"extra":[1]}})", true},
      {R"({"Door":{"map":1,"node":2},"Time":1})", false},
      {R"({})", false},
      {R"({"door":{"map":1,"node":2}})", false},
      {R"([1])", false},
      {R"({"RoamTouch":{"map":1,"id":3.0}})", false},
      {R"({"RoamTouch":{"map":-1,"id":3}})", true},
      {R"({"RoamTouch":{"map":1,"id":-3}})", false},
      {R"({"BattlePlans":{"map":1,"id":2,"turn":3,"player":1}})", true},
      {R"({"BattlePlans":{"map":1,"id":2,"turn":3,"player":256}})", false},
      {R"({"BattlePlans":{"map":1,"id":2,"turn":3,"player":1,"order":{"Item":{"owner":0,"id":5,"to":1}}}})", true},
      // A switch's kind is a byte: 0 flags, 1 marks, 2 global flags, 3 opened chests.
      {R"({"Change":{"on":[[0,3]],"off":[],"nodes":[[1,2,2]],"gathered":[["M01:2",null]]}})", true},
      {R"({"Change":{"on":[[9,3]],"off":[],"nodes":[],"gathered":[]}})", true},
      {R"({"Change":{"on":[["Flag",3]],"off":[],"nodes":[],"gathered":[]}})", false},
      {R"({"Change":{"on":[[256,3]],"off":[],"nodes":[],"gathered":[]}})", false},
      // A node's state is a byte: 0 hidden, 1 shown, 2 gone.
      {R"({"Change":{"on":[],"off":[],"nodes":[[1,2,0],[1,3,1],[-1,4,255]],"gathered":[]}})", true},
      {R"({"Change":{"on":[],"off":[],"nodes":[[1,2,null]],"gathered":[]}})", false},
      {R"({"Change":{"on":[],"off":[],"nodes":[[1,2,true]],"gathered":[]}})", false},
      {R"({"Change":{"on":[],"off":[],"nodes":[[1,2,256]],"gathered":[]}})", false},
      {R"({"Change":{"on":[],"off":[],"nodes":[[1,2,-1]],"gathered":[]}})", false},
      {R"({"Change":{"on":[],"off":[],"nodes":[[1,2]],"gathered":[]}})", false},
      {R"({"Change":{"on":[],"off":[],"nodes":[],"gathered":[],"rest":null}})", true},
      {R"({"Change":{"off":[],"nodes":[],"gathered":[]}})", false},
      {R"({"Change":[[],[[3,7]],[],[],null]})", true},
      {R"({"Change":[[],[],[],[]]})", false},
      {R"({"Roamers":{"map":1,"views":[)" + view + R"("state":"Teleport"}]}})", false},
      {R"({"Roamers":{"map":1,"views":[)" + view + R"("state":{"Teleport":{"moved":true}}}]}})", true},
      {R"({"Roamers":{"map":1,"views":[)" + view + R"("state":{"Rest":null}}]}})", true},
      {R"({"Roamers":{"map":1,"views":[[1,2,0,1,[0,0,0],0,1,"Walk",0]]}})", true},
      {R"({"Roamers":{"map":1,"views":[[1,2,0,1,[0,0,0],0,1,"Walk"]]}})", false},
      // Floats beyond an f32, and the limits of one message.
      {R"({"Time":1e39})", false},
      {R"({"Roamers":{"map":1,"views":[)" + view + R"("state":"Walk","alpha":-1e39}]}})", false},
      {R"({"RealmCall":{"map":4400,"player":2,"visit":true}})", true},
      {R"({"RealmCall":{"map":12,"player":2,"visit":true}})", false},
      {R"({"GatherAsk":"M01:3"})", true},
      {R"({"GatherAsk":3})", false},
      {R"({"BattleOpen":[12,7,0,[[101,2]],5]})", true},
  };
  for (const Case& c : cases) {
    auto m = shared_from_value(value_of(c.body));
    EXPECT_EQ(m.has_value(), c.reads) << c.body << (m ? "" : ": " + m.error().to_string());
    if (!m) {
      EXPECT_EQ(m.error().to_string().rfind("message partagé : ", 0), 0u) << m.error().to_string();
    }
    // Read straight from the text, as a `Share` carries it: the same message or the same error.
    auto from_text = shared_from_text(c.body);
    // Must stop on a mismatch: the lines below look at m alone, then dereference both results or
    // read both errors.
    ASSERT_EQ(from_text.has_value(), m.has_value()) << c.body;
    if (m)
      EXPECT_EQ(shared_to_text(*from_text), shared_to_text(*m)) << c.body;
    else
      EXPECT_EQ(from_text.error().to_string(), m.error().to_string()) << c.body;
  }
  // A number written without a fraction is still read as a float. Getting it by type works because
  // float occurs once among the alternatives.
  auto time = shared_from_value(value_of(R"({"Time":300})"));
  ASSERT_TRUE(time);
  EXPECT_EQ(std::get<float>(*time), 300.0f);
}

TEST(SharedMessages, ListLimits) {
  std::string views;
  // The bound is inclusive, so this writes MAX_VIEWS + 1 views, one too many. Each view is valid
  // by itself, which leaves their number as the reason for the refusal.
  for (std::size_t i = 0; i <= MAX_VIEWS; ++i)
    views += (i ? "," : "") + std::string(R"([1,2,0,1,[0,0,0],0,1,"Walk",0])");
  EXPECT_FALSE(shared_from_value(value_of(R"({"Roamers":{"map":1,"views":[)" + views + "]}}")));
  std::string entries;
  // Again one entry past the limit, all in a single list while the other lists stay empty.
  for (std::size_t i = 0; i <= MAX_CHANGE_ENTRIES; ++i) entries += (i ? "," : "") + std::string(R"([2,1])");
  EXPECT_FALSE(
      shared_from_value(value_of(R"({"Change":{"on":[)" + entries + R"(],"off":[],"nodes":[],"gathered":[]}})")));

  shared::BattleRoster roster;
  // Exactly at the limit is accepted and one more is refused. The reader is what enforces it,
  // since both rosters go through the same writer first.
  roster.champions.resize(MAX_CHAMPIONS);
  EXPECT_TRUE(shared_from_value(shared_to_value(roster)));
  roster.champions.resize(MAX_CHAMPIONS + 1);
  EXPECT_FALSE(shared_from_value(shared_to_value(roster)));
}

TEST(SharedMessages, WrittenFormsAndRoundTrips) {
  {
    // A change's switches travel as (kind byte, number), its nodes as (map,
    // node, state byte), a gone node with 2; a pick with its age, a pick
    // given back with null.
    Change c;
    c.on = {{change_kind::FLAG, 3}};
    c.nodes = {{1, 2, node_state::HIDDEN}, {1, 3, node_state::SHOWN}, {-4, 5, node_state::GONE}};
    c.gathered = {{"M01:2", 3.0}, {"M01:4", std::nullopt}};
    const std::string text = shared_to_text(c);
    // Members are written in alphabetical order of their keys, whatever order the fields were set
    // in, and an absent rest is written as null instead of being left out. The age 3.0 keeps its
    // fraction, which marks it as a float.
    EXPECT_EQ(text, R"({"Change":{"gathered":[["M01:2",3.0],["M01:4",null]],"nodes":[[1,2,0],[1,3,1],[-4,5,2]],)"
                    R"("off":[],"on":[[0,3]],"rest":null}})");
    const auto back = shared_from_text(text);
    ASSERT_TRUE(back) << back.error().to_string();
    EXPECT_EQ(std::get<Change>(*back), c);
  }
  EXPECT_EQ(compact(shared_to_value(shared::RealmCall{4400, 1, true})),
            R"({"RealmCall":{"map":4400,"player":1,"visit":true}})");
  // The empty gear shows that defaults are written in full: an empty list, false, 0.0 and null all
  // appear.
  shared::BattleGear gear{.map = 3, .id = 4, .player = 1, .attack = 50, .gear = {}, .weapon = std::nullopt};
  EXPECT_EQ(compact(shared_to_value(gear)),
            R"({"BattleGear":{"attack":50,"gear":{"parry":0.0,"pieces":[],"shield":false,"weapon":null,)"
            R"("weapon_noun":null},"id":4,"map":3,"player":1,"weapon":null}})");
  // A single-precision float travels as its double.
  EXPECT_EQ(compact(shared_to_value(SharedMsg(std::in_place_index<1>, 0.1f))), R"({"Time":0.10000000149011612})");
  EXPECT_EQ(shared_debug(shared::Door{3, 12}), "Door { map: 3, node: 12 }");

  Champion champion;
  // Fields are given values that differ from one another, so that a member lost or swapped on the
  // way would show in the comparison.
  champion.player = 2;
  champion.items = {{5, 2}};
  champion.weapon = 31;
  champion.look = value_of(R"({"hair":1})");
  champion.fighter.name = "Ana";
  View view{.id = 9,
            .monster = 4,
            .zone = 1,
            .scale = 1.5f,
            .pos = {1, 2, 3},
            .facing = 0.5f,
            .alpha = 1,
            .state = state::FleeVanish{true},
            .state_ms = 120};
  Change change;
  change.on = {{change_kind::MARK, 4}};
  change.nodes = {{1, 2, node_state::SHOWN}, {1, 3, node_state::GONE}};
  change.gathered = {{"M01:2", 31.5}};
  // Unlike the change above, this one has a rest, so a nested world state with its clock and ship
  // makes the trip as well.
  change.rest = WorldState{};
  change.rest->clock = 12.25f;
  change.rest->ship = field::Ship{};
  // The bare float and the bare string are built by index, which names the alternative outright
  // instead of leaving it to conversion. The print of BattlePrint is the largest unsigned 64-bit
  // number: it does not fit a signed integer, and a double would round it to 2^64, so it survives
  // only if it is handled as an unsigned integer throughout.
  const std::vector<SharedMsg> all = {
      change,
      SharedMsg(std::in_place_index<1>, 12.5f),
      shared::Door{1, -2},
      SharedMsg(std::in_place_index<3>, std::string("M01:3")),
      shared::GatherAnswer{"M01:3", true},
      shared::Roamers{5, {view}},
      shared::RoamTouch{5, 9},
      shared::RoamDone{5, 9, true},
      Opening{12, 7, 0, {{101, 2}}, 5},
      shared::BattleJoin{12, 7, champion},
      shared::BattleRoster{12, 7, {champion}, battle::BattleState{}},
      shared::BattlePlans{12, 7, 3, 1, battle::WireOrder(std::in_place_index<battle::order::DEFEND>)},
      gear,
      shared::BattlePrint{12, 7, 3, 1, 0xFFFFFFFFFFFFFFFFull},
      shared::BattleClose{12, 7},
      shared::RealmCall{4400, 2, false},
  };
  for (const SharedMsg& m : all) {
    const json::Value v = shared_to_value(m);
    // The text written straight from the message is the one its tree writes.
    const std::string text = shared_to_text(m);
    // Both writers have to agree byte for byte, including member order and the form of numbers.
    EXPECT_EQ(text, compact(v));
    // Through the room's message and back, as a peer receives it.
    auto body = parse_msg(msg_json(msg::Share{1, text}));
    ASSERT_TRUE(body) << body.error().to_string();
    // The body is JSON text carried inside another JSON message, and it must come out unchanged.
    EXPECT_EQ(std::get<msg::Share>(*body).body, text);
    auto back = shared_from_text(std::get<msg::Share>(*body).body);
    ASSERT_TRUE(back) << text << ": " << back.error().to_string();
    // The index shows that the same alternative was read, and the written form below that its
    // content is the same.
    EXPECT_EQ(back->index(), m.index());
    EXPECT_EQ(compact(shared_to_value(*back)), compact(v));
  }
}

TEST(SharedRecords, ReaderTable) {
  // These default records supply complete JSON, from which a case removes or changes a single
  // member.
  WorldState world;
  Champion champion;
  battle::Piece piece;
  struct Case {
    std::string text;
    int record;  // 0 Opening, 1 WorldState, 2 Champion, 3 Piece (in a Gear)
    bool reads;
  };
  // Stops inside the list of pieces: a case adds one piece, then closes the list and the object
  // with "]}".
  const std::string gear_head = R"({"weapon":null,"weapon_noun":null,"parry":1,"shield":true,"pieces":[)";
  // An Opening takes its members in any order and skips the unknown x, but needs scene, a master
  // that fits a byte and groups of two numbers; as an array it has exactly five values. The clock
  // and the weapon may be missing, while quest_news and look may not, though look may hold any
  // JSON, such as a string. The list kin needs exactly 13 numbers in the range of a signed byte:
  // 12 or 14 of them are refused, and so is 128, while -128 is read.
  const Case cases[] = {
      {R"({"scene":5,"groups":[[101,2]],"x":{"y":1},"master":0,"id":7,"map":12})", 0, true},
      {R"({"map":12,"id":7,"master":0,"groups":[[101,2]]})", 0, false},
      {R"({"map":12,"id":7,"master":256,"groups":[[101,2]],"scene":5})", 0, false},
      {R"({"map":12,"id":7,"master":0,"groups":[[3,2,1]],"scene":5})", 0, false},
      {R"([12,7,0,[[101,2]],5])", 0, true},
      {R"([12,7,0,[[101,2]]])", 0, false},
      {R"([12,7,0,[[101,2]],5,1])", 0, false},
      {edited(world, "clock"), 1, true},
      {edited(world, "quest_news"), 1, false},
      {edited(world, "clock", "1e39"), 1, false},
      {edited(world, "story", "[1,2]"), 1, false},
      {edited(champion, "weapon"), 2, true},
      {edited(champion, "weapon", "null"), 2, true},
      {edited(champion, "look", "\"any\""), 2, true},
      {edited(champion, "look"), 2, false},
      {gear_head + edited(piece, "kin", "[0,0,0,0,0,0,0,0,0,0,0,0,-128]") + "]}", 3, true},
      {gear_head + edited(piece, "kin", "[0,0,0,0,0,0,0,0,0,0,0,0]") + "]}", 3, false},
      {gear_head + edited(piece, "kin", "[0,0,0,0,0,0,0,0,0,0,0,0,0,0]") + "]}", 3, false},
      {gear_head + edited(piece, "kin", "[0,0,0,0,0,0,0,0,0,0,0,0,128]") + "]}", 3, false},
  };
  for (const Case& c : cases) {
    json::Value v = value_of(c.text);
    bool reads = false;
    std::string error;
    // Generic because the four readers return different result types; only success and the error's
    // text are kept from them.
    auto note = [&](const auto& r) {
      reads = r.has_value();
      if (!r) error = r.error().to_string();
    };
    if (c.record == 0) note(opening_from_value(v));
    if (c.record == 1) note(world_state_from_value(v));
    if (c.record == 2) note(champion_from_value(v));
    if (c.record == 3) note(gear_from_value(v));
    EXPECT_EQ(reads, c.reads) << c.text << ": " << error;
  }
  // Cases 4, 15 and 7 are picked here and below by position, so a row inserted before them changes
  // which text is read.
  auto opening = opening_from_value(value_of(cases[4].text));
  ASSERT_TRUE(opening);
  // The array form fills the fields in the order map, id, master, groups, scene, as the object
  // form above does by name.
  EXPECT_EQ(*opening, (Opening{12, 7, 0, {{101, 2}}, 5}));
  auto gear = gear_from_value(value_of(cases[15].text));
  ASSERT_TRUE(gear);
  EXPECT_EQ(gear->parry, 1.0f);
  // Writing the gear and reading it again gives an equal one, with the -128 at the edge of its
  // range included.
  EXPECT_EQ(gear_from_value(json::to_value(*gear)), gear);
  auto no_clock = world_state_from_value(value_of(cases[7].text));
  ASSERT_TRUE(no_clock);
  EXPECT_FALSE(no_clock->clock);
  EXPECT_FALSE(no_clock->ship);
}

}  // namespace
}  // namespace lumo::net
