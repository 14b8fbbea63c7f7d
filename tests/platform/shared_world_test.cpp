// Two fields sharing a world through a real room over loopback: the guest
// travels to the host and sees it move, the host's roaming foe appears in
// the guest's copy, the guest's battle against it freezes it on the host's
// side and its victory takes it off the host's map; the guest leaving is
// noticed and the host goes on alone.
#include <chrono>
#include <cmath>
#include <functional>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/net_service.hpp"
#include "runtime/field/game/field.hpp"
#include "runtime/field/online/online.hpp"
#include "runtime/field/online/online_fight.hpp"
#include "runtime/field/walk/field_frame.hpp"
#include "support/fake_battle_maker.hpp"
#include "support/fake_party_tables.hpp"
#include "support/fault_proxy.hpp"
#include "support/sample_field.hpp"
#include "support/sample_village.hpp"

namespace lumo::field {
namespace {

using namespace std::chrono_literals;

constexpr float DT = 1.0F / 60.0F;

struct Side {
  test::SampleField sample;
  Encounters enc;
  Online online;
  Field& field() { return sample.field(); }
};

class SharedWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    // The roamer the players share is a rat of their village in this game.
    ASSERT_TRUE(host_.sample.start(test::sample_encounter_files(true)));
    ASSERT_TRUE(guest_.sample.start(test::sample_encounter_files(true)));
    std::uint64_t rng = 3;
    arrive_encounters(host_.enc, host_.field(), host_.sample.assets(), rng);
    arrive_encounters(guest_.enc, guest_.field(), guest_.sample.assets(), rng);
    ASSERT_TRUE(host_.enc.roaming && guest_.enc.roaming);
    auto room = platform::start_host(service_, "Salon de Hugo", net::Player{0, "Hugo", {}}, 0, "127.0.0.1");
    ASSERT_TRUE(room) << room.error().to_string();
    port_ = (*room)->port();
    host_.online.link = std::move(*room);
    host_.online.host = true;
  }
  // The guest joins the room at `port` (the room's own, or a proxy's before it).
  void join(std::uint16_t port) {
    guest_.online.link = platform::join_room(service_, "127.0.0.1", port, "Bea", {});
    guest_.online.arrive = true;
    guest_.online.home = guest_.field().place();
  }
  void frame(Side& s) {
    update_shared(s.online, s.field(), DT);
    // The journey to the host, as the scene carries it out: its light, then the map change.
    if (s.field().travel.teleporting) travel_frame(s.field(), s.sample.explore(), DT);
    s.field().outbox().pending.reset();
    before_encounters(s.online, s.field(), s.enc);
    after_encounters(s.online, s.field(), s.sample.explore(), s.enc, kit_, DT);
  }
  // Both fields step until `done`, at most ten seconds of real time.
  bool until(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
      frame(host_);
      frame(guest_);
      if (done()) return true;
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }

  platform::NetService service_;
  std::uint16_t port_ = 0;
  Side host_, guest_;
  test::FakeBattleMaker maker_;
  test::FakePartyTables tables_;
  std::ostringstream err_;
  const FightKit kit_{maker_, tables_, err_};
};

TEST_F(SharedWorld, AGuestMeetsTheHostsRoamerOverARealRoomAndLeaves) {
  join(port_);
  const std::uint32_t kind = host_.enc.roaming->zones.at(0).slots.at(0).id;
  map::Roamer r;
  r.id = 21;
  r.monster = kind;
  r.pos = {4.0F, 0.0F, 4.0F};
  r.state = map::RoamState::Walk;
  host_.enc.roaming->roamers() = {r};
  guest_.enc.roaming->roamers().clear();

  ASSERT_TRUE(until([&] { return guest_.field().home_world.has_value() && !host_.online.remotes.empty(); }))
      << "the guest is welcomed and visits: guest id " << int(guest_.online.my_id) << ", guest sees "
      << guest_.online.remotes.size() << ", host sees " << host_.online.remotes.size() << ", world "
      << guest_.online.pending_world.has_value() << ", arrive " << guest_.online.arrive << "; " << err_.str();
  ASSERT_TRUE(until([&] { return guest_.enc.roaming->roamers().size() == 1; })) << "the host's roamer is mirrored";
  EXPECT_TRUE(guest_.enc.roaming->mirrored);
  EXPECT_EQ(guest_.enc.roaming->roamers()[0].id, 21U);

  guest_.enc.opened = Encounters::Opened{21, {{kind, 1}}, 31};
  ASSERT_TRUE(until([&] {
    return !host_.enc.roaming->roamers().empty() && host_.enc.roaming->roamers()[0].state == map::RoamState::Frozen &&
           host_.online.fights.open.size() == 1;
  })) << "held by the guest's battle, whose opening the host learns";
  EXPECT_EQ(host_.online.fights.open[0].master, guest_.online.my_id);

  guest_.enc.mirrored_done = std::pair{21U, false};
  ASSERT_TRUE(until([&] { return host_.enc.roaming->roamers().empty(); })) << "beaten by the guest, gone for the host";

  guest_.online.link.reset();  // the guest's program ends
  ASSERT_TRUE(until([&] { return host_.online.remotes.empty(); })) << "the host notices the guest gone";
  for (int n = 0; n < 30; ++n) frame(host_);
  EXPECT_TRUE(host_.online.link) << "and goes on with its room";
}

// The same room through a proxy that drops, delays and duplicates frames, then
// sends hostile ones: the guest is still admitted and follows the host, the
// host drops the hostile sender and both go on, and neither game changes.
TEST_F(SharedWorld, SpoiledAndHostileFramesCrashNothingAndChangeNoGame) {
  test::FaultProxy proxy(port_, test::Faults{});
  ASSERT_NE(proxy.port(), 0);
  join(proxy.port());
  const Saved host_saved = host_.field().saved();
  const Saved guest_saved = guest_.field().saved();
  ASSERT_TRUE(until([&] { return guest_.field().home_world.has_value() && !host_.online.remotes.empty(); }))
      << "admitted through the faults";
  // The host walks: its presences reach the guest though some are lost, late or doubled.
  const auto host_at = [&] {
    const auto remotes = remotes_on(guest_.online, guest_.field().per_map().map_id);
    return remotes.empty() ? NAN : remotes.front()->drawn[0];
  };
  for (int step = 1; step <= 6; ++step) {
    host_.field().place().position.x = 0.5F * static_cast<float>(step);
    const float want = host_.field().place().position.x;
    // It keeps stirring, so that a presence lost on the way is followed by another.
    ASSERT_TRUE(until([&] {
      host_.field().place().position.z += 0.001F;
      return std::abs(host_at() - want) < 0.05F;
    })) << "step "
        << step;
  }
  EXPECT_GT(proxy.dropped(), 0);
  EXPECT_GT(proxy.duplicated(), 0);

  proxy.send_hostile();
  ASSERT_TRUE(until([&] { return host_.online.remotes.empty(); })) << "the host drops the hostile sender";
  ASSERT_TRUE(until([&] { return !guest_.online.link; })) << "and the guest learns its room has ended";
  for (int n = 0; n < 30; ++n) frame(host_);
  EXPECT_TRUE(host_.online.link) << "the host's room goes on";
  EXPECT_EQ(host_.field().saved(), host_saved) << "nothing a peer sent changed the host's game";
  ASSERT_TRUE(until([&] { return !guest_.field().home_world; })) << "the guest goes home";
  EXPECT_EQ(guest_.field().saved(), guest_saved) << "with its own game whole";
}

TEST_F(SharedWorld, AFrameCutInHalfEndsTheRoomForTheGuestAlone) {
  test::FaultProxy proxy(port_, test::Faults{});
  join(proxy.port());
  ASSERT_TRUE(until([&] { return !host_.online.remotes.empty(); }));
  proxy.cut();
  host_.field().place().position.x = 2.0F;  // a presence to cut
  ASSERT_TRUE(until([&] { return !guest_.online.link && host_.online.remotes.empty(); }));
  for (int n = 0; n < 30; ++n) frame(host_);
  EXPECT_TRUE(host_.online.link);
}

}  // namespace
}  // namespace lumo::field
