// What a show sets going on the stage besides its fighters: the particle
// effects it starts (each tied to a fighter, flying from a point to a point
// or standing at a point, at most MAX_SCENE_EFFECTS at once), the special
// model it brings in, and the scene's brightness and light colour. The
// battle keeps them headless; the stage draws them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "runtime/battle/flow/camera.hpp"
#include "runtime/battle/state/who.hpp"

namespace lumo::battle {

// Most scene effects running at once: the oldest gives way to a new one.
inline constexpr std::size_t MAX_SCENE_EFFECTS = 16;
// Seconds a cut effect stays on the stage so that its last particles die out.
inline constexpr float CUT_EFFECT_SECONDS = 0.5F;
// Seconds an effect that is not held plays before it goes: an effect
// model's motion of 30 ticks of 17 ms (the battle knows no effect's own);
// a flight goes when it arrives.
inline constexpr float PLAYED_EFFECT_SECONDS = 30.0F * 0.017F;

// An effect that follows a fighter, `offset` from its feet.
struct TiedPlace {
  Who who;
  Vec3 offset{};
  friend bool operator==(const TiedPlace&, const TiedPlace&) = default;
};
// An effect flying in a straight line for `duration` seconds.
struct FlightPlace {
  Vec3 from{};
  Vec3 to{};
  float elapsed = 0;
  float duration = 0;
  friend bool operator==(const FlightPlace&, const FlightPlace&) = default;
};
// An effect standing at a point, turned by `angle` about the vertical.
struct FixedPlace {
  Vec3 point{};
  float angle = 0;
  friend bool operator==(const FixedPlace&, const FixedPlace&) = default;
};
using EffectPlace = std::variant<TiedPlace, FlightPlace, FixedPlace>;

struct SceneEffect {
  std::uint64_t serial = 0;
  std::string name;  // the effect model's folder, "effect/….chr"
  std::string part;  // the model's motion
  EffectPlace place;
  float age = 0;      // seconds since its start
  float cut_age = 0;  // seconds since it was cut
  bool alive = true;
  bool finished = false;
  bool cut = false;
  float scale = 1;    // times the fighters' scale
  bool held = false;  // kept until cut (a show's slot); else it goes once played
};

// A fighter's position (its feet) and facing as the effects read them.
using FighterPosition = std::function<Vec3(const Who&)>;
using FighterFacing = std::function<float(const Who&)>;

// Where an effect stands now: a tied one at its fighter plus the offset, a
// flight part of the way along (t = elapsed / duration, at most 1), a fixed one at its point.
Vec3 effect_position(const EffectPlace& place, const FighterPosition& position);
// Its angle about the vertical: 0 for a tied one, the flight's direction, the fixed one's own.
float effect_angle(const EffectPlace& place);

// The developer's line told when an effect's particles start: its name and
// its place ("sur Hero (0.00, 0.80, -0.30)", "vol (…) → (…) en 0.40 s",
// "fixe (…) angle 3.14").
std::string particles_line(std::string_view name, const EffectPlace& place);

class SceneEffects {
 public:
  // Starts an effect and gives its serial; the oldest goes when MAX_SCENE_EFFECTS run.
  std::uint64_t start(std::string name, std::string part, EffectPlace place, float scale = 1.0F, bool held = false);
  SceneEffect* find(std::uint64_t serial);
  const SceneEffect* find(std::uint64_t serial) const;
  void cut(std::uint64_t serial);
  void cut_all();
  // Whether an effect still plays: alive, neither finished nor cut.
  bool playing() const;
  // Ages the effects by `dt` seconds and carries the flights; a cut effect
  // goes CUT_EFFECT_SECONDS after its cut.
  void advance(float dt);
  std::span<const SceneEffect> list() const { return effects_; }
  std::uint64_t started() const { return counter_; }

 private:
  std::vector<SceneEffect> effects_;
  std::uint64_t counter_ = 0;
};

// The model a show brings onto the stage (command 34), standing at a fighter (command 39).
struct SpecialModel {
  std::string model;
  std::string motion;  // empty: none yet
  float time = 0;      // ticks of 17 ms into the motion
  std::optional<Who> anchor;
  friend bool operator==(const SpecialModel&, const SpecialModel&) = default;
};

// The scene's brightness, fading to a goal over a time, and its light colour.
struct SceneLight {
  float brightness = 1;
  float from = 1;
  float goal = 1;
  float fade_ms = 0;
  float elapsed_ms = 0;
  std::array<float, 3> color{1, 1, 1};
  // Fades to `level` over `ms` milliseconds (at once for 0 or less).
  void fade(float level, float ms);
  void advance(float dt);
  friend bool operator==(const SceneLight&, const SceneLight&) = default;
};

}  // namespace lumo::battle
