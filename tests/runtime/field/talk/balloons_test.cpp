/*
 * Checks how a balloon is chosen and drawn over the field. Characters' bubble numbers become
 * icons, and angles from the hero's facing rank the offers in a World. talk_request turns that
 * World into one Pick, and the drawing calls turn the same World into sprite rows, which
 * RecordingIcons makes comparable. No real time passes: the clock is a field of World or an
 * argument, so the expected frame numbers are exact.
 */
#include "runtime/field/talk/balloons.hpp"

#include <numbers>

#include <gtest/gtest.h>

#include "support/fake_talk_host.hpp"
#include "support/recording_icons.hpp"

namespace lumo::field::balloon {
namespace {

using lumo::testing::character;
using lumo::testing::RecordingIcons;

constexpr float PI = std::numbers::pi_v<float>;

// A square zone at height 0 reaching half to each side. With half 1, a centre at z 0.5 spans z
// -0.5 to 1.5, so it still holds a hero at the origin.
map::Zone zone(float x, float z, float half) {
  map::Zone zn;
  zn.center = {x, 0.0F, z};
  zn.half_x = half;
  zn.half_z = half;
  return zn;
}

TEST(Balloons, CharacterBubbles) {
  using R = std::optional<std::pair<std::uint32_t, bool>>;
  struct Case {
    std::uint32_t bubble;
    std::int32_t kind;
    bool guest;
    R want;
  };
  // The kind matters for bubble 0, and being a guest turns bubble 3 from icon 15 into 2. Bubble 4
  // gives no icon, while the out-of-range 9 falls back to icon 2.
  for (const Case& c : std::vector<Case>{{0, 1, false, R{{3, false}}},
                                         {0, 0, false, R{{2, true}}},
                                         {1, 0, false, R{{3, false}}},
                                         {2, 0, false, R{{4, false}}},
                                         {3, 0, false, R{{15, true}}},
                                         {3, 0, true, R{{2, true}}},
                                         {4, 0, false, std::nullopt},
                                         {9, 1, false, R{{2, true}}}}) {
    SCOPED_TRACE(c.bubble);
    EXPECT_EQ(for_character(c.bubble, c.kind, c.guest), c.want);
  }
}

TEST(Balloons, AimAngles) {
  const Vec3 o{0.0F, 0.0F, 0.0F};
  EXPECT_NEAR(aim_angle(o, 0.0F, {0.0F, 0.0F, 1.0F}), 0.0F, 1e-6F);
  EXPECT_NEAR(aim_angle(o, 0.0F, {0.0F, 0.0F, -1.0F}), PI, 1e-6F);
  EXPECT_NEAR(aim_angle(o, 0.0F, {-1.0F, 0.0F, 0.0F}), PI / 2.0F, 1e-6F);
  // The target's heading is PI and the facing -7 PI: they differ by 8 PI, four whole turns, so the
  // angle has to wrap to 0. The tolerance is wider because large angles lose float precision.
  EXPECT_NEAR(aim_angle(o, -7.0F * PI, {0.0F, 0.0F, -1.0F}), 0.0F, 1e-5F);
  EXPECT_NEAR(aim_angle(o, 3.0F, {1.0F, 0.0F, 0.0F}), 3.0F - PI / 2.0F, 1e-5F);
}

// The priorities of the offers: the hero stands at the origin facing +z.
TEST(Balloons, OfferPriorities) {
  const std::vector<Placement> npcs{character(1, 0.0F, 1.0F)};
  const std::vector<Pot> ahead{{{0.0F, 0.0F, 1.0F}, true}};
  // Straight behind, at angle PI, where a chest makes no offer; the furniture zone at the end of
  // this test does make one at that angle.
  const std::vector<Chest> behind{{{0.0F, 0.0F, -1.0F}, false}};
  const std::vector<map::Shelf> shelves{{zone(0.0F, 0.0F, 1.0F), 0.0F, 1}};
  const std::vector<Vec3> sparkle{{0.5F, 0.0F, 0.5F}};
  const std::vector<map::Zone> furniture{zone(0.0F, 0.5F, 1.0F)};
  // The first two targets average to (0, 0, 1), angle 0. Counting the third would move the mean to
  // about (1.67, 0, -2.33), well behind the hero.
  const std::vector<DoorSpot> doors{{zone(0.0F, 0.0F, 1.0F), {-1.0F, 0.0F, 1.0F}, true},
                                    {zone(0.0F, 0.0F, 1.0F), {1.0F, 0.0F, 1.0F}, true},
                                    {zone(0.0F, 0.0F, 1.0F), {5.0F, 0.0F, -9.0F}, true}};
  // Gives character 1 bubble 4, the one for_character maps to no icon. World keeps a pointer to
  // it, so it must outlive the cases.
  const Bubbles silent{{1, 4}};
  const Vec3 hero_anchor{0.0F, 1.5F, 0.0F};
  const Vec3 over{0.0F, 1.5F, 1.0F};
  struct Case {
    const char* name;
    World w;
    std::optional<std::uint32_t> icon;
    Vec3 anchor;
  };
  World base;
  base.npcs = npcs;
  // Works on a copy of base, so one case's additions do not leak into the next.
  const auto with = [&](auto f) {
    World w = base;
    f(w);
    return w;
  };
  const std::vector<Case> cases{
      {"nothing in reach",
       with([&](World& w) {
         w.hint = TalkHint{0, 1, 0, false};
       }),
       std::nullopt,
       {}},
      {"a character to talk to", with([&](World& w) {
         w.hint = TalkHint{0, 1, 0, true};
       }),
       2U, over},
      {"a silent bubble",
       with([&](World& w) {
         w.hint = TalkHint{0, 1, 0, true};
         w.bubbles = &silent;
       }),
       std::nullopt,
       {}},
      {"a pot beats a character at the same angle", with([&](World& w) {
         // Character and pot both stand at (0, 0, 1), so the angles tie at 0; icon 4 and the
         // anchor at the hero show that the pot won.
         w.hint = TalkHint{0, 1, 0, true};
         w.pots = ahead;
       }),
       4U, hero_anchor},
      {"a chest behind offers nothing", with([&](World& w) { w.chests = behind; }), std::nullopt, {}},
      {"a shelf", with([&](World& w) { w.shelves = shelves; }), 3U, hero_anchor},
      {"a gather point over a shelf", with([&](World& w) {
         w.shelves = shelves;
         w.sparkles = sparkle;
       }),
       4U, hero_anchor},
      {"any angle beats a shelf", with([&](World& w) {
         w.furniture = furniture;
         w.shelves = shelves;
         w.sparkles = sparkle;
       }),
       4U, hero_anchor},
      {"doors in front", with([&](World& w) { w.doors = doors; }), 3U, hero_anchor},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Pick p = talk_request(c.w);
    EXPECT_EQ(p.icon, c.icon);
    // Cases without an icon leave the anchor empty, so it is not compared.
    if (c.icon) {
      EXPECT_EQ(p.anchor, c.anchor);
    }
  }
  // Only the first two doors count: their mean lies straight ahead.
  World w = base;
  w.doors = doors;
  EXPECT_NEAR(talk_request(w).best, 0.0F, 1e-6F);
  // A furniture zone offers at its own angle, with no limit.
  w = base;
  const std::vector<map::Zone> back{zone(0.0F, -0.5F, 1.0F)};
  w.furniture = back;
  EXPECT_NEAR(talk_request(w).best, PI, 1e-5F);
}

TEST(Balloons, MarkHops) {
  // The heights are compared exactly. A negative time gives 0, as do the later times 133 and 225.
  for (const auto& [t, b] : std::vector<std::pair<float, float>>{
           {-5.0F, 0.0F}, {0.0F, 0.0F}, {16.0F, 336.0F}, {66.0F, 750.0F}, {133.0F, 0.0F}, {225.0F, 0.0F}}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(mark_hop(t), b);
  }
}

TEST(Balloons, MarksAndTheBalloonAsSpriteRows) {
  RecordingIcons icons;
  std::vector<Spotted> spotted{{{1.0F, 0.0F, 1.0F}, 66.0F, 2.0F, 1.0F}, {{3.0F, 0.0F, 3.0F}, 226.0F, 1.0F, 1.0F}};
  World w;
  w.spotted = spotted;
  w.time = 1.0;
  std::vector<gfx::Sprite> sprites;
  draw_talk_hint(w, false, &icons, {}, {256, 192}, sprites);
  // One mark (the second monster spotted too long ago), and no balloon.
  ASSERT_EQ(sprites.size(), 1U);
  // The 750 is mark_hop(66) from the test above, scaled by 4096: about 2.240 plus 0.183, a lift
  // near 2.424.
  const float lift = 2.0F * (266.0F / 4096.0F) * 15.0F * 1.15F + 750.0F / 4096.0F;
  EXPECT_EQ(sprites[0], RecordingIcons::row(MONSTER_MARK, {1.0F, lift, 1.0F}, 0.0F, 1.0F));

  const std::vector<map::Shelf> shelves{{zone(0.0F, 0.0F, 1.0F), 0.0F, 1}};
  w.shelves = shelves;
  sprites.clear();
  draw_talk_hint(w, false, &icons, {}, {256, 192}, sprites);
  ASSERT_EQ(sprites.size(), 2U);
  // Time 1.0 gives frame 30; the scene balloon below at 0.5 gives 15.
  EXPECT_EQ(sprites[1], RecordingIcons::row(AT_HERO, {0.0F, 1.5F, 0.0F}, 30.0F, 0.0F));

  sprites.clear();
  // The World still holds a mark and a shelf, yet either the flag or missing icons suppresses
  // both.
  draw_talk_hint(w, true, &icons, {}, {256, 192}, sprites);
  draw_talk_hint(w, false, nullptr, {}, {256, 192}, sprites);
  EXPECT_TRUE(sprites.empty());

  scene::SceneBalloon b;
  b.icon = 7;
  draw_scene_balloon(b, ICONS_OFF, &icons, 0.5, {256, 192}, sprites);
  EXPECT_TRUE(sprites.empty());
  draw_scene_balloon(b, 0, &icons, 0.5, {256, 192}, sprites);
  EXPECT_EQ(sprites, std::vector<gfx::Sprite>{RecordingIcons::row(7, b.anchor, 15.0F, 2.0F)});
  EXPECT_EQ(frame_counter(-1.0), 0U);
  // The count saturates, since converting an out-of-range floating value to an integer is
  // undefined in C++.
  EXPECT_EQ(frame_counter(1e30), 0xFFFFFFFFU);
}

}  // namespace
}  // namespace lumo::field::balloon
