// Physical keyboard keys and gamepad buttons, with the names that the key-binding
// file stores ("KeyW", "ArrowUp", "NumpadEnter"; "South", "DPadUp").
//
// Keys are named by their position on a US keyboard, whatever the layout: the key
// right of Tab is "KeyQ" on every keyboard. Buttons are named by their place on
// the pad: "South" is the lower face button.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "runtime/input/enum_set.hpp"

namespace lumo::input {

// clang-format off
#define LUMO_INPUT_KEYS(X)                                                                                        \
  X(Backquote) X(Backslash) X(BracketLeft) X(BracketRight) X(Comma) X(Digit0) X(Digit1) X(Digit2) X(Digit3)        \
  X(Digit4) X(Digit5) X(Digit6) X(Digit7) X(Digit8) X(Digit9) X(Equal) X(IntlBackslash) X(IntlRo) X(IntlYen)       \
  X(KeyA) X(KeyB) X(KeyC) X(KeyD) X(KeyE) X(KeyF) X(KeyG) X(KeyH) X(KeyI) X(KeyJ) X(KeyK) X(KeyL) X(KeyM) X(KeyN)  \
  X(KeyO) X(KeyP) X(KeyQ) X(KeyR) X(KeyS) X(KeyT) X(KeyU) X(KeyV) X(KeyW) X(KeyX) X(KeyY) X(KeyZ) X(Minus)         \
  X(Period) X(Quote) X(Semicolon) X(Slash) X(AltLeft) X(AltRight) X(Backspace) X(CapsLock) X(ContextMenu)          \
  X(ControlLeft) X(ControlRight) X(Enter) X(SuperLeft) X(SuperRight) X(ShiftLeft) X(ShiftRight) X(Space) X(Tab)    \
  X(Convert) X(KanaMode) X(Lang1) X(Lang2) X(Lang3) X(Lang4) X(Lang5) X(NonConvert) X(Delete) X(End) X(Help)       \
  X(Home) X(Insert) X(PageDown) X(PageUp) X(ArrowDown) X(ArrowLeft) X(ArrowRight) X(ArrowUp) X(NumLock)           \
  X(Numpad0) X(Numpad1) X(Numpad2) X(Numpad3) X(Numpad4) X(Numpad5) X(Numpad6) X(Numpad7) X(Numpad8) X(Numpad9)    \
  X(NumpadAdd) X(NumpadBackspace) X(NumpadClear) X(NumpadClearEntry) X(NumpadComma) X(NumpadDecimal)               \
  X(NumpadDivide) X(NumpadEnter) X(NumpadEqual) X(NumpadHash) X(NumpadMemoryAdd) X(NumpadMemoryClear)              \
  X(NumpadMemoryRecall) X(NumpadMemoryStore) X(NumpadMemorySubtract) X(NumpadMultiply) X(NumpadParenLeft)          \
  X(NumpadParenRight) X(NumpadSubtract) X(Escape) X(PrintScreen) X(ScrollLock) X(Pause) X(BrowserBack)             \
  X(BrowserFavorites) X(BrowserForward) X(BrowserHome) X(BrowserRefresh) X(BrowserSearch) X(BrowserStop) X(Eject)  \
  X(LaunchApp1) X(LaunchApp2) X(LaunchMail) X(MediaPlayPause) X(MediaSelect) X(MediaStop) X(MediaTrackNext)        \
  X(MediaTrackPrevious) X(Power) X(Sleep) X(AudioVolumeDown) X(AudioVolumeMute) X(AudioVolumeUp) X(Again) X(Copy)  \
  X(Cut) X(Find) X(Paste) X(Select) X(Undo) X(F1) X(F2) X(F3) X(F4) X(F5) X(F6) X(F7) X(F8) X(F9) X(F10) X(F11)   \
  X(F12) X(F13) X(F14) X(F15) X(F16) X(F17) X(F18) X(F19) X(F20) X(F21) X(F22) X(F23) X(F24)
// clang-format on

#define LUMO_INPUT_ENUM_ENTRY(name) name,
enum class Key : std::uint16_t { LUMO_INPUT_KEYS(LUMO_INPUT_ENUM_ENTRY) };
#undef LUMO_INPUT_ENUM_ENTRY

#define LUMO_INPUT_COUNT_ENTRY(name) +1
inline constexpr std::size_t KEY_COUNT = 0 LUMO_INPUT_KEYS(LUMO_INPUT_COUNT_ENTRY);
#undef LUMO_INPUT_COUNT_ENTRY

inline constexpr std::size_t key_index(Key key) { return static_cast<std::size_t>(key); }

// The stored name of a key ("KeyW").
std::string_view key_name(Key key);
// The key of a stored name, exactly as spelt (case-sensitive), or none.
std::optional<Key> key_from_name(std::string_view name);

// Pad buttons. The values are the pad's button numbers, which the on-screen touch
// pad also uses: 1 south, 2 east, 4 north, 5 west, 7 and 8 the shoulder buttons,
// 11 select, 12 start, 16 to 19 the directional pad.
enum class Button : std::uint8_t {
  Unknown = 0,
  South = 1,
  East = 2,
  C = 3,
  North = 4,
  West = 5,
  Z = 6,
  LeftTrigger = 7,
  RightTrigger = 8,
  LeftTrigger2 = 9,
  RightTrigger2 = 10,
  Select = 11,
  Start = 12,
  Mode = 13,
  LeftThumb = 14,
  RightThumb = 15,
  DPadUp = 16,
  DPadDown = 17,
  DPadLeft = 18,
  DPadRight = 19,
};

inline constexpr std::size_t BUTTON_COUNT = 20;

inline constexpr std::size_t button_index(Button b) { return static_cast<std::size_t>(b); }

// The stored name of a button ("South"); "Unknown" for the unknown button.
std::string_view button_name(Button b);
// The button of a stored name, exactly as spelt, or none ("Unknown" is no name).
std::optional<Button> button_from_name(std::string_view name);

// A set of buttons, one bit per button number.
using ButtonSet = EnumSet<Button, BUTTON_COUNT, std::uint32_t>;

}  // namespace lumo::input
