/*
 * Keeps a scene's running effects in the order they started and eases its light toward a goal,
 * both stepped by advance with a time in seconds. Starting an effect yields a serial, and cuts and
 * lookups go through that serial until advance drops the effect. Positions and angles are computed
 * from the place alone, so a flight moves only because advance adds to its elapsed time.
 */
#include "runtime/battle/flow/scene_effects.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace lumo::battle {

namespace {

float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

Vec3 effect_position(const EffectPlace& place, const FighterPosition& position) {
  if (const auto* tied = std::get_if<TiedPlace>(&place)) {
    // Without a position function the offset is taken from the origin.
    const Vec3 at = position ? position(tied->who) : Vec3{};
    return {at[0] + tied->offset[0], at[1] + tied->offset[1], at[2] + tied->offset[2]};
  }
  if (const auto* flight = std::get_if<FlightPlace>(&place)) {
    // The floor of 0.001 keeps a flight of zero duration from dividing by zero. Halfway, at 0.2 s
    // of 0.4 s, t is 0.5 and an x going from 2 to 6 stands at 4.
    const float t = std::min(flight->elapsed / std::max(flight->duration, 0.001F), 1.0F);
    Vec3 at{};
    for (std::size_t k = 0; k < 3; ++k) at[k] = flight->from[k] * (1.0F - t) + flight->to[k] * t;
    return at;
  }
  return std::get<FixedPlace>(place).point;
}

float effect_angle(const EffectPlace& place) {
  if (const auto* flight = std::get_if<FlightPlace>(&place)) {
    const float dx = flight->to[0] - flight->from[0];
    const float dz = flight->to[2] - flight->from[2];
    // With x as the first argument, angle 0 points along +z and a flight toward +x gives about
    // 1.57. A purely vertical flight has no heading and gets 0.
    return dx == 0.0F && dz == 0.0F ? 0.0F : std::atan2(dx, dz);
  }
  if (const auto* fixed = std::get_if<FixedPlace>(&place)) return fixed->angle;
  return 0.0F;
}

std::string particles_line(std::string_view name, const EffectPlace& place) {
  const auto point = [](const Vec3& v) { return fmt::format("({:.2f}, {:.2f}, {:.2f})", v[0], v[1], v[2]); };
  std::string where;
  if (const auto* tied = std::get_if<TiedPlace>(&place)) {
    where = fmt::format("sur {} {}", debug_text(tied->who), point(tied->offset));
  } else if (const auto* flight = std::get_if<FlightPlace>(&place)) {
    where = fmt::format("vol {} → {} en {:.2f} s", point(flight->from), point(flight->to), flight->duration);
  } else {
    const auto& fixed = std::get<FixedPlace>(place);
    where = fmt::format("fixe {} angle {:.2f}", point(fixed.point), fixed.angle);
  }
  return fmt::format("combat : particules {} ({})", name, where);
}

std::uint64_t SceneEffects::start(std::string name, std::string part, EffectPlace place, float scale, bool held) {
  // Serials begin at 1, so 0 never names an effect.
  const std::uint64_t serial = ++counter_;
  // New effects are appended and erase_if keeps their order, so the front is the oldest. It leaves
  // at once, even when held, without the lingering of a cut.
  if (effects_.size() >= MAX_SCENE_EFFECTS) effects_.erase(effects_.begin());
  SceneEffect effect{serial, std::move(name), std::move(part), std::move(place)};
  effect.scale = std::isfinite(scale) && scale > 0.0F ? scale : 1.0F;
  effect.held = held;
  effects_.push_back(std::move(effect));
  return serial;
}

SceneEffect* SceneEffects::find(std::uint64_t serial) {
  const auto it =
      std::find_if(effects_.begin(), effects_.end(), [&](const SceneEffect& e) { return e.serial == serial; });
  // The pointer leads into the vector: a later start or advance can invalidate it, so callers
  // should keep the serial instead.
  return it != effects_.end() ? &*it : nullptr;
}

const SceneEffect* SceneEffects::find(std::uint64_t serial) const {
  return const_cast<SceneEffects*>(this)->find(serial);
}

void SceneEffects::cut(std::uint64_t serial) {
  if (SceneEffect* e = find(serial)) e->cut = true;
}

void SceneEffects::cut_all() {
  for (SceneEffect& e : effects_)
    if (e.alive) e.cut = true;
}

bool SceneEffects::playing() const {
  return std::any_of(effects_.begin(), effects_.end(),
                     [](const SceneEffect& e) { return e.alive && !e.finished && !e.cut; });
}

void SceneEffects::advance(float dt) {
  // finite_or has to come first, since std::max(NaN, 0) returns the NaN.
  dt = std::max(finite_or(dt, 0.0F), 0.0F);
  for (SceneEffect& e : effects_) {
    e.age += dt;
    if (e.cut) e.cut_age += dt;
    if (auto* flight = std::get_if<FlightPlace>(&e.place)) flight->elapsed += dt;
  }
  std::erase_if(effects_, [](const SceneEffect& e) {
    // The cut is tested before the hold, so a held effect also goes once its cut has aged 0.5 s.
    if (e.cut) return e.cut_age >= CUT_EFFECT_SECONDS;
    if (e.held) return false;
    if (const auto* flight = std::get_if<FlightPlace>(&e.place)) return flight->elapsed >= flight->duration;
    return e.age >= PLAYED_EFFECT_SECONDS;
  });
}

void SceneLight::fade(float level, float ms) {
  level = finite_or(level, 1.0F);
  ms = finite_or(ms, 0.0F);
  if (ms <= 0) {
    brightness = from = goal = level;
    fade_ms = elapsed_ms = 0;
    return;
  }
  // Starting from the present brightness lets a new fade take over a running one without a jump.
  from = brightness;
  goal = level;
  fade_ms = ms;
  elapsed_ms = 0;
}

void SceneLight::advance(float dt) {
  if (fade_ms <= 0) return;
  elapsed_ms += std::max(finite_or(dt, 0.0F), 0.0F) * 1000.0F;
  // Fading from 1 to 0.2 over 500 ms, a step of 0.25 s gives t = 0.5 and brightness 0.6.
  const float t = std::min(elapsed_ms / fade_ms, 1.0F);
  brightness = from + (goal - from) * t;
  if (t >= 1.0F) {
    brightness = goal;
    fade_ms = 0;
  }
}

}  // namespace lumo::battle
