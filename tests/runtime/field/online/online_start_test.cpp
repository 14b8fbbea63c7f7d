// Rooms from the field: what `LUMO_NET` asks for, the addresses a join
// takes, and each request carried out on a fake network (a failure printed as
// "réseau : …" while the field goes on alone).
#include "runtime/field/online/online_start.hpp"

#include <sstream>

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "runtime/field/game/field.hpp"
#include "support/fake_net_starter.hpp"
#include "support/sample_field.hpp"

namespace lumo::field {
namespace {

// The request is a variant, and index 0 stands for a value that asks for nothing. Words are
// matched by case, so "Host" gives 0; "joinx" still reads as a plain join, and "join:" is a join
// with an empty address.
TEST(NetRequest, Values) {
  struct Case {
    const char* value;
    // The index of the alternative held, so reordering the alternatives of NetRequest breaks this
    // table even if the parsing stays the same.
    std::size_t kind;
    std::string text;  // the code or the address
  };
  const std::vector<Case> cases = {
      {"host", 1, ""},    {"remote-host", 2, ""}, {"remote:abc-123", 3, "abc-123"},
      {"join", 4, ""},    {"joinx", 4, ""},       {"join:192.168.1.20", 5, "192.168.1.20"},
      {"join:", 5, ""},   {"Host", 0, ""},        {"", 0, ""},
      {"hosting", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const NetRequest r = parse_net_request(c.value);
    EXPECT_EQ(r.index(), c.kind);
    if (const auto* remote = std::get_if<net_request::Remote>(&r)) {
      EXPECT_EQ(remote->code, c.text);
    }
    if (const auto* at = std::get_if<net_request::JoinAt>(&r)) {
      EXPECT_EQ(at->address, c.text);
    }
  }
}

// A dotted part may have leading zeros but not pass 255. The colon form needs eight groups, or one
// "::" in place of the missing ones; a second "::" or a trailing space is refused.
TEST(NetRequest, Addresses) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"127.0.0.1", true},
      {"192.168.001.20", true},
      {"256.1.1.1", false},
      {"1.2.3", false},
      {"1.2.3.4.5", false},
      {"::1", true},
      {"::", true},
      {"fe80::1:2", true},
      {"1:2:3:4:5:6:7:8", true},
      {"1:2:3:4:5:6:7", false},
      {"1::2::3", false},
      {"::ffff:10.0.0.1", true},
      {"12345::", false},
      {"localhost", false},
      {"", false},
      {"1.2.3.4 ", false},
  };
  for (const auto& [text, ok] : cases) EXPECT_EQ(is_ip_address(text), ok) << text;
}

// The test keeps its own share of the fake network, so it can still read the recorded calls once
// online_.net is reset.
class RoomsFromTheField : public ::testing::Test {
 protected:
  void SetUp() override {
    // The room's name is an interface text, in French.
    config::apply_language(config::Language::builtin(config::Lang::Fr));
    ASSERT_TRUE(sample_.start());
    net_ = std::make_shared<test::FakeNetStarter>();
    online_.net = net_;
  }
  // The stream is new for each request, so the result is what that request alone printed, and an
  // empty string means it said nothing.
  std::string apply(std::string_view value) {
    std::ostringstream err;
    apply_net_request(online_, sample_.field(), parse_net_request(value), err);
    return err.str();
  }
  test::SampleField sample_;
  std::shared_ptr<test::FakeNetStarter> net_;
  Online online_;
};

TEST_F(RoomsFromTheField, HostAndJoin) {
  EXPECT_EQ(apply("host"), "");
  ASSERT_EQ(net_->rooms_opened.size(), 1U);
  EXPECT_EQ(net_->rooms_opened[0], "Salon de Ayla");
  EXPECT_TRUE(online_.host);

  // Joining another room closes the one before.
  EXPECT_EQ(apply("join:10.0.0.7"), "");
  EXPECT_EQ(net_->closes, 1);
  ASSERT_EQ(net_->joins.size(), 1U);
  EXPECT_EQ(net_->joins[0].where, "10.0.0.7");
  // The request gave an address without a port, so the join falls back on 47909.
  EXPECT_EQ(net_->joins[0].port, 47909);
  EXPECT_FALSE(online_.host);
  EXPECT_TRUE(online_.arrive) << "a join travels to the host once admitted";
  EXPECT_EQ(online_.home, sample_.field().place()) << "the way home";

  EXPECT_EQ(apply("remote:k7m-2pq"), "");
  EXPECT_EQ(net_->joins.back().where, "k7m-2pq");
  EXPECT_EQ(apply("remote-host"), "");
  EXPECT_TRUE(online_.host);
}

TEST_F(RoomsFromTheField, FailuresArePrintedAndTheFieldGoesOnAlone) {
  net_->host_error = "port 47909 pris";
  EXPECT_EQ(apply("host"), "réseau : port 47909 pris\n");
  EXPECT_FALSE(online_.link);
  // The address is checked before the network is asked, hence no recorded join.
  EXPECT_EQ(apply("join:le-voisin"), "réseau : adresse « le-voisin » illisible\n");
  EXPECT_TRUE(net_->joins.empty());
  EXPECT_EQ(apply("nothing"), "");
  // Without a starter the request ends in a printed line too, not in a call through a null
  // pointer.
  online_.net.reset();
  EXPECT_EQ(apply("host"), "réseau : réseau indisponible\n");
}

TEST_F(RoomsFromTheField, JoinSearchesAndTakesTheFirstRoom) {
  std::ostringstream err;
  EXPECT_EQ(apply("join"), "");
  EXPECT_EQ(apply("join"), "");
  EXPECT_EQ(net_->searches, 1) << "a second search while one runs is ignored";
  // search_done is still false here, so the poll returns with nothing joined.
  poll_search(online_, sample_.field(), err);
  EXPECT_TRUE(net_->joins.empty()) << "the frame does not wait for the answers";
  // The first room has no address and must be passed over; the join then takes the second room's
  // own port, 47991, not 47909.
  net::Room lost, bea;
  lost.name = "Salon de Hugo";
  lost.port = 47990;
  bea.name = "Salon de Bea";
  bea.port = 47991;
  bea.addr = "10.0.0.9";
  net_->found = {lost, bea};
  net_->search_done = true;
  poll_search(online_, sample_.field(), err);
  ASSERT_EQ(net_->joins.size(), 1U);
  EXPECT_EQ(net_->joins[0].where, "10.0.0.9") << "the first room with an address";
  EXPECT_EQ(net_->joins[0].port, 47991);
  EXPECT_EQ(online_.rooms.size(), 2U);

  net_->found.clear();
  EXPECT_EQ(apply("join"), "");
  // All three polls write to err, so comparing it whole also proves that the first two printed
  // nothing.
  poll_search(online_, sample_.field(), err);
  EXPECT_EQ(err.str(), "réseau : aucun salon sur le réseau\n");
}

}  // namespace
}  // namespace lumo::field
