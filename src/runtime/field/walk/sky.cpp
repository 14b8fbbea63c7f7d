/*
 * Moves the express and its two cars and decides what an answered question starts. answer switches
 * the flight to descending or climbing and resets its frame count; Flight::step then advances that
 * state, and the cars follow wherever the engine went. Cruising moves with dt directly, while
 * descent and climb advance in whole 1/30 s frames. Ending a descent is left to the caller, which
 * watches count.
 */
#include "runtime/field/walk/sky.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "runtime/field/walk/camera.hpp"
#include "runtime/field/walk/free_exploration.hpp"

namespace lumo::field::sky {
namespace {

constexpr float TAU = 2.0F * std::numbers::pi_v<float>;
// A full cycle takes 65536 / 364, about 180 sixtieths or three seconds.
constexpr float BOB_STEP = 364.0F;  // per 1/60 s
constexpr float BOB_CYCLE = 65536.0F;
constexpr float BOB_HEIGHT = 0.0625F;
constexpr std::int32_t MAX_LANDINGS = 255;
constexpr std::uint16_t MAX_QUEST_COUNT = 10;
// At most this many whole 1/30 s are counted in one step.
constexpr std::uint32_t MAX_FRAMES = 120;

glm::vec3 along(float heading) { return {std::sin(heading), 0.0F, std::cos(heading)}; }

// Brings an angle into [0, TAU). A tiny negative angle plus TAU can round to TAU itself, hence the
// upper check.
float keep_turn(float a) {
  float r = std::fmod(a, TAU);
  if (r < 0.0F) r += TAU;
  return r >= TAU || !std::isfinite(r) ? 0.0F : r;
}

}  // namespace

Flight Flight::make(glm::vec3 p, float yaw) {
  Flight f;
  f.pos = {p.x, CRUISE_HEIGHT, p.z};
  f.heading = yaw;
  // HITCH is about 0.9, so the cars start about 1.8 and 3.6 behind, the spacing that step keeps on
  // a straight course.
  f.cars[0] = {f.pos - 2.0F * HITCH * along(yaw), yaw};
  f.cars[1] = {f.pos - 4.0F * HITCH * along(yaw), yaw};
  return f;
}

void Flight::step(bool steer, float target, float dt) {
  dt = clean_dt(dt);
  const float d = 30.0F * dt;
  frame_part += d;
  const auto whole = static_cast<std::uint32_t>(std::min(std::floor(frame_part), static_cast<float>(MAX_FRAMES)));
  // At 60 frames a second d is 0.5, so every second step counts one whole frame. At the cap the
  // remainder is dropped, so no backlog carries over.
  frame_part = whole >= MAX_FRAMES ? 0.0F : frame_part - static_cast<float>(whole);
  climb_began = false;

  if (state == State::Cruising && !question) {
    if (steer && std::isfinite(target)) {
      const float gap = wrap_angle(target - heading);
      const float most = TURN_RATE * d;
      // The last part of a turn lands exactly on the target, so the heading does not swing around
      // it.
      heading = std::fabs(gap) <= most ? keep_turn(target) : keep_turn(heading + std::copysign(most, gap));
    }
    pos += along(heading) * CRUISE_SPEED * 60.0F * dt;
    pos.y = CRUISE_HEIGHT;
    glm::vec3 shift{0.0F};
    if (pos.z >= HALF_Z) shift.z = -2.0F * HALF_Z;
    if (pos.z < -HALF_Z) shift.z = 2.0F * HALF_Z;
    if (pos.x >= HALF_X) shift.x = -2.0F * HALF_X;
    if (pos.x < -HALF_X) shift.x = 2.0F * HALF_X;
    pos += shift;
    // The cars shift with the engine: at z = 112.5 it goes to -111.5, and cars left behind would
    // be pulled across the whole map.
    for (Body& car : cars) car.place += shift;
  } else if (state == State::Descending) {
    for (std::uint32_t k = 0; k < whole; ++k) {
      pos.y -= DESCENT;
      ++count;
    }
  } else if (state == State::Climbing) {
    for (std::uint32_t k = 0; k < whole; ++k) {
      ++count;
      climb_began = climb_began || count == 1;
      const auto c = static_cast<float>(count);
      // The rise grows with the square of the count: 0.005, then 0.02, then 0.045.
      pos.y += c * c * CLIMB;
    }
  }

  Body ahead{pos, heading};
  for (Body& car : cars) {
    // Each car is pulled by a point HITCH behind the body ahead and is set HITCH behind that
    // point, facing it. The loop must run front to back, since the second car follows the first
    // one's new place.
    const glm::vec3 hitch = ahead.place - HITCH * along(ahead.heading);
    const glm::vec3 to = hitch - car.place;
    const float len = glm::length(to);
    if (len > 0.0F && std::isfinite(len)) {
      car.place = hitch - to / len * HITCH;
      car.heading = std::atan2(to.x, to.z);
    } else {
      car.place.y = hitch.y;
      car.heading = ahead.heading;
    }
    ahead = car;
  }
  bob_phase = std::fmod(bob_phase + BOB_STEP * 60.0F * dt, BOB_CYCLE);
  bob = BOB_HEIGHT * std::cos(TAU * bob_phase / BOB_CYCLE);
}

// Expects the question already taken out of the flight: an undecided one is put back here, and one
// not put back is closed.
Outcome answer(Flight& flight, Question q, bool up, bool down, bool confirm, bool cancel, bool landing) {
  // Up or Down moves between the two answers: once a frame, even with both.
  if (up || down) q.cursor ^= 1U;
  if (!confirm && !cancel) {
    flight.question = q;
    return Outcome::None;
  }
  const bool yes = confirm && q.cursor == 0;
  const auto ask = [&](std::int32_t text) { flight.question = Question{0, text}; };
  if (!yes) {
    // Refusing to descend leads to the climb question; refusing any other simply closes it.
    if (q.text == ASK_DESCEND) ask(ASK_CLIMB);
    return Outcome::None;
  }
  switch (q.text) {
    case ASK_CARRIAGE: return Outcome::Carriage;
    case ASK_DESCEND:
      if (!landing) {
        ask(ASK_NO_LANDING);
        return Outcome::None;
      }
      flight.state = State::Descending;
      flight.count = 0;
      flight.frame_part = 0.0F;
      return Outcome::Descend;
    case ASK_CLIMB:
    case ASK_NO_LANDING:
      flight.state = State::Climbing;
      flight.count = 0;
      flight.frame_part = 0.0F;
      return Outcome::Climb;
    default: return Outcome::None;
  }
}

void climb_scene_started(Flight& flight, bool started) {
  if (started) return;
  flight.state = State::Cruising;
  flight.count = 0;
}

void count_landing(std::int32_t& landings, std::span<scene::QuestEntry> quest_log) {
  // A negative count restarts at 1, and one at or above 255 becomes 255.
  landings = landings < MAX_LANDINGS ? std::max(landings, 0) + 1 : MAX_LANDINGS;
  for (scene::QuestEntry& q : quest_log) {
    if (q.quest != LANDING_QUEST) continue;
    if (q.counters[0] < MAX_QUEST_COUNT) ++q.counters[0];
    break;
  }
}

}  // namespace lumo::field::sky
