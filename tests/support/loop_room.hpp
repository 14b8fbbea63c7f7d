// A room held in memory for tests of two or more fields in one process: the
// host's link and each guest's link deliver what the others sent as the real
// room does (the guests' traffic relayed with their ids, `Welcome` to a
// newcomer, `Joined`, `Left` and `Closed` to the others), on the next frame.
//
//   test::LoopRoom room;
//   online_a.link = room.host("Hugo");
//   online_b.link = room.join("Bea");
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "runtime/net/link.hpp"

namespace lumo::test {

// Passes events between one host and its guests through queues in a single `State`, which the room
// and every link share by pointer. Sending appends to the receivers' queues, and `take_events`
// empties the caller's own. A guest belongs to the room as long as `guest_events` has a queue
// under its id. The queues have no lock, so all links must be used from one thread. Call `host`
// before `join`, since a newcomer's player list copies the host's name at that moment.
class LoopRoom {
  struct State {
    std::string host_name;
    bool open = true;
    std::vector<net::NetEvent> host_events;
    std::map<std::uint8_t, std::vector<net::NetEvent>> guest_events;
    std::vector<net::Player> guests;
    // Guest ids start at 1, so the default `except` of 0 skips nobody.
    void to_guests(const net::NetEvent& e, std::uint8_t except = 0) {
      for (auto& [id, events] : guest_events)
        if (id != except) events.push_back(e);
    }
  };

  // The host's end. It sends under id 0, the id `join` gives the host in a newcomer's player list.
  class HostSide final : public net::RoomLink {
   public:
    explicit HostSide(std::shared_ptr<State> s) : s_(std::move(s)) {}
    std::vector<net::NetEvent> take_events() override { return std::exchange(s_->host_events, {}); }
    std::vector<net::Player> current() const override { return s_->guests; }
    void send_presence(const net::Presence& p) override { s_->to_guests(net::event::Presence{0, p}); }
    void send_share(std::string body) override { s_->to_guests(net::event::Share{0, std::move(body)}); }
    void send_look(net::json::Value look) override { s_->to_guests(net::event::Look{0, std::move(look)}); }
    void send_to(std::uint8_t id, net::Msg m) override {
      // A message for a guest that has left is dropped. Only `World` and `Share` are delivered;
      // other kinds have no effect here.
      const auto it = s_->guest_events.find(id);
      if (it == s_->guest_events.end()) return;
      if (auto* w = std::get_if<net::msg::World>(&m)) it->second.push_back(net::event::World{std::move(w->world)});
      if (auto* sh = std::get_if<net::msg::Share>(&m)) it->second.push_back(net::event::Share{0, std::move(sh->body)});
    }
    void close() override {
      if (!s_->open) return;
      s_->open = false;
      s_->to_guests(net::event::Closed{});
      // Removing the queues is what tells the guests: each finds its own missing at its next
      // `take_events`. It also stops their later sends in `relay`.
      s_->guest_events.clear();
      s_->guests.clear();
    }

   private:
    std::shared_ptr<State> s_;
  };

  // A guest's end. It looks its queue up by id on each call rather than keeping a reference,
  // because either side may erase it.
  class GuestSide final : public net::RoomLink {
   public:
    GuestSide(std::shared_ptr<State> s, std::uint8_t id) : s_(std::move(s)), id_(id) {}
    std::vector<net::NetEvent> take_events() override {
      if (gone_) return std::exchange(own_, {});
      const auto it = s_->guest_events.find(id_);
      if (it == s_->guest_events.end()) {
        // The room closed: what was queued for this guest went with `Closed`.
        gone_ = true;
        return {net::event::Closed{}};
      }
      return std::exchange(it->second, {});
    }
    std::vector<net::Player> current() const override { return {}; }
    void send_presence(const net::Presence& p) override { relay(net::event::Presence{id_, p}); }
    void send_share(std::string body) override { relay(net::event::Share{id_, std::move(body)}); }
    void send_look(net::json::Value look) override { relay(net::event::Look{id_, std::move(look)}); }
    void send_to(std::uint8_t, net::Msg) override {}
    void close() override {
      if (gone_) return;
      gone_ = true;
      // Kept in `own_` because the shared queue is erased next, along with anything still unread
      // in it.
      own_.push_back(net::event::Closed{});
      // Nothing erased means the host closed first, so there is nobody to tell. Erasing before the
      // broadcast also keeps this guest from being sent its own `Left`.
      if (!s_->guest_events.erase(id_)) return;
      std::erase_if(s_->guests, [this](const net::Player& p) { return p.id == id_; });
      s_->host_events.push_back(net::event::Left{id_});
      s_->to_guests(net::event::Left{id_});
    }

   private:
    // Delivers to the host and to every guest but the sender; once the guest is out of the room it
    // does nothing.
    void relay(const net::NetEvent& e) {
      if (gone_ || !s_->guest_events.contains(id_)) return;
      s_->host_events.push_back(e);
      s_->to_guests(e, id_);
    }
    std::shared_ptr<State> s_;
    std::uint8_t id_;
    bool gone_ = false;
    std::vector<net::NetEvent> own_;
  };

 public:
  std::unique_ptr<net::RoomLink> host(std::string name) {
    s_->host_name = std::move(name);
    return std::make_unique<HostSide>(s_);
  }
  // A guest admitted with the lowest free number from 1.
  std::unique_ptr<net::RoomLink> join(std::string name) {
    // With guests 1 and 3 present the newcomer gets 2, so a number is used again after its guest
    // leaves.
    std::uint8_t id = 1;
    while (s_->guest_events.contains(id)) ++id;
    const net::Player me{id, std::move(name), {}};
    std::vector<net::Player> players{{0, s_->host_name, {}}};
    players.insert(players.end(), s_->guests.begin(), s_->guests.end());
    players.push_back(me);
    s_->host_events.push_back(net::event::Joined{me});
    // Sent before the newcomer has a queue, so the others hear `Joined` while the newcomer's first
    // event is `Welcome`, whose list already includes it.
    s_->to_guests(net::event::Joined{me});
    s_->guest_events[id].push_back(net::event::Welcome{id, std::move(players)});
    s_->guests.push_back(me);
    return std::make_unique<GuestSide>(s_, id);
  }

 private:
  // Shared ownership lets links outlive the `LoopRoom` that made them.
  std::shared_ptr<State> s_ = std::make_shared<State>();
};

}  // namespace lumo::test
