// The game's 14 actions, fed by the keyboard, the gamepads, the on-screen touch
// pad and the timed test inputs.
//
// One frame: the window loop passes key and button events as they come (and
// typed text and pointer changes); the touch pad writes its outputs; then
// `poll_gamepads`; then the timed inputs (`hold`); then the game reads `held`,
// `pressed`, the movement vector and the camera turn; at the end of the frame
// `end_frame` clears what lives for one frame.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "config/controls.hpp"
#include "runtime/input/keys.hpp"

namespace lumo::input {

// The value of each action is its code.
enum class Action : std::uint8_t {
  Up = 0,
  Down,
  Left,
  Right,
  Confirm,
  Cancel,
  Start,
  Run,
  CameraLeft,
  CameraRight,
  VolumeDown,
  VolumeUp,
  Menu,
  Map,
};

inline constexpr std::size_t ACTION_COUNT = 14;

// The name of an action as the key-binding file spells it ("CameraLeft").
std::string_view action_name(Action a);
// The action of an exact, case-sensitive name, or none.
std::optional<Action> action_from_name(std::string_view name);

using ActionSet = EnumSet<Action, ACTION_COUNT, std::uint16_t>;

// The actions of every key and of every pad button.
struct Bindings {
  std::array<ActionSet, KEY_COUNT> keys{};
  std::array<ActionSet, BUTTON_COUNT> buttons{};

  ActionSet of(Key k) const { return keys[key_index(k)]; }
  ActionSet of(Button b) const { return buttons[button_index(b)]; }
};

// The bindings of a key-binding record. Unknown action names are skipped; an
// unknown key or button name is skipped with a line on the error output
// ("touches : "KeyFoo" inconnue (Up)", "touches : bouton "Jump" inconnu (Up)").
Bindings bindings_from(const config::Controls& controls);
// The bindings of saves/controls.json (its defaults when it is missing or bad).
Bindings load_bindings();

// One connected gamepad as the gamepad service reports it this frame.
struct GamepadState {
  std::string name;
  ButtonSet down;
  // Sticks in [-1, 1], x to the right, y upward.
  float left_x = 0;
  float left_y = 0;
  float right_x = 0;
};

// The gamepad service.
class GamepadSource {
 public:
  virtual ~GamepadSource() = default;
  // Appends the buttons pressed since the last call, in order;
  // Button::Unknown for a button that has no name here.
  virtual void take_presses(std::vector<Button>& out) = 0;
  // The gamepads connected now.
  virtual std::span<const GamepadState> pads() = 0;
};

// The touch-screen pointer as the window loop reports it.
struct Pointer {
  bool down = false;
  glm::vec2 pos{0, 0};
  // Where a touch or press started this frame.
  std::optional<glm::vec2> start;
  // A left click happened this frame.
  bool click = false;
};

class Input {
 public:
  // Without a gamepad service, pads are ignored and the rest works.
  explicit Input(Bindings bindings, std::unique_ptr<GamepadSource> pads = nullptr);
  // The bindings of saves/controls.json, and LUMO_DEBUG_PAD read once.
  static Input create(std::unique_ptr<GamepadSource> pads);

  void set_bindings(Bindings bindings) { bindings_ = bindings; }
  // The `--move` option: a movement vector that keys and sticks do not change
  // (cut to length 1; a component that is not a finite number counts as 0).
  void set_forced_move(std::optional<glm::vec2> v);
  void set_debug_pad(bool on) { debug_pad_ = on; }

  // Window events.
  void key_event(Key key, bool down);
  void button_event(Button button, bool down);
  void add_text(std::string_view text) { text_ += text; }
  void pointer_start(glm::vec2 at);
  void pointer_move(glm::vec2 to);
  void pointer_release();
  // The pointer held down at a point without a new touch start (a scripted tap's hold).
  void pointer_hold(glm::vec2 at) {
    pointer_.down = true;
    pointer_.pos = at;
  }
  void record_click() { pointer_.click = true; }

  // The touch pad's outputs for this frame: its buttons, its stick and its
  // horizontal drag (leftwards positive).
  void set_touch_pad(ButtonSet buttons, glm::vec2 stick, float drag);

  // Once per frame before the game's update: pad presses, the held set, the
  // sticks, the movement vector and the camera turn.
  void poll_gamepads();
  // A timed test input holds the action for this frame (held, not pressed).
  void hold(Action a);
  // A timed test input presses the action this frame (pressed and held).
  void press(Action a) {
    pressed_.insert(a);
    hold(a);
  }

  bool pressed(Action a) const { return pressed_.contains(a); }
  bool held(Action a) const { return held_.contains(a); }
  // x to the right, y upward, length at most 1.
  glm::vec2 movement() const { return movement_; }
  // In [-1, 1], positive toward CameraRight.
  float camera() const { return camera_; }
  const std::string& text() const { return text_; }
  // A Backspace went down this frame, repeats included.
  bool backspace() const { return backspace_; }
  std::span<const Key> frame_keys() const { return frame_keys_; }
  std::span<const Button> frame_buttons() const { return frame_buttons_; }
  // Whether the hints name pad buttons rather than keys: they follow the
  // device of the last press (a key, or a pad's button or stick); before any
  // press, a connected pad counts as in use.
  bool pad_in_use() const { return last_pad_.value_or(pads_connected_ > 0); }
  // The last poll saw a gamepad button down or a stick out of its dead zone
  // (the touch pad hides on it, as on keys).
  bool pad_activity() const { return pad_activity_; }
  // How many gamepads the last poll saw connected.
  std::size_t pads_connected() const { return pads_connected_; }
  const Pointer& pointer() const { return pointer_; }

  // A screen opened this frame (a menu, a window, a battle's menu): every
  // key and button held now presses nothing until it has been released. A
  // release and a press again inside one frame, as a window system's
  // autorepeat may send a key held down, is no release.
  void mask_held();

  // Clears the pressed actions, the frame's keys, buttons and text, the
  // Backspace flag, the click and the pointer's start.
  void end_frame();

 private:
  // The latched stick direction: Up, Down, Left or Right.
  void step_stick_latch(float sx, float sy);
  glm::vec2 movement_from_held(glm::vec2 stick) const;

  std::unique_ptr<GamepadSource> pads_;
  Bindings bindings_;
  ActionSet held_;
  ActionSet pressed_;
  std::bitset<KEY_COUNT> held_keys_;
  ButtonSet held_buttons_;
  // Held when a screen opened, and not yet up at a frame's end.
  std::bitset<KEY_COUNT> masked_keys_;
  ButtonSet masked_buttons_;
  ButtonSet screen_now_;
  ButtonSet screen_before_;
  std::string text_;
  std::vector<Key> frame_keys_;
  std::vector<Button> frame_buttons_;
  std::vector<Button> presses_;  // reused by every poll
  bool backspace_ = false;
  glm::vec2 movement_{0, 0};
  glm::vec2 touch_stick_{0, 0};
  float touch_drag_ = 0;
  std::optional<glm::vec2> forced_;
  float camera_ = 0;
  std::optional<Action> latch_;
  std::optional<bool> last_pad_;  // the last press came from a pad; none before any press
  bool pad_activity_ = false;
  std::size_t pads_connected_ = 0;
  bool debug_pad_ = false;
  Pointer pointer_;
};

// The keyboard layout that key labels follow, one for the whole program (both
// launchers and the game's hints): AZERTY while the interface is French and
// QWERTY otherwise, until the player chooses one, which then holds for the run.
bool keyboard_azerty();
void set_keyboard_azerty(bool azerty);

// What every hint of the launcher and of the game calls an action: the label
// of its first pad button when a pad is in use (`button_hint`), else of its
// first key (AZERTY labels when `azerty`, or, without it, as
// `keyboard_azerty` says); "—" for an action bound to nothing of that kind.
std::string hint_label(const config::Controls& controls, std::string_view action, bool pad_in_use, bool azerty);
std::string hint_label(const config::Controls& controls, std::string_view action, bool pad_in_use);

// The hint labels of Confirm, Cancel, Map and Menu, in that order.
std::array<std::string, 4> hint_labels(const config::Controls& controls, bool pad_in_use);
std::array<std::string, 4> hint_labels(const config::Controls& controls, bool pad_in_use, bool azerty);

}  // namespace lumo::input
