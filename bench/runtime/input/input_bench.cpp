// The cost of one frame of input: window events, the touch pad's feed and the
// gamepad poll; and the touch pad's shape pictures, made once per pad.
#include <memory>
#include <span>
#include <vector>

#include <benchmark/benchmark.h>

#include "runtime/input/input.hpp"
#include "runtime/input/touch_pad.hpp"

namespace {

using namespace lumo::input;

// Four identical pads with held buttons and tilted sticks, so a poll has work to do on each of
// them. A press is reported at every call, as if East were hit anew each frame.
class FourPads : public GamepadSource {
 public:
  FourPads() {
    for (int i = 0; i < 4; ++i)
      pads_.push_back(GamepadState{
          .name = "pad", .down = {Button::South, Button::DPadLeft}, .left_x = 0.5f, .left_y = 0.7f, .right_x = -0.3f});
  }
  void take_presses(std::vector<Button>& out) override { out.push_back(Button::East); }
  // The span views pads_, which is filled in the constructor and not resized afterwards, so it
  // stays valid as long as this object.
  std::span<const GamepadState> pads() override { return pads_; }

 private:
  std::vector<GamepadState> pads_;
};

void BM_InputFrame(benchmark::State& state) {
  Input input(bindings_from(lumo::config::Controls::default_controls()), std::make_unique<FourPads>());
  TouchPad pad(lumo::config::TouchMode::Always, true, false);
  pad.layout(1280, 960, 1);
  // The pad is laid out for the window before any touch arrives, and finger 1 must have started
  // before the loop can move it.
  pad.handle_event(TouchPadEvent::touch(1, TouchPhase::Started, {200, 600}), 1280, 960, 1);
  pad.handle_event(TouchPadEvent::touch(2, TouchPhase::Started, {1230, 854}), 1280, 960, 1);
  pad.handle_event(TouchPadEvent::touch(3, TouchPhase::Started, {800, 300}), 1280, 960, 1);
  float x = 0;
  for (auto _ : state) {
    // x runs from 0 to 61 and then returns to 0, so finger 1 slides between 200 and 261.
    x = x > 60 ? 0 : x + 1;
    pad.handle_event(TouchPadEvent::touch(1, TouchPhase::Moved, {200 + x, 600}), 1280, 960, 1);
    input.key_event(Key::ArrowUp, true);
    input.key_event(Key::Enter, true);
    pad.feed(input);
    input.poll_gamepads();
    benchmark::DoNotOptimize(input.movement());
    // Enter is released before the frame ends so that the next pass presses it again, while
    // ArrowUp stays down throughout.
    input.key_event(Key::Enter, false);
    input.end_frame();
  }
}
BENCHMARK(BM_InputFrame);

void BM_PillShape(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(shape_image(192, 96, 48, state.range(0) != 0));
}
BENCHMARK(BM_PillShape)->Arg(0)->Arg(1);

}  // namespace
