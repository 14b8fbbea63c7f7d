// Software execution of Nitro models: GX display lists and render commands.
//
// A display list is a run of packets: four command bytes (command 0 first),
// then the u32 parameter words of command 0, 1, 2 and 3 in turn. Byte 0x00 is a
// no-op; fewer than four bytes at the start of a packet end the list.
// Execution places each vertex with the current matrix state, gives it the
// current colour, normal, texture coordinate, billboard and joint weights, and
// cuts the vertex runs into triangles.
//
// The render command stream of a model is a run of opcode bytes, each followed
// by its parameter bytes: node descriptions multiply the current matrix by a
// node's local matrix, billboards mark camera-facing parts, node mixes build
// blended matrices for skinned vertices, material commands choose the
// material and shape commands draw a shape's display list. A 32-entry matrix
// stack, shared by the render commands and the display lists, carries the
// states between them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "formats/bytes.hpp"
#include "formats/nitro/bmd0.hpp"

namespace lumo::formats::nitro::render {

// One decoded GX command. Its parameter words live inline (no command takes
// more than 32), so a decoded list costs no allocation per command.
struct GxCommand {
  static constexpr std::size_t MAX_PARAMS = 32;

  std::uint8_t opcode = 0;  // never 0x00
  std::uint8_t count = 0;   // number of parameter words
  std::array<std::uint32_t, MAX_PARAMS> words{};

  std::span<const std::uint32_t> params() const { return std::span(words).first(count); }
};

// Vertices that turn to face the camera: the posed matrix of the node where
// the billboard began, and the transform from there to the current vertices.
struct Billboard {
  glm::mat4 anchor{1.0f};
  bool y_axis = false;  // turns about the vertical axis only
  glm::mat4 relative{1.0f};
};

// A node that moves the current vertices, and how much.
struct Influence {
  std::uint32_t node = 0;
  float weight = 0.0f;
  friend bool operator==(const Influence&, const Influence&) = default;
};

// The posing state, copied by value into and out of the stack.
struct MatrixState {
  std::optional<Billboard> billboard;
  glm::mat4 matrix{1.0f};  // places positions and turns normals
  glm::mat4 bind{1.0f};    // places positions in the bind pose
  std::vector<Influence> influences;
};

// 32 states; an index names the entry of its low five bits.
template <typename State>
struct StateStack {
  std::array<State, 32> entries{};

  State& operator[](std::uint32_t index) { return entries[index & 0x1Fu]; }
  const State& operator[](std::uint32_t index) const { return entries[index & 0x1Fu]; }
};
using MatrixStack = StateStack<MatrixState>;

struct Joint {
  std::uint16_t node = 0;
  float weight = 0.0f;
  friend bool operator==(const Joint&, const Joint&) = default;
};

struct VertexBillboard {
  glm::mat4 anchor{1.0f};
  glm::vec3 offset{0.0f};  // the billboard's relative transform of the vertex
  bool y_axis = false;
};

// One placed vertex; triangles are flat lists of these, three per triangle.
struct PosedVertex {
  glm::vec3 position{0.0f};
  glm::vec3 bind_position{0.0f};
  std::optional<glm::vec3> normal;  // a unit vector or (0, 0, 0)
  std::optional<glm::vec2> uv;      // in texels, untransformed
  glm::vec3 color{1.0f};            // red, green, blue on 0-1
  std::optional<VertexBillboard> billboard;
  std::array<Joint, 4> joints{};
};

// The kind of a vertex run (low two bits of BEGIN_VTXS).
enum class Primitive : std::uint8_t { Triangles = 0, Quads = 1, TriangleStrip = 2, QuadStrip = 3 };

// The commands of a display list in stream order (no-ops dropped).
Read<std::vector<GxCommand>> run_display_list(Bytes list);

// Executes decoded commands from a copy of `state`; MTX_STORE writes into
// `stack` for the rest of the posing. `color` is the starting vertex colour.
// Returns the triangles, three vertices each.
Read<std::vector<PosedVertex>> draw_shape(std::span<const GxCommand> commands, MatrixState state, MatrixStack& stack,
                                          glm::vec3 color);
// The same into `triangles`, emptied first (its room is kept).
Read<void> draw_shape_into(std::span<const GxCommand> commands, MatrixState state, MatrixStack& stack, glm::vec3 color,
                           std::vector<PosedVertex>& triangles);

// The four heaviest influences, normalised to a sum of 1 (all 0 when they sum
// to 0 or less), padded with (0, 0).
std::array<Joint, 4> summarize_influences(std::span<const Influence> influences);

// Appends the triangles of one vertex run and empties the run; vertices left
// after the last whole primitive are dropped.
void assemble(Primitive primitive, std::vector<PosedVertex>& pending, std::vector<PosedVertex>& triangles);

// The triangles of one shape command.
struct DrawCall {
  std::optional<std::size_t> material;  // of the last material command, as read (not checked)
  std::vector<PosedVertex> triangles;   // three per triangle
  std::size_t shape = 0;
};

struct PosedModel {
  std::vector<DrawCall> calls;  // one per shape command, in stream order
  // One entry per object, from its last node description: its parent (absent
  // when the parent byte names itself or no object) and its world matrix.
  std::vector<std::optional<std::size_t>> parents;
  std::vector<std::optional<glm::mat4>> world;
  bool skinned = false;  // a node mix ran
};

// Runs the model's render commands: the rest pose from the objects' local
// matrices, or the pose given by `locals` (one matrix per object). An inverse
// bind that cannot be inverted gives the identity bind, as a node without one.
// Shape commands that would run more display-list commands and pose more
// vertices, all together, than 8 per byte of the model's render commands and
// display lists fail with "rendu : forme … à … : pose trop grande …": a model
// that draws each shape once stays far below.
Read<PosedModel> pose(const bmd0::Model& model, std::optional<std::span<const glm::mat4>> locals = std::nullopt);

// The display lists of a model's shapes decoded once, for a model posed
// frame after frame: one entry per shape, its commands or the error its list gives.
using DecodedShapes = std::vector<Read<std::vector<GxCommand>>>;
DecodedShapes decode_shapes(const bmd0::Model& model);
// `pose` with the lists taken from `decoded` (made by `decode_shapes` of the
// same model); the result, errors included, is that of `pose`.
Read<PosedModel> pose(const bmd0::Model& model, std::optional<std::span<const glm::mat4>> locals,
                      const DecodedShapes& decoded);
// The same into `out`, whose buffers are used again (for a model posed
// frame after frame); on an error `out` holds no whole pose.
Read<void> pose_into(PosedModel& out, const bmd0::Model& model, std::optional<std::span<const glm::mat4>> locals,
                     const DecodedShapes& decoded);

// A model's posing worked out once, for a model posed frame after frame.
// What the render commands and display lists do is the same at every pose:
// which matrices are multiplied and mixed, which vertices are placed by
// which of them, their normals, colours, texture coordinates, joints and
// triangles. Only the matrices change with the locals. The plan keeps the
// first as a list of matrix steps and vertex records, so that a pose only
// works the steps out and places the vertices; the results are those of
// `pose`, bit for bit.
struct PosePlan {
  // One step writes one matrix slot after the fixed ones: the local matrix
  // of object `a`, the product of slots `a` and `b`, or the mix of `b` terms
  // from term `a`.
  enum class Op : std::uint8_t { Local, Multiply, Mix };
  struct Step {
    Op op = Op::Local;
    std::uint32_t a = 0;
    std::uint32_t b = 0;
  };
  // A mix term: (slot × inverse bind slot) × weight.
  struct Term {
    std::uint32_t slot = 0;
    std::uint32_t inverse_bind = 0;
    float weight = 0.0f;
  };
  // A NORMAL command: its direction, turned by a slot.
  struct Normal {
    glm::vec3 direction{0.0f};
    std::uint32_t matrix = 0;
  };
  struct Board {
    std::uint32_t anchor = 0;
    std::uint32_t relative = 0;
    bool y_axis = false;
  };
  static constexpr std::uint32_t NONE = 0xFFFFFFFFu;
  // One vertex command: its coordinates and what it takes from the state.
  struct Vertex {
    glm::vec3 at{0.0f};
    std::uint32_t matrix = 0;
    std::uint32_t bind = 0;
    std::uint32_t normal = NONE;  // into `normals`
    std::uint32_t board = NONE;   // into `boards`
    std::optional<glm::vec2> uv;
    glm::vec3 color{1.0f};
    std::array<Joint, 4> joints{};
  };
  // A shape command: its triangles are corners[first, first + count).
  struct Call {
    std::optional<std::size_t> material;
    std::size_t shape = 0;
    std::size_t first = 0;
    std::size_t count = 0;
  };

  std::vector<glm::mat4> fixed;  // slot 0 is the identity
  std::vector<Step> steps;       // step k writes slot fixed.size() + k
  std::vector<Term> terms;
  std::vector<Normal> normals;
  std::vector<Board> boards;
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> corners;  // three per triangle, into `vertices`
  std::vector<Call> calls;
  std::vector<std::optional<std::size_t>> parents;
  std::vector<std::uint32_t> world;  // per object: its slot, or NONE
  bool skinned = false;
  std::size_t nodes = 0;  // one past the highest node described: the locals a pose needs

  std::size_t slots() const { return fixed.size() + steps.size(); }
  // The matrices of the pose `locals` gives (none: the rest pose) into
  // `slots`, whose room is kept; false when the locals, or the objects at
  // rest, are fewer than the nodes described (posing then fails: `pose` says how).
  bool matrices(const bmd0::Model& model, std::optional<std::span<const glm::mat4>> locals,
                std::vector<glm::mat4>& slots) const;
  // Normal k turned by its slot and made a unit vector, or (0, 0, 0).
  glm::vec3 normal(std::size_t k, std::span<const glm::mat4> slots) const;
  // The pose of the matrices into `out`, whose buffers are used again.
  void pose_into(PosedModel& out, std::span<const glm::mat4> slots) const;
};

// The plan of a model whose lists `decoded` holds (`decode_shapes` of the
// same model); none when posing the model fails at every pose, for a fault
// of its commands, its lists or its size (`pose` then gives the error).
std::optional<PosePlan> plan_pose(const bmd0::Model& model, const DecodedShapes& decoded);

}  // namespace lumo::formats::nitro::render
