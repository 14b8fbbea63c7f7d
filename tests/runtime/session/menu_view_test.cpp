// The field menu's screen as sprites, on a 256 × 192 window (one window
// pixel per handheld pixel) with a font of fixed advance.
#include "runtime/session/menu_view.hpp"

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "support/fake_font.hpp"
#include "support/fake_gpu.hpp"

namespace lumo::session {
namespace {

constexpr gfx::Color FILL{0.0F, 0.0F, 0.03F, 0.95F};

class MenuViewTest : public ::testing::Test {
 protected:
  void SetUp() override { config::apply_language(config::Language::builtin(config::Lang::Fr)); }

  // A registry of its own for each drawing, so that every text it draws is rendered.
  gfx::Sprites draw(const FieldMenuView& v, float w = 256, float h = 192, bool pad = false) {
    textures_ = std::make_unique<gfx::Textures>();
    skin_.black = textures_->add(gpu_, gfx::Image{1, 1, {0, 0, 0, 255}}, false);
    skin_.white = textures_->white(gpu_);
    skin_.cursor = textures_->add(gpu_, gfx::Image{8, 8, std::vector<std::uint8_t>(256, 255)}, false);
    font_.rendered.clear();
    gfx::Sprites out;
    draw_menu(out, *textures_, gpu_, font_, skin_, v, w, h, 1.0F, {"A", "B", "X", "S"}, pad);
    return out;
  }
  // The window fills (their rect is the window inset by one pixel).
  static std::vector<gfx::Rect> windows(const gfx::Sprites& s, gfx::TexId black) {
    std::vector<gfx::Rect> out;
    for (const gfx::Sprite& x : s)
      if (x.tex == black && x.color == FILL)
        out.push_back({x.rect[0] - 1, x.rect[1] - 1, x.rect[2] + 2, x.rect[3] + 2});
    return out;
  }
  bool rendered(std::string_view text) const {
    return std::find(font_.rendered.begin(), font_.rendered.end(), text) != font_.rendered.end();
  }
  static FieldMenuView page(std::size_t entries, std::size_t cursor) {
    FieldMenuView v;
    for (const char* r : {"Objets", "Sorts", "Équipement", "Statut", "Divers", "Système"})
      v.menu.rubrics.push_back({r, true});
    for (std::size_t i = 0; i < entries; ++i) v.menu.entries.push_back({"ligne " + std::to_string(i), i % 2 == 0});
    v.menu.cursor = cursor;
    v.menu.rubric = 0;
    return v;
  }

  lumo::testing::FakeGpu gpu_;
  lumo::testing::FakeFont font_{0.5F};
  std::unique_ptr<gfx::Textures> textures_;
  MenuSkin skin_;
};

TEST_F(MenuViewTest, TheRubricListPagesByEight) {
  const struct {
    std::size_t entries;
    std::size_t cursor;
    bool title;
    float height;
    bool counter;
  } rows[] = {
      {9, 8, false, 23, true},    // page 2 of 2, one row
      {9, 8, true, 38, true},     // the same under a title
      {8, 7, false, 114, false},  // one full page
      {0, 0, false, 23, false},   // an empty list is still one row high
  };
  for (const auto& r : rows) {
    FieldMenuView v = page(r.entries, r.cursor);
    if (r.title) v.menu.title = "Sac";
    const auto w = windows(draw(v), skin_.black);
    // Command column, then the list.
    ASSERT_GE(w.size(), 2U) << r.entries;
    EXPECT_EQ(w[0], (gfx::Rect{6, 6, 118, 13 * 6 + 10}));
    EXPECT_EQ(w[1], (gfx::Rect{128, 6, 256 - 134, r.height})) << r.entries << " " << r.title;
    EXPECT_EQ(rendered("2/2"), r.counter) << r.entries;
    EXPECT_EQ(rendered("▶"), r.counter);
  }
}

TEST_F(MenuViewTest, PartyBlocksGoldAndGauges) {
  FieldMenuView v = page(3, 0);
  v.menu.rubric.reset();
  v.gold = 4321;
  v.party = {{"Ayla", 0, 40, 3, 5, 9}, {"Bo", 10, 40, 0, 2, 0}, {"Cy", 11, 40, 2, 3, 4}, {"Di", 40, 40, 1, 1, 1}};
  const gfx::Sprites s = draw(v);
  const auto w = windows(s, skin_.black);
  ASSERT_EQ(w.size(), 6U) << "command column, gold, four blocks";
  EXPECT_EQ(w[1], (gfx::Rect{6, 13 * 6 + 20, 118, 22}));
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_EQ(w[2 + i], (gfx::Rect{6 + 61.0F * static_cast<float>(i), 138, 59, 38})) << i;
  EXPECT_TRUE(rendered("4321"));
  EXPECT_TRUE(rendered("Nv5"));
  // HP fills: none for 0 HP, red at a quarter, yellow just above, green when full.
  std::vector<gfx::Sprite> hp;
  for (const gfx::Sprite& x : s)
    if (x.tex == skin_.white && x.rect[1] == 155 && x.color[3] == 1.0F) hp.push_back(x);
  ASSERT_EQ(hp.size(), 4U);
  EXPECT_EQ(hp[0].rect[2], 0.0F);
  EXPECT_EQ(hp[1].color, (gfx::Color{1.0F, 0.35F, 0.3F, 1.0F}));
  EXPECT_EQ(hp[2].color, (gfx::Color{1.0F, 0.8F, 0.3F, 1.0F}));
  EXPECT_EQ(hp[3].color, (gfx::Color{0.4F, 0.9F, 0.45F, 1.0F}));

  v.gold.reset();
  v.party.clear();
  EXPECT_EQ(windows(draw(v), skin_.black).size(), 1U) << "no gold window, no party block";
}

TEST_F(MenuViewTest, PanelsAndTheHintBar) {
  FieldMenuView v = page(2, 0);
  v.menu.title = "Sac";
  v.menu.panel = std::vector<std::string>{"Une aide"};
  v.party = {{"Ayla", 5, 5, 1, 1, 1}};
  auto w = windows(draw(v), skin_.black);
  ASSERT_EQ(w.size(), 3U) << "a help line replaces the party";
  EXPECT_EQ(w[2][0], 6.0F);
  EXPECT_EQ(w[2][1], 138.0F);

  v.menu.panel = std::vector<std::string>{"Sac"};
  w = windows(draw(v), skin_.black);
  ASSERT_EQ(w.size(), 4U) << "a panel equal to the title goes under the list; the party stays";
  EXPECT_EQ(w[2][0], 128.0F);
  EXPECT_EQ(w[2][1], 13 * 2 + 15 + 20.0F);

  v.menu.panel.reset();
  draw(v);
  EXPECT_TRUE(rendered("Choisir"));
  EXPECT_TRUE(rendered("Fermer"));
  EXPECT_FALSE(rendered("Détails")) << "no details on this row";
  draw(v, 256, 192, true);
  EXPECT_FALSE(rendered("Fermer")) << "no hint bar beside the touch pad";
  // A narrow window keeps the last items.
  draw(v, 120, 192);
  EXPECT_FALSE(rendered("Choisir"));
  EXPECT_TRUE(rendered("Fermer"));
}

TEST_F(MenuViewTest, OutlinesWithoutFramesAndNothingInAnEmptyWindow) {
  const gfx::Sprites s = draw(page(1, 0));
  const auto outline = std::count_if(s.begin(), s.end(), [&](const gfx::Sprite& x) {
    return x.tex == skin_.white && x.color == gfx::kWhiteColor && x.rect[3] == 1.0F;
  });
  EXPECT_GE(outline, 4) << "white one-pixel lines show on the dark fill";
  EXPECT_TRUE(draw(page(1, 0), 0, 0).empty());
}

}  // namespace
}  // namespace lumo::session
