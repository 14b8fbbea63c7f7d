/*
 * Builds GX display lists, either byte by byte or with GxWriter, and checks the two stages that
 * consume them. run_display_list splits packed bytes into commands with their parameter words, or
 * reports a ReadError. draw_shape then runs those commands over a MatrixState and yields posed
 * vertices, three per triangle, using assemble to turn a run of vertices into triangles. The state
 * goes in by value, while the MatrixStack is passed in by the caller and carries entries from one
 * shape to the next. Influence summaries, which become the four joints of a vertex, are also
 * checked on their own.
 */
#include "formats/nitro/render.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "support/gx_writer.hpp"

namespace lumo::formats::nitro::render {
namespace {

using Buffer = std::vector<std::uint8_t>;
using test::GxWriter;

// Meant for lists that decode; tests of decoding faults call run_display_list themselves so that
// they can read the error.
std::vector<GxCommand> decoded(const Buffer& list) { return run_display_list(list).value(); }

// Each call starts with a new MatrixStack, so nothing stored by one list can reach another. Tests
// that depend on a shared stack or on a drawing error call draw_shape directly.
std::vector<PosedVertex> drawn(const Buffer& list, MatrixState state = {}, glm::vec3 color = glm::vec3(1.0f)) {
  MatrixStack stack;
  return draw_shape(decoded(list), std::move(state), stack, color).value();
}

// Positions of a triangle list.
std::vector<glm::vec3> positions(const std::vector<PosedVertex>& v) {
  std::vector<glm::vec3> out;
  for (const auto& p : v) out.push_back(p.position);
  return out;
}

// Compares with an absolute tolerance of 1e-6, well below the smallest coordinate step used here,
// 1/4096, so an error of one fixed-point unit still fails.
void expect_near(glm::vec3 got, glm::vec3 want, const std::string& what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-6f) << what << " component " << i;
}

TEST(GxDisplayList, DecodesPackets) {
  // Fewer than four bytes cannot hold the command bytes of a packet, so such a list decodes to
  // nothing and is no error, even when the bytes present are valid opcodes.
  for (const Buffer& tiny : {Buffer{}, Buffer{0x41}, Buffer{0x41, 0x41}, Buffer{0x41, 0x41, 0x41}}) {
    EXPECT_TRUE(decoded(tiny).empty()) << tiny.size() << " bytes";
  }
  // A no-op packet consumes its four bytes only: the next packet follows.
  const Buffer nops{0, 0, 0, 0, 0x41, 0, 0, 0, 0xAA, 0xBB};
  // The two bytes after the second packet cannot fill another group of four command bytes, so they
  // are ignored and exactly one command remains.
  const auto after_nops = decoded(nops);
  ASSERT_EQ(after_nops.size(), 1u);
  EXPECT_EQ(after_nops[0].opcode, 0x41);

  // BEGIN_VTXS(1), VTX_16(a, b), END_VTXS: the words follow the four command bytes in command order.
  const Buffer packet{0x40, 0x23, 0x41, 0x00, 1, 0, 0, 0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x08};
  // Parameter words are little-endian: 0x11 0x22 0x33 0x44 becomes 0x44332211. The first command
  // takes one word, the second the next two, the third none, and the zero in the fourth slot adds
  // no command, which leaves three.
  const auto commands = decoded(packet);
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_EQ(commands[0].opcode, 0x40);
  EXPECT_EQ(std::vector(commands[0].params().begin(), commands[0].params().end()), std::vector<std::uint32_t>{1});
  EXPECT_EQ(commands[1].opcode, 0x23);
  EXPECT_EQ(std::vector(commands[1].params().begin(), commands[1].params().end()),
            (std::vector<std::uint32_t>{0x44332211, 0x08776655}));
  EXPECT_EQ(commands[2].opcode, 0x41);
  EXPECT_TRUE(commands[2].params().empty());
  EXPECT_TRUE(drawn(packet).empty()) << "one vertex under Quads makes no triangle";

  // The widest command keeps its 32 words inline.
  std::vector<std::uint32_t> shininess(32);
  // Distinct values make a lost, repeated or swapped word visible in the comparison.
  for (std::uint32_t i = 0; i < 32; ++i) shininess[i] = i * 3;
  const auto wide = decoded(GxWriter().command(0x34, shininess).build());
  ASSERT_EQ(wide.size(), 1u);
  EXPECT_EQ(std::vector(wide[0].params().begin(), wide[0].params().end()), shininess);
}

TEST(GxDisplayList, DecodingFaults) {
  // OutOfBounds holds the offset of the failed read, the bytes wanted and the list size. In
  // "missing word", 0x23 needs words at 4 and 8, but the list ends at 10, hence {8, 4, 10}. In the
  // next case 0x20 uses up the word at 4, so 0x21 looks for its own at 8, exactly the end of the
  // list.
  const struct {
    const char* what;
    Buffer list;
    ReadError error;
  } cases[] = {
      {"unknown byte", {0x41, 0x0A, 0, 0}, ReadError::invalid("commande GX inconnue 0x0a")},
      {"unknown byte after a good packet",
       {0x41, 0, 0, 0, 0x00, 0xFF, 0, 0},
       ReadError::invalid("commande GX inconnue 0xff")},
      {"missing word", {0x23, 0, 0, 0, 1, 2, 3, 4, 5, 6}, OutOfBounds{8, 4, 10}},
      {"missing word of a later command", {0x20, 0x21, 0, 0, 1, 2, 3, 4}, OutOfBounds{8, 4, 8}},
  };
  for (const auto& c : cases) EXPECT_EQ(run_display_list(c.list).error(), c.error) << c.what;
}

TEST(GxDisplayList, VertexCoordinates) {
  // Coordinates are signed fixed point. VTX_16 has 12 fraction bits: the word 0xF0001000 gives x =
  // 0x1000 / 4096 = 1 and y = -4096 / 4096 = -1, and the upper half of the second word, 0x1234, is
  // ignored. VTX_10 has 6 fraction bits, so 0x200 is -512 / 64 = -8. VTX_DIFF adds ten-bit steps
  // of 1/4096 to the last vertex, which counts as the origin when none was given. The two-axis
  // forms take the remaining axis from the last vertex.
  const struct {
    const char* what;
    GxWriter list;
    int vertices;
    glm::vec3 want;  // of the last vertex
  } cases[] = {
      {"VTX_16", GxWriter().command(0x23, {0xF000'1000u, 0x1234'0800u}), 1, {1.0f, -1.0f, 0.5f}},
      {"VTX_10", GxWriter().command(0x24, {GxWriter::tens(0x200, 0x200, 0x200)}), 1, {-8, -8, -8}},
      {"VTX_10 positive", GxWriter().vtx10(64, 128, 511), 1, {1, 2, 511.0f / 64}},
      {"VTX_DIFF",
       GxWriter().vtx16(4096, 0, 0).vtx_diff(0x1FF, 0x1FF, 0x1FF),
       2,
       {1 + 511.0f / 4096, 511.0f / 4096, 511.0f / 4096}},
      {"VTX_DIFF negative", GxWriter().vtx16(0, 0, 0).vtx_diff(-512, 0, 1), 2, {-512.0f / 4096, 0, 1.0f / 4096}},
      {"VTX_DIFF from the start", GxWriter().vtx_diff(4, 0, 0), 1, {4.0f / 4096, 0, 0}},
      {"VTX_XY keeps z", GxWriter().vtx16(0, 0, 8192).vtx_xy(4096, -4096), 2, {1, -1, 2}},
      {"VTX_XZ keeps y", GxWriter().vtx16(0, 8192, 0).vtx_xz(4096, -4096), 2, {1, 2, -1}},
      {"VTX_YZ keeps x", GxWriter().vtx16(8192, 0, 0).vtx_yz(4096, -4096), 2, {2, 1, -1}},
  };
  // Taken by value because the loop below appends padding vertices to the case's own writer.
  for (auto c : cases) {
    // Zero differences repeat the last vertex until the run makes whole triangles.
    for (int n = c.vertices; n % 3 != 0; ++n) c.list.vtx_diff(0, 0, 0);
    // With no BEGIN_VTXS the vertices form separate triangles in list order, so the final output
    // vertex has the position of the last one under test. Without the padding, a run of one or two
    // vertices would draw nothing to inspect.
    const auto tris = drawn(c.list.build());
    ASSERT_FALSE(tris.empty()) << c.what;
    expect_near(tris.back().position, c.want, c.what);
  }
}

TEST(GxDisplayList, ColourNormalAndTexcoord) {
  // Red sits in the low five bits, green in the next five, and bit 15 has no effect. A channel
  // widens to eight bits by repeating its top bits: green 16 becomes 16 * 8 + 16 / 4 = 132, then
  // is divided by 255.
  const struct {
    std::uint32_t word;
    glm::vec3 want;
  } colours[] = {{0x7FFF, {1, 1, 1}}, {0x001F, {1, 0, 0}}, {0x8000 | (16u << 5), {0, 132.0f / 255, 0}}};
  for (const auto& c : colours) {
    // Three equal points still give a triangle: assembly does not discard degenerate ones, so
    // vertex attributes can be tested without caring about shape.
    const auto v = drawn(GxWriter().command(0x20, {c.word}).vtx16(0, 0, 0).vtx16(0, 0, 0).vtx16(0, 0, 0).build());
    ASSERT_EQ(v.size(), 3u);
    expect_near(v[0].color, c.want, "colour");
  }
  // The starting colour holds until a COLOR command.
  const auto start = drawn(GxWriter().vtx16(0, 0, 0).vtx16(0, 0, 0).vtx16(0, 0, 0).build(), {}, {0.5f, 0.25f, 0});
  expect_near(start[2].color, {0.5f, 0.25f, 0}, "starting colour");

  // Normals are turned by the matrix when given, then normalised; a zero normal stays zero but present.
  MatrixState turned;
  // The rotation takes +x to +y and the scale stretches it by 3, so the expected (0, 1, 0) shows
  // both that the direction turned and that the length was brought back to 1.
  turned.matrix = glm::rotate(glm::scale(glm::mat4(1.0f), {3, 3, 3}), glm::radians(90.0f), {0, 0, 1});
  // A translation in the matrix must not leak into normals, which are directions; were it applied,
  // the result would no longer point along +y.
  turned.matrix[3] = {5, 6, 7, 1};
  const auto normals = drawn(GxWriter()
                                 .vtx16(0, 0, 0)
                                 .normal(256, 0, 0)
                                 .vtx16(0, 0, 0)
                                 .command(0x15)
                                 .vtx16(0, 0, 0)
                                 .normal(0, 0, 0)
                                 .texcoord(-16, 40)
                                 .vtx16(0, 0, 0)
                                 .vtx16(0, 0, 0)
                                 .vtx16(0, 0, 0)
                                 .build(),
                             turned);
  // Six vertices make two whole triangles, so output index equals input order: 0 precedes the
  // normal, 1 follows it, 2 follows the matrix reset (0x15), and 3 to 5 follow the zero normal and
  // the texture coordinate.
  ASSERT_EQ(normals.size(), 6u);
  EXPECT_FALSE(normals[0].normal.has_value());
  EXPECT_FALSE(normals[0].uv.has_value());
  ASSERT_TRUE(normals[1].normal.has_value());
  expect_near(*normals[1].normal, {0, 1, 0}, "turned normal");
  ASSERT_TRUE(normals[2].normal.has_value()) << "the normal stays after the matrix is reset";
  expect_near(*normals[2].normal, {0, 1, 0}, "kept normal");
  ASSERT_TRUE(normals[3].normal.has_value());
  EXPECT_EQ(*normals[3].normal, glm::vec3(0.0f));
  ASSERT_TRUE(normals[5].uv.has_value());
  // Texture coordinates carry 4 fraction bits: -16 / 16 = -1 and 40 / 16 = 2.5. Both are exact in
  // a float, so plain equality works.
  EXPECT_EQ(*normals[5].uv, glm::vec2(-1.0f, 2.5f));
}

struct AssemblyCase {
  Primitive primitive;
  std::size_t vertices;
  std::vector<std::size_t> want;  // indices of the run, three per triangle
};

TEST(GxDisplayList, AssemblesEveryPrimitive) {
  // Strips reuse earlier vertices. In a triangle strip each odd triangle swaps its first two
  // vertices, as in 2, 1, 3, so that the winding stays the same. A quad becomes two triangles
  // sharing the diagonal from its first corner. In a quad strip the pairs run side by side, so the
  // outline of the first quad is 0, 1, 3, 2. Vertices that do not complete a primitive are
  // dropped: 7 under Quads yield one quad.
  const AssemblyCase cases[] = {
      {Primitive::Triangles, 2, {}},
      {Primitive::Triangles, 7, {0, 1, 2, 3, 4, 5}},
      {Primitive::Quads, 3, {}},
      {Primitive::Quads, 7, {0, 1, 2, 0, 2, 3}},
      {Primitive::Quads, 8, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}},
      {Primitive::TriangleStrip, 2, {}},
      {Primitive::TriangleStrip, 5, {0, 1, 2, 2, 1, 3, 2, 3, 4}},
      {Primitive::QuadStrip, 3, {}},
      {Primitive::QuadStrip, 5, {0, 1, 3, 0, 3, 2}},
      {Primitive::QuadStrip, 6, {0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4}},
  };
  for (const auto& c : cases) {
    std::vector<PosedVertex> pending(c.vertices);
    // The x coordinate carries the vertex's index in the run, so the output order can be read back
    // from positions alone.
    for (std::size_t i = 0; i < c.vertices; ++i) pending[i].position.x = static_cast<float>(i);
    std::vector<PosedVertex> triangles(1);  // appended to, not replaced
    assemble(c.primitive, pending, triangles);
    // The run is cleared even when vertices are left over, so an incomplete primitive cannot spill
    // into the next run.
    EXPECT_TRUE(pending.empty());
    std::vector<std::size_t> got;
    // Starts at 1 to skip the placeholder that was in the vector before the call.
    for (std::size_t i = 1; i < triangles.size(); ++i) got.push_back(static_cast<std::size_t>(triangles[i].position.x));
    EXPECT_EQ(got, c.want) << static_cast<int>(c.primitive) << " with " << c.vertices << " vertices";
  }

  // Through a display list: BEGIN_VTXS closes the previous run, the last run closes at the end.
  GxWriter list;
  list.begin(2);
  for (int i = 0; i < 4; ++i) list.vtx16(static_cast<std::int16_t>(i * 4096), 0, 0);
  // Four vertices as separate triangles: the fourth, at y = 4, completes nothing and is dropped
  // when the list ends.
  list.begin(0).vtx16(0, 4096, 0).vtx16(0, 8192, 0).vtx16(0, 12288, 0).vtx16(0, 16384, 0);
  const auto tris = drawn(list.build());
  EXPECT_EQ(positions(tris),
            (std::vector<glm::vec3>{
                {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 0, 0}, {1, 0, 0}, {3, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}}));

  // Separate triangles before any BEGIN_VTXS: END_VTXS drops the incomplete one, the next run starts afresh.
  const auto separate = drawn(GxWriter()
                                  .vtx16(4096, 0, 0)
                                  .vtx16(8192, 0, 0)
                                  .vtx16(12288, 0, 0)
                                  .vtx16(16384, 0, 0)
                                  .end()
                                  .vtx16(0, 4096, 0)
                                  .vtx16(0, 8192, 0)
                                  .vtx16(0, 12288, 0)
                                  .begin(3)
                                  .vtx16(0, 0, 4096)
                                  .build());
  // The vertex at x = 4 is absent. Had END_VTXS kept it, it would have joined the first two
  // vertices at y = 1 and 2, shifting the second triangle. The single vertex after begin(3) draws
  // nothing either.
  EXPECT_EQ(positions(separate),
            (std::vector<glm::vec3>{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}}));
}

TEST(GxDisplayList, MatrixCommands) {
  MatrixState start;
  start.matrix = glm::translate(glm::mat4(1.0f), {10, 0, 0});
  start.bind = glm::translate(glm::mat4(1.0f), {0, 10, 0});
  // Anchor, y-axis flag and offset matrix. Each part of the start state moves along a different
  // axis, so a result built from the wrong matrix shows up in the wrong component.
  start.billboard = Billboard{glm::translate(glm::mat4(1.0f), {0, 0, 5}), true, glm::mat4(1.0f)};
  start.influences = {{3, 0.25f}, {7, 0.75f}};
  const auto list = GxWriter()
                        .scale(8192, 8192, 8192)
                        .translate(4096, 0, 0)
                        .vtx16(4096, 0, 0)
                        .vtx16(4096, 0, 0)
                        .vtx16(4096, 0, 0)
                        .identity()
                        .vtx16(4096, 0, 0)
                        .vtx16(4096, 0, 0)
                        .vtx16(4096, 0, 0)
                        .build();
  MatrixStack stack;
  // Kept so that the end of the checks can show that draw_shape worked on its own copy of the
  // state.
  const MatrixState copy = start;
  const auto v = draw_shape(decoded(list), start, stack, glm::vec3(1.0f)).value();
  ASSERT_EQ(v.size(), 6u);
  // Scale then translate, both on the right: p -> 2 (p + (1, 0, 0)).
  expect_near(v[0].position, {14, 0, 0}, "matrix");
  // The same commands act on the bind matrix: 2 * (1 + 1) = 4 in x, plus its own 10 in y. The pose
  // matrix instead adds 10 in x, giving 14.
  expect_near(v[0].bind_position, {4, 10, 0}, "bind");
  ASSERT_TRUE(v[0].billboard.has_value());
  expect_near(v[0].billboard->offset, {4, 0, 0}, "billboard offset");
  EXPECT_EQ(v[0].billboard->anchor, start.billboard->anchor) << "the anchor never moves";
  EXPECT_TRUE(v[0].billboard->y_axis);
  // Joints come out heaviest first, so node 7 precedes node 3 although the influences list them
  // the other way round; unused places hold a default Joint.
  EXPECT_EQ(v[0].joints, (std::array<Joint, 4>{Joint{7, 0.75f}, Joint{3, 0.25f}, Joint{}, Joint{}}));
  // MTX_IDENTITY resets the matrices and drops the billboard; the joints stay.
  expect_near(v[3].position, {1, 0, 0}, "after identity");
  expect_near(v[3].bind_position, {1, 0, 0}, "bind after identity");
  EXPECT_FALSE(v[3].billboard.has_value());
  EXPECT_EQ(v[3].joints, v[0].joints);
  EXPECT_EQ(start.matrix, copy.matrix) << "the caller's state is untouched";

  const auto loads = GxWriter().command(0x16, std::vector<std::uint32_t>(16)).build();
  // Decoding accepts this command and its 16 words; it is draw_shape that refuses matrix loads.
  EXPECT_EQ(draw_shape(decoded(loads), {}, stack, glm::vec3(1.0f)).error(),
            ReadError::invalid("chargement de matrice GX 0x16 non géré"));
  // A vertex given before the refused command does not help: the whole shape fails and no partial
  // result is returned.
  const auto mult = GxWriter().vtx16(0, 0, 0).command(0x1A, std::vector<std::uint32_t>(9)).build();
  EXPECT_EQ(draw_shape(decoded(mult), {}, stack, glm::vec3(1.0f)).error(),
            ReadError::invalid("chargement de matrice GX 0x1a non géré"));
}

TEST(GxDisplayList, StoreAndRestoreOutliveTheShape) {
  // One stack serves both draw_shape calls; that sharing is what lets the second shape see the
  // entry stored by the first.
  MatrixStack stack;
  MatrixState moved;
  moved.matrix = glm::translate(glm::mat4(1.0f), {0, 0, 3});
  moved.influences = {{9, 1.0f}};
  // Index 0x25 names entry 5.
  const auto store = GxWriter().store(0x25).build();
  EXPECT_TRUE(draw_shape(decoded(store), moved, stack, glm::vec3(1.0f)).value().empty());
  EXPECT_EQ(stack[5].matrix, moved.matrix);
  EXPECT_EQ(stack[5].influences, moved.influences);

  // A later shape restores it: matrices and joints both come back.
  const auto restore = GxWriter().vtx16(0, 0, 0).restore(5).vtx16(0, 0, 0).vtx16(0, 0, 0).build();
  // The second shape starts from a default state, so the offset of 3 in z and node 9 can only have
  // come from the stack. Restoring affects later vertices and leaves the one already given as it
  // was.
  const auto v = draw_shape(decoded(restore), {}, stack, glm::vec3(1.0f)).value();
  ASSERT_EQ(v.size(), 3u);
  expect_near(v[0].position, {0, 0, 0}, "before the restore");
  EXPECT_EQ(v[0].joints[0], Joint{});
  expect_near(v[1].position, {0, 0, 3}, "after the restore");
  EXPECT_EQ(v[1].joints[0], (Joint{9, 1.0f}));
}

TEST(GxDisplayList, SummarizesInfluences) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The four heaviest influences are kept, equal weights in input order, and then divided by the
  // sum of those kept. In "heaviest last" the kept sum is 0.5 + 3 * 0.125 = 0.875, so node 4 no
  // longer counts. A zero or negative sum cannot be used as a divisor: the nodes stay and their
  // weights become 0. Node numbers are cut to 16 bits, so 0x10003 becomes 3.
  const struct {
    const char* what;
    std::vector<Influence> influences;
    std::array<Joint, 4> want;
  } cases[] = {
      {"empty", {}, {}},
      {"heaviest four, stable",
       {{3, 0.25f}, {1, 0.5f}, {2, 0.25f}, {5, 0.0f}, {4, 0.0f}},
       {Joint{1, 0.5f}, Joint{3, 0.25f}, Joint{2, 0.25f}, Joint{5, 0.0f}}},
      {"normalised", {{2, 255.0f / 256}}, {Joint{2, 1.0f}, Joint{}, Joint{}, Joint{}}},
      {"heaviest last",
       {{1, 0.125f}, {2, 0.125f}, {3, 0.125f}, {4, 0.125f}, {5, 0.5f}},
       {Joint{5, 0.5f / 0.875f}, Joint{1, 0.125f / 0.875f}, Joint{2, 0.125f / 0.875f}, Joint{3, 0.125f / 0.875f}}},
      {"zero sum keeps the nodes", {{4, 0.0f}, {6, 0.0f}}, {Joint{4, 0.0f}, Joint{6, 0.0f}, Joint{}, Joint{}}},
      {"negative sum", {{4, -1.0f}, {6, 0.5f}}, {Joint{6, 0.0f}, Joint{4, 0.0f}, Joint{}, Joint{}}},
      {"low 16 bits of the node", {{0x1'0003, 1.0f}}, {Joint{3, 1.0f}, Joint{}, Joint{}, Joint{}}},
  };
  for (const auto& c : cases) EXPECT_EQ(summarize_influences(c.influences), c.want) << c.what;
  // A NaN weight sorts above every number (total order) and cannot poison the others' order.
  const auto with_nan = summarize_influences(std::vector<Influence>{{1, 0.5f}, {2, nan}, {3, 0.75f}});
  // Only the order of the nodes is checked here, since a NaN never compares equal to itself.
  EXPECT_EQ(with_nan[0].node, 2);
  EXPECT_EQ(with_nan[1].node, 3);
  EXPECT_EQ(with_nan[2].node, 1);
}

}  // namespace
}  // namespace lumo::formats::nitro::render
