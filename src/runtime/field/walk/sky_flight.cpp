/*
 * Runs one frame of the express: questions first, then steering, the movement step, and last the
 * map changes that a finished descent or a starting climb brings. The order matters, because a
 * question opened or answered in this frame must already hold or release the engine when step
 * runs. The small functions above sky_frame turn stick, tap and touch into headings or questions
 * without touching the field. The flight owns the position, and sky_frame copies it to the hero's
 * place and the save after each step.
 */
#include "runtime/field/walk/sky_flight.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "runtime/battle/data/data.hpp"
#include "runtime/field/game/field.hpp"
#include "runtime/field/game/map_list.hpp"
#include "runtime/field/walk/camera.hpp"
#include "runtime/field/walk/field_frame.hpp"
#include "runtime/field/walk/movement.hpp"
#include "runtime/map/message.hpp"

namespace lumo::field {
namespace {

// The eight stick directions, in 1/4096 rad added to the camera's yaw.
constexpr float UP = 12868, DOWN = 0, LEFT = 19302, RIGHT = 6434;
// Each diagonal lies halfway between its neighbours: UP_RIGHT is (12868 + 6434) / 2 = 9651, or
// 2.356 rad. DOWN_LEFT counts DOWN as a full turn, 25736.
constexpr float UP_LEFT = 16085, UP_RIGHT = 9651, DOWN_LEFT = 22519, DOWN_RIGHT = 3217;
constexpr std::int32_t CLIMB_STOP = 3;

std::optional<formats::Ground> ground_under(const Field& field, glm::vec3 at) {
  return ground_record(field.map(), at.x, at.z, at.y + GROUND_PROBE);
}

// The express lands or climbs: its counters, and quest 188's.
void count(Field& field) { sky::count_landing(field.progress().express_landings, field.progress().quest_log); }

}  // namespace

// Only which axes pass STICK matters, not how far. Straight down gives 0.0, a real direction, so
// callers must test whether there is a value, not whether it is zero.
std::optional<float> stick_heading(float x, float y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
  const bool up = y > STICK, down = y < -STICK, left = x<-STICK, right = x> STICK;
  float a = 0.0F;
  if (up && left)
    a = UP_LEFT;
  else if (up && right)
    a = UP_RIGHT;
  else if (down && left)
    a = DOWN_LEFT;
  else if (down && right)
    a = DOWN_RIGHT;
  else if (up)
    a = UP;
  else if (down)
    a = DOWN;
  else if (left)
    a = LEFT;
  else if (right)
    a = RIGHT;
  else
    return std::nullopt;
  return a / 4096.0F;
}

std::optional<glm::vec2> screen_point(const glm::mat4& view_proj, glm::vec3 at, glm::vec2 screen) {
  const glm::vec4 clip = view_proj * glm::vec4(at, 1.0F);
  // Written as a negation so that a NaN fails too; the same form guards the tests in the functions
  // below.
  if (!(clip.w > 0.0F)) return std::nullopt;
  // Maps -1..1 to pixels and flips y: on an 800 by 600 screen, 0.5 on both axes becomes (600,
  // 150).
  const glm::vec2 p{(clip.x / clip.w + 1.0F) * 0.5F * screen.x, (1.0F - clip.y / clip.w) * 0.5F * screen.y};
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
  return p;
}

std::optional<std::int32_t> tap_question(glm::vec2 tap, std::optional<glm::vec2> engine,
                                         std::optional<glm::vec2> ground, float screen_h) {
  const auto distance = [&](const std::optional<glm::vec2>& p) {
    // A missing point is infinitely far, so it can neither win nor pass the reach test.
    return p ? glm::length(tap - *p) : std::numeric_limits<float>::infinity();
  };
  const float to_engine = distance(engine), to_ground = distance(ground);
  if (!(std::min(to_engine, to_ground) <= TAP_REACH * screen_h)) return std::nullopt;
  // A tie goes to the carriage.
  return to_ground < to_engine ? sky::ASK_DESCEND : sky::ASK_CARRIAGE;
}

std::optional<float> touch_heading(glm::vec2 touch, glm::vec2 engine, glm::vec3 eye, glm::vec3 target) {
  const glm::vec2 d = touch - engine;
  if (!(glm::length(d) >= TOUCH_DEAD_ZONE)) return std::nullopt;
  glm::vec2 f{target.x - eye.x, target.z - eye.z};
  const float len = glm::length(f);
  if (!(len > 0.0F) || !std::isfinite(len)) return std::nullopt;
  f /= len;
  // Turns the screen offset into a ground direction relative to the camera's view. Here y is the
  // world's x part and x the world's z part, matching headings where 0 points along +z. With the
  // camera looking along -z, f is (0, -1), and a touch 50 pixels to the right gives y = 50, x = 0,
  // so a heading of pi / 2, along +x.
  const float y = -(d.x * f.y + d.y * f.x), x = d.x * f.x - d.y * f.y;
  if (!(std::hypot(x, y) > 0.0001F)) return std::nullopt;
  return std::atan2(y, x);
}

bool landing_below(const Field& field, glm::vec3 at) {
  const auto ground = ground_under(field, at);
  return ground && ground->landing() != 0;
}

void sky_frame(Field& field, Explore& explore, const FrameInput& in, float dt) {
  sky::Flight& f = *explore.flight;
  // The question is taken out before input is read, so the press that opens one cannot also answer
  // it, and the press that closes one cannot open another.
  const auto pending = std::exchange(f.question, std::nullopt);
  if (!pending && f.state == sky::State::Cruising) {
    if (in.confirm)
      f.question = sky::Question{0, sky::ASK_DESCEND};
    else if (in.cancel)
      f.question = sky::Question{0, sky::ASK_CARRIAGE};
  }
  if (pending) {
    const auto outcome = sky::answer(f, *pending, in.up, in.down, in.confirm, in.cancel, landing_below(field, f.pos));
    if (outcome == sky::Outcome::Carriage) {
      // Without a code for the carriage the question just closes and the flight goes on.
      if (auto code = map_code(field.assets(), EXPRESS_CARRIAGE))
        field.outbox().pending =
            map::Warp::to(std::move(*code), std::pair{CARRIAGE_ARRIVAL, CARRIAGE_YAW}, std::nullopt);
    }
  }
  // The screen: a tap asks about the engine or the ground below it, a held
  // touch steers towards itself.
  const bool screen = in.screen.x > 0.0F && in.screen.y > 0.0F;
  std::optional<glm::vec2> engine;
  const View view = field_view(explore.camera, field.map(), field.place().position, field.hero_height());
  if (screen) engine = screen_point(view_proj(view, 0.0F, 1.0F, in.screen.x, in.screen.y), f.pos, in.screen);
  if (screen && in.tap && !f.question && f.state == sky::State::Cruising) {
    const glm::vec3 hero = field.place().position;
    auto height = field.map().ground.height(hero.x, hero.z, sky::CRUISE_HEIGHT);
    // Water is tried only where no ground height is found; with neither, a tap can reach only the
    // engine.
    if (!height) height = field.map().water.height(hero.x, hero.z, sky::CRUISE_HEIGHT);
    std::optional<glm::vec2> ground;
    if (height)
      ground =
          screen_point(view_proj(view, 0.0F, 1.0F, in.screen.x, in.screen.y), {hero.x, *height, hero.z}, in.screen);
    if (const auto text = tap_question(*in.tap, engine, ground, in.screen.y)) f.question = sky::Question{0, *text};
  }
  // Counts in 1/30 s and falls to zero once the touch ends, so a short tap does not steer: it
  // takes more than 5, about a sixth of a second.
  f.touch_time = in.touch && std::isfinite(dt) && dt > 0.0F ? f.touch_time + 30.0F * dt : 0.0F;
  std::optional<float> target;
  if (screen && in.touch && engine && !f.question && f.touch_time > TOUCH_FRAMES)
    target = touch_heading(*in.touch, *engine, view.eye, view.target);
  // A pushed stick overrides the touch.
  if (const auto turn = stick_heading(in.movement.x, in.movement.y)) target = explore.camera.yaw + *turn;
  // Without a target the current heading is passed, but step ignores it when not steering.
  f.step(target.has_value(), target.value_or(f.heading), dt);
  field.saved().sky_place = {{f.pos.x, f.pos.y, f.pos.z}, f.heading};
  Place& place = field.place();
  place.position = f.pos;
  place.facing = f.heading;

  // A new question's text is read once, when it is asked.
  if (f.question && f.question->text != explore.sky_text.first) {
    // The number kept in sky_text spares reading the texts again while the same question stays
    // open. An unknown number leaves the text empty.
    const auto texts = battle::data::numbered_texts(field.assets(), EXPRESS_TEXTS);
    std::string text;
    if (const auto it = texts.find(static_cast<std::uint32_t>(f.question->text)); it != texts.end()) text = it->second;
    if (const auto at = text.find("<YESNO>"); at != std::string::npos) text.resize(at);
    explore.sky_text = {f.question->text, std::move(text)};
  }

  // Sixteen frames of about 0.1 bring the express from 10 to about 8.4.
  if (f.state == sky::State::Descending && f.count >= sky::DESCENT_FRAMES) {
    // Set before the lookups, so that a failed one leaves the express cruising; the next cruising
    // step puts it back at CRUISE_HEIGHT.
    f.state = sky::State::Cruising;
    f.count = 0;
    // The ground below names the map the express lands on; without one it cruises on.
    if (const auto ground = ground_under(field, f.pos)) {
      if (auto code = map_code(field.assets(), static_cast<std::int32_t>(ground->sky_region()))) {
        // The arrival sets the party down in the landing region below.
        field.sky_landing = f.pos;
        field.outbox().pending = map::Warp::to(std::move(*code), std::nullopt, std::nullopt);
        // A descent that finds no map to land on is not counted.
        count(field);
      }
    }
  }
  // step clears climb_began at its start and sets it only on frame 1, so the stop, the count and
  // the warp happen once per climb.
  if (f.state == sky::State::Climbing && f.climb_began) {
    field.progress().express_stop = CLIMB_STOP;
    count(field);
    // The climb's scene plays on this map, where the express is.
    field.outbox().pending = map::Warp::to(field.map().code, std::pair{f.pos, f.heading}, sky::CLIMB_SCENE);
    sky::climb_scene_started(f, true);
  }
}

std::optional<SkyQuestionView> sky_question_view(const Explore& explore) {
  if (!explore.flight || !explore.flight->question) return std::nullopt;
  const sky::Question& q = *explore.flight->question;
  // Until the text of this very question has been read, the view shows none instead of the
  // previous question's words.
  const bool read = explore.sky_text.first == q.text;
  return SkyQuestionView{read ? explore.sky_text.second : std::string(), q.cursor};
}

}  // namespace lumo::field
