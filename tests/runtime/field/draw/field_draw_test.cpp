/*
 * Runs draw_field on a fake GPU and checks which meshes and sprites it lists, in which order and
 * with what placement and opacity. Tags gives every mesh a name, so a frame's mesh list can be
 * compared with a list of words. The FieldDraw fixture fills one input with a tagged item for
 * nearly every layer; each test changes a few fields, calls draw and reads the frame and sprites
 * it leaves in the fixture. The last test covers the clear colour and the attitude band, which
 * need no frame.
 */
#include "runtime/field/draw/field_draw.hpp"

#include <algorithm>
#include <deque>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "support/fake_gpu.hpp"

namespace lumo::field::draw {
namespace {

// Meshes known by a tag; a frame's mesh list reads back as its tags.
class Tags {
 public:
  MeshItem item(const std::string& tag, gfx::TexId tex, bool blend = false) {
    gfx::Mesh& m = meshes_.emplace_back();
    // Taken after the mesh is added, so handles start at 1 and no two meshes share one.
    m.handle = meshes_.size();
    m.count = 3;
    tags_[m.handle] = tag;
    return {&m, tex, blend};
  }
  // A drawing callback that pushes a tagged mesh.
  DrawInto draws(const std::string& tag, gfx::TexId tex) {
    // The mesh is created at once and the callback copies its item, so the callback may be stored
    // and run any number of times with the same tag.
    const MeshItem m = item(tag, tex);
    return [m](gfx::Frame& f, const gfx::Textures& t) { f.meshes.push_back({m.mesh, &t.get(m.tex), false}); };
  }
  std::vector<std::string> of(const gfx::Frame& f) const {
    std::vector<std::string> out;
    // at throws for a handle that was not made here, so an unexpected mesh fails the test instead
    // of going unnoticed.
    for (const gfx::MeshDraw& d : f.meshes) out.push_back(tags_.at(d.mesh->handle));
    return out;
  }

 private:
  // A deque, because items keep pointers to these meshes and adding at its end does not move the
  // earlier ones. A vector could move them when it grows.
  std::deque<gfx::Mesh> meshes_;
  std::map<gfx::GpuHandle, std::string> tags_;
};

// White is made in the initialiser list out of textures and gpu, so both must stay declared before
// it. The constructor's body may use every member.
class FieldDraw : public ::testing::Test {
 protected:
  FieldDraw() : white(textures.white(gpu)) {
    black = textures.add(gpu, gfx::Image{1, 1, {0, 0, 0, 255}}, false);
    in.black = black;
    in.white = white;
    in.view.eye = {0, 10, 20};
    in.view.target = {0, 0, 0};
    // The number beside each part is its node. The rule below hides node 1, which is why part:1 is
    // missing from the expected lists.
    in.parts = {{tags.item("part:0", white), 0}, {tags.item("part:1", white), 1}, {tags.item("part:2", white), 2}};
    in.node_hidden = [](std::int64_t node) { return node == 1; };
    in.treasures = {{TreasureKind::Chest, {tags.item("chest", white)}},
                    {TreasureKind::Pot, {tags.item("pot", white)}},
                    {TreasureKind::Furniture, {tags.item("furniture", white)}}};
    in.sparkles = {tags.item("sparkle", white)};
    in.roaming = {tags.item("roaming", white)};
    in.shadows = tags.draws("shadow", white);
    const MeshItem hero = tags.item("hero", white);
    // Besides drawing, it records the two hide flags it was given, so that tests can check what
    // the scene passes on to the hero.
    in.hero = [this, hero](gfx::Frame& f, const gfx::Textures& t, std::array<bool, 2> hide) {
      hides.push_back(hide);
      f.meshes.push_back({hero.mesh, &t.get(hero.tex), false});
    };
    in.ship = {tags.item("ship", white)};
    in.wake = {tags.item("wake", white)};
    in.grotto_markers = {tags.item("marker", white)};
    in.transitions = {tags.item("flight", white)};
    in.sky_fx = {tags.item("sky", white)};
    // The second walker has a coffin as well as its own drawing, and the tests tell by the tag
    // which of them was used.
    in.walkers = {{{0, 0, 0}, false, std::nullopt, tags.draws("walker:0", white)},
                  {{0, 0, 0}, true, MeshList{tags.item("coffin:1", white)}, tags.draws("walker:1", white)}};
    in.remotes = tags.draws("remote", white);
    in.companion = {tags.item("companion", white)};
    in.npcs = {{tags.item("npc:0", white)}, {tags.item("npc:1", white)}};
    in.mapfx = {tags.item("mapfx", white)};
  }

  std::vector<std::string> draw(float w = 640, float h = 480) {
    // Frame and sprites are emptied first, so each call shows one drawing alone and tests may call
    // it repeatedly.
    frame = gfx::Frame{};
    sprites.clear();
    draw_field(in, frame, w, h, textures, sprites);
    return tags.of(frame);
  }

  testing::FakeGpu gpu;
  gfx::Textures textures;
  gfx::TexId white;
  gfx::TexId black = 0;
  Tags tags;
  FieldDrawInput in;
  gfx::Frame frame;
  gfx::Sprites sprites;
  // Not cleared by draw; it grows by one entry each time the hero is drawn, and back() is the
  // latest.
  std::vector<std::array<bool, 2>> hides;
};

using Strings = std::vector<std::string>;

TEST_F(FieldDraw, TheMeshesOfFreeExplorationInOrder) {
  EXPECT_EQ(draw(), (Strings{"part:0",   "part:2",   "chest",  "pot",       "furniture", "sparkle", "roaming",
                             "shadow",   "hero",     "ship",   "wake",      "marker",    "flight",  "sky",
                             "walker:0", "coffin:1", "remote", "companion", "npc:0",     "npc:1",   "mapfx"}));
  // The items were tagged with blend off, so it is draw_field that turns blending on for the
  // sparkles and the screen effect.
  EXPECT_TRUE(frame.meshes[5].blend);  // sparkles and the screen effect are blended
  EXPECT_TRUE(frame.meshes.back().blend);
  // Exactly one entry: the hero is drawn once, and without a scene nothing of it is hidden.
  EXPECT_EQ(hides, (std::vector<std::array<bool, 2>>{{false, false}}));
}

TEST_F(FieldDraw, AScenesHidingAndItsWalkers) {
  SceneView scene;
  scene.hides_chests = true;
  scene.hides_celestial = {true, false};
  scene.hides_npc = [](std::size_t i) { return i == 0; };
  scene.walkers_shown = {false, true};
  scene.actors = tags.draws("actors", white);
  in.scene = scene;
  // The chest, the first walker and the first character are gone by the scene's own settings. The
  // roaming monsters, ship, wake, markers, flights, sky and companion go with any scene. The
  // second walker now shows its own drawing instead of the coffin, and the actors come just before
  // the screen effect.
  EXPECT_EQ(draw(), (Strings{"part:0", "part:2", "pot", "furniture", "sparkle", "shadow", "hero", "walker:1", "remote",
                             "npc:1", "actors", "mapfx"}));
  EXPECT_EQ(hides.back(), (std::array<bool, 2>{true, false}));
  // Without a scene the walkers follow the hero or the party flag.
  in.scene.reset();
  in.hero_visible = false;
  EXPECT_EQ(std::ranges::count(draw(), "walker:0"), 0);
  in.mates_shown = true;
  EXPECT_EQ(std::ranges::count(draw(), "walker:0"), 1);
}

TEST_F(FieldDraw, TheModes) {
  int recruits = 0;
  in.recruit = [&](gfx::Frame&, float, float) { ++recruits; };
  // The recruiting view takes the whole frame: its callback runs once and no field mesh is listed,
  // although the input still holds them all.
  EXPECT_TRUE(draw().empty());
  EXPECT_EQ(recruits, 1);
  in.recruit = nullptr;

  // The equipment preview alone, even while a scene runs; only with the menu open.
  in.equip_preview = EquipPreview{1.0F, tags.draws("preview", white)};
  in.scene = SceneView{};
  in.menu_open = true;
  // The scene set above is ignored here because the menu is open; closing the menu below brings
  // the field back even though the preview is still set.
  EXPECT_EQ(draw(), (Strings{"preview"}));
  EXPECT_TRUE(sprites.empty());
  in.menu_open = false;
  EXPECT_NE(draw().size(), 1U);
  in.scene.reset();
  in.equip_preview.reset();

  // A battle: its scene and the hero, and no sprite.
  in.battle = BattleView{tags.draws("battle", white)};
  in.title = PlaceTitle{white, {10, 10}, 1.0F};
  // The title set above gives no sprite either, since a battle skips the field's overlays.
  EXPECT_EQ(draw(), (Strings{"battle", "hero"}));
  EXPECT_TRUE(sprites.empty());
}

TEST_F(FieldDraw, NothingInAWindowOfNoWidthOrAPreviewOfNoHeight) {
  int calls = 0;
  in.talk_hint = [&](const gfx::Frame&, float, float, gfx::Sprites&) { ++calls; };
  EXPECT_TRUE(draw(0, 480).empty());
  EXPECT_TRUE(draw(-5, 480).empty());
  EXPECT_TRUE(sprites.empty());
  // Still the identity of a new frame: a width of 0 or less stops the drawing before a camera is
  // set or the talk hint is asked for.
  EXPECT_EQ(frame.view_proj, glm::mat4{1.0F});
  EXPECT_EQ(calls, 0);
  in.menu_open = true;
  in.equip_preview = EquipPreview{1.0F, tags.draws("preview", white)};
  // The preview needs a height as well, whereas the field's own camera, checked next, still draws
  // at height 0.
  EXPECT_TRUE(draw(640, 0).empty());
  // The field camera keeps its rule for a height of 0.
  in.menu_open = false;
  EXPECT_FALSE(draw(640, 0).empty());
  // Goes through the 16 entries, column i / 4 and row i % 4; a division by the zero height would
  // show as an infinity or a NaN.
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(frame.view_proj[i / 4][i % 4]));
}

TEST_F(FieldDraw, ThePreviewLandsInItsRectangle) {
  in.menu_open = true;
  in.equip_preview = EquipPreview{1.0F, tags.draws("preview", white)};
  draw(512, 384);
  // u = 2: the rectangle [12, 40, 224, 236]; the target lands at its centre.
  EXPECT_EQ(equip_preview_rect(512, 384), (gfx::Rect{12, 40, 224, 236}));
  // Projects the point the preview looks at. Screen y grows downwards and clip y upwards, so x
  // becomes 124 / 512 * 2 - 1 while y is taken from 1: 1 - 158 / 384 * 2.
  const glm::vec4 c = frame.view_proj * glm::vec4{0, 11.5F, 0, 1};
  EXPECT_NEAR(c.x / c.w, (12 + 112) / 512.0F * 2 - 1, 1e-5);
  EXPECT_NEAR(c.y / c.w, 1 - (40 + 118) / 384.0F * 2, 1e-5);
}

TEST_F(FieldDraw, TheWipeWidensTheViewAndDarkens) {
  EXPECT_FLOAT_EQ(wipe_zoom(std::nullopt), 1.0F);
  EXPECT_FLOAT_EQ(wipe_zoom(-3), 1.0F);
  EXPECT_NEAR(wipe_zoom(18), 1.52F, 1e-4);
  // The widening stops at frame 18, and it does not begin before frame 0.
  EXPECT_FLOAT_EQ(wipe_zoom(40), wipe_zoom(18));
  in.wipe_meshes = {tags.item("wipe", white, true)};
  // The opacity is (2n - 15) / 20, held between 0 and 1: frame 7 gives -1/20 and no sprite, frame
  // 8 gives 1/20, and frame 18 gives 21/20, held at 1.
  const struct {
    std::int32_t n;
    std::optional<float> veil;
  } cases[] = {{-2, std::nullopt}, {7, std::nullopt}, {8, 1.0F / 20}, {18, 1.0F}};
  for (const auto& c : cases) {
    in.wipe_frames = c.n;
    const auto meshes = draw();
    // The wipe's own mesh is listed last at every frame, including those where the black has not
    // started.
    EXPECT_EQ(meshes.back(), "wipe");
    if (c.veil) {
      ASSERT_EQ(sprites.size(), 1U) << c.n;
      EXPECT_EQ(sprites[0], (gfx::Sprite{black, {0, 0, 640, 480}, {1, 1, 1, *c.veil}, gfx::kFullUv})) << c.n;
    } else {
      EXPECT_TRUE(sprites.empty()) << c.n;
    }
  }
}

TEST_F(FieldDraw, AdvancedLightsBlendOverThePhasesLastTwoSeconds) {
  world::AdvancedEntry night;
  night.dirs = {{{0, -1, 0}, {1, 0, 0}}};
  night.colors = {{{0.2F, 0.2F, 0.4F}, {0, 0, 0}}};
  world::AdvancedEntry morning = night;
  morning.dirs = {{{0, 1, 0}, {0, 0, 1}}};
  morning.colors = {{{1, 0.8F, 0.6F}, {0.5F, 0.5F, 0.5F}}};
  world::Slots<world::AdvancedEntry> slots;
  slots[0] = night;
  slots[1] = morning;
  // in.lighting points at this local, so it has to live through both draws below.
  const std::optional<world::Lighting> lighting = world::Lighting{slots};
  in.lighting = &lighting;
  in.outdoor = true;
  // One second before the phase ends at 180, halfway through the two-second blend.
  in.clock = 179;
  draw();
  ASSERT_TRUE(frame.lights);
  // Halfway from 0.2 to 1 is 0.6. The second direction goes from (1, 0, 0) to (0, 0, 1), and its z
  // of 0.5 shows that directions are mixed without being made unit length again, which would give
  // about 0.71.
  EXPECT_NEAR(frame.lights->colors[0][0], 0.6F, 1e-6);
  EXPECT_NEAR(frame.lights->dirs[1][2], 0.5F, 1e-6);
  // A scene imposing the night while the clock says day: no blend, and night outdoors.
  in.clock = 300;
  SceneView scene;
  scene.slot = 0;
  scene.multiplier = 0.5F;
  in.scene = scene;
  draw();
  // The night's colour times the scene's multiplier of 0.5: 0.2 becomes 0.1 and 0.4 becomes 0.2.
  EXPECT_EQ(frame.lights->colors[0], (std::array<float, 3>{0.1F, 0.1F, 0.2F}));
  EXPECT_EQ(frame.tint, NIGHT_TINT);
}

// The main screen's sprites lie beneath every sprite listed before the
// field (the message windows), in their order: the balloon, the hazard
// flash, the wipe's black, then a scene's planes (black where the 3D is
// hidden) and its image, over them its brightness, which darkens the
// picture too, then the other screen's image in the top screen's corner,
// which that brightness does not reach. The fades go over everything.
TEST_F(FieldDraw, TheMainScreenLiesBeneathTheWindowsAndTheBrightnessOverItsPicture) {
  const gfx::TexId image = textures.add(gpu, gfx::Image{1, 1, {1, 2, 3, 255}}, false);
  const gfx::TexId other = textures.add(gpu, gfx::Image{1, 1, {4, 5, 6, 255}}, false);
  const gfx::Sprite window{white, {1, 2, 3, 4}};
  const gfx::Sprite balloon{image, {7, 8, 9, 10}};
  // 640 × 480: the main screen 640 × 480 (k = 2.5); the corner 204.8 × 153.6 (j = 0.8).
  const gfx::Sprite veil_3d{black, {0, 0, 640, 480}, {1, 1, 1, 1}};
  const gfx::Sprite main{image, {0, 0, 640, 480}, gfx::kWhiteColor};
  // The bottom right corner, at about (422.4, 316.8), with a margin of 12.8 to the right and 9.6
  // below.
  const gfx::Rect corner{640 - 204.8F - 12.8F, 480 - 153.6F - 9.6F, 204.8F, 153.6F};
  const auto dark = [&](float a) { return gfx::Sprite{black, {0, 0, 640, 480}, {1, 1, 1, a}}; };
  const auto light = [&](float a) { return gfx::Sprite{white, {0, 0, 640, 480}, {1, 1, 1, a}}; };
  const gfx::Sprite hazard{white, {0, 0, 640, 480}, {1, 0, 0, 0.25F}};
  const gfx::Sprite dig = light(0.4F);
  const struct {
    const char* what;
    bool scene;
    // Negative values lay black over the picture and positive ones white, with opacity
    // |brightness| / 16 held at 1: -8 gives 0.5 and 32 gives 1. At 0.01 the result is too small to
    // draw.
    float brightness;
    // The image is drawn only when 0x08 is set. Without 0x01 beside it, the 3D is hidden behind
    // black first: 0x08 gives the black and the image, 0x09 the image alone, and 0x11 neither.
    std::optional<std::uint32_t> planes;
    bool image, other;
    std::vector<gfx::Sprite> expected;
  } cases[] = {
      {"free walk, a wipe", false, 0.0F, std::nullopt, false, false, {balloon, hazard, dark(0.25F), window, dig}},
      {"a dark scene", true, -8.0F, std::nullopt, false, false, {balloon, hazard, dark(0.5F), window, dig}},
      {"beyond white", true, 32.0F, std::nullopt, false, false, {balloon, hazard, light(1.0F), window, dig}},
      {"no veil at 0.01", true, 0.01F, std::nullopt, false, false, {balloon, hazard, window, dig}},
      {"the field's planes draw no image", true, 0.0F, std::nullopt, true, false, {balloon, hazard, window, dig}},
      {"the image alone, faded",
       true,
       -4.0F,
       0x08,
       true,
       false,
       {balloon, hazard, veil_3d, main, dark(0.25F), window, dig}},
      {"the image alone, whitened", true, 8.0F, 0x09, true, false, {balloon, hazard, main, light(0.5F), window, dig}},
      {"the 3D and objects, no image plane", true, 0.0F, 0x11, true, false, {balloon, hazard, window, dig}},
      {"the other screen, bright",
       true,
       -16.0F,
       0x11,
       false,
       true,
       {balloon,
        hazard,
        dark(1.0F),
        {black, corner, gfx::kWhiteColor},
        {other, corner, gfx::kWhiteColor},
        window,
        dig}},
  };
  // Both paths use the same balloon, the talk hint in free walk and the scene's own balloon
  // otherwise, so it comes first in every expected list.
  const auto push_balloon = [&](gfx::Sprites& out) { out.push_back(balloon); };
  in.talk_hint = [&](const gfx::Frame&, float, float, gfx::Sprites& out) { push_balloon(out); };
  in.hazard = Hazard{{1, 0, 0}, 0.15F};
  in.grotto_dig = 0.1F;
  for (const auto& c : cases) {
    frame = gfx::Frame{};
    // The window is already in the list when the field is drawn. The main screen's sprites must be
    // inserted before it and the fades added after it.
    gfx::Sprites s{window};
    // Scene and wipe are cleared for every row, so that one case cannot leak into the next.
    in.scene.reset();
    in.wipe_frames.reset();
    if (c.scene) {
      SceneView scene;
      scene.brightness = c.brightness;
      scene.planes = c.planes;
      if (c.image) scene.main_image = image;
      if (c.other) scene.top_image = other;
      scene.balloon = [&](float, float, gfx::Sprites& out) { push_balloon(out); };
      in.scene = scene;
    } else {
      in.wipe_frames = 10;  // 2 × 10 − 15 = 5: a quarter dark
    }
    draw_field(in, frame, 640, 480, textures, s);
    // Stops the test on a different count, because the loop below indexes both lists with the same
    // k.
    ASSERT_EQ(s.size(), c.expected.size()) << c.what;
    for (std::size_t k = 0; k < s.size(); ++k) {
      EXPECT_EQ(s[k].tex, c.expected[k].tex) << c.what << " " << k;
      for (std::size_t n = 0; n < 4; ++n) {
        // Compared number by number with a tolerance, since sizes such as 204.8 have no exact
        // float value.
        EXPECT_NEAR(s[k].rect[n], c.expected[k].rect[n], 1e-3) << c.what << " " << k;
        EXPECT_NEAR(s[k].color[n], c.expected[k].color[n], 1e-6) << c.what << " " << k;
      }
    }
  }
}

TEST_F(FieldDraw, TheTopScreenOnlyWhenNothingIsOpen) {
  Minimap map;
  map.texture = white;
  map.size = {256, 192};
  topscreen::Input top;
  top.map = &map;
  top.black = black;
  top.white = white;
  in.top_screen = top;
  draw();
  EXPECT_EQ(sprites.size(), 2U);  // the backing and the picture
  in.something_open = true;
  draw();
  EXPECT_TRUE(sprites.empty());
  in.something_open = false;
  // Any wipe removes the top screen, even one at a negative frame that neither widens the view nor
  // darkens it yet.
  in.wipe_frames = -1;
  draw();
  EXPECT_TRUE(sprites.empty());
}

TEST_F(FieldDraw, FadesAndThePlaceName) {
  in.recast = RECAST_FADE / 2;
  in.grotto_dig = 0.1F;
  in.sleep = SLEEP - 0.25F;
  in.title = PlaceTitle{white, {100, 20}, 0.25F};
  draw(1024, 768);
  ASSERT_EQ(sprites.size(), 4U);
  // The fades come in a fixed order, recast, dig, then sleep, with the place name above them.
  EXPECT_FLOAT_EQ(sprites[0].color[3], 0.5F);
  EXPECT_FLOAT_EQ(sprites[1].color[3], 0.4F);
  EXPECT_FLOAT_EQ(sprites[2].color[3], 0.5F);
  // Layout scale 2 gives s = 1: the name centred at 12 % of the height, half faded in.
  EXPECT_EQ(sprites[3], (gfx::Sprite{white, {462, 0.12F * 768, 100, 20}, {1, 1, 1, 0.5F}, gfx::kFullUv}));
  in.menu_open = true;
  draw(1024, 768);
  // The open menu removes the name alone; the three fades stay.
  EXPECT_EQ(sprites.size(), 3U);
}

TEST_F(FieldDraw, OnlineLinesAreCentredOneUnderTheOtherOnDarkBands) {
  in.online = {{white, {200, 24}, 1.0F}, {white, {100, 24}, 0.5F}, {white, {50, 24}, 0.0F}};
  draw(1024, 768);
  // Layout scale 2 gives s = 1: bands padded 6 across and 2 down, 2 apart.
  const float top = ONLINE_TOP * 768;
  ASSERT_EQ(sprites.size(), 4U) << "a line faded out is not drawn";
  // The band is 200 + 2 * 6 = 212 wide and 24 + 2 * 2 = 28 high, centred at (1024 - 212) / 2 =
  // 406.
  EXPECT_EQ(sprites[0], (gfx::Sprite{black, {406, top, 212, 28}, {1, 1, 1, 0.6F}, gfx::kFullUv}));
  EXPECT_EQ(sprites[1], (gfx::Sprite{white, {412, top + 2, 200, 24}, {1, 1, 1, 1}, gfx::kFullUv}));
  // The second band starts 28 + 2 = 30 below the first. Its opacity is 0.6 times that of the line,
  // so a line at 0.5 has a band at 0.3.
  EXPECT_EQ(sprites[2], (gfx::Sprite{black, {456, top + 30, 112, 28}, {1, 1, 1, 0.3F}, gfx::kFullUv}));
  EXPECT_EQ(sprites[3], (gfx::Sprite{white, {462, top + 32, 100, 24}, {1, 1, 1, 0.5F}, gfx::kFullUv}));
  in.menu_open = true;
  draw(1024, 768);
  EXPECT_TRUE(sprites.empty()) << "the menu covers them";
}

TEST_F(FieldDraw, ThePickupRisesOverItsPlace) {
  // The camera looks straight at the origin, where the pickup lies, so its place falls on the
  // centre of the 384 by 192 window, (192, 96).
  in.view.eye = {0, 0, 10};
  in.view.target = {0, 0, 0};
  in.view.up_hint = {0, 1, 0};
  const struct {
    PickupStyle style;
    // The animation runs at 30 frames a second. Each time lies in the middle of a frame, such as
    // 13.5 / 30, so rounding cannot slip into the next one. The pairs enclose the edges: a chest's
    // picture is absent in frame 13 and shown in frame 14, and a gathered one is shown in frame 26
    // and gone in frame 27.
    double since;  // seconds
    std::optional<float> lift;
    float alpha;
  } cases[] = {
      {PickupStyle::Chest, 13.5 / 30, std::nullopt, 0}, {PickupStyle::Chest, 14.5 / 30, 41, 1},
      {PickupStyle::Chest, 45.5 / 30, 50, 13.0F / 31},  {PickupStyle::Chest, 50.5 / 30, std::nullopt, 0},
      {PickupStyle::Rise, 20.5 / 30, 40, 21.0F / 31},   {PickupStyle::Rise, 31.5 / 30, std::nullopt, 0},
      {PickupStyle::Gather, 26.5 / 30, 40, 1},          {PickupStyle::Gather, 27.5 / 30, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    // The pickup began at 100, so its age is the difference between the two times and not the
    // clock itself.
    in.time = 100.0 + c.since;
    in.pickup = Pickup{white, {16, 16}, {0, 0, 0}, 100.0, c.style};
    draw(384, 192);
    if (!c.lift) {
      EXPECT_TRUE(sprites.empty()) << c.since * 30;
      continue;
    }
    ASSERT_EQ(sprites.size(), 1U) << c.since * 30;
    // k = 1; a chest's place does not rise; the others rise in the world (above the centre).
    if (c.style == PickupStyle::Chest) {
      // The lift is measured in pixels up from the centre to the picture's top edge: 41 gives y =
      // 55.
      EXPECT_NEAR(sprites[0].rect[1], 96 - *c.lift, 1e-3) << c.since * 30;
    } else {
      // A smaller y is higher on the screen, so the rise in the world is added to the lift. The
      // exact amount is left open.
      EXPECT_LT(sprites[0].rect[1], 96 - *c.lift) << c.since * 30;
    }
    EXPECT_NEAR(sprites[0].rect[0], 192 - 12, 1e-3);
    EXPECT_NEAR(sprites[0].color[3], c.alpha, 1e-6) << c.since * 30;
  }
}

TEST(FieldClear, TheClearColourAndTheBand) {
  // The flags are given by position: recruiting, preview, grotto, open sky, battle.
  const auto with = [](bool recruiting, bool preview, bool grotto, bool open_sky, bool battle) {
    ClearInput c;
    c.recruiting = recruiting;
    c.equip_preview = preview;
    c.grotto = grotto;
    c.open_sky = open_sky;
    c.battle = battle;
    return c;
  };
  // Recruiting and the preview override the open sky, and a grotto keeps black even in battle. A
  // battle elsewhere gets the sky's colour without an open sky, and with no flag at all the colour
  // is black.
  const struct {
    ClearInput in;
    std::array<double, 3> colour;
  } cases[] = {
      {with(true, false, false, true, false), {0, 0, 0}},
      {with(false, true, false, true, false), {0.2, 0.08, 0.02}},
      {with(false, false, false, true, false), {0.42, 0.62, 0.88}},
      {with(false, false, false, false, true), {0.42, 0.62, 0.88}},
      {with(false, false, true, false, true), {0, 0, 0}},
      {with(false, false, false, false, false), {0, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(clear_color(c.in), c.colour);
  // The band is passed through unchanged when both flags are set; with either one missing there is
  // none.
  EXPECT_EQ(attitude_band(true, true, {1, 2, 3, 4}), (std::array<std::uint32_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(attitude_band(true, false, {1, 2, 3, 4}), std::nullopt);
  EXPECT_EQ(attitude_band(false, true, {1, 2, 3, 4}), std::nullopt);
}

}  // namespace
}  // namespace lumo::field::draw
