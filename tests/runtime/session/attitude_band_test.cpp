/*
 * Draws the attitude band into a sprite list with a fake GPU and font, then checks where the
 * button windows land and how many labels appear. Windows are recognised by their fill colour and
 * labels by a texture other than the skin's white one, so a change to either breaks the counting.
 */
#include "runtime/session/attitude_band.hpp"

#include <gtest/gtest.h>

#include "support/fake_font.hpp"
#include "support/fake_gpu.hpp"

namespace lumo::session {
namespace {

// The dark fills of the windows drawn: the tint that window_sprites gives them.
std::vector<gfx::Rect> fills(const gfx::Sprites& sprites) {
  std::vector<gfx::Rect> out;
  for (const gfx::Sprite& s : sprites)
    if (s.color == gfx::Color{0.0F, 0.0F, 0.03F, 0.95F}) out.push_back(s.rect);
  return out;
}

TEST(AttitudeBand, FourButtonsOnTheCentredScreenLabelledByTheirNumbers) {
  lumo::testing::FakeGpu gpu;
  gfx::Textures textures;
  const lumo::testing::FakeFont font;
  gfx::WindowSkin skin;
  skin.white = textures.white(gpu);
  const std::map<std::uint32_t, std::string> texts{{2, "Saluer"}, {5, "Danser"}};
  struct Case {
    float w, h;
    gfx::ScreenPlace place;
  };
  // The place is x offset, y offset and scale for a 256 by 192 screen. At 1024 by 384 the height
  // limits the scale to 2, leaving (1024 - 512) / 2 = 256 at each side.
  for (const Case& c : {Case{512, 384, {0, 0, 2}}, Case{1024, 384, {256, 0, 2}}, Case{256, 400, {0, 104, 1}}}) {
    gfx::Sprites sprites;
    draw_attitude_band(sprites, gpu, font, textures, skin, texts, {2, 0, 7, 5}, c.w, c.h);
    const auto got = fills(sprites);
    ASSERT_EQ(got.size(), 4U) << c.w;
    for (std::size_t k = 0; k < 4; ++k) {
      // The fill lies one unit inside the button on each side.
      const auto [x, y, bw, bh] = BAND_BUTTONS[k];
      EXPECT_EQ(got[k], c.place.to_window({x + 1, y + 1, bw - 2, bh - 2})) << c.w << " button " << k;
    }
    // Labels for 2 and 5 only: 0 has none, and 7 no text.
    std::size_t labels = 0;
    for (const gfx::Sprite& s : sprites)
      if (s.tex != skin.white) ++labels;
    EXPECT_EQ(labels, 2U) << c.w;
  }
}

TEST(AttitudeBand, AWindowOfNoSizeDrawsNothing) {
  lumo::testing::FakeGpu gpu;
  gfx::Textures textures;
  const lumo::testing::FakeFont font;
  gfx::Sprites sprites;
  draw_attitude_band(sprites, gpu, font, textures, {}, {}, {1, 2, 3, 4}, 0, 0);
  EXPECT_TRUE(sprites.empty());
}

}  // namespace
}  // namespace lumo::session
