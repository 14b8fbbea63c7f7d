/*
 * Edits the binding lists inside a `Controls` and picks the name that a keyboard capture stores.
 * `capture_step` asks `capture_name` about each pressed key until one has a name, and that name
 * can then go to `add_binding`. Only the objects passed in are changed; saving them is left to the
 * caller.
 */
#include "runtime/launcher/key_bindings.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "runtime/launcher/launcher.hpp"

namespace lumo::launcher {

std::optional<std::string_view> capture_name(input::Key key) {
  using K = input::Key;
  const auto in = [key](K first, K last) {
    return input::key_index(key) >= input::key_index(first) && input::key_index(key) <= input::key_index(last);
  };
  // The range tests need letters, digits and function keys to have consecutive indices, as any key
  // placed between two ends becomes bindable.
  if (in(K::KeyA, K::KeyZ) || in(K::Digit0, K::Digit9) || in(K::F1, K::F24)) return input::key_name(key);
  static constexpr std::array OWN{K::ArrowDown,   K::ArrowLeft,   K::ArrowRight, K::ArrowUp, K::Escape,    K::Tab,
                                  K::Backspace,   K::Enter,       K::Space,      K::Insert,  K::Delete,    K::Home,
                                  K::End,         K::PageUp,      K::PageDown,   K::Comma,   K::Backslash, K::Slash,
                                  K::Minus,       K::Period,      K::Semicolon,  K::Quote,   K::Equal,     K::Backquote,
                                  K::BracketLeft, K::BracketRight};
  if (std::find(OWN.begin(), OWN.end(), key) != OWN.end()) return input::key_name(key);
  return std::nullopt;
}

bool is_optional_action(std::string_view action) {
  static constexpr std::array<std::string_view, 6> ESSENTIAL{"Up", "Down", "Left", "Right", "Cancel", "Confirm"};
  // A name outside the list, even an unknown one, counts as optional.
  return std::find(ESSENTIAL.begin(), ESSENTIAL.end(), action) == ESSENTIAL.end();
}

bool can_unbind(const config::Controls& controls, std::string_view action, std::string_view key) {
  if (is_optional_action(action)) return true;
  const auto keys = controls.keys_for(action);
  // Looks for a different name rather than counting entries, because removal erases duplicates: a
  // list of "A", "A" refuses to lose "A", while "A", "B" allows it.
  return std::any_of(keys.begin(), keys.end(), [key](const std::string& k) { return k != key; });
}

std::string build_version() { return fmt::format("{} ({})", VERSION, SOURCE_REVISION); }

std::optional<std::string> capture_step(std::span<const input::Key> pressed, Modifiers now, Modifiers& held) {
  std::optional<std::string> name;
  for (const auto key : pressed) {
    if (const auto n = capture_name(key)) {
      name = std::string(*n);
      break;
    }
  }
  // The flags do not tell left from right, so the left name is stored for both sides.
  if (!name) {
    if (now.shift && !held.shift) {
      name = "ShiftLeft";
    } else if (now.ctrl && !held.ctrl) {
      name = "ControlLeft";
    } else if (now.alt && !held.alt) {
      name = "AltLeft";
    }
  }
  // Updated without a capture too, so a modifier released and pressed again counts as new.
  held = now;
  return name;
}

namespace {

config::BindingMap& map_of(config::Controls& controls, Device device) {
  return device == Device::Keyboard ? controls.keys : controls.buttons;
}

}  // namespace

bool add_binding(config::Controls& controls, Device device, std::string_view action, std::string_view name) {
  auto& map = map_of(controls, device);
  auto it = map.find(action);
  if (it == map.end()) it = map.emplace(std::string(action), std::vector<std::string>{}).first;
  if (std::find(it->second.begin(), it->second.end(), name) != it->second.end()) return false;
  it->second.emplace_back(name);
  return true;
}

bool remove_binding(config::Controls& controls, Device device, std::string_view action, std::string_view name) {
  // Only the keyboard is guarded: an essential action may lose its last button.
  if (device == Device::Keyboard && !can_unbind(controls, action, name)) return false;
  auto& map = map_of(controls, device);
  const auto it = map.find(action);
  if (it == map.end()) return false;
  // False when the name was not bound, which lets the caller skip saving.
  return std::erase(it->second, std::string(name)) > 0;
}

}  // namespace lumo::launcher
