/*
 * Checks the sprites and texts that draw_list_window emits for a paged list, and the place
 * text_window_rect gives a text window. Most tests go through draw, which lays a list out with
 * fake fonts and textures and returns the sprites in drawing order. The expected indexes rely on
 * that order: border, fill, then the optional parts, so a new sprite early in the list shifts the
 * later ones. One test composes the sprites into pixels instead.
 */
#include "runtime/gfx/list_window.hpp"

#include <gtest/gtest.h>

#include "support/compositor.hpp"
#include "support/fake_font.hpp"
#include "support/fake_gpu.hpp"

namespace lumo::gfx {
namespace {

using testing::FakeFont;
using testing::FakeGpu;

constexpr TexId kBorder = 100;
constexpr TexId kFill = 101;

// Draws a list window at (100, 50, 200, 300) with 10-pixel texts (FakeFont: 5
// pixels a code point) and u = 2; returns its sprites and the rendered texts.
struct Drawn {
  Sprites sprites;
  std::vector<std::string> texts;
};

Drawn draw(const ListWindow& list, Rect rect = {100, 50, 200, 300}) {
  // Everything is new for each call: a text already held by the texture store would not be
  // rendered again and would be absent from texts.
  FakeGpu gpu;
  FakeFont font;
  Textures textures;
  Drawn d;
  draw_list_window(d.sprites, textures, gpu, font, kBorder, kFill, rect, list, 10, 2);
  d.texts = font.rendered;
  return d;
}

ListWindow entries(std::size_t n, std::size_t per_page, std::size_t cursor) {
  ListWindow list;
  for (std::size_t i = 0; i < n; ++i) list.entries.push_back({"e" + std::to_string(i), "", true});
  list.per_page = per_page;
  list.cursor = cursor;
  return list;
}

TEST(ListWindow, EmptyListIsBorderAndFillOnly) {
  const Drawn d = draw(ListWindow{});
  ASSERT_EQ(d.sprites.size(), 2u);
  // The border sprite is the rectangle grown by u = 2 on each side, and the fill is laid over it.
  EXPECT_EQ(d.sprites[0].rect, (Rect{98, 48, 204, 304}));
  EXPECT_EQ(d.sprites[0].tex, kBorder);
  EXPECT_EQ(d.sprites[1].rect, (Rect{100, 50, 200, 300}));
  EXPECT_EQ(d.sprites[1].color, (Color{0.02f, 0.02f, 0.12f, 1}));
}

TEST(ListWindow, WhiteEdgedDeepBlueBoxOnScreen) {
  FakeGpu gpu;
  FakeFont font;
  Textures textures;
  const TexId white = textures.white(gpu);
  Sprites sprites;
  draw_list_window(sprites, textures, gpu, font, white, white, {10, 10, 20, 10}, ListWindow{}, 10, 2);
  const Image screen = testing::composite({40, 30}, {0, 0, 0}, gpu, textures, sprites);
  const auto rgb = [&](std::size_t x, std::size_t y) {
    const std::size_t at = (y * 40 + x) * 4;
    return std::array<int, 3>{screen.rgba[at], screen.rgba[at + 1], screen.rgba[at + 2]};
  };
  EXPECT_EQ(rgb(5, 5), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(rgb(8, 15), (std::array<int, 3>{255, 255, 255}));  // the 2-pixel border
  EXPECT_EQ(rgb(20, 15), (std::array<int, 3>{39, 39, 97}));    // 0.02, 0.02, 0.12 in linear light
  // The border runs from 8 to 32 across and from 8 to 22 down, ends excluded, so this is its last
  // pixel and the next check is just outside.
  EXPECT_EQ(rgb(31, 21), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(rgb(32, 22), (std::array<int, 3>{0, 0, 0}));
}

TEST(ListWindow, SecondPageWithTitleCounterArrowsAndFooter) {
  // Nine entries at eight a page make two pages, and cursor 8 is the only entry of the second.
  ListWindow list = entries(9, 8, 8);
  list.title = "Sorts";
  list.footer = "PM 12";
  const Drawn d = draw(list);
  EXPECT_EQ(d.texts, (std::vector<std::string>{"Sorts", "2/2", "◀", "▶", "▶ e8", "PM 12"}));
  // Rows: 8 + title + footer = 10; r = min((300 − 12) / 10, 13) = 13.
  // border, fill, title, separator, counter, ◀, ▶, highlight, row, footer
  ASSERT_EQ(d.sprites.size(), 10u);
  // Five code points of 5 pixels give a width of 25, set 8 pixels inside the window.
  EXPECT_EQ(d.sprites[2].rect, (Rect{108, 56, 25, 10}));
  EXPECT_EQ(d.sprites[3].rect, (Rect{108, 56 + 0.88f * 13, 184, 1}));
  EXPECT_EQ(d.sprites[4].rect, (Rect{292 - 15, 56, 15, 10}));  // right-aligned to xr
  // The page arrows stand outside the window, at half its height less one row: (300 − 13) / 2 =
  // 143.5.
  EXPECT_EQ(d.sprites[5].rect, (Rect{90, 50 + 143.5f, 5, 10}));
  EXPECT_EQ(d.sprites[6].rect, (Rect{303, 50 + 143.5f, 5, 10}));
  EXPECT_EQ(d.sprites[7].rect, (Rect{103, 69 - 0.08f * 13, 194, 0.96f * 13}));
  EXPECT_EQ(d.sprites[7].color, (Color{0.35f, 0.55f, 1, 0.32f}));
  EXPECT_EQ(d.sprites[8].rect[1], 69);              // row 1, under the title
  // The title row and eight entry rows are counted although this page shows one entry, so the
  // footer does not move between pages.
  EXPECT_EQ(d.sprites[9].rect[1], 56 + 13 * 9.0f);  // after a full page
}

TEST(ListWindow, PagingTable) {
  struct Case {
    std::size_t n, per_page, cursor;
    std::vector<std::string> texts;
  };
  // Exactly one full page shows neither counter nor arrows. Rows without the cursor start with
  // three spaces in place of the marker.
  const Case cases[] = {
      {8, 8, 0, {"▶ e0", "   e1", "   e2", "   e3", "   e4", "   e5", "   e6", "   e7"}},
      {3, 2, 99, {"2/2", "◀", "▶", "   e2"}},  // beyond the last: last page, no highlight
      {3, 0, 1, {"2/3", "◀", "▶", "▶ e1"}},    // no rows per page counts as one
  };
  for (const auto& c : cases) {
    const Drawn d = draw(entries(c.n, c.per_page, c.cursor));
    EXPECT_EQ(d.texts, c.texts) << c.n << " " << c.cursor;
  }
  const Drawn beyond = draw(entries(3, 2, 99));
  // An alpha of 0.32 marks the highlight of a focused list, so its absence means that no row is
  // highlighted.
  for (const auto& s : beyond.sprites) EXPECT_NE(s.color[3], 0.32f);
}

TEST(ListWindow, RowHeightShrinksButNeverExceedsTheTextSize) {
  const Drawn tall = draw(entries(2, 8, 0), {0, 0, 200, 1000});
  // Sprites 2 and 3 are the highlight and the first row. The height would allow 494 pixels a row,
  // but 13 is the cap.
  EXPECT_EQ(tall.sprites[4].rect[1], 6 + 13.0f);  // second row: 1.3 × 10
  const Drawn small = draw(entries(4, 8, 0), {0, 0, 200, 52});
  EXPECT_EQ(small.sprites[4].rect[1], 6 + 10.0f);  // (52 − 12) / 4
}

TEST(ListWindow, UnfocusedAndDisabledColours) {
  ListWindow list = entries(2, 8, 0);
  list.focused = false;
  list.entries[1].enabled = false;
  list.entries[1].right = "10 po";
  FakeGpu gpu;
  FakeFont font;
  Textures textures;
  Sprites sprites;
  draw_list_window(sprites, textures, gpu, font, kBorder, kFill, {0, 0, 200, 100}, list, 10, 2);
  EXPECT_EQ(sprites[2].color[3], 0.14f);
  // The text colour is rendered into the texture, not put in the sprite's colour, so it is read
  // from the first texel.
  const auto rgb = [&](std::size_t i) {
    const auto& t = gpu.texture(textures.get(sprites[i].tex).handle);
    return Rgb{t.rgba[0], t.rgba[1], t.rgba[2]};
  };
  EXPECT_EQ(rgb(3), (Rgb{150, 150, 165}));
  EXPECT_EQ(rgb(4), (Rgb{120, 120, 130}));
  EXPECT_EQ(rgb(5), (Rgb{120, 120, 130}));
  // The right-hand text ends 8 pixels inside the 200-pixel window.
  EXPECT_EQ(sprites[5].rect[0] + sprites[5].rect[2], 192);
}

TEST(TextWindowRect, WithAndWithoutThePad) {
  const Rect plain = text_window_rect(1280, 960, {});
  const Rect expected{102.4f, 652.8f, 1075.2f, 259.2f};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(plain[i], expected[i], 1e-3f);

  // Narrow bands: between them at the bottom.
  const Rect bottom = text_window_rect(1000, 600, {true, 150, 200, 100, 90});
  // The bands leave 1000 − 150 − 200 = 650 pixels, above the 400 that make up 40 %, and the window
  // ends 100 above the bottom.
  EXPECT_EQ(bottom, (Rect{150, 500 - 0.27f * 600, 650, 0.27f * 600}));
  // Wide bands: less than 40 % left, so at the top right of the shoulder button.
  const Rect top = text_window_rect(1000, 600, {true, 300, 400, 100, 120});
  // Only 300 pixels are left here. The window goes to y = 18 and keeps 120 clear on both sides:
  // 1000 − 240 = 760.
  EXPECT_EQ(top, (Rect{120, 18, 760, 0.27f * 600}));
}

}  // namespace
}  // namespace lumo::gfx
