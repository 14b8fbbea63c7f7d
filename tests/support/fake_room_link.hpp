// A room that the test plays: events queued by hand for the field to take,
// and every send the field made kept in order.
//
//   auto link = std::make_unique<FakeRoomLink>();
//   link->events.push_back(net::event::Joined{{1, "Bea", {}}});
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "runtime/net/link.hpp"

namespace lumo::test {

class FakeRoomLink final : public net::RoomLink {
 public:
  std::vector<net::NetEvent> take_events() override { return std::exchange(events, {}); }
  std::vector<net::Player> current() const override { return players; }
  void send_presence(const net::Presence& p) override { presences.push_back(p); }
  void send_share(std::string body) override { shares.push_back(std::move(body)); }
  void send_look(net::json::Value look) override { looks.push_back(std::move(look)); }
  void send_to(std::uint8_t id, net::Msg m) override { to_one.emplace_back(id, std::move(m)); }
  void close() override { ++closes; }

  std::vector<net::NetEvent> events;
  std::vector<net::Player> players;
  std::vector<net::Presence> presences;
  std::vector<std::string> shares;
  std::vector<net::json::Value> looks;
  std::vector<std::pair<std::uint8_t, net::Msg>> to_one;
  int closes = 0;
};

}  // namespace lumo::test
