// Any bytes from up to six connections to a room's host, in any order, with
// their endings: the host admits, refuses, relays and lets go as its network
// service does. The room never holds more than three guests, each with its own
// id; every frame the host sends reads back on the guest's side as a message;
// and the other players a guest sees reach its roaming monsters.
//
// The input is a script: a byte chooses a connection (low three bits) and what
// happens (the next two): bytes from it (a count, then that many), its end, or
// the host's own presence (its map, then its position).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/support/byte_reader.hpp"
#include "fuzz/support/seeds.hpp"
#include "platform/net_service.hpp"
#include "runtime/net/roam_members.hpp"

namespace {

namespace net = lumo::net;
namespace platform = lumo::platform;

constexpr std::size_t PEERS = 6;

struct Peer {
  net::FrameReader sent;  // what it sent the host
  bool greeted = false;
  bool ended = false;
  std::optional<std::uint8_t> id;  // once admitted
  net::FrameReader received;       // what the host sent it
  std::vector<net::RemoteSight> others;
};

struct Room {
  net::RoomState state{"Salon de Ana", net::Player{0, "Ana", {}}, 0};
  std::array<Peer, PEERS> peers;
  net::EventQueue field;

  // A frame reaches a guest, whose client reads it as its own service does.
  void deliver(Peer& p, std::string_view frame) {
    if (p.ended) return;
    p.received.push(frame);
    auto read = platform::read_messages(p.received, [&](net::Msg m, std::size_t) {
      if (auto e = net::client_event(std::move(m))) see(p, *e);
      return true;
    });
    if (!read) std::abort();  // the host sent what its guests cannot read
  }

  void see(Peer& p, const net::NetEvent& e) {
    if (const auto* presence = std::get_if<net::event::Presence>(&e)) {
      auto it = std::find_if(p.others.begin(), p.others.end(), [&](const auto& s) { return s.id == presence->id; });
      if (it == p.others.end()) it = p.others.insert(p.others.end(), net::RemoteSight{presence->id, {}, {}, 0});
      it->presence = presence->presence;
      it->drawn_pos = {presence->presence.pos[0], presence->presence.pos[1], presence->presence.pos[2]};
      it->drawn_facing = presence->presence.facing;
      const auto members = net::roam_members(p.others, presence->presence.map, 1.0F);
      if (members.size() > p.others.size()) std::abort();
    } else if (const auto* left = std::get_if<net::event::Left>(&e)) {
      std::erase_if(p.others, [&](const auto& s) { return s.id == left->id; });
    }
  }

  void broadcast(const net::Msg& m, std::optional<std::uint8_t> except) {
    auto frame = net::encode_frame(m);
    if (!frame) {
      for (Peer& p : peers)
        if (p.id && p.id != except) end(p);
      return;
    }
    for (Peer& p : peers)
      if (p.id && p.id != except) deliver(p, *frame);
  }

  void end(Peer& p) {
    if (p.ended) return;
    p.ended = true;
    if (!p.id) return;
    const std::uint8_t id = *p.id;
    p.id.reset();
    if (!state.leave(id)) std::abort();
    broadcast(net::msg::Left{id}, std::nullopt);
    field.push(net::event::Left{id});
  }

  void take(Peer& p, net::Msg m, std::size_t bytes) {
    if (!p.greeted) {
      p.greeted = true;
      auto g = platform::greet(state, std::move(m));
      if (!g) return end(p);
      if (g->refusal) {
        if (auto frame = net::encode_frame(*g->refusal)) deliver(p, *frame);
        return end(p);
      }
      deliver(p, g->welcome);
      broadcast(*g->joined, std::nullopt);
      p.id = g->admitted->id;
      field.push(net::event::Joined{*g->admitted});
      return;
    }
    if (!p.id) return;
    auto r = platform::relay_from(state, *p.id, std::move(m));
    if (!r) return end(p);
    if (!*r) return;
    for (Peer& other : peers)
      if (other.id && other.id != p.id) deliver(other, (*r)->frame);
    if (!field.push(std::move((*r)->event), bytes)) end(p);
  }

  void check() const {
    const auto& guests = state.guests();
    if (guests.size() > net::MAX_GUESTS || state.room().players != guests.size() + 1) std::abort();
    for (const auto& g : guests) {
      if (g.id < 1 || g.id > net::MAX_GUESTS) std::abort();
      if (std::count_if(guests.begin(), guests.end(), [&](const auto& o) { return o.id == g.id; }) != 1) std::abort();
    }
  }
};

// A seed script: connection k sends these frames, one piece each.
struct Script {
  std::vector<std::uint8_t> bytes;
  Script& send(std::uint8_t k, const net::Msg& m) {
    const std::string frame = *net::encode_frame(m);
    for (std::size_t at = 0; at < frame.size(); at += 255) {
      const std::string_view piece = std::string_view(frame).substr(at, 255);
      bytes.push_back(k);
      bytes.push_back(static_cast<std::uint8_t>(piece.size()));
      bytes.insert(bytes.end(), piece.begin(), piece.end());
    }
    return *this;
  }
  Script& end(std::uint8_t k) {
    bytes.push_back(static_cast<std::uint8_t>(k | 0x10));
    return *this;
  }
};

std::vector<std::vector<std::uint8_t>> seeds() {
  const auto look = lumo::core::json::tree(*lumo::core::json::parse(R"({"hair":[1,2.5],"name":"é"})"));
  net::Presence at{.map = 3, .pos = {1.0F, 2.5F, -3.0F}, .facing = 0.5F, .anim = "walk", .teleport = 0, .trick = 1};
  Script full;
  for (std::uint8_t k = 0; k < 5; ++k) full.send(k, net::msg::Hello{4, "Bo", look});
  full.send(1, net::msg::Presence{7, at}).send(2, net::msg::Look{0, look}).end(0).send(4, net::msg::Hello{4, "Cy", {}});
  Script odd;
  odd.send(0, net::msg::Hello{3, "Old", {}}).send(1, net::msg::Presence{1, at}).send(2, net::msg::Hello{4, "Di", {}});
  odd.send(2, net::msg::Share{0, R"({"x":1})"}).send(2, net::msg::World{look}).send(2, net::msg::Closed{});
  return {full.bytes, odd.bytes};
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lumo::fuzz::ByteReader in(data, size);
  Room room;
  while (in.more()) {
    const std::uint8_t op = in.byte();
    Peer& p = room.peers[op % 8 % PEERS];
    switch ((op >> 3) & 3) {
      case 0:
      case 1: {
        std::string piece(in.byte(), '\0');
        for (char& c : piece) c = static_cast<char>(in.byte());
        if (p.ended) break;
        p.sent.push(piece);
        auto read = platform::read_messages(p.sent, [&](net::Msg m, std::size_t bytes) {
          room.take(p, std::move(m), bytes);
          return !p.ended;
        });
        if (!read) room.end(p);
        break;
      }
      case 2: room.end(p); break;
      default: {
        net::Presence own;
        own.map = static_cast<std::int32_t>(in.byte() % 4);
        own.pos = {static_cast<float>(in.byte()), 0.0F, static_cast<float>(in.byte())};
        room.broadcast(net::msg::Presence{0, own}, std::nullopt);
        break;
      }
    }
    room.check();
  }
  (void)room.field.take();
  return 0;
}
