// The network as a test plays it: rooms opened and joined are fake links the
// test keeps, a failure can be set for the local room, and a search gives the
// rooms the test lists once it is told the wait is over.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/net/starter.hpp"
#include "support/fake_room_link.hpp"

namespace lumo::test {

class FakeNetStarter final : public net::NetStarter {
 public:
  struct Join {
    std::string where;  // address or code
    std::uint16_t port = 0;
    std::string name;
  };

  std::uint16_t port() const override { return 47909; }
  std::string relay() const override { return "wss://relais.example/"; }
  core::Result<std::unique_ptr<net::RoomLink>> host_lan(std::string name, net::Player) override {
    if (host_error) return std::unexpected(core::Error::format("{}", *host_error));
    rooms_opened.push_back(std::move(name));
    return make_link();
  }
  std::unique_ptr<net::RoomLink> host_online(std::string name, net::Player) override {
    rooms_opened.push_back(std::move(name));
    return make_link();
  }
  std::unique_ptr<net::RoomLink> join_lan(const std::string& address, std::uint16_t p, std::string name,
                                          net::json::Value) override {
    joins.push_back({address, p, std::move(name)});
    return make_link();
  }
  std::unique_ptr<net::RoomLink> join_online(const std::string& code, std::string name, net::json::Value) override {
    joins.push_back({code, 0, std::move(name)});
    return make_link();
  }
  std::unique_ptr<net::RoomSearch> search() override {
    ++searches;
    return std::make_unique<Search>(*this);
  }

  std::optional<std::string> host_error;
  std::vector<std::string> rooms_opened;
  std::vector<Join> joins;
  int searches = 0;
  // The rooms a search gives once `search_done` is set.
  std::vector<net::Room> found;
  bool search_done = false;
  // The links handed out, in order, while the field holds them; and how
  // many of them were closed.
  std::vector<FakeRoomLink*> links;
  int closes = 0;

 private:
  class Search final : public net::RoomSearch {
   public:
    explicit Search(FakeNetStarter& s) : s_(s) {}
    std::optional<std::vector<net::Room>> rooms() override {
      if (!s_.search_done) return std::nullopt;
      return s_.found;
    }

   private:
    FakeNetStarter& s_;
  };
  // A fake link that also counts its closing here, where it outlives the link.
  class Link final : public net::RoomLink {
   public:
    explicit Link(int& closes) : closes_(closes) {}
    std::vector<net::NetEvent> take_events() override { return fake.take_events(); }
    std::vector<net::Player> current() const override { return fake.current(); }
    void send_presence(const net::Presence& p) override { fake.send_presence(p); }
    void send_share(std::string body) override { fake.send_share(std::move(body)); }
    void send_look(net::json::Value look) override { fake.send_look(std::move(look)); }
    void send_to(std::uint8_t id, net::Msg m) override { fake.send_to(id, std::move(m)); }
    void close() override {
      ++closes_;
      fake.close();
    }
    FakeRoomLink fake;

   private:
    int& closes_;
  };
  std::unique_ptr<net::RoomLink> make_link() {
    auto link = std::make_unique<Link>(closes);
    links.push_back(&link->fake);
    return link;
  }
};

}  // namespace lumo::test
