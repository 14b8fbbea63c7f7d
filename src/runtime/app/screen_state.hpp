// Screen state that code far from its owners needs: the room the touch pad
// takes this frame, the minimap's corner and the cheat multipliers. Each is a
// process-wide value behind its own lock; readers get a copy.
#pragma once

#include "config/settings.hpp"

namespace lumo::app {

// The bands of the window that the on-screen pad covers, in window pixels;
// all zero while the pad is not shown.
struct TouchInsets {
  struct Point {
    float x = 0;
    float y = 0;
    friend bool operator==(const Point&, const Point&) = default;
  };
  Point corner;        // just right of and below the left shoulder button, plus the margin
  float left = 0;      // the stick cluster's band along the left edge
  float right = 0;     // the face buttons' band along the right edge
  float bottom = 0;    // the stick's band along the bottom edge
  float face_top = 0;  // the top of the face-button diamond, less the margin

  bool shown() const { return right > 0; }
  friend bool operator==(const TouchInsets&, const TouchInsets&) = default;
};

TouchInsets touch_insets();
// Stored by the window's frame step, every frame.
void set_touch_insets(const TouchInsets& insets);

config::MinimapCorner minimap_corner();
// Stored when a game session is created, from the settings.
void set_minimap_corner(config::MinimapCorner corner);
inline bool corner_left(config::MinimapCorner c) {
  return c == config::MinimapCorner::BottomLeft || c == config::MinimapCorner::TopLeft;
}
inline bool corner_top(config::MinimapCorner c) {
  return c == config::MinimapCorner::TopRight || c == config::MinimapCorner::TopLeft;
}

config::Cheats cheats();
// Stores the cheats for the rest of the run, then writes them into the
// settings file (a file that does not read as settings is first kept as
// ".bad"); a failed write is one line "réglages : {error}" on the error output.
void set_cheats(const config::Cheats& cheats);
// Stores the cheats without writing the settings (a game session's start).
void use_cheats(const config::Cheats& cheats);

}  // namespace lumo::app
