// A gamepad service driven by a test: the presses it reports on the next poll
// and the pads it shows.
#pragma once

#include <span>
#include <vector>

#include "runtime/input/input.hpp"

namespace lumo::test {

class FakeGamepads : public input::GamepadSource {
 public:
  // Shared with the test after the Input takes ownership of the source.
  struct State {
    std::vector<input::Button> presses;
    std::vector<input::GamepadState> pads;
  };

  explicit FakeGamepads(State* state) : state_(state) {}

  void take_presses(std::vector<input::Button>& out) override {
    out.insert(out.end(), state_->presses.begin(), state_->presses.end());
    state_->presses.clear();
  }
  std::span<const input::GamepadState> pads() override { return state_->pads; }

 private:
  State* state_;
};

}  // namespace lumo::test
