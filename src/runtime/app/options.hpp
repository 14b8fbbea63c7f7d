// The run options of the game program: what the settings and the command line
// ask of one run, among them the timed test inputs that let a script drive the
// game frame by frame.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/settings.hpp"
#include "runtime/input/keys.hpp"

namespace lumo::app {

// The smallest window the game lays out in, and the largest side a window may
// ask for (beyond it window systems refuse or misbehave).
inline constexpr double MIN_WIDTH = 320;
inline constexpr double MIN_HEIGHT = 240;
inline constexpr double MAX_SIDE = 16384;

// One action press at a frame; `action` is the input's action code.
struct Press {
  std::uint32_t frame = 0;
  std::uint8_t action = 0;
  friend bool operator==(const Press&, const Press&) = default;
};

// An action held over the frames first..last, both included.
struct Hold {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  std::uint8_t action = 0;
  friend bool operator==(const Hold&, const Hold&) = default;
};

// A keyboard key that goes down at frame `first` and comes up after frame
// `last`, as the window reports a key: through the key bindings, as a player's.
struct KeyHold {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  input::Key key = input::Key::Enter;
  friend bool operator==(const KeyHold&, const KeyHold&) = default;
};

// Text typed at a frame, as the window's text input gives it.
struct Typed {
  std::uint32_t frame = 0;
  std::string text;
  friend bool operator==(const Typed&, const Typed&) = default;
};

// A touch of the lower screen at handheld coordinates (0..256, 0..192).
struct Tap {
  std::uint32_t frame = 0;
  float x = 0;
  float y = 0;
  friend bool operator==(const Tap&, const Tap&) = default;
};

struct RunOptions {
  std::filesystem::path assets;
  std::vector<std::uint32_t> confirm_at;
  std::vector<Press> presses;
  std::vector<Hold> holds;
  std::vector<KeyHold> key_holds;
  std::vector<Typed> typed;
  std::vector<Tap> taps;
  std::optional<std::filesystem::path> screenshot;
  double width = MIN_WIDTH;
  double height = MIN_HEIGHT;
  std::optional<std::pair<float, float>> move_dir;
  std::uint32_t frames = 30;
  bool fullscreen = false;
  // The size was given on the command line ("--size"): the window takes it as
  // it is, where a size from the settings is held within the display.
  bool size_given = false;
  bool launcher = true;
  bool welcome = false;
  std::uint8_t scene = 0;

  friend bool operator==(const RunOptions&, const RunOptions&) = default;

  // The defaults for these settings: their window size (at least 320 × 240)
  // and full-screen flag, the assets folder given.
  static RunOptions defaults(const config::Settings& settings, std::filesystem::path assets);
  // The defaults of this run: saves/settings.json (read once) and the default
  // assets folder.
  static RunOptions from_settings();

  // Shifts the timed inputs for a game that starts `frame` frames late: the
  // inputs at or before that frame are dropped, the others count from it. A
  // hold already running keeps its rest from frame 1.
  void rebase(std::uint32_t frame);
};

// A window size in pixels.
struct WindowSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// The size a window is asked for: `width` × `height` (any values, a damaged
// settings file's included) held between 320 × 240 and MAX_SIDE, then, unless
// `exact`, within `display` (the screen's usable area, when known) but never
// below 320 × 240.
WindowSize window_size(double width, double height, std::optional<WindowSize> display, bool exact);
// The size a window falls back to when the one asked for cannot be made: the
// default settings' size, held within the display.
WindowSize fallback_window_size(std::optional<WindowSize> display);

// The action codes of "--keys", by their command-line names.
std::optional<std::uint8_t> action_code(std::string_view name);

// A "--keys" step "FRAME:action" or "FRAME-LAST:action": the press frame, the
// release frame when given, and the action code.
struct KeyStep {
  std::uint32_t frame = 0;
  std::optional<std::uint32_t> last;
  std::uint8_t action = 0;
  friend bool operator==(const KeyStep&, const KeyStep&) = default;
};
std::optional<KeyStep> parse_key_step(std::string_view text);

// The other forms of a "--keys" item, which no action name can take: a
// keyboard key by its name in the key-binding file, "FRAME:key:Enter" (down
// on FRAME, up on the next) or "FIRST-LAST:key:ArrowDown" (held from FIRST to
// LAST); and typed text, "FRAME:text:kael". `key` holds the key's name as
// written, checked by the caller.
struct KeyItem {
  std::uint32_t frame = 0;
  std::optional<std::uint32_t> last;
  std::string_view key;
  friend bool operator==(const KeyItem&, const KeyItem&) = default;
};
std::optional<KeyItem> parse_key_item(std::string_view text);
std::optional<Typed> parse_typed(std::string_view text);

// The start-scene codes: "logos" 0, "title" 1, "menu" 2, "movie" 3, "field" 4,
// "charamake" 5, "continue" 6, "newgame" 7.
std::optional<std::uint8_t> parse_scene(std::string_view name);

// Unsigned numbers: decimal digits with an optional leading "+", within the type.
std::optional<std::uint8_t> parse_u8(std::string_view text);
std::optional<std::uint32_t> parse_u32(std::string_view text);

// Floats in the usual decimal syntax (optional sign, digits with an optional
// point and exponent) or "inf", "infinity", "nan" in any case. A value too
// large for the type is an infinity. The errors are "cannot parse float from
// empty string" and "invalid float literal".
std::expected<double, std::string> parse_f64(std::string_view text);
std::expected<float, std::string> parse_f32(std::string_view text);

// The text without white space at both ends.
std::string_view trim(std::string_view text);

}  // namespace lumo::app
