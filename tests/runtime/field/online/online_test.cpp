// The shared world on the sample cartridge's field with the room played by a
// fake link: the others come, move and go; the host sends its world to a
// newcomer; the own presence and world changes go out; a peer's bad numbers
// move nothing.
#include "runtime/field/online/online.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "config/language.hpp"
#include "core/json_write.hpp"
#include "runtime/field/game/doors.hpp"
#include "runtime/field/game/field.hpp"
#include "runtime/field/game/gather.hpp"
#include "runtime/field/game/realm.hpp"
#include "runtime/field/game/snapshot.hpp"
#include "runtime/field/session/transition_effects.hpp"
#include "runtime/field/talk/story_actions.hpp"
#include "runtime/field/talk/talk.hpp"
#include "runtime/field/walk/field_frame.hpp"
#include "runtime/hero/tricks.hpp"
#include "support/fake_room_link.hpp"
#include "support/loop_room.hpp"
#include "support/map_writer.hpp"
#include "support/sample_field.hpp"

namespace lumo::field {
namespace {

// One frame at sixty per second. The loops below count in it: 20 steps are a third of a second,
// 120 are two seconds.
constexpr float DT = 1.0F / 60.0F;
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// A presence that differs from another by map, x and motion alone; y and z stay at zero, so easing
// can be read from drawn[0].
net::Presence at(std::int32_t map, float x, std::string anim = "walk") {
  net::Presence p;
  p.map = map;
  p.pos = {x, 0.0F, 0.0F};
  p.anim = std::move(anim);
  return p;
}

// The room is played by hand: a test pushes events on the fake link, the next step takes them, and
// what the field says is read back from presences (where it stands), shares (to all) and to_one
// (to one player).
class OnlineField : public ::testing::Test {
 protected:
  void SetUp() override {
    config::apply_language(config::Language::builtin(config::Lang::Fr));  // the notices' words
    ASSERT_TRUE(sample_.start());
  }
  // online_ owns the link and link_ merely borrows it. The reference returned dies when online_
  // drops the link, as it does on Closed, or when open is called again. Nothing else in online_ is
  // reset, so notices and remotes carry over from one room to the next.
  test::FakeRoomLink& open(bool host) {
    auto link = std::make_unique<test::FakeRoomLink>();
    link_ = link.get();
    online_.link = std::move(link);
    online_.host = host;
    return *link_;
  }
  // One call does the whole frame of the shared world: events in, notices aged, others eased, own
  // presence and changes out. A test passes a large dt to let seconds go by at once.
  void step(float dt = DT) { update_shared(online_, sample_.field(), dt); }
  // A visit's journey played to its end by the field's frames.
  void journey() {
    // The bound of 600 frames, twenty seconds at thirty per second, keeps a journey that does not
    // end from hanging the test.
    for (int n = 0; n < 600 && sample_.field().travel.teleporting; ++n) sample_.frame({}, 1.0F / 30.0F);
  }
  std::vector<std::string> notices() const {
    std::vector<std::string> out;
    for (const Notice& n : online_.notices) out.push_back(n.text);
    return out;
  }
  std::int32_t map() { return sample_.field().per_map().map_id; }

  test::SampleField sample_;
  Online online_;
  test::FakeRoomLink* link_ = nullptr;
};

// The steps follow one room from the guest's side, and their order matters: the presence goes out
// after the welcome has given the guest its number, and the closing comes last because it destroys
// the link.
TEST_F(OnlineField, AGuestSeesTheOthersComeMoveAndGo) {
  auto& link = open(false);
  step();
  EXPECT_TRUE(link.presences.empty()) << "nothing is said before the welcome";
  // The guest's own entry, number 2, sits in the middle of the list, so leaving it out has to go
  // by number and not by position.
  link.events.push_back(net::event::Welcome{2, {{0, "Hugo", {}}, {2, "Moi", {}}, {1, "Bea", {}}}});
  // Hugo has sent no presence yet. He counts among the two remotes but is on no map, which is why
  // remotes_on finds Bea alone.
  link.events.push_back(net::event::Presence{1, at(map(), 4.0F)});
  step();
  EXPECT_EQ(online_.my_id, 2);
  ASSERT_EQ(online_.remotes.size(), 2U) << "never oneself";
  ASSERT_EQ(remotes_on(online_, map()).size(), 1U);
  EXPECT_EQ(remotes_on(online_, map()).front()->drawn[0], 4.0F) << "the first presence places at once";
  EXPECT_EQ(link.presences.size(), 1U) << "the own presence, once welcomed";

  link.events.push_back(net::event::Presence{1, at(map(), 5.0F)});
  step();
  const float x = remotes_on(online_, map()).front()->drawn[0];
  EXPECT_GT(x, 4.0F);
  EXPECT_LT(x, 5.0F) << "later ones are eased towards";
  // Easing closes part of the gap per frame; two seconds are enough to bring the rest under a
  // thousandth.
  for (int n = 0; n < 120; ++n) step();
  EXPECT_NEAR(remotes_on(online_, map()).front()->drawn[0], 5.0F, 1e-3F);
  EXPECT_EQ(link.presences.size(), 1U) << "an unchanged presence is not sent again";

  link.events.push_back(net::event::Joined{{3, "Cid", {}}});
  link.events.push_back(net::event::Left{1});
  // Nobody has the number 9, so this departure must give no notice; the exact list below would
  // show a third line.
  link.events.push_back(net::event::Left{9});
  step();
  EXPECT_EQ(notices(), (std::vector<std::string>{"Cid rejoint la partie.", "Bea quitte la partie."}));
  EXPECT_TRUE(link.to_one.empty()) << "only a host sends its world";
  EXPECT_TRUE(remotes_on(online_, map()).empty());

  link.events.push_back(net::event::Closed{});
  step();
  EXPECT_EQ(notices().back(), "La partie en réseau est terminée.");
  // The link is gone, so the local reference must not be used from here on. The steps that follow
  // run without a room and still have to age the notices.
  EXPECT_FALSE(online_.link);
  EXPECT_TRUE(online_.remotes.empty());
  for (int n = 0; n < 300; ++n) step();
  EXPECT_TRUE(online_.notices.empty()) << "notices go after a few seconds";
}

// The room's notices speak the interface's language, as the reason beside them does.
TEST_F(OnlineField, NoticesFollowTheInterfaceLanguage) {
  // The expected lists are in the order the events are pushed, since notices are appended as
  // events are taken.
  const struct {
    config::Lang lang;
    std::vector<std::string> notices;
  } cases[] = {
      {config::Lang::Fr,
       {"Code du salon : ABC-123", "Bea rejoint la partie.", "Bea quitte la partie.",
        "Salon refusé : Ce salon est plein.", "La partie en réseau est terminée."}},
      {config::Lang::En,
       {"Room code: ABC-123", "Bea has joined the game.", "Bea has left the game.", "Room refused: This room is full.",
        "The network game is over."}},
  };
  for (const auto& c : cases) {
    config::apply_language(config::Language::builtin(c.lang));
    online_.notices.clear();
    auto& link = open(true);
    // The code arrives as six bare characters and is shown in two groups of three, ABC123 as
    // ABC-123.
    link.events.push_back(net::event::Code{"ABC123"});
    link.events.push_back(net::event::Joined{{1, "Bea", {}}});
    link.events.push_back(net::event::Left{1});
    // The reason comes over the wire as a fixed French text and is turned into a sentence of the
    // interface's language, "This room is full." in English.
    link.events.push_back(net::event::Refused{"salon plein"});
    step();
    // The closing is played on a second link. The notices of the first room are still in the list,
    // so all five are compared in one go.
    auto& again = open(true);
    again.events.push_back(net::event::Closed{});
    step();
    EXPECT_EQ(notices(), c.notices) << config::lang_code(c.lang);
  }
  // The language is set for the whole process, and the tests that don't use this fixture would
  // otherwise inherit English.
  config::apply_language(config::Language::builtin(config::Lang::Fr));
}

// What the field shows: the online room's code while this player hosts it,
// then each notice, fading over its last half second.
TEST_F(OnlineField, TheShownLinesAreTheRoomsCodeThenTheNotices) {
  using Lines = std::vector<ShownLine>;
  auto& link = open(true);
  link.events.push_back(net::event::Code{"ABC123"});
  link.events.push_back(net::event::Joined{{1, "Bea", {}}});
  step();
  EXPECT_EQ(shown_lines(online_), (Lines{{"Code du salon : ABC-123", 1.0F}, {"Bea rejoint la partie.", 1.0F}}))
      << "the code's own notice is not shown twice";
  link.events.push_back(net::event::Left{1});
  // The first notice is left with half of its fade time, which gives an alpha of 0.5. The
  // departure is taken in this same step and still shows at 1.0, so a notice is not aged by the
  // step that adds it.
  step(NOTICE_SECONDS - NOTICE_FADE / 2);
  const Lines fading = shown_lines(online_);
  ASSERT_EQ(fading.size(), 3U);
  EXPECT_NEAR(fading[1].alpha, 0.5F, 1e-3F) << "the older notice fades out";
  EXPECT_EQ(fading[2], (ShownLine{"Bea quitte la partie.", 1.0F}));
  step(NOTICE_SECONDS);
  EXPECT_EQ(shown_lines(online_), (Lines{{"Code du salon : ABC-123", 1.0F}})) << "the code stays while the room does";

  link.events.push_back(net::event::RelayLost{});
  // Losing the relay takes the code off the screen at once and leaves a notice in its place.
  step();
  EXPECT_EQ(shown_lines(online_), (Lines{{"Le serveur du jeu en ligne ne répond pas.", 1.0F}}));
  // A room that ended keeps no code on the screen.
  auto& again = open(true);
  again.events.push_back(net::event::Code{"XYZ789"});
  again.events.push_back(net::event::Closed{});
  step();
  // The relay's notice is still fresh and stands before this one, so the last line is compared and
  // not the whole list.
  EXPECT_EQ(shown_lines(online_).back(), (ShownLine{"La partie en réseau est terminée.", 1.0F}));
  step(NOTICE_SECONDS);
  EXPECT_TRUE(shown_lines(online_).empty());
}

// The world goes out in two ways: whole and to one player when somebody joins, then as differences
// shared with everybody. Both are read back through the same functions a receiver uses.
TEST_F(OnlineField, TheHostSendsItsWorldToANewcomerAndItsChangesToAll) {
  auto& link = open(true);
  link.players = {{1, "Bea", {}}};  // a host with a guest shares its world
  link.events.push_back(net::event::Joined{{1, "Bea", {}}});
  step();
  ASSERT_EQ(link.to_one.size(), 1U);
  EXPECT_EQ(link.to_one[0].first, 1);
  ASSERT_TRUE(std::holds_alternative<net::msg::World>(link.to_one[0].second));
  const auto& world = std::get<net::msg::World>(link.to_one[0].second).world;
  EXPECT_TRUE(net::world_state_from_value(world)) << "a world the guest can read";

  // The first state is kept; a change after it goes out within a quarter second.
  for (int n = 0; n < 20; ++n) step();
  // Twenty frames pass the quarter second, so silence here shows that the state the host started
  // with is the base for comparison and is not itself reported as a change.
  EXPECT_TRUE(link.shares.empty());
  // The switch is set straight in the progress and nothing tells online_ of it; it has to be found
  // by comparing the world with the state last kept.
  sample_.field().progress().global.insert(4321);
  for (int n = 0; n < 20; ++n) step();
  ASSERT_EQ(link.shares.size(), 1U);
  const auto msg = net::shared_from_text(link.shares[0]);
  ASSERT_TRUE(msg);
  ASSERT_TRUE(std::holds_alternative<net::Change>(*msg));
  const auto& change = std::get<net::Change>(*msg);
  // The entry is searched for, not compared with the whole list, so the test holds if the same
  // message carries other switches.
  EXPECT_NE(std::find(change.on.begin(), change.on.end(), std::pair{net::change_kind::GLOBAL, std::int64_t{4321}}),
            change.on.end());
}

// The host's numbers that index the guest's own tables are checked: an
// express stop or a companion the guest's game cannot have keeps its own.
TEST_F(OnlineField, AHostsUnknownIndexesKeepTheGuestsOwn) {
  // The message is the guest's own world with two fields altered, so anything else it puts in
  // place is harmless to the check. The guest's 2 and 1 must survive the 99 and the -3.
  auto& link = open(false);
  Field& f = sample_.field();
  f.progress().express_stop = 2;
  f.progress().companion = 1;
  net::WorldState w = world_state(to_save(f.saved(), f.progress(), f.place()));
  w.express_stop = 99;
  w.companion = -3;
  // A guest leaves for the host when it has asked to arrive, has been welcomed, and holds both the
  // host's presence, which says where to go, and the host's world, which says what to play in.
  online_.arrive = true;
  link.events.push_back(net::event::Welcome{1, {{0, "Hugo", {}}}});
  link.events.push_back(net::event::Presence{0, at(map(), 1.0F)});
  link.events.push_back(net::event::World{net::json::to_value(w)});
  step();
  ASSERT_TRUE(f.home_world) << "the guest travels";
  // The received world is put in place when the journey ends; read any earlier, the guest's own
  // values would prove nothing.
  journey();
  EXPECT_EQ(f.progress().express_stop, 2);
  EXPECT_EQ(f.progress().companion, 1);
}

// Three kinds of bad input arrive in one frame: a position that is no number, a presence from an
// unknown player and a world that cannot be read. Each is dropped by itself and the state from
// before stands.
TEST_F(OnlineField, BadNumbersMoveNothing) {
  auto& link = open(false);
  link.events.push_back(net::event::Welcome{1, {{0, "Hugo", {}}, {1, "Moi", {}}}});
  link.events.push_back(net::event::Presence{0, at(map(), 2.0F)});
  step();
  ASSERT_EQ(link.presences.size(), 1U);
  net::Presence bad = at(map(), NaN);
  link.events.push_back(net::event::Presence{0, bad});
  link.events.push_back(net::event::Presence{7, at(map(), 9.0F)});
  link.events.push_back(net::event::World{net::json::Value{}});
  step();
  ASSERT_EQ(online_.remotes.size(), 1U) << "an unknown id adds nobody";
  // The whole bad presence was refused, so the last good x, 2.0, is still the one kept.
  EXPECT_EQ(online_.remotes[0].presence->pos[0], 2.0F);
  EXPECT_TRUE(std::isfinite(online_.remotes[0].drawn[0]));
  EXPECT_FALSE(online_.pending_world) << "a world that does not read is dropped";

  // The own position turned into no number: the last finite presence stands.
  sample_.field().place().position.x = NaN;
  // NaN differs even from itself, so a test for change alone would let this presence out; it has
  // to be checked for finite numbers before it is sent.
  step();
  for (const net::Presence& p : link.presences) EXPECT_TRUE(std::isfinite(p.pos[0]));
}

// A message can fail by its form or by its size. Both ways it must leave the world as it was and
// write one line naming the sender.
TEST_F(OnlineField, BadSharedMessagesAreDroppedWithALine) {
  std::ostringstream log;
  online_.log = &log;
  auto& link = open(true);
  link.players = {{1, "Bea", {}}};
  link.events.push_back(net::event::Joined{{1, "Bea", {}}});
  step();
  // Copied by value, so that it still holds the flags from before the two messages.
  const auto flags = sample_.field().progress().flags;
  net::Change big;
  // The loop includes its upper bound and so makes one entry more than the limit. The numbers are
  // all different, so merging duplicates could not bring the list back under it.
  for (std::int64_t k = 0; k <= static_cast<std::int64_t>(net::MAX_CHANGE_ENTRIES); ++k)
    big.on.emplace_back(net::change_kind::FLAG, k);
  // This is well-formed JSON, a string, but not a shared message; it gets past a syntax check and
  // must be stopped when its meaning is read.
  link.events.push_back(net::event::Share{1, R"("garbage")"});
  link.events.push_back(net::event::Share{1, net::shared_to_text(net::SharedMsg{big})});
  step();
  EXPECT_EQ(sample_.field().progress().flags, flags) << "nothing of a dropped message is applied";
  const std::string lines = log.str();
  // The log is attached from the start, so exactly two lines also shows that the joining and the
  // host's own sending wrote nothing there.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2) << lines;
  EXPECT_NE(lines.find("réseau : message du joueur 1 ignoré ("), std::string::npos) << lines;
}

// An unchanged presence is not repeated, so someone who arrives later would not learn where a
// motionless host stands. A player joining must therefore make the next presence go out even if it
// equals the last one.
TEST_F(OnlineField, ANewcomerHearsWhereTheHostStandsThoughItStandsStill) {
  auto& link = open(true);
  for (int n = 0; n < 30; ++n) step();
  ASSERT_EQ(link.presences.size(), 1U) << "said once, then unchanged";
  link.players = {{1, "Bea", {}}};
  link.events.push_back(net::event::Joined{{1, "Bea", {}}});
  for (int n = 0; n < 30; ++n) step();
  ASSERT_EQ(link.presences.size(), 2U) << "said again for the newcomer, once";
  // The two are equal, so it was the newcomer and not a movement that caused the second sending.
  EXPECT_EQ(link.presences[1], link.presences[0]);
}

// Writing the change into the progress is not enough: the map already loaded holds its own copies
// of chests, hidden nodes and sparkles, and these must follow in the same frame.
TEST_F(OnlineField, AChangeFromAnotherPlayerShowsOnTheMapAtOnce) {
  auto& link = open(true);
  link.players = {{1, "Bea", {}}};
  link.events.push_back(net::event::Joined{{1, "Bea", {}}});
  step();
  Field& f = sample_.field();
  ASSERT_FALSE(f.per_map().treasures.empty());
  ASSERT_TRUE(f.map().cells);
  // A copy, kept for its key; whether the chest is open is read again from the map below, since
  // this copy does not change.
  const FieldTreasure chest = f.per_map().treasures.front();
  ASSERT_FALSE(chest.opened);
  GatherPoint point;
  point.id = 3;
  point.minutes = 60;
  // The sparkle is placed by hand with point number 3, the same number as in the key, so the
  // gathered entry has something to remove.
  f.per_map().sparkles = {Sparkle{{0, 0, 0}, point, 0.0F}};
  const std::string key = gather_key(f.place().map, 3);

  net::Change c;
  c.on = {{net::change_kind::OPENED, chest.spot.key}};
  // A node is named together with its map. Node 78 belongs to the next map number and must not be
  // hidden here, where the same number could mean another node.
  c.nodes = {{map(), 77, net::node_state::HIDDEN}, {map() + 1, 78, net::node_state::HIDDEN}};
  c.gathered = {{key, 0.0}};
  link.events.push_back(net::event::Share{1, net::shared_to_text(net::SharedMsg{c})});
  step();
  EXPECT_TRUE(f.per_map().treasures.front().opened) << "the chest another opened stands open";
  EXPECT_TRUE(f.map().cells->hidden.contains(77)) << "the node of this map is hidden";
  EXPECT_FALSE(f.map().cells->hidden.contains(78)) << "another map's node is not";
  EXPECT_TRUE(f.per_map().sparkles.empty()) << "the point another gathered has no sparkle";
}

// A guest may share switches, but the rest of a change, which holds the story among other things,
// is not taken from it. The two come in one message, so the host has to split it and not accept or
// refuse it whole.
TEST_F(OnlineField, TheHostIgnoresAGuestsRestAndOnlyTheRealmIsCalled) {
  auto& link = open(true);
  link.players = {{1, "Bea", {}}};
  link.events.push_back(net::event::Joined{{1, "Bea", {}}});
  step();
  const auto story = sample_.field().progress().story;
  net::Change c;
  c.on = {{net::change_kind::GLOBAL, 4242}};
  c.rest = net::WorldState{};
  c.rest->story = {9, 9, 9};
  link.events.push_back(net::event::Share{1, net::shared_to_text(net::SharedMsg{c})});
  // This call names the right player, 0, but map 1100, so the map alone is the reason to refuse
  // it.
  link.events.push_back(
      net::event::Share{1, net::shared_to_text(net::SharedMsg{net::shared::RealmCall{1100, 0, true}})});
  step();
  EXPECT_TRUE(sample_.field().progress().global.contains(4242)) << "the switches apply";
  EXPECT_EQ(sample_.field().progress().story.major, story.major) << "a guest's rest never rewrites the host's world";
  EXPECT_FALSE(online_.realm_call) << "a call to another map is no journey";
  link.events.push_back(
      net::event::Share{1, net::shared_to_text(net::SharedMsg{net::shared::RealmCall{net::REALM_MAP, 0, true}})});
  // This call, for player 3, comes after the good one. Had it been accepted it would have replaced
  // it, and the player checked below would be 3.
  link.events.push_back(
      net::event::Share{1, net::shared_to_text(net::SharedMsg{net::shared::RealmCall{net::REALM_MAP, 3, true}})});
  step();
  ASSERT_TRUE(online_.realm_call);
  EXPECT_EQ(online_.realm_call->player, 0) << "only the call addressed to this player";
  // The change the host applied is not sent back to the guests.
  for (int n = 0; n < 30; ++n) step();
  for (const auto& body : link.shares) {
    const auto m = net::shared_from_text(body);
    ASSERT_TRUE(m);
    if (const auto* sent = std::get_if<net::Change>(&*m)) {
      for (const auto& on : sent->on) EXPECT_NE(on.second, 4242);
    }
  }
}

// A visit to the realm calls in the others standing on the map, one call
// each; a call received waits for a free field, then the visit begins and the
// party goes to the realm. LUMO_REALM_CALL answers the guide yes by itself.
TEST_F(OnlineField, AVisitToTheRealmCallsInTheOthersOnTheMap) {
  // The realm, map 4400, in the sample's map list.
  auto list = formats::CfgBin::parse(*sample_.assets().read("data/map/maplist9.bin")).value();
  // Of the 18 values of the entry just two are filled, the map number and the name; they are what
  // lets the number REALM_MAP lead to the destination "R44".
  std::vector<formats::cfgbin::Value> realm(18, test::i(0));
  realm[0] = test::i(net::REALM_MAP);
  realm[4] = test::s("R44");
  list.entries.push_back(test::entry(100, realm));
  // The sample starts a second time with the altered list, so the reference to its field is taken
  // after this and not before.
  ASSERT_TRUE(sample_.start({{"data/map/maplist9.bin", list.to_bytes().value()}}));
  Field& f = sample_.field();
  auto& link = open(true);
  link.players = {{1, "Bea", {}}, {2, "Cid", {}}};
  link.events.push_back(net::event::Joined{{1, "Bea", {}}});
  link.events.push_back(net::event::Joined{{2, "Cid", {}}});
  link.events.push_back(net::event::Presence{1, at(map(), 1.0F)});
  link.events.push_back(net::event::Presence{2, at(map() + 1, 1.0F)});
  step();
  // Taking the shares empties the list, so each use returns the calls sent since the one before.
  const auto calls = [&] {
    std::vector<net::shared::RealmCall> out;
    for (const auto& body : std::exchange(link.shares, {}))
      if (const auto m = net::shared_from_text(body))
        if (const auto* call = std::get_if<net::shared::RealmCall>(&*m)) out.push_back(*call);
    return out;
  };
  // Drops whatever the joining made the host share, so that the next use counts the visit alone.
  calls();

  // Saying yes to the guide puts a map change in the outbox, and the next step reads it there to
  // call the others.
  answer_realm(f, 0, 0);
  ASSERT_TRUE(f.outbox().pending);
  EXPECT_EQ(f.outbox().pending->destination, "R44");
  step();
  const auto sent = calls();
  ASSERT_EQ(sent.size(), 1U) << "Cid stands on another map";
  EXPECT_EQ(sent[0].player, 1);
  EXPECT_EQ(sent[0].map, net::REALM_MAP);
  EXPECT_TRUE(sent[0].visit);
  // The map change is still pending in this second step, so a call has to be remembered; sending
  // one whenever the change is seen would repeat it every frame.
  step();
  EXPECT_TRUE(calls().empty()) << "called once";

  f.outbox().pending.reset();
  // Some other value, so that REALM_VISIT below is shown to have been written by the call taken
  // and not left from the first visit.
  f.progress().realm_visit = 0x10;
  online_.realm_call = net::shared::RealmCall{net::REALM_MAP, 0, true};
  // The last argument says whether the field is free. A refused take leaves the call stored for a
  // later frame.
  EXPECT_FALSE(take_realm_call(online_, f, false)) << "it waits while the field is held";
  EXPECT_TRUE(online_.realm_call);
  EXPECT_TRUE(take_realm_call(online_, f, true));
  EXPECT_FALSE(online_.realm_call);
  EXPECT_EQ(f.progress().realm_visit, realm::REALM_VISIT);
  ASSERT_TRUE(f.outbox().pending);
  EXPECT_EQ(f.outbox().pending->destination, "R44");
  EXPECT_EQ(f.outbox().pending->arrival, realm::REALM_ARRIVAL);

  f.outbox().pending.reset();
  std::ostringstream log;
  online_.log = &log;
  // With the hook set, one step does it all: it answers the guide, sends the calls, and writes the
  // line with the number of players called.
  online_.realm_call_hook = true;
  step();
  ASSERT_TRUE(f.outbox().pending);
  EXPECT_EQ(f.outbox().pending->destination, "R44");
  // Bea is called again: once means once for each visit, and a new visit began after the earlier
  // change was cleared.
  EXPECT_EQ(calls().size(), 1U);
  EXPECT_EQ(log.str(),
            fmt::format("appel du royaume : visite acceptée sur la carte {}, 1 joueur(s) appelé(s)\n", map()));
  EXPECT_FALSE(online_.realm_call_hook) << "once";
}

// Doors go both ways here, and the danger is an echo: a door opened on another's word must not be
// listed as opened by this player, or the two games would keep telling each other.
TEST_F(OnlineField, OpenedDoorsAndTheStorysFlagsAreShared) {
  auto& link = open(true);
  link.players = {{1, "Bea", {}}};
  link.events.push_back(net::event::Joined{{1, "Bea", {}}});
  step();
  Field& f = sample_.field();
  map::MapData& m = f.map();
  // Node 12 has two leaves and node 30 has one. They are added after the map's own doors, so the
  // first leaf of 12 is at size minus three and the leaf of 30 is two further on.
  for (const std::int64_t node : {12, 12, 30}) {
    map::Door d;
    d.place = map::DoorPlace{node, {}, 0, 0, 1};
    m.doors.push_back(std::move(d));
  }
  // The leaves are rebuilt after the doors are added, because open_doors takes indexes that must
  // match in both lists.
  f.per_map().doors = doors_of(m);
  const std::size_t first = m.doors.size() - 3;
  // This player's door goes to the others.
  std::vector<scene::Sound> sounds;
  open_doors(m, f.per_map().doors, std::vector<std::size_t>{first + 2}, sounds);
  step();
  std::vector<std::int64_t> told;
  for (const auto& body : link.shares)
    if (const auto msg = net::shared_from_text(body))
      if (const auto* door = std::get_if<net::shared::Door>(&*msg)) {
        EXPECT_EQ(door->map, map());
        told.push_back(door->node);
      }
  EXPECT_EQ(told, std::vector<std::int64_t>{30});

  // Another's door on this map opens here, once, without being told back; one on another map does nothing.
  m.cells->door_requests.clear();
  const auto share = [&](std::int32_t on_map, std::int64_t node) {
    link.events.push_back(net::event::Share{1, net::shared_to_text(net::SharedMsg{net::shared::Door{on_map, node}})});
  };
  share(map(), 12);
  share(map() + 1, 30);
  // No door added above has the node 99, and the list of requests below shows that nothing is
  // queued for it.
  share(map(), 99);
  // The step merely queues the request; the leaf moves when apply_door_requests runs. Node 12 is
  // queued once although it has two leaves.
  step();
  EXPECT_EQ(m.cells->door_requests,
            (std::vector<std::pair<std::int32_t, std::int64_t>>{{static_cast<std::int32_t>(DoorOp::Open), 12}}));
  apply_door_requests(m, f.per_map().doors, sounds);
  EXPECT_NE(f.per_map().doors.leaves[first].state, DoorLeaf::State::Closed);
  EXPECT_TRUE(f.per_map().doors.opened_nodes.empty()) << "a door opened for another is not told back";

  // A change of the story's global flags asks for the cast again; other switches do not.
  net::Change flags;
  flags.on = {{net::change_kind::FLAG, 7}};
  link.events.push_back(net::event::Share{1, net::shared_to_text(net::SharedMsg{flags})});
  step();
  EXPECT_FALSE(online_.recast);
  // The message still turns flag 7 on, which was not enough before, so the global switch makes the
  // difference. Turning one off counts as much as turning one on.
  flags.off = {{net::change_kind::GLOBAL, 8}};
  link.events.push_back(net::event::Share{1, net::shared_to_text(net::SharedMsg{flags})});
  step();
  EXPECT_TRUE(online_.recast);
}

// The host answers questions about gathering for everybody, so a key it does not know must be
// refused without being recorded, or a guest could fill the saved list with invented points.
TEST_F(OnlineField, GatheringQuestionsForUnknownPointsAreRefused) {
  auto& link = open(true);
  link.players = {{1, "Bea", {}}};
  link.events.push_back(net::event::Joined{{1, "Bea", {}}});
  step();
  // Removes the world sent to the newcomer, leaving the answer as the one message to count.
  link.to_one.clear();
  const auto gathered = sample_.field().saved().gathered;
  link.events.push_back(net::event::Share{
      1, net::shared_to_text(net::SharedMsg{std::in_place_index<net::shared_index::GATHER_ASK>, "Z99:77"})});
  step();
  EXPECT_EQ(sample_.field().saved().gathered, gathered) << "nothing recorded for a made-up key";
  ASSERT_EQ(link.to_one.size(), 1U);
  EXPECT_EQ(link.to_one[0].first, 1) << "the asker alone is answered";
  // The answer is an ordinary shared message wrapped for a single player; it is found in to_one
  // and not among the shares.
  const auto& share = std::get<net::msg::Share>(link.to_one[0].second);
  const auto answer = net::shared_from_text(share.body);
  ASSERT_TRUE(answer);
  EXPECT_FALSE(std::get<net::shared::GatherAnswer>(*answer).ok);
}

// Of the visitors and host standing on one map, a single player runs the roaming creatures, and
// the lowest number decides who, so no message is needed to agree. A guest that is not visiting
// plays in its own world and runs its own.
TEST_F(OnlineField, TheLowestPlayerOnTheMapHoldsTheRoamers) {
  auto& link = open(false);
  link.events.push_back(net::event::Presence{0, at(map(), 1.0F)});
  step();
  EXPECT_TRUE(holds_roamers(online_, sample_.field())) << "alone (not visiting), this guest runs its own";
  EXPECT_EQ(my_player(online_), UNKNOWN_PLAYER);
  // Having a kept home world is what marks the guest as visiting, so an empty one is enough here.
  sample_.field().home_world = KeptWorld{};  // visiting
  link.events.push_back(net::event::Welcome{2, {{0, "Hugo", {}}, {1, "Bea", {}}, {2, "Moi", {}}}});
  link.events.push_back(net::event::Presence{1, at(map(), 1.0F)});
  step();
  // Bea, number 1, is on the same map and comes before number 2.
  EXPECT_FALSE(holds_roamers(online_, sample_.field()));
  // Hugo's lower number does not count: his presence came before the welcome, when he was not yet
  // known, and it was not kept. With Bea on the next map, number 2 is the lowest one here.
  link.events.push_back(net::event::Presence{1, at(map() + 1, 1.0F)});
  step();
  EXPECT_TRUE(holds_roamers(online_, sample_.field())) << "the others left the map";
}

// Two fields in one process, a host and a guest, through a room in memory.
TEST(OnlineFields, AHostAndAGuestSeeEachOtherMoveShareTheWorldAndPart) {
  test::SampleField hosting, visiting;
  ASSERT_TRUE(hosting.start());
  ASSERT_TRUE(visiting.start());
  Field& h = hosting.field();
  Field& g = visiting.field();
  h.saved().hero_name = "Hugo";
  // Flag 777 marks the guest's world and is followed through the test: there on the way, gone in
  // the host's world, present in the journal all along, and back at the end.
  g.progress().flags.insert(777);  // the guest's own world
  test::LoopRoom room;
  Online host, guest;
  host.link = room.host("Hugo");
  host.host = true;
  guest.link = room.join("Bea");
  guest.arrive = true;
  guest.home = g.place();
  // The host goes first in each round, so what the guest sends waits for the host's next frame;
  // this is why even short exchanges are given two rounds.
  const auto both = [&](int frames) {
    for (int n = 0; n < frames; ++n) {
      update_shared(host, h, DT);
      update_shared(guest, g, DT);
    }
  };
  // Moves the host off the starting place that both fields share, so the two players do not stand
  // on the same spot.
  h.place().position.x += 2.0F;
  both(2);
  ASSERT_EQ(host.remotes.size(), 1U);
  ASSERT_EQ(guest.remotes.size(), 1U);
  EXPECT_EQ(guest.my_id, 1);
  ASSERT_TRUE(g.travel.teleporting) << "the guest travels to the host once its world came";
  EXPECT_TRUE(g.progress().flags.contains(777)) << "its own world until it arrives";
  while (g.travel.teleporting) travel_frame(g, visiting.explore(), DT);
  ASSERT_TRUE(g.outbox().pending) << "the map change at the journey's end";
  EXPECT_FALSE(g.progress().flags.contains(777)) << "it plays in the host's world";
  ASSERT_TRUE(g.home_world);
  g.outbox().pending.reset();  // the map change, as the scene carries it out

  // Each sees the other move.
  g.place().position.z += 3.0F;
  // The two move along different axes, so a mix-up between the players or between the coordinates
  // would show in the checks.
  h.place().position.x += 1.0F;
  both(60);
  const auto seen_host = remotes_on(guest, h.per_map().map_id);
  ASSERT_EQ(seen_host.size(), 1U);
  EXPECT_NEAR(seen_host[0]->drawn[0], h.place().position.x, 1e-3F);
  const auto seen_guest = remotes_on(host, g.per_map().map_id);
  ASSERT_EQ(seen_guest.size(), 1U);
  EXPECT_NEAR(seen_guest[0]->drawn[2], g.place().position.z, 1e-3F);

  // A switch of the host reaches the visiting guest; the journal keeps the guest's own world.
  h.progress().global.insert(5151);
  both(30);
  EXPECT_TRUE(g.progress().global.contains(5151));
  // While the guest visits, a save must hold the world kept for the way home: 777 is in it, and
  // the host's 5151, though active in play, is not.
  const save::SaveData journal = g.snapshot();
  EXPECT_NE(std::ranges::find(journal.flags, 777), journal.flags.end()) << "the journal holds the home world";
  EXPECT_EQ(std::ranges::find(journal.global, 5151), journal.global.end());

  // The host closes: the guest is told, goes home and gets its own world back.
  end_session(host);
  both(2);
  EXPECT_FALSE(guest.link);
  EXPECT_TRUE(guest.remotes.empty());
  // The kept world is let go when the way home begins, whereas the flag is looked for after the
  // journey's frames have run.
  EXPECT_FALSE(g.home_world) << "back home";
  while (g.travel.teleporting) travel_frame(g, visiting.explore(), DT);
  EXPECT_TRUE(g.progress().flags.contains(777));
  EXPECT_TRUE(g.outbox().pending) << "the way home";
}

}  // namespace
}  // namespace lumo::field

namespace lumo::field {
namespace {

// The room's code is said in the interface's language while the room is
// open, and written on the error output even without the network's trace.
TEST_F(OnlineField, TheRoomsCodeLineSpeaksTheInterfacesLanguageAndReachesTheErrorOutput) {
  std::ostringstream err;
  online_.log = &err;
  config::apply_language(config::Language::builtin(config::Lang::En));
  auto& link = open(true);
  link.events.push_back(net::event::Code{"EEMPRL"});
  step();
  // The room's code is held apart from the notices, so the line has to be there with the list
  // empty.
  online_.notices.clear();
  EXPECT_EQ(shown_lines(online_), (std::vector<ShownLine>{{"Room code: EEM-PRL", 1.0F}}));
  // The log line keeps its French wording while the interface speaks English; just the line on the
  // screen is translated.
  EXPECT_NE(err.str().find("réseau : code du salon EEM-PRL\n"), std::string::npos) << err.str();
  config::apply_language(config::Language::builtin(config::Lang::Fr));
}

// A visiting guest who loses its host in the middle of a battle goes home
// once the battle has let go of the field, not before.
TEST_F(OnlineField, AGuestGoesHomeWhenTheFieldIsFreeAfterItsHostVanished) {
  auto& link = open(false);
  link.events.push_back(net::event::Welcome{1, {{0, "Hugo", {}}}});
  step();
  Place home = sample_.field().place();
  // A place other than the current one, so that the arrival at x 2.0 can come from the kept place
  // alone.
  home.position = {2.0F, 0.0F, 3.0F};
  sample_.field().home_world = KeptWorld{to_save(sample_.field().saved(), sample_.field().progress(), home), home};
  // The closing is taken in the first of the ten busy steps and the link goes with it. The return
  // therefore cannot hang on the event: the kept home world has to stay and be looked at again in
  // later frames.
  online_.busy = true;  // a battle holds the field
  link.events.push_back(net::event::Closed{});
  for (int k = 0; k < 10; ++k) step();
  EXPECT_FALSE(online_.link);
  EXPECT_FALSE(sample_.field().outbox().pending) << "no journey while the battle runs";
  EXPECT_TRUE(sample_.field().home_world);
  online_.busy = false;
  // No new event is pushed; the field being free is enough for the journey to start.
  step();
  EXPECT_TRUE(sample_.field().travel.teleporting) << "home, once the field is free";
  while (sample_.field().travel.teleporting) travel_frame(sample_.field(), sample_.explore(), DT);
  ASSERT_TRUE(sample_.field().outbox().pending) << "the way home at the journey's end";
  EXPECT_EQ(sample_.field().outbox().pending->destination, home.map);
  EXPECT_EQ(sample_.field().outbox().pending->arrival.x, 2.0F);
  EXPECT_FALSE(sample_.field().home_world);
}

// A guest admitted with the host's world in hand travels: the light of the
// journey rises (its sound at frame 5) and the hero vanishes in it at frame
// 25, any window closes, and nothing is shared meanwhile; a change of the
// host's world that comes on the way is kept for the arrival. At frame 55
// the host's world and day are put in place and the map changes to where
// the host stands.
TEST_F(OnlineField, AVisitsJourneyPlaysItsLightThenPutsTheHostsWorldInPlace) {
  auto& link = open(false);
  Field& f = sample_.field();
  f.progress().flags.insert(777);  // the guest's own world
  net::WorldState w = world_state(to_save(f.saved(), f.progress(), f.place()));
  // The host's flags hold 4242 and not 777, so the exchange of worlds can be seen in both
  // directions when the guest arrives.
  w.flags = {4242};
  w.clock = 100.0F;
  online_.arrive = true;
  link.events.push_back(net::event::Welcome{1, {{0, "Hugo", {}}}});
  link.events.push_back(net::event::Presence{0, at(map(), 1.5F)});
  link.events.push_back(net::event::World{net::json::to_value(w)});
  // A dialogue is left open on purpose, to show that the journey closes it.
  open_line(sample_.explore().talk.talk, "Une ligne.", "Ayla");
  step();
  ASSERT_TRUE(f.travel.teleporting);
  EXPECT_FALSE(f.outbox().pending) << "no map change before the light";
  EXPECT_TRUE(f.progress().flags.contains(777)) << "its own world on the way";
  EXPECT_FALSE(shared_live(online_, f));
  ASSERT_FALSE(link.presences.empty());
  EXPECT_GE(link.presences.back().teleport, 1.0F) << "the others see it travel";

  net::Change c;
  c.on = {{net::change_kind::FLAG, 5151}};
  // The change comes while the guest is still in its own world. Applied at once it would be lost
  // when the worlds are exchanged, so it is held back and added to the host's world afterwards.
  link.events.push_back(net::event::Share{0, net::shared_to_text(net::SharedMsg{c})});
  std::vector<scene::Sound> sounds;
  bool hidden_early = false;
  // The journey counts in thirtieths of a second. Each round runs the sharing and then the field's
  // frame, and 54 of them stop one frame short of the end.
  for (int frame = 1; frame <= 54; ++frame) {
    step(1.0F / 30.0F);
    for (auto& s : sample_.frame({}, 1.0F / 30.0F)) sounds.push_back(std::move(s));
    // Frames 1 to 24 are watched for a hero who vanishes too soon; that he did vanish is read
    // after the loop.
    if (frame < 25 && !f.travel.hero_visible) hidden_early = true;
    ASSERT_TRUE(f.travel.teleporting) << frame;
    ASSERT_TRUE(transition_effect(f.travel));
    EXPECT_EQ(transition_effect(f.travel)->folder, "effect/em1800.chr");
  }
  EXPECT_FALSE(sample_.explore().talk.talk.dialogue) << "the window closed";
  EXPECT_FALSE(hidden_early);
  EXPECT_FALSE(f.travel.hero_visible) << "vanished in the light";
  // Exactly one over the whole journey, so the sound must not start again on later frames.
  EXPECT_EQ(std::ranges::count(sounds, scene::Sound{scene::sound::Se{177, 0}}), 1);
  EXPECT_TRUE(f.progress().flags.contains(777));

  // The frame that ends the journey: the worlds are exchanged and the map change is set in this
  // same call, so no frame shows one without the other.
  sample_.frame({}, 1.0F / 30.0F);
  EXPECT_FALSE(f.travel.teleporting);
  EXPECT_FALSE(f.progress().flags.contains(777)) << "the host's world";
  EXPECT_TRUE(f.progress().flags.contains(4242));
  EXPECT_TRUE(f.progress().flags.contains(5151)) << "with the change that came on the way";
  ASSERT_TRUE(f.outbox().pending);
  EXPECT_EQ(f.outbox().pending->arrival.x, 1.5F);
  // The day reaches the saved clock through the housekeeping. That frame also lets a little time
  // pass, hence the tolerance of 0.1.
  housekeeping(f, sample_.explore(), DT, false);
  EXPECT_NEAR(f.saved().clock, 100.0F, 0.1F) << "the host's day";
}

// The host's clock reaches a visiting guest's running day.
TEST_F(OnlineField, TheHostsClockSetsAVisitingGuestsDay) {
  auto& link = open(false);
  link.events.push_back(net::event::Welcome{1, {{0, "Hugo", {}}}});
  step();
  // Marks the guest as visiting without playing the journey.
  sample_.field().home_world = KeptWorld{};
  link.events.push_back(
      net::event::Share{0, net::shared_to_text(net::SharedMsg{std::in_place_index<net::shared_index::TIME>, 300.0F})});
  // The step receives the host's time and the housekeeping then sets the running clock and the
  // saved one. Without that hand-over the running clock would put its old value back into the
  // save.
  step();
  housekeeping(sample_.field(), sample_.explore(), DT, false);
  EXPECT_NEAR(sample_.explore().clock.value, 300.0F, 0.1F);
  EXPECT_NEAR(sample_.field().saved().clock, 300.0F, 0.1F) << "the running clock does not write over it";
  // The second time is earlier than the first, 30 after 300, so the host's clock has to be taken
  // as it is, even backwards, and night follows from it.
  link.events.push_back(
      net::event::Share{0, net::shared_to_text(net::SharedMsg{std::in_place_index<net::shared_index::TIME>, 30.0F})});
  step();
  housekeeping(sample_.field(), sample_.explore(), DT, false);
  EXPECT_NEAR(sample_.explore().clock.value, 30.0F, 0.1F);
  EXPECT_TRUE(sample_.field().progress().story.night) << "before the morning it is night";
}

// The own presence says how the hero moves: his motion, a teleport under
// way and the trick he plays; another player's trick begun here is heard,
// and another player far off is eased towards, not jumped to.
TEST_F(OnlineField, PresencesCarryTheHerosMotionTricksAndTeleports) {
  auto& link = open(true);
  link.players = {{1, "Bea", {}}};
  link.events.push_back(net::event::Joined{{1, "Bea", {}}});
  online_.hero_motion = "stand";
  step();
  ASSERT_FALSE(link.presences.empty());
  EXPECT_EQ(link.presences.back().anim, "stand") << "standing still, not walking";
  EXPECT_EQ(link.presences.back().teleport, 0.0F);
  EXPECT_EQ(link.presences.back().trick, 0);
  online_.hero_motion = "loop";
  online_.hero_trick = 6;
  // A zoom that has just been created is enough: its being there marks the teleport, whatever its
  // progress.
  sample_.field().travel.zooming = zoom::Zoom{};
  step(0.1F);
  EXPECT_EQ(link.presences.back().anim, "loop");
  EXPECT_EQ(link.presences.back().trick, 6);
  EXPECT_GE(link.presences.back().teleport, 1.0F);
  sample_.field().travel.zooming.reset();

  // The first presence places Bea at 0 with no trick. The next one can then be seen as a trick
  // beginning, which is when the sound is due.
  net::Presence p = at(map(), 0.0F);
  link.events.push_back(net::event::Presence{1, p});
  step();
  // Cleared so that a sound found below comes from the presence that brings the trick.
  sample_.field().outbox().sounds.clear();
  p.trick = 2;
  p.pos = {20.0F, 0.0F, 0.0F};
  link.events.push_back(net::event::Presence{1, p});
  step();
  const auto& sounds = sample_.field().outbox().sounds;
  EXPECT_NE(std::find(sounds.begin(), sounds.end(), scene::Sound{scene::sound::Se{100, *hero::trick_sound(2)}}),
            sounds.end())
      << "the trick's sound";
  // One frame after a jump of 20 she must be strictly between the two points: moved, but not
  // arrived.
  const float x = remotes_on(online_, map()).front()->drawn[0];
  EXPECT_GT(x, 0.0F);
  EXPECT_LT(x, 20.0F) << "eased, however far";
}

}  // namespace
}  // namespace lumo::field
