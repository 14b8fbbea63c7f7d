/*
 * Keeps the field in step with a shared network game. Each frame `update_shared` ages the notices,
 * applies the events the link has received, eases the other players towards their last reported
 * places, then sends this player's presence and any change of the world. Events that end the
 * session only raise a flag, and the teardown follows once the whole batch has been handled. A
 * guest takes its starting world from the host and stays silent until welcomed.
 */
#include "runtime/field/online.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include <fmt/format.h>

#include "runtime/field/field.hpp"

namespace lumo::field {
namespace {

// The share of the distance to the last received position covered each second.
constexpr float EASE_PER_SECOND = 12.0F;
// Further than this, the drawn position jumps instead of easing.
constexpr float JUMP_DISTANCE = 8.0F;

const std::string& name_of(const Online& o, std::uint8_t id) {
  // Static because the function returns a reference, which must outlive the call even for an id
  // nobody has.
  static const std::string unknown = "?";
  for (const Remote& r : o.remotes)
    if (r.player.id == id) return r.player.name;
  return unknown;
}

// The pointer leads into the `remotes` vector, so it must not be kept across a player joining or
// leaving.
Remote* find(Online& o, std::uint8_t id) {
  const auto it = std::find_if(o.remotes.begin(), o.remotes.end(), [id](const Remote& r) { return r.player.id == id; });
  return it == o.remotes.end() ? nullptr : &*it;
}

void notice(Online& o, std::string text) { o.notices.push_back({std::move(text), NOTICE_SECONDS}); }

// One NaN would spread through the easing into the drawn position and never leave it, so every
// number is checked, both on arrival and before sending.
bool finite(const net::Presence& p) {
  return std::isfinite(p.facing) && std::isfinite(p.teleport) &&
         std::all_of(p.pos.begin(), p.pos.end(), [](float v) { return std::isfinite(v); });
}

void take_presence(Remote& r, const net::Presence& p) {
  // A first presence or a change of map places the player at once, since easing between the
  // coordinates of two maps would mean nothing. On the same map only the target changes and `ease`
  // does the moving.
  const bool jump = !r.presence || r.presence->map != p.map;
  if (jump) {
    r.drawn = p.pos;
    r.drawn_facing = p.facing;
  }
  // Compared before the new presence replaces the old one. The clock restarts only for another
  // motion, so repeated reports of the same one do not make it stutter.
  if (!r.presence || r.presence->anim != p.anim) r.motion_clock = 0.0F;
  r.presence = p;
}

void handle(Online& o, Field& f, net::NetEvent e) {
  std::visit(
      [&](auto&& ev) {
        using T = std::decay_t<decltype(ev)>;
        if constexpr (std::is_same_v<T, net::event::Joined>) {
          // The host answers each newcomer alone with a full picture of its world; later changes
          // go out as shares from `update_shared`.
          if (o.host)
            o.link->send_to(ev.player.id, net::msg::World{net::json::to_value(wire_world(world_state(f.snapshot())))});
          // Must come before the player is moved into the list, which may leave the name empty.
          notice(o, fmt::format("{} rejoint la partie.", ev.player.name));
          add_remote(o, std::move(ev.player));
        } else if constexpr (std::is_same_v<T, net::event::Left>) {
          if (!find(o, ev.id)) return;
          // The name is looked up in the list, so the notice has to be written before the player
          // is erased.
          notice(o, fmt::format("{} quitte la partie.", name_of(o, ev.id)));
          std::erase_if(o.remotes, [id = ev.id](const Remote& r) { return r.player.id == id; });
        } else if constexpr (std::is_same_v<T, net::event::Presence>) {
          // The peer's numbers are checked before they move anything drawn.
          if (Remote* r = find(o, ev.id); r != nullptr && finite(ev.presence)) take_presence(*r, ev.presence);
        } else if constexpr (std::is_same_v<T, net::event::Look>) {
          if (Remote* r = find(o, ev.id)) r->player.look = std::move(ev.look);
        } else if constexpr (std::is_same_v<T, net::event::World>) {
          if (o.host) return;  // a host keeps its own world
          // A world that cannot be read is dropped, and a newer one replaces one still waiting.
          if (auto w = net::world_state_from_value(std::move(ev.world))) o.pending_world = std::move(*w);
        } else if constexpr (std::is_same_v<T, net::event::Share>) {
          if (auto m = net::shared_from_value(std::move(ev.body))) o.received.emplace_back(ev.from, std::move(*m));
        } else if constexpr (std::is_same_v<T, net::event::Welcome>) {
          o.my_id = ev.id;
          o.welcomed = true;
          // The welcome may list this player too; its own id is skipped so that it is not drawn as
          // a remote.
          for (net::Player& p : ev.players)
            if (p.id != ev.id) add_remote(o, std::move(p));
        } else if constexpr (std::is_same_v<T, net::event::Refused>) {
          notice(o, ev.reason);
          o.ended = true;
        } else if constexpr (std::is_same_v<T, net::event::Closed>) {
          notice(o, "La partie en réseau est terminée.");
          o.ended = true;
        } else if constexpr (std::is_same_v<T, net::event::RelayLost>) {
          notice(o, "Le serveur du jeu en ligne ne répond pas.");
          o.ended = true;
        }
      },
      std::move(e));
}

void ease(Remote& r, float dt) {
  if (!r.presence) return;
  r.motion_clock += dt;
  const float dx = r.presence->pos[0] - r.drawn[0], dy = r.presence->pos[1] - r.drawn[1],
              dz = r.presence->pos[2] - r.drawn[2];
  if (std::sqrt(dx * dx + dy * dy + dz * dz) > JUMP_DISTANCE) {
    r.drawn = r.presence->pos;
    r.drawn_facing = r.presence->facing;
    return;
  }
  // At 60 frames a second this covers a fifth of what remains each frame. Frames longer than a
  // twelfth of a second are capped at 1, landing on the target instead of overshooting it.
  const float k = std::clamp(EASE_PER_SECOND * dt, 0.0F, 1.0F);
  for (std::size_t i = 0; i < 3; ++i) r.drawn[i] += (r.presence->pos[i] - r.drawn[i]) * k;
  // The shorter way round.
  const float turn = std::remainder(r.presence->facing - r.drawn_facing, 6.2831853F);
  // From 3.0 to -3.0 radians the plain difference is -6.0, but the remainder gives about 0.28, a
  // small turn on through pi.
  r.drawn_facing += turn * k;
}

net::Presence own_presence(const Field& f) {
  net::Presence p;
  p.map = f.per_map().map_id;
  p.pos = {f.place().position.x, f.place().position.y, f.place().position.z};
  p.facing = f.place().facing;
  p.anim = "walk";
  return p;
}

}  // namespace

net::WorldState wire_world(const WorldState& s) {
  net::WorldState w;
  w.story = s.story;
  w.night = s.night;
  w.flags = s.flags;
  w.marks = s.marks;
  w.global = s.global;
  for (const NodeRecord& n : s.nodes) w.nodes.emplace_back(n.map, n.node, n.state != 0);
  w.threads = s.threads;
  w.live = s.live;
  w.quests = s.quests;
  w.opened = s.opened;
  w.gathered = s.gathered;
  w.clock = s.clock;
  w.companion = s.companion;
  w.express_stop = s.express_stop;
  w.ship = s.ship;
  w.realm_visit = s.realm_visit;
  w.guests = s.guests;
  w.royal_guests = s.royal_guests;
  w.quest_news = s.quest_news;
  return w;
}

net::Change wire_change(const Change& c) {
  net::Change w;
  // The kinds cross by their number, so both enumerations must keep the same values in the same
  // order.
  for (const auto& [kind, id] : c.on) w.on.emplace_back(static_cast<net::ChangeKind>(kind), id);
  for (const auto& [kind, id] : c.off) w.off.emplace_back(static_cast<net::ChangeKind>(kind), id);
  for (const NodeRecord& n : c.nodes)
    w.nodes.emplace_back(n.map, n.node, n.state == 2 ? std::nullopt : std::optional<bool>(n.state != 0));
  w.gathered = c.gathered;
  if (c.rest) w.rest = wire_world(*c.rest);
  return w;
}

void add_remote(Online& o, net::Player player) {
  // An id already listed is ignored, which keeps the position and motion that player already has.
  if (find(o, player.id)) return;
  Remote r;
  r.player = std::move(player);
  o.remotes.push_back(std::move(r));
}

void update_shared(Online& o, Field& f, float dt) {
  // A negative or non-finite step counts as no time, so notices cannot gain life and the easing
  // cannot be spoiled.
  if (!std::isfinite(dt) || dt < 0.0F) dt = 0.0F;
  // Notices outlive the room that gave them.
  for (Notice& n : o.notices) n.left -= dt;
  std::erase_if(o.notices, [](const Notice& n) { return n.left <= 0.0F; });
  if (!o.link) return;
  // Shares last for one call: whoever reads them must do so before the next update.
  o.received.clear();
  for (net::NetEvent& e : o.link->take_events()) handle(o, f, std::move(e));
  for (Remote& r : o.remotes) ease(r, dt);
  if (o.ended) {
    // The notices stay, so the reason for the end can still be read while they run out.
    o.link.reset();
    o.remotes.clear();
    return;
  }
  // A guest says nothing before its host has welcomed it.
  if (!o.host && !o.welcomed) return;
  net::Presence me = own_presence(f);
  if (!finite(me)) {
    if (!o.last_sent) return;
    me = *o.last_sent;  // the last finite one rather than a null on the wire
  }
  // An empty `last_sent` differs from any presence, so the first is always sent; after that a
  // player standing still sends nothing.
  if (o.last_sent != me) {
    o.link->send_presence(me);
    o.last_sent = me;
  }
  // The world is handed over as a function, which leaves it to `step` when to take a snapshot.
  const auto change = o.state.step(
      dt, [&] { return world_state(f.snapshot()); }, f.saved().playtime, o.host);
  if (change) o.link->send_share(net::shared_to_value(net::SharedMsg{wire_change(*change)}));
}

// The link is closed before it is released, and the identity, last presence and change tracking
// are reset so that a later session starts afresh.
void end_session(Online& o) {
  if (o.link) o.link->close();
  o.link.reset();
  o.remotes.clear();
  o.welcomed = false;
  o.my_id = 0;
  o.last_sent.reset();
  o.state = {};
}

// The pointers hold only until the list of players changes. Players who have not yet reported a
// presence are left out, as their map is not known.
std::vector<const Remote*> remotes_on(const Online& o, std::int32_t map_id) {
  std::vector<const Remote*> out;
  for (const Remote& r : o.remotes)
    if (r.presence && r.presence->map == map_id) out.push_back(&r);
  return out;
}

}  // namespace lumo::field
