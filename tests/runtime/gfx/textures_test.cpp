/*
 * Drives the Textures registry against a fake GPU that records uploads and releases. Adding an
 * image returns a TexId, and get turns that id into a record holding the size, the fog flag and
 * the GPU's own handle, which is 0 after a release. Texts are cached and expire through end_frame,
 * while pictures go through release; both paths must leave the white texture alone. The remaining
 * tests cover reading pictures from pac files and the built-in arrow images.
 */
#include "runtime/gfx/textures.hpp"

#include <gtest/gtest.h>

#include "formats/nitro/bmd0.hpp"
#include "support/fake_font.hpp"
#include "support/fake_gpu.hpp"
#include "support/sample_pictures.hpp"
#include "test_assets.hpp"

namespace lumo::gfx {
namespace {

using testing::FakeFont;
using testing::FakeGpu;

Image solid(std::uint32_t w, std::uint32_t h) {
  // Four bytes per pixel, all 9. Widening w first keeps the product from being computed in 32
  // bits.
  return Image{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4, 9)};
}

TEST(Textures, HandlesCountUpAndCarrySamplerAndFog) {
  FakeGpu gpu;
  Textures textures;
  EXPECT_EQ(textures.add(gpu, solid(2, 3), true), 0u);
  EXPECT_EQ(textures.add_sprite(gpu, solid(4, 4)), 1u);
  formats::nitro::bmd0::Material material;
  // Bit 15 is set so that the record of the third texture comes out with fog on.
  material.polygon_attr = 1u << 15;
  material.teximage_param = (1u << 16) | (1u << 19);  // u repeats; v mirror bit alone does nothing
  EXPECT_EQ(textures.add_material(gpu, solid(8, 8), material), 2u);

  EXPECT_EQ(textures.get(0).width, 2u);
  EXPECT_EQ(textures.get(0).height, 3u);
  EXPECT_FALSE(textures.get(0).fog);
  EXPECT_EQ(gpu.textures[0].sampler, Sampler::linear());
  EXPECT_TRUE(textures.get(1).fog);
  EXPECT_EQ(gpu.textures[1].sampler, Sampler::nearest());
  EXPECT_TRUE(textures.get(2).fog);
  EXPECT_EQ(gpu.textures[2].sampler, (Sampler{Filter::kNearest, AddressMode::kRepeat, AddressMode::kClamp}));
}

TEST(Textures, MaterialSamplerBits) {
  struct Case {
    std::uint32_t param;
    AddressMode u, v;
  };
  // Bits 16 and 17 repeat u and v, bits 18 and 19 mirror them, and a mirror bit counts only
  // together with its repeat bit. So 0x9, bits 16 and 19, repeats u and clamps v, while 0xC, both
  // mirror bits alone, clamps both.
  const Case cases[] = {
      {0, AddressMode::kClamp, AddressMode::kClamp},
      {0x3u << 16, AddressMode::kRepeat, AddressMode::kRepeat},
      {0xFu << 16, AddressMode::kMirroredRepeat, AddressMode::kMirroredRepeat},
      {0xCu << 16, AddressMode::kClamp, AddressMode::kClamp},
      {0x9u << 16, AddressMode::kRepeat, AddressMode::kClamp},
      {0x6u << 16, AddressMode::kClamp, AddressMode::kRepeat},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(material_sampler(c.param), (Sampler{Filter::kNearest, c.u, c.v})) << std::hex << c.param;
  }
  // The key gives each field a byte, with v on top: mirrored repeat is the 2, and the filter and u
  // are the two 1s.
  EXPECT_EQ((Sampler{Filter::kLinear, AddressMode::kRepeat, AddressMode::kMirroredRepeat}).key(), 0x020101u);
}

TEST(Textures, TextIsCachedByTextSizeAndColour) {
  FakeGpu gpu;
  FakeFont font;
  Textures textures;
  const TexId a = textures.text(gpu, font, "PV 12", 10, {255, 255, 255});
  EXPECT_EQ(textures.text(gpu, font, "PV 12", 10, {255, 255, 255}), a);
  // The fake font logs each rendering, so one entry after two equal requests proves the second
  // came from the cache.
  EXPECT_EQ(font.rendered.size(), 1u);
  EXPECT_NE(textures.text(gpu, font, "PV 13", 10, {255, 255, 255}), a);
  EXPECT_NE(textures.text(gpu, font, "PV 12", 11, {255, 255, 255}), a);
  EXPECT_NE(textures.text(gpu, font, "PV 12", 10, {255, 255, 0}), a);
  // Five requests with four distinct combinations of text, size and colour make four renderings.
  EXPECT_EQ(font.rendered.size(), 4u);
  EXPECT_EQ(gpu.textures[a].sampler, Sampler::linear());

  FakeFont bitmap(0.5f, true);
  const TexId b = textures.text(gpu, bitmap, "x", 10, {1, 2, 3});
  // The GPU is asked by the record's handle, which is separate from the TexId the registry
  // returned.
  EXPECT_EQ(gpu.texture(textures.get(b).handle).sampler, Sampler::nearest());
}

TEST(Textures, WhiteIsOneTextureSharedWithTheEmptyWhiteText) {
  FakeGpu gpu;
  FakeFont font;
  Textures textures;
  const TexId white = textures.white(gpu);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(textures.white(gpu), white);
  // The empty text in white gets the same id without the font being called, so the registry still
  // holds one texture.
  EXPECT_EQ(textures.text(gpu, font, "", 0, {255, 255, 255}), white);
  EXPECT_EQ(textures.size(), 1u);
  EXPECT_TRUE(font.rendered.empty());
  EXPECT_EQ(gpu.textures[0].rgba, (std::vector<std::uint8_t>{255, 255, 255, 255}));
}

TEST(Textures, IdleTextsAreRecycledAndTheWhiteTextureStays) {
  FakeGpu gpu;
  FakeFont font;
  Textures textures;
  const TexId white = textures.white(gpu);
  const TexId kept = textures.text(gpu, font, "Or", 10, {255, 255, 255});
  const TexId idle = textures.text(gpu, font, "PV 1", 10, {255, 255, 255});
  // One text is requested in each frame and the other is left idle. After kTextIdleFrames calls of
  // end_frame exactly one release is expected, though the white texture was not requested during
  // the loop either.
  for (std::uint64_t f = 0; f < Textures::kTextIdleFrames; ++f) {
    EXPECT_EQ(textures.text(gpu, font, "Or", 10, {255, 255, 255}), kept);
    textures.end_frame(gpu);
  }
  EXPECT_EQ(gpu.released.size(), 1u);
  EXPECT_EQ(textures.get(idle).handle, 0u);
  // Many distinct texts shown one frame each never grow the registry past a bound.
  for (int i = 0; i < 5000; ++i) {
    textures.text(gpu, font, "PV " + std::to_string(i), 10, {255, 255, 255});
    textures.end_frame(gpu);
  }
  // The bound depends on ids of released texts being given out again; otherwise 5000 different
  // texts would need 5000 records.
  EXPECT_LE(textures.size(), 2 * Textures::kTextIdleFrames + 3);  // swept every kTextIdleFrames frames
  EXPECT_EQ(textures.white(gpu), white);
  EXPECT_EQ(textures.get(white).width, 1u);
  EXPECT_NE(textures.get(white).handle, 0u);
}

TEST(Textures, ImagesTheRendererCannotTakeBecomeOneClearPixel) {
  FakeGpu gpu;
  gpu.max_side = 64;
  Textures textures;
  // One image has no width, one is a pixel wider than max_side, and one carries 3 bytes where 2 x
  // 2 pixels need 16.
  const Image bad[] = {Image{0, 5, {}}, solid(65, 1), Image{2, 2, std::vector<std::uint8_t>(3)}};
  for (const auto& image : bad) {
    const TexId id = textures.add(gpu, image, false);
    EXPECT_EQ(textures.get(id).width, 1u);
    EXPECT_EQ(gpu.textures.back().rgba, (std::vector<std::uint8_t>{0, 0, 0, 0}));
  }
  // Looks at every upload, so a bad image must be replaced before it reaches the GPU, not
  // afterwards.
  for (const auto& t : gpu.textures) EXPECT_TRUE(t.width >= 1 && t.width <= 64);
}

TEST(Textures, FromImagesInOrder) {
  FakeGpu gpu;
  Textures textures;
  EXPECT_TRUE(textures_from_images(gpu, textures, {}).empty());
  EXPECT_EQ(textures.size(), 0u);
  textures.add(gpu, solid(1, 1), false);
  // One texture exists already, so the three ids start at 1 and follow the order of the images.
  const auto ids = textures_from_images(gpu, textures, {solid(1, 1), solid(2, 2), solid(3, 3)});
  EXPECT_EQ(ids, (std::vector<TexId>{1, 2, 3}));
  EXPECT_EQ(textures.get(3).width, 3u);
}

TEST(Textures, FrameSpritesPointAtRecordsThatStayPut) {
  FakeGpu gpu;
  Textures textures;
  const TexId a = textures.add(gpu, solid(2, 2), false);
  const Sprites sprites{{a, {1, 2, 3, 4}, {1, 0, 0, 1}, {0, 0, 0.5f, 0.5f}}};
  Frame frame;
  append_sprites(frame, textures, sprites);
  // The frame holds a pointer into the registry. A thousand more textures would make a plain
  // growing array move its records and leave that pointer dangling.
  for (int i = 0; i < 1000; ++i) textures.add(gpu, solid(1, 1), false);
  ASSERT_EQ(frame.sprites.size(), 1u);
  EXPECT_EQ(frame.sprites[0].texture, &textures.get(a));
  EXPECT_EQ(frame.sprites[0].texture->width, 2u);
  EXPECT_EQ(frame.sprites[0].rect, (std::array<float, 4>{1, 2, 3, 4}));
  EXPECT_EQ(frame.sprites[0].uv, (std::array<float, 4>{0, 0, 0.5f, 0.5f}));
}

TEST(ReadPacFile, PictureOrAnErrorNamingTheFile) {
  lumo::test::PacWriter pac;
  lumo::test::add_tile_picture(pac, "logo");
  const test_support::TestAssets store({{"data/ani/logo.pac", pac.build()}, {"data/ani/bad.pac", {1, 2, 3}}});
  const auto image = read_pac_file(store.assets, "data/ani/logo.pac", "logo");
  ASSERT_TRUE(image) << image.error().to_string();
  EXPECT_EQ(image->width, 8u);
  EXPECT_EQ(image->rgba.size(), 8u * 8 * 4);
  // Checks the first pixel, opaque red, so that the channel order is tested as well as the size.
  EXPECT_EQ((std::vector<std::uint8_t>(image->rgba.begin(), image->rgba.begin() + 4)),
            (std::vector<std::uint8_t>{255, 0, 0, 255}));
  const auto bad = read_pac_file(store.assets, "data/ani/bad.pac", "logo");
  ASSERT_FALSE(bad);
  // The message has to begin with the path, so that a failure can be traced to its file.
  EXPECT_TRUE(bad.error().to_string().starts_with("data/ani/bad.pac: ")) << bad.error().to_string();
  EXPECT_FALSE(read_pac_file(store.assets, "data/ani/none.pac", "logo"));
}

TEST(TexturesDeath, UnknownHandleAborts) {
  Textures textures;
  // The registry is empty, so no id is valid. The abort happens in a child process, whose error
  // output is matched against this text.
  EXPECT_DEATH(textures.get(3), "texture 3 inconnue");
}

TEST(ArrowCursors, MasksPixelByPixel) {
  // Rows top to bottom, '#' opaque.
  const char* right[] = {"..#.....", "..##....", "..###...", "..####..",
                         "..###...", "..##....", "..#.....", "........"};
  const char* down[] = {"........", "........", "#######.", ".#####..", "..###...", "...#....", "........", "........"};
  const char* up[] = {"........", "........", "...#....", "..###...", ".#####..", "#######.", "........", "........"};
  const std::pair<Arrow, const char**> shapes[] = {{Arrow::kRight, right}, {Arrow::kDown, down}, {Arrow::kUp, up}};
  for (const auto& [arrow, rows] : shapes) {
    const Image image = arrow_image(arrow);
    ASSERT_EQ(image.width, 8u);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const std::uint8_t expected = rows[y][x] == '#' ? 255 : 0;
        // Rows are stored top to bottom with four bytes per pixel: x = 2, y = 1 starts at (8 + 2)
        // * 4 = 40. The red byte is compared here and the alpha byte three further on.
        const std::size_t at = static_cast<std::size_t>((y * 8 + x) * 4);
        EXPECT_EQ(image.rgba[at], expected) << static_cast<int>(arrow) << " " << x << "," << y;
        EXPECT_EQ(image.rgba[at + 3], expected);
      }
    }
  }
  // Coordinates outside the 8 x 8 square count as clear, so a caller may probe past the edge.
  EXPECT_FALSE(arrow_mask(Arrow::kRight, -1, 3));
}

// A screen's pictures are released when it closes; their handles go to the
// next textures. Texts, materials, the white texture and handles released
// already or never given are left alone.
TEST(Textures, ReleasedPicturesGiveTheirHandlesToLaterOnes) {
  FakeGpu gpu;
  FakeFont font;
  Textures textures;
  const TexId a = textures.add(gpu, solid(2, 2), false);
  const TexId b = textures.add_sprite(gpu, solid(3, 3));
  const TexId white = textures.white(gpu);
  const TexId label = textures.text(gpu, font, "Oui", 10, {255, 255, 255});
  const TexId material = textures.add_material_once(gpu, "m#0", solid(4, 4), formats::nitro::bmd0::Material{});
  const std::size_t size = textures.size();
  // Only a and b may be released, and b just once although it is listed twice. Releasing it twice
  // would put its id up for reuse twice, and two later pictures could then share it.
  const TexId ids[] = {a, b, b, white, label, material, 999};
  textures.release(gpu, ids);
  EXPECT_EQ(gpu.released.size(), 2u);
  EXPECT_EQ(textures.get(white).width, 1u);
  EXPECT_EQ(textures.get(material).width, 4u);
  EXPECT_NE(textures.get(label).handle, 0u);
  EXPECT_EQ(textures.get(a).handle, 0u);
  // Two new pictures take the two freed handles; a third grows the registry.
  const TexId c = textures.add(gpu, solid(5, 5), false);
  const TexId d = textures.add(gpu, solid(6, 6), false);
  // Either order of reuse is accepted, so the test does not fix how freed ids are stored.
  EXPECT_TRUE((c == a && d == b) || (c == b && d == a));
  EXPECT_EQ(textures.get(c).width, 5u);
  EXPECT_EQ(textures.size(), size);
  // With no freed id left, the new one equals the old size, because ids are positions in the
  // registry.
  EXPECT_EQ(textures.add(gpu, solid(1, 1), false), size);
}

}  // namespace
}  // namespace lumo::gfx
