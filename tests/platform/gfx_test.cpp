// The GL device drawing for real: frames are read back and checked at probe
// points against the colours the shading rules give.
#include "platform/gfx.hpp"

#include <cmath>
#include <cstdlib>

#include <epoxy/gl.h>
#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "core/file.hpp"
#include "platform/window.hpp"
#include "runtime/gfx/capture.hpp"
#include "support/srgb.hpp"
#include "support/temp_dir.hpp"

namespace lumo::platform {
namespace {

using gfx::Frame;
using gfx::MeshVertex;
using Rgba = std::array<int, 4>;

constexpr std::uint32_t kSide = 64;

using test::srgb;

Rgba at(const gfx::Image& img, std::uint32_t x, std::uint32_t y) {
  const std::size_t i = (std::size_t{y} * img.width + x) * 4;
  return {img.rgba[i], img.rgba[i + 1], img.rgba[i + 2], img.rgba[i + 3]};
}

::testing::AssertionResult near(const Rgba& got, const Rgba& want, int tolerance = 2) {
  for (std::size_t c = 0; c < 3; ++c) {
    if (std::abs(got[c] - want[c]) > tolerance)
      return ::testing::AssertionFailure() << "got " << got[0] << "," << got[1] << "," << got[2] << " want " << want[0]
                                           << "," << want[1] << "," << want[2];
  }
  return ::testing::AssertionSuccess();
}

// A quad of two counter-clockwise triangles from (x0, y0) to (x1, y1) at depth z,
// with texture row 0 at the top.
std::vector<MeshVertex> quad(float x0, float y0, float x1, float y1, float z, std::array<float, 4> color = {1, 1, 1, 1},
                             std::array<float, 3> normal = {0, 0, 0}) {
  const auto v = [&](float x, float y, float u, float t) { return MeshVertex::make({x, y, z}, normal, {u, t}, color); };
  return {v(x0, y0, 0, 1), v(x1, y0, 1, 1), v(x1, y1, 1, 0), v(x0, y0, 0, 1), v(x1, y1, 1, 0), v(x0, y1, 0, 0)};
}

class GfxTest : public ::testing::Test {
 protected:
  void SetUp() override { open(1); }

  void open(std::uint32_t samples, bool capture_behind = false) {
    gfx_.reset();
    window_.reset();
    auto w = Window::create("lumo test", kSide, kSide, true);
    ASSERT_TRUE(w) << w.error().to_string();
    window_ = std::make_unique<Window>(std::move(*w));
    auto g = Gfx::create(window_->get(), GfxOptions{samples, capture_behind});
    ASSERT_TRUE(g) << g.error().to_string();
    gfx_ = std::move(*g);
  }

  gfx::Image draw(const Frame& frame) {
    auto img = gfx_->render_image(frame);
    EXPECT_TRUE(img) << img.error().to_string();
    return img ? *img : gfx::Image{};
  }

  gfx::GpuTexture solid(std::array<std::uint8_t, 4> rgba) { return gfx_->create_texture(1, 1, rgba, {}); }

  std::unique_ptr<Window> window_;
  std::unique_ptr<Gfx> gfx_;
};

TEST(GfxCreate, NoContextIsNoAdapter) {
  ::testing::internal::CaptureStdout();
  auto none = Gfx::create(nullptr);
  const std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().to_string(), "aucun adaptateur graphique compatible");
  EXPECT_EQ(out, "lumo : aucun adaptateur pour OpenGL 3.3 core\n");
}

TEST_F(GfxTest, ClearColourIsLinearAndTheCaptureIsOpaque) {
  Frame f;
  f.clear = {0.5, 0.2, 0.0};
  const gfx::Image img = draw(f);
  ASSERT_EQ(img.width, kSide);
  EXPECT_EQ(at(img, 5, 5), (Rgba{188, 124, 0, 255}));
}

TEST_F(GfxTest, TexturedMeshBillboardAndSpriteAtProbePoints) {
  // A 2 × 2 texture: red, green on the top row; blue, white below.
  const std::vector<std::uint8_t> texels{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  const gfx::GpuTexture tex = gfx_->create_texture(2, 2, texels, gfx::Sampler::nearest());
  const gfx::GpuTexture yellow = solid({255, 255, 0, 255});
  const gfx::GpuTexture magenta = solid({255, 0, 255, 255});
  gfx::Mesh floor = gfx_->mesh(quad(-1, -1, 1, 1, 0.5f));

  // Seen from +X, a quad in the XY plane is edge-on; as a full billboard it
  // faces the camera and covers the middle of the frame.
  std::vector<MeshVertex> bb = quad(-0.25f, -0.25f, 0.25f, 0.25f, 0.0f);
  for (MeshVertex& v : bb) {
    v.offset = v.position;
    v.position = {0, 0, 0};
    v.pivot = {0, 0, 0, 1};
  }
  gfx::Mesh billboard = gfx_->mesh(bb);

  Frame f;
  f.view = glm::lookAt(glm::vec3(5, 0, 0), glm::vec3(0, 0, 0), glm::vec3(0, 1, 0));
  f.view_proj = glm::orthoRH_ZO(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 100.0f) * f.view;
  f.meshes.push_back({&billboard, &yellow, false});
  f.sprites.push_back({&magenta, {0, 0, 8, 8}});
  gfx::Image img = draw(f);
  EXPECT_TRUE(near(at(img, 32, 32), {255, 255, 0}));  // billboard
  EXPECT_TRUE(near(at(img, 20, 40), {0, 0, 0}));      // clear beside it
  EXPECT_TRUE(near(at(img, 4, 4), {255, 0, 255}));    // sprite, top left
  EXPECT_TRUE(near(at(img, 12, 4), {0, 0, 0}));

  Frame g;
  g.meshes.push_back({&floor, &tex, false});
  img = draw(g);
  EXPECT_TRUE(near(at(img, 16, 16), {255, 0, 0}));  // texel row 0 at the top
  EXPECT_TRUE(near(at(img, 48, 16), {0, 255, 0}));
  EXPECT_TRUE(near(at(img, 16, 48), {0, 0, 255}));
  EXPECT_TRUE(near(at(img, 48, 48), {255, 255, 255}));
}

TEST_F(GfxTest, UpdatedTexturesShowTheirNewPixels) {
  gfx::GpuTexture tex = solid({255, 0, 0, 255});
  Frame f;
  f.sprites.push_back({&tex, {0, 0, 16, 16}});
  EXPECT_TRUE(near(at(draw(f), 8, 8), {255, 0, 0}));
  EXPECT_TRUE(gfx_->update_texture(tex, std::vector<std::uint8_t>{0, 0, 255, 255}));
  EXPECT_TRUE(near(at(draw(f), 8, 8), {0, 0, 255}));
  // Pixels of another size, and the white stand-in, are left alone.
  EXPECT_FALSE(gfx_->update_texture(tex, std::vector<std::uint8_t>(8, 0)));
  EXPECT_FALSE(gfx_->update_texture(gfx_->white(), std::vector<std::uint8_t>{0, 0, 0, 255}));
  EXPECT_TRUE(near(at(draw(f), 8, 8), {0, 0, 255}));
  gfx_->release_texture(tex);
}

TEST_F(GfxTest, VertexColourAboveOneAddsAndLowAlphaIsDiscarded) {
  const gfx::GpuTexture grey = solid({128, 128, 128, 255});
  const gfx::GpuTexture clear_texel = solid({255, 255, 255, 100});
  gfx::Mesh raised = gfx_->mesh(quad(-1, -1, 0, 1, 0.5f, {1.5f, 1, 1, 1}));
  gfx::Mesh hole = gfx_->mesh(quad(0, -1, 1, 1, 0.5f));
  Frame f;
  f.clear = {0, 0, 1};
  f.meshes = {{&raised, &grey, false}, {&hole, &clear_texel, false}};
  const gfx::Image img = draw(f);
  EXPECT_TRUE(near(at(img, 16, 32), {219, 128, 128}));
  EXPECT_TRUE(near(at(img, 48, 32), {0, 0, 255}));
}

TEST_F(GfxTest, LitFacesWithAreaLightsAndTheFallbackLight) {
  const gfx::GpuTexture white = solid({255, 255, 255, 255});
  gfx::Mesh face = gfx_->mesh(quad(-1, -1, 1, 1, 0.5f, {1, 1, 1, 1}, {0, 0, 1}));
  Frame f;
  f.meshes = {{&face, &white, false}};
  // Light 0 shines straight onto the face; light 1 has no direction and adds nothing.
  f.lights = gfx::Lights{{{{0, 0, -1}, {0, 0, 0}}}, {{{0.5f, 0.5f, 0.5f}, {1, 1, 1}}}, {0.25f, 0.25f, 0.25f}};
  EXPECT_TRUE(near(at(draw(f), 32, 32), {srgb(0.75), srgb(0.75), srgb(0.75)}));

  f.lights.reset();
  f.light = {0, 0, 1, 1};
  EXPECT_TRUE(near(at(draw(f), 32, 32), {255, 255, 255}));
  f.light = {0, 0, -1, 1};  // facing away: the floor of 0.55
  EXPECT_TRUE(near(at(draw(f), 32, 32), {srgb(0.55), srgb(0.55), srgb(0.55)}));
  f.tint = {0.5f, 1, 1};
  EXPECT_TRUE(near(at(draw(f), 32, 32), {srgb(0.275), srgb(0.55), srgb(0.55)}));
}

TEST_F(GfxTest, GradingOfUnlitGeometry) {
  const gfx::GpuTexture white = solid({255, 255, 255, 255});
  gfx::Mesh m = gfx_->mesh(quad(-1, -1, 1, 1, 0.5f, {0.6f, 0.3f, 1, 1}));
  Frame f;
  f.meshes = {{&m, &white, false}};
  f.grade = gfx::Grade{{1, 1, 0.5f}, 0.0f, 0.2f};
  // f = (0.6, 0.3, 0.5); k = 0.04: above one half rises, the rest falls.
  EXPECT_TRUE(near(at(draw(f), 32, 32), {srgb(0.64), srgb(0.26), srgb(0.46)}));
}

TEST_F(GfxTest, FogAtAKnownDepthNearerThanItsOffsetAndAlphaOnly) {
  const gfx::GpuTexture red = solid({255, 0, 0, 255});
  gfx::Mesh m = gfx_->mesh(quad(-1, -1, 1, 1, 0.5f));
  m.fog = true;
  Frame f;
  f.meshes = {{&m, &red, false}};
  // 100 units in front of the camera: 15-bit depth 32520, table entry 31.
  f.view = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, -100.0f));
  gfx::Fog fog;
  fog.color = {0, 1, 0, 1};
  fog.table[31] = 127;
  f.fog = fog;
  EXPECT_TRUE(near(at(draw(f), 32, 32), {0, 255, 0}));

  fog.table[31] = 0;
  fog.table[0] = 127;
  fog.offset = 32767;  // every fragment is nearer than the table: density 0's value
  f.fog = fog;
  EXPECT_TRUE(near(at(draw(f), 32, 32), {0, 255, 0}));

  fog.alpha_only = true;
  f.fog = fog;
  EXPECT_TRUE(near(at(draw(f), 32, 32), {255, 0, 0}));

  m.fog = false;  // neither mesh nor texture asks for fog
  f.fog->alpha_only = false;
  EXPECT_TRUE(near(at(draw(f), 32, 32), {255, 0, 0}));
}

TEST_F(GfxTest, OpaqueBeforeBlendedAndSpritesOverNearerMeshes) {
  const gfx::GpuTexture blue = solid({0, 0, 255, 255});
  const gfx::GpuTexture half_red = solid({255, 0, 0, 128});
  const gfx::GpuTexture green = solid({0, 255, 0, 255});
  gfx::Mesh near_quad = gfx_->mesh(quad(-1, -1, 1, 1, 0.2f));
  gfx::Mesh far_quad = gfx_->mesh(quad(-1, -1, 1, 1, 0.8f));
  Frame f;
  // The blended quad comes first in the list, yet is drawn over the opaque one.
  f.meshes = {{&near_quad, &half_red, true}, {&far_quad, &blue, false}};
  f.sprites.push_back({&green, {24, 24, 16, 16}});
  const gfx::Image img = draw(f);
  const Rgba mixed = at(img, 8, 8);
  EXPECT_GT(mixed[0], 100);
  EXPECT_GT(mixed[2], 100);
  EXPECT_TRUE(near(at(img, 32, 32), {0, 255, 0}));
}

// A quad of the given billboard kind, centred on the origin, half a unit each way.
gfx::Mesh billboard_mesh(Gfx& gfx, float kind, std::array<float, 3> axis) {
  std::vector<MeshVertex> bb = quad(-0.5f, -0.5f, 0.5f, 0.5f, 0.0f);
  for (MeshVertex& v : bb) {
    v.offset = v.position;
    v.position = {0, 0, 0};
    v.pivot = {0, 0, 0, kind};
    v.axis = axis;
  }
  return gfx.mesh(bb);
}

TEST_F(GfxTest, AxisBillboardsStayUprightAndFallBackWhenFacingTheCamera) {
  const gfx::GpuTexture white = solid({255, 255, 255, 255});
  gfx::Mesh full = billboard_mesh(*gfx_, 1, {0, 0, 0});
  gfx::Mesh upright = billboard_mesh(*gfx_, 2, {0, 1, 0});
  Frame f;
  // Seen from 45° above, a full billboard is half a unit high on screen, one
  // kept along the world's Y axis only cos 45° of that.
  f.view = glm::lookAt(glm::vec3(0, 5, 5), glm::vec3(0, 0, 0), glm::vec3(0, 1, 0));
  f.view_proj = glm::orthoRH_ZO(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 100.0f) * f.view;
  f.meshes = {{&full, &white, false}};
  EXPECT_TRUE(near(at(draw(f), 32, 18), {255, 255, 255}));
  f.meshes = {{&upright, &white, false}};
  gfx::Image img = draw(f);
  EXPECT_TRUE(near(at(img, 32, 18), {0, 0, 0}));
  EXPECT_TRUE(near(at(img, 32, 24), {255, 255, 255}));
  EXPECT_TRUE(near(at(img, 18, 32), {255, 255, 255}));  // full width

  // An axis along the view's X has no upright direction: drawn as a full billboard.
  gfx::Mesh sideways = billboard_mesh(*gfx_, 2, {1, 0, 0});
  f.view = glm::lookAt(glm::vec3(0, 0, 5), glm::vec3(0, 0, 0), glm::vec3(0, 1, 0));
  f.view_proj = glm::orthoRH_ZO(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 100.0f) * f.view;
  f.meshes = {{&sideways, &white, false}};
  img = draw(f);
  EXPECT_TRUE(near(at(img, 32, 18), {255, 255, 255}));
  EXPECT_TRUE(near(at(img, 18, 32), {255, 255, 255}));
}

TEST_F(GfxTest, FacesCullAsTheMaterialSays) {
  const gfx::GpuTexture white = solid({255, 255, 255, 255});
  const std::vector<MeshVertex> ccw = quad(-1, -1, 1, 1, 0.5f);
  const std::vector<MeshVertex> cw(ccw.rbegin(), ccw.rend());
  struct Case {
    const std::vector<MeshVertex>* vertices;
    gfx::Faces faces;
    bool drawn;
  };
  // Bit 7 only (front shown) on a mirrored model culls the front faces.
  const gfx::Faces mirrored_front = gfx::Faces::of_polygon_attr(1u << 7, true);
  const Case cases[] = {
      {&ccw, gfx::Faces{gfx::Faces::kBoth}, true},
      {&cw, gfx::Faces{gfx::Faces::kBoth}, true},
      {&ccw, gfx::Faces{gfx::Faces::kFront}, true},
      {&cw, gfx::Faces{gfx::Faces::kFront}, false},
      {&ccw, mirrored_front, false},
      {&cw, mirrored_front, true},
  };
  for (const Case& c : cases) {
    gfx::Mesh m = gfx_->faced_mesh(*c.vertices, c.faces);
    Frame f;
    f.meshes = {{&m, &white, false}};
    const int want = c.drawn ? 255 : 0;
    EXPECT_TRUE(near(at(draw(f), 32, 32), {want, want, want})) << int{c.faces.value} << (c.vertices == &cw);
  }
}

TEST_F(GfxTest, SamplersFilterAndWrapPerKey) {
  // A 2 × 1 texture, black then white, drawn with u running 0..2 over the frame.
  const std::vector<std::uint8_t> texels{0, 0, 0, 255, 255, 255, 255, 255};
  std::vector<MeshVertex> v = quad(-1, -1, 1, 1, 0.5f);
  for (MeshVertex& x : v) x.uv[0] *= 2.0f;
  gfx::Mesh m = gfx_->mesh(v);
  struct Case {
    gfx::Sampler sampler;
    Rgba at_40;  // u = 1.27: wrapped or clamped
  };
  const Case cases[] = {
      {{gfx::Filter::kNearest, gfx::AddressMode::kClamp, gfx::AddressMode::kClamp}, {255, 255, 255}},
      {{gfx::Filter::kNearest, gfx::AddressMode::kRepeat, gfx::AddressMode::kClamp}, {0, 0, 0}},
      {{gfx::Filter::kNearest, gfx::AddressMode::kMirroredRepeat, gfx::AddressMode::kClamp}, {255, 255, 255}},
  };
  for (const Case& c : cases) {
    const gfx::GpuTexture t = gfx_->create_texture(2, 1, texels, c.sampler);
    Frame f;
    f.meshes = {{&m, &t, false}};
    EXPECT_TRUE(near(at(draw(f), 40, 32), c.at_40)) << c.sampler.key();
  }
  // Linear filtering blends the two texels in the middle of the texture.
  const gfx::GpuTexture lin = gfx_->create_texture(2, 1, texels, gfx::Sampler::linear());
  gfx::Mesh once = gfx_->mesh(quad(-1, -1, 1, 1, 0.5f));
  Frame f;
  f.meshes = {{&once, &lin, false}};
  const Rgba mid = at(draw(f), 32, 32);
  EXPECT_GT(mid[0], 20);
  EXPECT_LT(mid[0], 235);
}

TEST_F(GfxTest, StatsCountDrawsSwitchesSpritesAndBuffers) {
  const gfx::GpuTexture white = solid({255, 255, 255, 255});
  gfx::Mesh a = gfx_->mesh(quad(-1, -1, 1, 1, 0.5f));
  gfx::Mesh empty = gfx_->mesh({});
  Frame f;
  f.meshes = {{&a, &white, false}, {&empty, &white, false}, {&a, &white, false}, {&a, &white, true}};
  draw(f);
  EXPECT_EQ(gfx_->stats().draws, 3u);
  EXPECT_EQ(gfx_->stats().pipeline_switches, 2u);
  EXPECT_EQ(gfx_->stats().sprite_capacity, 1024u);

  Frame s;
  s.sprites.assign(1025, gfx::SpriteDraw{&white, {0, 0, 1, 1}});
  draw(s);
  EXPECT_EQ(gfx_->stats().sprite_capacity, 2048u);
  EXPECT_EQ(gfx_->stats().draws, 1025u);

  // Fewer vertices keep the buffer; more replace it.
  const std::size_t buffers = gfx_->stats().mesh_buffers;
  const gfx::GpuHandle first = a.handle;
  gfx_->update_mesh(a, quad(-1, -1, 0, 0, 0.5f));
  EXPECT_EQ(a.handle, first);
  std::vector<MeshVertex> more = quad(-1, -1, 0, 0, 0.5f);
  const auto extra = quad(0, 0, 1, 1, 0.5f);
  more.insert(more.end(), extra.begin(), extra.end());
  a.fog = true;
  gfx_->update_mesh(a, more);
  EXPECT_EQ(a.capacity, 12u);
  EXPECT_EQ(a.count, 12u);
  EXPECT_TRUE(a.fog);
  draw(f);
  EXPECT_EQ(gfx_->stats().mesh_buffers, buffers);
}

TEST_F(GfxTest, ResizeToZeroIsIgnoredAndBadTexturesAreWhite) {
  ASSERT_TRUE(gfx_->resize(0, 40));
  EXPECT_EQ(gfx_->size(), (gfx::Extent{kSide, kSide}));
  ASSERT_TRUE(gfx_->resize(32, 16));
  EXPECT_EQ(gfx_->size(), (gfx::Extent{32, 16}));
  EXPECT_EQ(draw(Frame{}).width, 32u);

  const std::vector<std::uint8_t> short_pixels(3 * 4);
  EXPECT_EQ(gfx_->create_texture(2, 2, short_pixels, {}).handle, gfx_->white().handle);
  EXPECT_EQ(gfx_->create_texture(0, 0, {}, {}).handle, gfx_->white().handle);
  const std::uint32_t big = gfx_->max_texture_size() + 1;
  EXPECT_EQ(gfx_->create_texture(big, 1, {}, {}).handle, gfx_->white().handle);
  gfx::GpuTexture w = gfx_->white();
  gfx_->release_texture(w);  // the shared white texture stays
  const gfx::GpuTexture still = gfx_->white();
  gfx::Mesh m = gfx_->mesh(quad(-1, -1, 1, 1, 0.5f));
  Frame f;
  f.clear = {0, 0, 1};
  f.meshes = {{&m, &still, false}};
  EXPECT_TRUE(near(at(draw(f), 8, 8), {255, 255, 255}));
}

TEST_F(GfxTest, ScreenshotRequestWritesAPngWithRedOnTop) {
  test::TempDir dir;
  const gfx::GpuTexture red = solid({255, 0, 0, 255});
  Frame f;
  f.clear = {0, 0, 1};
  f.sprites.push_back({&red, {0, 0, 64, 32}});
  gfx_->request_capture(dir / "shot.png");
  ASSERT_TRUE(gfx_->render(f));
  auto png = gfx::read_png(dir / "shot.png");
  ASSERT_TRUE(png) << png.error().to_string();
  EXPECT_EQ(at(*png, 32, 8), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(at(*png, 32, 56), (Rgba{0, 0, 255, 255}));
  // The request is taken by one frame only; a normal frame presents.
  ASSERT_TRUE(std::filesystem::remove(dir / "shot.png"));
  ASSERT_TRUE(gfx_->render(f));
  EXPECT_FALSE(std::filesystem::exists(dir / "shot.png"));
}

// A capture written behind the program is whole once finished, the
// multisampled frame resolved as for a picture read back; a write that fails
// is told by the finish.
TEST_F(GfxTest, CaptureWrittenBehindIsWholeOnceFinished) {
  open(4, true);
  test::TempDir dir;
  const gfx::GpuTexture red = solid({255, 0, 0, 255});
  gfx::Mesh m = gfx_->mesh(quad(-1, -1, 0.3f, 1, 0.5f));
  const gfx::GpuTexture white = gfx_->white();
  Frame f;
  f.clear = {0, 0, 1};
  f.meshes = {{&m, &white, false}};
  f.sprites.push_back({&red, {0, 0, 64, 32}});
  const gfx::Image want = draw(f);
  gfx_->request_capture(dir / "shot.png");
  ASSERT_TRUE(gfx_->render(f));
  ASSERT_TRUE(gfx_->finish_capture());
  auto png = gfx::read_png(dir / "shot.png");
  ASSERT_TRUE(png) << png.error().to_string();
  EXPECT_EQ(png->rgba, want.rgba);
  EXPECT_TRUE(gfx_->finish_capture());  // nothing more to wait for

  // A file where the folder should be.
  ASSERT_TRUE(core::write_file(dir / "file", std::string_view("x")));
  gfx_->request_capture(dir / "file" / "shot.png");
  ASSERT_TRUE(gfx_->render(f));
  EXPECT_FALSE(gfx_->finish_capture());
}

// Pixels along a white triangle's slanted edge that are neither black nor white.
std::size_t partial_edge_pixels(Gfx& gfx) {
  const gfx::GpuTexture white = gfx.create_texture(1, 1, std::vector<std::uint8_t>{255, 255, 255, 255}, {});
  const auto v = [](float x, float y) { return MeshVertex::make({x, y, 0.5f}, {0, 0, 0}, {0, 0}, {1, 1, 1, 1}); };
  gfx::Mesh tri = gfx.mesh(std::vector<MeshVertex>{v(-1, -1), v(1, -1), v(-1, 0.7f)});
  Frame f;
  f.meshes = {{&tri, &white, false}};
  auto img = gfx.render_image(f);
  std::size_t partial = 0;
  for (std::size_t i = 0; img && i < img->rgba.size(); i += 4)
    if (img->rgba[i] > 10 && img->rgba[i] < 245) ++partial;
  return partial;
}

TEST_F(GfxTest, MultisamplingSmoothsEdgesOnlyWhenOn) {
  EXPECT_EQ(partial_edge_pixels(*gfx_), 0u);
  open(4);
  EXPECT_GT(partial_edge_pixels(*gfx_), 20u);
}

TEST_F(GfxTest, MultisampledFrameKeepsTheProbeColours) {
  open(4);
  EXPECT_EQ(gfx_->samples(), 4u);
  const gfx::GpuTexture grey = solid({128, 128, 128, 255});
  const gfx::GpuTexture green = solid({0, 255, 0, 255});
  gfx::Mesh raised = gfx_->mesh(quad(-1, -1, 0, 1, 0.5f, {1.5f, 1, 1, 1}));
  Frame f;
  f.clear = {0, 0, 1};
  f.meshes = {{&raised, &grey, false}};
  f.sprites.push_back({&green, {40, 8, 16, 16}});
  const gfx::Image img = draw(f);
  EXPECT_TRUE(near(at(img, 16, 32), {219, 128, 128}));
  EXPECT_TRUE(near(at(img, 48, 48), {0, 0, 255}));
  EXPECT_TRUE(near(at(img, 48, 16), {0, 255, 0}));
}

// A frame with nothing to draw skips the multisampled target: its pixels are
// the clear colour as a single-sampled frame gives it, whatever the frames
// before drew, and a frame with content after it is drawn whole.
TEST_F(GfxTest, MultisampledFramesWithAndWithoutContentInTurn) {
  open(4);
  ASSERT_TRUE(gfx_->resize(kSide, kSide));  // the size it has: the targets stay
  const gfx::GpuTexture green = solid({0, 255, 0, 255});
  Frame empty;
  empty.clear = {0.5, 0.2, 0.0};
  Frame sprite = empty;
  sprite.sprites.push_back({&green, {0, 0, 32, 64}});
  const struct {
    const char* name;
    const Frame* frame;
    Rgba left;
  } kFrames[] = {
      {"empty first", &empty, {188, 124, 0, 255}},
      {"a sprite", &sprite, {0, 255, 0, 255}},
      {"empty after the sprite", &empty, {188, 124, 0, 255}},
      {"the sprite again", &sprite, {0, 255, 0, 255}},
  };
  for (const auto& c : kFrames) {
    const gfx::Image img = draw(*c.frame);
    ASSERT_EQ(img.width, kSide) << c.name;
    EXPECT_EQ(at(img, 8, 8), c.left) << c.name;
    EXPECT_EQ(at(img, 48, 40), (Rgba{188, 124, 0, 255})) << c.name;
  }
}

// The launcher's frames: nothing but the clear colour, and a GUI drawn over
// it by the overlay (here its left half, in 8-bit colour as the GUI writes).
// The captured picture holds both, frame after frame, single-sampled or not.
TEST_F(GfxTest, AnOverlayOverAnEmptyFrameIsInItsCapture) {
  test::TempDir dir;
  const auto overlay = [] {
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, kSide / 2, kSide);
    glClearColor(232.0f / 255, 182.0f / 255, 76.0f / 255, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
  };
  Frame empty;
  empty.clear = {0.5, 0.2, 0.0};
  for (const std::uint32_t samples : {1u, 4u}) {
    open(samples);
    for (int n = 0; n < 4; ++n) {
      const auto file = dir / fmt::format("shot{}_{}.png", samples, n);
      gfx_->request_capture(file);
      ASSERT_TRUE(gfx_->render(empty, overlay));
      auto png = gfx::read_png(file);
      ASSERT_TRUE(png) << png.error().to_string();
      EXPECT_EQ(at(*png, 8, 40), (Rgba{232, 182, 76, 255})) << samples << " samples, frame " << n;
      EXPECT_EQ(at(*png, 48, 40), (Rgba{188, 124, 0, 255})) << samples << " samples, frame " << n;
    }
  }
}

// The window's pixels after a frame is presented are the frame's own bytes:
// the sRGB values are copied, never decoded or encoded again on the way.
TEST_F(GfxTest, ThePresentedWindowHoldsTheFramesBytes) {
  const gfx::GpuTexture green = solid({0, 255, 0, 255});
  Frame f;
  f.clear = {0.5, 0.2, 0.0};
  f.sprites.push_back({&green, {0, 0, 16, 64}});
  const gfx::Image frame = draw(f);
  for (const std::uint32_t samples : {1u, 4u}) {
    open(samples);
    const gfx::GpuTexture green_here = solid({0, 255, 0, 255});
    f.sprites[0].texture = &green_here;
    ASSERT_TRUE(gfx_->render(f));
    // Read before anything else draws: the window's surface keeps the frame.
    std::vector<std::uint8_t> window(std::size_t{kSide} * kSide * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, window.data());
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const auto window_at = [&](std::uint32_t x, std::uint32_t y) {
      const std::size_t i = (std::size_t{kSide - 1 - y} * kSide + x) * 4;  // GL reads the bottom row first
      return Rgba{window[i], window[i + 1], window[i + 2], 255};
    };
    for (const auto& [x, y] : {std::pair{8u, 8u}, {8u, 60u}, {40u, 8u}, {60u, 60u}}) {
      EXPECT_EQ(window_at(x, y), at(frame, x, y)) << samples << " samples at " << x << "," << y;
    }
    EXPECT_EQ(window_at(40, 40), (Rgba{188, 124, 0, 255})) << samples << " samples";
  }
}

}  // namespace
}  // namespace lumo::platform
