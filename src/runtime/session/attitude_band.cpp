/*
 * Fits a 256 by 192 screen into the window and draws four buttons on it, labelling those whose
 * number has a non-empty text.
 */
#include "runtime/session/attitude_band.hpp"

#include <algorithm>

namespace lumo::session {

namespace {

constexpr gfx::Rgb LABEL_WHITE{255, 255, 255};
// The label's place inside its button, in handheld pixels.
constexpr float LABEL_X = 6.0F;
constexpr float LABEL_Y = 2.0F;

}  // namespace

gfx::ScreenPlace band_place(float w, float h) {
  // The smaller ratio keeps the whole screen visible: a 1024 by 600 window gives min(3.125, 4) =
  // 3.125, so x starts at (1024 - 800) / 2 = 112 and y at 0.
  const float u = std::max(std::min(h / 192.0F, w / 256.0F), 0.0F);
  return {(w - 256.0F * u) / 2.0F, (h - 192.0F * u) / 2.0F, u};
}

void draw_attitude_band(gfx::Sprites& out, gfx::GpuDevice& gpu, const gfx::Font& font, gfx::Textures& textures,
                        const gfx::WindowSkin& skin, const std::map<std::uint32_t, std::string>& texts,
                        const std::array<std::uint32_t, 4>& numbers, float w, float h) {
  const gfx::ScreenPlace place = band_place(w, h);
  // Negated so that a NaN unit draws nothing either.
  if (!(place.u > 0.0F)) return;
  for (std::size_t k = 0; k < BAND_BUTTONS.size(); ++k) {
    gfx::window_sprites(out, skin, place, BAND_BUTTONS[k]);
    if (numbers[k] == 0) continue;
    const auto text = texts.find(numbers[k]);
    if (text == texts.end() || text->second.empty()) continue;
    gfx::label_text(out, gpu, font, textures, place.to_window(BAND_BUTTONS[k]), text->second, LABEL_WHITE, LABEL_X,
                    LABEL_Y, place.u, std::nullopt, gfx::kWhiteColor);
  }
}

}  // namespace lumo::session
