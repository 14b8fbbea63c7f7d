// The shared world's roamers and battles on the sample cartridge's field,
// with the room played by a fake link and the battle seen through a fake:
// the holder sends its roamers and the others mirror them, a met roamer opens
// a battle that another player joins, orders and fingerprints go between the
// players, departures never leave a battle waiting, and a peer's messages in
// another's name or beyond a battle's room change nothing.
#include "runtime/field/online/online_fight.hpp"

#include <algorithm>
#include <map>
#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/json_write.hpp"
#include "runtime/field/game/field.hpp"
#include "runtime/field/game/gather.hpp"
#include "runtime/field/session/online_draw.hpp"
#include "support/chara_writer.hpp"
#include "support/fake_battle_maker.hpp"
#include "support/fake_party_tables.hpp"
#include "support/fake_room_link.hpp"
#include "support/loop_room.hpp"
#include "support/sample_field.hpp"
#include "support/sample_village.hpp"

namespace lumo::field {
namespace {

// One frame at sixty a second, the step of frame() unless a test passes its own. The roamers'
// sending is timed, so the test of it passes longer steps to cross the tenth of a second in a few
// calls.
constexpr float DT = 1.0F / 60.0F;

// What the shared battle did to the battle.
class FakeFight final : public FightBattle {
 public:
  // Kept outside the fake, because the kit's function builds a new FakeFight each time it is
  // called and anything held in the fake itself would be lost. Tests write turn, players, out,
  // prints, gear_changes and restore_failures to steer the battle, and read the other fields to
  // see what was done to it.
  struct Log {
    std::uint32_t turn = 0;
    std::vector<std::uint8_t> players;
    std::optional<std::uint8_t> entered_as;
    std::vector<std::uint8_t> joined;
    std::vector<std::uint8_t> released;
    std::vector<battle::RemotePlan> plans;
    std::vector<std::pair<std::uint32_t, battle::WireOrder>> out;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> prints;
    std::vector<std::string> restore_failures;  // given in order, then none
    int restores = 0;
    std::size_t gear_changes = 0;
    std::vector<std::pair<std::uint8_t, std::int32_t>> gear_set;  // (player, attack)
  };
  explicit FakeFight(Log& log) : log_(log) {}
  std::uint32_t turn() const override { return log_.turn; }
  std::vector<std::uint8_t> players() const override { return log_.players; }
  // Entering throws away whoever was listed and leaves the own hero alone at the front. A test
  // that sets players by hand must therefore do it after the frame in which the battle is entered.
  void enter_as(std::uint8_t me) override {
    log_.entered_as = me;
    log_.players = {me};
  }
  void join(battle::Champion c) override {
    // A player already fighting is passed over, so joined gets no second entry when the same
    // roster comes again. A released player has left the list and could join anew.
    if (std::find(log_.players.begin(), log_.players.end(), c.player) != log_.players.end()) return;
    log_.joined.push_back(c.player);
    log_.players.push_back(c.player);
  }
  // The own hero first, then the others in joining order.
  std::optional<std::size_t> mate_of(std::uint8_t player) const override {
    // A mate's number is the place in the list less one, as the own hero holds place 0 and is no
    // mate. With players {1, 0, 2}, player 0 is mate 0, player 2 is mate 1, and player 1 gives
    // nothing, like a player who is absent.
    const auto at = std::find(log_.players.begin(), log_.players.end(), player);
    if (at == log_.players.end() || at == log_.players.begin()) return std::nullopt;
    return static_cast<std::size_t>(at - log_.players.begin() - 1);
  }
  void release(std::uint8_t player) override {
    // Logged even for a player who is not in the battle, so a release asked twice would show up as
    // two entries.
    log_.released.push_back(player);
    std::erase(log_.players, player);
  }
  void receive(battle::RemotePlan plan) override { log_.plans.push_back(std::move(plan)); }
  void set_gear(std::uint8_t player, std::int32_t attack, battle::Gear) override {
    log_.gear_set.emplace_back(player, attack);
  }
  battle::BattleState state() const override { return {}; }
  std::optional<std::pair<std::string, bool>> restore(const battle::BattleState&) override {
    // Counted before the outcome is known, so failed tries are included. One failure followed by a
    // success inside the same frame reads as 2.
    ++log_.restores;
    if (log_.restore_failures.empty()) return std::nullopt;
    std::string why = log_.restore_failures.front();
    log_.restore_failures.erase(log_.restore_failures.begin());
    // The flag tells the caller whether the state is worth putting again: true for a text starting
    // with "Species", false for others such as "Members". The first kind is tried once more
    // without a message, the second is reported.
    return std::pair{why, why.starts_with("Species")};
  }
  // The orders are handed over and the list emptied, so a second call gives none. prints() below
  // differs: it returns the whole list at each call, and it is up to the caller to remember which
  // turns it has dealt with.
  std::vector<std::pair<std::uint32_t, battle::WireOrder>> take_plans() override { return std::exchange(log_.out, {}); }
  std::vector<std::pair<std::uint32_t, std::uint64_t>> prints() const override { return log_.prints; }
  std::size_t gear_changes() const override { return log_.gear_changes; }
  // Map, fight and player are left at 0 here, while the guest's test expects player 1 in the
  // message sent: the shared battle fills them in. The 42 is the attack that test looks for.
  net::shared::BattleGear own_gear() const override { return {0, 0, 0, 42, {}, 20007}; }

 private:
  // Borrowed: the log must outlive each fake built on it.
  Log& log_;
};

// The other players' models: a player listed in `failing` cannot be built that many times.
class FakeModels final : public ChampionModels {
 public:
  // Failures left for each player, one used up by each build. With failing[2] = 1 the first build
  // of player 2 gives an error and the next succeeds; a player without an entry succeeds at once.
  std::map<std::uint8_t, int> failing;
  // Each call is kept in order, repeats included, with the mate's number as the battle gave it, so
  // a comparison with the whole list also proves that nobody was announced twice.
  std::vector<std::pair<std::uint8_t, std::optional<std::size_t>>> fighting;
  std::optional<std::string> build(std::uint8_t player, const net::json::Value&) override {
    const auto it = failing.find(player);
    if (it == failing.end() || it->second == 0) return std::nullopt;
    --it->second;
    return std::string("pièce absente");
  }
  void fights_as(std::uint8_t player, std::optional<std::size_t> mate) override { fighting.emplace_back(player, mate); }
};

// Used where a message must appear exactly once, which a plain search could not show. The search
// resumes one character after each match, so overlapping matches count too: "aa" is found twice in
// "aaa".
std::size_t count_of(const std::string& text, const std::string& line) {
  std::size_t n = 0;
  for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
  return n;
}

// A player standing at x on the given map in the "walk" motion. The roamers' test expects such a
// player to be seen as moving.
net::Presence at(std::int32_t map, float x) {
  net::Presence p;
  p.map = map;
  p.pos = {x, 0.0F, 0.0F};
  p.anim = "walk";
  return p;
}

net::Champion champion(std::uint8_t player) {
  net::Champion c;
  c.player = player;
  c.fighter.name = "Bea";
  return c;
}

// Runs the shared encounters on a real sample field, with fakes only for the link, the battle, the
// models and the tables. A test puts messages in with receive(), runs frame(), then looks at
// online_, enc_, log_ and the messages read back by sent_of().
class OnlineFight : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sample_.start(test::sample_encounter_files(true)));
    // A fixed seed, so the arrival draws the same encounters at each run. The check below matters
    // to the tests, which use enc_.roaming without looking whether it is there; its failure keeps
    // the test body from running.
    std::uint64_t rng = 7;
    arrive_encounters(enc_, field(), sample_.assets(), rng);
    ASSERT_TRUE(enc_.roaming) << "the sample map has roaming foes";
  }
  Field& field() { return sample_.field(); }
  std::int32_t map() { return field().per_map().map_id; }
  test::FakeRoomLink& open_host() {
    auto link = std::make_unique<test::FakeRoomLink>();
    // Taken before the move, since online_ owns the link from then on and the tests still need to
    // read what was sent through it.
    link_ = link.get();
    online_.link = std::move(link);
    online_.host = true;
    link_->players = {{1, "Bea", {}}};
    add_remote(online_, {1, "Bea", {}});
    return *link_;
  }
  // A guest visiting its host (player 0), welcomed as player `me`.
  test::FakeRoomLink& open_guest(std::uint8_t me) {
    auto link = std::make_unique<test::FakeRoomLink>();
    link_ = link.get();
    online_.link = std::move(link);
    online_.host = false;
    // The guest's number counts only once the host has welcomed it, so both are set together. The
    // empty kept world set below is what marks this field as a visit to somebody else's world.
    online_.welcomed = true;
    online_.my_id = me;
    field().home_world = KeptWorld{};
    add_remote(online_, {0, "Hugo", {}});
    return *link_;
  }
  // Until this is called a remote player is in the room but on no map, which is why the holder
  // sends no roamers at first. An id that is not among the remotes changes nothing.
  void present(std::uint8_t id, float x = 3.0F) {
    for (Remote& r : online_.remotes)
      if (r.player.id == id) {
        r.presence = at(map(), x);
        r.drawn = r.presence->pos;
      }
  }
  // Goes straight into the queue without passing through the link, and is handled by the next
  // frame(). The sender is given apart from the message, so a test can have player 1 send
  // something that names player 2.
  void receive(std::uint8_t from, net::SharedMsg m) { online_.received.emplace_back(from, std::move(m)); }
  // One frame around the encounters, with the battle seen through the fake.
  void frame(float dt = DT) {
    // The shared work goes around the encounters in two halves, and they must run in this order.
    // The encounters themselves are not run here: a test sets enc_.opened, enc_.battle or the
    // roamers by hand in their place.
    before_encounters(online_, field(), enc_);
    FightKit kit{maker_,
                 tables_,
                 err_,
                 true,
                 [this](hero::BattleApi* b) -> std::unique_ptr<FightBattle> {
                   // No battle gives no view of one, which is how the shared fight sees that the
                   // battle has not begun or is over. When there is one, the fake ignores it and
                   // works on log_ alone.
                   if (b == nullptr) return nullptr;
                   return std::make_unique<FakeFight>(log_);
                 },
                 &models_,
                 hook_};
    after_encounters(online_, field(), sample_.explore(), enc_, kit, dt);
  }
  // The shared messages sent, read back.
  std::vector<net::SharedMsg> sent() {
    // Decodes everything sent since the link was opened, leaving out what does not read as a
    // shared message. Nothing is cleared between frames, so the tests compare totals: a count that
    // stays at 1 means nothing was sent again.
    std::vector<net::SharedMsg> out;
    for (const auto& body : link_->shares)
      if (auto m = net::shared_from_text(body)) out.push_back(std::move(*m));
    return out;
  }
  template <typename T>
  std::vector<T> sent_of() {
    std::vector<T> out;
    for (auto& m : sent())
      if (auto* t = std::get_if<T>(&m)) out.push_back(*t);
    return out;
  }
  // Puts a battle in place at once, without the opening's screen wipe. It only has to exist, since
  // what happens in it is seen through FakeFight.
  void hold_battle() { enc_.battle = std::make_unique<test::FakeBattle>(); }

  test::SampleField sample_;
  Online online_;
  Encounters enc_;
  // Points into the link owned by online_, so it is no longer valid once a test or the leave hook
  // has reset that link. sent() and sent_of() must not be called after that.
  test::FakeRoomLink* link_ = nullptr;
  test::FakeBattleMaker maker_;
  test::FakePartyTables tables_;
  std::ostringstream err_;
  FakeFight::Log log_;
  FakeModels models_;
  std::optional<FightHook> hook_;
};

// A walking roamer of kind 1. Tests of the mirrored copy take a kind from the map's own zones
// instead, as a roamer there is made only for a kind with a model.
map::Roamer roamer(std::uint32_t id, map::Vec3 pos) {
  map::Roamer r;
  r.id = id;
  r.monster = 1;
  r.pos = pos;
  r.state = map::RoamState::Walk;
  return r;
}

TEST_F(OnlineFight, TheHolderSendsItsRoamersWhileAnotherPlayerIsOnTheMap) {
  open_host();
  enc_.roaming->roamers() = {roamer(4, {1, 0, 1}), roamer(5, {2, 0, 2})};
  // These 0.2 seconds pass with nobody else on the map and must not be saved up: otherwise the
  // 0.05 after the guest appears would send at once. The sending comes with the next 0.06, at 0.11
  // seconds in company.
  frame(0.2F);
  EXPECT_TRUE(sent_of<net::shared::Roamers>().empty()) << "nobody else on the map";
  present(1);
  frame(0.05F);
  EXPECT_TRUE(sent_of<net::shared::Roamers>().empty()) << "not before a tenth of a second";
  frame(0.06F);
  const auto roamers = sent_of<net::shared::Roamers>();
  ASSERT_EQ(roamers.size(), 1U);
  EXPECT_EQ(roamers[0].map, map());
  ASSERT_EQ(roamers[0].views.size(), 2U);
  EXPECT_EQ(roamers[0].views[1].id, 5U);
  EXPECT_FALSE(enc_.roaming->mirrored);
  ASSERT_EQ(enc_.others.size(), 1U) << "the guest as the roamers see it";
  EXPECT_EQ(enc_.others[0].pos.x, 3.0F);
  EXPECT_TRUE(enc_.others[0].moving);
}

TEST_F(OnlineFight, AGuestMirrorsTheHostsRoamers) {
  open_guest(1);
  present(0);
  // A roamer of the guest's own, there before it mirrors. It must be gone once the host's list
  // arrives, so the single roamer left at the end has to be number 12.
  enc_.roaming->roamers() = {roamer(9, {0, 0, 0})};
  frame();
  EXPECT_TRUE(enc_.roaming->mirrored) << "the host's number is lower";
  const std::uint32_t kind = enc_.roaming->zones.at(0).slots.at(0).id;
  net::View v;
  v.id = 12;
  v.monster = kind;
  v.pos = {5.0F, 0.0F, 6.0F};
  receive(0, net::shared::Roamers{map(), {v}});
  // An empty list would clear the copy if it were taken for this map, so the roamer surviving the
  // frame shows that the map number is checked.
  receive(0, net::shared::Roamers{map() + 1, {}});  // another map's: nothing
  frame();
  ASSERT_EQ(enc_.roaming->roamers().size(), 1U);
  EXPECT_EQ(enc_.roaming->roamers()[0].id, 12U);
  EXPECT_EQ(enc_.roaming->roamers()[0].pos, (map::Vec3{5.0F, 0.0F, 6.0F}));
  // A touch of that roamer is for the holder only: the mirror ignores it.
  receive(0, net::shared::RoamTouch{map(), 12});
  frame();
  // A mirrored roamer starts out appearing, while a touch that was obeyed would have left it
  // frozen.
  EXPECT_EQ(enc_.roaming->roamers()[0].state, map::RoamState::Appear);
}

TEST_F(OnlineFight, TheHolderFreezesATouchedRoamerAndEndsItsFight) {
  open_host();
  present(1);
  enc_.roaming->roamers() = {roamer(4, {1, 0, 1}), roamer(5, {2, 0, 2})};
  // The holder alone decides the state of its roamers, so a guest who meets one reports the touch.
  // The state it had is kept in previous while it stands frozen for the fight.
  receive(1, net::shared::RoamTouch{map(), 4});
  frame();
  EXPECT_EQ(enc_.roaming->roamers()[0].state, map::RoamState::Frozen);
  EXPECT_EQ(enc_.roaming->roamers()[0].previous, map::RoamState::Walk);
  receive(1, net::shared::RoamDone{map(), 4, false});
  frame();
  ASSERT_EQ(enc_.roaming->roamers().size(), 1U) << "beaten in the guest's battle: gone";
  EXPECT_EQ(enc_.roaming->roamers()[0].id, 5U);
}

TEST_F(OnlineFight, AMasterOpensItsFightTakesAJoinerAndClosesIt) {
  auto& link = open_host();
  present(1);
  // What the encounters leave behind when a roamer is met: its id, the foes as kind and count, and
  // the scene. The message sent adds the map and the master, here player 0 with roamer 4 and two
  // foes of kind 7.
  enc_.opened = Encounters::Opened{4, {{7, 2}}, 31};
  frame();
  const auto openings = sent_of<net::Opening>();
  ASSERT_EQ(openings.size(), 1U);
  EXPECT_EQ(openings[0], (net::Opening{map(), 4, 0, {{7, 2}}, 31}));
  EXPECT_TRUE(sent_of<net::shared::RoamTouch>().empty()) << "the holder's own roamer";
  ASSERT_TRUE(online_.fights.fight);
  EXPECT_EQ(online_.fights.fight->master, 0);
  ASSERT_EQ(online_.fights.fight->roster.size(), 1U) << "the master's own champion first";

  // The fight is announced a frame before its battle exists. The own hero is entered, and joiners
  // can be taken in, only once there is a battle to put them into.
  hold_battle();
  frame();
  EXPECT_EQ(log_.entered_as, 0);
  // Four requests, of which one counts: the first names a player other than its sender, the second
  // a fight that is not this one, and the last repeats the third. The single welcome line and the
  // single roster below prove it.
  receive(1, net::shared::BattleJoin{map(), 4, champion(2)});  // in another's name: ignored
  receive(1, net::shared::BattleJoin{map(), 9, champion(1)});  // another fight: ignored
  receive(1, net::shared::BattleJoin{map(), 4, champion(1)});
  receive(1, net::shared::BattleJoin{map(), 4, champion(1)});  // twice: once
  // The master takes the joiner in although its model fails, as the battle's outcome cannot wait
  // for a picture. A guest treats the same failure differently and leaves the player out until the
  // next state.
  models_.failing[1] = 1;
  frame();
  EXPECT_EQ(log_.joined, (std::vector<std::uint8_t>{1})) << "in the master's battle even without a model";
  EXPECT_EQ(count_of(err_.str(), "combat commun : joueur 1 : pièce absente"), 1U);
  EXPECT_EQ(count_of(err_.str(), "combat commun : accueil des joueurs 1\n"), 1U) << err_.str();
  const auto rosters = sent_of<net::shared::BattleRoster>();
  ASSERT_EQ(rosters.size(), 1U);
  EXPECT_EQ(rosters[0].champions.size(), 2U);

  // The own orders and the others' fingerprints.
  log_.out.emplace_back(1, battle::DefendOrder{});
  // The master holds 111 for turn 1 and the guest reports 222 for the same turn, so the two
  // battles have drifted apart. The master logs it, naming the turn and the player, and sends no
  // fingerprint of its own.
  log_.prints = {{1, 111}};
  receive(1, net::shared::BattlePrint{map(), 4, 1, 1, 222});
  frame();
  EXPECT_EQ(sent_of<net::shared::BattlePlans>().size(), 1U);
  EXPECT_TRUE(sent_of<net::shared::BattlePrint>().empty()) << "the master compares, it does not send";
  EXPECT_NE(err_.str().find("combat commun : empreinte différente au tour 1"), std::string::npos) << err_.str();
  EXPECT_NE(err_.str().find("tour 1, joueur 1 : empreinte 222 DIFFÉRENTE"), std::string::npos) << err_.str();

  // With the battle gone the master announces the close once and forgets the fight, so nobody goes
  // on asking to join it.
  enc_.battle.reset();
  frame();
  EXPECT_EQ(sent_of<net::shared::BattleClose>().size(), 1U);
  EXPECT_FALSE(online_.fights.fight);
  (void)link;
}

TEST_F(OnlineFight, RemoteOrdersAreTakenOncePerPlayerForTheNextTurnOnly) {
  MyFight fight;
  FakeFight::Log log;
  // With turn 4 played, only orders for turn 5 are wanted: 4 is past and 6 is too far ahead.
  log.turn = 4;
  log.players = {0, 1, 2};
  FakeFight battle(log);
  struct Case {
    const char* what;
    std::uint32_t turn;
    std::uint8_t player;
    bool taken;
  };
  // The order of the cases matters, as they share one fight. The second is refused only because
  // the first was remembered, and the last shows that player 2's refused orders for turns 6 and 4
  // do not use up its order for turn 5.
  for (const Case& c : {Case{"the next turn", 5, 1, true}, Case{"the same player and turn again", 5, 1, false},
                        Case{"two turns ahead", 6, 2, false}, Case{"the turn played", 4, 2, false},
                        Case{"a player not in the battle", 5, 3, false}, Case{"oneself", 5, 0, false},
                        Case{"another player", 5, 2, true}}) {
    net::shared::BattlePlans p{0, 0, c.turn, c.player, std::nullopt};
    EXPECT_EQ(take_remote_order(fight, battle, 0, p), c.taken) << c.what;
  }
  EXPECT_EQ(log.plans.size(), 2U);
}

TEST_F(OnlineFight, AGuestJoinsTheHostsFightAndFollowsItsState) {
  open_guest(1);
  std::ostringstream trace;  // LUMO_DEBUG_NET
  online_.trace = true;
  online_.log = &trace;
  present(0, 40.0F);
  // Placed 0.2 from the hero, close enough to count as touched. Without a known opening for it
  // this would be an ordinary meeting; with one, it becomes a request to join.
  enc_.roaming->roamers() = {roamer(4, field().place().position + map::Vec3{0.2F, 0.0F, 0.0F})};
  // Sent by player 1 but naming player 0 as master. An opening is taken only from the player it
  // names, so the same message from player 0 is accepted below.
  receive(1, net::Opening{map(), 4, 0, {{7, 1}}, 31});  // in the host's name from a guest: ignored
  frame();
  EXPECT_TRUE(online_.fights.open.empty());
  receive(0, net::Opening{map(), 4, 0, {{7, 1}}, 31});
  frame();
  ASSERT_EQ(online_.fights.open.size(), 1U);
  frame();
  const auto joins = sent_of<net::shared::BattleJoin>();
  ASSERT_EQ(joins.size(), 1U) << "the hero stands on the frozen foe of an open fight";
  EXPECT_EQ(joins[0].champion.player, 1);
  EXPECT_EQ(enc_.roaming->roamers()[0].state, map::RoamState::Frozen);
  frame();
  EXPECT_EQ(sent_of<net::shared::BattleJoin>().size(), 1U) << "one request at a time";
  EXPECT_NE(trace.str().find(fmt::format("monde commun : envoyé : rejoint le combat {}:4 (joueur 1)", map())),
            std::string::npos)
      << trace.str();

  // The master's answer to the request: the champions, the joiner included, and the battle's
  // state. The foes and the scene of the battle built from it are those of the opening, {7, 1} and
  // 31.
  net::shared::BattleRoster roster{map(), 4, {champion(0), champion(1)}, {}};
  receive(0, roster);
  frame();
  ASSERT_EQ(maker_.met.size(), 1U);
  EXPECT_EQ(maker_.met[0], (FoeGroups{{7, 1}}));
  EXPECT_EQ(maker_.scenes[0], 31);
  EXPECT_TRUE(enc_.wipe.has_value());
  EXPECT_TRUE(enc_.wiped_battle != nullptr);
  EXPECT_NE(err_.str().find("combat commun : entrée dans le combat "), std::string::npos);

  // Entered: the master's hero joins, its state is put.
  enc_.battle = std::move(enc_.wiped_battle);
  enc_.wipe.reset();
  // One failure in the list, so the first try fails and the second succeeds in the same frame: 2
  // restores and no message in the log.
  log_.restore_failures = {"Species([7])"};
  frame();
  EXPECT_EQ(log_.entered_as, 1);
  EXPECT_EQ(log_.joined, (std::vector<std::uint8_t>{0}));
  EXPECT_EQ(log_.restores, 2) << "a state waiting for species is tried once more";
  EXPECT_EQ(err_.str().find("non posé"), std::string::npos);
  frame();
  EXPECT_EQ(log_.restores, 2) << "no new state, nothing put";
  // This failure does not ask for another try, so it is logged. The roster has to be received
  // again first, since a state already dealt with is not put a second time.
  log_.restore_failures = {"Members"};
  receive(0, roster);
  frame();
  EXPECT_NE(err_.str().find("combat commun : état du maître non posé : Members"), std::string::npos);
  EXPECT_EQ(log_.joined.size(), 1U) << "the master's hero joins once";

  // Each turn's fingerprint goes to the master.
  log_.prints = {{1, 9}};
  frame();
  ASSERT_EQ(sent_of<net::shared::BattlePrint>().size(), 1U);
  EXPECT_EQ(sent_of<net::shared::BattlePrint>()[0].print, 9U);

  // A new weapon in hand is told once; the master's reaches this battle, another's name does not.
  log_.gear_changes = 1;
  frame();
  frame();
  const auto gear = sent_of<net::shared::BattleGear>();
  ASSERT_EQ(gear.size(), 1U);
  EXPECT_EQ(gear[0].player, 1);
  EXPECT_EQ(gear[0].attack, 42);
  receive(0, net::shared::BattleGear{map(), 4, 0, 55, {}, std::nullopt});
  // Sent by the host in the name of player 2. Gear is accepted only for the player who sends it,
  // so the attack of 55 arrives and the 66 does not.
  receive(0, net::shared::BattleGear{map(), 4, 2, 66, {}, std::nullopt});
  frame();
  EXPECT_EQ(log_.gear_set, (std::vector<std::pair<std::uint8_t, std::int32_t>>{{0, 55}}));

  // The battle is over here before the master's close comes: the hero still
  // stands on the foe, which asks nothing of him any more.
  enc_.battle.reset();
  // Taken beforehand because sent_of() counts from the beginning. The foe still stands under the
  // hero, so each of the three frames would ask again if the ended fight were not remembered.
  const std::size_t asked = sent_of<net::shared::BattleJoin>().size();
  for (int k = 0; k < 3; ++k) frame();
  EXPECT_FALSE(online_.fights.fight);
  EXPECT_EQ(sent_of<net::shared::BattleJoin>().size(), asked) << "a fight that ended is not joined again";
}

TEST_F(OnlineFight, ADepartedMasterIsReplacedAndNoFighterWaitsForIt) {
  open_guest(1);
  add_remote(online_, {2, "Cid", {}});
  MyFight fight;
  fight.key = {map(), 4};
  fight.master = 0;
  fight.roster = {champion(0), champion(1), champion(2)};
  online_.fights.fight = fight;
  hold_battle();
  frame();
  // Set after the first frame because entering resets the list to the own hero. Player 0, the
  // master, is then mate 0 and player 2 is mate 1.
  log_.players = {1, 0, 2};
  // The master vanishes from the room while still in the battle. It must be released, or the turn
  // would wait for orders that never come, and the fight needs a new master among players 1 and 2.
  std::erase_if(online_.remotes, [](const Remote& r) { return r.player.id == 0; });
  frame();
  EXPECT_EQ(log_.released, (std::vector<std::uint8_t>{0}));
  EXPECT_EQ(online_.fights.fight->master, 1);
  EXPECT_NE(err_.str().find("combat commun : le maître 0 est parti, le joueur 1 le devient"), std::string::npos);
  // The room ends: the battle goes on alone.
  online_.link.reset();
  frame();
  EXPECT_EQ(log_.released, (std::vector<std::uint8_t>{0, 2}));
  EXPECT_FALSE(online_.fights.fight);
}

TEST_F(OnlineFight, APlayerWhoseModelFailsJoinsWithTheNextMastersState) {
  open_guest(1);
  add_remote(online_, {2, "Cid", {}});
  // The state lists three champions while the fight's roster has two: player 2 is the newcomer,
  // and its model is set to fail once.
  const net::shared::BattleRoster state{map(), 4, {champion(0), champion(1), champion(2)}, {}};
  MyFight fight;
  fight.key = {map(), 4};
  fight.master = 0;
  fight.roster = {champion(0), champion(1)};
  fight.master_state = state;
  online_.fights.fight = fight;
  models_.failing[2] = 1;
  hold_battle();
  frame();
  EXPECT_EQ(log_.joined, (std::vector<std::uint8_t>{0})) << "the own entry is never a mate";
  EXPECT_EQ(count_of(err_.str(), "combat commun : joueur 2 : pièce absente"), 1U) << err_.str();
  // The failed model would now succeed, but nothing is tried until the master sends a state again.
  // This keeps a missing piece from being built and logged at each frame.
  frame();
  EXPECT_EQ(log_.joined.size(), 1U) << "no new state, no new try";
  receive(0, state);
  frame();
  EXPECT_EQ(log_.joined, (std::vector<std::uint8_t>{0, 2}));
  // Mates are numbered without the own hero: with players {1, 0, 2}, player 0 is mate 0 and player
  // 2 is mate 1. The failed first try announces no mate.
  EXPECT_EQ(models_.fighting, (std::vector<std::pair<std::uint8_t, std::optional<std::size_t>>>{{0, 0}, {2, 1}}));
  EXPECT_EQ(count_of(err_.str(), "combat commun : joueur 2 :"), 1U);
}

TEST_F(OnlineFight, TheFightHookReadsItsThreeWords) {
  EXPECT_EQ(fight_hook("open"), FightHook::Open);
  EXPECT_EQ(fight_hook("join"), FightHook::Join);
  EXPECT_EQ(fight_hook("leave"), FightHook::Leave);
  // The match is exact: a capital letter, a trailing space or an empty text gives no hook.
  for (const std::string_view other : {"", "1", "Open", "open "}) EXPECT_FALSE(fight_hook(other)) << other;
}

TEST_F(OnlineFight, TheOpenHookMeetsTheNearestFoeOnce) {
  open_host();
  present(1, 40.0F);
  const map::Vec3 hero = field().place().position;
  map::Roamer frozen = roamer(6, hero + map::Vec3{2.0F, 0.0F, 0.0F});
  frozen.state = map::RoamState::Frozen;
  // Three foes, at 30, 12 and 2 from the hero. The first is beyond the reach of 20 and the last is
  // nearest but frozen by another fight, so number 5 at 12 is met.
  enc_.roaming->roamers() = {roamer(4, hero + map::Vec3{30.0F, 0.0F, 0.0F}),
                             roamer(5, hero + map::Vec3{0.0F, 0.0F, 12.0F}), frozen};
  frame();
  EXPECT_TRUE(maker_.met.empty()) << "no hook asked";
  hook_ = FightHook::Open;
  frame();
  ASSERT_EQ(maker_.met.size(), 1U);
  EXPECT_EQ(enc_.roaming->met(), 5U) << "the nearest within 20 that is not frozen";
  EXPECT_TRUE(enc_.wipe && enc_.wiped_battle);
  const auto openings = sent_of<net::Opening>();
  ASSERT_EQ(openings.size(), 1U);
  EXPECT_EQ(openings[0].id, 5U);
  // The fight is over and forgotten: the hook does not open another.
  enc_.wipe.reset();
  // Everything that could hold back a second opening is cleared: the wipe, the battle, the met
  // roamer and the fight. Only the hook's own memory of having acted is left to stop it.
  enc_.wiped_battle.reset();
  enc_.roaming->release();
  online_.fights.fight.reset();
  frame();
  EXPECT_EQ(maker_.met.size(), 1U);
}

TEST_F(OnlineFight, TheJoinHookAsksForTheFightOfferedHereOnce) {
  open_guest(1);
  present(0, 40.0F);
  // With no roamers there is nothing to touch, so a request to join can only come from the hook.
  enc_.roaming->roamers().clear();
  hook_ = FightHook::Join;
  receive(0, net::Opening{map() + 1, 3, 0, {{7, 1}}, 31});  // another map's
  frame();
  EXPECT_TRUE(sent_of<net::shared::BattleJoin>().empty());
  receive(0, net::Opening{map(), 4, 0, {{7, 1}}, 31});
  frame();
  const auto joins = sent_of<net::shared::BattleJoin>();
  ASSERT_EQ(joins.size(), 1U) << "without touching its foe";
  EXPECT_EQ(joins[0].id, 4U);
  // Clears the request still waiting for an answer. Otherwise the rule of one request at a time
  // would be enough to stop a second one, and the test would not show that the hook acts once.
  online_.fights.ask.reset();
  frame();
  EXPECT_EQ(sent_of<net::shared::BattleJoin>().size(), 1U);
}

TEST_F(OnlineFight, TheLeaveHookLeavesTheRoomInTheMiddleOfTheFight) {
  open_guest(1);
  MyFight fight;
  fight.key = {map(), 4};
  fight.master = 0;
  fight.roster = {champion(0), champion(1)};
  online_.fights.fight = fight;
  hook_ = FightHook::Leave;
  hold_battle();
  frame();
  ASSERT_TRUE(online_.link) << "before the first turn is played";
  // The hook waits for this many turns, so that the departure falls inside a running battle. It
  // drops the link itself, after which link_ is no longer valid.
  log_.turn = HOOK_LEAVE_TURNS;
  frame();
  EXPECT_FALSE(online_.link);
  EXPECT_EQ(count_of(err_.str(), "combat commun (essai) : départ de la partie en plein combat\n"), 1U) << err_.str();
  frame();
  EXPECT_FALSE(online_.fights.fight) << "the battle goes on alone";
}

// The field's model of another player fights in the battle and comes back;
// a look that cannot be built gives its failure and no model.
TEST_F(OnlineFight, AnotherPlayersModelIsLentToTheBattleAndComesBack) {
  open_host();
  // The sample player's own look, written out as it would travel between players, so it is certain
  // that a model can be built from it.
  const net::json::Value look = net::json::to_value(field().saved().look);
  online_.remotes[0].player.look = look;
  present(1);
  RemoteModels models;
  const auto pose = [&] {
    models.pose(sample_.gpu, sample_.textures, sample_.assets(), online_, map(), field().map().code, 1.0F, false);
  };
  pose();
  ASSERT_TRUE(models.draw()) << "the other player is drawn on the map";
  ASSERT_TRUE(field().saved().look.skyborn);
  ASSERT_NE(models.shown(1), nullptr);
  // The tint depends on the map's code as well as on the look: the same player has it on the
  // sample map and loses it when posed again with the code "X01".
  EXPECT_EQ(models.shown(1)->skyborn_tint_, event::SKYBORN_TINT) << "among humans, as the player sees himself";
  models.pose(sample_.gpu, sample_.textures, sample_.assets(), online_, map(), "X01", 1.0F, false);
  EXPECT_EQ(models.shown(1)->skyborn_tint_, std::nullopt) << "among his own";
  // A returned text is the failure, so no value means that the model was lent. Lending alone does
  // not say whom it plays: fights_as() then makes player 1 the mate number 1, and place 0 stays
  // empty.
  EXPECT_FALSE(models.lend(sample_.gpu, sample_.textures, sample_.assets(), online_, 1, look));
  models.fights_as(1, 1);
  pose();
  EXPECT_FALSE(models.draw()) << "its model is in the battle";
  EXPECT_EQ(models.fighting(0), nullptr);
  ASSERT_NE(models.fighting(1), nullptr);
  models.give_back(sample_.assets(), 1);
  EXPECT_EQ(models.lent(), 0U);
  pose();
  EXPECT_TRUE(models.draw()) << "back on the map";

  // An empty look cannot be built. The call gives a reason that is not empty and leaves nothing
  // lent, so a failed loan needs no giving back.
  const auto failed = models.lend(sample_.gpu, sample_.textures, sample_.assets(), online_, 2, net::json::Value{});
  EXPECT_TRUE(failed && !failed->empty());
  EXPECT_EQ(models.lent(), 0U);
}

// A player who leaves the room in the middle of a shared battle goes on
// fighting in the survivor's battle, to its victory, in his own model: the
// battle's companions get the lent model whoever is still in the room, and
// nothing once it is given back.
TEST_F(OnlineFight, APlayerWhoLeftInTheMiddleOfTheBattleStillFightsAsHimself) {
  auto& link = open_host();
  const net::json::Value look = net::json::to_value(field().saved().look);
  online_.remotes[0].player.look = look;
  present(1);
  RemoteModels models;
  const auto pose = [&] {
    models.pose(sample_.gpu, sample_.textures, sample_.assets(), online_, map(), field().map().code, 1.0F, false);
  };
  pose();
  ASSERT_FALSE(models.lend(sample_.gpu, sample_.textures, sample_.assets(), online_, 1, look));
  models.fights_as(1, 1);
  // Kept so as to compare the pointer itself later: the battle must go on with the same hero, not
  // with one built again after the player has left.
  hero::Hero* const lent = models.fighting(1);
  ASSERT_NE(lent, nullptr);

  link.events.push_back(net::event::Left{1});
  update_shared(online_, field(), DT);
  ASSERT_TRUE(online_.remotes.empty()) << "the player is gone from the room";
  // Posing with no remotes left is the risky step, as models of absent players are no longer
  // wanted on the map. One that is lent must survive it, since the battle still points to it.
  pose();
  std::vector<hero::Hero*> mates{nullptr};  // the own companion, without a model
  // The list is lengthened from one place to the three asked for. Places without a lent model stay
  // null and player 1's hero goes to place 1, its mate number.
  models.lend_to(mates, 3);
  ASSERT_EQ(mates.size(), 3U) << "a place for each of the battle's companions";
  EXPECT_EQ(mates[0], nullptr);
  EXPECT_EQ(mates[1], lent) << "the departed player's hero, not a block";
  EXPECT_EQ(mates[2], nullptr);

  models.give_back(sample_.assets(), 1);
  std::vector<hero::Hero*> after;
  // With nothing lent the list is left as it was, empty, and is not filled with three null places.
  models.lend_to(after, 3);
  EXPECT_TRUE(after.empty()) << "the battle is over: nothing lent";
}

// Another player's trick plays with the trick's own motions, loaded into its
// model for the body its look gives; a player who travels stands in the
// travel's light and vanishes in it at frame 25.
TEST(OtherPlayers, TheirTricksPlayTheirMotionsAndTheirJourneysShowTheLight) {
  test::SampleField s;
  test::Files mods;
  // Adds the trick's motion to the sample's files. The check before the trick shows that the model
  // does not hold it from the start, so finding it afterwards proves that the trick brought it in.
  mods["data/chara/sg02m.chr/sigusa.nsbca"] = test::still_animation("sigusa", 8);
  ASSERT_TRUE(s.start(mods));
  const std::int32_t here = s.field().per_map().map_id;
  Online online;
  add_remote(online, {1, "Bea", net::json::to_value(s.field().saved().look)});
  net::Presence p = at(here, 1.0F);
  p.anim = "stand";
  online.remotes[0].presence = p;
  RemoteModels models;
  const auto pose = [&](float dt) {
    models.pose(s.gpu, s.textures, s.assets(), online, here, s.field().map().code, dt, false);
  };
  // Counts the meshes drawn, which tells body and light apart without looking at a picture.
  // Nothing to draw counts as 0.
  const auto drawn = [&] {
    gfx::Frame frame;
    if (const auto into = models.draw()) into(frame, s.textures);
    return frame.meshes.size();
  };
  pose(1.0F);
  const hero::Hero* model = models.model_of(1);
  ASSERT_NE(model, nullptr);
  EXPECT_FALSE(model->motions() && model->motions()->contains("sigusa"));
  const std::size_t body = drawn();
  ASSERT_GT(body, 0U);

  p.trick = 2;
  p.anim = "sigusa";
  online.remotes[0].presence = p;
  pose(DT);
  model = models.model_of(1);
  ASSERT_NE(model, nullptr);
  ASSERT_TRUE(model->motions());
  EXPECT_TRUE(model->motions()->contains("sigusa")) << "the trick's motions, in the other player's model";

  p.trick = 0;
  p.anim = "stand";
  p.teleport = 3.0F;
  online.remotes[0].presence = p;
  // The light begins at the time received, 3, and this first step does not move it on. The 25
  // steps after it carry it past HIDDEN_FROM.
  pose(1.0F / 30.0F);
  EXPECT_EQ(models.travel_light(1), 3.0F) << "the light starts at the travel's time";
  const std::size_t in_light = drawn();
  EXPECT_GT(in_light, body) << "the body in the light";
  for (int n = 0; n < 25; ++n) pose(1.0F / 30.0F);
  EXPECT_GT(models.travel_light(1), RemoteModels::HIDDEN_FROM);
  // Body and light together gave in_light meshes, so taking away the body's leaves the light's. If
  // the body were still drawn, the count would not have changed.
  EXPECT_EQ(drawn(), in_light - body) << "the light alone";
  p.teleport = 0.0F;
  online.remotes[0].presence = p;
  pose(DT);
  EXPECT_EQ(models.travel_light(1), 0.0F);
  EXPECT_EQ(drawn(), body) << "arrived: the body again, the light gone";
}

TEST_F(OnlineFight, AHostileFightIsNeverOpened) {
  open_guest(1);
  // Two openings that are refused for their foes: a group of 200, and no group at all.
  net::Opening crowd{map(), 4, 0, {{7, 200}}, 31};
  receive(0, crowd);
  receive(0, net::Opening{map(), 5, 0, {}, 31});
  frame();
  EXPECT_TRUE(online_.fights.open.empty()) << "more foes than a battle holds, or none";
  // Forty openings, each valid and with its own id, so none is refused for its content or as a
  // repeat. The list stops growing at MAX_OPEN_FIGHTS, which bounds what one player can make the
  // others keep.
  for (std::uint32_t id = 0; id < 40; ++id) receive(0, net::Opening{map(), id, 0, {{7, 1}}, 31});
  frame();
  EXPECT_EQ(online_.fights.open.size(), MAX_OPEN_FIGHTS);
}

TEST_F(OnlineFight, AYesToAGatheringGathersThePoint) {
  open_guest(1);
  GatherPoint point;
  point.id = 3;
  point.item = 5;
  // Both values are 2, so the bag must end with exactly 2 of item 5, without depending on a draw.
  point.count = {2, 2};
  field().per_map().sparkles = {Sparkle{{0, 0, 0}, point, 0.0F}};
  // The answer carries only this key, made of the map and the point's number. It leads back to the
  // sparkle on the map, and the time of gathering is saved under it.
  const std::string key = gather_key(field().place().map, 3);
  receive(0, net::shared::GatherAnswer{key, true});
  frame();
  EXPECT_TRUE(field().per_map().sparkles.empty());
  EXPECT_EQ(field().saved().gathered.at(key), field().saved().playtime);
  const auto& bag = field().saved().bag;
  EXPECT_NE(std::find(bag.begin(), bag.end(), std::pair<std::uint32_t, std::uint32_t>{5, 2}), bag.end());
  ASSERT_TRUE(sample_.explore().talk.talk.dialogue.has_value()) << "the gathering's message";
  EXPECT_NE(sample_.explore().talk.talk.dialogue->pages.at(0).find("picks up 2 "), std::string::npos)
      << sample_.explore().talk.talk.dialogue->pages.at(0);
  const auto& pickup = sample_.explore().pickup;
  ASSERT_TRUE(pickup) << "the item's icon rises from the hero";
  EXPECT_EQ(pickup->style, PickupStyle::Gather);
  EXPECT_EQ(pickup->from, field().place().position);
  EXPECT_EQ(pickup->sheet, (PickupSheet{'b', 1}));
}

// Two fields through a loop room: the host's roamers appear in the visiting
// guest's copy; the guest meets one, the host freezes it and learns of the
// fight; the guest's victory takes it off the host's map.
TEST(OnlineFights, TheHostsRoamersAreMirroredMetAndBeatenByTheGuest) {
  test::SampleField hosting, visiting;
  ASSERT_TRUE(hosting.start(test::sample_encounter_files(true)));
  ASSERT_TRUE(visiting.start(test::sample_encounter_files(true)));
  Field& h = hosting.field();
  Field& g = visiting.field();
  Encounters host_enc, guest_enc;
  std::uint64_t rng = 3;
  arrive_encounters(host_enc, h, hosting.assets(), rng);
  arrive_encounters(guest_enc, g, visiting.assets(), rng);
  ASSERT_TRUE(host_enc.roaming && guest_enc.roaming);
  const std::uint32_t kind = host_enc.roaming->zones.at(0).slots.at(0).id;
  map::Roamer r = roamer(21, {4.0F, 0.0F, 4.0F});
  r.monster = kind;
  host_enc.roaming->roamers() = {r};
  // The guest starts with no roamer, so the one it has later can only be the host's.
  guest_enc.roaming->roamers().clear();

  test::LoopRoom room;
  Online host, guest;
  host.link = room.host("Hugo");
  host.host = true;
  guest.link = room.join("Bea");
  guest.arrive = true;
  guest.home = g.place();
  test::FakeBattleMaker maker;
  test::FakePartyTables tables;
  std::ostringstream err;
  const FightKit kit{maker, tables, err};
  // Both sides run each half of the frame in turn, the host first. What the guest sends at the end
  // of a round is thus read by the host in the next one at the earliest, which is why the steps
  // below run two rounds.
  const auto both = [&](int frames) {
    for (int n = 0; n < frames; ++n) {
      update_shared(host, h, DT);
      update_shared(guest, g, DT);
      // The journey to the host, as the field's frame and the scene carry it out.
      while (g.travel.teleporting) travel_frame(g, visiting.explore(), DT);
      g.outbox().pending.reset();
      before_encounters(host, h, host_enc);
      before_encounters(guest, g, guest_enc);
      after_encounters(host, h, hosting.explore(), host_enc, kit, DT);
      after_encounters(guest, g, visiting.explore(), guest_enc, kit, DT);
    }
  };
  // Half a second, enough for the guest to be welcomed, to travel to the host's map and to receive
  // a list of roamers, which is sent every tenth of a second at most.
  both(30);
  ASSERT_TRUE(g.home_world) << "the guest visits";
  EXPECT_FALSE(host_enc.roaming->mirrored);
  EXPECT_TRUE(guest_enc.roaming->mirrored);
  ASSERT_EQ(guest_enc.roaming->roamers().size(), 1U) << "the host's roamer in the guest's copy";
  EXPECT_EQ(guest_enc.roaming->roamers()[0].id, 21U);
  EXPECT_EQ(guest_enc.roaming->roamers()[0].pos, (map::Vec3{4.0F, 0.0F, 4.0F}));

  // The reach of 1000 makes the meeting certain wherever the guest arrived. The opening is then
  // written by hand with the same id, 21, as the encounters would leave it.
  ASSERT_TRUE(guest_enc.roaming->meet_near(g.place().position, 1000.0F)) << "the guest touches it";
  guest_enc.opened = Encounters::Opened{21, {{kind, 1}}, 31};
  both(2);
  EXPECT_EQ(host_enc.roaming->roamers()[0].state, map::RoamState::Frozen) << "held by the guest's battle";
  ASSERT_EQ(host.fights.open.size(), 1U);
  EXPECT_EQ(host.fights.open[0].master, guest.my_id);
  ASSERT_TRUE(guest.fights.fight);

  // The guest's battle is won: the foe of the host's world is reported ended.
  FieldHandOver(g, guest_enc, maker, visiting.assets(), tables).roaming_battle_over(false);
  both(2);
  EXPECT_TRUE(host_enc.roaming->roamers().empty()) << "beaten on the guest's side, gone on the host's";
}

}  // namespace
}  // namespace lumo::field

namespace lumo::field {
namespace {

// A player leaves with the fight it opened: the fight ends for the others,
// the foe it held walks again, and nobody asks to join it any more.
TEST_F(OnlineFight, ALeavingPlayersFightEndsAndItsFoeGoesFree) {
  auto& link = open_host();
  online_.trace = true;  // LUMO_DEBUG_NET
  present(1);
  enc_.roaming->roamers() = {roamer(3, {1, 0, 1}), roamer(5, {6, 0, 6})};
  // Both messages are needed: the touch freezes the roamer, and the opening ties it to player 1's
  // fight. The departure finds the foe to free through that fight.
  receive(1, net::shared::RoamTouch{map(), 3});
  receive(1, net::Opening{map(), 3, 1, {{1, 1}}, 0});
  frame();
  ASSERT_EQ(enc_.roaming->roamers()[0].state, map::RoamState::Frozen);
  ASSERT_EQ(online_.fights.open.size(), 1U);

  link.events.push_back(net::event::Left{1});
  update_shared(online_, field(), DT);
  // The host walks where the foe stands.
  field().place().position = {1.0F, 0.0F, 1.0F};
  for (int k = 0; k < 5; ++k) frame();
  EXPECT_TRUE(online_.fights.open.empty());
  // A freed foe starts again from rest, not from the walk it was in when touched. Number 5, which
  // no fight held, keeps walking.
  EXPECT_EQ(enc_.roaming->roamers()[0].state, map::RoamState::Rest) << "the foe moves again";
  EXPECT_EQ(enc_.roaming->roamers()[1].state, map::RoamState::Walk) << "another foe is untouched";
  EXPECT_TRUE(sent_of<net::shared::BattleJoin>().empty()) << "no join is asked of a player who left";
  EXPECT_NE(err_.str().find(fmt::format("réseau : le combat {}:3 du joueur 1 prend fin avec son départ, son monstre "
                                        "repart\n",
                                        map())),
            std::string::npos)
      << err_.str();
}

// The room ends in the middle of a shared battle: the others' fighters go
// on by themselves, never the own hero, and the foes of the others' fights go free.
TEST_F(OnlineFight, WhenTheRoomEndsTheOwnHeroStaysInTheBattle) {
  open_guest(2);
  present(0);
  hold_battle();
  online_.fights.fight = MyFight{};
  online_.fights.fight->key = {map(), 8};
  frame();
  ASSERT_EQ(log_.entered_as, 2);
  // Added after the frame that entered the own hero, since entering empties the list.
  log_.players.push_back(0);  // the host's champion fights beside the own hero
  enc_.roaming->roamers() = {roamer(4, {1, 0, 1})};
  enc_.roaming->roamers()[0].state = map::RoamState::Frozen;
  online_.fights.open.push_back(net::Opening{map(), 4, 0, {{1, 1}}, 0});
  // The room is gone, and with it the number it gave.
  online_.link.reset();
  // The own number can no longer be asked of the room. The battle must still know that its hero is
  // player 2, or it would release him along with the others and leave nobody to give orders.
  online_.welcomed = false;
  frame();
  EXPECT_EQ(log_.released, std::vector<std::uint8_t>{0});
  EXPECT_EQ(log_.players, std::vector<std::uint8_t>{2}) << "the own hero still fights as himself";
  EXPECT_EQ(enc_.roaming->roamers()[0].state, map::RoamState::Rest);
}

// The mirrored copy makes roamers only of kinds with a model, and asks for
// a kind's model once, a missing one included.
TEST_F(OnlineFight, AMirroredRoamerNeedsAModelAskedOnceAKind) {
  open_guest(1);
  present(0);
  const std::uint32_t kind = enc_.roaming->zones.at(0).slots.at(0).id;
  int asked = 0;
  bool present_model = false;
  // Replaces the lookup of models with one that counts its calls and fails at first. It refers to
  // the two local variables, so it must not be called after the test has ended.
  enc_.roaming->kind_model = [&](std::uint32_t) {
    ++asked;
    return present_model;
  };
  net::View v;
  v.id = 12;
  v.monster = kind;
  // The same view arrives three times. The kind is looked up at the first and the failure is
  // remembered, so the missing model is not searched for again with each list the host sends.
  for (int k = 0; k < 3; ++k) {
    receive(0, net::shared::Roamers{map(), {v}});
    frame();
  }
  EXPECT_TRUE(enc_.roaming->roamers().empty()) << "no model, no roamer";
  EXPECT_EQ(asked, 1) << "the failure is kept";
  present_model = true;  // too late: the roaming remembers
  receive(0, net::shared::Roamers{map(), {v}});
  frame();
  EXPECT_TRUE(enc_.roaming->roamers().empty());
}

}  // namespace
}  // namespace lumo::field
