/*
 * Runs the portal counter and ties its dialogue to the field's online session. In a frame, the
 * session's answers are fed to the counter first, then a finished search is listed, then the
 * counter takes the input, and the action it returns is carried out. Starting a room or a join
 * does not block: the desk's `waited` clock and the session's fields carry the wait across frames
 * until feed_answers settles it. The session may be absent, so the functions here take it as a
 * pointer that can be null.
 */
#include "runtime/field/online/portal.hpp"

#include <ostream>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "config/tr.hpp"
#include "runtime/field/game/field.hpp"
#include "runtime/field/online/online.hpp"
#include "runtime/field/online/online_start.hpp"
#include "runtime/field/talk/field_talk.hpp"

namespace lumo::field {
namespace {

// The counter's lines that tell how an action went.
constexpr std::uint32_t ROOM_FULL = 14;
constexpr std::uint32_t HOSTED_FIRST = 26;
constexpr std::uint32_t HOSTED_SECOND = 27;
constexpr std::uint32_t HOSTED_THIRD = 28;
constexpr std::uint32_t HOST_FAILED = 52;
constexpr std::uint32_t JOINED = 54;
constexpr std::uint32_t JOIN_FAILED = 55;
// The journal's sound.
constexpr scene::sound::Se SAVE_SE{100, 5};
constexpr std::string_view SERVER_SILENT = "Le serveur du jeu en ligne ne répond pas.";

// The role follows the link: without one, whatever `host` holds is ignored.
PortalKind kind_of(const Online* o) {
  if (o == nullptr || !o->link) return PortalKind::None;
  return o->host ? PortalKind::Host : PortalKind::Guest;
}

// The journal written before the world is shared; a failure is said on the error output and play goes on.
void save_now(FieldTalk& t, Field& f) {
  f.outbox().sounds.emplace_back(SAVE_SE);
  if (auto written = t.write_journal(f.snapshot()); !written)
    fmt::print(stderr, "journal : {}\n", written.error().to_string());
}

core::Error no_network() { return core::Error::format("réseau indisponible"); }

void failed(std::ostream& err, const core::Error& e) { err << fmt::format("réseau : {}\n", e.message()); }

// The answers the session gave to what the counter asked: an online room's
// code or refusal, a join's answer, or nothing after too long.
void feed_answers(PortalDesk& p, Online& o, float dt) {
  PortalCounter& c = p.counter;
  if (c.step() == PortalStep::WaitRelay) {
    p.waited += dt;
    if (o.room_code) {
      c.show_world_code(*o.room_code);
    } else if (o.refusal || !o.link || p.waited >= JOIN_ANSWER_SECONDS) {
      // A refusal, a relay that went away, or one that never answered.
      const std::string why =
          o.refusal ? shown_reason(*std::exchange(o.refusal, std::nullopt)) : std::string(config::tr(SERVER_SILENT));
      // The unanswered room is closed before the counter speaks, so a code arriving late cannot
      // open it behind the player's back.
      end_session(o);
      c.show_world_code(std::nullopt, why);
    }
  }
  if (!o.pending_join) return;
  p.waited += dt;
  const JoinState state = std::exchange(o.join_state, JoinState::None);
  // An answer that arrives in the very frame the time runs out still wins. At 24.99 s waited, a
  // frame of 0.02 s gives 25.01 and ends the wait only if the state is still None.
  const bool timed_out = state == JoinState::None && p.waited >= JOIN_ANSWER_SECONDS;
  if (state == JoinState::None && !timed_out) return;
  // Taking the name out also ends the wait, so the outcome is told once. It cannot be empty of a
  // value here, since the function returned earlier without a pending join.
  const std::string name = *std::exchange(o.pending_join, std::nullopt);
  o.waiting = false;
  if (state == JoinState::Admitted) {
    o.arrive = true;
    c.kind = PortalKind::Guest;
    c.say(JOINED, std::nullopt, PortalStep::Farewell);
    return;
  }
  const auto refusal = std::exchange(o.refusal, std::nullopt);
  end_session(o);
  o.arrive = false;
  // A join by code is kept under an empty name, so it gets the session's own reason as text. A
  // named room gets one of the counter's lines, which takes the name.
  if (timed_out && name.empty())
    c.set_text(config::tr(SERVER_SILENT), PortalStep::Greeting);
  else if (refusal && name.empty())
    c.set_text(shown_reason(*refusal), PortalStep::Greeting);
  else if (o.join_full)
    c.say(ROOM_FULL, name, PortalStep::Greeting);
  else
    c.say(JOIN_FAILED, name, PortalStep::Greeting);
  o.join_full = false;
}

// Called once a join has started, so a failed start leaves nothing to wait for. The old answer is
// wiped, or feed_answers would take it for this join's.
void await_join(PortalDesk& p, Online& o, std::string name) {
  o.pending_join = std::move(name);
  o.waiting = true;
  o.join_state = JoinState::None;
  o.join_full = false;
  p.waited = 0.0F;
}

void carry_out(PortalDesk& p, FieldTalk& t, Field& f, Online* o, const PortalAction& a, std::ostream& err) {
  PortalCounter& c = p.counter;
  using Kind = PortalAction::Kind;
  switch (a.kind) {
    case Kind::SearchLan:
      // The flag stays up until update_portal_counter finds the session without a search. If none
      // could start, that is on the next frame.
      if (p.searching) return;  // the search under way answers
      save_now(t, f);
      p.searching = true;
      if (o != nullptr) search_rooms(*o, false);
      return;
    case Kind::JoinLan: {
      // The index refers to the desk's own list, the one the counter's lines were made from, not
      // to the session's rooms, which may differ in order.
      const net::Room* room = a.room < p.rooms.size() ? &p.rooms[a.room] : nullptr;
      const std::string name = room != nullptr ? room->name : std::string();
      if (room == nullptr || room->addr.empty()) {
        failed(err, core::Error::format("salon perdu"));
        c.say(JOIN_FAILED, name, PortalStep::Greeting);
        return;
      }
      // A missing session becomes the same error as a missing network, so one failure path serves
      // both. Success therefore proves `o` is not null for the call to await_join.
      auto done = o != nullptr ? join_lan(*o, f, room->addr, room->port) : std::unexpected(no_network());
      if (!done) {
        failed(err, done.error());
        c.say(JOIN_FAILED, name, PortalStep::Greeting);
        return;
      }
      await_join(p, *o, name);
      return;
    }
    case Kind::HostLan: {
      save_now(t, f);
      auto done = o != nullptr ? start_lan_host(*o, f) : std::unexpected(no_network());
      if (!done) {
        failed(err, done.error());
        c.say(HOST_FAILED, std::nullopt, PortalStep::Greeting);
        return;
      }
      c.kind = PortalKind::Host;
      c.players = 0;
      c.say(HOSTED_FIRST, std::nullopt, PortalStep::Farewell);
      c.append(HOSTED_SECOND);
      c.append(HOSTED_THIRD);
      return;
    }
    case Kind::HostOnline:
      save_now(t, f);
      // Nothing is said yet: feed_answers brings the code or the reason while the counter stands
      // at WaitRelay, and its time limit counts from here.
      p.waited = 0.0F;
      if (o != nullptr) start_online_host(*o, f);
      return;
    case Kind::JoinOnline: {
      auto done = o != nullptr ? join_online(*o, f, a.code) : std::unexpected(no_network());
      if (!done) {
        failed(err, done.error());
        c.set_text(done.error().message(), PortalStep::Greeting);
        return;
      }
      await_join(p, *o, std::string());
      return;
    }
    case Kind::CloseRoom:
      if (o != nullptr) end_session(*o);
      return;
    case Kind::LeaveRoom:
      if (o == nullptr) return;
      end_session(*o);
      // An arrival still due from the join is cancelled, or it would be acted on after the room
      // was left.
      o->arrive = false;
      o->pending_world.reset();
      // A guest visiting its host travels home.
      if (f.home_world) o->go_home = true;
      return;
  }
}

}  // namespace

void open_portal_counter(FieldTalk& t, Field& f, const Assets& assets, const Online* online) {
  const Saved& s = f.saved();
  const PortalKind kind = kind_of(online);
  const auto players = online != nullptr ? static_cast<unsigned>(online->remotes.size()) : 0U;
  PortalCounter counter(load_portal_texts(assets), s.hero_name, s.look.face < 10, kind, players, t.talk.auto_talk);
  // The Host role implies a session, so the pointer needs no test of its own.
  if (kind == PortalKind::Host && online->room_code) counter.world_code_line(*online->room_code);
  t.desk.portal = PortalDesk{std::move(counter), {}, false, 0.0F};
  f.saved().online_unlocked = true;
}

void update_portal_counter(FieldTalk& t, Field& f, Online* online, const input::Input& in, float dt,
                           std::ostream& err) {
  // A NaN added to `waited` would stay there and no time limit would ever be reached; a negative
  // step would push the limit back.
  if (!std::isfinite(dt) || dt < 0.0F) dt = 0.0F;
  PortalDesk& p = *t.desk.portal;
  if (online != nullptr) feed_answers(p, *online, dt);
  // The search is over once the session holds no search any more.
  if (p.searching && (online == nullptr || !online->search)) {
    p.searching = false;
    p.rooms = online != nullptr ? listed_rooms(online->rooms) : std::vector<net::Room>{};
    p.counter.set_rooms(room_lines(p.rooms));
  }
  auto [open, action] = p.counter.update(in, dt);
  // Must come before the desk is reset below: `p` refers into it, and the counter may close in the
  // same frame as it returns an action.
  if (action) carry_out(p, t, f, online, *action, err);
  if (!open) {
    t.desk.portal.reset();
    t.desk.portal_closed = true;
  }
}

}  // namespace lumo::field
