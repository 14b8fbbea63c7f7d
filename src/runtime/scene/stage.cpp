/*
 * Advances a running scene one step at a time and answers the field's questions about it.
 * Actor::step takes an actor through its animation queue, its fade or frame count, its front turn,
 * its scale and radius changes and its front move, in that order, so a later stage can overwrite
 * an earlier one. The message window, the brightness, the lighting and the end save each keep
 * their own small step, independent of the actors. The Stage queries look through the cast in
 * order of actor number.
 */
#include "runtime/scene/stage.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include <fmt/format.h>

#include "runtime/scene/puppet.hpp"

namespace lumo::scene {

namespace {

constexpr float STEP_SECONDS = 1.0F / 30.0F;
// Frames of an animation without a motion.
constexpr double NO_MOTION_FRAMES = 30.0;

// The angle reached from `from` toward `to`: the shorter way, or always
// increasing or decreasing.
float towards(float from, float to, std::optional<bool> decreasing) {
  if (!decreasing) return shortest(from, to);
  constexpr float TAU = 2.0F * std::numbers::pi_v<float>;
  // The turn within one revolution; a rounding gap short of a full turn is no turn.
  const auto arc = [](float d) {
    d = std::fmod(d, TAU);
    if (d < 0.0F) d += TAU;
    return TAU - d < 0.001F ? 0.0F : d;
  };
  // The goal is left outside the usual range so that a plain interpolation turns the asked way.
  // From 3.0 to -3.0 increasing, arc(-6.0) is about 0.283 and the goal 3.283.
  return *decreasing ? from - arc(from - to) : from + arc(to - from);
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "é", two bytes long,
// counts as one letter.
std::size_t code_points(const std::string& s) {
  return static_cast<std::size_t>(
      std::ranges::count_if(s, [](char c) { return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U; }));
}

std::string optional_text(const std::optional<std::int32_t>& v) {
  return v ? fmt::format("Some({})", *v) : std::string("None");
}

}  // namespace

void Actor::warn_full() {
  if (warned) return;
  warned = true;
  std::fprintf(stderr, "scène : file d'attente d'un personnage pleine (%zu), les suivants sont ignorés\n",
               ACTOR_QUEUE_MAX);
}

std::string Actor::who() const {
  if (puppet) return puppet->name;
  switch (body.kind) {
    case BodyKind::Hero: return "héros";
    case BodyKind::Mate: return fmt::format("compagnon {}", body.index);
    case BodyKind::Npc: return fmt::format("PNJ {}", body.index);
    default: return "?";
  }
}

const lumo::event::MotionMap* Actor::table(std::string_view name) const {
  if (puppet) return puppet->motions.get();
  // Without a hero's table the companion's own is returned even when it lacks the name. set_anim
  // then rejects the name instead of taking it as it does when there is no table at all.
  if (body.kind == BodyKind::Mate && own_motions && (own_motions->contains(name) || !motions)) return own_motions.get();
  if (body.kind == BodyKind::Hero || body.kind == BodyKind::Mate) return motions.get();
  return nullptr;
}

std::optional<lumo::event::Motion> Actor::motion() const {
  if (anim.empty()) return std::nullopt;
  if (puppet) return puppet->motion(anim);
  // A companion with a table of its own falls back on its own stand motion.
  if (body.kind == BodyKind::Mate && own_motions) {
    static const lumo::event::MotionMap none;
    return lumo::event::mate_motion(motions ? *motions : none, own_motions.get(), anim);
  }
  const lumo::event::MotionMap* t = table(anim);
  return t ? lumo::event::find_motion(*t, anim) : std::nullopt;
}

double Actor::anim_frames() const {
  const auto m = motion();
  return m ? static_cast<double>(m->duration()) : NO_MOTION_FRAMES;
}

// `frame` counts upward even for a reversed motion; only this function mirrors it. With a length
// of 30 and 40 frames elapsed, a reversed loop is at 20 and a reversed play-once motion rests at
// 0. A forward loop is returned without wrapping.
float Actor::at(double elapsed) const {
  if (!std::isfinite(elapsed)) elapsed = 0.0;
  if (!reverse) return static_cast<float>(elapsed);
  const double len = anim_frames();
  if (once) return static_cast<float>(len - std::min(elapsed, len));
  if (len <= 0.0) return 0.0F;
  return static_cast<float>(len - std::fmod(elapsed, len));
}

void Actor::set_anim(const std::string& name, std::uint32_t flags) {
  if (name.empty()) return;
  // A table without that motion leaves the animation as it is; a play-once
  // request counts as ended, so that nothing waits for it forever. Without
  // a table any name is taken, as a motion that cannot fade.
  // LUMO_DEBUG_ANIM: the testers' trace of every animation set or not found.
  const bool trace = std::getenv("LUMO_DEBUG_ANIM") != nullptr;
  bool own = false;
  if (const lumo::event::MotionMap* t = table(name)) {
    const auto it = t->find(name);
    if (it == t->end()) {
      if ((flags & ANIM_ONCE) != 0) stopped = true;
      if (trace) fmt::print(stderr, "animation {} : « {} » introuvable, « {} » continue\n", who(), name, anim);
      return;
    }
    own = it->second.own;
  }
  const bool rev = (flags & ANIM_REVERSE) != 0;
  // The same name in the same direction keeps playing from where it is. `once` and `stopped` also
  // stay as they were, so such a request does not turn a loop into a play-once motion.
  if ((flags & ANIM_RESTART) == 0 && name == anim && rev == reverse) return;
  const std::string old = anim;
  const double old_frame = frame;
  // A whole animation may fade from the one playing; a second fade while one
  // runs cuts it instead.
  if (own && (flags & ANIM_FADE) != 0) {
    // at(frame) depends on the old anim, once and reverse, so the fade has to be captured before
    // they are overwritten below.
    if (blend)
      blend.reset();
    else if (!anim.empty())
      blend = Blend{anim, at(frame), !once, BLEND_MS};
  }
  if (trace) {
    fmt::print(stderr, "animation {} : {} ({:.1f}) -> {} (drapeaux {:#x}, fondu {})\n", who(), old, old_frame, name,
               flags, blend.has_value());
  }
  anim = name;
  frame = 0.0;
  once = (flags & ANIM_ONCE) != 0;
  reverse = rev;
  stopped = false;
  // A fade still running from the very animation that now starts would blend it with itself.
  if (own && blend && blend->anim == name) blend.reset();
}

// `once` and `stopped` keep their values; animating() tests for an empty name for that reason.
void Actor::stop_anim() {
  anim.clear();
  frame = 0.0;
  blend.reset();
}

// Interpolates between the weights of the previous and the current step. A fade in its first step
// has no previous weight and starts from 1: with 167 of 200 ms remaining the weight is 0.835, and
// alpha 0.5 shows about 0.918.
std::optional<float> Actor::blend_weight(float alpha) const {
  if (!blend) return std::nullopt;
  const float k = std::isfinite(alpha) ? std::clamp(alpha, 0.0F, 1.0F) : 1.0F;
  const float now = blend->remaining / BLEND_MS;
  const float before = prev_blend.value_or(1.0F);
  return before + (now - before) * k;
}

std::optional<lumo::event::Fade> Actor::fade(float weight) const {
  if (!blend) return std::nullopt;
  return lumo::event::Fade{blend->anim, blend->at, blend->looping, weight};
}

void Actor::step(const SceneMap* map) {
  // The animation queue.
  while (!anims.empty()) {
    AnimCmd& c = anims.front();
    if (c.kind == AnimCmd::Kind::Set || c.kind == AnimCmd::Kind::After) {
      // A started command stays at the front until the next step, so busy() still sees it during
      // the step that applied it. The commands behind it get their turn only after that.
      if (c.started) {
        anims.pop_front();
        continue;
      }
      if (c.kind == AnimCmd::Kind::Set || stopped) {
        set_anim(c.name, c.flags);
        c.started = true;
      }
      break;
    }
    if (c.kind == AnimCmd::Kind::WaitEnd) {
      if (!stopped) break;
      anims.pop_front();
      continue;
    }
    if (c.kind == AnimCmd::Kind::Wait) {
      // With a wait of 2 the first two steps count and the third removes the command and goes
      // straight on to the next one. `waited` belongs to the actor, so it must return to 0 for the
      // next wait.
      if (waited >= c.wait) {
        waited = 0;
        anims.pop_front();
        continue;
      }
      ++waited;
      break;
    }
    stop_anim();  // Stop
    anims.pop_front();
  }
  // While a fade runs the new animation holds its first frame. A motion
  // advances at its speed and a play-once motion holds on its last frame.
  // Without a motion an animation counts one frame a step over 30 frames.
  if (blend) {
    // 200 ms at 33 a step leaves 2 ms after six steps; the seventh drops the fade. The frame count
    // is untouched in that step too and moves from the eighth on.
    if (blend->remaining < STEP_MS)
      blend.reset();
    else
      blend->remaining -= STEP_MS;
  } else if (!anim.empty()) {
    const auto m = motion();
    const float speed = m && std::isfinite(m->speed) ? m->speed : 1.0F;
    frame += m ? static_cast<double>(speed * lumo::event::TICKS_PER_STEP) : 1.0;
    const double len = anim_frames();
    if (once && frame >= len) {
      // Only play-once motions reach this, so a loop does not release an After or WaitEnd command
      // queued behind it.
      frame = len;
      stopped = true;
    }
  }
  // The front turn.
  while (!turns.empty()) {
    Turn& t = turns.front();
    // The start is taken when the turn reaches the front, not when it was queued, so it follows on
    // from the turn before. Turns of no length are applied at once and the next one begins in the
    // same step.
    if (!t.from) t.from = rot;
    const glm::vec3 goal(towards(t.from->x, t.to.x, t.decreasing), towards(t.from->y, t.to.y, t.decreasing),
                         towards(t.from->z, t.to.z, t.decreasing));
    if (t.frames <= 0.0F) {
      rot = goal;
      turns.pop_front();
      continue;
    }
    t.done += 1.0F;
    const float k = std::min(t.done / t.frames, 1.0F);
    rot = *t.from + (goal - *t.from) * k;
    if (k >= 1.0F) {
      rot = goal;
      turns.pop_front();
    }
    break;
  }
  // Scale change.
  if (scale_move) {
    const auto [v, end] = scale_move->step();
    scale = v;
    if (end) scale_move.reset();
  }
  // Radius change.
  if (radius_move) {
    RadiusMove& r = *radius_move;
    // The first step only works out the increment. From 1 to 3 over 4 frames the radius reads 1,
    // 1.5, 2, 2.5 and then the exact target. Testing the count first also keeps a frame count of 0
    // or less away from the division.
    if (r.count >= r.frames) {
      radius = r.target;
      radius_move.reset();
    } else {
      if (r.count <= 0)
        r.step = (r.target - radius) / static_cast<float>(r.frames);
      else
        radius += r.step;
      ++r.count;
    }
  }
  // The front move.
  if (!moves.empty() && moves.front().path) {
    Path& p = *moves.front().path;
    const std::size_t n = p.points.size();
    if (n < 2) {
      if (n == 1) pos = p.points[0];
      moves.pop_front();
    } else {
      p.t += p.speed;
      // Maps the fraction done onto the n - 1 segments: with 4 points and t = 0.5, k is 1.5,
      // halfway between points 1 and 2. The index stops at n - 2, so that t = 1 lands on the last
      // point with f = 1.
      const float k = std::min(p.t, 1.0F) * static_cast<float>(n - 1);
      const std::size_t i = std::min(static_cast<std::size_t>(std::max(k, 0.0F)), n - 2);
      const float f = k - static_cast<float>(i);
      const auto at = [&](std::ptrdiff_t j) {
        return p.points[static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(j, 0, static_cast<std::ptrdiff_t>(n) - 1))];
      };
      const auto si = static_cast<std::ptrdiff_t>(i);
      const glm::vec3 p0 = at(si - 1), p1 = at(si), p2 = at(si + 1), p3 = at(si + 2);
      // A Catmull-Rom spline: it passes through p1 at f = 0 and p2 at f = 1. At either end of the
      // path the missing neighbour is the end point itself, through the clamp in `at`.
      const glm::vec3 next = 0.5F * (2.0F * p1 + (-p0 + p2) * f + (2.0F * p0 - 5.0F * p1 + 4.0F * p2 - p3) * f * f +
                                     (-p0 + 3.0F * p1 - 3.0F * p2 + p3) * f * f * f);
      const glm::vec3 d = next - pos;
      // Faces the way of travel, overriding the yaw a turn set earlier in this step. Without the
      // threshold an actor that stays in place would snap to yaw 0.
      if (std::fabs(d.x) + std::fabs(d.z) > 0.00001F) rot.y = std::atan2(d.x, d.z);
      pos = next;
      if (p.t >= 1.0F) moves.pop_front();
    }
  } else if (!moves.empty()) {
    Move& m = moves.front();
    if (!m.from) m.from = pos;
    m.done += 1.0F;
    const float k = std::min(m.done / std::max(m.frames, 1.0F), 1.0F);
    pos = *m.from + (m.to - *m.from) * k;
    if (m.ground && map) {
      // The search starts 10 units above the higher of the current and starting heights, so ground
      // further overhead is not picked. Where none is found the interpolated height stays.
      if (const auto h = map->ground(pos.x, pos.z, std::max(pos.y, m.from->y) + 10.0F)) pos.y = *h;
    }
    if (k >= 1.0F) {
      if (!m.ground) pos = m.to;
      // `m` refers to the front entry, so the follow-up name must be moved out before pop_front
      // destroys it.
      const std::optional<std::string> then = std::move(m.then);
      moves.pop_front();
      if (then) set_anim(*then, 0);
    }
  }
}

bool Actor::busy() const {
  if (!moves.empty() || !turns.empty()) return true;
  if (anims.empty()) return false;
  if (once) return true;
  // After and WaitEnd commands behind a looping animation have no end to wait for; counting them
  // would keep the actor busy indefinitely.
  return !std::ranges::all_of(anims, [](const AnimCmd& c) {
    return (c.kind == AnimCmd::Kind::After && !c.started) || c.kind == AnimCmd::Kind::WaitEnd;
  });
}

bool Actor::animating() const {
  for (const AnimCmd& c : anims) {
    if ((c.kind == AnimCmd::Kind::Set || c.kind == AnimCmd::Kind::After) && !c.started && (c.flags & ANIM_ONCE) != 0)
      return true;
  }
  return once && !stopped && !anim.empty();
}

Message Message::open(std::vector<std::string> pages) {
  Message m;
  m.pages = std::move(pages);
  // advance() uses pages.size() - 1, which would wrap around for an empty list.
  if (m.pages.empty()) m.pages.emplace_back();
  return m;
}

void Message::advance(bool confirm, bool nav, std::int32_t& answer) {
  time += STEP_SECONDS;
  // A plain shake holds the window still against Confirm; an endless one does not.
  if (shake && !shake->endless) confirm = false;
  if (shake) {
    // A plain shake of 10 runs 8, 6, 4, 2 and is gone on the fifth step, with Confirm ignored in
    // all five. An endless one goes from 2 back to 30 and repeats every 15 steps.
    if (shake->left > 2)
      shake->left -= 2;
    else if (shake->endless)
      shake->left = shake->left + 30 - 2;
    else
      shake.reset();
  }
  const std::string& current = pages[std::min(page, pages.size() - 1)];
  shown = std::min(shown + 2.0F, static_cast<float>(code_points(current)));
  if (cursor) {
    // The cursor moves before Confirm is read, so when both arrive in one step the answer is the
    // newly selected entry.
    if (nav) cursor = 1 - *cursor;
    if (confirm) {
      answer = *cursor;
      // The reply pages live inside `choice` and must be copied before it is reset. With the
      // choice gone, the last reply page closes the window instead of asking again.
      std::vector<std::string> next = *cursor == 0 ? choice->first : choice->second;
      choice.reset();
      cursor.reset();
      page = 0;
      shown = 0.0F;
      if (next.empty()) {
        pages = {std::string()};
        closed = true;
      } else {
        pages = std::move(next);
      }
    }
  } else if (!caption && !closed && confirm) {
    // The first Confirm completes the text still being written; it takes another one to turn the
    // page, ask the question or close.
    if (shown < static_cast<float>(code_points(current))) {
      shown = static_cast<float>(code_points(current));
    } else if (page + 1 < pages.size()) {
      ++page;
      shown = 0.0F;
    } else if (choice) {
      // The Confirm after the question's last page shows its Yes/No, on yes.
      cursor = 0;
    } else {
      closed = true;
    }
  }
  if (caption && time > 2.0F + *caption / 30.0F) closed = true;
}

float Message::alpha() const {
  if (!caption) return 1.0F;
  const float h = *caption / 30.0F;
  // With a caption of 60 frames the window lasts 4 seconds: at 0.5 s alpha is 0.5, from 1 to 3 s
  // it is 1, and at 3.5 s it is 0.5 again.
  return std::clamp(std::min({time, 1.0F, std::max(2.0F + h - time, 0.0F)}), 0.0F, 1.0F);
}

void Brightness::set(float to, float frames) {
  // Written as a negation so that a NaN length also applies the level at once. `locked` is not
  // tested here; a caller that respects the lock has to check it first.
  if (!(frames > 0.0F)) {
    level = to;
    fade.reset();
    return;
  }
  fade = Fade{level, to, frames, 0.0F};
}

void Brightness::step() {
  if (!fade) return;
  fade->done += 1.0F;
  const float k = std::min(fade->done / fade->frames, 1.0F);
  level = fade->from + (fade->to - fade->from) * k;
  if (k >= 1.0F) fade.reset();
}

std::uint32_t SceneLight::index(std::uint32_t clock_phase) const {
  return special != 0 ? special : phase.value_or(clock_phase);
}

std::pair<std::uint32_t, float> SceneLight::shown(std::uint32_t clock_phase) const {
  return frozen ? *frozen : std::pair{index(clock_phase), mult};
}

void SceneLight::step() {
  if (mult == mult_to) return;
  const float next = mult + mult_step;
  // Lands exactly on the target once the step reaches or passes it, rising or falling: from 1.0 to
  // 0.5 by -0.2 gives 0.8, 0.6, 0.5. A step pointing away from the target lands on it immediately.
  mult = (mult_step >= 0.0F) == (next >= mult_to) ? mult_to : next;
}

std::optional<std::int32_t> EndSave::step() {
  switch (state) {
    case State::Idle: return std::nullopt;
    case State::Ready: state = State::Requested; return 1;
    // Polling does not leave this state; `state` has to be set to Written from outside.
    case State::Requested: return 1;
    case State::Written:
      // The script still reads 1 on two polls after the write and gets its first 0 on the third.
      if (written < 2) {
        ++written;
        return 1;
      }
      state = State::Done;
      return 0;
    case State::Done: return 0;
  }
  return 0;
}

bool Stage::hides_party() const {
  if ((mask & 0x04) == 0) return false;
  return std::ranges::none_of(actors, [](const auto& a) { return a.second.body.kind == BodyKind::Hero; });
}

std::pair<bool, std::optional<bool>> Stage::party_gear(std::int64_t k) const {
  if (k < 0 || k >= 4) return {false, std::nullopt};
  return {gear_hidden[static_cast<std::size_t>(k)], weapon_in_hand[static_cast<std::size_t>(k)]};
}

std::optional<std::pair<std::uint8_t, glm::vec3>> Stage::party_tint(std::optional<std::int32_t> mate) const {
  for (const auto& [n, a] : actors) {
    const bool plays = mate ? a.body.kind == BodyKind::Mate && a.body.index == *mate : a.body.kind == BodyKind::Hero;
    // The first matching actor decides, even when it has no tint.
    if (plays) return a.tint;
  }
  return std::nullopt;
}

SceneBalloon SceneBalloon::make(std::int32_t sort, glm::vec3 anchor, const Camera& camera, float roll,
                                glm::vec2 offset) {
  // The sort is the icon number unless remapped below: 5 becomes 3, 14 becomes 12, and a negative
  // sort becomes 0. Sorts 12 to 16 are shifted 6 pixels to the left, the others 12.
  std::uint32_t icon = sort > 0 ? static_cast<std::uint32_t>(sort) : 0;
  float shift = -12.0F;
  switch (sort) {
    case 2: icon = 2; break;
    case 5: icon = 3; break;
    case 6: icon = 4; break;
    case 14:
      icon = 12;
      shift = -6.0F;
      break;
    case 15:
      icon = 13;
      shift = -6.0F;
      break;
    case 16:
      icon = 14;
      shift = -6.0F;
      break;
    case 12:
    case 13: shift = -6.0F; break;
    default: break;
  }
  return {camera.eye, camera.target, camera.fov, roll, icon, offset + glm::vec2(shift, -76.0F), anchor};
}

bool Stage::hides_npc(std::int32_t index, std::int32_t placement) const {
  for (const auto& [n, a] : actors) {
    // An actor playing the character overrides both the mask and the hidden list, so a scene can
    // hide all map characters and still show the ones it casts.
    if (a.body.kind == BodyKind::Npc && a.body.index == index) return !a.visible;
  }
  return (mask & 0x20) != 0 || std::ranges::find(hidden, placement) != hidden.end();
}

std::vector<std::pair<glm::vec3, float>> Stage::shadow_spots() const {
  std::vector<std::pair<glm::vec3, float>> out;
  for (const auto& [n, a] : actors) {
    if (!a.visible || !a.placed || !a.shadow || a.attached) continue;
    if (a.body.kind != BodyKind::Model && a.body.kind != BodyKind::Sprite) continue;
    out.emplace_back(a.pos, a.radius);
  }
  return out;
}

float Stage::npc_time(float now) {
  if (!npcs_held) return now;
  // The outer optional says that a hold is on, the inner one holds its time. The first call after
  // the hold fixes that time: if it comes at 12.5, later calls return 12.5 until the hold is
  // lifted.
  if (!*npcs_held) *npcs_held = now;
  return **npcs_held;
}

std::vector<glm::vec3> Stage::people() const {
  std::vector<glm::vec3> out;
  for (const auto& [n, a] : actors) {
    if (!a.visible || a.body.kind == BodyKind::Sprite || a.body.kind == BodyKind::Marker) continue;
    out.push_back(a.pos);
  }
  return out;
}

std::string Outcome::debug() const {
  const std::string m = map ? fmt::format("Some(({}, [{}, {}, {}], {}, {}))", map->map, map->position.x,
                                          map->position.y, map->position.z, map->facing, optional_text(map->scene))
                            : std::string("None");
  const std::string r = realm_return ? fmt::format("Some({})", *realm_return) : std::string("None");
  return fmt::format("Outcome {{ chain: {}, map: {}, realm_return: {}, realm_talk: {} }}", optional_text(chain), m, r,
                     realm_talk);
}

// An alias wins even when an actor numbered n exists, and it is not followed further: with 5 to 7
// and 7 to 9, id(5) is 7.
std::int32_t Stage::id(std::int32_t n) const {
  const auto it = alias.find(n);
  return it == alias.end() ? n : it->second;
}

Actor* Stage::actor(std::int32_t n) {
  const auto it = actors.find(id(n));
  return it == actors.end() ? nullptr : &it->second;
}

const Actor* Stage::actor(std::int32_t n) const {
  const auto it = actors.find(id(n));
  return it == actors.end() ? nullptr : &it->second;
}

}  // namespace lumo::scene
