/*
 * Translates physical key positions between SDL scancodes and the program's own key names, in both
 * directions. One table of pairs is the single source: on the first lookup it is expanded into two
 * arrays, one indexed by scancode and one by key, so each later lookup is a bounds check and an
 * array read. The table is many-to-one in places, so going from a scancode to a key and back can
 * give a different scancode: RETURN2 gives Enter, and Enter gives RETURN. A new key needs only a
 * new row, but its place matters when the key is already listed.
 */
#include "platform/keyboard.hpp"

#include <array>
#include <utility>

namespace lumo::platform {
namespace {

using input::Key;

// clang-format off
constexpr std::pair<SDL_Scancode, Key> TABLE[] = {
    {SDL_SCANCODE_GRAVE, Key::Backquote}, {SDL_SCANCODE_BACKSLASH, Key::Backslash},
    // The key beside Enter on ISO keyboards is the same position as the US backslash.
    {SDL_SCANCODE_NONUSHASH, Key::Backslash},
    {SDL_SCANCODE_LEFTBRACKET, Key::BracketLeft}, {SDL_SCANCODE_RIGHTBRACKET, Key::BracketRight},
    {SDL_SCANCODE_COMMA, Key::Comma}, {SDL_SCANCODE_0, Key::Digit0}, {SDL_SCANCODE_1, Key::Digit1},
    {SDL_SCANCODE_2, Key::Digit2}, {SDL_SCANCODE_3, Key::Digit3}, {SDL_SCANCODE_4, Key::Digit4},
    {SDL_SCANCODE_5, Key::Digit5}, {SDL_SCANCODE_6, Key::Digit6}, {SDL_SCANCODE_7, Key::Digit7},
    {SDL_SCANCODE_8, Key::Digit8}, {SDL_SCANCODE_9, Key::Digit9}, {SDL_SCANCODE_EQUALS, Key::Equal},
    {SDL_SCANCODE_NONUSBACKSLASH, Key::IntlBackslash}, {SDL_SCANCODE_INTERNATIONAL1, Key::IntlRo},
    {SDL_SCANCODE_INTERNATIONAL3, Key::IntlYen},
    {SDL_SCANCODE_A, Key::KeyA}, {SDL_SCANCODE_B, Key::KeyB}, {SDL_SCANCODE_C, Key::KeyC}, {SDL_SCANCODE_D, Key::KeyD},
    {SDL_SCANCODE_E, Key::KeyE}, {SDL_SCANCODE_F, Key::KeyF}, {SDL_SCANCODE_G, Key::KeyG}, {SDL_SCANCODE_H, Key::KeyH},
    {SDL_SCANCODE_I, Key::KeyI}, {SDL_SCANCODE_J, Key::KeyJ}, {SDL_SCANCODE_K, Key::KeyK}, {SDL_SCANCODE_L, Key::KeyL},
    {SDL_SCANCODE_M, Key::KeyM}, {SDL_SCANCODE_N, Key::KeyN}, {SDL_SCANCODE_O, Key::KeyO}, {SDL_SCANCODE_P, Key::KeyP},
    {SDL_SCANCODE_Q, Key::KeyQ}, {SDL_SCANCODE_R, Key::KeyR}, {SDL_SCANCODE_S, Key::KeyS}, {SDL_SCANCODE_T, Key::KeyT},
    {SDL_SCANCODE_U, Key::KeyU}, {SDL_SCANCODE_V, Key::KeyV}, {SDL_SCANCODE_W, Key::KeyW}, {SDL_SCANCODE_X, Key::KeyX},
    {SDL_SCANCODE_Y, Key::KeyY}, {SDL_SCANCODE_Z, Key::KeyZ},
    {SDL_SCANCODE_MINUS, Key::Minus}, {SDL_SCANCODE_PERIOD, Key::Period}, {SDL_SCANCODE_APOSTROPHE, Key::Quote},
    {SDL_SCANCODE_SEMICOLON, Key::Semicolon}, {SDL_SCANCODE_SLASH, Key::Slash},
    {SDL_SCANCODE_LALT, Key::AltLeft}, {SDL_SCANCODE_RALT, Key::AltRight}, {SDL_SCANCODE_BACKSPACE, Key::Backspace},
    {SDL_SCANCODE_CAPSLOCK, Key::CapsLock}, {SDL_SCANCODE_APPLICATION, Key::ContextMenu},
    {SDL_SCANCODE_MENU, Key::ContextMenu},
    {SDL_SCANCODE_LCTRL, Key::ControlLeft}, {SDL_SCANCODE_RCTRL, Key::ControlRight}, {SDL_SCANCODE_RETURN, Key::Enter},
    {SDL_SCANCODE_RETURN2, Key::Enter},
    {SDL_SCANCODE_LGUI, Key::SuperLeft}, {SDL_SCANCODE_RGUI, Key::SuperRight}, {SDL_SCANCODE_LSHIFT, Key::ShiftLeft},
    {SDL_SCANCODE_RSHIFT, Key::ShiftRight}, {SDL_SCANCODE_SPACE, Key::Space}, {SDL_SCANCODE_TAB, Key::Tab},
    {SDL_SCANCODE_INTERNATIONAL4, Key::Convert}, {SDL_SCANCODE_INTERNATIONAL2, Key::KanaMode},
    {SDL_SCANCODE_LANG1, Key::Lang1}, {SDL_SCANCODE_LANG2, Key::Lang2}, {SDL_SCANCODE_LANG3, Key::Lang3},
    {SDL_SCANCODE_LANG4, Key::Lang4}, {SDL_SCANCODE_LANG5, Key::Lang5}, {SDL_SCANCODE_INTERNATIONAL5, Key::NonConvert},
    {SDL_SCANCODE_DELETE, Key::Delete}, {SDL_SCANCODE_END, Key::End}, {SDL_SCANCODE_HELP, Key::Help},
    {SDL_SCANCODE_HOME, Key::Home}, {SDL_SCANCODE_INSERT, Key::Insert}, {SDL_SCANCODE_PAGEDOWN, Key::PageDown},
    {SDL_SCANCODE_PAGEUP, Key::PageUp}, {SDL_SCANCODE_DOWN, Key::ArrowDown}, {SDL_SCANCODE_LEFT, Key::ArrowLeft},
    {SDL_SCANCODE_RIGHT, Key::ArrowRight}, {SDL_SCANCODE_UP, Key::ArrowUp}, {SDL_SCANCODE_NUMLOCKCLEAR, Key::NumLock},
    {SDL_SCANCODE_KP_0, Key::Numpad0}, {SDL_SCANCODE_KP_1, Key::Numpad1}, {SDL_SCANCODE_KP_2, Key::Numpad2},
    {SDL_SCANCODE_KP_3, Key::Numpad3}, {SDL_SCANCODE_KP_4, Key::Numpad4}, {SDL_SCANCODE_KP_5, Key::Numpad5},
    {SDL_SCANCODE_KP_6, Key::Numpad6}, {SDL_SCANCODE_KP_7, Key::Numpad7}, {SDL_SCANCODE_KP_8, Key::Numpad8},
    {SDL_SCANCODE_KP_9, Key::Numpad9}, {SDL_SCANCODE_KP_PLUS, Key::NumpadAdd},
    {SDL_SCANCODE_KP_BACKSPACE, Key::NumpadBackspace}, {SDL_SCANCODE_KP_CLEAR, Key::NumpadClear},
    {SDL_SCANCODE_KP_CLEARENTRY, Key::NumpadClearEntry}, {SDL_SCANCODE_KP_COMMA, Key::NumpadComma},
    {SDL_SCANCODE_KP_PERIOD, Key::NumpadDecimal}, {SDL_SCANCODE_KP_DIVIDE, Key::NumpadDivide},
    {SDL_SCANCODE_KP_ENTER, Key::NumpadEnter}, {SDL_SCANCODE_KP_EQUALS, Key::NumpadEqual},
    {SDL_SCANCODE_KP_HASH, Key::NumpadHash}, {SDL_SCANCODE_KP_MEMADD, Key::NumpadMemoryAdd},
    {SDL_SCANCODE_KP_MEMCLEAR, Key::NumpadMemoryClear}, {SDL_SCANCODE_KP_MEMRECALL, Key::NumpadMemoryRecall},
    {SDL_SCANCODE_KP_MEMSTORE, Key::NumpadMemoryStore}, {SDL_SCANCODE_KP_MEMSUBTRACT, Key::NumpadMemorySubtract},
    {SDL_SCANCODE_KP_MULTIPLY, Key::NumpadMultiply}, {SDL_SCANCODE_KP_LEFTPAREN, Key::NumpadParenLeft},
    {SDL_SCANCODE_KP_RIGHTPAREN, Key::NumpadParenRight}, {SDL_SCANCODE_KP_MINUS, Key::NumpadSubtract},
    {SDL_SCANCODE_ESCAPE, Key::Escape}, {SDL_SCANCODE_PRINTSCREEN, Key::PrintScreen},
    {SDL_SCANCODE_SCROLLLOCK, Key::ScrollLock}, {SDL_SCANCODE_PAUSE, Key::Pause},
    {SDL_SCANCODE_AC_BACK, Key::BrowserBack}, {SDL_SCANCODE_AC_BOOKMARKS, Key::BrowserFavorites},
    {SDL_SCANCODE_AC_FORWARD, Key::BrowserForward}, {SDL_SCANCODE_AC_HOME, Key::BrowserHome},
    {SDL_SCANCODE_AC_REFRESH, Key::BrowserRefresh}, {SDL_SCANCODE_AC_SEARCH, Key::BrowserSearch},
    {SDL_SCANCODE_AC_STOP, Key::BrowserStop}, {SDL_SCANCODE_EJECT, Key::Eject},
    {SDL_SCANCODE_COMPUTER, Key::LaunchApp1}, {SDL_SCANCODE_CALCULATOR, Key::LaunchApp2},
    {SDL_SCANCODE_MAIL, Key::LaunchMail}, {SDL_SCANCODE_AUDIOPLAY, Key::MediaPlayPause},
    {SDL_SCANCODE_MEDIASELECT, Key::MediaSelect}, {SDL_SCANCODE_AUDIOSTOP, Key::MediaStop},
    {SDL_SCANCODE_AUDIONEXT, Key::MediaTrackNext}, {SDL_SCANCODE_AUDIOPREV, Key::MediaTrackPrevious},
    {SDL_SCANCODE_POWER, Key::Power}, {SDL_SCANCODE_SLEEP, Key::Sleep},
    {SDL_SCANCODE_VOLUMEDOWN, Key::AudioVolumeDown}, {SDL_SCANCODE_MUTE, Key::AudioVolumeMute},
    {SDL_SCANCODE_VOLUMEUP, Key::AudioVolumeUp}, {SDL_SCANCODE_AGAIN, Key::Again}, {SDL_SCANCODE_COPY, Key::Copy},
    {SDL_SCANCODE_CUT, Key::Cut}, {SDL_SCANCODE_FIND, Key::Find}, {SDL_SCANCODE_PASTE, Key::Paste},
    {SDL_SCANCODE_SELECT, Key::Select}, {SDL_SCANCODE_UNDO, Key::Undo},
    {SDL_SCANCODE_F1, Key::F1}, {SDL_SCANCODE_F2, Key::F2}, {SDL_SCANCODE_F3, Key::F3}, {SDL_SCANCODE_F4, Key::F4},
    {SDL_SCANCODE_F5, Key::F5}, {SDL_SCANCODE_F6, Key::F6}, {SDL_SCANCODE_F7, Key::F7}, {SDL_SCANCODE_F8, Key::F8},
    {SDL_SCANCODE_F9, Key::F9}, {SDL_SCANCODE_F10, Key::F10}, {SDL_SCANCODE_F11, Key::F11},
    {SDL_SCANCODE_F12, Key::F12}, {SDL_SCANCODE_F13, Key::F13}, {SDL_SCANCODE_F14, Key::F14},
    {SDL_SCANCODE_F15, Key::F15}, {SDL_SCANCODE_F16, Key::F16}, {SDL_SCANCODE_F17, Key::F17},
    {SDL_SCANCODE_F18, Key::F18}, {SDL_SCANCODE_F19, Key::F19}, {SDL_SCANCODE_F20, Key::F20},
    {SDL_SCANCODE_F21, Key::F21}, {SDL_SCANCODE_F22, Key::F22}, {SDL_SCANCODE_F23, Key::F23},
    {SDL_SCANCODE_F24, Key::F24},
};
// clang-format on

constexpr std::uint16_t NONE = 0xFFFF;

// Both directions as arrays, built once; where two scancodes share a key the first one listed is the key's.
struct Maps {
  // Indexed by scancode. Holds the key's enum value narrowed to 16 bits, or NONE where the table
  // has no row, so no key may have the value 0xFFFF.
  std::array<std::uint16_t, SDL_NUM_SCANCODES> to_key{};
  // Indexed by input::key_index, not by the raw enum value; SDL_SCANCODE_UNKNOWN marks a key that
  // no row names.
  std::array<SDL_Scancode, input::KEY_COUNT> to_scancode{};
  Maps() {
    // The fill has to come before the loop: a slot left at zero would read as whichever key has
    // the value 0 instead of as unmapped.
    to_key.fill(NONE);
    // The loop below takes SDL_SCANCODE_UNKNOWN to mean that the slot is still free, so every slot
    // must hold it first.
    to_scancode.fill(SDL_SCANCODE_UNKNOWN);
    // Rows are written without a bounds check, so each scancode listed must be below
    // SDL_NUM_SCANCODES and each key's index below KEY_COUNT. Row order decides which scancode a
    // shared key gets.
    for (const auto& [code, key] : TABLE) {
      // Written unconditionally, so every listed scancode finds its key, aliases included:
      // BACKSLASH and NONUSHASH both lead to Backslash. Were one scancode listed twice, the later
      // row would win here.
      to_key[static_cast<std::size_t>(code)] = static_cast<std::uint16_t>(key);
      // Only a free slot is filled. For ContextMenu, APPLICATION comes first and takes the slot;
      // the MENU row then finds it taken and leaves it. Swapping those two rows would change what
      // scancode_from_key returns.
      if (to_scancode[input::key_index(key)] == SDL_SCANCODE_UNKNOWN) to_scancode[input::key_index(key)] = code;
    }
  }
};

// Builds the arrays at the first call and hands out the same object from then on. The language
// makes the initialisation of a local static happen once even with several threads calling, and
// the object is const afterwards, so lookups need no lock.
const Maps& maps() {
  static const Maps m;
  return m;
}

}  // namespace

// Gives nullopt both for a scancode outside SDL's range and for one inside it that the table does
// not list.
std::optional<input::Key> key_from_scancode(SDL_Scancode code) {
  // As an unsigned index, a negative value would turn into a huge one, so the single upper bound
  // below covers both ends.
  const auto i = static_cast<std::size_t>(code);
  // The range test must stay first: it short-circuits the array read, which does no checking of
  // its own.
  if (i >= SDL_NUM_SCANCODES || maps().to_key[i] == NONE) return std::nullopt;
  return static_cast<input::Key>(maps().to_key[i]);
}

// The reverse lookup gives one scancode per key, the first listed, so it cannot tell which of
// several aliases was pressed.
SDL_Scancode scancode_from_key(input::Key key) {
  const std::size_t i = input::key_index(key);
  // SDL_SCANCODE_UNKNOWN stands for two cases, an index out of range and a key without a row;
  // callers cannot tell them apart.
  return i < input::KEY_COUNT ? maps().to_scancode[i] : SDL_SCANCODE_UNKNOWN;
}

}  // namespace lumo::platform
