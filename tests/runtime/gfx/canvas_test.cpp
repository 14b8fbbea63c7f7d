/*
 * Fits two stacked 256 × 192 screens into a window and turns drawing calls in layout units into
 * pixel sprites. The canvas multiplies positions by its scale and appends to the fixture's shared
 * sprite list, so the tests clear that list before checking a new call. The fake font gives text a
 * predictable width, which makes alignment and cutting exact. The last test covers free functions
 * that append to the same list without the canvas, some of them placed by an origin and a scale.
 */
#include "runtime/gfx/canvas.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "runtime/gfx/handheld.hpp"
#include "runtime/gfx/layout.hpp"
#include "support/fake_font.hpp"
#include "support/fake_gpu.hpp"

namespace lumo::gfx {
namespace {

using testing::FakeFont;
using testing::FakeGpu;

TEST(Layout, ScreensFittedAndCentred) {
  struct Case {
    float w, h, scale, x0, y0;
  };
  // The scale is the smaller of w / 256 and h / 384. For 1920 × 1080 that is 1080 / 384 = 2.8125,
  // so the screens are 720 wide and (1920 - 720) / 2 = 600 is left on each side. In 512 × 1000 the
  // width decides, leaving 116 above and below.
  const Case cases[] = {
      {1024, 768, 2.0f, 256, 0},
      {1920, 1080, 2.8125f, 600, 0},
      {512, 1000, 2.0f, 0, 116},
  };
  for (const auto& c : cases) {
    const Layout layout = Layout::of(c.w, c.h);
    EXPECT_FLOAT_EQ(layout.scale, c.scale);
    EXPECT_EQ(layout.top_screen(), (Rect{c.x0, c.y0, 256 * c.scale, 192 * c.scale}));
    EXPECT_EQ(layout.bottom_screen(), (Rect{c.x0, c.y0 + 192 * c.scale, 256 * c.scale, 192 * c.scale}));
  }
  EXPECT_EQ(Layout::of(1920, 1080).top_screen()[2], 720.0f);
  EXPECT_FALSE(Layout::of(0, 0).drawable());
  EXPECT_FALSE(Layout::of(800, 0).drawable());
  EXPECT_FALSE(Layout::of(NAN, 600).drawable());
}

// A canvas at scale 2 over a fake renderer; text size classes give pixel
// sizes 1, 2 and 3 there, so texts are rendered at 10, 20 and 31 pixels.
struct CanvasFixture : ::testing::Test {
  FakeGpu gpu;
  FakeFont font;  // 0.5 × px per code point
  Textures textures;
  WindowSkin skin;
  Sprites sprites;
  // Declared last because members are built in order and this one is given the others. It sees
  // later changes to the skin, which the panel test relies on.
  Canvas canvas{sprites, gpu, font, textures, skin, 2.0f};

  CanvasFixture() {
    skin.white = textures.white(gpu);
    // Plain numbers with no texture behind them; the sprites only carry them.
    skin.up_arrow = 1000;
    skin.down_arrow = 1001;
  }
};

TEST_F(CanvasFixture, TextSizesAndAlignment) {
  EXPECT_EQ(canvas.class_px(0), 1u);
  EXPECT_EQ(canvas.class_px(1), 2u);
  EXPECT_EQ(canvas.class_px(2), 3u);
  struct Case {
    Align align;
    float x;
  };
  // "abcd" at 20 pixels: a 40 × 20 texture, 20 layout units wide.
  for (const auto& c : {Case{Align::kLeft, 21}, Case{Align::kCenter, 1}, Case{Align::kRight, -19}}) {
    sprites.clear();
    // 10.5 units become pixel 21, from which centring takes 20 and right alignment 40; 3.3 units
    // become 6.6 and round to 7. The returned width is in units, 40 / 2. The sprite stays white
    // with the given alpha, not the text colour.
    EXPECT_FLOAT_EQ(canvas.text("abcd", 10.5f, 3.3f, 1, {9, 9, 9}, c.align, 0.5f), 20.0f);
    ASSERT_EQ(sprites.size(), 1u);
    EXPECT_EQ(sprites[0].rect, (Rect{c.x, 7, 40, 20}));
    EXPECT_EQ(sprites[0].color, (Color{1, 1, 1, 0.5f}));
  }
  sprites.clear();
  EXPECT_EQ(canvas.text("", 1, 1, 1, {1, 1, 1}, Align::kLeft, 1), 0.0f);
  EXPECT_TRUE(sprites.empty());
}

TEST_F(CanvasFixture, FramedPanelStretchesTheMiddleOfItsEdges) {
  skin.frame = std::array<TexId, 8>{10, 11, 12, 13, 14, 15, 16, 17};
  // In pixels the panel is {20, 40, 80, 60}. Corners take 16 each, leaving 80 - 32 = 48 across and
  // 60 - 32 = 28 down for the edges. Pieces run clockwise from the top left.
  canvas.panel({10, 20, 40, 30}, {1, 1, 1, 0.5f});
  const std::array<Rect, 8> rects{{{20, 40, 16, 16},
                                   {36, 40, 48, 16},
                                   {84, 40, 16, 16},
                                   {84, 56, 16, 28},
                                   {84, 84, 16, 16},
                                   {36, 84, 48, 16},
                                   {20, 84, 16, 16},
                                   {20, 56, 16, 28}}};
  ASSERT_EQ(sprites.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(sprites[i].tex, 10 + i);
    EXPECT_EQ(sprites[i].rect, rects[i]) << i;
  }
  // Edges show just the middle quarter of their texture along the stretched direction; corners use
  // all of theirs.
  EXPECT_EQ(sprites[1].uv, (std::array<float, 4>{0.375f, 0, 0.625f, 1}));
  EXPECT_EQ(sprites[3].uv, (std::array<float, 4>{0, 0.375f, 1, 0.625f}));
  EXPECT_EQ(sprites[4].uv, kFullUv);

  sprites.clear();
  skin.frame.reset();
  // Without a frame four 2-pixel lines are drawn instead: the bottom one at 40 + 60 - 2 = 98, the
  // right one at 20 + 80 - 2 = 98.
  canvas.panel({10, 20, 40, 30}, kWhiteColor);
  ASSERT_EQ(sprites.size(), 4u);
  EXPECT_EQ(sprites[1].rect, (Rect{20, 98, 80, 2}));
  EXPECT_EQ(sprites[3].rect, (Rect{98, 40, 2, 60}));
}

TEST_F(CanvasFixture, GaugeClampsItsFraction) {
  struct Case {
    float fraction, width;
  };
  // The full bar is 20 units, 40 pixels. NaN counts as empty and infinity as full, and the filled
  // part is still appended at width 0, so two sprites are there in each row.
  for (const auto& c : {Case{0.25f, 10}, Case{1.7f, 40}, Case{-0.2f, 0}, Case{NAN, 0}, Case{INFINITY, 40}}) {
    sprites.clear();
    canvas.gauge({0, 0, 20, 4}, c.fraction, {255, 0, 0});
    ASSERT_EQ(sprites.size(), 2u);
    EXPECT_EQ(sprites[0].rect, (Rect{0, 0, 40, 8}));
    EXPECT_EQ(sprites[1].rect[2], c.width) << c.fraction;
  }
  // Colours are converted from 0-255 to linear values with a power of 2.2, so 62 becomes about
  // 0.045 while 255 and 0 become 1 and 0.
  EXPECT_NEAR(sprites[0].color[2], std::pow(62.0f / 255.0f, 2.2f), 1e-6f);
  EXPECT_EQ(sprites[1].color, (Color{1, 0, 0, 1}));
}

TEST_F(CanvasFixture, FittedTextCutsWholeCodePoints) {
  // At class 1 a code point is 10 pixels, 5 layout units.
  struct Case {
    std::string_view text;
    float max_width;
    std::string_view shown;  // empty: nothing drawn
  };
  // A cut text must keep at least one code point beside the ellipsis. At 28 units the ellipsis
  // takes 5 and leaves 23, room for four letters; at 9 it leaves 4, room for none, so nothing is
  // drawn. É and é take two bytes in UTF-8, so cutting by bytes could split them.
  const Case cases[] = {
      {"Épée", 20, "Épée"},      {"Épée longue", 28, "Épée…"}, {"Épée longue", 30, "Épée …"},
      {"Épée longue", 10, "É…"}, {"Épée longue", 9, ""},       {"éé", 9.99f, ""},
  };
  for (const auto& c : cases) {
    sprites.clear();
    font.rendered.clear();
    canvas.text_fitted(c.text, 3, 4, c.max_width, 1, {255, 255, 255});
    if (c.shown.empty()) {
      EXPECT_TRUE(sprites.empty()) << c.text << " " << c.max_width;
      continue;
    }
    ASSERT_EQ(sprites.size(), 1u) << c.text;
    // Only the final string is rendered, not the lengths tried on the way.
    ASSERT_EQ(font.rendered.size(), 1u);
    EXPECT_EQ(font.rendered[0], c.shown);
    EXPECT_EQ(sprites[0].rect[0], 6);
    EXPECT_EQ(sprites[0].rect[1], 8);
  }
}

TEST_F(CanvasFixture, ScrollArrowsByPositionAndPhase) {
  struct Case {
    std::size_t first, visible, total;
    double time;
    std::vector<Rect> rects;
  };
  // An up arrow needs first > 0, a down arrow first + visible < total. x is 20 + 28 - 8 = 40,
  // centred in the box. At 0.3 and 0.8 s an arrow sits 2 pixels further out: down from 56 to 58,
  // up from 8 to 6.
  const Case cases[] = {
      {0, 5, 5, 0.0, {}},
      {0, 5, 9, 0.0, {{40, 56, 16, 16}}},
      {0, 5, 9, 0.3, {{40, 58, 16, 16}}},
      {2, 5, 9, 0.1, {{40, 8, 16, 16}, {40, 56, 16, 16}}},
      {4, 5, 9, 0.8, {{40, 6, 16, 16}}},
  };
  for (const auto& c : cases) {
    sprites.clear();
    canvas.scroll_arrows({10, 5, 28, 30}, c.first, c.visible, c.total, c.time);
    ASSERT_EQ(sprites.size(), c.rects.size()) << c.first << " " << c.time;
    for (std::size_t i = 0; i < c.rects.size(); ++i) EXPECT_EQ(sprites[i].rect, c.rects[i]);
  }
}

TEST_F(CanvasFixture, ImageWithHole) {
  const Rect rect{0, 0, 10, 10};
  struct Case {
    std::optional<Rect> hole;
    std::vector<std::array<float, 4>> uvs;
  };
  // Pieces come as top band, bottom band, left, right, and empty ones are left out. A hole beyond
  // the right edge is clamped to no width, so the left piece fills the whole middle band.
  const Case cases[] = {
      {std::nullopt, {{0, 0, 1, 1}}},
      {Rect{2, 4, 4, 2}, {{0, 0, 1, 0.4f}, {0, 0.6f, 1, 1}, {0, 0.4f, 0.2f, 0.6f}, {0.6f, 0.4f, 1, 0.6f}}},
      {Rect{-5, -5, 20, 20}, {}},
      {Rect{20, 4, 4, 2}, {{0, 0, 1, 0.4f}, {0, 0.6f, 1, 1}, {0, 0.4f, 1, 0.6f}}},
  };
  for (const auto& c : cases) {
    sprites.clear();
    canvas.image_with_hole(7, rect, kFullUv, kWhiteColor, c.hole);
    ASSERT_EQ(sprites.size(), c.uvs.size());
    for (std::size_t i = 0; i < c.uvs.size(); ++i) {
      for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(sprites[i].uv[k], c.uvs[i][k], 1e-6f) << i;
      // Each piece's rect matches its uv over the 20 × 20 pixel picture.
      EXPECT_NEAR(sprites[i].rect[0], sprites[i].uv[0] * 20, 1e-4f);
      EXPECT_NEAR(sprites[i].rect[2], (sprites[i].uv[2] - sprites[i].uv[0]) * 20, 1e-4f);
    }
  }
}

TEST_F(CanvasFixture, HandheldOperations) {
  const ScreenPlace place{100, 50, 2};
  // The origin adds to the scaled position: 100 + 10 * 2 = 120 and 50 + 10 * 2 = 70. The
  // background comes first, 2 pixels inside, then the four border lines.
  window_sprites(sprites, skin, place, {10, 10, 40, 20});
  ASSERT_EQ(sprites.size(), 5u);
  EXPECT_EQ(sprites[0].rect, (Rect{122, 72, 76, 36}));
  EXPECT_EQ(sprites[0].color, (Color{0, 0, 0.03f, 0.95f}));
  EXPECT_EQ(sprites[1].rect, (Rect{120, 70, 80, 2}));

  sprites.clear();
  cursor_corners(sprites, place, std::nullopt, 0, 0, 16);
  EXPECT_TRUE(sprites.empty());
  cursor_corners(sprites, place, std::array<TexId, 4>{1, 2, 3, 4}, 10, 20, 16);
  // The cell is {120, 90, 32, 32} in pixels. Each corner reaches 6 pixels outside it and 10
  // inside, in the order top left, top right, bottom left, bottom right.
  const std::array<Rect, 4> corners{{{114, 84, 16, 16}, {142, 84, 16, 16}, {114, 112, 16, 16}, {142, 112, 16, 16}}};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(sprites[i].rect, corners[i]);

  sprites.clear();
  boxed_rect(sprites, {10, 10, 30, 20}, 2, 5, 6);
  EXPECT_EQ(sprites[0].rect, (Rect{8, 8, 34, 24}));
  EXPECT_EQ(sprites[1].color, (Color{0.02f, 0.02f, 0.12f, 1}));

  sprites.clear();
  const Rect rect{10, 10, 50, 20};
  const Color tint{1, 1, 0, 1};
  // The offsets 2 and 1 and the text size grow with the factor: 0.5 gives 10 + 1 and 10 + 0.5,
  // while 3 gives 16, 13 and 30-pixel text. The tint applies only when the last rectangle equals
  // the label's own, so a height of 21 instead of 20 leaves the second label white.
  label_text(sprites, gpu, font, textures, rect, "ab", {1, 1, 1}, 2, 1, 0.5f, rect, tint);
  label_text(sprites, gpu, font, textures, rect, "ab", {1, 1, 1}, 2, 1, 3, Rect{10, 10, 50, 21}, tint);
  EXPECT_EQ(sprites[0].rect, (Rect{11, 10.5f, 8, 8}));  // at least 8 pixels
  EXPECT_EQ(sprites[0].color, tint);
  EXPECT_EQ(sprites[1].rect, (Rect{16, 13, 30, 30}));
  EXPECT_EQ(sprites[1].color, kWhiteColor);
}

}  // namespace
}  // namespace lumo::gfx
