/*
 * Places sprites on world points and checks the resulting screen rectangles and textures. Entries
 * are looked up by id and drawn in one of three ways: through a ready matrix, through an eye and
 * target, or over a square lying in a plane. Frame stepping is tried on its own first, then as
 * part of the look-at form, which advances the entry before showing it. The last test covers
 * sheets that are loaded once and kept by letter and number.
 */
#include "runtime/gfx/anchored_sprites.hpp"

#include <cmath>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "support/fake_gpu.hpp"
#include "support/spr_writer.hpp"
#include "test_assets.hpp"

namespace lumo::gfx {
namespace {

constexpr Extent kScreen{256, 192};

// Entry `id` showing textures 50, 51, 52 through three frames of 3 ticks.
AnchoredSprite entry(std::uint64_t id) {
  AnchoredSprite e;
  e.id = id;
  e.textures = {50, 51, 52};
  // Each frame gives the next frame, its ticks and a texture index, so the chain runs 0, 1, 2 and
  // back to 0.
  e.frames = {{1, 3, 0}, {2, 3, 1}, {0, 3, 7}};  // the last names no texture: the first is shown
  e.size = {16, 8};
  e.offset = {-8, -20};
  return e;
}

TEST(AnchoredSprites, FrameStepsAfterMoreTicksThanItsDuration) {
  AnchoredSprite e = entry(1);
  e.changed_at = 10;
  // 13 - 10 is 3, which only equals the duration, so the frame holds; at 14 the difference is 4
  // and it steps, taking 14 as the new start.
  step_frame(e, 13);
  EXPECT_EQ(e.current, 0u);
  step_frame(e, 14);
  EXPECT_EQ(e.current, 1u);
  EXPECT_EQ(e.changed_at, 14u);
  EXPECT_EQ(shown_texture(e), 51u);
  e.current = 2;
  EXPECT_EQ(shown_texture(e), 50u);
  e.current = 9;
  EXPECT_EQ(shown_texture(e), 50u);
  step_frame(e, 100);  // an index past the frames stays
  EXPECT_EQ(e.current, 9u);
  // Unsigned ticks: a clock that wrapped still counts forward.
  AnchoredSprite w = entry(1);
  // 2 - 0xFFFFFFFE is 4 in 32-bit unsigned arithmetic, more than the 3 ticks of the frame.
  w.changed_at = 0xFFFFFFFEu;
  step_frame(w, 2);
  EXPECT_EQ(w.current, 1u);
  // Falling back to the first texture needs one to exist; with none there is nothing to show.
  w.textures.clear();
  EXPECT_FALSE(shown_texture(w));
}

TEST(AnchoredSprites, PointFormStandsOnTheProjectedPoint) {
  AnchoredSprites sprites;
  sprites.entries = {entry(5)};
  const glm::mat4 identity(1.0f);
  // The origin lands on the screen centre (128, 96). The sprite is centred across it with its
  // bottom edge on it: 128 - 16 / 2 = 120 and 96 - 8 = 88. The entry's offset plays no part here.
  const auto s = sprites.draw_at_point(5, identity, {0, 0, 0}, kScreen, 0);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->rect, (Rect{120, 88, 16, 8}));
  EXPECT_EQ(s->tex, 50u);
  EXPECT_FALSE(sprites.draw_at_point(6, identity, {0, 0, 0}, kScreen, 0));

  // Behind the camera, and exactly on its plane (w = 0).
  const glm::mat4 projection = glm::perspectiveRH_ZO(glm::radians(60.0f), 4.0f / 3.0f, 0.1f, 100.0f);
  EXPECT_FALSE(sprites.draw_at_point(5, projection, {0, 0, 3}, kScreen, 0));
  EXPECT_FALSE(sprites.draw_at_point(5, projection, {0, 0, 0}, kScreen, 0));
  sprites.entries[0].textures.clear();
  EXPECT_FALSE(sprites.draw_at_point(5, identity, {0, 0, 0}, kScreen, 0));
}

TEST(AnchoredSprites, LookAtFormAddsTheOffset) {
  AnchoredSprites sprites;
  sprites.entries = {entry(1), entry(12)};
  // Size and offset both grow with g: -8 becomes -16, -20 becomes -40 and the width 16 becomes 32.
  // The roll turns about the target, so it does not move this point.
  const auto s = sprites.draw_at_eye(1, {0, 0, 5}, {0, 0, 0}, 0.3f, 60, {512, 384}, {0, 0, 0}, 10);
  ASSERT_TRUE(s);
  // The target is the screen centre; g = 384 / 192 = 2.
  EXPECT_NEAR(s->rect[0], 256 - 16, 1e-3f);
  EXPECT_NEAR(s->rect[1], 192 - 40, 1e-3f);
  EXPECT_EQ(s->rect[2], 32);
  EXPECT_EQ(s->tex, 51u);  // stepped at tick 10
  ASSERT_TRUE(sprites.draw_at_eye(12, {0, 0, 5}, {0, 0, 0}, 0, 60, kScreen, {0, 0, 0}, 10));
  EXPECT_EQ(sprites.entries[1].current, 0u);  // 12, 13 and 14 never step

  // A point right of the target lands right of the centre, and up when rolled a quarter turn.
  const auto right = sprites.draw_at_eye(12, {0, 0, 5}, {0, 0, 0}, 0, 90, kScreen, {1, 0, 0}, 0);
  EXPECT_NEAR(right->rect[0] + 8, 128 + 0.2f * 128 / (4.0f / 3.0f), 1e-3f);
  const auto rolled = sprites.draw_at_eye(12, {0, 0, 5}, {0, 0, 0}, 3.14159265f / 2, 90, kScreen, {1, 0, 0}, 0);
  EXPECT_NEAR(rolled->rect[0] + 8, 128, 1e-3f);

  struct Degenerate {
    glm::vec3 eye, target;
    float fov;
  };
  // Views that cannot be built: eye on the target, a line of sight along the y axis, and fields of
  // view of 0 and 180 degrees.
  for (const auto& d : {Degenerate{{0, 0, 0}, {0, 0, 0}, 60}, Degenerate{{0, 5, 0}, {0, 0, 0}, 60},
                        Degenerate{{0, 0, 5}, {0, 0, 0}, 0}, Degenerate{{0, 0, 5}, {0, 0, 0}, 180}}) {
    EXPECT_FALSE(sprites.draw_at_eye(1, d.eye, d.target, 0, d.fov, kScreen, {0, 0, 0}, 0));
  }
  EXPECT_FALSE(sprites.draw_at_eye(1, {0, 0, 5}, {0, 0, 0}, 0, 60, kScreen, {0, 0, 6}, 0));  // behind
}

TEST(AnchoredSprites, PlaneFormCoversTheProjectedSquare) {
  AnchoredSprites sprites;
  sprites.entries = {entry(3)};
  const float n = 40.96f;  // half-side 1
  // Neither the length nor the sign of the facing changes the rectangle, and a zero one gives the
  // same as +z. The square from -1 to 1 fills the screen under the identity matrix.
  for (const glm::vec3 facing : {glm::vec3(0, 0, 1), glm::vec3(0, 0, 0), glm::vec3(0, 0, -7)}) {
    const auto s = sprites.draw_on_plane(3, glm::mat4(1.0f), {0, 0, 0}, facing, n, kScreen);
    ASSERT_TRUE(s);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(s->rect[i], (Rect{0, 0, 256, 192})[i], 1e-3f);
  }
  const auto half = sprites.draw_on_plane(3, glm::mat4(1.0f), {0, 0, 0}, {0, 0, 1}, n / 2, kScreen);
  EXPECT_NEAR(half->rect[2], 128, 1e-3f);
  EXPECT_EQ(sprites.entries[0].current, 0u);  // no stepping
  // A square partly behind the camera draws nothing.
  const glm::mat4 projection = glm::perspectiveRH_ZO(glm::radians(60.0f), 4.0f / 3.0f, 0.1f, 100.0f);
  // Facing along x, the square spans z from -1 to 1, so part of it has w at or below 0.
  EXPECT_FALSE(sprites.draw_on_plane(3, projection, {0, 0, 0}, {1, 0, 0}, n, kScreen));
}

TEST(AnchoredSprites, SheetCacheReadsOnce) {
  const auto sheet = lumo::test::SprWriter()
                         .frame({.width = 16, .height = 8, .parts = {{.width_code = 1, .values = {}}}})
                         .frame({.width = 8, .height = 8, .parts = {{}}})
                         .colours({0, 0x7FFF})
                         .build();
  const test_support::TestAssets store({{"data/ani/d_b007.spr", sheet}});
  testing::FakeGpu gpu;
  Textures textures;
  SheetCache cache;
  const auto first = d_sheet(cache, store.assets, gpu, textures, 'b', 7);
  ASSERT_TRUE(first);
  // 16 is the width of the first frame, not the 8 of the second; the sheet yields a single
  // texture.
  EXPECT_EQ(textures.get(*first).width, 16u);
  EXPECT_EQ(d_sheet(cache, store.assets, gpu, textures, 'b', 7), first);
  EXPECT_FALSE(d_sheet(cache, store.assets, gpu, textures, 'a', 7));
  EXPECT_FALSE(d_sheet(cache, store.assets, gpu, textures, 'a', 7));
  EXPECT_EQ(textures.size(), 1u);
  // The failed load of 'a' is kept too, as an empty entry, so it counts beside 'b'.
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_FALSE(cache.at({'a', 7}));
}

}  // namespace
}  // namespace lumo::gfx
