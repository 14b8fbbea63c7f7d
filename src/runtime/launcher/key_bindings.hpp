// Editing the key bindings in the launcher window: which keys a capture can
// bind, which bindings may be removed, and the capture step itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "config/controls.hpp"
#include "runtime/input/keys.hpp"

namespace lumo::launcher {

enum class Device : std::uint8_t { Keyboard, Gamepad };

// A capture in progress: the device and the action's row in DEFAULT_BINDINGS.
struct Capture {
  Device device = Device::Keyboard;
  std::size_t row = 0;
  friend bool operator==(const Capture&, const Capture&) = default;
};

// The modifier keys seen down.
struct Modifiers {
  bool alt = false;
  bool ctrl = false;
  bool shift = false;
  bool super = false;
  friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

// The stored name a capture gives a pressed key, or none for a key the
// capture ignores (modifiers come from `Modifiers`, the keypad and media keys
// are not offered).
std::optional<std::string_view> capture_name(input::Key key);

// False for the six actions that must keep a key ("Up", "Down", "Left",
// "Right", "Cancel", "Confirm").
bool is_optional_action(std::string_view action);

// Whether `key` may be removed from the action's keyboard bindings: always for
// an optional action; for an essential one only when another key stays bound.
bool can_unbind(const config::Controls& controls, std::string_view action, std::string_view key);

// "2.0.557 (00a8526)".
std::string build_version();

// One frame of a keyboard capture: the first pressed key that has a stored
// name; else a modifier newly down since `held` (Shift, then Control, then
// Alt). `held` takes `now` in every case.
std::optional<std::string> capture_step(std::span<const input::Key> pressed, Modifiers now, Modifiers& held);

// Appends a name to the action's list of the device unless it is there
// already; returns whether it was added.
bool add_binding(config::Controls& controls, Device device, std::string_view action, std::string_view name);
// Removes every entry of that name from the action's list of the device;
// refused (false) for the last key of an essential action.
bool remove_binding(config::Controls& controls, Device device, std::string_view action, std::string_view name);

}  // namespace lumo::launcher
