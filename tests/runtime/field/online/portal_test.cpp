// The portal counter on the field: each choice carried out on a fake
// network, the session's answers fed back to the counter, and a join or an
// online room that never answers given up.
#include "runtime/field/online/portal.hpp"

#include <numbers>
#include <sstream>

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "runtime/field/game/field.hpp"
#include "runtime/field/online/online_start.hpp"
#include "runtime/field/talk/story_actions.hpp"
#include "runtime/town/script.hpp"
#include "support/fake_net_starter.hpp"
#include "support/sample_field.hpp"

namespace lumo::field {
namespace {

// The field is real, the network is not: net_ is held here and in online_.net, so a test can read
// its counts after the session has dropped its link.
class PortalOnTheField : public ::testing::Test {
 protected:
  // The French texts expected below depend on the language applied here. The journal hook counts
  // its calls and reports success, so a choice that saves first goes on to its network step.
  void SetUp() override {
    config::apply_language(config::Language::builtin(config::Lang::Fr));
    ASSERT_TRUE(sample_.start());
    net_ = std::make_shared<test::FakeNetStarter>();
    online_.net = net_;
    talk().write_journal = [this](const save::SaveData&) -> core::Result<void> {
      ++journals_;
      return {};
    };
  }
  FieldTalk& talk() { return sample_.explore().talk; }
  // A counter on the test's texts that has just said `line` with `step`.
  PortalDesk& open_at(std::uint32_t line, PortalStep step, std::size_t value = 0, bool online = false) {
    PortalTexts t{town::test::numbered(0, 60), {}};
    t.lines[55] = "L55 <HOST>";
    t.lines[14] = "L14 <HOST>";
    PortalCounter c(std::move(t), "Ayla", true, PortalKind::None, 0);
    c.online = online;
    c.say(line, std::nullopt, step, value);
    // The whole desk is replaced, with no rooms known. A test that joins from the list must set
    // rooms after this call, and a reference from an earlier call then shows the new desk.
    talk().desk.portal = PortalDesk{std::move(c), {}, false, 0.0F};
    return *talk().desk.portal;
  }
  // One frame: the room's events, then the counter with the key of `k`.
  std::string frame(char k, float dt = 1.0F) {
    // The order matters: session events and search results are taken before the counter runs, so
    // an answer queued before frame() is already in the text it returns. A frame lasts one second
    // by default, which makes the waits countable, and "fermé" is the test's own word for a
    // counter that is gone.
    update_shared(online_, sample_.field(), dt);
    poll_search(online_, sample_.field(), err_);
    if (talk().desk.portal) update_portal_counter(talk(), sample_.field(), &online_, town::test::key(k), dt, err_);
    return talk().desk.portal ? town::test::shown(talk().desk.portal->counter.text()) : std::string("fermé");
  }
  // A room must have been opened or joined first, since back() on an empty list is undefined.
  test::FakeRoomLink& last_link() { return *net_->links.back(); }

  test::SampleField sample_;
  std::shared_ptr<test::FakeNetStarter> net_;
  Online online_;
  std::ostringstream err_;
  int journals_ = 0;
};

net::Room room(std::string host, std::string addr) {
  net::Room r;
  // The name is built while host still holds its text; after the move below it could come out
  // without the host.
  r.name = "Salon de " + host;
  r.host = std::move(host);
  r.addr = std::move(addr);
  r.port = 47990;
  return r;
}

TEST_F(PortalOnTheField, OpensOnTheSessionsRole) {
  // The story's desk asks for it; the field opens it on its session.
  apply_story_actions(sample_.field(), talk(), {scene::action::Facility{2}});
  // The action leaves just a request, yet the desk already counts as open. The test then plays the
  // field's part: it clears the request and opens the counter itself.
  EXPECT_TRUE(talk().desk.portal_asked);
  EXPECT_TRUE(talk().desk.open()) << "the field waits for the counter";
  talk().desk.portal_asked = false;
  open_portal_counter(talk(), sample_.field(), sample_.assets(), &online_);
  ASSERT_TRUE(talk().desk.portal);
  EXPECT_EQ(talk().desk.portal->counter.kind, PortalKind::None);
  EXPECT_TRUE(sample_.field().saved().online_unlocked);
  ASSERT_TRUE(start_lan_host(online_, sample_.field()));
  online_.room_code = "ABC234";
  open_portal_counter(talk(), sample_.field(), sample_.assets(), &online_);
  EXPECT_EQ(talk().desk.portal->counter.kind, PortalKind::Host);
  // Without a session the counter still opens, and every room fails as without a network.
  open_portal_counter(talk(), sample_.field(), sample_.assets(), nullptr);
  // online_ still hosts here, but the role is read from the session passed in, so a null one gives
  // None.
  EXPECT_EQ(talk().desk.portal->counter.kind, PortalKind::None);
}

TEST_F(PortalOnTheField, SearchListsTheJoinableRooms) {
  open_at(6, PortalStep::Search);
  EXPECT_EQ(frame('y'), "L6");
  EXPECT_EQ(frame('y'), "L6");
  EXPECT_EQ(net_->searches, 1) << "a second search while one runs is ignored";
  EXPECT_EQ(journals_, 1) << "the journal is saved before the search";
  // Hugo's room differs from Ana's by its version, 3, and that keeps it off the list.
  net::Room old = room("Hugo", "10.0.0.3");
  old.version = 3;
  net_->found = {old, room("Ana", "10.0.0.2")};
  net_->search_done = true;
  EXPECT_EQ(frame('-'), "L10");
  EXPECT_EQ(talk().desk.portal->counter.rooms(), (std::vector<PortalRoom>{{"Ana", 1, 4}}));
}

TEST_F(PortalOnTheField, AStaleRoomIsLostWithoutTheNetwork) {
  // Choice 3 points past the desk's empty room list. It must end in the lost-room line and a
  // trace, with no join tried.
  open_at(11, PortalStep::AskJoinRoom, 3);
  frame('y');
  EXPECT_EQ(frame('y'), "L55");
  EXPECT_TRUE(net_->joins.empty());
  EXPECT_EQ(err_.str(), "réseau : salon perdu\n");
}

TEST_F(PortalOnTheField, JoinAnswers) {
  struct Case {
    const char* name;
    std::optional<net::NetEvent> answer;
    std::string said;
    bool arrive;
  };
  const std::vector<Case> cases{
      {"admitted", net::event::Welcome{2, {{0, "Ana", {}}}}, "L54", true},
      {"full", net::event::Refused{"salon plein"}, "L14 Salon de Ana", false},
      {"refused", net::event::Refused{"version"}, "L55 Salon de Ana", false},
      {"closed", net::event::Closed{}, "L55 Salon de Ana", false},
  };
  // The cases share one session, and their order counts: the admitted join leaves a link and
  // arrive set, so the refusal after it also proves that a new join clears both.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PortalDesk& p = open_at(11, PortalStep::AskJoinRoom, 0);
    p.rooms = {room("Ana", "10.0.0.2")};
    frame('y');
    EXPECT_EQ(frame('y'), "L56");
    ASSERT_FALSE(net_->joins.empty());
    EXPECT_EQ(net_->joins.back().where, "10.0.0.2");
    last_link().events.push_back(*c.answer);
    EXPECT_EQ(frame('-'), c.said);
    EXPECT_EQ(online_.arrive, c.arrive);
    EXPECT_EQ(online_.link != nullptr, c.arrive);
    EXPECT_FALSE(online_.pending_join);
    EXPECT_EQ(err_.str(), "") << "a refusal is said, not traced";
  }
}

TEST_F(PortalOnTheField, AJoinWithNoAnswerEnds) {
  PortalDesk& p = open_at(11, PortalStep::AskJoinRoom, 0);
  p.rooms = {room("Ana", "10.0.0.2")};
  frame('y');
  frame('y');
  for (int k = 0; k < 24; ++k) EXPECT_EQ(frame('-'), "L56");
  EXPECT_EQ(frame('-'), "L55 Salon de Ana");
  EXPECT_EQ(net_->closes, 1);
  EXPECT_FALSE(online_.link);
  // By code, the server's text.
  open_at(53, PortalStep::Code);
  frame('y');
  // Called directly because a key of frame() cannot carry typed text. The code is typed in small
  // letters and must reach the network in capitals.
  update_portal_counter(
      talk(), sample_.field(), &online_,
      [] {
        input::Input in = town::test::ok();
        in.add_text("k7m2pq");
        return in;
      }(),
      1.0F, err_);
  EXPECT_EQ(net_->joins.back().where, "K7M2PQ");
  // The exact second is not checked here, just that the server's text stands after 26 more frames.
  for (int k = 0; k < 25; ++k) frame('-');
  EXPECT_EQ(frame('-'), "Le serveur du jeu en ligne ne répond pas.");
}

TEST_F(PortalOnTheField, HostOnTheNetwork) {
  open_at(25, PortalStep::AskHost);
  frame('y');
  EXPECT_EQ(frame('y'), "L26");
  // The room is named after the hero given to the counter in open_at, "Ayla".
  EXPECT_EQ(net_->rooms_opened, (std::vector<std::string>{"Salon de Ayla"}));
  EXPECT_TRUE(online_.host);
  EXPECT_EQ(journals_, 1);
  EXPECT_EQ(talk().desk.portal->counter.kind, PortalKind::Host);
  EXPECT_EQ(frame('y'), "L27");
  EXPECT_EQ(frame('y'), "L28");
  EXPECT_EQ(frame('y'), "fermé");

  net_->host_error = "port 47909 pris";
  open_at(25, PortalStep::AskHost);
  frame('y');
  EXPECT_EQ(frame('y'), "L52");
  EXPECT_EQ(err_.str(), "réseau : port 47909 pris\n");
  EXPECT_TRUE(online_.host) << "the room before stays";
}

TEST_F(PortalOnTheField, HostOnline) {
  open_at(25, PortalStep::AskHost, 0, true);
  frame('y');
  // An online room has its link at once but no code yet, so the counter waits on this text until
  // the Code event; "ABC234" is then shown in two groups of three.
  EXPECT_EQ(frame('y'), "Je contacte le serveur des mondes lointains…");
  last_link().events.push_back(net::event::Code{"ABC234"});
  EXPECT_EQ(frame('-'), "Votre monde est ouvert aux voyageurs lointains ! Donnez ce code à vos amis : ABC-234");

  // A relay that goes away gives the server's text, and the session ends.
  open_at(25, PortalStep::AskHost, 0, true);
  frame('y');
  frame('y');
  last_link().events.push_back(net::event::RelayLost{});
  EXPECT_EQ(frame('-'), "Le serveur du jeu en ligne ne répond pas.");
  EXPECT_FALSE(online_.link);
  // A refusal is said as the relay gave it.
  open_at(25, PortalStep::AskHost, 0, true);
  frame('y');
  frame('y');
  // Unlike a refused join, where the reason picks a numbered line, the reason itself is shown
  // here.
  last_link().events.push_back(net::event::Refused{"trop de salons"});
  EXPECT_EQ(frame('-'), "trop de salons");
}

TEST_F(PortalOnTheField, CloseAndLeave) {
  ASSERT_TRUE(start_lan_host(online_, sample_.field()));
  open_at(32, PortalStep::AskClose);
  frame('y');
  EXPECT_EQ(frame('y'), "L33");
  EXPECT_FALSE(online_.link);
  EXPECT_EQ(net_->closes, 1);

  ASSERT_TRUE(join_lan(online_, sample_.field(), "10.0.0.2", 47990));
  // Set by hand as if the welcome had just come: leaving must also cancel an arrival not yet
  // carried out.
  online_.arrive = true;
  open_at(17, PortalStep::AskLeave);
  frame('y');
  EXPECT_EQ(frame('y'), "L19");
  EXPECT_FALSE(online_.link);
  EXPECT_FALSE(online_.arrive);
}

TEST_F(PortalOnTheField, ThePressThatClosesTheCounterTalksToNobody) {
  // The hero faces the portal keeper; her counter shows its last page.
  sample_.field().place().position = {-2.5F, 0.0F, -4.0F};
  sample_.field().place().facing = std::numbers::pi_v<float>;
  open_at(28, PortalStep::Farewell);
  frame('-');
  const input::Input confirm = town::test::ok();
  EXPECT_EQ(frame('y'), "fermé");
  // The same confirm that closed the counter reaches the field in this frame and must be
  // swallowed, or the hero would at once talk to the keeper he faces. The guard lasts one field
  // frame: the next call, with equal input, opens the dialogue.
  sample_.frame({.confirm = true, .input = &confirm});
  EXPECT_FALSE(talk().talk.dialogue) << "the press that closed the counter";
  sample_.frame({.confirm = true, .input = &confirm});
  EXPECT_TRUE(talk().talk.dialogue) << "a new press talks to her again";
}

}  // namespace
}  // namespace lumo::field
