#include "runtime/gfx/diagrams.hpp"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "canvas_fixture.hpp"
#include "config/tr.hpp"
#include "support/compositor.hpp"

namespace lumo::gfx {
namespace {

std::array<int, 4> pixel(const Image& image, std::uint32_t j, std::uint32_t i) {
  const std::size_t at = (std::size_t{i} * image.width + j) * 4;
  return {image.rgba[at], image.rgba[at + 1], image.rgba[at + 2], image.rgba[at + 3]};
}

TEST(PadImage, ShapesPaintedWithCoverage) {
  const Image image = build_pad_image();
  ASSERT_EQ(image.width, 704u);
  ASSERT_EQ(image.height, 400u);
  ASSERT_EQ(image.rgba.size(), 704u * 400 * 4);
  // The centre of the bottom face button, (124, 57) in pad pixels.
  const auto green = pixel(image, 496, 228);
  EXPECT_EQ(green[3], 255);
  EXPECT_NEAR(green[0], 96, 1);
  EXPECT_NEAR(green[1], 176, 1);
  EXPECT_NEAR(green[2], 96, 1);
  EXPECT_EQ(pixel(image, 0, 0), (std::array<int, 4>{0, 0, 0, 0}));
  EXPECT_EQ(pixel(image, 703, 399), (std::array<int, 4>{0, 0, 0, 0}));
  // Inside the body, away from every control: the body colour over its outline.
  const auto body = pixel(image, 88 * 4, 60 * 4);
  EXPECT_EQ(body, (std::array<int, 4>{46, 54, 80, 255}));
}

struct DiagramFixture : test_support::CanvasFixture {};

TEST_F(DiagramFixture, PadDiagramGlowsOnKnownButtons) {
  const std::vector<std::string> bound{"Turbo", "South"};
  draw_pad_diagram(canvas, 10, 20, 88, bound, 0.0);
  ASSERT_EQ(sprites.size(), 3u);
  EXPECT_EQ(sprites[0].tex, 90u);
  EXPECT_EQ(sprites[0].rect, (Rect{20, 40, 176, 100}));
  // s = 0.5; South (124, 57), r 6.5.
  const auto near = [](Rect a, Rect b) {
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(a[i], b[i], 1e-4f);
  };
  near(sprites[1].rect, Rect{(10 + (124 - 11.7f) * 0.5f) * 2, (20 + (57 - 11.7f) * 0.5f) * 2, 23.4f, 23.4f});
  near(sprites[2].rect, Rect{(10 + (124 - 6.5f) * 0.5f) * 2, (20 + (57 - 6.5f) * 0.5f) * 2, 13, 13});
  EXPECT_FLOAT_EQ(sprites[2].color[3], 0.65f);
  EXPECT_FLOAT_EQ(sprites[1].color[3], 0.45f * 0.65f);
  EXPECT_FLOAT_EQ(sprites[1].color[0], 1.0f);

  sprites.clear();
  draw_pad_diagram(canvas, 0, 0, 176, bound, 3.14159265358979 / 8);
  EXPECT_NEAR(sprites[2].color[3], 1.0f, 1e-6f);
  EXPECT_FALSE(pad_button_spot("south"));
  EXPECT_EQ(pad_button_spot("DPadLeft")->x, 43);
}

// The pad picture uploaded as the launcher screen does, drawn at one pixel
// per pad pixel and composed: the bottom face button shows its green, and
// the glow of a bound "South" at full pulse covers it with the spot colour.
TEST_F(DiagramFixture, PadDiagramOnScreen) {
  Canvas flat{sprites, gpu, font, textures, skin, 1.0f};
  skin.pad = textures.add(gpu, build_pad_image(), true);
  skin.disc = skin.white;  // a square spot: only its centre is looked at
  const auto at = [&](const Image& screen, std::size_t x, std::size_t y) {
    const std::size_t i = (y * screen.width + x) * 4;
    return std::array<int, 3>{screen.rgba[i], screen.rgba[i + 1], screen.rgba[i + 2]};
  };
  const auto near = [](std::array<int, 3> a, std::array<int, 3> b) {
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 2) << i;
  };
  draw_pad_diagram(flat, 0, 0, 176, {}, 0.0);
  const Image idle = testing::composite({176, 100}, {0, 0, 0}, gpu, textures, sprites);
  near(at(idle, 124, 57), {96, 176, 96});
  near(at(idle, 88, 60), {46, 54, 80});
  EXPECT_EQ(at(idle, 1, 1), (std::array<int, 3>{0, 0, 0}));  // the clear colour through the empty corner

  sprites.clear();
  const std::vector<std::string> bound{"South"};
  draw_pad_diagram(flat, 0, 0, 176, bound, 3.14159265358979 / 8);
  const Image lit = testing::composite({176, 100}, {0, 0, 0}, gpu, textures, sprites);
  near(at(lit, 124, 57), {255, 250, 225});
  EXPECT_EQ(at(lit, 88, 60), at(idle, 88, 60));
}

TEST_F(DiagramFixture, KeyboardHeightAndHighlights) {
  EXPECT_FLOAT_EQ(draw_keyboard(canvas, 0, 0, 150, {}, false), 60);
  // 13 + 14 + 14 + 13 + 12 + 9 caps (the arrow slot holds two), two rects each, plus labels.
  std::size_t rects = 0;
  for (const auto& s : sprites) rects += s.tex == skin.white ? 1 : 0;
  EXPECT_EQ(rects, 2u * 75);
  for (const auto& s : sprites) {
    if (s.tex == skin.white) {
      EXPECT_NE(s.color, linear_color({255, 232, 150}));
    }
  }

  sprites.clear();
  const std::vector<std::string> bound{"ArrowDown"};
  draw_keyboard(canvas, 0, 0, 150, bound, false);
  std::vector<Rect> lit;
  for (const auto& s : sprites) {
    if (s.tex == skin.white && s.color == linear_color({255, 232, 150})) lit.push_back(s.rect);
  }
  ASSERT_EQ(lit.size(), 1u);
  // The arrow slot starts at 13 units on row 5; its lower half from y = 50 + 4.25 + 0.3.
  const float u = 10;
  EXPECT_NEAR(lit[0][0], (13 * u + 0.5f) * 2, 1e-3f);
  EXPECT_NEAR(lit[0][1], (5 * u + 0.85f * u / 2 + 0.3f) * 2, 1e-3f);
}

TEST_F(DiagramFixture, KeyCapShowsTheLabelThatFits) {
  // At scale 2, class 0 texts are drawn at 10 pixels: 5 a code point, 2.5 layout units.
  struct Case {
    std::string_view name;
    float width;
    std::string shown;  // empty: no label
  };
  const Case cases[] = {
      {"Enter", 40, std::string(config::tr("Entrée"))},
      {"Enter", 10, std::string(config::tr("Ent"))},
      {"Enter", 5, ""},
      {"F11", 8, "F11"},
      {"F11", 6, "11"},
      {"Unknown", 40, ""},
  };
  for (const auto& c : cases) {
    sprites.clear();
    font.rendered.clear();
    draw_key_cap(canvas, {}, false, c.name, {10, 10, c.width, 8});
    ASSERT_GE(sprites.size(), 2u) << c.name;
    EXPECT_EQ(sprites[0].rect, (Rect{20, 20, c.width * 2, 16}));
    EXPECT_EQ(sprites[1].rect, (Rect{21.2f, 21.2f, c.width * 2 - 2.4f, 13.6f}));
    if (c.shown.empty()) {
      EXPECT_EQ(sprites.size(), 2u) << c.name << " " << c.width;
      continue;
    }
    ASSERT_EQ(sprites.size(), 3u) << c.name << " " << c.width;
    EXPECT_EQ(font.rendered.back(), c.shown);
    // Centred on the cap; th = 1 × 12 / 2 = 6, so the top is at 10 + (8 − 6) / 2 = 11.
    EXPECT_EQ(sprites[2].rect[0], std::round((10 + c.width / 2) * 2 - sprites[2].rect[2] / 2));
    EXPECT_EQ(sprites[2].rect[1], 22);
  }
  EXPECT_EQ(key_cap_labels("F5", false), (std::pair<std::string, std::string>{"F5", "F5"}));
  EXPECT_EQ(key_cap_labels("F13", false), (std::pair<std::string, std::string>{}));
  EXPECT_EQ(key_cap_labels("AltRight", false), (std::pair<std::string, std::string>{"AltGr", "AGr"}));
}

TEST_F(DiagramFixture, KeyCapAtScaleZeroHasNoLabel) {
  Canvas flat{sprites, gpu, font, textures, skin, 0.0f};
  draw_key_cap(flat, {}, false, "Enter", {0, 0, 40, 8});
  EXPECT_EQ(sprites.size(), 2u);
}

TEST_F(DiagramFixture, ParagraphKeepsEmptyLines) {
  // Class 1 at scale 2: 20-pixel texts, 10 pixels a code point, 5 units.
  const Paragraph paragraph{30, 4, 12};
  const float below = paragraph.draw(canvas, "un deux\n\ntrois", 7.2f, {255, 255, 255});
  EXPECT_FLOAT_EQ(below, 7.2f + 12 * 4);  // "un", "deux", "", "trois"
  ASSERT_EQ(sprites.size(), 3u);
  EXPECT_EQ(sprites[0].rect, (Rect{8, 14, 20, 20}));
  EXPECT_EQ(sprites[1].rect[1], std::round((7.2f + 12) * 2));
  EXPECT_EQ(sprites[2].rect[1], std::round((7.2f + 36) * 2));
  EXPECT_FLOAT_EQ(draw_paragraph(paragraph, canvas, "", 7.2f, {255, 255, 255}), 7.2f);  // no line
  EXPECT_EQ(sprites.size(), 3u);
}

// Six code points a line of 30 units: a word too long for the paragraph is
// broken between its letters, and a bottom keeps what would run below it
// out, the last line kept saying so.
TEST_F(DiagramFixture, ParagraphBreaksLongWordsAndStopsAtItsBottom) {
  const Paragraph paragraph{30, 4, 12};
  const struct {
    const char* text;
    std::optional<float> bottom;
    std::vector<std::string> drawn;
    float below;
  } cases[] = {
      {"abcdefghijklmno", std::nullopt, {"abcdef", "ghijkl", "mno"}, 36},
      {"abcdefghijklmno", 24.0f, {"abcdef", "ghijk…"}, 24},
      {"un deux trois", 12.5f, {"un…"}, 12},
      {"un deux", 24.0f, {"un", "deux"}, 24},
      {"un deux trois", 11.0f, {}, 0},
  };
  for (const auto& c : cases) {
    textures.forget_texts(gpu);  // so that every text drawn is rendered anew
    font.rendered.clear();
    sprites.clear();
    EXPECT_EQ(paragraph.draw(canvas, c.text, 0, {255, 255, 255}, c.bottom), c.below) << c.text;
    EXPECT_EQ(font.rendered, c.drawn) << c.text;
    EXPECT_EQ(sprites.size(), c.drawn.size()) << c.text;
  }
  EXPECT_EQ(paragraph.lines(canvas, "abcdefghijklmno"), 3u);
  EXPECT_EQ(paragraph.lines(canvas, "un deux trois"), 3u);
}

}  // namespace
}  // namespace lumo::gfx
