#include "runtime/field/game/transitions.hpp"

#include <cmath>

namespace lumo::field {

TransitionStep Timeline::step(float dt) {
  const float t0 = t_;
  // A frame that is not a finite length moves nothing.
  if (std::isfinite(dt) && dt > 0.0F) t_ = t0 + 30.0F * dt;
  return {.flash = crossed(t0, flash_), .hide_hero = crossed(t0, hide_), .done = crossed(t0, end_)};
}

}  // namespace lumo::field
