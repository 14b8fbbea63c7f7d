/*
 * Builds small models, mostly from hand-written render command bytes and GX display lists, poses
 * them and checks the resulting node matrices, parents, draw calls and vertices, or the exact read
 * error. Values are compared within a small tolerance in the tests that work them out by hand. The
 * last two tests split the work into plan_pose over the decoded shapes, matrices to fill a buffer
 * of slots, and pose_into to write the pose from those slots, and hold the result to pose() bit
 * for bit. In those two steps matrices has to succeed before pose_into reads the slots.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "formats/nitro/bmd0.hpp"
#include "formats/nitro/render.hpp"
#include "formats/nitro/tex0.hpp"
#include "support/bmd0_writer.hpp"
#include "support/gx_writer.hpp"
#include "support/sample_models.hpp"
#include "support/skinned_model.hpp"
#include "support/tex0_writer.hpp"

namespace lumo::formats::nitro::render {
namespace {

using Buffer = std::vector<std::uint8_t>;
using test::GxWriter;

glm::mat4 translation(float x, float y, float z) { return glm::translate(glm::mat4(1.0f), {x, y, z}); }

void expect_matrix(const glm::mat4& got, const glm::mat4& want, const std::string& what) {
  // GLM indexes a matrix by column first, so got[3] is the translation; the message names both
  // indices to keep a failure readable.
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(got[c][r], want[c][r], 1e-5f) << what << " column " << c << " row " << r;
  }
}

void expect_near(glm::vec3 got, glm::vec3 want, const std::string& what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << what << " component " << i;
}

// One triangle at (0, 0, 0), (1, 0, 0), (0, 1, 0).
Buffer triangle() { return GxWriter().vtx16(0, 0, 0).vtx16(4096, 0, 0).vtx16(0, 4096, 0).build(); }

// A model built in memory: objects with these local matrices, shapes with these lists.
bmd0::Model model_of(const std::vector<glm::mat4>& locals, Buffer commands, std::vector<Buffer> lists = {triangle()}) {
  // Materials stay empty and the position scales keep their defaults, so a test that needs either
  // sets it on the returned model.
  bmd0::Model m;
  for (std::size_t i = 0; i < locals.size(); ++i) {
    bmd0::Object o;
    o.name = "node" + std::to_string(i);
    o.local = locals[i];
    m.objects.push_back(o);
    // One identity inverse bind for each object keeps the two lists the same length. Bind
    // positions then depend on the commands alone until a test replaces these matrices.
    m.inverse_binds.push_back(glm::mat4(1.0f));
  }
  // The shapes share one name because the commands draw them by index, in the order of the lists.
  for (auto& list : lists) m.shapes.push_back(bmd0::Shape{"shape", std::move(list)});
  m.render_commands = std::move(commands);
  return m;
}

// The writers' upright models stand as large as they are made: the sample's
// ship, 40 units long, is stored at a quarter of its size and poses from -20
// to 20 (not wrapped round to a mirrored 12); a model larger than its store
// holds is refused rather than written wrong.
TEST(ModelPosing, UprightModelsKeepTheirSizeOrAreRefused) {
  const auto files = test::sample_model_files();
  const auto ship = bmd0::parse(files.at("data/chara_sub/s201.chr/s201.nsbmd")).value().at(0);
  const PosedModel posed = pose(ship).value();
  // The bounds start inside out, so the first vertex replaces both of them.
  glm::vec3 low(1e9f), high(-1e9f);
  for (const DrawCall& call : posed.calls)
    for (const PosedVertex& v : call.triangles) {
      low = glm::min(low, v.position);
      high = glm::max(high, v.position);
    }
  EXPECT_NEAR(low.x, -20.0f, 1e-3f);
  EXPECT_NEAR(high.x, 20.0f, 1e-3f);
  EXPECT_NEAR(high.y, 12.0f, 1e-3f);
  EXPECT_NEAR(high.z, 20.0f, 1e-3f);

  // A coordinate is a signed 16-bit number with 4096 to the unit, so after division by the scale
  // it must stay below 8. The width is centred: 31.9 / 2 / 2 = 7.975 fits, while 32 / 2 / 2 = 8
  // does not. The height runs up from 0, so 16 / 2 = 8 is refused too. A scale of 3 and a negative
  // width are refused whatever the size.
  const struct {
    float width, height;
    std::uint32_t scale;
    bool fits;
  } sizes[] = {{31.9f, 15.9f, 2, true}, {32.0f, 1.0f, 2, false}, {1.0f, 16.0f, 2, false},
               {40.0f, 12.0f, 4, true}, {1.0f, 1.0f, 3, false},  {-1.0f, 1.0f, 2, false}};
  for (const auto& c : sizes) {
    if (c.fits) {
      EXPECT_NO_THROW(test::upright_model({"root"}, c.width, c.height, {0, 0, 0}, c.scale)) << c.width;
    } else {
      EXPECT_THROW(test::upright_model({"root"}, c.width, c.height, {0, 0, 0}, c.scale), std::invalid_argument)
          << c.width << " × " << c.height << " at " << c.scale;
    }
  }
}

TEST(ModelPosing, SkinnedModelFromTheWritersAtRest) {
  test::Tex0Layout layout;
  // Both textures are 8 × 8: 32 bytes give 4 bits a texel, 128 bytes give 16. Only "skin" has a
  // palette, with white as entry 0 and green as entry 1.
  const auto textures = test::tex0_section({{.name = "skin", .format = 3, .texels = Buffer(32, 0x10)},
                                            {.name = "cloth", .format = 7, .texels = Buffer(128, 0x80)}},
                                           {{"skin_pl", {0x7FFF, 0x03E0}}}, &layout);
  const auto file = test::bmd0_file({test::skinned_model(2, 3)}, {textures});
  const auto models = bmd0::parse(file).value();
  ASSERT_EQ(models.size(), 1u);
  const bmd0::Model& model = models[0];
  ASSERT_EQ(model.objects.size(), 2u);
  ASSERT_EQ(model.inverse_binds.size(), 2u);

  const PosedModel posed = pose(model).value();
  EXPECT_TRUE(posed.skinned);
  ASSERT_EQ(posed.world.size(), 2u);
  // Both optionals are asserted before they are dereferenced below.
  ASSERT_TRUE(posed.world[0] && posed.world[1]);
  expect_matrix(*posed.world[0], glm::mat4(1.0f), "root");
  expect_matrix(*posed.world[1], translation(0, 0.25f, 0), "child");
  // The root has no parent, and node 1 names node 0.
  EXPECT_EQ(posed.parents, (std::vector<std::optional<std::size_t>>{std::nullopt, 0}));

  ASSERT_EQ(posed.calls.size(), 1u);
  const DrawCall& call = posed.calls[0];
  EXPECT_EQ(call.material, 0u);
  EXPECT_EQ(call.shape, 0u);
  // The triangles come as a flat list, three vertices to each, so nine vertices are three
  // triangles.
  ASSERT_EQ(call.triangles.size(), 9u);
  // Half of each node's matrix times its inverse bind: the identity at rest.
  const PosedVertex& v = call.triangles[1];
  expect_near(v.position, {-2 + 0.125f, 0.125f, 0}, "skinned vertex");
  expect_near(v.bind_position, v.position, "bind position");
  // Each joint is a node index and its weight; the unused places keep the default joint.
  EXPECT_EQ(v.joints, (std::array<Joint, 4>{Joint{0, 0.5f}, Joint{1, 0.5f}, Joint{}, Joint{}}));
  expect_near(v.color, {1, 0, 0}, "the material's diffuse colour");
  ASSERT_TRUE(v.normal && v.uv);
  expect_near(*v.normal, {0, 0, 1}, "normal");

  // The material's texture and palette names find the texture in the same file.
  const auto tex = tex0::parse(file).value();
  ASSERT_TRUE(tex.has_value());
  const bmd0::Material& skin = model.materials[*call.material];
  ASSERT_TRUE(skin.texture && skin.palette);
  const auto texture = tex->texture(*skin.texture);
  ASSERT_TRUE(texture.has_value());
  // The result is four bytes of RGBA for each texel, hence 8 × 8 × 4.
  const auto image = tex0::decode(*tex, *texture, tex->palette(*skin.palette)).value();
  ASSERT_EQ(image.size(), 8u * 8 * 4);
  // The texel byte 0x10 holds two indices, low half first: texel 0 is index 0, white, and texel 1
  // is index 1, green.
  EXPECT_EQ((std::array{image[0], image[1], image[2], image[3]}), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
  EXPECT_EQ((std::array{image[4], image[5], image[6], image[7]}), (std::array<std::uint8_t, 4>{0, 255, 0, 255}));
  EXPECT_EQ(model.materials[1].texture, "cloth");
  // The second material names a texture but no palette, and the absence has to survive as an empty
  // optional.
  EXPECT_EQ(model.materials[1].palette, std::nullopt);
}

TEST(ModelPosing, NodeDescriptionsAndParents) {
  // Each node moves along its own axis, so a product of matrices shows which nodes went into it.
  const std::vector<glm::mat4> locals = {translation(0, 1, 0), translation(0, 0, 2), translation(5, 0, 0)};
  // A node description is 0x06, node, parent and one unread byte. 0x26 adds a store index, 0x46 a
  // restore index, and 0x66 a store index followed by a restore index. The store to 0x23 and the
  // restore from 0x03 must meet in the same stack entry. 0x01 ends the stream, so the node
  // described after it stays without a matrix.
  const struct {
    const char* what;
    Buffer commands;
    // A node's matrix is the current state times its local, whatever parent it names. Node 1
    // described twice therefore ends at (0, 0, 2 + 2) although its last parent, node 2, has no
    // matrix. Nodes that are not described stay empty.
    std::vector<std::optional<glm::mat4>> world;
    // Parents are only recorded. A node that names itself, or an index past the objects, gets no
    // parent, and a later description replaces an earlier one.
    std::vector<std::optional<std::size_t>> parents;
  } cases[] = {
      {"empty stream", {}, {std::nullopt, std::nullopt, std::nullopt}, {std::nullopt, std::nullopt, std::nullopt}},
      {"chain, node 0 names itself",
       {0x06, 0, 0, 0, 0x06, 1, 0, 0, 0x01, 0x06, 2, 0, 0},
       {translation(0, 1, 0), translation(0, 1, 2), std::nullopt},
       {std::nullopt, 0, std::nullopt}},
      {"parent past the objects, no end command",
       {0x06, 2, 9, 0},
       {std::nullopt, std::nullopt, translation(5, 0, 0)},
       {std::nullopt, std::nullopt, std::nullopt}},
      {"last description wins; unread byte missing",
       {0x06, 1, 0, 0, 0x06, 1, 2},
       {std::nullopt, translation(0, 0, 4), std::nullopt},
       {std::nullopt, 2, std::nullopt}},
      {"store, restore, ignored and empty commands",
       {0x26, 0, 0, 0, 0x23, 0x02, 0xAA, 0xBB, 0x00, 0x06, 1, 0, 0, 0x03, 0x23, 0x46, 2, 0, 0, 0x03},
       {translation(0, 1, 0), translation(0, 1, 2), translation(5, 1, 0)},
       {std::nullopt, 0, 0}},
      {"restore, describe and store in one",
       {0x26, 0, 0, 0, 4, 0x66, 2, 0, 0, 5, 4, 0x03, 5, 0x06, 1, 2, 0},
       {translation(0, 1, 0), translation(5, 1, 2), translation(5, 1, 0)},
       {std::nullopt, 2, 0}},
  };
  for (const auto& c : cases) {
    const auto posed = pose(model_of(locals, c.commands)).value();
    EXPECT_FALSE(posed.skinned) << c.what;
    EXPECT_TRUE(posed.calls.empty()) << c.what;
    EXPECT_EQ(posed.parents, c.parents) << c.what;
    ASSERT_EQ(posed.world.size(), 3u) << c.what;
    for (std::size_t k = 0; k < 3; ++k) {
      // Presence is compared first and stops the test on a mismatch, so the dereference below
      // cannot meet an empty optional.
      ASSERT_EQ(posed.world[k].has_value(), c.world[k].has_value()) << c.what << " node " << k;
      if (c.world[k]) expect_matrix(*posed.world[k], *c.world[k], c.what);
    }
  }

  // Animated locals replace the rest matrices.
  const std::vector<glm::mat4> animated = {translation(1, 0, 0), translation(0, 3, 0)};
  const auto model = model_of(locals, {0x06, 0, 0, 0, 0x06, 1, 0, 0});
  // Two locals are enough for a model of three objects, because the stream describes nodes 0 and 1
  // only. Node 1 ends at (1, 0, 0) + (0, 3, 0).
  const auto posed = pose(model, std::span<const glm::mat4>(animated)).value();
  expect_matrix(*posed.world[1], translation(1, 3, 0), "animated");
}

TEST(ModelPosing, Faults) {
  const std::vector<glm::mat4> two = {glm::mat4(1.0f), glm::mat4(1.0f)};
  // The 37 zero bytes do nothing but move the bad opcode to offset 37, which shows that the
  // message gives the offset in decimal and the opcode in hexadecimal.
  Buffer unknown_at_37(37, 0x00);
  unknown_at_37.push_back(0x0A);
  const struct {
    const char* what;
    Buffer commands;
    // OutOfBounds holds the offset of the read, the bytes wanted and the bytes there are. For
    // {0x00, 0x06} the node byte would be at offset 2 of 2, hence {2, 1, 2}.
    ReadError error;
  } cases[] = {
      {"node past the objects", {0x06, 2, 0, 0}, ReadError::invalid("nœud 2 absent")},
      {"missing node byte", {0x00, 0x06}, OutOfBounds{2, 1, 2}},
      {"missing store byte", {0x26, 0, 0, 0}, OutOfBounds{4, 1, 4}},
      {"missing billboard restore byte", {0x67, 0, 1}, OutOfBounds{3, 1, 3}},
      // The restore index is read before the command acts, the store index after it.
      {"missing store and restore bytes", {0x66, 0, 0, 0}, OutOfBounds{5, 1, 4}},
      {"missing billboard store and restore bytes", {0x67, 0}, OutOfBounds{3, 1, 2}},
      {"node past the objects before its store byte", {0x26, 2, 0, 0}, ReadError::invalid("nœud 2 absent")},
      {"missing node mix triple", {0x09, 0, 2, 0, 0, 128, 1, 1}, OutOfBounds{8, 1, 8}},
      {"node mix past the inverse binds", {0x09, 0, 1, 0, 2, 128}, ReadError::invalid("bind inverse 2 absent")},
      {"shape past the shapes", {0x05, 1}, ReadError::invalid("mesh 1 absent")},
      {"missing shape byte", {0x05}, OutOfBounds{1, 1, 1}},
      {"unknown opcode", unknown_at_37, ReadError::invalid("commande de rendu inconnue 0x0a à 37")},
      {"unknown opcode 0xff", {0xFF}, ReadError::invalid("commande de rendu inconnue 0xff à 0")},
  };
  // The model has two objects, two inverse binds and one shape, so node 2, bind 2 and shape 1 are
  // each the first index out of range.
  for (const auto& c : cases) EXPECT_EQ(pose(model_of(two, c.commands)).error(), c.error) << c.what;

  // Display-list errors pass through unchanged.
  const auto bad_list = model_of(two, {0x05, 0}, {Buffer{0x16, 0, 0, 0}});
  EXPECT_EQ(pose(bad_list).error(), OutOfBounds({4, 4, 4}));
  // All sixteen parameters are supplied, so the error is the refusal of the command and not a
  // short read.
  const auto loads = model_of(two, {0x05, 0}, {GxWriter().command(0x18, std::vector<std::uint32_t>(16)).build()});
  EXPECT_EQ(pose(loads).error(), ReadError::invalid("chargement de matrice GX 0x18 non géré"));

  // Locals shorter than the highest described node.
  const std::vector<glm::mat4> one = {glm::mat4(1.0f)};
  // Object 1 exists and has a rest matrix, but given locals replace the rest ones as a whole: a
  // node missing from them is an error and does not fall back to its rest matrix.
  EXPECT_EQ(pose(model_of(two, {0x06, 0, 0, 0, 0x06, 1, 0, 0}), std::span<const glm::mat4>(one)).error(),
            ReadError::invalid("nœud 1 absent"));
}

TEST(ModelPosing, ShapesMaterialsAndColours) {
  // Shape 0 is drawn four times: before any node or material, then after node 0 with material 1,
  // with material 200 and with material 0. Opcodes 0x44, 0x24 and 0x04 all select a material here.
  auto model = model_of({translation(0, 0, 1)},
                        {0x05, 0, 0x06, 0, 0, 0, 0x44, 1, 0x05, 0, 0x24, 200, 0x05, 0, 0x04, 0, 0x05, 0});
  model.materials.resize(10);
  model.materials[0].diffuse_ambient = 0x83E0;  // green, bit 15 set
  model.materials[1].diffuse_ambient = 0x03E0;  // bit 15 clear: white
  const auto posed = pose(model).value();
  ASSERT_EQ(posed.calls.size(), 4u);
  // Before any node: the identity state, no joints, no material.
  EXPECT_EQ(posed.calls[0].material, std::nullopt);
  expect_near(posed.calls[0].triangles[1].position, {1, 0, 0}, "identity");
  EXPECT_EQ(posed.calls[0].triangles[1].joints, (std::array<Joint, 4>{}));
  expect_near(posed.calls[0].triangles[1].color, {1, 1, 1}, "white");
  EXPECT_EQ(posed.calls[1].material, 1u);
  expect_near(posed.calls[1].triangles[1].position, {1, 0, 1}, "placed by node 0");
  EXPECT_EQ(posed.calls[1].triangles[1].joints[0], (Joint{0, 1.0f}));
  expect_near(posed.calls[1].triangles[0].color, {1, 1, 1}, "bit 15 clear");
  // An index past the ten materials is no error: the call reports it unchanged and only the colour
  // falls back to white.
  EXPECT_EQ(posed.calls[2].material, 200u) << "kept as read";
  expect_near(posed.calls[2].triangles[0].color, {1, 1, 1}, "material past the list");
  expect_near(posed.calls[3].triangles[0].color, {0, 1, 0}, "diffuse colour");
}

TEST(ModelPosing, NodeMixes) {
  // Stack 0 holds node 0 at (0, 1, 0); stack 1 holds node 1 at (2, 0, 0).
  const std::vector<glm::mat4> locals = {translation(0, 1, 0), translation(2, 0, 0)};
  // 0x09 takes a destination entry, a count, then triples of source entry, inverse bind and weight
  // out of 256. Restoring entry 31, which nothing has stored, brings back the identity, so node 1
  // lands at (2, 0, 0) and not on top of node 0. A mix only writes its entry; the 0x03 after it
  // makes the result current for the drawing.
  auto model = model_of(locals, {0x26, 0, 0,   0,    0, 0x03, 0x1F, 0x26, 1, 1, 0, 1, 0x09, 2,    2, 0,    0, 128,
                                 1,    1, 128, 0x03, 2, 0x05, 0,    0x09, 3, 1, 0, 0, 255,  0x03, 3, 0x05, 0});
  // The first bind cancels its node's local and the second doubles, so a swapped multiplication
  // would show. The vertex (1, 0, 0) goes to (1, 0, 0) and to (4, 0, 0), and the even mix puts it
  // at (2.5, 0, 0).
  model.inverse_binds = {translation(0, -1, 0), glm::scale(glm::mat4(1.0f), {2, 2, 2})};
  const auto posed = pose(model).value();
  EXPECT_TRUE(posed.skinned);
  ASSERT_EQ(posed.calls.size(), 2u);
  const glm::mat4 want = (locals[0] * model.inverse_binds[0] + locals[1] * model.inverse_binds[1]) * 0.5f;
  const auto& mixed = posed.calls[0].triangles[1];
  expect_near(mixed.position, glm::vec3(want * glm::vec4(1, 0, 0, 1)), "blended matrix");
  expect_near(mixed.bind_position, {1, 0, 0}, "bind reset to identity");
  EXPECT_EQ(mixed.joints, (std::array<Joint, 4>{Joint{0, 0.5f}, Joint{1, 0.5f}, Joint{}, Joint{}}));
  // A single weight of 255 is 255/256 of the matrix; the joints normalise it to 1.
  const auto& single = posed.calls[1].triangles[1];
  // The weights are not normalised in the matrix: x comes out as 255 / 256 = 0.99609, far enough
  // from 1 for the tolerance to tell them apart.
  expect_near(single.position, glm::vec3((locals[0] * model.inverse_binds[0]) * (255.0f / 256) * glm::vec4(1, 0, 0, 1)),
              "weight 255");
  EXPECT_EQ(single.joints[0], (Joint{0, 1.0f}));

  // Mixing mixes: influences of the same node add up.
  auto nested =
      model_of(locals, {0x26, 0, 0, 0, 0, 0x09, 1, 1, 0, 0, 128, 0x09, 2, 2, 0, 0, 128, 1, 1, 128, 0x03, 2, 0x05, 0});
  // Entry 1 is itself a mix of node 0 alone. Mixing it evenly with entry 0 must give one joint of
  // weight 1 for node 0, although the second triple uses inverse bind 1: joints follow the source
  // entry, not the bind index.
  const auto sums = pose(nested).value();
  EXPECT_EQ(sums.calls[0].triangles[0].joints[0], (Joint{0, 1.0f}));
}

TEST(ModelPosing, BillboardsAndPositionScale) {
  const glm::mat4 before = translation(0, 0, 3);
  const glm::mat4 local = glm::scale(translation(1, 0, 0), {2, 2, 2});
  auto model =
      model_of({before, local}, {0x06, 0, 0, 0, 0x07, 0, 0x06, 1, 0, 0, 0x05, 0, 0x28, 1, 9, 0x47, 0, 9, 0x05, 0});
  // After 0x07 the anchor stays at the matrix of that moment and later nodes gather in the offset.
  // The vertex (1, 0, 0) gets offset (3, 0, 0), and anchor times offset puts it at (3, 0, 3).
  const auto posed = pose(model).value();
  ASSERT_EQ(posed.calls.size(), 2u);
  const auto& v = posed.calls[0].triangles[1];
  ASSERT_TRUE(v.billboard.has_value());
  expect_matrix(v.billboard->anchor, before, "anchor");
  expect_near(v.billboard->offset, glm::vec3(local * glm::vec4(1, 0, 0, 1)), "offset");
  EXPECT_FALSE(v.billboard->y_axis);
  expect_near(v.position, glm::vec3(before * local * glm::vec4(1, 0, 0, 1)), "position");
  // 0x47 restores the matrix of entry 9 (stored by 0x28) but starts a new billboard there.
  const auto& w = posed.calls[1].triangles[1];
  ASSERT_TRUE(w.billboard.has_value());
  EXPECT_FALSE(w.billboard->y_axis);
  // The new anchor takes in all that the restored matrix held, so nothing is left over for the
  // offset but the vertex itself.
  expect_matrix(w.billboard->anchor, before * local, "new anchor");
  expect_near(w.billboard->offset, {1, 0, 0}, "fresh relative");

  auto scaled = model_of({translation(1, 0, 0)}, {0x06, 0, 0, 0, 0x0B, 0x05, 0, 0x2B, 0x2B, 0x05, 0});
  // The two scales are deliberately not each other's inverse, so each result shows which one was
  // used. 0x0B gives 1 + 4 × 1 = 5; two 0x2B then leave 4 × 0.5 × 0.5 = 1, so the vertex lands at
  // 1 + 1 = 2.
  scaled.pos_scale = 4.0f;
  scaled.inv_pos_scale = 0.5f;
  const auto s = pose(scaled).value();
  expect_near(s.calls[0].triangles[1].position, {5, 0, 0}, "pos_scale");
  expect_near(s.calls[0].triangles[1].bind_position, {4, 0, 0}, "bind scaled too");
  expect_near(s.calls[1].triangles[1].position, {2, 0, 0}, "inv_pos_scale twice");
}

TEST(ModelPosing, DisplayListStoresReachLaterCommands) {
  // The first shape stores a translated state in entry 7; a render restore brings it back for the second shape.
  const Buffer storing = GxWriter().translate(0, 0, 4096 * 3).store(7).build();
  auto model = model_of({glm::mat4(1.0f)}, {0x06, 0, 0, 0, 0x05, 0, 0x05, 1, 0x03, 7, 0x05, 1}, {storing, triangle()});
  const auto posed = pose(model).value();
  // A shape whose list draws nothing still makes a call, with no triangles, so calls match the
  // draw commands one for one.
  ASSERT_EQ(posed.calls.size(), 3u);
  EXPECT_TRUE(posed.calls[0].triangles.empty());
  // The translation made inside the first list is dropped when that list ends; only what it stored
  // in the matrix stack outlives it.
  expect_near(posed.calls[1].triangles[1].position, {1, 0, 0}, "the list did not move the render state");
  expect_near(posed.calls[2].triangles[1].position, {1, 0, 3}, "restored from the list's store");
}

TEST(ModelPosing, RedrawingOneListIsBoundedByTheModelSize) {
  // A strip of 39 vertices: 40 commands in 200 bytes, 37 triangles (111 vertices) per drawing.
  GxWriter strip;
  strip.begin(2);
  for (std::int16_t i = 0; i < 39; ++i) strip.vtx_xy(i, static_cast<std::int16_t>(i % 2));
  const Buffer list = strip.build();
  // The bounds below rest on this size: 40 command bytes and 40 parameter words of 4 bytes make
  // 200.
  ASSERT_EQ(list.size(), 200u);
  const auto draws = [](std::size_t n) {
    Buffer commands;
    // Each drawing is two bytes, so the offset in the error divided by two is the number of
    // drawings that passed.
    for (std::size_t i = 0; i < n; ++i) commands.insert(commands.end(), {0x05, 0});
    return commands;
  };

  // A shape drawn a few times poses whole.
  const auto few = pose(model_of({}, draws(4), {list})).value();
  ASSERT_EQ(few.calls.size(), 4u);
  EXPECT_EQ(few.calls[3].triangles.size(), 111u);

  // 500 drawings in 1,200 bytes: the 64th passes 8 × 1,200 commands and vertices (64 × 151 = 9,664).
  const auto redrawn = pose(model_of({}, draws(500), {list}));
  ASSERT_FALSE(redrawn.has_value());
  // The model counts as 500 × 2 command bytes plus the 200 of its list. 63 drawings cost 63 × 151
  // = 9,513, still under 9,600, so the failing one starts at 63 × 2 = 126.
  EXPECT_EQ(redrawn.error(),
            ReadError::invalid("rendu : forme 0 à 126 : pose trop grande pour un modèle de 1200 octets"));
  // The commands count too: a list of 400 END_VTXS drawn 500 times poses no vertex but runs 400 commands each time.
  const Buffer ends = GxWriter().command(0x41).command(0x41).command(0x41).command(0x41).build();
  // Four commands without parameters fill exactly one word, so copies of that word can be joined
  // into a valid list of 400 bytes.
  Buffer hundred_ends;
  for (int i = 0; i < 100; ++i) hundred_ends.insert(hundred_ends.end(), ends.begin(), ends.end());
  const auto idle = pose(model_of({}, draws(500), {hundred_ends}));
  ASSERT_FALSE(idle.has_value());
  // The limit is 8 × (1,000 + 400) = 11,200. 28 drawings of 400 commands reach it exactly and
  // still pass; the 29th, at offset 28 × 2 = 56, goes over.
  EXPECT_EQ(idle.error(), ReadError::invalid("rendu : forme 0 à 56 : pose trop grande pour un modèle de 1400 octets"));
}

TEST(ModelPosing, SingularInverseBindFallsBackToIdentity) {
  auto model = model_of({translation(1, 2, 3)}, {0x06, 0, 0, 0, 0x05, 0});
  // A matrix of zeros has no inverse, and dividing by its determinant would spread infinities or
  // NaN into the bind positions.
  model.inverse_binds = {glm::mat4(0.0f)};
  const auto posed = pose(model).value();
  for (const auto& v : posed.calls[0].triangles) {
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(v.bind_position[i]));
  }
  expect_near(posed.calls[0].triangles[1].bind_position, {1, 0, 0}, "identity bind");
  expect_near(posed.calls[0].triangles[1].position, {2, 2, 3}, "the pose itself is unaffected");
}

// Two poses are the same when every float of them has the same bits.
template <typename T>
bool same_bits(const T& a, const T& b) {
  // Stricter than ==: 0.0 and -0.0 differ, while a NaN equals one with the same bits. T must be
  // trivially copyable and free of padding, as the GLM float types used here are.
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

::testing::AssertionResult same_pose(const PosedModel& got, const PosedModel& want) {
  // Sizes are compared before anything else, because the loops below index both poses with the
  // bounds of the wanted one.
  if (got.skinned != want.skinned || got.parents != want.parents || got.world.size() != want.world.size() ||
      got.calls.size() != want.calls.size())
    return ::testing::AssertionFailure() << "shape of the pose";
  for (std::size_t k = 0; k < want.world.size(); ++k)
    if (got.world[k].has_value() != want.world[k].has_value() ||
        (want.world[k] && !same_bits(*got.world[k], *want.world[k])))
      return ::testing::AssertionFailure() << "world " << k;
  for (std::size_t c = 0; c < want.calls.size(); ++c) {
    const DrawCall& g = got.calls[c];
    const DrawCall& w = want.calls[c];
    if (g.material != w.material || g.shape != w.shape || g.triangles.size() != w.triangles.size())
      return ::testing::AssertionFailure() << "call " << c;
    for (std::size_t i = 0; i < w.triangles.size(); ++i) {
      const PosedVertex& a = g.triangles[i];
      const PosedVertex& b = w.triangles[i];
      // For each optional, presence is compared before the value, so testing b alone is enough to
      // dereference both sides.
      const bool same = same_bits(a.position, b.position) && same_bits(a.bind_position, b.bind_position) &&
                        a.normal.has_value() == b.normal.has_value() &&
                        (!b.normal || same_bits(*a.normal, *b.normal)) && a.uv.has_value() == b.uv.has_value() &&
                        (!b.uv || same_bits(*a.uv, *b.uv)) && same_bits(a.color, b.color) && a.joints == b.joints &&
                        a.billboard.has_value() == b.billboard.has_value() &&
                        (!b.billboard || (same_bits(a.billboard->anchor, b.billboard->anchor) &&
                                          same_bits(a.billboard->offset, b.billboard->offset) &&
                                          a.billboard->y_axis == b.billboard->y_axis));
      if (!same) return ::testing::AssertionFailure() << "call " << c << " vertex " << i;
    }
  }
  return ::testing::AssertionSuccess();
}

// Locals that turn and move every object its own way.
std::vector<glm::mat4> bent(const bmd0::Model& model, float t, std::size_t count) {
  std::vector<glm::mat4> out;
  for (std::size_t k = 0; k < count; ++k) {
    // The count may go past the objects; the extra nodes start from the identity.
    const glm::mat4 rest = k < model.objects.size() ? model.objects[k].local : glm::mat4(1.0f);
    const float f = static_cast<float>(k + 1);
    // The angle is in radians and grows with the node: the third node at t = 1 turns by 0.9 and
    // moves by (0.1, 0, -3). The move by -f does not depend on t, so even t = 0 differs from the
    // rest pose.
    out.push_back(glm::translate(glm::rotate(rest, 0.3f * t * f, {k % 2 == 0 ? 1.0f : 0.2f, 1, 0}), {0.1f * t, 0, -f}));
  }
  return out;
}

TEST(ModelPosing, APlanPosesBitForBitAsPosingDoes) {
  // These models go through the writer and the parser, unlike the others, which are filled in
  // directly.
  const auto parsed = [](const test::ModelDesc& desc) { return bmd0::parse(test::bmd0_file({desc})).value().at(0); };
  GxWriter strip;
  strip.begin(2).normal(100, 200, 300);
  for (std::int16_t i = 0; i < 9; ++i)
    strip.vtx_xy(static_cast<std::int16_t>(i * 300), static_cast<std::int16_t>(i % 2 * 900));
  const Buffer storing = GxWriter().translate(0, 0, 4096 * 3).scale(4096, 8192, 4096).store(7).build();
  const std::vector<glm::mat4> two = {translation(0, 1, 0), translation(2, 0, 0)};
  auto mixes = model_of(two, {0x26, 0, 0,   0,    0, 0x03, 0x1F, 0x26, 1, 1, 0, 1, 0x09, 2,    2, 0,    0, 128,
                              1,    1, 128, 0x03, 2, 0x05, 0,    0x09, 3, 1, 0, 0, 255,  0x03, 3, 0x05, 0});
  mixes.inverse_binds = {translation(0, -1, 0), glm::scale(glm::mat4(1.0f), {2, 2, 2})};
  auto scaled = model_of({translation(1, 0, 0)}, {0x06, 0, 0, 0, 0x0B, 0x05, 0, 0x2B, 0x2B, 0x05, 0});
  scaled.pos_scale = 4.0f;
  scaled.inv_pos_scale = 0.5f;
  const struct {
    const char* what;
    bmd0::Model model;
  } cases[] = {
      {"varied", parsed(test::varied_model(6, 50))},
      {"skinned", parsed(test::skinned_model(12, 200))},
      {"billboards", model_of({translation(0, 0, 3), glm::scale(translation(1, 0, 0), {2, 2, 2})},
                              {0x06, 0, 0, 0, 0x07, 0, 0x06, 1, 0, 0, 0x05, 0, 0x28, 1, 9, 0x47, 0, 9, 0x05, 0})},
      {"mixes", mixes},
      {"position scale", scaled},
      {"stores in a list",
       model_of({translation(0, 2, 0)}, {0x06, 0, 0, 0, 0x05, 0, 0x05, 1, 0x03, 7, 0x05, 1, 0x05, 2},
                {storing, triangle(), strip.build()})},
      {"no node", model_of({}, {0x05, 0, 0x05, 0}, {strip.build()})},
      {"empty", model_of({}, {})},
  };
  // One buffer of matrices and one pose for every model, as a caller posing several keeps them.
  std::vector<glm::mat4> slots;
  // Reuse is part of the test: whatever a larger model left in the slots or the pose must not show
  // in the next one. The empty model comes last, when both have already been used.
  PosedModel got;
  for (const auto& c : cases) {
    // One plan serves the four poses of its model; only the matrices are worked out again for
    // each.
    const auto plan = plan_pose(c.model, decode_shapes(c.model));
    ASSERT_TRUE(plan) << c.what;
    for (const float t : {-1.0f, 0.0f, 0.5f, 3.0f}) {
      const auto locals = bent(c.model, t, c.model.objects.size());
      // The negative time stands for no locals at all, which makes both ways use the model's rest
      // matrices.
      const bool rest = t < 0.0f;
      // The span only views locals, which lives until the end of this turn of the loop, past its
      // last use.
      const auto given = rest ? std::nullopt : std::optional(std::span<const glm::mat4>(locals));
      ASSERT_TRUE(plan->matrices(c.model, given, slots)) << c.what;
      plan->pose_into(got, slots);
      // pose() runs the whole work afresh from the same model and locals, and serves as the
      // reference.
      EXPECT_TRUE(same_pose(got, pose(c.model, given).value())) << c.what << " at " << t;
    }
  }
}

TEST(ModelPosing, APlanFailsWherePosingFails) {
  const std::vector<glm::mat4> two = {glm::mat4(1.0f), glm::mat4(1.0f)};
  const auto loads = GxWriter().command(0x18, std::vector<std::uint32_t>(16)).build();
  // As in the size limit test, 500 drawings of the 200-byte strip go over the limit at the 64th.
  Buffer redraws;
  for (int i = 0; i < 500; ++i) redraws.insert(redraws.end(), {0x05, 0});
  GxWriter long_strip;
  long_strip.begin(2);
  for (std::int16_t i = 0; i < 39; ++i) long_strip.vtx_xy(i, static_cast<std::int16_t>(i % 2));
  // Faults of the model itself: no plan.
  const struct {
    const char* what;
    bmd0::Model model;
  } faults[] = {
      {"missing store byte", model_of(two, {0x26, 0, 0, 0})},
      {"node mix past the inverse binds", model_of(two, {0x09, 0, 1, 0, 2, 128})},
      {"shape past the shapes", model_of(two, {0x05, 1})},
      {"unknown opcode", model_of(two, {0xFF})},
      {"list past its end", model_of(two, {0x05, 0}, {Buffer{0x16, 0, 0, 0}})},
      {"matrix load", model_of(two, {0x05, 0}, {loads})},
      {"too big", model_of({}, redraws, {long_strip.build()})},
  };
  for (const auto& f : faults) {
    EXPECT_FALSE(pose(f.model).has_value()) << f.what;
    // A plan carries no error, so only its absence is checked; the reason is to be had from
    // pose().
    EXPECT_FALSE(plan_pose(f.model, decode_shapes(f.model))) << f.what;
  }
  // Nodes past the objects fail only without enough locals.
  const auto past = model_of(two, {0x06, 2, 0, 0, 0x05, 0});
  // The plan can be made because the number of locals is not known until matrices is called, and
  // that is where node 2 is checked.
  const auto plan = plan_pose(past, decode_shapes(past));
  ASSERT_TRUE(plan);
  std::vector<glm::mat4> slots;
  // Three locals for a model of two objects: the third belongs to node 2, which has no rest
  // matrix.
  const std::vector<glm::mat4> three = bent(past, 1.0f, 3);
  EXPECT_FALSE(plan->matrices(past, std::nullopt, slots));
  // Two given locals fail just as the two rest ones do; node 2 needs a third.
  EXPECT_FALSE(plan->matrices(past, std::span<const glm::mat4>(three).first(2), slots));
  // The same slots serve again after two failed calls, and the success must fill them completely
  // for pose_into.
  ASSERT_TRUE(plan->matrices(past, std::span<const glm::mat4>(three), slots));
  PosedModel got;
  plan->pose_into(got, slots);
  EXPECT_TRUE(same_pose(got, pose(past, std::span<const glm::mat4>(three)).value()));
}

}  // namespace
}  // namespace lumo::formats::nitro::render
