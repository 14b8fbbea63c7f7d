// The shared world on the sample cartridge's field with the room played by a
// fake link: the others come, move and go; the host sends its world to a
// newcomer; the own presence and world changes go out; a peer's bad numbers
// move nothing.
#include "runtime/field/online.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "runtime/field/field.hpp"
#include "support/fake_room_link.hpp"
#include "support/sample_field.hpp"

namespace lumo::field {
namespace {

// Step counts below are times at this rate: 20 steps are a third of a second, 120 are two seconds
// and 300 are five.
constexpr float DT = 1.0F / 60.0F;
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

net::Presence at(std::int32_t map, float x, std::string anim = "walk") {
  net::Presence p;
  p.map = map;
  p.pos = {x, 0.0F, 0.0F};
  p.anim = std::move(anim);
  return p;
}

class OnlineField : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sample_.start()); }
  // online_.link owns the link and link_ merely looks at it. Once the session ends and drops the
  // link, the returned reference must not be used.
  test::FakeRoomLink& open(bool host) {
    auto link = std::make_unique<test::FakeRoomLink>();
    link_ = link.get();
    online_.link = std::move(link);
    online_.host = host;
    return *link_;
  }
  void step(float dt = DT) { update_shared(online_, sample_.field(), dt); }
  // Copies the texts, since notices expire as steps go by.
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

TEST_F(OnlineField, AGuestSeesTheOthersComeMoveAndGo) {
  auto& link = open(false);
  step();
  EXPECT_TRUE(link.presences.empty()) << "nothing is said before the welcome";
  // The events are taken in order within one step: the welcome must come first, so that peer 1 is
  // known when its presence arrives. The list includes the guest's own id, 2, which must not
  // become a remote.
  link.events.push_back(net::event::Welcome{2, {{0, "Hugo", {}}, {2, "Moi", {}}, {1, "Bea", {}}}});
  link.events.push_back(net::event::Presence{1, at(map(), 4.0F)});
  step();
  EXPECT_EQ(online_.my_id, 2);
  ASSERT_EQ(online_.remotes.size(), 2U) << "never oneself";
  // Two remotes are known but one is on the map: Hugo has sent no presence, so he has no place
  // yet.
  ASSERT_EQ(remotes_on(online_, map()).size(), 1U);
  EXPECT_EQ(remotes_on(online_, map()).front()->drawn[0], 4.0F) << "the first presence places at once";
  EXPECT_EQ(link.presences.size(), 1U) << "the own presence, once welcomed";

  link.events.push_back(net::event::Presence{1, at(map(), 5.0F)});
  step();
  const float x = remotes_on(online_, map()).front()->drawn[0];
  EXPECT_GT(x, 4.0F);
  EXPECT_LT(x, 5.0F) << "later ones are eased towards";
  // Two seconds of easing bring the drawn x from just above 4 to within 0.001 of 5.
  for (int n = 0; n < 120; ++n) step();
  EXPECT_NEAR(remotes_on(online_, map()).front()->drawn[0], 5.0F, 1e-3F);
  EXPECT_EQ(link.presences.size(), 1U) << "an unchanged presence is not sent again";

  link.events.push_back(net::event::Joined{{3, "Cid", {}}});
  link.events.push_back(net::event::Left{1});
  // Nobody has id 9, so this leaves no notice: exactly two are expected below.
  link.events.push_back(net::event::Left{9});
  step();
  EXPECT_EQ(notices(), (std::vector<std::string>{"Cid rejoint la partie.", "Bea quitte la partie."}));
  EXPECT_TRUE(link.to_one.empty()) << "only a host sends its world";
  EXPECT_TRUE(remotes_on(online_, map()).empty());

  link.events.push_back(net::event::Closed{});
  step();
  EXPECT_EQ(notices().back(), "La partie en réseau est terminée.");
  EXPECT_FALSE(online_.link);
  EXPECT_TRUE(online_.remotes.empty());
  // The link is already gone here, so notices must keep ageing without a session.
  for (int n = 0; n < 300; ++n) step();
  EXPECT_TRUE(online_.notices.empty()) << "notices go after a few seconds";
}

TEST_F(OnlineField, TheHostSendsItsWorldToANewcomerAndItsChangesToAll) {
  auto& link = open(true);
  link.events.push_back(net::event::Joined{{1, "Bea", {}}});
  step();
  ASSERT_EQ(link.to_one.size(), 1U);
  EXPECT_EQ(link.to_one[0].first, 1);
  ASSERT_TRUE(std::holds_alternative<net::msg::World>(link.to_one[0].second));
  const auto& world = std::get<net::msg::World>(link.to_one[0].second).world;
  EXPECT_TRUE(net::world_state_from_value(world)) << "a world the guest can read";

  // The first state is kept; a change after it goes out within a quarter second.
  for (int n = 0; n < 20; ++n) step();
  // A third of a second passes, more than the quarter-second limit, and nothing is sent: the first
  // state serves as the base for comparison. The number inserted next is therefore the one
  // difference to report.
  EXPECT_TRUE(link.shares.empty());
  sample_.field().progress().global.insert(4321);
  for (int n = 0; n < 20; ++n) step();
  ASSERT_EQ(link.shares.size(), 1U);
  const auto msg = net::shared_from_value(link.shares[0]);
  ASSERT_TRUE(msg);
  ASSERT_TRUE(std::holds_alternative<net::Change>(*msg));
  const auto& change = std::get<net::Change>(*msg);
  // The change lists what was switched on as pairs of kind and number, so the inserted 4321 must
  // appear as a Global entry.
  EXPECT_NE(std::find(change.on.begin(), change.on.end(), std::pair{net::ChangeKind::Global, std::int64_t{4321}}),
            change.on.end());
}

TEST_F(OnlineField, BadNumbersMoveNothing) {
  auto& link = open(false);
  link.events.push_back(net::event::Welcome{1, {{0, "Hugo", {}}, {1, "Moi", {}}}});
  // A good presence goes first, so that x = 2 is there to be kept when the bad one is dropped.
  link.events.push_back(net::event::Presence{0, at(map(), 2.0F)});
  step();
  ASSERT_EQ(link.presences.size(), 1U);
  net::Presence bad = at(map(), NaN);
  link.events.push_back(net::event::Presence{0, bad});
  link.events.push_back(net::event::Presence{7, at(map(), 9.0F)});
  link.events.push_back(net::event::World{net::json::Value{}});
  step();
  ASSERT_EQ(online_.remotes.size(), 1U) << "an unknown id adds nobody";
  EXPECT_EQ(online_.remotes[0].presence->pos[0], 2.0F);
  // The drawn place is checked apart from the stored presence: easing towards NaN even once would
  // leave it NaN for good.
  EXPECT_TRUE(std::isfinite(online_.remotes[0].drawn[0]));
  EXPECT_FALSE(online_.pending_world) << "a world that does not read is dropped";

  // The own position turned into no number: the last finite presence stands.
  sample_.field().place().position.x = NaN;
  step();
  // Looks at all presences sent so far, the one before the bad position included. It does not fix
  // how many there are, just that none carries a NaN x.
  for (const net::Presence& p : link.presences) EXPECT_TRUE(std::isfinite(p.pos[0]));
}

}  // namespace
}  // namespace lumo::field
