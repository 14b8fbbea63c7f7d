// The battle's windows over the stage: the floating numbers, the party's
// status windows across the top, the command lists or the message window on
// a band along the bottom, and the yes/no box above the messages. Pure over
// the screen view; texts are made through the texture registry.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include <glm/mat4x4.hpp>

#include "runtime/battle/draw/screen_view.hpp"
#include "runtime/gfx/device.hpp"
#include "runtime/gfx/font.hpp"
#include "runtime/gfx/sprite.hpp"
#include "runtime/gfx/textures.hpp"

namespace lumo::battle {

// The depth range of the battle camera.
inline constexpr float STAGE_NEAR = 0.5F;
inline constexpr float STAGE_FAR = 400.0F;
// A number's life in frames, and how long its digits take to pop in.
inline constexpr float NUMBER_LIFE = 37.0F;

// World to clip space for the battle's eye in a w × h window (y up; a
// degenerate eye gives the identity view).
glm::mat4 stage_view(const EyeView& eye);
glm::mat4 stage_view_proj(const EyeView& eye, float w, float h);

// One set of floating-number sprites: a texture per digit value, and the
// frame drawn behind a tension number.
struct NumberStyle {
  std::array<std::optional<gfx::TexId>, 10> digits{};
  std::optional<gfx::TexId> icon;
};

// Where the windows go and what they are made of.
struct OverlayPlace {
  float w = 0;
  float h = 0;
  float k = 1;           // the layout's scale: window pixels per handheld pixel
  float text_scale = 1;  // the settings' text size factor
  // The touch pad, while it is shown: the bands it keeps and its left corner.
  bool pad_shown = false;
  float pad_left = 0;
  float pad_right = 0;
  float pad_bottom = 0;
  float pad_corner_x = 0;
  gfx::TexId black = 0;
  gfx::TexId white = 0;
  std::span<const NumberStyle> styles;
};

// Text pixels of size number n: max(round(n · k · S), 8).
std::uint32_t overlay_px(const OverlayPlace& place, float n);

// The bottom band's left, right and bottom edges.
struct Band {
  float left = 0;
  float right = 0;
  float bottom = 0;
};
Band bottom_band(const OverlayPlace& place);

// The numbers' alpha at `age` frames, and a digit's pop factor `c` frames after it showed.
float number_alpha(float age);
float digit_pop(float c);

// Appends the battle's windows for the view.
void draw_overlays(gfx::Sprites& out, gfx::GpuDevice& gpu, const gfx::Font& font, gfx::Textures& textures,
                   const ScreenView& view, const OverlayPlace& place);

}  // namespace lumo::battle

namespace lumo::battle {

// What the game session draws of a running battle: its view and the number
// styles, which the battle's owner keeps.
struct BattleScreen {
  ScreenView view;
  std::span<const NumberStyle> styles;
};

}  // namespace lumo::battle
