/*
 * Computes the time step and replays scripted inputs by comparing their frames with `n`. No
 * progress is stored between calls, so skipping a number loses the presses and releases due on it.
 */
#include "runtime/app/frame_driver.hpp"

#include <algorithm>
#include <cmath>

namespace lumo::app {

float frame_dt(double elapsed, bool screenshot) {
  if (screenshot) return SCREENSHOT_DT;
  if (!(elapsed > 0)) return 0.0f;
  return static_cast<float>(std::min(elapsed, static_cast<double>(MAX_DT)));
}

glm::vec2 tap_point(const Tap& tap, const TouchArea& area) {
  // The tap is scaled with the area: (128, 96) lands at its centre.
  return {area.x + tap.x * area.w / 256.0f, area.y + tap.y * area.h / 192.0f};
}

void feed_timed_inputs(const RunOptions& options, std::uint32_t n, const TouchArea& area, input::Input& input) {
  if (std::ranges::find(options.confirm_at, n) != options.confirm_at.end()) input.press(input::Action::Confirm);
  for (const Press& p : options.presses)
    if (p.frame == n && p.action < input::ACTION_COUNT) input.press(static_cast<input::Action>(p.action));

  for (const Tap& t : options.taps)
    if (t.frame == n) input.pointer_start(tap_point(t, area));
  if (!options.taps.empty()) {
    const Tap* held = nullptr;
    for (const Tap& t : options.taps)
      if (t.frame < n && n <= t.frame + TAP_HOLD_FRAMES) held = &t;
    // A tap on frame 5 starts on 5, is held from 6 through 15 and is released from 16. When holds
    // overlap, the last matching tap in the list wins.
    if (held != nullptr) {
      input.pointer_hold(tap_point(*held, area));
    } else if (std::ranges::none_of(options.taps, [n](const Tap& t) { return t.frame == n; })) {
      input.pointer_release();
    }
  }

  for (const Hold& h : options.holds)
    if (h.first <= n && n <= h.last && h.action < input::ACTION_COUNT) input.hold(static_cast<input::Action>(h.action));
}

void feed_timed_keys(const RunOptions& options, std::uint32_t n, input::Input& input) {
  // Testing `k.last < n` first keeps the unsigned subtraction from wrapping. With back-to-back
  // holds of one key, 1 to 5 and 6 to 9, frame 6 sends up and then down.
  for (const KeyHold& k : options.key_holds)
    if (k.last < n && n - k.last == 1) input.key_event(k.key, false);
  for (const KeyHold& k : options.key_holds)
    if (k.first == n) input.key_event(k.key, true);
  for (const Typed& t : options.typed)
    if (t.frame == n) input.add_text(t.text);
}

TouchInsets touch_insets_of(const input::TouchPad& pad) {
  const auto zones = pad.zones();
  if (!pad.active() || zones.size() != input::TouchPad::ZONES) return {};
  const float k = pad.unit();
  const float margin = 8 * k;
  const input::PadZone& shoulder = zones[4];  // L
  const input::PadZone& top = zones[2];       // X, the diamond's top
  TouchInsets t;
  t.corner = {shoulder.cx + shoulder.hw + margin, shoulder.cy + shoulder.hh + margin};
  // For a unit of 1 this is 88 + 56 + 8 = 152 pixels.
  t.left = (88 + 56) * k + margin;
  t.bottom = t.left;
  t.right = std::max(pad.right_inset(), 0.0f);
  t.face_top = top.cy - top.hh - margin;
  return t;
}

}  // namespace lumo::app
