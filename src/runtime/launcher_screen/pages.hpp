// The pieces the launcher screen's pages are drawn with, and the pure rules
// of their layout that tests check on their own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/gfx/canvas.hpp"
#include "runtime/launcher_screen/launcher_screen.hpp"

namespace lumo::launcher_screen {

inline constexpr gfx::Rgb GOLD{255, 222, 110};
inline constexpr gfx::Rgb GREY{140, 140, 155};
inline constexpr gfx::Rgb WHITE{255, 255, 255};
inline constexpr gfx::Rgb GREEN{140, 230, 140};
inline constexpr gfx::Rgb RED{255, 120, 110};
inline constexpr gfx::Rgb ORANGE{255, 180, 80};
inline constexpr gfx::Rgb BLUE{150, 180, 255};
inline constexpr gfx::Rgb SLATE{110, 112, 130};
inline constexpr gfx::Rgb PALE{200, 205, 225};
inline constexpr gfx::Rgb CELL{215, 220, 240};

// The canvas of a frame with the pointer zones it registers.
struct Painter {
  gfx::Canvas& canvas;
  std::vector<TouchZone>& zones;
  gfx::TexId cursor = 0;

  // The height of a text line in layout units.
  float line() const;
  // The width of a normal-size text in layout units.
  float width(std::string_view text) const;
  void zone(gfx::Rect r, std::int32_t kind, std::uint64_t index, float step = 0, std::uint8_t extra = 0);
  // A dark box in a window frame.
  void boxed(gfx::Rect r);
  // The 8 × 8 cursor: opaque and blinking one unit right when active, else half clear.
  void mark(float x, float y, bool active, float clock);
  // The highlight bar under a selected row.
  void bar(gfx::Rect r, float alpha);
  // A normal-size text centred on `cx`, cut with "…" to `max_width`; gives
  // the left end of what is drawn.
  float centred_fitted(std::string_view text, float cx, float y, float max_width, gfx::Rgb colour);
};

// The text, or "…" and its end, cut from the front (by code points) until it
// fits `max_width` or only `keep` code points remain.
std::string cut_front(const Painter& p, std::string_view text, float max_width, std::size_t keep);

// The game folder as the status panel shows it: while it is wider than
// `max_width` and holds more than 4 code points, "…" and the shown text
// without its first two code points.
std::string folder_shown(const Painter& p, std::string_view text, float max_width);

struct Hint {
  std::string key;
  std::string word;
  friend bool operator==(const Hint&, const Hint&) = default;
};
// The width the five tab names need in a tab bar, margins aside: each name
// and its gap of 6 units.
float tab_names_width(const Painter& p);

// The hint bar's list for the screen's tab and focus: each action's key and
// pad button (`binding_hint`), or with `one_device` the name of the device in
// use alone, for a bar too narrow for the pairs.
std::vector<Hint> hints(const LauncherScreen& s, bool one_device = false);

// A dialog box's height for its message lines and buttons.
float dialog_height(std::size_t lines, std::size_t buttons, float line_height);

// The value a settings row shows (rows 0 to 8).
std::string setting_value(const LauncherScreen& s, std::size_t row);

// The characters of the import-done page's message shown at t seconds.
std::size_t intro_characters(float t);

// The screen's scale for a window of W × H pixels.
float screen_scale(float W, float H);

// Where the selected slot's hero turns: the status panel inside its frame,
// above the line of the hero's name; none when too small.
std::optional<gfx::Rect> preview_area(gfx::Rect panel, float line);
// The largest 4:3 box centred in `area` (the preview camera's aspect).
gfx::Rect four_three_box(gfx::Rect area);

}  // namespace lumo::launcher_screen
