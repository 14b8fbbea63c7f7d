// The battle's event queue: what the rules want shown or heard, in the order
// it is to be played. The rules decide a whole turn, then push; the flow takes
// events from the front and plays them.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "runtime/battle/state/who.hpp"

namespace lumo::battle {

// An action's show as the flow loaded it (a `Show`); the rules only pass the handle on.
using EffectHandle = std::shared_ptr<const void>;

namespace popup {
inline constexpr std::uint8_t DAMAGE = 0;
inline constexpr std::uint8_t HEALING = 2;
inline constexpr std::uint8_t TENSION = 4;
}  // namespace popup

// Target codes of an effect's targets.
inline constexpr std::uint8_t ORDINARY_TARGET = 4;
inline constexpr std::uint8_t TRANSFER_RECEIVER = 3;

namespace ev {
struct Clear {  // 4: clear the message window
  friend bool operator==(const Clear&, const Clear&) = default;
};
struct Popup {  // 5: a number over a fighter
  Who who;
  std::uint8_t style = 0;
  std::int32_t value = 0;
  friend bool operator==(const Popup&, const Popup&) = default;
};
struct Message {  // 6: one rendered page
  std::string text;
  friend bool operator==(const Message&, const Message&) = default;
};
struct Motion {  // 7: a motion of a fighter; `wait` holds the queue, `loop` repeats it
  Who who;
  std::string name;
  bool wait = false;
  bool loop = false;
  friend bool operator==(const Motion&, const Motion&) = default;
};
struct Fade {  // 9: a foe fades out over `seconds`
  std::uint64_t foe = 0;
  float seconds = 0;
  friend bool operator==(const Fade&, const Fade&) = default;
};
struct Pause {  // 11
  float seconds = 0;
  friend bool operator==(const Pause&, const Pause&) = default;
};
struct Hp {  // 12: the fighter's shown hit points
  Who who;
  std::int32_t hp = 0;
  friend bool operator==(const Hp&, const Hp&) = default;
};
struct Mp {  // 13
  Who who;
  std::int32_t mp = 0;
  friend bool operator==(const Mp&, const Mp&) = default;
};
// A member's level as the screen shows it: the one a level-up page
// announces, before the field takes it up once the battle is over.
struct Level {
  Who who;
  std::uint32_t level = 0;
  friend bool operator==(const Level&, const Level&) = default;
};
struct Music {  // 14
  std::uint32_t track = 0;
  friend bool operator==(const Music&, const Music&) = default;
};
struct Sound {  // 15: appended to the battle's sound requests
  std::uint64_t archive = 0;
  std::uint64_t index = 0;
  friend bool operator==(const Sound&, const Sound&) = default;
};
struct NewFoe {  // 22: a foe appears
  std::uint64_t foe = 0;
  friend bool operator==(const NewFoe&, const NewFoe&) = default;
};
struct End {  // 23: the battle is over (1 defeat, 2 flight)
  std::uint8_t outcome = 0;
  friend bool operator==(const End&, const End&) = default;
};
struct Mark {  // an effect mark on a fighter
  Who who;
  std::uint32_t effect = 0;
  friend bool operator==(const Mark&, const Mark&) = default;
};
namespace tempo {
inline constexpr std::uint8_t SLOW = 0;   // slow motion: factor a, span b ms, after a delay of c ms
inline constexpr std::uint8_t BLEND = 1;  // the time scale blends to a over b ms
inline constexpr std::uint8_t SHAKE = 2;  // the camera shakes by a for b ms
}  // namespace tempo
struct Tempo {  // a change of the presentation's pace, or a camera shake
  std::uint8_t kind = 0;
  float a = 0;
  float b = 0;
  float c = 0;
  friend bool operator==(const Tempo&, const Tempo&) = default;
};
using Screen = Tempo;  // what the rules push for a heavy blow: a shake, then a short slow motion
struct Move {          // a fighter glides to `to` in `seconds`
  Who who;
  std::array<float, 3> to{};
  float seconds = 0;
  friend bool operator==(const Move&, const Move&) = default;
};
struct FaceFront {  // a member of the party turns to the foes
  Who who;
  friend bool operator==(const FaceFront&, const FaceFront&) = default;
};
struct WideView {  // the camera frames the whole party again
  friend bool operator==(const WideView&, const WideView&) = default;
};
struct Camera {  // the camera takes shot `shot` of the actor and its target
  Who actor;
  std::int32_t shot = 0;
  std::optional<Who> target;
  friend bool operator==(const Camera&, const Camera&) = default;
};
struct Ask {  // the battle's question opens, its cursor on yes
  friend bool operator==(const Ask&, const Ask&) = default;
};
struct Staging {  // an action staged with the actor's model
  Who actor;
  std::vector<std::pair<Who, std::uint8_t>> targets;
  friend bool operator==(const Staging&, const Staging&) = default;
};
struct Effect {  // an action's effect script with its actor and targets
  Who actor;
  std::vector<std::pair<Who, std::uint8_t>> targets;
  EffectHandle script;
  friend bool operator==(const Effect&, const Effect&) = default;
};
}  // namespace ev

using BattleEvent = std::variant<ev::Clear, ev::Popup, ev::Message, ev::Motion, ev::Fade, ev::Pause, ev::Hp, ev::Mp,
                                 ev::Music, ev::Sound, ev::NewFoe, ev::End, ev::Mark, ev::Tempo, ev::Staging,
                                 ev::Effect, ev::Move, ev::FaceFront, ev::WideView, ev::Camera, ev::Ask, ev::Level>;
using EventQueue = std::deque<BattleEvent>;

namespace outcome {
inline constexpr std::uint8_t DEFEAT = 1;
inline constexpr std::uint8_t FLIGHT = 2;
}  // namespace outcome

// The pages of a template: cut at each complete "<AUTO=…>" marker (dropped);
// a marker without ">" stays in the last page; pages that are empty or only
// white space are left out.
std::vector<std::string> auto_markup(std::string_view text);

// "Who" as the dumps write it: "Hero", "Mate0", "Ally", "Foe3".
std::string short_name(const Who& who);
// One line per event, for tests and diagnostics: "Msg …", "Hp Hero 5", "Motion Foe0 death once".
std::string dump(const BattleEvent& event);
std::string dump(const EventQueue& events);

}  // namespace lumo::battle
