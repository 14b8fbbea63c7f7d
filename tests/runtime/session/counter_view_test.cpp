// A counter's choice list as the session draws it: the rows of the cursor's
// page of eight, dimmed rows kept, the window above the message window.
#include "runtime/session/counter_view.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "support/fake_font.hpp"
#include "support/fake_gpu.hpp"

namespace lumo::session {
namespace {

constexpr gfx::TexId BORDER = 100;
constexpr gfx::TexId FILL = 101;
constexpr float W = 512.0F;
constexpr float MESSAGE_TOP = 300.0F;

struct Drawn {
  gfx::Sprites sprites;
  std::vector<std::string> texts;
};

Drawn draw(const CounterListView& view) {
  lumo::testing::FakeGpu gpu;
  lumo::testing::FakeFont font;
  gfx::Textures textures;
  Drawn d;
  draw_counter_list(d.sprites, textures, gpu, font, BORDER, FILL, view, W, MESSAGE_TOP, 10, 2.0F);
  d.texts = font.rendered;
  return d;
}

CounterListView rows(std::size_t n, std::size_t cursor) {
  CounterListView v;
  for (std::size_t i = 0; i < n; ++i) v.rows.emplace_back("r" + std::to_string(i), i != 1);
  v.cursor = cursor;
  return v;
}

bool said(const Drawn& d, std::string_view text) {
  return std::any_of(d.texts.begin(), d.texts.end(), [&](const std::string& t) { return t.find(text) != t.npos; });
}

TEST(CounterView, TheCursorsPageOfEightIsShown) {
  const struct {
    std::size_t rows, cursor;
    std::vector<std::string> shown, hidden;
  } cases[] = {
      {3, 0, {"r0", "r1", "r2"}, {}},
      {10, 2, {"r0", "r7"}, {"r8", "r9"}},
      {10, 9, {"r8", "r9"}, {"r0", "r7"}},
      {4, 40, {"r3"}, {}},  // a stale cursor marks the last row
  };
  for (const auto& c : cases) {
    const Drawn d = draw(rows(c.rows, c.cursor));
    for (const auto& t : c.shown) EXPECT_TRUE(said(d, t)) << c.rows << "/" << c.cursor << ": " << t;
    for (const auto& t : c.hidden) EXPECT_FALSE(said(d, t)) << c.rows << "/" << c.cursor << ": " << t;
  }
}

TEST(CounterView, TheWindowStandsAboveTheMessageWindowAndNothingWithoutRows) {
  const Drawn d = draw(rows(3, 0));
  ASSERT_FALSE(d.sprites.empty());
  for (const gfx::Sprite& s : d.sprites) {
    EXPECT_LE(s.rect[1] + s.rect[3], MESSAGE_TOP + 0.01F);
    EXPECT_LE(s.rect[0] + s.rect[2], W + 0.01F);
    EXPECT_GE(s.rect[0], 0.0F);
  }
  EXPECT_TRUE(draw(CounterListView{}).sprites.empty());
  const gfx::Rect tall = counter_list_rect(W, 20.0F, 30, 13.5F, 2.0F);
  EXPECT_GE(tall[1], 0.0F) << "never above the window";
}

// A row too long for the window takes the rows a smaller size, so that it
// ends inside the window (230 pixels wide at 512, 8 of them its edges).
TEST(CounterView, ALongRowStaysInsideTheWindow) {
  CounterListView v;
  v.rows = {{"herbe  8 G", true}, {"épée tournoyante du grand vent d'ouest  120 G", true}};
  const Drawn d = draw(v);
  const gfx::Rect box = counter_list_rect(W, MESSAGE_TOP, 2, 13.5F, 2.0F);
  std::size_t texts = 0;
  for (const gfx::Sprite& s : d.sprites) {
    if (s.tex == BORDER || s.tex == FILL) continue;
    ++texts;
    EXPECT_LE(s.rect[0] + s.rect[2], box[0] + box[2] - 4.0F + 0.01F) << "a row out of its window";
  }
  EXPECT_EQ(texts, 2U);
  EXPECT_TRUE(said(d, "120 G")) << "the price kept whole";
}

// A counter's list shows the party's gold in a window of its own, left of
// the list and above the message window; without gold, none.
TEST(CounterView, TheGoldStandsInItsOwnWindow) {
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  CounterListView v = rows(3, 0);
  v.gold = 120;
  const Drawn d = draw(v);
  EXPECT_TRUE(said(d, "120 G"));
  EXPECT_TRUE(said(d, "Or :"));
  const gfx::Rect list = counter_list_rect(W, MESSAGE_TOP, 3, 13.5F, 2.0F);
  const bool left_window = std::any_of(d.sprites.begin(), d.sprites.end(), [&](const gfx::Sprite& s) {
    return s.rect[0] + s.rect[2] <= list[0] && s.rect[1] + s.rect[3] <= MESSAGE_TOP + 0.01F;
  });
  EXPECT_TRUE(left_window);
  EXPECT_FALSE(said(draw(rows(3, 0)), " G"));
}

}  // namespace
}  // namespace lumo::session
