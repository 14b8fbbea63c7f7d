/*
 * Builds model files from ModelDesc values, parses them and compares the names, transforms,
 * shapes, materials and render stream with what was described. two_node_model supplies the common
 * model, which several tests then alter. Tests for bad offsets write straight into the section
 * bytes at places taken from the ModelLayout that the writer fills in, so they depend on the
 * layout matching the same unpatched bytes. Some damage must give an exact error, while a bad
 * render stream or inverse bind range must only leave that list empty.
 */
#include "formats/nitro/bmd0.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "support/bmd0_writer.hpp"
#include "support/byte_writer.hpp"
#include "support/gx_writer.hpp"
#include "support/nitro_writer.hpp"
#include "support/prefixes.hpp"

namespace lumo::formats::nitro::bmd0 {
namespace {

using Buffer = std::vector<std::uint8_t>;
using test::MaterialDesc;
using test::ModelDesc;
using test::NodeDesc;

// Every call returns a fresh description, so a test can change its copy freely.
ModelDesc two_node_model() {
  ModelDesc m;
  m.name = "hero";
  // Node flags 0x1, 0x2 and 0x4 mean that translation, rotation and scale are absent. The root
  // therefore stores only a translation, and the head, with flags 0, stores all three.
  NodeDesc root{.name = "root", .flags = 0x6, .translation = {0, 4096, 0}};
  // Full rotation (a quarter turn about z) and a scale of (2, 1, 0.5).
  NodeDesc head{.name = "head",
                .flags = 0x0,
                .r0 = 0,
                .translation = {0, 0, 8192},
                .rotation = {4096, 0, -4096, 0, 0, 0, 0, 4096},
                .scale = {8192, 4096, 2048}};
  m.nodes = {root, head};
  // Each matrix undoes a node's rest position in the world: the head sits at (0, 0, 2) under a
  // root at (0, 1, 0), so its inverse moves by (0, -1, -2).
  m.inverse_binds = {test::inverse_translation(0, 4096, 0), test::inverse_translation(0, 4096, 8192)};
  // The second list is three arbitrary bytes: the reader hands display lists over as raw bytes
  // with their exact length and does not decode them.
  m.shapes = {{"body", test::GxWriter().begin(0).vtx16(0, 0, 0).end().build()}, {"face", Buffer{1, 2, 3}}};
  m.materials = {
      MaterialDesc{.name = "skin", .diffuse_ambient = 0x8000'7FFF, .teximage_param = 0x1234, .width = 64, .height = 32},
      MaterialDesc{.name = "cloth", .flags = 0x0, .tex_scale = {8192, 2048}, .tex_translation = {4096, -4096}},
      MaterialDesc{.name = "bare"},
  };
  // Each texture or palette lists the materials it is bound to. Material 0 appears under both
  // textures and must keep the first, and material 2 appears nowhere and must end up with neither
  // a texture nor a palette.
  m.textures = {{"skin_tex", {0}}, {"cloth_tex", {1, 0}}};
  m.palettes = {{"skin_pl", {0, 1}}};
  m.render_commands = {0x06, 0, 0, 0, 0x06, 1, 0, 0, 0x04, 0, 0x05, 0, 0x01};
  m.pos_scale = 8192;
  m.inv_pos_scale = 2048;
  return m;
}

void expect_matrix(const glm::mat4& got, const glm::mat4& want, const std::string& what) {
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) EXPECT_FLOAT_EQ(got[c][r], want[c][r]) << what << " column " << c << " row " << r;
  }
}

TEST(Bmd0, ReadsAModelWithNodesShapesAndMaterials) {
  const ModelDesc desc = two_node_model();
  ModelDesc second;
  second.name = "shadow";
  const auto file = test::bmd0_file({desc, second});
  const auto models = parse(file).value();
  ASSERT_EQ(models.size(), 2u);
  EXPECT_EQ(models[1].name, "shadow");
  const Model& m = models[0];
  EXPECT_EQ(m.name, "hero");
  EXPECT_FLOAT_EQ(m.pos_scale, 2.0f);
  EXPECT_FLOAT_EQ(m.inv_pos_scale, 0.5f);
  EXPECT_EQ(m.render_commands, desc.render_commands);

  ASSERT_EQ(m.objects.size(), 2u);
  EXPECT_EQ(m.objects[0].name, "root");
  expect_matrix(m.objects[0].local, glm::translate(glm::mat4(1.0f), {0, 1, 0}), "root");
  const Object& head = m.objects[1];
  // The first of the nine values comes from r0 and the other eight from the rotation array. They
  // run column by column, so the first column is (0, 1, 0) and the second (-1, 0, 0).
  EXPECT_EQ(head.rotation, (std::array<float, 9>{0, 1, 0, -1, 0, 0, 0, 0, 1}));
  EXPECT_EQ(head.scale, glm::vec3(2, 1, 0.5f));
  EXPECT_EQ(head.translation, glm::vec3(0, 0, 2));
  glm::mat4 rotation(1.0f);
  rotation[0] = {0, 1, 0, 0};
  rotation[1] = {-1, 0, 0, 0};
  const glm::mat4 want =
      glm::translate(glm::mat4(1.0f), {0, 0, 2}) * rotation * glm::scale(glm::mat4(1.0f), {2, 1, 0.5f});
  expect_matrix(head.local, want, "head");

  ASSERT_EQ(m.inverse_binds.size(), 2u);
  expect_matrix(m.inverse_binds[1], glm::translate(glm::mat4(1.0f), {0, -1, -2}), "inverse bind");

  ASSERT_EQ(m.shapes.size(), 2u);
  EXPECT_EQ(m.shapes[0].name, "body");
  EXPECT_EQ(m.shapes[0].display_list, desc.shapes[0].display_list);
  EXPECT_EQ(m.shapes[1].display_list, (Buffer{1, 2, 3}));

  ASSERT_EQ(m.materials.size(), 3u);
  const Material& skin = m.materials[0];
  EXPECT_EQ(skin.name, "skin");
  EXPECT_EQ(skin.texture, "skin_tex") << "the first binding that lists the material";
  EXPECT_EQ(skin.palette, "skin_pl");
  EXPECT_EQ(skin.diffuse_ambient, 0x8000'7FFFu);
  EXPECT_EQ(skin.polygon_attr, 0u);
  EXPECT_EQ(skin.teximage_param, 0x1234u);
  EXPECT_EQ(skin.width, 64);
  EXPECT_EQ(skin.height, 32);
  EXPECT_EQ(skin.tex_scale, glm::vec2(1, 1));
  EXPECT_EQ(skin.tex_translation, glm::vec2(0, 0));
  const Material& cloth = m.materials[1];
  EXPECT_EQ(cloth.texture, "cloth_tex");
  EXPECT_EQ(cloth.tex_scale, glm::vec2(2, 0.5f));
  EXPECT_EQ(cloth.tex_translation, glm::vec2(1, -1));
  EXPECT_EQ(m.materials[2].texture, std::nullopt);
  EXPECT_EQ(m.materials[2].palette, std::nullopt);

  test::expect_prefixes_fail(file, [](Bytes d) { return parse(d); });
}

TEST(Bmd0, FileWithoutModelsGivesNone) {
  const auto tex_only = test::nitro_file("BTX0", {test::nitro_section("TEX0", Buffer(60, 0))});
  // A file without a model section and a model section without entries both succeed with an empty
  // list.
  EXPECT_TRUE(parse(tex_only).value().empty());
  EXPECT_TRUE(parse(test::bmd0_file({})).value().empty());
}

// The nine rotation values run column by column. The size is compared with the distance to the
// node written next.
struct NodeCase {
  const char* what;
  NodeDesc node;
  std::array<float, 9> rotation;
  glm::vec3 translation;
  glm::vec3 scale;
  std::size_t size;  // bytes the node occupies
};

TEST(Bmd0, NodeForms) {
  // Flag 0x8 stores a pivot rotation and takes effect even when 0x2 is set. Bits 4 to 7 give the
  // place of the ±1, and 0x100, 0x200 and 0x400 negate the pivot, the second B and the second A:
  // 0x074F is place 4 with all three negated. A node takes 4 bytes, plus 4 for the pivot pair, 12
  // for a translation and 24 for a scale, which is twice the room of its three values.
  const NodeCase cases[] = {
      {"all defaults", {.flags = 0x7}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}, {1, 1, 1}, 4},
      {"pivot 0",
       {.flags = 0x000F, .pivot = {1024, 2048}},
       {1, 0, 0, 0, 0.25f, 0.5f, 0, 0.5f, 0.25f},
       {},
       {1, 1, 1},
       8},
      {"pivot 4, negated",
       {.flags = 0x074F, .pivot = {1024, 2048}},
       {0.25f, 0, 0.5f, 0, -1, 0, -0.5f, 0, -0.25f},
       {},
       {1, 1, 1},
       8},
      {"pivot and rotation-zero", {.flags = 0x001F, .pivot = {4096, 0}}, {0, 1, 0, 1, 0, 0, 0, 0, 1}, {}, {1, 1, 1}, 8},
      {"pivot 9 is the identity",
       {.flags = 0x0099, .pivot = {1024, 2048}, .scale = {8192, 4096, 4096}},
       {1, 0, 0, 0, 1, 0, 0, 0, 1},
       {},
       {2, 1, 1},
       8 + 24},
      {"translation and scale",
       {.flags = 0x2, .translation = {4096, -8192, 2048}, .scale = {8192, 4096, 4096}},
       {1, 0, 0, 0, 1, 0, 0, 0, 1},
       {1, -2, 0.5f},
       {2, 1, 1},
       4 + 12 + 24},
  };
  for (const auto& c : cases) {
    ModelDesc desc;
    NodeDesc after{.name = "after", .flags = 0x6, .translation = {4096, 4096, 4096}};
    desc.nodes = {c.node, after};
    std::vector<test::ModelLayout> layouts;
    const auto section = test::mdl0_section({desc}, &layouts);
    EXPECT_EQ(layouts[0].nodes[1] - layouts[0].nodes[0], (c.size + 3) / 4 * 4) << c.what;
    const auto models = parse(test::nitro_file("BMD0", {section})).value();
    const Object& o = models[0].objects[0];
    EXPECT_EQ(o.rotation, c.rotation) << c.what;
    EXPECT_EQ(o.translation, c.translation) << c.what;
    EXPECT_EQ(o.scale, c.scale) << c.what;
    for (int col = 0; col < 3; ++col) {
      for (int row = 0; row < 3; ++row) {
        // The scale applies before the rotation, so it multiplies each rotation column as a whole.
        EXPECT_FLOAT_EQ(o.local[col][row], c.rotation[static_cast<std::size_t>(3 * col + row)] * c.scale[col])
            << c.what;
      }
    }
    EXPECT_EQ(o.local[3], glm::vec4(c.translation, 1)) << c.what;
  }
  // The node right after each one read from where it ended.
  ModelDesc packed;
  packed.nodes = {{.flags = 0x7}, {.flags = 0x6, .translation = {4096, 0, 0}}};
  auto section = test::mdl0_section({packed});
  EXPECT_EQ(parse(test::nitro_file("BMD0", {section})).value()[0].objects[1].translation, glm::vec3(1, 0, 0));
}

TEST(Bmd0, MaterialTextureMatrixFields) {
  // Only the scale is absent: the rotation is skipped and the translation read at 48.
  ModelDesc desc;
  // Material flags 0x2, 0x4 and 0x8 mean that scale, rotation and translation are absent, and an
  // absent field takes no room, so the fields behind it move up. The large rotation values would
  // show in the translation if they were not skipped. The third material stores only a rotation,
  // and its translation must stay zero.
  desc.materials = {MaterialDesc{.flags = 0x2, .tex_rotation = {0x7FFF, 0x7FFF}, .tex_translation = {4096, 8192}},
                    MaterialDesc{.flags = 0x4, .tex_scale = {2048, 2048}, .tex_translation = {-4096, 0}},
                    MaterialDesc{.flags = 0xA, .tex_rotation = {100, 100}}};
  const auto m = parse(test::bmd0_file({desc})).value()[0];
  EXPECT_EQ(m.materials[0].tex_scale, glm::vec2(1, 1));
  EXPECT_EQ(m.materials[0].tex_translation, glm::vec2(1, 2));
  EXPECT_EQ(m.materials[1].tex_scale, glm::vec2(0.5f, 0.5f));
  EXPECT_EQ(m.materials[1].tex_translation, glm::vec2(-1, 0));
  EXPECT_EQ(m.materials[2].tex_translation, glm::vec2(0, 0));
}

TEST(Bmd0, RenderStreamAndInverseBindsEdges) {
  ModelDesc desc = two_node_model();
  std::vector<test::ModelLayout> layouts;
  const auto base = test::mdl0_section({desc}, &layouts);
  const std::size_t model = layouts[0].at;
  // Writes a 32-bit value at an offset from the start of the model, in a copy of the section, so
  // the patches don't add up.
  const auto patched = [&](std::size_t field, std::uint32_t value) {
    auto s = base;
    test::ByteWriter w;
    w.u32(value);
    std::copy(w.data().begin(), w.data().end(), s.begin() + static_cast<long>(model + field));
    return parse(test::nitro_file("BMD0", {s}));
  };
  const auto block = static_cast<std::uint32_t>(layouts[0].material_block);
  // The stream runs from its own offset to the material block, so equal offsets give length zero.
  // A start behind the block must also give an empty stream rather than a negative length that
  // wraps round.
  EXPECT_TRUE(patched(4, block).value()[0].render_commands.empty()) << "stream offset = material block";
  EXPECT_TRUE(patched(4, block + 8).value()[0].render_commands.empty()) << "stream after the material block";
  // This offset is close to the top of 32 bits, where adding a length could wrap round to a small
  // number and pass a range check.
  EXPECT_TRUE(patched(16, 0xFFFF'FFF0).value()[0].inverse_binds.empty()) << "inverse binds past the end";
  auto more_nodes = desc;
  more_nodes.node_count = 3;  // one record more than written: none are kept
  const auto m = parse(test::bmd0_file({more_nodes})).value()[0];
  EXPECT_TRUE(m.inverse_binds.empty());
  // The objects come from the two nodes really written, so the wrong count costs only the inverse
  // binds.
  EXPECT_EQ(m.objects.size(), 2u);
}

TEST(Bmd0, Faults) {
  ModelDesc desc = two_node_model();
  std::vector<test::ModelLayout> layouts;
  const auto base = test::mdl0_section({desc}, &layouts);
  const auto& l = layouts[0];
  // Offsets and sizes in the errors count from the start of the model, except for the model's own
  // offset, which is checked against the section.
  const std::size_t model_size = base.size() - l.at;
  const auto with = [&](std::size_t at, std::uint32_t value) {
    auto s = base;
    for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    return s;
  };
  const std::size_t first_row = 8 + 8 + 4 * 2 + 4;  // the model dictionary's row
  // The display list case enlarges the length field at 12 in the first shape record; the data
  // starts 0x20 after that record, which gives the offset in the message. Node offsets count from
  // the node dictionary at 64, hence 0x10000 + 64. That dictionary has two entries, so 12 bytes
  // stand where the one-entry model dictionary has 4 * 2.
  const struct {
    const char* what;
    Buffer section;
    std::string message;
  } cases[] = {
      {"model past the section", with(first_row, static_cast<std::uint32_t>(base.size() + 1)),
       "modèle hero hors section"},
      {"material block past the end", with(l.at + 8, 0x10000),
       ReadError(OutOfBounds{0x10000, 2, model_size}).message()},
      {"display list past the end", with(l.at + l.shape_records[0] + 12, 0x10000),
       ReadError(OutOfBounds{l.shape_records[0] + 0x20, 0x10000, model_size}).message()},
      {"node data past the end", with(l.at + 64 + 8 + 12 + 4, 0x10000),
       ReadError(OutOfBounds{0x10000 + 64, 2, model_size}).message()},
  };
  for (const auto& c : cases) {
    const auto r = parse(test::nitro_file("BMD0", {c.section}));
    ASSERT_FALSE(r.has_value()) << c.what;
    EXPECT_EQ(r.error().message(), c.message) << c.what;
  }
  // A model dictionary whose rows hold 2 bytes.
  test::ByteWriter w;
  // The model offset needs 4 bytes, so a 2-byte row fails at its own start, with the row's size as
  // the limit.
  test::write_dictionary(w, {{"tiny", Buffer{0, 0}}}, 2);
  const auto r = parse(test::nitro_file("BMD0", {test::nitro_section("MDL0", w.data())}));
  EXPECT_EQ(r.error(), ReadError(OutOfBounds{0, 4, 2}));
}

TEST(Bmd0, CutSectionsNeverReadOutside) {
  const auto base = test::mdl0_section({two_node_model()});
  for (std::size_t n = 8; n < base.size(); ++n) {
    Buffer cut(base.begin(), base.begin() + static_cast<long>(n));
    // The section size is set to the cut length, so the header agrees with the bytes present and
    // the model reader itself has to notice the end. Either an error or a model without inverse
    // binds is accepted.
    cut[4] = static_cast<std::uint8_t>(n);
    cut[5] = static_cast<std::uint8_t>(n >> 8);
    const auto r = parse(test::nitro_file("BMD0", {cut}));
    // Only the inverse binds at the end are read leniently; the last 36 bytes are not read.
    if (r.has_value() && n < base.size() - 36) {
      EXPECT_TRUE(r.value()[0].inverse_binds.empty()) << n;
    }
  }
}

}  // namespace
}  // namespace lumo::formats::nitro::bmd0
