/*
 * Checks how map animations turn a time in seconds into a frame and apply that frame to vertices
 * and textures. The first tests build the animation data by hand and call animation_frame,
 * animate_vertices and animate directly. The later ones write a map with animation files, load it
 * with build_map, upload it and then animate it, in that order. A fake GPU keeps the meshes in
 * memory, so the tests can read back the vertices that were last written.
 */
#include "runtime/map/map_animation.hpp"

#include <gtest/gtest.h>

#include "runtime/gfx/textures.hpp"
#include "runtime/map/fixtures.hpp"
#include "runtime/map/map_load.hpp"
#include "runtime/map/map_nodes.hpp"
#include "support/fake_gpu.hpp"
#include "support/map_writer.hpp"
#include "support/nitro_animation_writer.hpp"
#include "support/temp_dir.hpp"

namespace lumo::map {
namespace {

namespace bma0 = formats::nitro::bma0;
namespace bta0 = formats::nitro::bta0;
namespace btp0 = formats::nitro::btp0;

// One material, "glass", gets alpha samples on a scale of 0 to 31, one sample per frame. The frame
// count is given apart from the samples, so it can be 0 or exceed their number.
std::shared_ptr<ModelAnimations> fading(std::uint32_t frames, std::vector<std::uint16_t> alpha) {
  auto s = std::make_shared<ModelAnimations>();
  bma0::MaterialTrack track;
  track.material = "glass";
  track.alpha = bma0::Samples{std::move(alpha), 1};
  s->materials = bma0::MaterialAnimation{"fade", {track}, frames};
  s->groups = 1;
  return s;
}

AnimatedModel animated(std::shared_ptr<ModelAnimations> s) {
  AnimatedModel m;
  m.source = std::move(s);
  m.part_count = 1;
  return m;
}

TEST(MapAnimation, FramesByMode) {
  AnimatedModel loop = animated(fading(10, {0}));
  // Time runs at 30 frames a second: 0.5 s is frame 15, which wraps to 5 in a loop of 10.
  EXPECT_NEAR(animation_frame(loop, 0.5)->frame, 5.0, 1e-9);
  EXPECT_NEAR(animation_frame(loop, 1.0)->frame, 0.0, 1e-9) << "30 frames wrap at 10";
  EXPECT_NEAR(animation_frame(loop, -1.0)->frame, 0.0, 1e-9);
  AnimatedModel empty = animated(fading(0, {0}));
  // With no frames there is nothing to wrap by: 12.345 s is 370.35 frames, and only the 0.35 is
  // kept.
  EXPECT_NEAR(animation_frame(empty, 12.345)->frame, 0.35, 1e-6) << "no frame: the fraction of the frames";

  AnimatedModel once = loop;
  once.mode = AnimationMode::Once;
  // Played once, the frame counts from the start time and stops at the end frame: 0.1 s after the
  // start is frame 3.
  once.start = 10.0;
  once.end = 6;
  EXPECT_EQ(animation_frame(once, 9.0)->frame, 0.0) << "before its start";
  EXPECT_NEAR(animation_frame(once, 10.1)->frame, 3.0, 1e-6);
  EXPECT_EQ(animation_frame(once, 10.0 + 6.5 / 30)->frame, 6.0) << "holds its end frame";
  // No value means the caller has nothing to write. The extra frame after the end lets the last
  // pose be applied before updates stop.
  EXPECT_FALSE(animation_frame(once, 10.0 + 7.1 / 30)) << "left as it is one frame after its end";
  once.mode = AnimationMode::Still;
  // A still model gives no frame at any time, even inside the span where the once mode would play.
  EXPECT_FALSE(animation_frame(once, 10.1));

  // Hours of play: the clock in double still gives whole frames.
  EXPECT_NEAR(animation_frame(loop, 36000.0 + 0.2)->frame, 6.0, 1e-6);
}

TEST(MapAnimation, ScrollAndAlpha) {
  auto s = fading(4, {62, 15});
  bta0::MaterialTrack scroll;
  scroll.material = "glass";
  scroll.scale = {bta0::Constant{2.0F}, bta0::Constant{1.0F}};
  // The second number in the samples is the count of frames each one spans, so frame 0 reads 0.0
  // and frame 3 reads 0.5.
  scroll.translation = {bta0::Samples{{0.0F, 0.5F}, 2}, bta0::Constant{0.25F}};
  s->texcoords = bta0::TextureAnimation{"scroll", {scroll}, 4};
  std::vector<gfx::MeshVertex> v{gfx::MeshVertex::make({0, 0, 0}, {0, 1, 0}, {1, 1}, {1, 1, 1, 1})};
  animate_vertices(*s, "glass", 0, v);
  EXPECT_EQ(v[0].uv, (std::array<float, 2>{2.0F, 1.25F}));
  EXPECT_EQ(v[0].color[3], 1.0F) << "62 / 31 is clamped";
  // Vertices are changed in place, so this call starts from the result of the one before: u
  // becomes 2 * 2 + 0.5 = 4.5 and v becomes 1.25 + 0.25 = 1.5.
  animate_vertices(*s, "glass", 3, v);
  EXPECT_EQ(v[0].uv, (std::array<float, 2>{4.5F, 1.5F}));
  EXPECT_FLOAT_EQ(v[0].color[3], 15.0F / 31.0F);
  // No track names "wood", so the vertices must come back exactly as they went in.
  std::vector<gfx::MeshVertex> other = v;
  animate_vertices(*s, "wood", 3, other);
  EXPECT_EQ(other, v);
}

TEST(MapAnimation, AnimatePatternsAndUploads) {
  auto s = fading(4, {31});
  btp0::PatternTrack track;
  track.material = "glass";
  // A key holds its frame, a texture index and a palette index. Key {2, 1, 0} selects "b" with
  // "pl" from frame 2 on.
  track.keys = {{0, 0, 0}, {2, 1, 0}, {3, 9, 0}};  // the last names a texture the animation lacks
  s->patterns = btp0::PatternAnimation{"blink", {"a", "b"}, {"pl"}, {track}, 4};
  MapData map;
  MapPiece piece;
  piece.material = "glass";
  piece.rest = {gfx::MeshVertex::make({0, 0, 0}, {0, 1, 0}, {0, 0}, {1, 1, 1, 0.5F})};
  map.pieces = {piece};
  // The part starts with texture 7, which no key leads to, so reading 20 below proves that the
  // first call replaced it.
  map.parts = {GpuPart{{}, 7, true, 0}};
  AnimatedModel model = animated(s);
  // Textures are found by the pair of texture and palette names, and the pattern's indices only
  // lead to those names.
  model.textures = {{{"a", "pl"}, 20}, {{"b", "pl"}, 21}};
  map.animated = {model};

  lumo::testing::FakeGpu gpu;
  animate(map, gpu, 0.0);
  EXPECT_EQ(map.parts[0].tex, 20U);
  ASSERT_EQ(gpu.meshes.size(), 1U);
  // The animated alpha replaces the vertex alpha: 31 / 31 gives 1.0 although the piece at rest has
  // 0.5.
  EXPECT_EQ(gpu.meshes[0].vertices[0].color[3], 1.0F);
  animate(map, gpu, 2.0 / 30);
  EXPECT_EQ(map.parts[0].tex, 21U);
  animate(map, gpu, 3.0 / 30);
  EXPECT_EQ(map.parts[0].tex, 21U) << "a key out of range keeps the texture";
  EXPECT_EQ(gpu.meshes.size(), 1U) << "the buffer is rewritten, not made again";
}

}  // namespace
}  // namespace lumo::map

namespace lumo::map {
namespace {

// A node model with a material animation of its own loads as an animated
// model; playing it fades the part's vertices.
TEST(MapAnimation, LoadedModelsPlayTheirMaterialAnimation) {
  auto files = lumo::test::MapWriter("M01").node(0, 1, -1, "M01M01F0", {0, 0, 0}).model(0, "M01M01F0").files();
  lumo::test::Bma0Desc fade{.frames = 4};
  lumo::test::Bma0Material m;
  m.name = "floor";
  m.words[4] = 0x20000000 | 15;  // alpha held at 15
  fade.materials = {m};
  files["data/map/M01.amdj/M01M01F0.nsbma"] = lumo::test::bma0_file({fade});
  lumo::test::TempDir dir;
  const Assets assets = test::assets_with(dir.path(), files);
  NitroModels models;
  auto map = build_map(assets, "M01", 2.0F, models);
  ASSERT_TRUE(map) << map.error().to_string();
  ASSERT_EQ(map->animated.size(), 1U);
  EXPECT_EQ(map->animated[0].part_count, 1U);
  // Blending is chosen at load, before any frame is known, because the track may lower the alpha
  // later.
  EXPECT_TRUE(map->pieces[0].blend) << "a material with a track is blended";

  lumo::testing::FakeGpu gpu;
  gfx::Textures textures;
  MapTextures cache;
  // The upload makes the part's mesh; animate then rewrites that one, so the GPU still holds a
  // single mesh afterwards.
  upload(*map, gpu, textures, cache);
  animate(*map, gpu, 0.5);
  ASSERT_EQ(gpu.meshes.size(), 1U);
  for (const auto& v : gpu.meshes[0].vertices) EXPECT_FLOAT_EQ(v.color[3], 15.0F / 31.0F);
}

// A furniture gimmick: a model node named with "G" at index 6 and its
// number; its animation stands still until it is opened, then plays once and
// stays on its last frame.
TEST(MapAnimation, FurnitureStaysShutUntilOpened) {
  auto files = lumo::test::MapWriter("M01")
                   .node(0, 1, -1, "M01M01F0", {0, 0, 0})
                   .model(0, "M01M01F0")
                   .node(0, 2, -1, "M01M03G2", {3, 0, 1})
                   .model(0, "M01M03G2")
                   .files();
  lumo::test::Bma0Desc fade{.frames = 4};
  lumo::test::Bma0Material m;
  m.name = "floor";
  // Here the alpha comes from the array "a", one value per frame, where the test above holds a
  // constant.
  m.arrays[4] = "a";
  m.words[4] = 0;
  fade.materials = {m};
  fade.arrays = {{"a", {31, 20, 10, 5}}};
  files["data/map/M01.amdj/M01M03G2.nsbma"] = lumo::test::bma0_file({fade});
  lumo::test::TempDir dir;
  const Assets assets = test::assets_with(dir.path(), files);
  NitroModels models;
  auto map = build_map(assets, "M01", 2.0F, models);
  ASSERT_TRUE(map) << map.error().to_string();
  const auto spots = gimmicks(*map);
  // The floor node has "F" at index 6, so only the furniture is listed, with the position of its
  // node.
  ASSERT_EQ(spots.size(), 1U);
  EXPECT_EQ(spots[0].first, 2);
  EXPECT_FLOAT_EQ(spots[0].second.x, 3.0F);
  EXPECT_FLOAT_EQ(spots[0].second.z, 1.0F);

  lumo::testing::FakeGpu gpu;
  gfx::Textures textures;
  MapTextures cache;
  upload(*map, gpu, textures, cache);
  // The furniture node was added after the floor, so its part is the last.
  const std::size_t part = map->parts.size() - 1;
  // Mesh handles count from 1, hence the - 1. The lambda looks the vertex up at each call and so
  // sees what animate last wrote.
  const auto alpha = [&] { return gpu.meshes.at(map->parts[part].mesh.handle - 1).vertices.at(0).color[3]; };
  const float shut = alpha();
  animate(*map, gpu, 2.0);
  EXPECT_FLOAT_EQ(alpha(), shut) << "a shut gimmick does not play";
  EXPECT_FALSE(gimmick_open(*map, 2));

  open_gimmick(*map, 7, 2.0);  // no such gimmick
  EXPECT_FALSE(gimmick_open(*map, 2));
  open_gimmick(*map, 2, 2.0);
  EXPECT_TRUE(gimmick_open(*map, 2));
  // The opening time is the start of the animation: 1.5 frames later the second value, 20, is
  // shown, since the fraction is dropped.
  animate(*map, gpu, 2.0 + 1.5 / 30.0);
  EXPECT_FLOAT_EQ(alpha(), 20.0F / 31.0F);
  animate(*map, gpu, 2.0 + 3.5 / 30.0);
  // 3.5 frames is past the last index, 3, and within the one frame for which the end is held.
  EXPECT_FLOAT_EQ(alpha(), 5.0F / 31.0F);
  open_gimmick(*map, 2, 9.0);  // already open: it does not start again
  animate(*map, gpu, 20.0);
  EXPECT_FLOAT_EQ(alpha(), 5.0F / 31.0F) << "it stays open";
}

}  // namespace
}  // namespace lumo::map
