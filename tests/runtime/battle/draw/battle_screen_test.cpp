// The battle's windows as sprite lists: the numbers, the status windows, the
// command lists and the message window, with the screen view of a real battle.
#include "runtime/battle/draw/battle_screen.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "runtime/battle/draw/battle_sprites.hpp"
#include "runtime/battle/draw/battle_stage.hpp"
#include "support/battle_fixture.hpp"
#include "support/fake_font.hpp"
#include "support/fake_gpu.hpp"
#include "support/sample_assets.hpp"
#include "support/temp_dir.hpp"

namespace lumo::battle {
namespace {

// The windows' words are the French ones.
class French : public ::testing::Environment {
 public:
  // GoogleTest calls this once before the first test. The language is process-wide state, so the
  // other tests linked into the same program see French words too.
  void SetUp() override { config::apply_language(config::Language::builtin(config::Lang::Fr)); }
};
// The call runs during static initialisation, before main starts the tests. GoogleTest takes
// ownership of the environment and deletes it; the pointer exists only so that the call has
// somewhere to run.
const auto* const french = ::testing::AddGlobalTestEnvironment(new French);

// The ids follow from the order in which Screen fills its texture table, and its constructor
// checks both. A texture added before these two would shift them.
constexpr gfx::TexId BLACK = 0;
constexpr gfx::TexId WHITE = 1;

// Everything one draw call needs, built afresh for each test. The texture order is part of the
// contract: black is 0, white 1, the fifty digits 2 to 51 and the frame 52, so whatever comes
// later was made while drawing.
struct Screen {
  testing::FakeGpu gpu;
  // Each code point is half the text size wide, so 15 code points at 22 pixels measure 15 · 22 ·
  // 0.5 = 165.
  testing::FakeFont font{0.5F};
  gfx::Textures textures;
  std::vector<NumberStyle> styles;
  gfx::Sprites out;

  Screen() {
    EXPECT_EQ(textures.add(gpu, gfx::Image{1, 1, {0, 0, 0, 255}}, false), BLACK);
    EXPECT_EQ(textures.white(gpu), WHITE);
    // Five styles of 8 × 12 digits; the last one with a 20 × 10 frame.
    for (int s = 0; s < 5; ++s) {
      NumberStyle style;
      // The pixels are all zero because the tests look only at the texture's size and id.
      for (auto& d : style.digits)
        d = textures.add(gpu, gfx::Image{8, 12, std::vector<std::uint8_t>(8 * 12 * 4)}, false);
      if (s == 4) style.icon = textures.add(gpu, gfx::Image{20, 10, std::vector<std::uint8_t>(20 * 10 * 4)}, false);
      styles.push_back(style);
    }
  }

  OverlayPlace place(float w, float h) const {
    OverlayPlace p;
    p.w = w;
    p.h = h;
    // The tighter axis sets the scale: 1024 × 768 gives min(4, 2) = 2, and 1000 × 768 gives 2 as
    // well, since the height limits both.
    p.k = std::min(w / 256.0F, h / 384.0F);
    p.black = BLACK;
    p.white = WHITE;
    p.styles = styles;
    return p;
  }

  const gfx::Sprite& sprite_of(gfx::TexId tex) const {
    for (const auto& s : out)
      if (s.tex == tex) return s;
    ADD_FAILURE() << "no sprite of texture " << tex;
    return out.front();
  }

  std::vector<gfx::Sprite> of_texture(gfx::TexId tex) const {
    std::vector<gfx::Sprite> list;
    for (const auto& s : out)
      if (s.tex == tex) list.push_back(s);
    return list;
  }

  // The sprites showing a rendered text.
  std::vector<gfx::Sprite> texts() const {
    std::vector<gfx::Sprite> list;
    // The threshold is 52, the id of the tension frame and the last texture the constructor adds.
    // Adding another fixed texture there means raising it, or that texture would count as text.
    for (const auto& s : out)
      if (s.tex > WHITE + 51) list.push_back(s);
    return list;
  }
};

// An eye 10 units in front of the origin looking at it.
EyeView front_eye() { return EyeView{{0.0F, 0.0F, 10.0F}, {0.0F, 0.0F, 0.0F}, 30.0F}; }

// The world x at depth 0 that the front eye projects to window x `px` in a w × h window.
float world_x_for(float px, float w, float h) {
  // Half of the 30 degree field of view at distance 10: tan(15°) · 10 is about 2.68 world units
  // from the centre to the top edge.
  const float half_height = std::tan(15.0F * 3.14159265F / 180.0F) * 10.0F;
  // The projection run backwards: the pixel becomes -1 to 1 across the window, then is scaled by
  // the half width. Pixel 10 of 1000 gives -0.98, times 2.68 · 1000 / 768, so about -3.42.
  return (px / w * 2.0F - 1.0F) * half_height * w / h;
}

TEST(BattleScreen, MessageWindowStandsOnTheBandWithItsLinesTypedOut) {
  Screen s;
  ScreenView view;
  view.lines = {"Un Rat apparaît !", "Que faire ?"};
  view.shown = 20;  // the first line (17) and three characters of the second
  draw_overlays(s.out, s.gpu, s.font, s.textures, view, s.place(1024, 768));
  // The border, then the fill at the band's bottom with the 0.23h minimum height.
  ASSERT_GE(s.out.size(), 4U);
  const gfx::Rect window = s.out[1].rect;
  // The band keeps 4% of the width free at each side (0.04 · 1024 = 40.96) and ends at 0.97 · 768
  // = 744.96. Taking off the height of 176.64 gives the top at 568.32.
  EXPECT_NEAR(window[0], 40.96F, 1e-3);
  EXPECT_NEAR(window[1], 568.32F, 1e-3);
  EXPECT_NEAR(window[2], 942.08F, 1e-3);
  EXPECT_NEAR(window[3], 176.64F, 1e-3);
  // The border is a larger rectangle behind the fill, 2 pixels out on every side, hence 4 more in
  // width and height. It has to come first in the list, or it would cover the fill.
  const std::array<float, 4> border{38.96F, 566.32F, 946.08F, 180.64F};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(s.out[0].rect[i], border[i], 1e-3) << i;
  const auto lines = s.texts();
  ASSERT_EQ(lines.size(), 2U);
  // Text starts 12 pixels right of and 8 pixels below the fill's corner.
  EXPECT_NEAR(lines[0].rect[0], 52.96F, 1e-3);
  EXPECT_NEAR(lines[0].rect[1], 576.32F, 1e-3);
  EXPECT_FLOAT_EQ(lines[0].uv[2], 1.0F);
  // Line two 1.43 text heights lower, three of its eleven characters shown.
  EXPECT_NEAR(lines[1].rect[1], 576.32F + 1.43F * 22.0F, 1e-3);
  // Typing out crops the finished line's texture instead of rendering a shorter text, so the third
  // uv value is the share of characters revealed.
  EXPECT_NEAR(lines[1].uv[2], 3.0F / 11.0F, 1e-6);
}

// `shown` keeps its default here, and the two sprites left are the border and the fill.
TEST(BattleScreen, NothingRevealedDrawsTheBoxAlone) {
  Screen s;
  ScreenView view;
  view.lines = {"Un Rat apparaît !"};
  draw_overlays(s.out, s.gpu, s.font, s.textures, view, s.place(1024, 768));
  EXPECT_EQ(s.out.size(), 2U);
  EXPECT_TRUE(s.texts().empty());
}

TEST(BattleScreen, NumberDigitsPopInOneByOneAroundTheAnchor) {
  Screen s;
  ScreenView view;
  view.eye = front_eye();
  // A popup holds its point, value, age and style. The origin projects to the middle of the
  // window, (500, 384), so the expected positions are offsets from there.
  view.popups = {{{0.0F, 0.0F, 0.0F}, 120, 30.0F, 0}};
  draw_overlays(s.out, s.gpu, s.font, s.textures, view, s.place(1000, 768));
  // v = 4: digits 32 pixels wide, centred at 468, 500 and 532, 80 pixels above the point.
  ASSERT_EQ(s.out.size(), 3U);
  const std::array<float, 3> centres{468.0F, 500.0F, 532.0F};
  // Digits come out most significant first: 1, 2, 0. With an odd count the middle one sits on the
  // anchor, and the others stand one digit width (8 · 4 = 32) to each side.
  const std::array<gfx::TexId, 3> digits{*s.styles[0].digits[1], *s.styles[0].digits[2], *s.styles[0].digits[0]};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(s.out[i].tex, digits[i]);
    EXPECT_NEAR(s.out[i].rect[0] + s.out[i].rect[2] / 2.0F, centres[i], 1e-3);
    EXPECT_NEAR(s.out[i].rect[1] + s.out[i].rect[3] / 2.0F, 384.0F - 80.0F, 1e-3);
    EXPECT_FLOAT_EQ(s.out[i].rect[2], 32.0F);
    // At age 30 two steps remain before the number vanishes at 32, and each step is worth 7/31 of
    // opacity, about 0.45 in total.
    EXPECT_NEAR(s.out[i].color[3], 2.0F * 7.0F / 31.0F, 1e-6);  // seven frames left
  }
}

// The table covers what is left out, by counting sprites; the part after it covers a number pushed
// back from the window's edge.
TEST(BattleScreen, NumbersAreClampedSkippedAndFramed) {
  struct Case {
    const char* what;
    NumberPopup popup;
    std::size_t sprites;
  };
  const float w = 1000.0F;
  const float h = 768.0F;
  // The eye stands at z = 10 and looks towards lower z, so a point at z = 20 is behind it. Styles
  // run from 0 to 4, which makes 5 unknown. At age 5 only the first digit of 55 has appeared.
  // Style 4 adds its frame to the single digit, giving two sprites.
  const std::vector<Case> cases{
      {"too young", {{0, 0, 0}, 5, 2.0F, 0}, 0},        {"unknown style", {{0, 0, 0}, 5, 10.0F, 5}, 0},
      {"behind the eye", {{0, 0, 20}, 5, 10.0F, 0}, 0}, {"second digit not yet", {{0, 0, 0}, 55, 5.0F, 0}, 1},
      {"framed tension", {{0, 0, 0}, 7, 10.0F, 4}, 2},
  };
  for (const Case& c : cases) {
    Screen s;
    ScreenView view;
    view.eye = front_eye();
    view.popups = {c.popup};
    draw_overlays(s.out, s.gpu, s.font, s.textures, view, s.place(w, h));
    EXPECT_EQ(s.out.size(), c.sprites) << c.what;
  }
  // Projected 10 pixels from the left edge: drawn at 16v = 64.
  Screen s;
  ScreenView view;
  view.eye = front_eye();
  view.popups = {{{world_x_for(10.0F, w, h), 0.0F, 0.0F}, 7, 30.0F, 4}};
  draw_overlays(s.out, s.gpu, s.font, s.textures, view, s.place(w, h));
  ASSERT_EQ(s.out.size(), 2U);
  EXPECT_EQ(s.out[0].tex, *s.styles[4].icon);
  // The 20 × 10 frame is scaled by 4 to 80 × 40 and centred on the clamped point (64, 384 - 80).
  // It precedes the digit in the list so that the digit lies on top.
  EXPECT_EQ(s.out[0].rect, (gfx::Rect{64.0F - 40.0F, 304.0F - 20.0F, 80.0F, 40.0F}));
  EXPECT_NEAR(s.out[1].rect[0] + s.out[1].rect[2] / 2.0F, 64.0F, 1e-2);
}

TEST(BattleScreen, NumberAlphaAndPop) {
  // Opacity stays at 1 until just before 28, then steps to 28/31, about 0.90, and falls in a
  // straight line to 0 at 32. It stays at 0 later instead of going negative.
  const std::vector<std::pair<float, float>> alphas{{0, 1}, {27.9F, 1}, {28, 4.0F * 7 / 31}, {32, 0}, {40, 0}};
  for (const auto& [age, alpha] : alphas) EXPECT_NEAR(number_alpha(age), alpha, 1e-6) << age;
  // The scale climbs from 1.5 to 2, holds, and falls back to 1 by 5. Values outside that span,
  // including negative ones and NaN, must give the normal size, since a NaN scale would spoil the
  // sprite's rectangle.
  const std::vector<std::pair<float, float>> pops{{0, 1.5F}, {1, 2}, {3, 2}, {4, 1.5F}, {5, 1}, {-1, 1}, {NAN, 1}};
  for (const auto& [c, pop] : pops) EXPECT_FLOAT_EQ(digit_pop(c), pop) << c;
}

TEST(BattleScreen, StatusWindowsAcrossTheTopColouredByHitPoints) {
  Screen s;
  ScreenView view;
  // The fields are name, magic points, level, hit points and maximum. Bo has neither magic points
  // nor level, so his window shows no magic line.
  view.party = {{"Hero", 12, 10, 80, 80}, {"Ana", 5, 7, 20, 80}, {"Bo", std::nullopt, std::nullopt, 0, 80}};
  view.acting = 0;
  const OverlayPlace place = s.place(1024, 768);
  draw_overlays(s.out, s.gpu, s.font, s.textures, view, place);
  // k = 2, u = 2, text 22 px; the magic line of 999 / 99 is 15 code points: 165 px.
  const float px = 22.0F;
  // Windows take the larger of the widest magic line plus padding (185) and 21% of the window
  // (215.04), but no more than an equal share of the band (about 306). Here 215.04 wins, so the
  // windows begin 227.04 pixels apart.
  const float width = std::min((1024.0F - 2.0F * 40.96F - 12.0F * 2.0F) / 3.0F, std::max(165.0F + 20.0F, 215.04F));
  const auto fills = s.of_texture(BLACK);
  ASSERT_EQ(fills.size(), 3U);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(fills[i].rect[0], 40.96F + static_cast<float>(i) * (width + 12.0F), 1e-3) << i;
    EXPECT_NEAR(fills[i].rect[1], 30.72F, 1e-3);
    EXPECT_NEAR(fills[i].rect[2], width, 1e-3);
    EXPECT_NEAR(fills[i].rect[3], 3.4F * 1.3F * px, 1e-3);
  }
  // Texts: the acting hero's name and PV in the acting colour, then his magic line.
  const std::vector<std::string>& rendered = s.font.rendered;
  const std::vector<std::string> names{"Hero", "PV 80", "PM 12   Niv 10", "Ana", "PV 20", "PM 5   Niv 7", "Bo", "PV 0"};
  std::vector<std::string> drawn;
  // The widest possible magic line only serves to measure the width. It may be in the font's
  // record without being on screen, so it is left out of the comparison.
  for (const auto& r : rendered)
    if (r != "PM 999   Niv 99") drawn.push_back(r);
  EXPECT_EQ(drawn, names);
  // Colours come from the rendered textures' pixels: acting, low, felled.
  const auto colour_of = [&](std::size_t text) {
    // The index counts drawn texts in the order of `names`: 0 is Hero, 2 his magic line, 3 Ana and
    // 6 Bo. Ana is low at 20 of 80 hit points and Bo is felled at 0.
    const auto sprites = s.texts();
    const auto& tex = s.textures.get(sprites.at(text).tex);
    const auto& px_data = s.gpu.texture(tex.handle).rgba;
    return std::array<std::uint8_t, 3>{px_data[0], px_data[1], px_data[2]};
  };
  EXPECT_EQ(colour_of(0), (std::array<std::uint8_t, 3>{255, 240, 120}));
  EXPECT_EQ(colour_of(3), (std::array<std::uint8_t, 3>{255, 200, 80}));
  EXPECT_EQ(colour_of(6), (std::array<std::uint8_t, 3>{255, 80, 80}));
  EXPECT_EQ(colour_of(2), (std::array<std::uint8_t, 3>{255, 255, 255}));
}

TEST(BattleScreen, CommandListsStandOnTheBandInsteadOfMessages) {
  Screen s;
  ScreenView view;
  view.lines = {"hidden behind the menus"};
  // More than enough to reveal the whole line, so its absence at the end is due to the menus and
  // not to the typing.
  view.shown = 100;
  Panel menu;
  for (const char* e : {"Attaquer", "Sorts", "Aptitudes", "Défense", "Objets"}) menu.entries.push_back({e, {}, true});
  menu.title = "Hero";
  menu.active = false;
  view.menu = menu;
  Panel list;
  // Nine entries are more than the list shows at once: the height counts six rows, plus one for
  // the title and one for the note.
  for (int i = 0; i < 9; ++i) list.entries.push_back({"Rat", {}, true});
  list.title = "Cible";
  list.note = "note";
  view.list = list;
  draw_overlays(s.out, s.gpu, s.font, s.textures, view, s.place(1024, 768));
  // The target list needs 6u + 1.3 · 22 · (6 + 1 + 1) = 240.8 > 0.23h.
  const auto fills = s.of_texture(BLACK);
  ASSERT_EQ(fills.size(), 2U);
  // Both panels take the height of the taller one, 12 + 228.8 = 240.8, and grow upwards from the
  // band's bottom at 744.96.
  const float height = 12.0F + 1.3F * 22.0F * 8.0F;
  const float span = 0.92F * 1024.0F;
  EXPECT_NEAR(fills[0].rect[0], 40.96F, 1e-3);
  EXPECT_NEAR(fills[0].rect[1], 744.96F - height, 1e-3);
  EXPECT_NEAR(fills[0].rect[2], 0.32F * span, 1e-3);
  EXPECT_NEAR(fills[0].rect[3], height, 1e-3);
  // The menu takes 32% of the band, about 301.5 pixels. After a gap of 12 the list starts near
  // 354.4 and fills the rest up to 983.04.
  EXPECT_NEAR(fills[1].rect[0], 40.96F + 0.32F * span + 12.0F, 1e-3);
  EXPECT_NEAR(fills[1].rect[0] + fills[1].rect[2], 0.96F * 1024.0F, 1e-3);
  for (const auto& r : s.font.rendered) EXPECT_NE(r, "hidden behind the menus");
}

TEST(BattleScreen, TouchPadNarrowsTheBandAndAnEmptyWindowDrawsNothing) {
  Screen s;
  OverlayPlace place = s.place(1024, 768);
  place.pad_shown = true;
  place.pad_left = 100;
  place.pad_right = 200;
  place.pad_bottom = 50;
  const Band band = bottom_band(place);
  // The pad's insets take the place of the usual margins and are not added to them: left 100,
  // right 1024 - 200 = 824, bottom 768 - 50 = 718.
  EXPECT_FLOAT_EQ(band.left, 100.0F);
  EXPECT_FLOAT_EQ(band.right, 824.0F);
  EXPECT_FLOAT_EQ(band.bottom, 718.0F);
  ScreenView view;
  view.lines = {"x"};
  view.shown = 1;
  view.party = {{"Hero", 1, 1, 1, 1}};
  // The view has a message and a hero to show, so the empty result comes from the zero width
  // alone.
  draw_overlays(s.out, s.gpu, s.font, s.textures, view, s.place(0, 768));
  EXPECT_TRUE(s.out.empty());
}

TEST(BattleScreen, YesNoBoxStandsAboveTheMessages) {
  Screen s;
  ScreenView view;
  view.lines = {"Fuir ?"};
  view.shown = 6;
  // The second value is the chosen answer, counted from 0, so the cursor starts on "Non".
  view.question = Question{{"Oui", "Non"}, 1};
  draw_overlays(s.out, s.gpu, s.font, s.textures, view, s.place(1024, 768));
  const auto fills = s.of_texture(BLACK);
  ASSERT_EQ(fills.size(), 2U);
  const float bh = 2.6F * 1.3F * 22.0F;
  EXPECT_NEAR(fills[1].rect[0] + fills[1].rect[2], 0.96F * 1024.0F, 1e-3);
  EXPECT_NEAR(fills[1].rect[2], 0.16F * 1024.0F, 1e-3);
  // The box is 74.36 pixels high and its lower edge stays 8 above the message window's top at
  // 568.32, so it starts near 485.96.
  EXPECT_NEAR(fills[1].rect[1] + bh, 568.32F - 8.0F, 1e-3);
  const auto& r = s.font.rendered;
  // The chosen answer carries the mark and the other one three spaces in its place.
  EXPECT_NE(std::find(r.begin(), r.end(), "▶ Non"), r.end());
  EXPECT_NE(std::find(r.begin(), r.end(), "   Oui"), r.end());
}

// A battle of the fixture, its opening played.
std::unique_ptr<Battle> battle_at_menu(const test::FixtureData& data) {
  std::vector<std::string> events;
  BattleSetup setup = test::fixture_setup(events, 1, false);
  setup.played = nullptr;
  // A fixed seed makes the battle play out the same way on each run.
  setup.hooks.seed = 1;
  auto b = Battle::encounter(data, {{12, 2}}, test::hero_fighter(), std::move(setup));
  EXPECT_TRUE(b.has_value());
  if (!b) return nullptr;
  auto battle = std::move(*b);
  // At most 2000 steps of 1/30 second, about 67 seconds of battle, so a battle stuck in its
  // opening cannot hang the test. Running out is not reported here; the caller has to check the
  // phase.
  for (int i = 0; i < 2000 && battle->phase() == Phase::Playing; ++i) battle->update({}, 1.0F / 30.0F);
  return battle;
}

TEST(ScreenView, PanelsFollowThePhases) {
  const test::FixtureData data;
  auto battle = battle_at_menu(data);
  ASSERT_TRUE(battle);
  ASSERT_EQ(battle->phase(), Phase::TopMenu);
  // The view is a snapshot, so it is taken again after each update below.
  ScreenView v = screen_view(*battle);
  ASSERT_TRUE(v.menu);
  EXPECT_EQ(v.menu->title, "Équipe");
  EXPECT_EQ(v.menu->entries.size(), 4U);
  EXPECT_FALSE(v.list);
  EXPECT_FALSE(v.acting);
  ASSERT_EQ(v.party.size(), 1U);
  EXPECT_EQ(v.party[0].max_hp, test::hero_fighter().max_hp);
  EXPECT_EQ(v.party[0].level, test::hero_fighter().level);
  EXPECT_EQ(v.foes.size(), 2U);
  EXPECT_EQ(v.party_places.size(), 1U);

  // Each update with `confirm` takes the entry under the cursor and moves one phase on: TopMenu,
  // Command, then FoeTarget.
  battle->update({.confirm = true}, 1.0F / 30.0F);  // "Combattre"
  v = screen_view(*battle);
  ASSERT_EQ(battle->phase(), Phase::Command);
  ASSERT_TRUE(v.menu);
  EXPECT_EQ(v.menu->entries.size(), 5U);
  EXPECT_EQ(v.acting, 0U);
  EXPECT_EQ(v.menu->title, test::hero_fighter().name);

  battle->update({.confirm = true}, 1.0F / 30.0F);  // "Attaquer"
  v = screen_view(*battle);
  ASSERT_EQ(battle->phase(), Phase::FoeTarget);
  ASSERT_TRUE(v.menu && v.list);
  // The command menu stays visible beside the target list but gives up the input.
  EXPECT_FALSE(v.menu->active);
  EXPECT_EQ(v.list->title, "Cible");
  EXPECT_EQ(v.list->entries.size(), 2U);
}

// The spell list of a real battle drawn beside its command menu: names, costs and the list's title.
TEST(BattleScreen, TheSpellListStandsBesideTheCommandMenu) {
  test::FixtureData data;
  ActionRecord heal;
  heal.number = 12;
  heal.kind = 2;
  heal.reach = 2;
  heal.mp = 3;
  heal.name = "Soin";
  // The key must match the number in the hero's spell list below. Foe 12 in the encounter is a
  // separate numbering.
  data.actions[12] = heal;
  std::vector<std::vector<TurnOrder>> turns;
  auto battle = test::at_menu(data, {{12, 1}}, turns);
  ASSERT_TRUE(battle);
  battle->core().state.hero.spells = {12};
  battle->set_abilities(data, {});
  // Confirm enters the commands, down moves from "Attaquer" to "Sorts", and confirm opens the
  // list. With a time step of 0 only the input acts.
  for (const BattleInput k : {BattleInput{.confirm = true}, BattleInput{.down = true}, BattleInput{.confirm = true}})
    battle->update(k, 0);
  ASSERT_EQ(battle->phase(), Phase::SkillList);
  Screen s;
  draw_overlays(s.out, s.gpu, s.font, s.textures, screen_view(*battle), s.place(1024, 768));
  // Below the status window, on the lower band: the command menu and the spell list.
  std::vector<gfx::Sprite> fills;
  // The status window has a black fill as well, near y = 31. Keeping the lower half of the 768
  // pixel window leaves just the two panels.
  for (const gfx::Sprite& f : s.of_texture(BLACK))
    if (f.rect[1] > 384.0F) fills.push_back(f);
  ASSERT_EQ(fills.size(), 2U);
  const auto& r = s.font.rendered;
  // The menu's entries with the cursor mark on "Sorts", the list's title, its spell on the cursor and its cost.
  for (const char* text : {"   Attaquer", "▶ Sorts", "Sorts", "▶ Soin", "3 PM"})
    EXPECT_NE(std::find(r.begin(), r.end(), text), r.end()) << text << " in " << ::testing::PrintToString(r);
  // The list stands right of the menu, on the same band.
  EXPECT_GT(fills[1].rect[0], fills[0].rect[0] + fills[0].rect[2]);
  EXPECT_FLOAT_EQ(fills[1].rect[1] + fills[1].rect[3], fills[0].rect[1] + fills[0].rect[3]);
}

TEST(ScreenView, NumbersFloatOverTheirFighterAndTheBlocksStandWhereTheyStand) {
  const test::FixtureData data;
  std::vector<std::string> events;
  BattleSetup setup = test::fixture_setup(events, 1, false);
  setup.played = nullptr;
  auto built = Battle::encounter(data, {{12, 2}}, test::hero_fighter(), std::move(setup));
  ASSERT_TRUE(built);
  Battle& battle = **built;
  // The height is set by foe number, so it holds for both rats of the encounter.
  battle.set_foe_height(12, 2.5F);  // as the stage poses the rats' model
  // A loss of 15 over the second rat, played first.
  battle.core().events.push_front(ev::Popup{who::foe(1), popup::DAMAGE, -15});
  battle.update({}, 1.0F / 30.0F);
  const ScreenView seen = screen_view(battle);
  ASSERT_EQ(seen.popups.size(), 1U);
  const NumberPopup& p = seen.popups.front();
  // The view carries the size of the loss without its sign; the style tells what kind of number it
  // is.
  EXPECT_EQ(p.value, 15U);
  EXPECT_EQ(p.style, popup::DAMAGE);
  const Place foe = battle.foe_body(1).position;
  EXPECT_FLOAT_EQ(p.point[0], foe[0]);
  EXPECT_FLOAT_EQ(p.point[1], foe[1] + 2.5F) << "over the rat's head";
  EXPECT_FLOAT_EQ(p.point[2], foe[2]);

  // One block of 36 vertices per fighter, moved with the stage.
  const Vec3 origin{10.0F, 1.0F, -3.0F};
  const auto blocks = fighter_blocks(seen, origin);
  // A box has 6 faces of 2 triangles with 3 vertices each, 36 in all. One hero and two rats make
  // 108.
  EXPECT_EQ(blocks.size(), 36U * (seen.party_places.size() + seen.foes.size()));
  float min_y = 1e9F;
  for (const auto& vtx : blocks) min_y = std::min(min_y, vtx.position[1]);
  // The lowest vertex is the lowest fighter's ground height raised by the origin's y of 1, so
  // blocks stand on their place instead of being centred on it.
  EXPECT_FLOAT_EQ(min_y, 1.0F + std::min(foe[1], seen.party_places[0][1]));
  const EyeView moved = moved_eye(seen.eye, origin);
  EXPECT_FLOAT_EQ(moved.eye[0], seen.eye.eye[0] + 10.0F);
  EXPECT_FLOAT_EQ(moved.fov, seen.eye.fov);
}

TEST(BattleStage, BlocksAreOneMeshUpdatedEachFrame) {
  testing::FakeGpu gpu;
  gfx::Textures textures;
  BattleStage stage;
  ScreenView view;
  view.party_places = {{0, 0, 4}};
  // The last value, 0.5, makes the rat see-through, and with it the shared mesh is drawn blended.
  // Once the rat is gone the hero alone is opaque.
  view.foes = {{"Rat", {0, 0, -4.5F}, 0.5F}};
  stage.prepare(gpu, textures, view, {});
  gfx::Frame frame;
  stage.draw(frame, textures);
  ASSERT_EQ(frame.meshes.size(), 1U);
  EXPECT_EQ(frame.meshes[0].mesh->count, 72U);
  EXPECT_TRUE(frame.meshes[0].blend);
  view.foes.clear();
  stage.prepare(gpu, textures, view, {});
  frame = {};
  stage.draw(frame, textures);
  ASSERT_EQ(frame.meshes.size(), 1U);
  EXPECT_EQ(frame.meshes[0].mesh->count, 36U);
  EXPECT_FALSE(frame.meshes[0].blend);
  // After two prepares the GPU still holds one mesh: the second call refilled it with fewer
  // vertices. Creating a mesh per frame would show up here as a second entry.
  EXPECT_EQ(gpu.meshes.size(), 1U);
}

}  // namespace
}  // namespace lumo::battle

namespace lumo::battle {
namespace {

TEST(BattleSprites, TheSampleHoldsFiveNumberSetsAndTheTensionFrame) {
  // Declared first so that it is destroyed last, after the assets extracted into it.
  test::TempDir dir;
  const auto assets = test::extract_sample(dir.path());
  ASSERT_TRUE(assets) << assets.error().to_string();
  testing::FakeGpu gpu;
  gfx::Textures textures;
  const auto styles = number_styles(*assets, gpu, textures);
  ASSERT_EQ(styles.size(), NUMBER_SETS.size());
  for (std::size_t s = 0; s < styles.size(); ++s) {
    for (const auto& digit : styles[s].digits) EXPECT_TRUE(digit) << NUMBER_SETS[s];
    // Only the last set, index 4, has a frame; the other four must leave the icon empty.
    EXPECT_EQ(styles[s].icon.has_value(), s == 4) << NUMBER_SETS[s];
  }
  const auto& seven = textures.get(*styles[0].digits[7]);
  EXPECT_EQ(seven.width, 8U);
  EXPECT_EQ(seven.height, 16U);
  // A sheet that is missing gives no frame.
  EXPECT_TRUE(battle_sprites(*assets, gpu, textures, "absent").empty());
}

}  // namespace
}  // namespace lumo::battle
