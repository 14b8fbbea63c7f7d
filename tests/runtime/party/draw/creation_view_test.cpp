/*
 * Draws creation screens into a plain list of sprites and looks in it for the expected rectangles,
 * colours and textures. A shared scene owns the fakes and one Creation; a test changes the flow,
 * draws again and searches the new list. The list is in drawing order, so its last sprite lies on
 * top, which the finale's test relies on. Expected positions are written as the screen's left edge
 * plus the scale times a coordinate in the screen's own pixels.
 */
#include "runtime/party/draw/creation_view.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "support/fake_font.hpp"
#include "support/fake_gpu.hpp"

namespace lumo::party {
namespace {

using charamake::Page;
using charamake::Phase;

// Gives each lower-screen cell a texture of its own, since a sprite can be traced back to its cell
// only by its texture. The constructor adds textures through gpu, so both must be declared before
// they are used there.
struct Scene {
  testing::FakeGpu gpu;
  testing::FakeFont font;
  gfx::Textures textures;
  gfx::TexId plain = 0;
  Creation c{charamake::CharaMake::start(false, 0, false, "Eda"), {}, std::nullopt};

  Scene() {
    config::apply_language(config::Language::builtin(config::Lang::Fr));
    plain = textures.add(gpu, gfx::Image{1, 1, {0, 0, 0, 255}}, false);
    // Every lower-screen cell an 8 × 8 picture of its own.
    for (std::size_t k = 0; k < 30; ++k)
      c.screens.cells[k] =
          CellSprite{textures.add(gpu, gfx::Image{8, 8, std::vector<std::uint8_t>(256, 255)}, false), 0, 0, 8, 8};
  }
  // Every call fills a new list, so sprites of an earlier state never mix with those of the
  // current one.
  gfx::Sprites draw(ViewWindow w = {1600, 480, 0}) {
    gfx::Sprites out;
    creation_view(c, gpu, font, textures, plain, w, out);
    return out;
  }
  // The sprites of lower-screen cell k.
  std::vector<gfx::Sprite> of_cell(const gfx::Sprites& s, std::size_t k) const {
    // Drawing order is kept, so element 0 is the first sprite drawn for the cell. Indexing it
    // needs the cell to have been drawn at least once.
    std::vector<gfx::Sprite> out;
    for (const auto& sp : s)
      if (sp.tex == c.screens.cells.at(k).tex) out.push_back(sp);
    return out;
  }
};

TEST(CreationView, BarsFollowTheLayout) {
  Scene s;
  const auto wide = s.draw();
  const auto bars = std::count_if(wide.begin(), wide.end(), [&](const gfx::Sprite& sp) {
    return sp.tex == s.plain && sp.color == gfx::Color{0, 0, 0, 1};
  });
  EXPECT_EQ(bars, 1);
  // The scale is 480 / 192 = 2.5, so two screens of 256 pixels take 1280 of the 1600. The 320 left
  // over are split into 160 on each side; the lower screen therefore starts at 160 + 640 = 800.
  EXPECT_NE(std::find_if(wide.begin(), wide.end(),
                         [&](const gfx::Sprite& sp) {
                           return sp.rect == gfx::Rect{0, 0, 160, 480};
                         }),
            wide.end());
  // The third value takes 400 off the width. The remaining 1200 give a scale of 1200 / 512 =
  // 2.34375 and a height of 450, so 15 are left above and 15 below, from y 465. The bar found here
  // covers the upper screen's half, 600 wide.
  const auto padded = s.draw({1600, 480, 400});
  EXPECT_NE(std::find_if(padded.begin(), padded.end(),
                         [&](const gfx::Sprite& sp) {
                           return sp.rect == gfx::Rect{0, 465, 600, 15};
                         }),
            padded.end());
  // A window without any size must give an empty list, not a division by zero or sprites of no
  // size.
  EXPECT_TRUE(s.draw({0, 0, 0}).empty());
}

TEST(CreationView, TabsFadeAndKeyFrame) {
  Scene s;
  s.c.flow.reached[0] = 11;
  auto sprites = s.draw();
  EXPECT_TRUE(s.of_cell(sprites, 18).size() == 1 && s.of_cell(sprites, 19).empty());
  EXPECT_EQ(s.of_cell(sprites, 11)[0].rect[0], 800 + 2.5F * 120);

  s.c.flow.fade_running = true;
  // After 0.5 s, 30 of the fade's 90 frames, the factor is 0.6875. That is 11/16, which a float
  // holds exactly, so comparing with == works.
  s.c.flow.fade_time = 0.5F;
  sprites = s.draw();
  const auto dimmed =
      std::count_if(sprites.begin(), sprites.end(), [](const gfx::Sprite& sp) { return sp.color[0] == 0.6875F; });
  EXPECT_GE(dimmed, 8);  // the eight rows
  s.c.flow.fade_running = false;

  // One key at (40, 100) with a span of 2 is enough to see its frame placed. Cell 21 sits at the
  // key's x, cell 22 is 40 further right, and cell 23 begins 8 lower than the key, the height of
  // one cell.
  KeyboardLayout kb;
  KeyboardKey wide;
  wide.code = 1;
  wide.kind = 0;
  wide.extra = 15;
  wide.span = 2;
  wide.x = 40;
  wide.y = 100;
  kb.keys = {wide};
  kb.pages = {KeyboardPage{{1}, 1, 1, 3}};
  s.c.flow.keyboard = kb;
  s.c.flow.go_to(Page::Name);
  sprites = s.draw();
  EXPECT_EQ(s.of_cell(sprites, 21)[0].rect[0], 800 + 2.5F * 40);
  EXPECT_EQ(s.of_cell(sprites, 22)[0].rect[0], 800 + 2.5F * 80);
  EXPECT_EQ(s.of_cell(sprites, 23)[0].rect[1], 2.5F * 108);
}

TEST(CreationView, FinaleOverlays) {
  Scene s;
  s.c.flow.phase = Phase::Finale;
  s.c.flow.phase_time = 3.5F;
  auto sprites = s.draw();
  ASSERT_FALSE(sprites.empty());
  EXPECT_FLOAT_EQ(sprites.back().color[3], 0.75F);
  EXPECT_EQ(sprites.back().tex, s.textures.white(s.gpu));
  // The faded layer is still in the list, with alpha 0, so it is the alpha that has to be checked
  // and not the absence of sprites.
  EXPECT_FLOAT_EQ(sprites.front().color[3], 0.0F);  // the 2D layer has faded out
  // Later in the finale the plain black picture is laid over the white one. White is then fully
  // opaque and second to last, while black has reached a third.
  s.c.flow.phase_time = 6.0F;
  sprites = s.draw();
  EXPECT_EQ(sprites.back().tex, s.plain);
  EXPECT_NEAR(sprites.back().color[3], 0.333333F, 1e-4);
  EXPECT_FLOAT_EQ(sprites[sprites.size() - 2].color[3], 1.0F);
}

// A value of the upper screen's column stays inside its window (it ends at x
// 248 of the 256-pixel screen): a short one at its size, a longer one drawn
// smaller, one too long even at 8 pixels cut with "…"; the other values take
// the same size.
TEST(CreationView, ValuesAreFittedToTheirWindow) {
  struct Case {
    std::string value;
    std::string drawn;
    float px;
  };
  // The text starts at x 206, which leaves 42 pixels, or 105 at scale 2.5. The expected sizes
  // match letters half as wide as they are tall: ten at 21 take exactly 105, and 25 letters with
  // the "…" at 8 take 104.
  const std::vector<Case> cases{
      {"Mittel", "Mittel", 25},
      {"Kräftigste", "Kräftigste", 21},
      {std::string(40, 'm'), std::string(25, 'm') + "…", 8},
  };
  for (const Case& k : cases) {
    Scene s;
    s.c.flow.texts[11002] = k.value;  // the figure row, the hero's first choice
    const auto sprites = s.draw();    // scale 2.5, the upper screen from x 160
    ASSERT_FALSE(s.font.rendered.empty());
    // Sprites carry no text, so whether a value was cut is read from the strings the font was
    // asked to render.
    const auto drawn = std::find(s.font.rendered.begin(), s.font.rendered.end(), k.drawn);
    ASSERT_NE(drawn, s.font.rendered.end()) << k.value;
    // Exact comparison is possible because multiples of 2.5 such as 152.5 have no rounding error
    // in a float.
    const auto at_row = [&](float y) {
      return std::find_if(sprites.begin(), sprites.end(), [&](const gfx::Sprite& sp) {
        return sp.rect[0] == 160 + 2.5F * 206 && sp.rect[1] == 2.5F * y;
      });
    };
    const auto row = at_row(61);
    ASSERT_NE(row, sprites.end()) << k.value;
    EXPECT_LE(row->rect[0] + row->rect[2], 160 + 2.5F * 248) << k.value;
    EXPECT_EQ(row->rect[3], k.px) << k.value;
    const auto sex = at_row(45);
    ASSERT_NE(sex, sprites.end()) << k.value;
    EXPECT_EQ(sex->rect[3], k.px) << k.value;
  }
}

}  // namespace
}  // namespace lumo::party
