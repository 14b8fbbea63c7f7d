// The on-screen pad of touch screens: a floating stick on the left, the face
// buttons A, B, X, Y at the bottom right, L and R in the top corners, SELECT
// and START at the bottom centre. It turns the touches it owns into pad
// buttons, a stick vector and a horizontal drag for `Input`; every touch it
// does not claim is left to the game's own touch screen.
//
// Sizes follow the unit k = min(1, 0.6 × H / (172 × scale)) × scale of a
// W × H window; positions are window pixels, y downwards.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include <glm/vec2.hpp>

#include "config/settings.hpp"
#include "runtime/gfx/device.hpp"
#include "runtime/gfx/font.hpp"
#include "runtime/gfx/image.hpp"
#include "runtime/gfx/sprite.hpp"
#include "runtime/gfx/textures.hpp"
#include "runtime/input/input.hpp"

namespace lumo::input {

enum class TouchPhase : std::uint8_t { Started, Moved, Ended, Cancelled };

// The window events the pad looks at.
struct TouchPadEvent {
  enum class Kind : std::uint8_t { FocusLost, CursorMoved, LeftButton, Touch, Other };
  Kind kind = Kind::Other;
  glm::vec2 at{0, 0};                      // cursor or touch point
  bool pressed = false;                    // LeftButton: pressed or released
  TouchPhase phase = TouchPhase::Started;  // Touch
  std::uint64_t id = 0;                    // Touch

  static TouchPadEvent focus_lost() { return {.kind = Kind::FocusLost}; }
  static TouchPadEvent cursor(glm::vec2 at) { return {.kind = Kind::CursorMoved, .at = at}; }
  static TouchPadEvent left_button(bool pressed) { return {.kind = Kind::LeftButton, .pressed = pressed}; }
  static TouchPadEvent touch(std::uint64_t id, TouchPhase phase, glm::vec2 at) {
    return {.kind = Kind::Touch, .at = at, .phase = phase, .id = id};
  }
};

// A rectangle of the pad: centre and half sizes.
struct PadZone {
  float cx = 0, cy = 0, hw = 0, hh = 0;
  friend bool operator==(const PadZone&, const PadZone&) = default;
};

// The game's touch-screen area on the window.
struct ScreenRect {
  float x = 0, y = 0, w = 0, h = 0;
};

// "Automatique", "Toujours", "Jamais".
std::string_view touch_mode_name(config::TouchMode mode);

// A white RGBA capsule (a circle when width = height = 2 × radius) whose alpha
// fades over one pixel at its edge; with `ring`, only a 5-pixel band 4 pixels
// inside the edge.
gfx::Image shape_image(std::uint32_t width, std::uint32_t height, float radius, bool ring);

class TouchPad {
 public:
  // The identifier of the mouse when it acts as a finger.
  static constexpr std::uint64_t MOUSE = ~std::uint64_t{0};
  static constexpr std::size_t ZONES = 8;

  // `shown`: visible from the start; `forced`: the mouse acts as a finger and
  // the pad never hides itself.
  TouchPad(config::TouchMode mode, bool shown, bool forced);
  // The mode from the settings, LUMO_TOUCH = "1" forcing the pad; shown when
  // `not_desktop` or forced. Prints "lumo : manette tactile {visible|cachée} ({mode})".
  static TouchPad create(bool not_desktop);

  // Every window event, with the window's size and scale factor.
  void handle_event(const TouchPadEvent& event, float width, float height, float scale);
  // Whether the pad is drawn and takes touches: Always, or Auto while visible;
  // never while the window has no height.
  bool active() const;
  bool visible() const { return visible_; }
  bool forced() const { return forced_; }
  // True when the pad is active and the point lies on one of its zones.
  bool over_pad(glm::vec2 p) const;
  // The width the right-hand controls take from the window's right edge.
  float right_inset() const;
  void set_screen_rect(std::optional<ScreenRect> rect) { screen_ = rect; }

  // Once per frame before the gamepad poll: the pad's buttons, stick and drag into `input`.
  void feed(Input& input);
  // Once per frame before drawing: the layout for the surface, and the
  // pad's textures made on the first update while it is active.
  void update(gfx::GpuDevice& gpu, gfx::Textures& textures, const gfx::Font& font, float scale);
  // The pad's sprites in window pixels; none while inactive or before its textures exist.
  gfx::Sprites sprites() const;

  // In Auto mode, hides the pad after a frame of keyboard keys or pad buttons
  // while no finger is down, with "lumo : manette tactile cachée (touches [..], boutons [..])";
  // true when it hid.
  bool hide_after(std::span<const Key> keys, std::span<const Button> buttons, bool pad_activity);

  // Rebuilds the zones when the window's size or scale changed.
  void layout(float width, float height, float scale);
  std::span<const PadZone> zones() const { return zones_; }
  // The size unit k of the last layout; 0 for a window without height.
  float unit() const { return k_; }

 private:
  enum class Kind : std::uint8_t { Button, Stick, Drag, Ignored };
  struct Touch {
    Kind kind = Kind::Ignored;
    std::size_t zone = 0;  // Button
    glm::vec2 start{0, 0};
    glm::vec2 at{0, 0};
  };
  struct Graphics {
    gfx::TexId circle = 0, circle_ring = 0, pill = 0, pill_ring = 0;
    std::array<gfx::TexId, ZONES> labels{};
    std::array<float, ZONES> aspects{};
  };

  std::optional<std::size_t> hit(glm::vec2 p) const;
  void start(std::uint64_t id, glm::vec2 p);
  void move(std::uint64_t id, glm::vec2 p);
  const Touch* find(Kind kind) const;

  config::TouchMode mode_;
  bool visible_;
  bool forced_;
  std::vector<PadZone> zones_;
  float width_ = 0, height_ = 0, scale_ = 1;
  float k_ = 0;
  std::map<std::uint64_t, Touch> touches_;
  ButtonSet directions_;
  glm::vec2 mouse_{0, 0};
  std::optional<ScreenRect> screen_;
  std::optional<Graphics> graphics_;
};

}  // namespace lumo::input
