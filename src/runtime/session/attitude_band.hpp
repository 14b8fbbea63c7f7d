// The attitudes band: while the party gathers on the field (Cancel held), the
// four directions' attitudes are shown as buttons on one handheld screen
// centred in the window: top, left, right and bottom.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "runtime/gfx/canvas.hpp"
#include "runtime/gfx/font.hpp"
#include "runtime/gfx/handheld.hpp"
#include "runtime/gfx/textures.hpp"

namespace lumo::session {

// The buttons in handheld pixels: top, left, right, bottom.
inline constexpr std::array<gfx::Rect, 4> BAND_BUTTONS{
    {{72, 136, 112, 16}, {16, 152, 112, 16}, {128, 152, 112, 16}, {64, 168, 128, 16}}};

// The handheld screen centred in a w × h window at unit min(h / 192, w / 256).
gfx::ScreenPlace band_place(float w, float h);

// The four buttons, each a window labelled with the text of its number
// (none for number 0, or a number the texts lack).
void draw_attitude_band(gfx::Sprites& out, gfx::GpuDevice& gpu, const gfx::Font& font, gfx::Textures& textures,
                        const gfx::WindowSkin& skin, const std::map<std::uint32_t, std::string>& texts,
                        const std::array<std::uint32_t, 4>& numbers, float w, float h);

}  // namespace lumo::session
