#include "runtime/field/game/door_leaf.hpp"

#include <algorithm>
#include <cmath>

namespace lumo::field {

namespace {
constexpr float WIDE_ANGLE = 1.5707964F;
constexpr float NARROW_ANGLE = 1.2566F;
constexpr float SETTLED = 0.0001F;
constexpr float FADE_PER_SECOND = 90.0F / 31.0F;
}  // namespace

float DoorLeaf::open_angle() const {
  if (!placement) return NARROW_ANGLE;
  const float a = (*placement & DOOR_WIDE) != 0 ? WIDE_ANGLE : NARROW_ANGLE;
  return (*placement & DOOR_REVERSED) != 0 ? -a : a;
}

void DoorLeaf::open() {
  target = open_angle();
  state = State::Swinging;
}

bool DoorLeaf::script(std::int32_t op) {
  switch (static_cast<DoorOp>(op)) {
    case DoorOp::Open:
    case DoorOp::OpenStaying:
      if (state == State::Closed) {
        target = open_angle();
        state = State::Swinging;
        stay_open = op == static_cast<std::int32_t>(DoorOp::OpenStaying);
      }
      return false;
    case DoorOp::Close:
      if (state != State::Closed) {
        target = 0.0F;
        alpha = 1.0F;
        closing = true;
        state = State::Swinging;
      }
      return false;
    case DoorOp::Hide:
      if (state != State::Closed) return false;
      alpha = 0.0F;
      state = State::Open;
      return true;
    case DoorOp::OpenAtOnce:
      if (state != State::Closed) return false;
      angle = target = open_angle();
      stay_open = true;
      state = State::Open;
      return true;
    case DoorOp::Reset:
      angle = target = 0.0F;
      alpha = 1.0F;
      closing = false;
      state = State::Closed;
      return true;
  }
  return false;
}

bool DoorLeaf::update(float dt) {
  switch (state) {
    case State::Swinging: {
      const float step = DOOR_TURN_SPEED * dt;
      angle = angle < target ? std::min(angle + step, target) : std::max(angle - step, target);
      if (std::fabs(angle - target) < SETTLED) {
        if (closing) {
          state = State::Closed;
          closing = false;
        } else if (stay_open) {
          state = State::Open;
        } else if (placement && (*placement & DOOR_STAYS) != 0) {
          state = State::Open;
        } else {
          state = State::Fading;
        }
      }
      return true;
    }
    case State::Fading:
      alpha = std::max(0.0F, alpha - dt * FADE_PER_SECOND);
      if (alpha <= 0.0F) state = State::Open;
      return true;
    case State::Closed:
    case State::Open: return false;
  }
  return false;
}

bool push_step(float& push, bool pushed, float dt) {
  if (!pushed) {
    push = 0.0F;
    return false;
  }
  push += dt;
  if (push > DOOR_PUSH_SECONDS) {
    push = 0.0F;
    return true;
  }
  return false;
}

std::optional<std::size_t> door_exit_of(std::span<const OpenedExitDoor> opened) {
  const auto best = std::ranges::min_element(opened, [](const OpenedExitDoor& a, const OpenedExitDoor& b) {
    return std::pair(a.order, a.exit) < std::pair(b.order, b.exit);
  });
  if (best == opened.end()) return std::nullopt;
  return best->exit;
}

bool node_is(std::int64_t node, std::int32_t number) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(node) & 0xFFFF'FFFFU)) ==
         number;
}

}  // namespace lumo::field
