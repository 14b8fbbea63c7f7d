#include "runtime/field/online/online.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <variant>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "config/tr.hpp"
#include "core/json_write.hpp"
#include "runtime/field/game/arrival_rules.hpp"
#include "runtime/field/game/field.hpp"
#include "runtime/field/game/gather.hpp"
#include "runtime/field/game/map_list.hpp"
#include "runtime/field/game/realm.hpp"
#include "runtime/field/game/snapshot.hpp"
#include "runtime/field/talk/story_actions.hpp"
#include "runtime/hero/tricks.hpp"
#include "runtime/net/relay.hpp"

namespace lumo::field {
namespace {

// The share of the distance to the last received position covered each second.
constexpr float EASE_PER_SECOND = 12.0F;
// The day's length on the clock, in seconds.
constexpr float DAY_SECONDS = 420.0F;
// The archive of the tricks' sounds.
constexpr std::uint32_t TRICK_SOUND_ARCHIVE = 100;

const std::string& name_of(const Online& o, std::uint8_t id) {
  static const std::string unknown = "?";
  for (const Remote& r : o.remotes)
    if (r.player.id == id) return r.player.name;
  return unknown;
}

Remote* find(Online& o, std::uint8_t id) {
  const auto it = std::find_if(o.remotes.begin(), o.remotes.end(), [id](const Remote& r) { return r.player.id == id; });
  return it == o.remotes.end() ? nullptr : &*it;
}

void notice(Online& o, std::string text) { o.notices.push_back({std::move(text), NOTICE_SECONDS}); }

void trace(const Online& o, std::string_view line) {
  if (o.trace && o.log != nullptr) *o.log << line << '\n';
}

// A peer's message that could not be used: always said, never applied.
void warn(const Online& o, std::string_view line) {
  if (o.log != nullptr) *o.log << line << '\n';
}

bool finite(const net::Presence& p) {
  return std::isfinite(p.facing) && std::isfinite(p.teleport) &&
         std::all_of(p.pos.begin(), p.pos.end(), [](float v) { return std::isfinite(v); });
}

void take_presence(Remote& r, const net::Presence& p) {
  const bool jump = !r.presence || r.presence->map != p.map;
  if (jump) {
    r.drawn = p.pos;
    r.drawn_facing = p.facing;
  }
  if (!r.presence || r.presence->anim != p.anim) r.motion_clock = 0.0F;
  r.presence = p;
}

// The field as it is, world and all, even during a visit.
WorldState live_world(const Field& f) { return world_state(to_save(f.saved(), f.progress(), f.place())); }

// Gathering instants as the wire carries them (seconds ago) and back.
void to_ages(WorldState& w, double now) {
  for (auto& [key, at] : w.gathered) at = std::isfinite(now - at) ? now - at : 0.0;
}
void to_instants(WorldState& w, double now) {
  for (auto& [key, ago] : w.gathered) ago = std::isfinite(now - ago) ? now - ago : now;
}

std::string change_trace(const net::Change& c) {
  const std::string rest =
      c.rest ? fmt::format("histoire {}.{}.{}", c.rest->story[0], c.rest->story[1], c.rest->story[2]) : "non";
  return fmt::format("allumés {}, éteints {}, nœuds {}, récoltes {}, reste {}", c.on.size(), c.off.size(),
                     c.nodes.size(), c.gathered.size(), rest);
}

// The traffic's trace; the frequent messages are never traced.
void trace_shared(const Online& o, const net::SharedMsg& m, bool incoming, std::uint8_t from) {
  if (!o.trace || o.log == nullptr) return;
  const std::size_t k = m.index();
  if (k == net::shared_index::TIME || std::holds_alternative<net::shared::Roamers>(m) ||
      std::holds_alternative<net::shared::BattlePlans>(m) || std::holds_alternative<net::shared::BattlePrint>(m))
    return;
  std::string body;
  if (const auto* c = std::get_if<net::Change>(&m)) {
    body = change_trace(*c);
  } else if (const auto* j = std::get_if<net::shared::BattleJoin>(&m)) {
    body = fmt::format("rejoint le combat {}:{} (joueur {})", j->map, j->id, j->champion.player);
  } else if (const auto* r = std::get_if<net::shared::BattleRoster>(&m)) {
    std::vector<unsigned> players;
    for (const net::Champion& champion : r->champions) players.push_back(champion.player);
    body = fmt::format("combat, héros {}, tour {}", fmt::join(players, ", "), r->state.turn);
  } else if (const auto* g = std::get_if<net::shared::BattleGear>(&m)) {
    body = fmt::format("arme du joueur {} en combat : {} (attaque {})", g->player,
                       g->weapon ? fmt::format("{}", *g->weapon) : std::string("aucune"), g->attack);
  } else {
    body = net::shared_debug(m);
  }
  const std::string sender = incoming ? fmt::format(" de {}", from) : std::string();
  *o.log << fmt::format("monde commun : {}{} : {}\n", incoming ? "reçu" : "envoyé", sender, body);
}

// Applies a change to the field's live world and to the last world sent, so
// that it is not sent back.

void change_live(Online& o, Field& f, const net::Change& c) {
  const double now = f.saved().playtime;
  WorldState live = live_world(f);
  apply_change(c, live, now);
  apply_world(f.saved(), f.progress(), live, world_checks(f));
  if (o.state.last) apply_change(c, *o.state.last, now);
  // The story's global flags and the rest of the world decide who stands on the map.
  const auto global = [](const auto& s) { return s.first == net::change_kind::GLOBAL; };
  if (c.rest || std::ranges::any_of(c.on, global) || std::ranges::any_of(c.off, global)) o.recast = true;
  // What the map shows follows at once: its nodes, its chests, its sparkles.
  const std::int32_t here = f.per_map().map_id;
  if (std::ranges::any_of(c.nodes, [here](const auto& n) { return std::get<0>(n) == here; })) apply_nodes(f);
  const auto opened = [](const auto& s) { return s.first == net::change_kind::OPENED; };
  if (c.rest || std::ranges::any_of(c.on, opened)) f.sync_opened();
  // Reading the map's gather points waits for a change of the gatherings.
  if (c.rest || !c.gathered.empty()) f.sync_sparkles();
}

// Another player opened the door of `node` on this map: the first shut door placed there opens here too.
void open_door_at(Field& f, std::int64_t node) {
  map::MapData& map = f.map();
  const Doors& doors = f.per_map().doors;
  for (std::size_t k = 0; k < map.doors.size() && k < doors.leaves.size(); ++k) {
    const auto& place = map.doors[k].place;
    if (!place || place->node != node || doors.leaves[k].state != DoorLeaf::State::Closed) continue;
    if (map.cells) map.cells->door_requests.emplace_back(static_cast<std::int32_t>(DoorOp::Open), node);
    return;
  }
}

void handle_shared(Online& o, Field& f, std::uint8_t from, net::SharedMsg m) {
  const bool visiting = visits_host(o, f);
  if (const auto* door = std::get_if<net::shared::Door>(&m)) {
    const bool live = o.host ? !o.remotes.empty() : visiting;
    if (live && door->map == f.per_map().map_id) open_door_at(f, door->node);
    return;
  }
  if (auto* c = std::get_if<net::Change>(&m)) {
    if (o.host || !o.link) {
      // A guest never rewrites the host's whole world.
      c->rest.reset();
      change_live(o, f, *c);
    } else if (visiting) {
      // The host's world not in place yet takes the change where it waits.
      auto& travelling = f.travel.teleporting;
      if (o.pending_world)
        apply_change(*c, *o.pending_world, f.saved().playtime);
      else if (travelling && travelling->world)
        apply_change(*c, *travelling->world, f.saved().playtime);
      else
        change_live(o, f, *c);
    }
    return;
  }
  if (const float* clock = std::get_if<float>(&m)) {
    if (!o.host && visiting && std::isfinite(*clock)) {
      float c = std::fmod(*clock, DAY_SECONDS);
      if (c < 0.0F) c += DAY_SECONDS;
      f.saved().clock = c;
      // The running clock takes it too, or its next tick writes over it.
      f.given_clock = c;
    }
    return;
  }
  if (m.index() == net::shared_index::GATHER_ASK) {
    if (!o.host || !o.link) return;
    const std::string& key = std::get<net::shared_index::GATHER_ASK>(m);
    // Only a point of the host's own map (or one it keeps already) is answered
    // yes, so that no key a guest makes up grows the journal.
    const auto point = std::find_if(f.per_map().sparkles.begin(), f.per_map().sparkles.end(),
                                    [&](const Sparkle& s) { return gather_key(f.place().map, s.point.id) == key; });
    const double now = f.saved().playtime;
    const bool ok = point != f.per_map().sparkles.end() && gather_free(f.saved(), key, now, [&](const std::string&) {
                      return std::optional<double>(static_cast<double>(point->point.minutes) * 60.0);
                    });
    if (ok) {
      f.saved().gathered[key] = now;
      f.per_map().sparkles.erase(point);
    }
    const net::SharedMsg answer = net::shared::GatherAnswer{key, ok};
    trace_shared(o, answer, false, 0);
    o.link->send_to(from, net::msg::Share{0, net::shared_to_text(answer)});
    return;
  }
  if (auto* answer = std::get_if<net::shared::GatherAnswer>(&m)) {
    if (o.host || o.gather_ask != answer->key) return;
    o.gather_ask.reset();
    if (!answer->ok) {
      std::erase_if(f.per_map().sparkles,
                    [&](const Sparkle& s) { return gather_key(f.place().map, s.point.id) == answer->key; });
      return;
    }
    o.received.emplace_back(from, std::move(m));  // the field gathers it
    return;
  }
  if (const auto* call = std::get_if<net::shared::RealmCall>(&m)) {
    // The map is a peer's number: only the realm's map becomes a journey.
    if (call->map == net::REALM_MAP && call->player == my_player(o)) o.realm_call = *call;
    return;
  }
  o.received.emplace_back(from, std::move(m));
}

// Closes the link after a refusal or an end, without a word to the room.
void drop_link(Online& o) {
  if (o.link) o.link->close();
  o.ended = true;
}

void handle(Online& o, Field& f, net::NetEvent e) {
  std::visit(
      [&](auto&& ev) {
        using T = std::decay_t<decltype(ev)>;
        if constexpr (std::is_same_v<T, net::event::Joined>) {
          if (o.host && o.link) {
            WorldState w = live_world(f);
            to_ages(w, f.saved().playtime);
            o.link->send_to(ev.player.id, net::msg::World{net::json::to_value(w)});
          }
          notice(o, config::format_named(config::tr("{name} rejoint la partie."), {{"name", ev.player.name}}));
          add_remote(o, std::move(ev.player));
          // The newcomer has heard nothing said before it came: the own
          // presence and look go out again at their next period, even unchanged.
          o.last_sent.reset();
          o.last_look.reset();
        } else if constexpr (std::is_same_v<T, net::event::Left>) {
          if (!find(o, ev.id)) return;
          notice(o, config::format_named(config::tr("{name} quitte la partie."), {{"name", name_of(o, ev.id)}}));
          std::erase_if(o.remotes, [id = ev.id](const Remote& r) { return r.player.id == id; });
          // The fights it opened end with it: the encounters' step frees their foes.
          o.departed.push_back(ev.id);
        } else if constexpr (std::is_same_v<T, net::event::Presence>) {
          // The peer's numbers are checked before they move anything drawn.
          if (Remote* r = find(o, ev.id); r != nullptr && finite(ev.presence)) {
            // A trick begun on this map is heard here.
            const bool new_trick = ev.presence.trick != 0 && (!r->presence || r->presence->trick != ev.presence.trick);
            if (new_trick && ev.presence.map == f.per_map().map_id)
              if (const auto sound = hero::trick_sound(ev.presence.trick))
                f.outbox().sounds.push_back(scene::sound::Se{TRICK_SOUND_ARCHIVE, *sound});
            take_presence(*r, ev.presence);
          }
        } else if constexpr (std::is_same_v<T, net::event::Look>) {
          if (o.trace && o.log != nullptr) {
            const net::json::Value* weapon = ev.look.find("weapon");
            *o.log << fmt::format("réseau : apparence du joueur {} reçue (arme {})\n", ev.id,
                                  weapon != nullptr ? value_text(*weapon) : std::string("null"));
          }
          if (Remote* r = find(o, ev.id); r != nullptr && value_text(r->player.look) != value_text(ev.look)) {
            r->player.look = std::move(ev.look);
            r->look_changed = true;
          }
        } else if constexpr (std::is_same_v<T, net::event::World>) {
          if (o.host) return;  // a host keeps its own world
          auto w = net::world_state_from_value(std::move(ev.world));
          if (!w) {
            warn(o, fmt::format("réseau : monde de l'hôte ignoré ({})", w.error().message()));
            return;
          }
          to_instants(*w, f.saved().playtime);
          o.pending_world = std::move(*w);
        } else if constexpr (std::is_same_v<T, net::event::Share>) {
          auto m = net::shared_from_text(ev.body);
          if (!m) {
            warn(o, fmt::format("réseau : message du joueur {} ignoré ({})", ev.from, m.error().message()));
            return;
          }
          trace_shared(o, *m, true, ev.from);
          handle_shared(o, f, ev.from, std::move(*m));
        } else if constexpr (std::is_same_v<T, net::event::Welcome>) {
          o.my_id = ev.id;
          o.welcomed = true;
          if (o.waiting) o.join_state = JoinState::Admitted;
          for (net::Player& p : ev.players)
            if (p.id != ev.id) add_remote(o, std::move(p));
        } else if constexpr (std::is_same_v<T, net::event::Refused>) {
          if (o.waiting) {
            o.join_state = JoinState::Refused;
            o.join_full = ev.reason == "salon plein" || ev.reason == config::tr("Ce salon est plein.");
          }
          notice(o, config::format_named(config::tr("Salon refusé : {reason}"), {{"reason", shown_reason(ev.reason)}}));
          o.refusal = ev.reason;
          drop_link(o);
        } else if constexpr (std::is_same_v<T, net::event::Closed>) {
          if (o.waiting && o.join_state == JoinState::None) o.join_state = JoinState::Refused;
          o.arrive = false;
          if (f.home_world) o.go_home = true;
          notice(o, std::string(config::tr("La partie en réseau est terminée.")));
          drop_link(o);
          o.remotes.clear();
        } else if constexpr (std::is_same_v<T, net::event::Code>) {
          const std::string shown = net::format_room_code(ev.code);
          notice(o, config::format_named(config::tr("Code du salon : {code}"), {{"code", shown}}));
          // Said on the error output whatever the trace: a script or a player reads the code there.
          warn(o, fmt::format("réseau : code du salon {}", shown));
          o.room_code = std::move(ev.code);
        } else if constexpr (std::is_same_v<T, net::event::RelayLost>) {
          notice(o, std::string(config::tr("Le serveur du jeu en ligne ne répond pas.")));
          drop_link(o);
          o.room_code.reset();
          o.remotes.clear();
        }
      },
      std::move(e));
}

void ease(Remote& r, float dt) {
  if (!r.presence) return;
  r.motion_clock += dt;
  // Eased however far: only a first presence or a change of map jumps (take_presence).
  const float k = 1.0F - std::exp(-EASE_PER_SECOND * dt);
  for (std::size_t i = 0; i < 3; ++i) r.drawn[i] += (r.presence->pos[i] - r.drawn[i]) * k;
  r.drawn_facing = r.presence->facing;
}

net::Presence own_presence(const Field& f) {
  net::Presence p;
  p.map = f.per_map().map_id;
  p.pos = {f.place().position.x, f.place().position.y, f.place().position.z};
  p.facing = f.place().facing;
  return p;
}

// The own presence with the hero's motion, the teleport under way (its time,
// at least 1) and the trick being played.
net::Presence own_presence(const Online& o, const Field& f) {
  net::Presence p = own_presence(f);
  p.anim = o.hero_motion.empty() ? std::string("stand") : o.hero_motion;
  if (const auto& zoom = f.travel.zooming)
    p.teleport = std::isfinite(zoom->time) ? static_cast<float>(std::max(zoom->time, 1.0)) : 1.0F;
  if (const auto& teleport = f.travel.teleporting) p.teleport = std::max(teleport->timeline.frames(), 1.0F);
  p.trick = static_cast<std::uint8_t>(std::min<std::uint32_t>(o.hero_trick, UINT8_MAX));
  return p;
}

// Nothing else holds the field: no battle, scene, window or counter, and no map change waits.
bool field_free(const Online& o, Field& f) { return !o.busy && !f.outbox().pending.has_value(); }

map::Warp warp_to(std::string code, const std::array<float, 3>& pos, float facing) {
  map::Warp w;
  w.destination = std::move(code);
  w.spawn = false;
  w.arrival = {pos[0], pos[1], pos[2]};
  w.arrival_yaw = facing;
  return w;
}

// A guest admitted with the host's world in hand travels to where the host stands.
void arrive_at_host(Online& o, Field& f) {
  if (!o.arrive || !o.pending_world || !field_free(o, f)) return;
  const Remote* host = nullptr;
  for (const Remote& r : o.remotes)
    if (r.player.id == 0 && r.presence) host = &r;
  if (host == nullptr) return;
  auto code = map_code(f.assets(), host->presence->map);
  if (!code) return;
  o.arrive = false;
  // A guest already visiting keeps the world and the place it first came from.
  if (!f.home_world) f.home_world = KeptWorld{to_save(f.saved(), f.progress(), f.place()), o.home.value_or(f.place())};
  begin_travel(o, f, warp_to(std::move(*code), host->presence->pos, host->presence->facing),
               std::exchange(o.pending_world, std::nullopt));
}

// After the room ended, a visiting guest goes back to its own world and place.
void travel_home(Online& o, Field& f) {
  if (!o.go_home || !field_free(o, f)) return;
  o.go_home = false;
  if (!f.home_world) return;
  KeptWorld kept = std::move(*f.home_world);
  f.home_world.reset();
  if (!kept.home) {
    apply_world(f.saved(), f.progress(), world_state(kept.world), world_checks(f));
    return;
  }
  const Place& home = *kept.home;
  begin_travel(o, f, warp_to(home.map, {home.position.x, home.position.y, home.position.z}, home.facing),
               world_state(kept.world));
}

void send_step(Online& o, Field& f, float dt) {
  // A guest says nothing before its host has welcomed it.
  // The doors opened this frame are told only while the world is shared.
  const std::vector<std::int64_t> opened = std::exchange(f.per_map().doors.opened_nodes, {});
  const auto called_from = std::exchange(f.realm_call_from, std::nullopt);
  if (!o.link || (!o.host && !o.welcomed)) return;
  o.presence_clock += dt;
  if (o.presence_clock >= PRESENCE_PERIOD) {
    net::Presence me = own_presence(o, f);
    if (!finite(me) && o.last_sent) me = *o.last_sent;  // the last finite one rather than a null on the wire
    if (finite(me) && o.last_sent != me) {
      o.link->send_presence(me);
      o.last_sent = me;
      o.presence_clock = 0.0F;
    }
  }
  o.look_clock += dt;
  if (o.look_clock >= LOOK_PERIOD) {
    net::json::Value look = net::json::to_value(f.saved().look);
    std::string text = value_text(look);
    if (o.last_look != text) {
      o.link->send_look(std::move(look));
      o.last_look = std::move(text);
      o.look_clock = 0.0F;
    }
  }
  if (!shared_live(o, f)) return;
  for (const std::int64_t node : opened) send_shared(o, net::shared::Door{f.per_map().map_id, node});
  if (called_from)
    for (const Remote& r : o.remotes)
      if (r.presence && r.presence->map == *called_from)
        send_shared(o, net::shared::RealmCall{net::REALM_MAP, r.player.id, true});
  const auto change = o.state.step(
      dt, [&] { return live_world(f); }, f.saved().playtime, o.host);
  if (change) send_shared(o, *change);
  if (o.host) {
    o.time_clock += dt;
    if (o.time_clock >= TIME_PERIOD) {
      o.time_clock = 0.0F;
      send_shared(o, net::SharedMsg{std::in_place_index<net::shared_index::TIME>, f.saved().clock});
    }
  }
}

}  // namespace

std::string value_text(const net::json::Value& v) {
  net::json::Writer w(net::json::Writer::Style::Compact);
  net::json::write_value(w, v);
  return std::string(w.text());
}

void add_remote(Online& o, net::Player player) {
  if (find(o, player.id)) return;
  Remote r;
  r.player = std::move(player);
  o.remotes.push_back(std::move(r));
}

std::uint8_t my_player(const Online& o) {
  if (o.host) return 0;
  return o.welcomed ? o.my_id : UNKNOWN_PLAYER;
}

bool visits_host(const Online& o, const Field& f) { return !o.host && f.is_guest(); }

bool shared_live(const Online& o, const Field& f) {
  if (!o.link) return false;
  if (o.host) return !o.link->current().empty();
  return f.home_world.has_value() && !o.pending_world && !f.travel.teleporting;
}

void begin_travel(Online& o, Field& f, map::Warp warp, std::optional<WorldState> world) {
  f.travel.teleporting = zoom::Teleport{std::move(warp), std::move(world), Timeline::teleport(), o.trace};
  // The journey takes the place of any map change asked for, and the world
  // shared so far is forgotten: sharing starts again once it has arrived.
  f.outbox().pending.reset();
  o.state = {};
}

bool holds_roamers(const Online& o, const Field& f) {
  if (!shared_live(o, f)) return true;
  const std::uint8_t me = my_player(o);
  return std::none_of(o.remotes.begin(), o.remotes.end(), [&](const Remote& r) {
    return r.presence && r.presence->map == f.per_map().map_id && r.player.id < me;
  });
}

bool gather_free(const Saved& s, const std::string& key, double now,
                 const std::function<std::optional<double>(const std::string&)>& respawn_seconds) {
  const auto it = s.gathered.find(key);
  if (it == s.gathered.end()) return true;
  const auto respawn = respawn_seconds ? respawn_seconds(key) : std::nullopt;
  if (!respawn) return it->second <= now;
  return now - it->second >= *respawn;
}

std::string shown_reason(const std::string& reason) {
  return reason == "salon plein" ? std::string(config::tr("Ce salon est plein.")) : std::string(config::tr(reason));
}

void update_shared(Online& o, Field& f, float dt) {
  if (!std::isfinite(dt) || dt < 0.0F) dt = 0.0F;
  // The story's triggers see the session's role.
  f.progress().session = !o.link  ? scene::SessionRole::Solo
                         : o.host ? scene::SessionRole::Host
                                  : scene::SessionRole::Guest;
  // Notices outlive the room that gave them.
  for (Notice& n : o.notices) n.left -= dt;
  std::erase_if(o.notices, [](const Notice& n) { return n.left <= 0.0F; });
  travel_home(o, f);
  o.received.clear();
  if (o.link) {
    auto events = o.link->take_events();
    // A guest knows its number before it reads the others' messages.
    for (const net::NetEvent& e : events)
      if (const auto* w = std::get_if<net::event::Welcome>(&e)) {
        o.my_id = w->id;
        o.welcomed = true;
      }
    for (net::NetEvent& e : events) handle(o, f, std::move(e));
  }
  if (o.ended) {
    o.link.reset();
    o.ended = false;
    o.welcomed = false;
    o.host = false;
  }
  arrive_at_host(o, f);
  // LUMO_REALM_CALL: the guide's question answered yes as soon as others share this map.
  if (o.realm_call_hook && shared_live(o, f) && !f.outbox().pending) {
    const auto here = std::ranges::count_if(
        o.remotes, [&](const Remote& r) { return r.presence && r.presence->map == f.per_map().map_id; });
    if (here > 0) {
      o.realm_call_hook = false;
      warn(o, fmt::format("appel du royaume : visite acceptée sur la carte {}, {} joueur(s) appelé(s)",
                          f.per_map().map_id, here));
      answer_realm(f, 0, 0);
    }
  }
  if (o.trace) {
    for (const Notice& n : o.notices) trace(o, fmt::format("réseau : {}", n.text));
    o.notices.clear();
  }
  send_step(o, f, dt);
  for (Remote& r : o.remotes) ease(r, dt);
}

bool take_realm_call(Online& o, Field& f, bool free) {
  if (!o.realm_call || !free || f.outbox().pending) return false;
  const net::shared::RealmCall call = *std::exchange(o.realm_call, std::nullopt);
  if (o.trace_story) warn(o, fmt::format("appel du royaume : vers la carte {} (visite {})", call.map, call.visit));
  if (call.visit) f.progress().realm_visit = realm::REALM_VISIT;
  if (auto code = map_code(f.assets(), call.map))
    f.outbox().pending =
        map::Warp::to(std::move(*code), std::pair{realm::REALM_ARRIVAL, realm::ARRIVAL_YAW}, std::nullopt);
  return true;
}

std::vector<ShownLine> shown_lines(const Online& o) {
  std::vector<ShownLine> lines;
  std::string code;
  if (o.room_code && o.link && o.host) {
    code = config::format_named(config::tr("Code du salon : {code}"), {{"code", net::format_room_code(*o.room_code)}});
    lines.push_back({code, 1.0F});
  }
  for (const Notice& n : o.notices) {
    if (!code.empty() && n.text == code) continue;
    const float alpha = std::isfinite(n.left) ? std::clamp(n.left / NOTICE_FADE, 0.0F, 1.0F) : 1.0F;
    lines.push_back({n.text, alpha});
  }
  return lines;
}

void ask_gather(Online& o, const Field& f, std::size_t i) {
  const auto& sparkles = f.per_map().sparkles;
  if (o.gather_ask || !o.link || i >= sparkles.size()) return;
  std::string key = gather_key(f.place().map, sparkles[i].point.id);
  send_shared(o, net::SharedMsg{std::in_place_index<net::shared_index::GATHER_ASK>, key});
  o.gather_ask = std::move(key);
}

void send_shared(Online& o, const net::SharedMsg& msg) {
  if (!o.link) return;
  trace_shared(o, msg, false, 0);
  o.link->send_share(net::shared_to_text(msg));
}

void end_session(Online& o) {
  if (o.link) o.link->close();
  o.link.reset();
  o.host = false;
  o.remotes.clear();
  o.welcomed = false;
  o.my_id = 0;
  o.last_sent.reset();
  o.last_look.reset();
  o.room_code.reset();
  o.state = {};
}

void install_session(Online& o, std::unique_ptr<net::RoomLink> link, bool host) {
  if (o.link) o.link->close();
  o.link = std::move(link);
  o.host = host;
  o.ended = false;
  o.remotes.clear();
  o.welcomed = false;
  o.my_id = 0;
  o.last_sent.reset();
  o.last_look.reset();
  o.presence_clock = PRESENCE_PERIOD;
  o.look_clock = LOOK_PERIOD;
  o.state = {};
  o.pending_world.reset();
}

std::vector<const Remote*> remotes_on(const Online& o, std::int32_t map_id) {
  std::vector<const Remote*> out;
  for (const Remote& r : o.remotes)
    if (r.presence && r.presence->map == map_id) out.push_back(&r);
  return out;
}

}  // namespace lumo::field
