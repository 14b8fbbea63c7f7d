// The timelines of the transitions that own the field while they play: the
// express boarding and the teleport to another player's world. Time runs in
// 1/30-second frames; each moment fires in the frame whose step crosses it
// (t0 < moment <= t1), so a long frame fires every moment it passes, in order.
#pragma once

#include <cstdint>
#include <vector>

namespace lumo::field {

struct TransitionStep {
  bool flash = false;  // the effect starts and its sound plays
  bool hide_hero = false;
  bool done = false;  // boarding: the map changes; teleport: the record ends
  friend bool operator==(const TransitionStep&, const TransitionStep&) = default;
};

class Timeline {
 public:
  // The frames of the three moments.
  Timeline(float flash_at, float hide_at, float end_at) : flash_(flash_at), hide_(hide_at), end_(end_at) {}
  static Timeline boarding() { return {50.0F, 88.0F, 168.0F}; }
  static Timeline teleport() { return {5.0F, 25.0F, 55.0F}; }

  // One frame of `dt` seconds.
  TransitionStep step(float dt);
  float frames() const { return t_; }

 private:
  bool crossed(float t0, float moment) const { return t0 < moment && moment <= t_; }
  float flash_, hide_, end_;
  float t_ = 0.0F;
};

}  // namespace lumo::field
