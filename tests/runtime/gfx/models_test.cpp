/*
 * Checks the path from model files to drawable vertices. Small model and texture files are built
 * in memory, TextureLibrary finds and decodes the image of each material, and load_models or
 * models_from_bytes pairs those images with the parsed model. mesh_groups then turns posed
 * triangles into vertices grouped by material. MeshPlan reaches the same groups from a prepared
 * plan and a set of matrices, so mesh_groups serves as its reference and a change to one has to be
 * matched in the other.
 */
#include "runtime/gfx/models.hpp"

#include <cmath>
#include <cstring>

#include <glm/ext/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "support/bmd0_writer.hpp"
#include "support/nitro_writer.hpp"
#include "support/skinned_model.hpp"
#include "support/tex0_writer.hpp"
#include "test_assets.hpp"

namespace lumo::gfx {
namespace {

using Buffer = std::vector<std::uint8_t>;
using test_support::TestAssets;
namespace nitro = formats::nitro;

// Red sits in the low five bits and green in the next five. The top bit makes a direct-colour
// texel opaque; palette entries below go without it.
constexpr std::uint16_t kRed = 0x801F;
constexpr std::uint16_t kGreen = 0x83E0;

// An 8 × 8 direct-colour texture of one colour.
lumo::test::TextureDesc direct(std::string name, std::uint16_t color) {
  Buffer texels;
  for (int i = 0; i < 64; ++i) {
    // Texels are stored low byte first.
    texels.push_back(static_cast<std::uint8_t>(color));
    texels.push_back(static_cast<std::uint8_t>(color >> 8));
  }
  return {.name = std::move(name), .format = 7, .texels = texels};
}

// An 8 × 8 sixteen-colour texture of palette index 0.
lumo::test::TextureDesc paletted(std::string name) {
  // At four bits a pixel, 64 pixels take 32 bytes.
  return {.name = std::move(name), .format = 3, .texels = Buffer(32, 0)};
}

// A one-material model whose material binds `texture` (and `palette`).
lumo::test::ModelDesc model(std::optional<std::string> texture, std::optional<std::string> palette = std::nullopt) {
  lumo::test::ModelDesc m;
  m.nodes = {{.name = "root"}};
  m.materials = {{.name = "m0"}};
  // The list beside the name holds the materials that use it, here material 0 alone. With no name
  // given the material stays unbound.
  if (texture) m.textures = {{*texture, {0}}};
  if (palette) m.palettes = {{*palette, {0}}};
  m.render_commands = {0x01};
  return m;
}

Buffer btx0(const std::vector<lumo::test::TextureDesc>& textures,
            const std::vector<lumo::test::PaletteDesc>& palettes) {
  return lumo::test::nitro_file("BTX0", {lumo::test::tex0_section(textures, palettes)});
}

// Red, green, blue of the first pixel.
std::array<std::uint8_t, 3> first_pixel(const std::optional<Image>& image) {
  // An absent image reads as black, a colour that none of the tests expect, so a failed decode
  // shows up as a mismatch instead of a read out of bounds.
  if (!image || image->rgba.size() < 4) return {0, 0, 0};
  return {image->rgba[0], image->rgba[1], image->rgba[2]};
}

TEST(TextureLibrary, FromDirsFindsTexturesTheModelLacks) {
  // The model asks for "grass" but its own file holds only "other" in green, so a red pixel can
  // only come from the separate texture file.
  const Buffer file =
      lumo::test::bmd0_file({model("grass")}, {lumo::test::tex0_section({direct("other", kGreen)}, {})});
  const TestAssets store({{"data/m/a.nsbmd", file},
                          {"data/m/b.nsbtx", btx0({direct("grass", kRed)}, {})},
                          {"data/m/c.txt", lumo::test::bytes_of("BTX")}});
  const std::vector<std::string> dirs{"data/m"};
  const TextureLibrary library = TextureLibrary::from_dirs(store.assets, dirs);
  EXPECT_EQ(library.file_count(), 2u);  // the model itself and the BTX0, not the text
  const auto models = load_models(store.assets, "data/m/a.nsbmd", library);
  ASSERT_TRUE(models) << models.error().to_string();
  ASSERT_EQ(models->size(), 1u);
  ASSERT_EQ((*models)[0].images.size(), 1u);
  const auto& image = (*models)[0].images[0];
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 8u);
  EXPECT_EQ(first_pixel(image), (std::array<std::uint8_t, 3>{255, 0, 0}));
}

TEST(TextureLibrary, ListedFilesWinAndKeepTheirOwnRecolouring) {
  // Each source has its own colour: red in the model's file, green in the listed file, blue from
  // that file's recolouring of palette entry 0. Blue therefore proves both that the listed file
  // won and that its recolouring was applied.
  const Buffer file = lumo::test::bmd0_file({model("skin", "skin_pl")},
                                            {lumo::test::tex0_section({paletted("skin")}, {{"skin_pl", {0x001F}}})});
  const TestAssets store(
      {{"data/hero/body.nsbmd", file}, {"data/hero/skin1.nsbtx", btx0({paletted("skin")}, {{"skin_pl", {0x03E0}}})}});
  const std::vector<std::pair<std::string, Recolor>> files{{"data/hero/skin1.nsbtx", {{0, 0x7C00}}}};
  TextureLibrary library = TextureLibrary::from_files(store.assets, files);
  const auto models = load_models(store.assets, "data/hero/body.nsbmd", library);
  ASSERT_TRUE(models);
  EXPECT_EQ(first_pixel((*models)[0].images[0]), (std::array<std::uint8_t, 3>{0, 0, 255}));  // recoloured blue

  // Without the listed file the model's own red texture, under the library's recolouring.
  TextureLibrary own;
  // An empty library still decodes from the bytes of the model file passed in.
  EXPECT_EQ(first_pixel(own.decode(file, (*models)[0].model.materials[0])), (std::array<std::uint8_t, 3>{255, 0, 0}));
  // This recolouring belongs to the library as a whole and reaches textures found in the model's
  // own file, unlike the one given per listed file above.
  own.recolor = {{0, 0x03E0}};
  EXPECT_EQ(first_pixel(own.decode(file, (*models)[0].model.materials[0])), (std::array<std::uint8_t, 3>{0, 255, 0}));
}

TEST(TextureLibrary, APaletteMissingInTheFirstCandidateIsTakenFromALaterOne) {
  // The model's file has the texture "t" without its palette, so the search must not stop there:
  // the added file supplies "t_pl", and its green shows in the result.
  const Buffer file = lumo::test::bmd0_file({model("t", "t_pl")}, {lumo::test::tex0_section({paletted("t")}, {})});
  TextureLibrary library;
  library.add_file(btx0({paletted("t")}, {{"t_pl", {0x03E0}}}));
  const auto models = models_from_bytes(file, library);
  ASSERT_TRUE(models);
  EXPECT_EQ(first_pixel((*models)[0].images[0]), (std::array<std::uint8_t, 3>{0, 255, 0}));

  // decode_as names another texture and palette.
  library.add_file(btx0({direct("u", kRed)}, {}));
  // No palette is named, which is enough for a direct-colour texture.
  EXPECT_EQ(first_pixel(library.decode_as(file, (*models)[0].model.materials[0], "u", std::nullopt)),
            (std::array<std::uint8_t, 3>{255, 0, 0}));
  EXPECT_FALSE(library.decode_as(file, (*models)[0].model.materials[0], "nothing", std::nullopt));
}

TEST(TextureLibrary, NoTextureNameGivesAnAbsentImageButTheModel) {
  const Buffer file = lumo::test::bmd0_file({model(std::nullopt)});
  const TestAssets store({{"data/a.nsbmd", file}});
  const auto models = load_models(store.assets, "data/a.nsbmd", TextureLibrary{});
  ASSERT_TRUE(models);
  // The list keeps one entry per material even when nothing was decoded, so a material's index
  // still finds its own image.
  ASSERT_EQ((*models)[0].images.size(), 1u);
  EXPECT_FALSE((*models)[0].images[0]);

  EXPECT_FALSE(load_models(store.assets, "data/missing.nsbmd", TextureLibrary{}));
  // The file has the right signature but ends two bytes later. The error must start with the path,
  // so that a caller can tell which file failed.
  const TestAssets broken({{"data/b.nsbmd", Buffer{'B', 'M', 'D', '0', 1, 2}}});
  const auto bad = load_models(broken.assets, "data/b.nsbmd", TextureLibrary{});
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().to_string().starts_with("data/b.nsbmd: ")) << bad.error().to_string();
}

TEST(NeedsBlend, AlphaOrPartlyTransparentPixels) {
  nitro::bmd0::Material opaque;
  // Bits 16 to 20 hold the polygon's alpha, and 31 is fully opaque.
  opaque.polygon_attr = 31u << 16;
  nitro::bmd0::Material faded;
  faded.polygon_attr = 20u << 16;
  const Image cutout{2, 1, {1, 2, 3, 0, 4, 5, 6, 255}};
  const Image soft{2, 1, {1, 2, 3, 128, 4, 5, 6, 255}};
  EXPECT_FALSE(needs_blend(opaque, std::nullopt));
  // Alpha of 0 or 255 alone is a cutout and needs no blending; one pixel at 128 does. An alpha of
  // 20 in the material is enough by itself, with no image at all.
  EXPECT_FALSE(needs_blend(opaque, cutout));
  EXPECT_TRUE(needs_blend(opaque, soft));
  EXPECT_TRUE(needs_blend(faded, std::nullopt));
}

nitro::render::PosedVertex vertex(glm::vec3 p) {
  nitro::render::PosedVertex v;
  v.position = p;
  v.normal = glm::vec3(0, 0, 1);
  // Texture coordinates are in texels here; mesh_groups divides them by the image size.
  v.uv = glm::vec2(4, 8);
  v.color = {0.5f, 0.25f, 1};
  return v;
}

TEST(MeshGroups, VerticesByMaterialUnderTheTransform) {
  ModelAsset asset;
  nitro::bmd0::Material lit;
  // The low bit switches a light on, which is what makes the vertices keep their normals.
  lit.polygon_attr = 31u << 16 | 1;
  lit.tex_scale = {2, 1};
  nitro::bmd0::Material unlit;
  // With no attribute bits the material is unlit and its alpha is 0, which the vertex colour shows
  // below.
  unlit.polygon_attr = 0;
  asset.model.materials = {lit, unlit, lit};
  asset.images = {Image{16, 32, Buffer(16 * 32 * 4)}, std::nullopt};  // no image for material 2

  // The calls come in the order 1, 0, none, 2, 1. Groups must come out by material index with both
  // calls of material 1 joined, while the call without a material and the one past the images are
  // dropped.
  std::vector<nitro::render::DrawCall> calls(5);
  calls[0].material = 1;
  calls[0].triangles = {vertex({0, 0, 0}), vertex({1, 0, 0}), vertex({0, 1, 0})};
  calls[1].material = 0;
  calls[1].triangles = calls[0].triangles;
  calls[2].material = std::nullopt;
  calls[2].triangles = calls[0].triangles;
  calls[3].material = 2;  // past the images
  calls[3].triangles = calls[0].triangles;
  calls[4].material = 1;
  calls[4].triangles = calls[0].triangles;
  calls[4].triangles[0].billboard =
      nitro::render::VertexBillboard{glm::translate(glm::mat4(1.0f), {0, 3, 0}), {1, 2, 3}, true};

  // Scale x by 2 and y by 4, then move up by 1: non-uniform.
  const glm::mat4 transform = glm::scale(glm::translate(glm::mat4(1.0f), {0, 1, 0}), {2, 4, 1});
  const auto groups = mesh_groups(asset, calls, transform);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].material, 0u);
  EXPECT_EQ(groups[1].material, 1u);
  ASSERT_EQ(groups[0].vertices.size(), 3u);
  ASSERT_EQ(groups[1].vertices.size(), 6u);

  const MeshVertex& a = groups[0].vertices[1];
  // (1, 0, 0) scaled to (2, 0, 0), then raised by 1.
  EXPECT_EQ(a.position, (std::array<float, 3>{2, 1, 0}));
  EXPECT_EQ(a.normal, (std::array<float, 3>{0, 0, 1}));
  EXPECT_EQ(a.uv, (std::array<float, 2>{0.5f, 0.25f}));  // (4 × 2 / 16, 8 / 32)
  EXPECT_EQ(a.color, (std::array<float, 4>{0.5f, 0.25f, 1, 1}));
  EXPECT_EQ(a.pivot, (std::array<float, 4>{}));

  const MeshVertex& b = groups[1].vertices[0];
  EXPECT_EQ(b.normal, (std::array<float, 3>{0, 0, 0}));  // unlit
  EXPECT_EQ(b.uv, (std::array<float, 2>{4, 8}));         // no image: size 1 × 1
  EXPECT_EQ(b.color[3], 0.0f);
  const MeshVertex& c = groups[1].vertices[3];
  // The billboard's origin goes through the whole transform: 3 × 4 + 1 = 13. The offset (1, 2, 3)
  // and the upward axis are only scaled, giving (2, 8, 3) and (0, 4, 0), so the axis is not of
  // unit length.
  EXPECT_EQ(c.pivot, (std::array<float, 4>{0, 13, 0, 2}));
  EXPECT_EQ(c.offset, (std::array<float, 3>{2, 8, 3}));
  EXPECT_EQ(c.axis, (std::array<float, 3>{0, 4, 0}));
}

TEST(MeshGroups, NormalsStayPerpendicularUnderNonUniformScale) {
  ModelAsset asset;
  nitro::bmd0::Material lit;
  lit.polygon_attr = 31u << 16 | 1;
  asset.model.materials = {lit};
  asset.images = {std::nullopt};
  std::vector<nitro::render::DrawCall> calls(1);
  calls[0].material = 0;
  auto v = vertex({0, 0, 0});
  v.normal = glm::normalize(glm::vec3(1, 1, 0));  // of the surface x + y = 0
  calls[0].triangles = {v};
  // Normals need the inverse transpose: (1, 1, 0) becomes (1/4, 1, 0), along (1, 4, 0). Applying
  // the matrix itself would give (4, 1, 0), which leans the wrong way.
  const auto groups = mesh_groups(asset, calls, glm::scale(glm::mat4(1.0f), {4, 1, 1}));
  const auto n = groups[0].vertices[0].normal;
  // The surface becomes x / 4 + y = 0, whose normal is (1, 4, 0) normalised.
  const glm::vec3 want = glm::normalize(glm::vec3(1, 4, 0));
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(n[static_cast<std::size_t>(i)], want[i], 1e-6f);
}

// A plan's groups are those of the pose's triangles, bit for bit: for
// materials with and without images or past them, lit or not, at rest and
// bent, under plain, stretched and mirrored transforms.
TEST(MeshPlan, GroupsBitForBitAsThePosesTriangles) {
  auto desc = lumo::test::varied_model(6, 60);
  desc.materials.push_back({.name = "unused", .polygon_attr = 0x001F0003});
  auto model = nitro::bmd0::parse(lumo::test::bmd0_file({desc})).value().at(0);
  const auto decoded = nitro::render::decode_shapes(model);
  const auto plan = nitro::render::plan_pose(model, decoded);
  ASSERT_TRUE(plan);
  const std::vector<std::vector<std::optional<Image>>> images = {
      {Image{16, 32, Buffer(16 * 32 * 4)}, std::nullopt, std::nullopt},
      {std::nullopt, Image{8, 8, Buffer(8 * 8 * 4)}, std::nullopt},
      {Image{16, 32, Buffer(16 * 32 * 4)}},  // the cloth past the images
  };
  const glm::mat4 stretched =
      glm::scale(glm::rotate(glm::translate(glm::mat4(1.0f), {1, 2, 3}), 0.4f, {0, 1, 0}), {2.0f, 0.5f, 1.5f});
  // The negative x scale makes the last transform a mirror, with a negative determinant.
  const glm::mat4 transforms[] = {glm::mat4(1.0f), stretched, glm::scale(stretched, {-1, 1, 1})};
  std::vector<MeshGroup> got;  // kept from case to case, as a caller posing several models keeps it
  for (const auto& own : images) {
    ModelAsset asset{model, own};
    // Built once per set of images and used for both poses and all three transforms, so it must
    // not hold anything that depends on them.
    const MeshPlan mesh(asset, *plan);
    for (const bool rest : {true, false}) {
      std::vector<glm::mat4> locals;
      for (std::size_t k = 0; k < model.objects.size(); ++k)
        locals.push_back(glm::rotate(model.objects[k].local, 0.2f * static_cast<float>(k + 1), {1, 0.5f, 0}));
      // No matrices stands for the rest pose. The span only views locals, which has to live until
      // both ways of posing are done.
      const auto given = rest ? std::nullopt : std::optional(std::span<const glm::mat4>(locals));
      std::vector<glm::mat4> slots;
      // The slots depend on the pose alone, so they are computed once and reused for each
      // transform.
      ASSERT_TRUE(plan->matrices(model, given, slots));
      const auto posed = nitro::render::pose(model, given, decoded).value();
      for (const glm::mat4& transform : transforms) {
        // got still holds the groups of the previous case, so write must replace them entirely,
        // their number included.
        mesh.write(got, *plan, slots, transform);
        const auto want = mesh_groups(asset, posed.calls, transform);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t g = 0; g < want.size(); ++g) {
          EXPECT_EQ(got[g].material, want[g].material);
          ASSERT_EQ(got[g].vertices.size(), want[g].vertices.size()) << "group " << g;
          for (std::size_t i = 0; i < want[g].vertices.size(); ++i)
            ASSERT_EQ(std::memcmp(&got[g].vertices[i], &want[g].vertices[i], sizeof(MeshVertex)), 0)
                << "group " << g << " vertex " << i << (rest ? " at rest" : " bent");
        }
      }
    }
  }
}

}  // namespace
}  // namespace lumo::gfx
