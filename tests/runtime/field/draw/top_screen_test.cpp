/*
 * Tests the top screen in its stages: the layout of map, place tab and party panels in 256 × 192
 * coordinates, the frame that places and scales it in the window, and the sprites that result.
 * Further tests cover the data fed to it, namely the world marks, the chests to show and the save
 * icon's overlay. Layout tests read elements by position, so the order map, tab, panels is part of
 * what they check.
 */
#include "runtime/field/draw/top_screen.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "support/fake_gpu.hpp"

namespace lumo::field::topscreen {
namespace {

// Keeps the elements of one kind in layout order, so a test can index the nth text or fill without
// counting what lies between.
template <typename T>
std::vector<T> all_of(const std::vector<Element>& elements) {
  std::vector<T> out;
  for (const Element& e : elements) {
    if (const auto* t = std::get_if<T>(&e)) out.push_back(*t);
  }
  return out;
}

// The defaults give a panel with its rows in view and MP at half, so a test spells out just the
// values it is about.
Member member(std::int32_t hp, std::int32_t max_hp, std::int32_t mp = 5, std::int32_t max_mp = 10, float y = 120) {
  return {"Ana", hp, max_hp, mp, max_mp, y};
}

TEST(TopScreenLayout, APanelSlidDownShowsItsTopAndNameOnly) {
  const TopScreen screen{Mode::Area, "", {member(10, 20, 5, 10, PANEL_DOWN)}};
  const auto elements = screen.layout();
  // At this height 16 of the 192 rows remain for the panel, so the HP and MP rows would fall below
  // the screen and are left out.
  ASSERT_EQ(elements.size(), 8U);  // the map, six fills, the name
  EXPECT_EQ(std::get<Map>(elements[0]), (Map{{0, 0, 256, 176}, false}));
  EXPECT_EQ(std::get<Fill>(elements[1]), (Fill{{0, 176, 64, 16}, {0, 0, 0, 255}}));
  EXPECT_EQ(std::get<Fill>(elements[2]), (Fill{{1, 177, 62, 14}, {231, 231, 231, 255}}));
  EXPECT_EQ(std::get<Fill>(elements[4]), (Fill{{2, 178, 5, 13}, {115, 189, 230, 255}}));
  EXPECT_EQ(std::get<Text>(elements[7]), (Text{{9, 178}, 11, "Ana", {255, 255, 255, 255}}));
}

TEST(TopScreenLayout, TheRowsOfAShownPanel) {
  // The three panels cover a low HP with a tiny MP, a maximum of 0, and a full HP with no MP at a
  // different height.
  const TopScreen screen{Mode::World, "", {member(7, 30, 1, 999), member(0, 0), member(1, 1, 0, 5, 100)}};
  const auto elements = screen.layout();
  EXPECT_TRUE(std::get<Map>(elements[0]).world);
  const auto texts = all_of<Text>(elements);
  // Panel 0: the name, "HP", its digits units first, "MP", its digits.
  EXPECT_EQ(texts[0].text, "Ana");
  // Rows hang from the panel's y of 120: HP text at +16, MP text at +28, HP bar at +24 and MP bar
  // at +36.
  EXPECT_EQ(texts[1], (Text{{7, 136}, 8, "HP", {255, 255, 255, 255}}));
  EXPECT_EQ(texts[2], (Text{{49, 136}, 8, "7", {248, 192, 0, 255}}));
  EXPECT_EQ(texts[3], (Text{{7, 148}, 8, "MP", {255, 255, 255, 255}}));
  EXPECT_EQ(texts[4], (Text{{49, 148}, 8, "1", {248, 192, 0, 255}}));  // MP takes the HP's colour
  // The MP bar of 1 of 999 is the minimum of 0.3125 pixels, plus its start column.
  const auto fills = all_of<Fill>(elements);
  // The bar is searched for by place and colour, so fills added elsewhere in the panel do not
  // break the test. In proportion, 49 / 999 is about 0.05 pixels, which is why the minimum
  // applies.
  const auto mp_bar = std::ranges::find_if(fills, [](const Fill& f) {
    return f.rect[1] == 120 + 12 + 24 && f.rect[0] == 7 && f.colour == Rgba8{255, 189, 99, 255};
  });
  ASSERT_NE(mp_bar, fills.end());
  EXPECT_FLOAT_EQ(mp_bar->rect[2], 0.3125F);
  // Panel 2: HP 1 of 1 fills 49 pixels; MP 0 draws no bar but its digit 0.
  const auto hp_full = std::ranges::find_if(fills, [](const Fill& f) {
    return f.rect[0] == 128 + 7 && f.rect[1] == 124 && f.colour == Rgba8{156, 198, 247, 255};
  });
  ASSERT_NE(hp_full, fills.end());
  EXPECT_FLOAT_EQ(hp_full->rect[2], 49.0F);
  // Panels 0 and 1 have MP above 0 and panel 2 has none, which fits two of these fills per panel
  // that draws a bar.
  EXPECT_EQ(std::ranges::count_if(fills, [](const Fill& f) { return f.colour == Rgba8{255, 123, 24, 255}; }), 4);
}

TEST(TopScreenLayout, NumberColoursFollowTheHp) {
  const struct {
    std::int32_t hp, max_hp;
    Rgba8 colour;
  } cases[] = {{0, 30, {248, 0, 0, 255}},     {2, 30, {248, 120, 24, 255}},   {7, 30, {248, 192, 0, 255}},
               {8, 30, {255, 255, 255, 255}}, {-1, 30, {255, 255, 255, 255}}, {5, 0, {255, 255, 255, 255}}};
  for (const auto& c : cases) {
    const TopScreen screen{Mode::Area, "", {member(c.hp, c.max_hp, 0, 0)}};
    const auto texts = all_of<Text>(screen.layout());
    // Text 0 is the name and text 1 the "HP" label, so text 2 follows the label. The last text
    // belongs to the MP row, which must take the HP's colour even at MP 0 of 0.
    EXPECT_EQ(texts[2].colour, c.colour) << c.hp << "/" << c.max_hp;
    EXPECT_EQ(texts.back().colour, c.colour) << c.hp << "/" << c.max_hp;
  }
  // A value above its maximum fills the frame and no more.
  const auto fills = all_of<Fill>(TopScreen{Mode::Area, "", {member(500, 30)}}.layout());
  for (const Fill& f : fills) EXPECT_LE(f.rect[0] + f.rect[2], 64.0F);
}

TEST(TopScreenLayout, ThePlaceTabAndTheFifthMember) {
  const TopScreen none{Mode::Area, "", {}};
  EXPECT_EQ(none.layout().size(), 1U);
  // "Étang" has five characters but six bytes in UTF-8, so a width counted in bytes would come out
  // too large. A fifth panel would start at 4 × 64 = 256, just off the screen.
  const TopScreen tab{Mode::Area, "Étang", std::vector<Member>(5, member(1, 1))};
  const auto elements = tab.layout();
  // Five characters: f = 42, g = 214.
  EXPECT_EQ(std::get<Fill>(elements[1]), (Fill{{213, 0, 43, 17}, {200, 200, 210, 255}}));
  // The tab ends at the right edge, 214 + 42 = 256, and its border shows one pixel to the left and
  // below.
  EXPECT_EQ(std::get<Fill>(elements[2]), (Fill{{214, 0, 42, 16}, {49, 49, 49, 255}}));
  EXPECT_EQ(std::get<Text>(elements[3]).at, (glm::vec2{220, 2}));
  const auto fills = all_of<Fill>(elements);
  for (const Fill& f : fills) EXPECT_LT(f.rect[0], 256.0F);
  // The outer fill of a panel is the one 64 pixels wide, so this counts panels.
  EXPECT_EQ(std::ranges::count_if(fills, [](const Fill& f) { return f.rect[2] == 64; }), 4);
}

TEST(TopScreenPlace, CornersScaleAndThePad) {
  // Wide: limited by 0.42 h / 192; narrow: by 0.32 w / 256.
  EXPECT_FLOAT_EQ(place(2000, 480, {}).k, 0.42F * 480 / 192);
  EXPECT_FLOAT_EQ(place(400, 1000, {}).k, 0.32F * 400 / 256);
  const Frame bottom_right = place(800, 600, {});
  EXPECT_FLOAT_EQ(bottom_right.k, 1.0F);
  EXPECT_EQ(bottom_right.origin, (glm::vec2{800 - 256 - 16, 600 - 192 - 12}));
  Placement top_left;
  top_left.left = true;
  top_left.top = true;
  EXPECT_EQ(place(800, 600, top_left).origin, (glm::vec2{16, 12}));
  // The pad shown: at the top on the chosen side, shrunk above the face buttons, never below half.
  Placement pad_left;
  pad_left.left = true;
  pad_left.pad_shown = true;
  pad_left.pad_corner_x = 40;
  pad_left.face_top = 150;
  const Frame pad = place(800, 600, pad_left);
  // The room above the buttons is 150 less a margin of 12 at both ends, so 126 / 192 = 0.65625.
  // The pad's corner x of 40 replaces the usual side margin of 16.
  EXPECT_FLOAT_EQ(pad.k, (150.0F - 12 - 12) / 192);
  EXPECT_EQ(pad.origin, (glm::vec2{40, 12}));
  Placement pad_right = pad_left;
  pad_right.left = false;
  pad_right.face_top = 30;
  const Frame half = place(800, 600, pad_right);
  // Here (30 - 24) / 192 is about 0.03, so the floor of 0.5 holds. The screen is then 128 pixels
  // wide, which the right-hand origin has to allow for.
  EXPECT_FLOAT_EQ(half.k, 0.5F);
  EXPECT_FLOAT_EQ(half.origin.x, 800 - 40 - 128);
}

TEST(TopScreenDraw, TheBackingFillsTextsAndTheTreasureMap) {
  testing::FakeGpu gpu;
  gfx::Textures textures;
  const gfx::TexId white = textures.white(gpu);
  // The name's texture is twice its drawn size: at a text height of 11, 44 × 22 must shrink to 22
  // × 11.
  const gfx::TexId name = textures.add(gpu, gfx::Image{44, 22, std::vector<std::uint8_t>(44 * 22 * 4)}, false);
  const std::map<std::string, gfx::TexId, std::less<>> texts{{"Ana", name}};
  Input in;
  in.w = 800;
  in.h = 600;
  // Names, values and panel heights are matched by index, one of each per member. With the panel
  // down just the name is laid out, so no textures for labels or digits are needed.
  in.names = {"Ana"};
  in.values = {Values{3, 10, 1, 2}};
  in.panel_y = {PANEL_DOWN};
  in.texts = &texts;
  in.black = 7;
  in.white = white;
  in.treasure_view = 9;
  gfx::Sprites s;
  draw_top_screen(in, textures, s);
  const float x0 = 800 - 256 - 16;
  const float y0 = 600 - 192 - 12;
  EXPECT_EQ(s[0], (gfx::Sprite{7, {x0 - 2, y0 - 2, 260, 196}, {1, 1, 1, 0.45F}, gfx::kFullUv}));
  // The treasure view stands in for the map and takes the full 192 rows, not the 176 above the
  // panels.
  EXPECT_EQ(s[1], (gfx::Sprite{9, {x0, y0, 256, 192}, gfx::kWhiteColor, gfx::kFullUv}));
  ASSERT_EQ(s.size(), 9U);  // backing, treasure map, six fills, the name
  EXPECT_EQ(s[8], (gfx::Sprite{name, {x0 + 9, y0 + 178, 22, 11}, gfx::kWhiteColor, gfx::kFullUv}));
}

TEST(TopScreenMarks, HeroShipChestsAndTheFeather) {
  WorldInput town;
  town.map_id = 1302;
  town.place_sort = 1;
  town.world_place = {0, 40};
  town.has_ship = true;
  const auto town_marks = world_marks(town);
  EXPECT_EQ(town_marks.hero, std::nullopt);
  EXPECT_EQ(town_marks.ship, std::nullopt);  // the ship has no place yet
  WorldInput sea;
  sea.map_id = 10000;
  sea.position = {300, 0, -10};
  sea.ship = glm::vec2{1, 1};
  sea.has_ship = true;
  sea.time = 1.5;
  const auto at_sea = world_marks(sea);
  // The raw point is (128 + 300, 96 - 10); x is then held 5 pixels from the edge, at 251.
  EXPECT_EQ(at_sea.hero, (glm::vec2{251, 86}));
  EXPECT_EQ(at_sea.ship, std::nullopt);  // at sea the hero is the ship
  EXPECT_EQ(at_sea.ms, 1500.0F);
  WorldInput land = town;
  land.place_sort = 0;
  land.world_place = {60, 30};
  land.ship = glm::vec2{-200, 10};
  const auto ashore = world_marks(land);
  // The ship's raw x is 128 - 200 = -72, held at a margin of 7, while y is 96 + 10 = 106. The ship
  // shows here because the party is ashore and the ship now has a place.
  EXPECT_EQ(ashore.ship, (glm::vec2{7, 106}));

  // Each rejected chest differs from the first in a single flag, so each flag is shown to matter
  // by itself.
  const std::vector<ChestView> treasures{{{1, 0, 1}, true, false, false},
                                         {{2, 0, 2}, true, true, false},
                                         {{3, 0, 3}, true, false, true},
                                         {{4, 0, 4}, false, false, false}};
  EXPECT_EQ(marked_chests(true, treasures), (std::vector<glm::vec3>{{1, 0, 1}}));
  EXPECT_TRUE(marked_chests(false, treasures).empty());

  const std::vector<std::optional<SaveIconCell>> cells{std::nullopt, SaveIconCell{5, {4, 6}, {16, 24}}};
  // The three empty results are the overlay switched off, a cell without a picture, and an index
  // just past the two cells.
  EXPECT_TRUE(overlay_sprites(512, 384, false, cells, SaveIconFrame{1, 0, 0}).empty());
  EXPECT_TRUE(overlay_sprites(512, 384, true, cells, SaveIconFrame{0, 0, 0}).empty());
  EXPECT_TRUE(overlay_sprites(512, 384, true, cells, SaveIconFrame{2, 0, 0}).empty());
  const auto feather = overlay_sprites(640, 384, true, cells, SaveIconFrame{1, -2, 3});
  ASSERT_EQ(feather.size(), 1U);
  // k = 2; the main screen is 512 × 384 centred, 64 pixels in.
  EXPECT_EQ(feather[0].rect, (gfx::Rect{(216 - 2 - 4) * 2 + 64, (152 + 3 - 6) * 2, 32, 48}));
}

}  // namespace
}  // namespace lumo::field::topscreen
