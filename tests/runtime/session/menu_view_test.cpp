// The field menu's screen as sprites, on a 256 × 192 window (one window
// pixel per handheld pixel) with a font of fixed advance.
#include "runtime/session/menu_view.hpp"

#include <algorithm>
#include <memory>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "config/language.hpp"
#include "support/fake_font.hpp"
#include "support/fake_gpu.hpp"

namespace lumo::session {
namespace {

constexpr gfx::Color FILL{0.0F, 0.0F, 0.03F, 0.95F};
constexpr gfx::Color POPUP_FILL{0.0F, 0.0F, 0.03F, 1.0F};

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
  // The window fills (their rect is the window inset by one pixel); with
  // `popups`, only those of the windows opened over others, which are opaque.
  static std::vector<gfx::Rect> windows(const gfx::Sprites& s, gfx::TexId black, bool popups = false) {
    std::vector<gfx::Rect> out;
    for (const gfx::Sprite& x : s)
      if (x.tex == black && (x.color == POPUP_FILL || (!popups && x.color == FILL)))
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

  // A help line too long for two rows takes the room down to the hint bar,
  // its rows closer; one too long even for that ends in "…".
  const auto words = [](int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += fmt::format("m{:02} ", i);
    return out;
  };
  v.menu.panel = std::vector<std::string>{words(30)};  // 120 code points: three rows of 224 units
  w = windows(draw(v), skin_.black);
  ASSERT_EQ(w.size(), 3U);
  EXPECT_EQ(w[2][1], 138.0F);
  EXPECT_LE(w[2][1] + w[2][3], 176.0F) << "above the hint bar";
  const auto rows = std::count_if(font_.rendered.begin(), font_.rendered.end(),
                                  [](const std::string& t) { return t.starts_with("m"); });
  EXPECT_EQ(rows, 3) << "the whole line is shown";
  v.menu.panel = std::vector<std::string>{words(80)};
  w = windows(draw(v), skin_.black);
  EXPECT_LE(w[2][1] + w[2][3], 176.0F);
  EXPECT_TRUE(
      std::any_of(font_.rendered.begin(), font_.rendered.end(), [](const std::string& t) { return t.ends_with("…"); }));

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

TEST_F(MenuViewTest, AMembersElevenStatusLinesAllShowAtFourByThree) {
  std::vector<std::string> stats{"Ayla", "Niv. 1"};
  for (int k = 2; k < 11; ++k) stats.push_back("stat " + std::to_string(k));
  for (const std::size_t members : {1U, 2U}) {
    FieldMenuView v = page(members, 0);
    v.menu.title = "Statut";
    v.menu.panel = stats;
    v.party = {{"Ayla", 5, 5, 1, 1, 1}};
    draw(v);
    for (const std::string& line : stats) EXPECT_TRUE(rendered(line)) << members << " members: " << line;
    const auto w = windows(draw(v), skin_.black);
    ASSERT_FALSE(w.empty());
    const gfx::Rect& panel = w.back();
    EXPECT_EQ(panel[0], 128.0F) << "in the right column";
    EXPECT_LE(panel[1] + panel[3], 176.0F) << members << " members: above the hint bar";
  }
}

TEST(MenuHints, NameTheKeysOfTheDeviceInUse) {
  const config::Controls controls = config::Controls::default_controls();
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  // Confirm, Cancel, Map, Menu and Run: the French keyboard is AZERTY.
  EXPECT_EQ(key_labels(controls, false), (KeyLabels{"Entrée", "Échap", "M", "X", "Maj gauche"}));
  EXPECT_EQ(key_labels(controls, true), (KeyLabels{"A", "B", "Select", "Y", "X"}));
  config::apply_language(config::Language::builtin(config::Lang::En));
  EXPECT_EQ(key_labels(controls, false), (KeyLabels{"Enter", "Esc", ";", "X", "Left Shift"}));
  config::apply_language(config::Language::builtin(config::Lang::Fr));
}

TEST_F(MenuViewTest, OutlinesWithoutFramesAndNothingInAnEmptyWindow) {
  const gfx::Sprites s = draw(page(1, 0));
  const auto outline = std::count_if(s.begin(), s.end(), [&](const gfx::Sprite& x) {
    return x.tex == skin_.white && x.color == gfx::kWhiteColor && x.rect[3] == 1.0F;
  });
  EXPECT_GE(outline, 4) << "white one-pixel lines show on the dark fill";
  EXPECT_TRUE(draw(page(1, 0), 0, 0).empty());
}

// The rects of the sprites drawn with `tex`, in order.
std::vector<gfx::Rect> rects_of(const gfx::Sprites& s, gfx::TexId tex) {
  std::vector<gfx::Rect> out;
  for (const gfx::Sprite& x : s)
    if (x.tex == tex) out.push_back(x.rect);
  return out;
}

class MenuScreensTest : public MenuViewTest {
 protected:
  void SetUp() override {
    MenuViewTest::SetUp();
    textures_ = std::make_unique<gfx::Textures>();
  }
  // A picture of its own for each use, so that each can be found in the sprites.
  gfx::TexId picture() {
    ++next_;
    return textures_->add(gpu_, gfx::Image{1, 1, {next_, 0, 0, 255}}, false);
  }
  gfx::Sprites draw_with(const FieldMenuView& v, float w = 256) {
    font_.rendered.clear();
    gfx::Sprites out;
    draw_menu(out, *textures_, gpu_, font_, skin_, v, w, 192, 1.0F, {"Entrée", "Échap", "M", "X", "Maj"}, false);
    return out;
  }
  void skin_up() {
    skin_.black = textures_->add(gpu_, gfx::Image{1, 1, {0, 0, 0, 255}}, false);
    skin_.white = textures_->white(gpu_);
    skin_.cursor = picture();
    skin_.up = picture();
    skin_.down = picture();
    for (auto& set : skin_.corners) set = std::array<gfx::TexId, 4>{picture(), picture(), picture(), picture()};
    skin_.equipped_mark = picture();
    icon_ = picture();
    skin_.icon = [this](const party::ItemIcon&) { return std::optional<gfx::TexId>(icon_); };
  }
  static FieldMenuView equipment(std::size_t items) {
    FieldMenuView v;
    v.menu.rubrics = {{"Objets", true}};
    party::EquipView e;
    e.member = "Ayla";
    e.level = 7;
    e.slot_label = "Arme";
    for (std::size_t i = 0; i < items; ++i)
      e.grid.push_back({party::ItemIcon{"w", static_cast<std::uint32_t>(i)}, i == 0, i != 2});
    e.total = items;
    v.menu.equip = e;
    return v;
  }

  std::uint8_t next_ = 0;
  gfx::TexId icon_ = 0;
};

TEST_F(MenuScreensTest, TheEquipmentGridLaysItsItemsFourToARow) {
  skin_up();
  FieldMenuView v = equipment(9);
  v.menu.equip->on_slots = false;
  v.menu.equip->place = 5;
  const gfx::Sprites s = draw_with(v);
  const auto icons = rects_of(s, icon_);
  ASSERT_EQ(icons.size(), 9U);
  // R = 256 - 132 = 124: rows at y 68, 94 and 120.
  EXPECT_EQ(icons[0], (gfx::Rect{138, 68, 24, 24}));
  EXPECT_EQ(icons[3], (gfx::Rect{216, 68, 24, 24}));
  EXPECT_EQ(icons[4], (gfx::Rect{138, 94, 24, 24}));
  EXPECT_EQ(icons[8], (gfx::Rect{138, 120, 24, 24}));
  // A piece the member may not wear is dimmed; the worn one carries the mark.
  for (const gfx::Sprite& x : s) {
    if (x.tex == icon_ && x.rect[0] == 190 && x.rect[1] == 68) {
      EXPECT_EQ(x.color, (gfx::Color{0.4F, 0.4F, 0.4F, 1.0F}));
    }
  }
  EXPECT_EQ(rects_of(s, *skin_.equipped_mark), (std::vector<gfx::Rect>{{150, 80, 12, 12}}));
  // The grid cursor on item 5 (164, 94): the first corner set around it.
  EXPECT_EQ(rects_of(s, (*skin_.corners[0])[0]), (std::vector<gfx::Rect>{{161, 91, 8, 8}}));
  EXPECT_EQ(rects_of(s, (*skin_.corners[0])[3]), (std::vector<gfx::Rect>{{183, 113, 8, 8}}));
  EXPECT_TRUE(rects_of(s, (*skin_.corners[1])[0]).empty()) << "the slot row has no focus";
  EXPECT_TRUE(rendered("Niv. 7"));
  EXPECT_TRUE(rendered("Y : Trier")) << "the sort hint names the handheld's button";

  EXPECT_TRUE(rendered("6")) << "the position, plus one";
  EXPECT_TRUE(rendered("9")) << "the total";
  // After the sort button where it fits before the name tag (a 16:9
  // canvas); at 4:3 in the hints' row at the foot of the model's hole.
  const gfx::TexId sort_hint = textures_->text(gpu_, font_, "Y : Trier", 9, {230, 210, 170});
  ASSERT_EQ(rects_of(s, sort_hint).size(), 1U);
  EXPECT_EQ(rects_of(s, sort_hint)[0][0], 12.0F);
  EXPECT_EQ(rects_of(s, sort_hint)[0][1], 126.0F);
  const auto wide = rects_of(draw_with(v, 341), sort_hint);
  ASSERT_EQ(wide.size(), 1U);
  EXPECT_EQ(wide[0][0], 90.0F);
  EXPECT_EQ(wide[0][1], 3.0F);

  // On the slot row: the tab's corners, no grid cursor, whatever the grid cursor.
  v.menu.equip->on_slots = true;
  v.menu.equip->slot = 2;
  const gfx::Sprites on_slots = draw_with(v);
  EXPECT_TRUE(rects_of(on_slots, (*skin_.corners[0])[0]).empty());
  EXPECT_EQ(rects_of(on_slots, (*skin_.corners[1])[0]), (std::vector<gfx::Rect>{{153, 14, 8, 8}}));
  // A piece being moved: the third set at its place.
  v.menu.equip->move_mark = 1;
  EXPECT_EQ(rects_of(draw_with(v), (*skin_.corners[2])[0]), (std::vector<gfx::Rect>{{161, 65, 8, 8}}));
}

// A slot with no piece at all shows none of none, not the first of none.
TEST_F(MenuScreensTest, NoPieceIsNoneOfNone) {
  skin_up();
  draw_with(equipment(0));
  EXPECT_TRUE(rendered("0"));
  EXPECT_FALSE(rendered("1"));
}

TEST_F(MenuScreensTest, TheEquipmentScreensTextsAndActionList) {
  skin_up();
  FieldMenuView v = equipment(6);
  v.menu.equip->on_slots = false;
  v.menu.equip->place = 5;
  v.menu.equip->piece = "Épée";
  v.menu.equip->icon = party::ItemIcon{"w", 1};
  v.menu.equip->about = {"Attaque  5 > 10  (+5)", "Défense  3 > 3  (0)", "caché"};
  const gfx::Sprites s = draw_with(v);
  EXPECT_EQ(windows(s, skin_.black), (std::vector<gfx::Rect>{{6, 142, 112, 46}})) << "the text window alone";
  EXPECT_TRUE(rendered("Attaque  5 > 10  (+5)"));
  EXPECT_TRUE(rendered("Défense  3 > 3  (0)"));
  EXPECT_FALSE(rendered("caché")) << "two lines at most";
  EXPECT_EQ(rects_of(s, icon_).front(), (gfx::Rect{129, 38, 24, 24})) << "the header item's icon";
  EXPECT_FALSE(rendered("Select : Détails"));

  v.menu.can_detail = true;
  draw_with(v);
  EXPECT_TRUE(rendered("Select : Détails"));

  // The action list beside the grid row of the cursor (row 1).
  v.menu.equip->actions_open = true;
  v.menu.entries = {{"Équiper", true}, {"Déplacer", false}, {"Annuler", true}};
  v.menu.cursor = 2;
  const gfx::Sprites acting = draw_with(v);
  const auto w = windows(acting, skin_.black);
  ASSERT_EQ(w.size(), 2U);
  EXPECT_EQ(w[1], (gfx::Rect{42, 90, 78, 49}));
  EXPECT_EQ(windows(acting, skin_.black, true), std::vector<gfx::Rect>{w[1]}) << "the action list alone is opaque";
  EXPECT_FALSE(rendered("Select : Détails"));
  const auto cursor = rects_of(acting, skin_.cursor);
  ASSERT_EQ(cursor.size(), 1U);
  EXPECT_FLOAT_EQ(cursor[0][1], 90 + 5 + 26 + 2);

  // A piece's long name and its own description stay inside their frames:
  // the name squeezed to the header (92 pixels from x = 155), the
  // description wrapped in the text window (96 pixels of text from x = 16),
  // its second line marked where the rest is left out.
  v.menu.equip->actions_open = false;
  v.menu.equip->piece = "Lance infaillible du grand chasseur";
  v.menu.equip->about = {"Une lance longue et fine dont la pointe ne manque jamais sa cible."};
  const gfx::Sprites about = draw_with(v);
  std::size_t lines = 0;
  for (const gfx::Sprite& x : about) {
    if (x.rect[1] == 44.0F) {
      EXPECT_LE(x.rect[0] + x.rect[2], 124.0F + 31.0F + 92.0F) << "the header's name";
    }
    if (x.rect[1] >= 147.0F && x.rect[1] < 171.0F && x.rect[0] == 16.0F) {
      ++lines;
      EXPECT_LE(x.rect[0] + x.rect[2], 16.0F + 96.0F) << "a description line";
    }
  }
  EXPECT_EQ(lines, 2U);
  EXPECT_TRUE(std::ranges::any_of(font_.rendered, [](const std::string& t) { return t.ends_with("…"); }));
}

TEST_F(MenuScreensTest, TheAttitudesViewAndItsPicker) {
  skin_up();
  FieldMenuView v;
  v.menu.rubrics = {{"Objets", true}};
  party::AttitudeView a;
  a.title = "Attitudes";
  a.slots[0] = {"Haut", "Prudence"};
  a.confirm = "Valider";
  a.cursor = 7;
  v.menu.attitudes = a;
  gfx::Sprites s = draw_with(v);
  EXPECT_EQ(windows(s, skin_.black), (std::vector<gfx::Rect>{{8, 8, 152, 168}}));
  EXPECT_TRUE(rendered("Valider")) << "the row past the slots";
  auto cursor = rects_of(s, skin_.cursor);
  ASSERT_EQ(cursor.size(), 1U);
  EXPECT_FLOAT_EQ(cursor[0][1], 165) << "row 8 at y = 163";

  // Seventeen choices with the cursor on the last: page 2 holds one, at the
  // left column's first row; earlier pages are above.
  for (std::size_t i = 0; i < 17; ++i) v.menu.attitudes->choices.push_back({"choix " + std::to_string(i), true});
  v.menu.attitudes->choice_cursor = 16;
  s = draw_with(v);
  EXPECT_EQ(windows(s, skin_.black).back(), (gfx::Rect{32, 8, 224, 152}));
  EXPECT_EQ(windows(s, skin_.black, true), (std::vector<gfx::Rect>{{32, 8, 224, 152}})) << "the picker is opaque";
  EXPECT_TRUE(rendered("choix 16"));
  EXPECT_FALSE(rendered("choix 15"));
  cursor = rects_of(s, skin_.cursor);
  ASSERT_EQ(cursor.size(), 2U);
  EXPECT_FLOAT_EQ(cursor[0][2], 8) << "the slot's cursor, dimmed";
  EXPECT_EQ(cursor[0][0], 41.0F) << "it does not bob while the picker is open";
  EXPECT_FLOAT_EQ(cursor[1][1], 22) << "the choice's cursor on the first row";
  EXPECT_EQ(rects_of(s, skin_.up).size(), 1U);
  EXPECT_TRUE(rects_of(s, skin_.down).empty()) << "no later page";
  v.menu.attitudes->choice_cursor = 0;
  s = draw_with(v);
  EXPECT_TRUE(rects_of(s, skin_.up).empty());
  ASSERT_EQ(rects_of(s, skin_.down).size(), 1U);
  EXPECT_FLOAT_EQ(rects_of(s, skin_.down)[0][1], 146);
}

// Whether a sprite of `tex` (any texture when none) has its top-left corner at (x, y).
bool drawn_at(const gfx::Sprites& s, float x, float y, std::optional<gfx::TexId> tex = std::nullopt) {
  return std::any_of(s.begin(), s.end(), [&](const gfx::Sprite& sp) {
    return (!tex || sp.tex == *tex) && sp.rect[0] == x && sp.rect[1] == y;
  });
}

TEST_F(MenuScreensTest, DetailsCards) {
  skin_up();
  FieldMenuView v;
  v.menu.rubrics = {{"Objets", true}};
  party::Details member;
  member.title = "Ayla";
  member.lines = {"Niv. 3", "PV 20"};
  const party::ItemIcon sword{"w", 3};
  const party::ItemIcon ring{"r", 9};
  member.rows = {{"Épée", sword},           {"—", std::nullopt},
                 {"Tunique", std::nullopt}, {"—", std::nullopt},
                 {"Chapeau", std::nullopt}, {"—", std::nullopt},
                 {"—", std::nullopt},       {"Anneau d'une longueur démesurée", ring}};
  member.footer = "Niveau";
  member.footer_number = 12;
  v.menu.details = member;
  // The left pane is 120 wide on a 256 canvas and 205 on a 16:9 one: one
  // column; from a canvas 366 wide on, two, the second line at the top of
  // the second column.
  const struct {
    float wc;
    gfx::Rect second_line;
  } rows[] = {{256, {12, 35}}, {341, {12, 35}}, {366, {12 + (366 - 152) / 2.0F, 23}}};
  for (const auto& r : rows) {
    const gfx::Sprites s = draw_with(v, r.wc);
    const auto w = windows(s, skin_.black);
    ASSERT_FALSE(w.empty());
    EXPECT_EQ(w.back(), (gfx::Rect{4, 4, r.wc - 136, 168})) << r.wc;
    const bool placed = std::any_of(s.begin(), s.end(), [&](const gfx::Sprite& x) {
      return x.rect[0] == r.second_line[0] && x.rect[1] == r.second_line[1];
    });
    EXPECT_TRUE(placed) << r.wc;
    // The rows in the order 0, 1, 4, 2, 5, 3, 6, 7, 18 apart from y = 40,
    // each piece's icon 16 × 16 left of its name.
    EXPECT_EQ(rects_of(s, icon_), (std::vector<gfx::Rect>{{r.wc - 121, 40, 16, 16}, {r.wc - 121, 166, 16, 16}}))
        << r.wc;
    EXPECT_TRUE(drawn_at(s, r.wc - 103, 40)) << "the first piece's name";
    // The footer under the left pane: its text, then its number.
    EXPECT_TRUE(drawn_at(s, (r.wc - 128) / 16, 177)) << r.wc;
    EXPECT_TRUE(drawn_at(s, (r.wc - 128) * 121 / 128, 177)) << r.wc;
    if (r.wc == 256) {
      EXPECT_TRUE(rendered("Anneau d'une l…")) << "a long piece is cut to 14 characters";
      EXPECT_TRUE(rendered("Tunique"));
      EXPECT_TRUE(rendered("Niveau"));
      EXPECT_TRUE(rendered("12"));
    }
  }
  // The icons go only where a picture answers.
  skin_.icon = [](const party::ItemIcon&) { return std::optional<gfx::TexId>(); };
  EXPECT_TRUE(rects_of(draw_with(v), icon_).empty());
  skin_up();
  // An item's card: a page of text, its lines wrapped, a blank line kept.
  party::Details item;
  item.title = "Herbe";
  item.lines = {"Soigne un peu.", "", "Revente : 4 G"};
  item.count = 3;
  v.menu.details = item;
  draw_with(v);
  EXPECT_TRUE(rendered("× 3"));
  EXPECT_TRUE(rendered("Revente : 4 G"));
  EXPECT_TRUE(rendered("Herbe"));
}

TEST_F(MenuScreensTest, TheTreasureMapCard) {
  skin_up();
  // Cells of their own sizes, drawn at those sizes.
  for (std::size_t i = 0; i < skin_.tmuo.size(); ++i)
    skin_.tmuo[i] = textures_->add(gpu_,
                                   gfx::Image{10 + static_cast<std::uint32_t>(i), 4,
                                              std::vector<std::uint8_t>(static_cast<std::size_t>(10 + i) * 16, 255)},
                                   false);
  const gfx::TexId place = picture();
  std::vector<std::string> asked;
  skin_.picture = [&](const std::string& path) -> std::optional<gfx::TexId> {
    asked.push_back(path);
    if (path == "lieu.pac") return place;
    return std::nullopt;
  };
  FieldMenuView v;
  v.menu.rubrics = {{"Objets", true}};
  party::Details d;
  d.title = "Grotte";
  party::MapCardFace card;
  card.picture = "lieu.pac";
  card.name = "Grotte";  // 6 code points: 27 pixels
  card.second = "Niv. 40";
  card.number = 12;
  card.rows = {{"Orbe", "7"}, {"Epee", "50"}, {"Or", "100"}};
  card.texts = {"Ayla", "Bran"};
  d.map = card;
  v.menu.details = d;
  // A canvas 300 wide: the card's left edge A = 22.
  const gfx::Sprites s = draw_with(v, 300);
  EXPECT_EQ(asked, (std::vector<std::string>{"lieu.pac"}));
  EXPECT_EQ(rects_of(s, place), (std::vector<gfx::Rect>{{22, 0, 256, 192}}));
  EXPECT_EQ(rects_of(s, *skin_.tmuo[0]), (std::vector<gfx::Rect>{{27, 5, 10, 4}}));
  EXPECT_EQ(rects_of(s, *skin_.tmuo[2]), (std::vector<gfx::Rect>{{27, 30, 12, 4}}));
  EXPECT_EQ(rects_of(s, *skin_.tmuo[1]), (std::vector<gfx::Rect>{{128, 130, 11, 4}}));
  EXPECT_EQ(rects_of(s, *skin_.tmuo[3]), (std::vector<gfx::Rect>{{22, 129, 13, 4}}));
  EXPECT_TRUE(rects_of(s, *skin_.tmuo[4]).empty());
  // Texts: the name, the level after it, the number, the treasures with
  // their values placed by length, and the two names right-aligned to A + 95.
  const struct {
    float x, y;
    const char* what;
  } texts[] = {
      {33, 6, "name"},
      {33 + 27 + 9, 6, "level"},
      {203, 36, "number"},
      {138, 143, "first treasure"},
      {253, 143, "7"},
      {248, 156, "50"},
      {244, 169, "100"},
      {117 - 18, 149, "discoverer"},
      {117 - 18, 173, "conqueror"},
  };
  for (const auto& t : texts) EXPECT_TRUE(drawn_at(s, t.x, t.y)) << t.what;
  EXPECT_FALSE(rendered("Select : Détails")) << "no hints under a card";

  // Without the picture file, the base nor a number: the blue fill, the
  // texts all the same, no number cell.
  card.picture = "absent.pac";
  card.number.reset();
  v.menu.details->map = card;
  const gfx::Sprites bare = draw_with(v, 300);
  EXPECT_TRUE(rects_of(bare, place).empty());
  EXPECT_TRUE(rects_of(bare, *skin_.tmuo[2]).empty());
  EXPECT_FALSE(drawn_at(bare, 203, 36));
  EXPECT_TRUE(std::any_of(bare.begin(), bare.end(), [&](const gfx::Sprite& x) {
    return x.tex == skin_.black && x.color == gfx::Color{0.1F, 0.15F, 0.4F, 1.0F} &&
           x.rect == gfx::Rect{0, 0, 300, 192};
  }));
  skin_.tmap_base = picture();
  EXPECT_EQ(rects_of(draw_with(v, 300), *skin_.tmap_base), (std::vector<gfx::Rect>{{0, 0, 300, 192}}));
}

TEST(StoryPage, TheScreensStackOrStandSideBySide) {
  const struct {
    float w, h, pad;
    float k;
    gfx::Rect map, text;
  } rows[] = {
      {1280, 960, 0, 2.5F, {320, 0, 640, 480}, {320, 480, 640, 480}},
      {1920, 1080, 0, 3.75F, {0, 180, 960, 720}, {960, 180, 960, 720}},
      {1920, 1080, 400, 2.96875F, {0, 255, 760, 570}, {760, 255, 760, 570}},
  };
  for (const auto& r : rows) {
    const StoryScreens s = story_screens(r.w, r.h, r.pad);
    EXPECT_FLOAT_EQ(s.k, r.k) << r.w << " " << r.pad;
    EXPECT_EQ(s.map, r.map) << r.w << " " << r.pad;
    EXPECT_EQ(s.text, r.text) << r.w << " " << r.pad;
  }
  EXPECT_EQ(story_screens(0, 0, 0).k, 0.0F);
}

TEST(StoryPage, ThePlaceTabAndTheSummaryShrunkToNineLines) {
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  lumo::testing::FakeGpu gpu;
  lumo::testing::FakeFont font{0.5F};
  gfx::Textures textures;
  StorySkin skin;
  skin.black = textures.add(gpu, gfx::Image{1, 1, {0, 0, 0, 255}}, false);
  skin.white = textures.white(gpu);
  // 512 × 384: stacked, one window pixel per handheld pixel, the map screen at (128, 0).
  const auto draw = [&](const party::StoryPage& page) {
    gfx::Sprites out;
    std::vector<gfx::Rect> asked;
    font.rendered.clear();
    draw_story_page(out, textures, gpu, font, skin, page, 512, 384, 0,
                    [&](gfx::Sprites&, gfx::Rect r) { asked.push_back(r); });
    EXPECT_EQ(asked, (std::vector<gfx::Rect>{{128, 0, 256, 192}}));
    return out;
  };
  gfx::Sprites s = draw({"", ""});
  ASSERT_FALSE(s.empty());
  EXPECT_EQ(s[0].rect, (gfx::Rect{-1, -1, 514, 386})) << "the backdrop";
  EXPECT_TRUE(rects_of(s, skin.white).empty()) << "no place, no tab";
  EXPECT_TRUE(font.rendered.size() == 1 && font.rendered[0] == "L'histoire jusqu'ici…") << "the header alone";

  // A long place gives a tab 256 wide, flush with the map screen's left edge.
  s = draw({"", std::string(100, 'x')});
  const auto tabs = rects_of(s, skin.white);
  ASSERT_EQ(tabs.size(), 2U);
  EXPECT_EQ(tabs[1], (gfx::Rect{128, 0, 256, 16}));

  // Twelve lines at every size: the first nine at size 7 (k = 1), the first
  // line's top at 192 + 47 - 7.
  std::string summary;
  for (int i = 0; i < 12; ++i) summary += (i ? "\n" : "") + std::string("ligne") + std::to_string(i);
  s = draw({summary, ""});
  EXPECT_TRUE(std::find(font.rendered.begin(), font.rendered.end(), "ligne8") != font.rendered.end());
  EXPECT_TRUE(std::find(font.rendered.begin(), font.rendered.end(), "ligne9") == font.rendered.end());
  const bool first_line = std::any_of(s.begin(), s.end(), [](const gfx::Sprite& x) {
    return x.rect[0] == 128 + 18 && x.rect[1] == 192 + 47 - 7 && x.rect[3] == 7;
  });
  EXPECT_TRUE(first_line);
}

}  // namespace
}  // namespace lumo::session
