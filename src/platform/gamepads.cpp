/*
 * Keeps the list of open SDL controllers and turns it into the input's two views of a gamepad.
 * Events add and remove controllers and queue presses in `presses_`, which `take_presses` empties;
 * `pads` reads held buttons and sticks from SDL at the moment it is called. The lower triggers sit
 * between the two: axis events update a flag in the pad's entry, and `pads` reports that flag.
 * Controllers are matched to their events by SDL's instance id.
 */
#include "platform/gamepads.hpp"

#include <algorithm>
#include <array>

#include <SDL.h>

namespace lumo::platform {
namespace {

using input::Button;

// The lower triggers go down at half their travel and up again below 40 %, so
// that a trigger resting near the threshold does not chatter.
constexpr Sint16 TRIGGER_DOWN = 16384;
constexpr Sint16 TRIGGER_UP = 13107;

// Read by `button_of` for presses and by `pads` for held buttons, so that both views agree. The
// shoulder buttons are LeftTrigger and RightTrigger here; the analogue triggers below them, which
// SDL reports as axes, become LeftTrigger2 and RightTrigger2.
constexpr std::array<std::pair<SDL_GameControllerButton, Button>, 15> BUTTONS{{
    {SDL_CONTROLLER_BUTTON_A, Button::South},
    {SDL_CONTROLLER_BUTTON_B, Button::East},
    {SDL_CONTROLLER_BUTTON_X, Button::West},
    {SDL_CONTROLLER_BUTTON_Y, Button::North},
    {SDL_CONTROLLER_BUTTON_BACK, Button::Select},
    {SDL_CONTROLLER_BUTTON_GUIDE, Button::Mode},
    {SDL_CONTROLLER_BUTTON_START, Button::Start},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, Button::LeftThumb},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, Button::RightThumb},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, Button::LeftTrigger},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, Button::RightTrigger},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, Button::DPadUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, Button::DPadDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, Button::DPadLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, Button::DPadRight},
}};

// An axis in [-1, 1].
float unit(Sint16 v) { return std::max(-1.0f, static_cast<float>(v) / 32767.0f); }

}  // namespace

// A press with no row in the table is still queued, as Unknown.
Button SdlGamepads::button_of(SDL_GameControllerButton b) {
  for (const auto& [sdl, button] : BUTTONS)
    if (sdl == b) return button;
  return Button::Unknown;
}

core::Result<std::unique_ptr<SdlGamepads>> SdlGamepads::open() {
  // South, East, West and North by their place on the pad, not by the letters
  // printed on a pad of another maker: bindings stay positional.
  SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    return std::unexpected(core::Error::format("manettes : {}", SDL_GetError()));
  std::unique_ptr<SdlGamepads> pads(new SdlGamepads());
  // SDL also announces the controllers present at the start with an added event; `add` ignores the
  // second mention.
  for (int i = 0; i < SDL_NumJoysticks(); ++i) pads->add(i);
  return pads;
}

SdlGamepads::~SdlGamepads() {
  // The controllers are closed while SDL's controller service still runs.
  for (Pad& p : open_) SDL_GameControllerClose(p.controller);
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// Takes a device index, which shifts as devices come and go, unlike the instance id kept in the
// entry and carried by the other events. A joystick with no controller mapping, or one that will
// not open, is left out without an error.
void SdlGamepads::add(int device_index) {
  if (!SDL_IsGameController(device_index)) return;
  if (find(SDL_JoystickGetDeviceInstanceID(device_index))) return;
  SDL_GameController* c = SDL_GameControllerOpen(device_index);
  if (!c) return;
  open_.push_back(Pad{c, SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c))});
}

void SdlGamepads::remove(SDL_JoystickID id) {
  const auto it = std::ranges::find(open_, id, &Pad::id);
  if (it == open_.end()) return;
  SDL_GameControllerClose(it->controller);
  open_.erase(it);
}

SdlGamepads::Pad* SdlGamepads::find(SDL_JoystickID id) {
  const auto it = std::ranges::find(open_, id, &Pad::id);
  // Points into the vector: a later `add` or `remove` may leave it dangling, so it is used at once
  // and not kept.
  return it == open_.end() ? nullptr : &*it;
}

bool SdlGamepads::handle_event(const SDL_Event& event) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: add(event.cdevice.which); return true;
    case SDL_CONTROLLERDEVICEREMOVED: remove(event.cdevice.which); return true;
    case SDL_CONTROLLERBUTTONDOWN:
      // A press from a controller that is not in the list is dropped, but the event still counts
      // as a controller's.
      if (find(event.cbutton.which))
        presses_.push_back(button_of(static_cast<SDL_GameControllerButton>(event.cbutton.button)));
      return true;
    case SDL_CONTROLLERBUTTONUP: return true;
    case SDL_CONTROLLERAXISMOTION: {
      Pad* pad = find(event.caxis.which);
      if (!pad) return true;
      const bool left = event.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT;
      if (!left && event.caxis.axis != SDL_CONTROLLER_AXIS_TRIGGERRIGHT) return true;
      bool& down = left ? pad->left_trigger : pad->right_trigger;
      // Between the two thresholds the flag keeps its state. A pull to 17000 queues one press;
      // easing to 14000 changes nothing, and the trigger must fall below 13107 before it can press
      // again.
      if (!down && event.caxis.value >= TRIGGER_DOWN) {
        down = true;
        presses_.push_back(left ? Button::LeftTrigger2 : Button::RightTrigger2);
      } else if (down && event.caxis.value < TRIGGER_UP) {
        down = false;
      }
      return true;
    }
    // SDL numbers its controller events in one block just before the finger events, so the kinds
    // not handled above are claimed as well.
    default: return event.type >= SDL_CONTROLLERAXISMOTION && event.type < SDL_FINGERDOWN;
  }
}

void SdlGamepads::take_presses(std::vector<Button>& out) {
  // Appended after what `out` already holds; clearing the queue then makes a press count once.
  out.insert(out.end(), presses_.begin(), presses_.end());
  presses_.clear();
}

std::span<const input::GamepadState> SdlGamepads::pads() {
  // The entries are reused from one call to the next, which is why each field is written afresh
  // below. The returned span views this vector and holds until the next call.
  states_.resize(open_.size());
  for (std::size_t i = 0; i < open_.size(); ++i) {
    const Pad& p = open_[i];
    input::GamepadState& s = states_[i];
    const char* name = SDL_GameControllerName(p.controller);
    // SDL has no name for some controllers and gives null, which a string cannot be built from.
    s.name = name ? name : "";
    s.down.clear();
    for (const auto& [sdl, button] : BUTTONS)
      if (SDL_GameControllerGetButton(p.controller, sdl)) s.down.insert(button);
    // Taken from the flags and not from the axis, so that the held state follows the same two
    // thresholds as the presses.
    if (p.left_trigger) s.down.insert(Button::LeftTrigger2);
    if (p.right_trigger) s.down.insert(Button::RightTrigger2);
    // SDL's y axes point down; the game's point up.
    s.left_x = unit(SDL_GameControllerGetAxis(p.controller, SDL_CONTROLLER_AXIS_LEFTX));
    // A stick pushed fully up reads -32768, which `unit` limits to -1 and the sign turns into +1.
    s.left_y = -unit(SDL_GameControllerGetAxis(p.controller, SDL_CONTROLLER_AXIS_LEFTY));
    s.right_x = unit(SDL_GameControllerGetAxis(p.controller, SDL_CONTROLLER_AXIS_RIGHTX));
  }
  return states_;
}

input::Input open_input(SdlGamepads*& pads) {
  auto opened = SdlGamepads::open();
  // Read before the move empties the unique_ptr. The object itself stays at its address, so the
  // borrowed pointer lasts as long as the object's new owner keeps it.
  pads = opened ? opened->get() : nullptr;
  return input::Input::create(opened ? std::move(*opened) : nullptr);
}

}  // namespace lumo::platform
