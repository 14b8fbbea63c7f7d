// The window-free part of the game frame: the frame's time step and the timed
// test inputs of the command line ("--confirm-at", "--keys", "--taps") fed to
// the input on the frames they name. The window loop calls it once a frame,
// so that a script drives the game frame by frame the same way on every run.
#pragma once

#include <cstdint>
#include <optional>

#include "runtime/app/options.hpp"
#include "runtime/app/screen_state.hpp"
#include "runtime/input/input.hpp"
#include "runtime/input/touch_pad.hpp"

namespace lumo::app {

// A frame may advance the game by at most this many seconds: a stall (a
// window drag, a debugger) does not make the game jump.
inline constexpr float MAX_DT = 0.1f;
// The fixed step of a screenshot run, so that its frames are the same on any machine.
inline constexpr float SCREENSHOT_DT = 1.0f / 30.0f;
// A tap's pointer stays down for this many frames after its own.
inline constexpr std::uint32_t TAP_HOLD_FRAMES = 10;

// The step of a frame `elapsed` seconds after the previous one: at most
// MAX_DT, 0 for a clock that went back or gave no number; SCREENSHOT_DT in a
// screenshot run.
float frame_dt(double elapsed, bool screenshot);

// Where the game's lower screen lies in the window, in window pixels.
struct TouchArea {
  float x = 0, y = 0, w = 0, h = 0;
};

// A tap at handheld coordinates (0..256, 0..192) in window pixels.
glm::vec2 tap_point(const Tap& tap, const TouchArea& area);

// The timed inputs of frame `n` (the first frame is 1): Confirm for
// "--confirm-at", each "--keys" press of that frame, the taps (a touch start
// on the tap's frame, the pointer held at it for TAP_HOLD_FRAMES frames, then
// released), and the holds running over it.
void feed_timed_inputs(const RunOptions& options, std::uint32_t n, const TouchArea& area, input::Input& input);

// The keys and the text of frame `n`, fed as the window's events come, before
// the touch pad and the gamepads: a key item goes down on its first frame and
// up before the frame after its last (releases before presses), and typed
// text is added to the frame's text.
void feed_timed_keys(const RunOptions& options, std::uint32_t n, input::Input& input);

// The bands of the window that the touch pad's layout covers; all zero while
// the pad is not active. The stick cluster is the stick's resting ring (its
// base 88k from the corner, its travel 56k), the face buttons those of the
// diamond, each with the pad's margin of 8k.
TouchInsets touch_insets_of(const input::TouchPad& pad);

// Whether frame `n` is the one a screenshot run captures.
inline bool capture_due(const RunOptions& options, std::uint32_t n) {
  return options.screenshot.has_value() && n >= options.frames;
}

}  // namespace lumo::app
