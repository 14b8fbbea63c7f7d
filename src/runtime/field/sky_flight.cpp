/*
 * Runs the express's flight one frame at a time. sky_frame first settles the question left by the
 * frame before, or asks a new one while cruising, then steers and steps the flight and copies its
 * place to the save and the field. Last, it turns a finished descent or a beginning climb into a
 * map change in the outbox. The question's text is cached in explore, where sky_question_view
 * picks it up for display.
 */
#include "runtime/field/sky_flight.hpp"

#include <array>
#include <cmath>

#include "runtime/battle/data.hpp"
#include "runtime/field/field.hpp"
#include "runtime/field/field_frame.hpp"
#include "runtime/field/map_list.hpp"
#include "runtime/field/movement.hpp"
#include "runtime/map/message.hpp"

namespace lumo::field {
namespace {

// The eight stick directions, in 1/4096 rad added to the camera's yaw.
constexpr float UP = 12868, DOWN = 0, LEFT = 19302, RIGHT = 6434;
constexpr float UP_LEFT = 16085, UP_RIGHT = 9651, DOWN_LEFT = 22519, DOWN_RIGHT = 3217;
constexpr std::int32_t CLIMB_STOP = 3;

std::optional<formats::Ground> ground_under(const Field& field, glm::vec3 at) {
  return ground_record(field.map(), at.x, at.z, at.y + GROUND_PROBE);
}

// The express lands or climbs: its counters, and quest 188's.
void count(Field& field) { sky::count_landing(field.progress().express_landings, field.progress().quest_log); }

}  // namespace

// Diagonals are tested first, since the single directions would match them too. A stick held right
// gives 6434 / 4096, about 1.57 rad; one inside the STICK threshold, or a value that is not
// finite, gives no heading.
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

bool landing_below(const Field& field, glm::vec3 at) {
  const auto ground = ground_under(field, at);
  return ground && ground->landing() != 0;
}

void sky_frame(Field& field, Explore& explore, const FrameInput& in, float dt) {
  // Read without a check: explore must hold a flight before this is called.
  sky::Flight& f = *explore.flight;
  // Taken out first, so the Confirm that asks a question is not also read as its answer in the
  // same frame.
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
      if (auto code = map_code(field.assets(), EXPRESS_CARRIAGE))
        field.outbox().pending =
            map::Warp::to(std::move(*code), std::pair{CARRIAGE_ARRIVAL, CARRIAGE_YAW}, std::nullopt);
    }
  }
  // With the stick at rest the step is told so, and the angle it gets is the bare camera yaw.
  const auto turn = stick_heading(in.movement.x, in.movement.y);
  f.step(turn.has_value(), explore.camera.yaw + turn.value_or(0.0F), dt);
  field.saved().sky_place = {{f.pos.x, f.pos.y, f.pos.z}, f.heading};
  Place& place = field.place();
  place.position = f.pos;
  place.facing = f.heading;

  // A new question's text is read once, when it is asked.
  if (f.question && f.question->text != explore.sky_text.first) {
    // Only the words before the <YESNO> tag are kept: "Land?<YESNO>" becomes "Land?". A missing
    // text is cached as empty under its number, so it is not looked up again each frame.
    const auto texts = battle::data::numbered_texts(field.assets(), EXPRESS_TEXTS);
    std::string text;
    if (const auto it = texts.find(static_cast<std::uint32_t>(f.question->text)); it != texts.end()) text = it->second;
    if (const auto at = text.find("<YESNO>"); at != std::string::npos) text.resize(at);
    explore.sky_text = {f.question->text, std::move(text)};
  }

  if (f.state == sky::State::Descending && f.count >= sky::DESCENT_FRAMES) {
    // Back to cruising before the ground is looked up, so a descent that finds no map ends here
    // instead of being tried again next frame.
    f.state = sky::State::Cruising;
    f.count = 0;
    // The ground below names the map the express lands on; without one it cruises on.
    if (const auto ground = ground_under(field, f.pos)) {
      if (auto code = map_code(field.assets(), static_cast<std::int32_t>(ground->sky_region()))) {
        // The arrival sets the party down in the landing region below.
        field.sky_landing = f.pos;
        field.outbox().pending = map::Warp::to(std::move(*code), std::nullopt, std::nullopt);
        count(field);
      }
    }
  }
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
  // Until the cached number matches, the text is empty rather than that of an earlier question.
  const bool read = explore.sky_text.first == q.text;
  return SkyQuestionView{read ? explore.sky_text.second : std::string(), q.cursor};
}

}  // namespace lumo::field
