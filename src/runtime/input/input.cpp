/*
 * Merges keys, pad buttons, sticks and the touch pad into two action sets, held and pressed, plus
 * a movement vector and a camera turn. Events add to the pressed set as they arrive, while the
 * poll rebuilds the held set from the devices' current state and adds the presses it detects
 * itself. Masks withhold presses from what was down when a screen opened, and the end of the frame
 * drops the presses and lifts the masks of released inputs. The rest reads bindings from the
 * configuration and words the hints shown for actions.
 */
#include "runtime/input/input.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "config/language.hpp"
#include "runtime/input/key_labels.hpp"

namespace lumo::input {
namespace {

// The order must follow the Action enumeration: names are found by the action's code, and a
// position found by name is cast back to an action.
constexpr std::array<std::string_view, ACTION_COUNT> ACTION_NAMES{
    "Up",  "Down",       "Left",        "Right",      "Confirm",  "Cancel", "Start",
    "Run", "CameraLeft", "CameraRight", "VolumeDown", "VolumeUp", "Menu",   "Map",
};

// Stick values below this magnitude count as 0 (each axis on its own).
constexpr float DEAD_ZONE = 0.2f;
// A stick direction presses once above PRESS and is released at or below RELEASE.
constexpr float LATCH_PRESS = 0.6f;
constexpr float LATCH_RELEASE = 0.4f;

// A value from a gamepad service, kept finite and inside [-1, 1].
float axis(float v) { return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f; }
float dead_zone(float v) { return std::fabs(v) < DEAD_ZONE ? 0.0f : v; }

// Shortens a long vector without turning it: (3, 4) becomes (0.6, 0.8). Shorter ones keep their
// length, so a half-tilted stick stays half speed, and a zero vector is never divided.
glm::vec2 at_most_unit(glm::vec2 v) {
  const float len = std::sqrt(v.x * v.x + v.y * v.y);
  return len > 1.0f ? v / len : v;
}

std::string held_names(ActionSet set) {
  std::string out;
  for (std::size_t i = 0; i < ACTION_COUNT; ++i) {
    const auto a = static_cast<Action>(i);
    if (!set.contains(a)) continue;
    if (!out.empty()) out += ", ";
    out += action_name(a);
  }
  return out;
}

}  // namespace

// A value outside the enumeration gives an empty name instead of reading past the table.
std::string_view action_name(Action a) {
  const auto i = static_cast<std::size_t>(a);
  return i < ACTION_COUNT ? ACTION_NAMES[i] : "";
}

std::optional<Action> action_from_name(std::string_view name) {
  for (std::size_t i = 0; i < ACTION_COUNT; ++i)
    if (ACTION_NAMES[i] == name) return static_cast<Action>(i);
  return std::nullopt;
}

namespace {

// Binds every name of the map that `lookup` knows; `unknown` words the line for a name it does not.
template <typename Table, typename Lookup, typename Unknown>
void bind(const config::BindingMap& map, Table& table, Lookup lookup, Unknown unknown) {
  for (const auto& [action_text, names] : map) {
    // The action is checked first, so the keys listed under an unknown action are not looked up or
    // reported.
    const std::optional<Action> action = action_from_name(action_text);
    if (!action) continue;
    // Insertion adds to what the key already has: one key may trigger several actions, and several
    // keys the same one.
    for (const std::string& name : names) {
      if (const auto index = lookup(name))
        table[*index].insert(*action);
      else
        unknown(name, action_text);
    }
  }
}

}  // namespace

Bindings bindings_from(const config::Controls& controls) {
  Bindings out;
  bind(
      controls.keys, out.keys, [](std::string_view n) { return key_from_name(n).transform(key_index); },
      [](std::string_view n, std::string_view a) { fmt::print(stderr, "touches : \"{}\" inconnue ({})\n", n, a); });
  bind(
      controls.buttons, out.buttons, [](std::string_view n) { return button_from_name(n).transform(button_index); },
      [](std::string_view n, std::string_view a) {
        fmt::print(stderr, "touches : bouton \"{}\" inconnu ({})\n", n, a);
      });
  return out;
}

Bindings load_bindings() { return bindings_from(config::Controls::load()); }

Input::Input(Bindings bindings, std::unique_ptr<GamepadSource> pads) : pads_(std::move(pads)), bindings_(bindings) {}

Input Input::create(std::unique_ptr<GamepadSource> pads) {
  Input input(load_bindings(), std::move(pads));
  // The variable's presence is what counts; even "0" turns the trace on.
  input.set_debug_pad(std::getenv("LUMO_DEBUG_PAD") != nullptr);
  return input;
}

// None gives movement back to the sticks and keys, whereas a forced (0, 0) keeps the hero still.
// Components are made finite before the length is computed, as a NaN would pass through the length
// test unchanged.
void Input::set_forced_move(std::optional<glm::vec2> v) {
  const auto finite = [](float f) { return std::isfinite(f) ? f : 0.0f; };
  forced_ = v ? std::optional(at_most_unit({finite(v->x), finite(v->y)})) : std::nullopt;
}

void Input::key_event(Key key, bool down) {
  const std::size_t i = key_index(key);
  // The index is checked before it reaches the bitsets and the binding table.
  if (i >= KEY_COUNT) return;
  if (!down) {
    // The mask stays in place on release; end_frame lifts it if the key is still up by then.
    held_keys_.reset(i);
    return;
  }
  // This comes before the repeat test, so that holding Backspace keeps erasing text.
  if (key == Key::Backspace) backspace_ = true;
  if (held_keys_.test(i)) return;  // a repeat
  // The key is marked held before the mask is tested: a masked key still counts in the held set at
  // the next poll, and only its press is withheld.
  held_keys_.set(i);
  // Held since before the screen opened, or up and down again within this
  // frame (an autorepeat): no press.
  if (masked_keys_.test(i)) return;
  last_pad_ = false;
  frame_keys_.push_back(key);
  pressed_ |= bindings_.of(key);
}

// Follows the same steps as key_event: a repeat is ignored, and a masked button is held without
// pressing.
void Input::button_event(Button button, bool down) {
  if (button_index(button) >= BUTTON_COUNT) return;
  if (!down) {
    held_buttons_.erase(button);
    return;
  }
  if (held_buttons_.contains(button)) return;
  held_buttons_.insert(button);
  if (masked_buttons_.contains(button)) return;
  last_pad_ = true;
  if (button != Button::Unknown) frame_buttons_.push_back(button);
  pressed_ |= bindings_.of(button);
}

void Input::pointer_start(glm::vec2 at) {
  pointer_.down = true;
  pointer_.pos = at;
  // The start point outlives a release until end_frame, so a tap that begins and ends within one
  // frame is still seen.
  pointer_.start = at;
}

void Input::pointer_move(glm::vec2 to) {
  // Movement with nothing down, such as a mouse passing over the window, leaves the position
  // alone.
  if (pointer_.down) pointer_.pos = to;
}

void Input::pointer_release() { pointer_.down = false; }

// These values are stored for the next poll, which does not clear them: they stay in force until
// the next call.
void Input::set_touch_pad(ButtonSet buttons, glm::vec2 stick, float drag) {
  screen_now_ = buttons;
  touch_stick_ = {axis(stick.x), axis(stick.y)};
  touch_drag_ = axis(drag);
}

// The held set is built from nothing at each poll, which is how released inputs drop out of it.
// Actions added earlier through hold would be lost, so timed inputs must come after.
void Input::poll_gamepads() {
  ActionSet held;
  float sx = 0, sy = 0, c = 0;
  pad_activity_ = false;
  if (pads_) {
    // take_presses appends, so last poll's presses must go first or they would be counted again.
    presses_.clear();
    pads_->take_presses(presses_);
    pad_activity_ = !presses_.empty();
    for (Button b : presses_) {
      if (button_index(b) >= BUTTON_COUNT) continue;
      // Hints follow the pad as soon as the player presses one of its
      // buttons, whichever way they arrive.
      last_pad_ = true;
      pressed_ |= bindings_.of(b);
      if (b != Button::Unknown) frame_buttons_.push_back(b);
    }
    const auto pads = pads_->pads();
    pads_connected_ = pads.size();
    for (const GamepadState& pad : pads) {
      pad.down.for_each([&](Button b) { held |= bindings_.of(b); });
      const float lx = dead_zone(axis(pad.left_x));
      const float ly = dead_zone(axis(pad.left_y));
      const float rx = dead_zone(axis(pad.right_x));
      // The sticks of all pads are summed; the result may exceed 1 and is cut down later.
      sx += lx;
      sy += ly;
      c -= rx;
      pad_activity_ = pad_activity_ || !pad.down.empty() || lx != 0 || ly != 0 || rx != 0;
      if (debug_pad_)
        fmt::print(stderr, "manette {} : stick gauche ({:.2f}, {:.2f}), droit {:.2f}, tenus [{}]\n", pad.name,
                   pad.left_x, pad.left_y, pad.right_x, held_names(held));
    }
  }
  held_buttons_.for_each([&](Button b) { held |= bindings_.of(b); });
  // The touch pad reports states, not events, so a press is a button that is down now and was not
  // at the previous poll.
  screen_now_.for_each([&](Button b) {
    held |= bindings_.of(b);
    if (!screen_before_.contains(b)) pressed_ |= bindings_.of(b);
  });
  screen_before_ = screen_now_;
  // Runs after every pad has been summed. It adds a press for a stick pushed in a direction, but
  // no held action: the movement vector carries the tilt.
  step_stick_latch(sx, sy);
  for (std::size_t i = 0; i < KEY_COUNT; ++i)
    if (held_keys_.test(i)) held |= bindings_.keys[i];
  // Must be stored before the movement and camera below, which read held_.
  held_ = held;

  // The first source that applies wins: the forced vector, then a touch stick off centre, then pad
  // sticks added to held directions.
  if (forced_)
    movement_ = *forced_;
  else if (touch_stick_.x != 0 || touch_stick_.y != 0)
    movement_ = at_most_unit(touch_stick_);
  else
    movement_ = movement_from_held({sx, sy});

  // Opposite camera actions cancel out. The sum can pass the limit, so CameraRight held with a
  // drag of 0.5 gives 1.5, cut to 1.
  const float turn = static_cast<float>(held_.contains(Action::CameraRight)) -
                     static_cast<float>(held_.contains(Action::CameraLeft)) + c + touch_drag_;
  camera_ = std::clamp(turn, -1.0f, 1.0f);
}

// Turns the summed stick into single presses for menus and the like. The stronger axis gives the
// direction, with a tie going to the vertical. The gap between the two thresholds stops a
// trembling stick from pressing repeatedly: rightward values of 0.65, 0.5, 0.4, 0.65 press, stay
// latched, release, then press again.
void Input::step_stick_latch(float sx, float sy) {
  Action dir;
  float m;
  if (std::fabs(sx) > std::fabs(sy)) {
    dir = sx > 0 ? Action::Right : Action::Left;
    m = std::fabs(sx);
  } else {
    dir = sy > 0 ? Action::Up : Action::Down;
    m = std::fabs(sy);
  }
  if (latch_ == dir && m > LATCH_RELEASE) return;
  if (m > LATCH_PRESS) {
    if (latch_ != dir) {
      pressed_.insert(dir);
      last_pad_ = true;
    }
    latch_ = dir;
  } else {
    // Also reached when the direction changes weakly: from a latched Right, Up at 0.5 drops the
    // latch without pressing Up, which then needs more than 0.6.
    latch_.reset();
  }
}

glm::vec2 Input::movement_from_held(glm::vec2 stick) const {
  const auto on = [&](Action a) { return held_.contains(a) ? 1.0f : 0.0f; };
  // Opposite directions cancel, and Up with Right gives about (0.71, 0.71), so diagonals are no
  // faster.
  return at_most_unit({stick.x + on(Action::Right) - on(Action::Left), stick.y + on(Action::Up) - on(Action::Down)});
}

void Input::hold(Action a) {
  held_.insert(a);
  // The movement is worked out again from held actions alone, leaving out the sticks' share for
  // this frame. A forced vector stays as it is.
  if (!forced_) movement_ = movement_from_held({0, 0});
}

void Input::mask_held() {
  // Adds to the masks already set, so a second screen opening does not free keys masked by the
  // first.
  masked_keys_ |= held_keys_;
  masked_buttons_ |= held_buttons_;
}

void Input::end_frame() {
  // A masked key up at the frame's end has been released: its next press counts.
  masked_keys_ &= held_keys_;
  // EnumSet has no intersection operator, so the buttons both masked and still held are gathered
  // one by one.
  ButtonSet still;
  masked_buttons_.for_each([&](Button b) {
    if (held_buttons_.contains(b)) still.insert(b);
  });
  masked_buttons_ = still;
  pressed_.clear();
  frame_keys_.clear();
  frame_buttons_.clear();
  text_.clear();
  backspace_ = false;
  pointer_.start.reset();
  pointer_.click = false;
}

namespace {
// The player's choice of layout, once made: 0 none, 1 QWERTY, 2 AZERTY.
std::atomic<int> chosen_layout{0};
}  // namespace

bool keyboard_azerty() {
  const int chosen = chosen_layout.load();
  // With no choice made, the language is asked at each call, so the layout follows a change of
  // language.
  if (chosen != 0) return chosen == 2;
  return config::current_language() == config::lang_index(config::Lang::Fr);
}

// QWERTY is stored as 1, not 0, so that choosing it overrides the French default.
void set_keyboard_azerty(bool azerty) { chosen_layout.store(azerty ? 2 : 1); }

std::string hint_label(const config::Controls& controls, std::string_view action, bool pad_in_use, bool azerty) {
  const auto names = pad_in_use ? controls.buttons_for(action) : controls.keys_for(action);
  // Tested before front(), which needs a non-empty list. Only the first binding is shown, however
  // many there are.
  if (names.empty()) return "\xE2\x80\x94";  // an em dash
  return pad_in_use ? std::string(button_hint(names.front())) : key_label(names.front(), azerty);
}

std::string hint_label(const config::Controls& controls, std::string_view action, bool pad_in_use) {
  return hint_label(controls, action, pad_in_use, keyboard_azerty());
}

std::array<std::string, 4> hint_labels(const config::Controls& controls, bool pad_in_use, bool azerty) {
  static constexpr std::array<std::string_view, 4> ACTIONS{"Confirm", "Cancel", "Map", "Menu"};
  std::array<std::string, 4> out;
  for (std::size_t i = 0; i < ACTIONS.size(); ++i) out[i] = hint_label(controls, ACTIONS[i], pad_in_use, azerty);
  return out;
}

std::array<std::string, 4> hint_labels(const config::Controls& controls, bool pad_in_use) {
  return hint_labels(controls, pad_in_use, keyboard_azerty());
}

}  // namespace lumo::input
