#include "formats/nitro/render.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>
#include <glm/vec4.hpp>

#include "core/try.hpp"

namespace lumo::formats::nitro::render {

namespace {

// Parameter words of each GX command byte; -1 for a byte the engine does not know.
constexpr std::array<std::int8_t, 256> word_counts() {
  std::array<std::int8_t, 256> n{};
  n.fill(-1);
  n[0x00] = 0;
  const std::pair<std::uint8_t, std::int8_t> known[] = {
      {0x10, 1}, {0x11, 0}, {0x12, 1}, {0x13, 1}, {0x14, 1}, {0x15, 0}, {0x16, 16}, {0x17, 12}, {0x18, 16}, {0x19, 12},
      {0x1A, 9}, {0x1B, 3}, {0x1C, 3}, {0x20, 1}, {0x21, 1}, {0x22, 1}, {0x23, 2},  {0x24, 1},  {0x25, 1},  {0x26, 1},
      {0x27, 1}, {0x28, 1}, {0x29, 1}, {0x2A, 1}, {0x2B, 1}, {0x30, 1}, {0x31, 1},  {0x32, 1},  {0x33, 1},  {0x34, 32},
      {0x40, 1}, {0x41, 0}, {0x50, 1}, {0x60, 1}, {0x70, 3}, {0x71, 2}, {0x72, 1},
  };
  for (const auto& [opcode, words] : known) n[opcode] = words;
  return n;
}
constexpr auto WORD_COUNTS = word_counts();

constexpr float widen(std::uint32_t v) { return static_cast<float>((v << 3) | (v >> 2)) / 255.0f; }

// A signed field of `bits` bits at bit `shift`.
constexpr std::int32_t field(std::uint32_t word, unsigned shift, unsigned bits) {
  const std::uint32_t raw = (word >> shift) & ((1u << bits) - 1);
  const std::uint32_t sign = 1u << (bits - 1);
  return static_cast<std::int32_t>(raw ^ sign) - static_cast<std::int32_t>(sign);
}

float low16(std::uint32_t word, float unit) { return static_cast<float>(field(word, 0, 16)) / unit; }
float high16(std::uint32_t word, float unit) { return static_cast<float>(field(word, 16, 16)) / unit; }
glm::vec3 tens(std::uint32_t word, float unit) {
  return glm::vec3(static_cast<float>(field(word, 0, 10)), static_cast<float>(field(word, 10, 10)),
                   static_cast<float>(field(word, 20, 10))) /
         unit;
}

glm::vec3 fx32_vector(std::span<const std::uint32_t> p) {
  return glm::vec3(static_cast<float>(static_cast<std::int32_t>(p[0])),
                   static_cast<float>(static_cast<std::int32_t>(p[1])),
                   static_cast<float>(static_cast<std::int32_t>(p[2]))) /
         4096.0f;
}

glm::vec3 place(const glm::mat4& m, glm::vec3 p) { return glm::vec3(m * glm::vec4(p, 1.0f)); }

// The position a vertex command (0x23 to 0x28) gives, from its words and the
// previous vertex's position; posing and its plan decode vertices alike.
glm::vec3 vertex_position(std::uint8_t opcode, std::span<const std::uint32_t> p, glm::vec3 previous) {
  switch (opcode) {
    case 0x23: return {low16(p[0], 4096.0f), high16(p[0], 4096.0f), low16(p[1], 4096.0f)};
    case 0x24: return tens(p[0], 64.0f);
    case 0x25: return {low16(p[0], 4096.0f), high16(p[0], 4096.0f), previous.z};
    case 0x26: return {low16(p[0], 4096.0f), previous.y, high16(p[0], 4096.0f)};
    case 0x27: return {previous.x, low16(p[0], 4096.0f), high16(p[0], 4096.0f)};
    default: return previous + tens(p[0], 4096.0f);  // 0x28
  }
}

// A key that orders floats as IEEE 754 totalOrder does.
std::int32_t total_order_key(float f) {
  auto bits = std::bit_cast<std::int32_t>(f);
  return bits ^ ((bits >> 31) & 0x7FFFFFFF);
}

}  // namespace

namespace {

// Walks the packets of a list, calling `take(opcode, count, words)` for each
// command other than a no-op once its words are known to fit.
template <typename Take>
Read<void> walk_packets(Bytes list, Take&& take) {
  std::uint64_t at = 0;
  while (list.size() - at >= 4) {
    std::uint64_t cursor = at + 4;
    for (std::uint64_t k = 0; k < 4; ++k) {
      const std::uint8_t opcode = list[at + k];
      if (opcode == 0x00) continue;  // a no-op, without parameters
      const std::int8_t words = WORD_COUNTS[opcode];
      if (words < 0) return invalid("commande GX inconnue {:#04x}", opcode);
      const auto count = static_cast<std::uint8_t>(words);
      if (!core::fits(cursor, std::uint64_t{count} * 4, list.size())) {
        // The first word that does not fit names the error (the cursor never passes the end).
        return out_of_bounds(cursor + (list.size() - cursor) / 4 * 4, 4, list.size());
      }
      take(opcode, count, list.data() + cursor);
      cursor += std::uint64_t{count} * 4;
    }
    at = cursor;
  }
  return {};
}

}  // namespace

Read<std::vector<GxCommand>> run_display_list(Bytes list) {
  // A first walk checks the list and counts its commands, so that the result
  // is allocated once at its exact size.
  std::size_t commands = 0;
  LUMO_TRY(walk_packets(list, [&](std::uint8_t, std::uint8_t, const std::uint8_t*) { ++commands; }));
  std::vector<GxCommand> out(commands);
  std::size_t next = 0;
  LUMO_TRY(walk_packets(list, [&](std::uint8_t opcode, std::uint8_t count, const std::uint8_t* w) {
    GxCommand& c = out[next++];
    c.opcode = opcode;
    c.count = count;
    for (std::size_t i = 0; i < count; ++i, w += 4) {
      c.words[i] = static_cast<std::uint32_t>(w[0]) | (static_cast<std::uint32_t>(w[1]) << 8) |
                   (static_cast<std::uint32_t>(w[2]) << 16) | (static_cast<std::uint32_t>(w[3]) << 24);
    }
  }));
  return out;
}

std::array<Joint, 4> summarize_influences(std::span<const Influence> influences) {
  // The four heaviest in a stable order: an influence enters before the first
  // kept one it strictly outweighs, so that equal weights keep their list order.
  std::array<Influence, 4> kept{};
  std::size_t count = 0;
  for (const Influence& i : influences) {
    std::size_t at = 0;
    while (at < count && total_order_key(i.weight) <= total_order_key(kept[at].weight)) ++at;
    if (at == kept.size()) continue;
    for (std::size_t k = std::min(count, kept.size() - 1); k > at; --k) kept[k] = kept[k - 1];
    kept[at] = i;
    count = std::min(count + 1, kept.size());
  }
  float sum = 0.0f;
  for (std::size_t i = 0; i < count; ++i) sum += kept[i].weight;
  std::array<Joint, 4> out{};
  for (std::size_t i = 0; i < count; ++i) {
    out[i].node = static_cast<std::uint16_t>(kept[i].node);
    out[i].weight = sum > 0.0f ? kept[i].weight / sum : 0.0f;
  }
  return out;
}

namespace {

// Cuts a run of vertices, or of their indices, into triangles.
template <typename T>
void assemble_run(Primitive primitive, std::vector<T>& pending, std::vector<T>& triangles) {
  const std::size_t n = pending.size();
  const auto& v = pending;
  const auto tri = [&](std::size_t a, std::size_t b, std::size_t c) {
    triangles.push_back(v[a]);
    triangles.push_back(v[b]);
    triangles.push_back(v[c]);
  };
  switch (primitive) {
    case Primitive::Triangles:
      for (std::size_t i = 0; 3 * i + 2 < n; ++i) tri(3 * i, 3 * i + 1, 3 * i + 2);
      break;
    case Primitive::Quads:
      for (std::size_t i = 0; 4 * i + 3 < n; ++i) {
        tri(4 * i, 4 * i + 1, 4 * i + 2);
        tri(4 * i, 4 * i + 2, 4 * i + 3);
      }
      break;
    case Primitive::TriangleStrip:
      // Odd triangles swap their first two vertices to keep the winding of the first.
      for (std::size_t i = 0; i + 2 < n; ++i) {
        if (i % 2 == 0) {
          tri(i, i + 1, i + 2);
        } else {
          tri(i + 1, i, i + 2);
        }
      }
      break;
    case Primitive::QuadStrip:
      if (n >= 4) {
        for (std::size_t i = 0; i < (n - 2) / 2; ++i) {
          tri(2 * i, 2 * i + 1, 2 * i + 3);
          tri(2 * i, 2 * i + 3, 2 * i + 2);
        }
      }
      break;
  }
  pending.clear();
}

}  // namespace

void assemble(Primitive primitive, std::vector<PosedVertex>& pending, std::vector<PosedVertex>& triangles) {
  assemble_run(primitive, pending, triangles);
}

namespace {

bool finite(const glm::mat4& m) {
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      if (!std::isfinite(m[c][r])) return false;
    }
  }
  return true;
}

// The bind matrix of node k: the inverse of its inverse bind, or the identity
// when it has none. A record that cannot be inverted (determinant 0, or an
// inverse that is not finite) also gives the identity, so that one damaged
// record cannot fill a whole pose with NaN.
glm::mat4 bind_of(const bmd0::Model& model, std::size_t k) {
  if (k >= model.inverse_binds.size()) return glm::mat4(1.0f);
  const glm::mat4& inverse_bind = model.inverse_binds[k];
  const float det = glm::determinant(inverse_bind);
  if (det == 0.0f || !std::isfinite(det)) return glm::mat4(1.0f);
  const glm::mat4 bind = glm::inverse(inverse_bind);
  return finite(bind) ? bind : glm::mat4(1.0f);
}

// The starting colour of a shape: the material's diffuse colour when its bit 15
// says so, else white.
glm::vec3 start_color(const bmd0::Model& model, std::optional<std::size_t> material) {
  if (!material || *material >= model.materials.size()) return glm::vec3(1.0f);
  const std::uint32_t word = model.materials[*material].diffuse_ambient;
  if ((word & 0x8000u) == 0) return glm::vec3(1.0f);
  return glm::vec3(widen(word & 31u), widen((word >> 5) & 31u), widen((word >> 10) & 31u));
}

// Every shape command runs its shape's display list again, so a short stream
// naming a long list many times would ask for output in proportion to their
// product. One drawing of a list gives at most one command per byte and three
// vertices per five bytes (a vertex command and its word, in a strip), so the
// commands run and vertices posed over the whole pose are held to this many per
// byte of the model's render commands and display lists. A model that draws
// each shape once stays far below; only drawing the same lists over and over
// reaches it.
constexpr std::uint64_t WORK_PER_MODEL_BYTE = 8;

std::uint64_t model_bytes(const bmd0::Model& model) {
  std::uint64_t bytes = model.render_commands.size();
  for (const auto& shape : model.shapes) bytes += shape.display_list.size();
  return bytes;
}

// A normal turned by `m` and made a unit vector, or (0, 0, 0).
glm::vec3 turn_normal(const glm::mat4& m, glm::vec3 direction) {
  const glm::vec3 turned(m * glm::vec4(direction, 0.0f));
  const float length = glm::length(turned);
  return length > 0.0f && std::isfinite(length) ? turned / length : glm::vec3(0.0f);
}

// What a vertex takes from the commands before it, besides the matrices.
template <typename Normal>
struct Attributes {
  Normal normal;
  std::optional<glm::vec2> uv;
  glm::vec3 color{1.0f};
  std::array<Joint, 4> joints{};
};

// The two walkers below are the one place where display lists and render
// commands are decoded, for both ways of posing a model: placing its vertices
// at once (`Placer`, `Poser`), or writing down which matrices will place them
// (`Planner`). A walker carries what the commands set and leaves to its policy
// what differs, which is what a matrix is and what is done with it. Every
// policy gives:
//   State, Stack          the posing state and the stack of 32 of them
//   identity()            the identity matrix
//   transform(state, s)   applies S on the right of the matrices a transform moves
// A display-list policy also gives:
//   Normal, no_normal()   the normal a vertex carries, and none
//   start(commands)       before the first command
//   normal(state, d)      the normal of direction d under the current matrix
//   vertex(primitive, state, at, attributes)   a vertex of the current run
//   close(primitive)      the end of the current run
// A render-command policy also gives:
//   Board                 the billboard of a state
//   start(objects)        before the first command
//   multiply(a, b)        a × b
//   local(node)           the node's local matrix, or the error of a node the pose lacks
//   bind(node)            the node's bind matrix
//   describe(node, parent, world)   an object's description: its parent and world matrix
//   Mix, mix(), add(mix, m, inverse bind, weight), mixed(mix)   a blended matrix, term by term
//   skin()                a node mix ran
//   draw(shape, material, commands, state, stack, colour)   a shape command; gives the corners drawn

// Runs decoded display-list commands from `state` with the policy `list`.
template <typename List>
Read<void> walk_list(std::span<const GxCommand> commands, typename List::State state, typename List::Stack& stack,
                     glm::vec3 color, List& list) {
  list.start(commands);
  Attributes<typename List::Normal> current{List::no_normal(), std::nullopt, color,
                                            summarize_influences(state.influences)};
  glm::vec3 previous{0.0f};
  Primitive primitive = Primitive::Triangles;
  for (const GxCommand& c : commands) {
    const auto p = c.params();
    switch (c.opcode) {
      case 0x13: stack[p[0]] = state; break;
      case 0x14:
        state = stack[p[0]];
        current.joints = summarize_influences(state.influences);
        break;
      case 0x15:
        state.billboard.reset();
        state.matrix = List::identity();
        state.bind = List::identity();
        break;
      case 0x16:
      case 0x17:
      case 0x18:
      case 0x19:
      case 0x1A: return invalid("chargement de matrice GX {:#04x} non géré", c.opcode);
      case 0x1B: list.transform(state, glm::scale(glm::mat4(1.0f), fx32_vector(p))); break;
      case 0x1C: list.transform(state, glm::translate(glm::mat4(1.0f), fx32_vector(p))); break;
      case 0x20:
        current.color = glm::vec3(widen(p[0] & 31u), widen((p[0] >> 5) & 31u), widen((p[0] >> 10) & 31u));
        break;
      case 0x21: current.normal = list.normal(state, tens(p[0], 512.0f)); break;
      case 0x22: current.uv = glm::vec2(low16(p[0], 16.0f), high16(p[0], 16.0f)); break;
      case 0x23:
      case 0x24:
      case 0x25:
      case 0x26:
      case 0x27:
      case 0x28:
        previous = vertex_position(c.opcode, p, previous);
        list.vertex(primitive, state, previous, current);
        break;
      case 0x40:
        list.close(primitive);
        primitive = static_cast<Primitive>(p[0] & 3u);
        break;
      case 0x41: list.close(primitive); break;
      default: break;  // state the software renderer does not model
    }
  }
  list.close(primitive);
  return {};
}

// Runs the model's render commands with `policy`, the shapes'
// lists taken from `decoded` where it holds them (else decoded here).
template <typename Policy>
Read<void> walk_commands(const bmd0::Model& model, const DecodedShapes* decoded, Policy& policy) {
  using State = typename Policy::State;
  const Bytes stream = model.render_commands;
  const std::size_t objects = model.objects.size();
  policy.start(objects);

  State state;
  typename Policy::Stack stack;
  std::optional<std::size_t> material;
  const std::uint64_t bytes = model_bytes(model);
  const std::uint64_t budget = WORK_PER_MODEL_BYTE * bytes;
  std::uint64_t work = 0;  // display-list commands run and vertices posed so far

  std::uint64_t pos = 0;
  while (pos < stream.size()) {
    const std::uint8_t opcode = stream[pos];
    const auto param = [&](std::uint64_t i) { return read_u8(stream, pos + 1 + i); };
    const bool stores = (opcode & 0x20u) != 0;
    const bool restores = (opcode & 0x40u) != 0;
    // Bits 5 and 6 add a store index, then a restore index, after the parameter
    // byte `first`. Each is read when it is used: the restore index before the
    // command acts, the store index after it, so a missing byte or a missing
    // node is reported in that order.
    const std::uint64_t variant_bytes = std::uint64_t{stores} + std::uint64_t{restores};
    const auto restore_from = [&](std::uint64_t first) { return param(first + std::uint64_t{stores}); };
    const auto store_into = [&](std::uint64_t first) -> Read<void> {
      LUMO_TRY_ASSIGN(const std::uint8_t index, param(first));
      stack[index] = state;
      return {};
    };
    std::uint64_t length = 0;
    switch (opcode) {
      case 0x00: break;
      case 0x01: return {};
      case 0x02:
      case 0x0C:
      case 0x0D: length = 2; break;
      case 0x03: {
        LUMO_TRY_ASSIGN(const std::uint8_t index, param(0));
        state = stack[index];
        length = 1;
        break;
      }
      case 0x04:
      case 0x24:
      case 0x44: {
        LUMO_TRY_ASSIGN(material, param(0));
        length = 1;
        break;
      }
      case 0x05: {
        LUMO_TRY_ASSIGN(const std::size_t shape, param(0));
        if (shape >= model.shapes.size()) return invalid("mesh {} absent", shape);
        const auto too_big = [&] {
          return invalid("rendu : forme {} à {} : pose trop grande pour un modèle de {} octets", shape, pos, bytes);
        };
        std::optional<std::vector<GxCommand>> own;
        const std::vector<GxCommand>* list = nullptr;
        if (decoded != nullptr && shape < decoded->size()) {
          const auto& entry = (*decoded)[shape];
          if (!entry) return std::unexpected(entry.error());
          list = &*entry;
        } else {
          LUMO_TRY_ASSIGN(own, run_display_list(model.shapes[shape].display_list));
          list = &*own;
        }
        work += list->size();
        if (work > budget) return too_big();
        LUMO_TRY_ASSIGN(const std::size_t corners,
                        policy.draw(shape, material, *list, state, stack, start_color(model, material)));
        work += corners;
        if (work > budget) return too_big();
        length = 1;
        break;
      }
      case 0x06:
      case 0x26:
      case 0x46:
      case 0x66: {
        LUMO_TRY_ASSIGN(const std::size_t node, param(0));
        LUMO_TRY_ASSIGN(const std::size_t parent, param(1));
        length = 3 + variant_bytes;
        if (restores) {
          LUMO_TRY_ASSIGN(const std::uint8_t index, restore_from(3));
          state = stack[index];
        }
        LUMO_TRY_ASSIGN(const auto local, policy.local(node));
        if (state.billboard) state.billboard->relative = policy.multiply(state.billboard->relative, local);
        state.influences.assign(1, Influence{static_cast<std::uint32_t>(node), 1.0f});
        state.bind = policy.bind(node);
        state.matrix = policy.multiply(state.matrix, local);
        if (node < objects) {
          policy.describe(node, parent < objects && parent != node ? std::optional<std::size_t>(parent) : std::nullopt,
                          state.matrix);
        }
        if (stores) LUMO_TRY(store_into(3));
        break;
      }
      case 0x07:
      case 0x08:
      case 0x27:
      case 0x28:
      case 0x47:
      case 0x48:
      case 0x67:
      case 0x68: {
        length = 1 + variant_bytes;
        if (restores) {
          LUMO_TRY_ASSIGN(const std::uint8_t index, restore_from(1));
          const State& from = stack[index];
          state.matrix = from.matrix;
          state.bind = from.bind;
          state.influences = from.influences;
        }
        state.billboard = typename Policy::Board{state.matrix, (opcode & 0x1Fu) == 0x08, Policy::identity()};
        if (stores) LUMO_TRY(store_into(1));
        break;
      }
      case 0x09: {
        LUMO_TRY_ASSIGN(const std::uint8_t destination, param(0));
        LUMO_TRY_ASSIGN(const std::uint64_t count, param(1));
        typename Policy::Mix mix = policy.mix();
        std::vector<Influence> influences;
        for (std::uint64_t j = 0; j < count; ++j) {
          LUMO_TRY_ASSIGN(const std::uint8_t index, param(2 + 3 * j));
          LUMO_TRY_ASSIGN(const std::size_t node, param(3 + 3 * j));
          LUMO_TRY_ASSIGN(const std::uint8_t weight, param(4 + 3 * j));
          if (node >= model.inverse_binds.size()) return invalid("bind inverse {} absent", node);
          const float f = static_cast<float>(weight) / 256.0f;
          const State& from = stack[index];
          policy.add(mix, from.matrix, node, f);
          for (const Influence& i : from.influences) {
            const auto same = std::find_if(influences.begin(), influences.end(),
                                           [&](const Influence& seen) { return seen.node == i.node; });
            if (same != influences.end()) {
              same->weight += i.weight * f;
            } else {
              influences.push_back(Influence{i.node, i.weight * f});
            }
          }
        }
        stack[destination] = State{std::nullopt, policy.mixed(mix), Policy::identity(), std::move(influences)};
        policy.skin();
        length = 2 + 3 * count;
        break;
      }
      case 0x0B:
      case 0x2B: {
        const float s = opcode == 0x0B ? model.pos_scale : model.inv_pos_scale;
        policy.transform(state, glm::scale(glm::mat4(1.0f), glm::vec3(s)));
        break;
      }
      default: return invalid("commande de rendu inconnue {:#04x} à {}", opcode, pos);
    }
    pos += 1 + length;
  }
  return {};
}

// Posing at once: the state holds the matrices themselves.
struct Immediate {
  using State = MatrixState;
  using Stack = MatrixStack;
  using Board = Billboard;

  static glm::mat4 identity() { return glm::mat4(1.0f); }
  static void transform(MatrixState& state, const glm::mat4& s) {
    state.matrix = state.matrix * s;
    state.bind = state.bind * s;
    if (state.billboard) state.billboard->relative = state.billboard->relative * s;
  }
};

// Places each vertex of a display list into the triangles given as it comes.
class Placer : public Immediate {
 public:
  using Normal = std::optional<glm::vec3>;

  explicit Placer(std::vector<PosedVertex>& triangles) : triangles_(triangles) {}

  static Normal no_normal() { return std::nullopt; }
  static Normal normal(const MatrixState& state, glm::vec3 direction) { return turn_normal(state.matrix, direction); }

  void start(std::span<const GxCommand> commands) {
    triangles_.clear();
    // Separate triangles, the common case, give one output vertex per vertex command.
    triangles_.reserve(static_cast<std::size_t>(std::count_if(
        commands.begin(), commands.end(), [](const GxCommand& c) { return c.opcode >= 0x23 && c.opcode <= 0x28; })));
  }

  // A run of separate triangles goes straight into the output (`direct` counts
  // its vertices); other kinds gather in `pending_` and are cut when they close.
  void vertex(Primitive primitive, const MatrixState& state, glm::vec3 at, const Attributes<Normal>& current) {
    PosedVertex& v =
        primitive == Primitive::Triangles ? (++direct_, triangles_.emplace_back()) : pending_.emplace_back();
    v.position = place(state.matrix, at);
    v.bind_position = place(state.bind, at);
    v.normal = current.normal;
    v.uv = current.uv;
    v.color = current.color;
    if (state.billboard) {
      v.billboard =
          VertexBillboard{state.billboard->anchor, place(state.billboard->relative, at), state.billboard->y_axis};
    }
    v.joints = current.joints;
  }

  void close(Primitive primitive) {
    if (primitive == Primitive::Triangles) {
      triangles_.resize(triangles_.size() - direct_ % 3);  // an incomplete triangle is dropped
      direct_ = 0;
    } else {
      assemble_run(primitive, pending_, triangles_);
    }
  }

 private:
  std::vector<PosedVertex>& triangles_;
  std::vector<PosedVertex> pending_;
  std::size_t direct_ = 0;
};

}  // namespace

Read<std::vector<PosedVertex>> draw_shape(std::span<const GxCommand> commands, MatrixState state, MatrixStack& stack,
                                          glm::vec3 color) {
  std::vector<PosedVertex> triangles;
  LUMO_TRY(draw_shape_into(commands, std::move(state), stack, color, triangles));
  return triangles;
}

Read<void> draw_shape_into(std::span<const GxCommand> commands, MatrixState state, MatrixStack& stack, glm::vec3 color,
                           std::vector<PosedVertex>& triangles) {
  Placer placer(triangles);
  return walk_list(commands, std::move(state), stack, color, placer);
}

namespace {

// Poses a model into `out` at the locals given (none: the rest pose). The
// calls' buffers of `out` are used again: a model posed every frame then
// allocates nothing once its first pose is made.
class Poser : public Immediate {
 public:
  using Mix = glm::mat4;

  Poser(const bmd0::Model& model, std::optional<std::span<const glm::mat4>> locals, PosedModel& out)
      : model_(model), locals_(locals), out_(out) {}
  Poser(const Poser&) = delete;
  Poser& operator=(const Poser&) = delete;
  // Whatever way the pose ends, only the calls made this time stay.
  ~Poser() { out_.calls.resize(calls_); }

  void start(std::size_t objects) {
    out_.parents.assign(objects, std::nullopt);
    out_.world.assign(objects, std::nullopt);
    out_.skinned = false;
  }
  static glm::mat4 multiply(const glm::mat4& a, const glm::mat4& b) { return a * b; }
  Read<glm::mat4> local(std::size_t node) const {
    const std::size_t available = locals_ ? locals_->size() : model_.objects.size();
    if (node >= available) return invalid("nœud {} absent", node);
    return locals_ ? (*locals_)[node] : model_.objects[node].local;
  }
  glm::mat4 bind(std::size_t node) const { return bind_of(model_, node); }
  void describe(std::size_t node, std::optional<std::size_t> parent, const glm::mat4& world) {
    out_.parents[node] = parent;
    out_.world[node] = world;
  }
  static glm::mat4 mix() { return glm::mat4(0.0f); }
  void add(glm::mat4& mix, const glm::mat4& m, std::size_t inverse_bind, float weight) const {
    mix += (m * model_.inverse_binds[inverse_bind]) * weight;
  }
  static const glm::mat4& mixed(const glm::mat4& mix) { return mix; }
  void skin() { out_.skinned = true; }
  Read<std::size_t> draw(std::size_t shape, std::optional<std::size_t> material, std::span<const GxCommand> commands,
                         const MatrixState& state, MatrixStack& stack, glm::vec3 color) {
    if (calls_ == out_.calls.size()) out_.calls.emplace_back();
    DrawCall& call = out_.calls[calls_++];
    call.material = material;
    call.shape = shape;
    LUMO_TRY(draw_shape_into(commands, state, stack, color, call.triangles));
    return call.triangles.size();
  }

 private:
  const bmd0::Model& model_;
  std::optional<std::span<const glm::mat4>> locals_;
  PosedModel& out_;
  std::size_t calls_ = 0;
};

Read<void> pose_with(const bmd0::Model& model, std::optional<std::span<const glm::mat4>> locals,
                     const DecodedShapes* decoded, PosedModel& out) {
  Poser poser(model, locals, out);
  return walk_commands(model, decoded, poser);
}

}  // namespace

Read<PosedModel> pose(const bmd0::Model& model, std::optional<std::span<const glm::mat4>> locals) {
  PosedModel out;
  LUMO_TRY(pose_with(model, locals, nullptr, out));
  return out;
}

DecodedShapes decode_shapes(const bmd0::Model& model) {
  DecodedShapes out;
  out.reserve(model.shapes.size());
  for (const auto& shape : model.shapes) out.push_back(run_display_list(shape.display_list));
  return out;
}

Read<PosedModel> pose(const bmd0::Model& model, std::optional<std::span<const glm::mat4>> locals,
                      const DecodedShapes& decoded) {
  PosedModel out;
  LUMO_TRY(pose_with(model, locals, &decoded, out));
  return out;
}

Read<void> pose_into(PosedModel& out, const bmd0::Model& model, std::optional<std::span<const glm::mat4>> locals,
                     const DecodedShapes& decoded) {
  return pose_with(model, locals, &decoded, out);
}

namespace {

// The posing state with matrices named by the slot that will hold them.
// Slots of fixed matrices carry the FIXED bit until the plan is finished,
// since steps and fixed matrices are made in turn.
constexpr std::uint32_t FIXED = 0x80000000u;
constexpr std::uint32_t IDENTITY = FIXED;

struct PlanState {
  struct Board {
    std::uint32_t anchor = IDENTITY;
    bool y_axis = false;
    std::uint32_t relative = IDENTITY;
  };
  std::optional<Board> billboard;
  std::uint32_t matrix = IDENTITY;
  std::uint32_t bind = IDENTITY;
  std::vector<Influence> influences;
};

using PlanStack = StateStack<PlanState>;

// Runs the render commands and display lists as posing does, writing down
// what each does instead of doing it. Every check of posing that does not
// depend on the locals fails the plan the same way.
class Planner {
 public:
  using State = PlanState;
  using Stack = PlanStack;
  using Board = PlanState::Board;
  using Mix = std::uint32_t;  // the first term

  // Writes down the vertices of one display list.
  class List {
   public:
    using State = PlanState;
    using Stack = PlanStack;
    using Normal = std::uint32_t;  // into the plan's normals

    explicit List(Planner& planner) : planner_(planner) {}

    static std::uint32_t identity() { return IDENTITY; }
    void transform(PlanState& state, const glm::mat4& s) { planner_.transform(state, s); }
    static Normal no_normal() { return PosePlan::NONE; }
    Normal normal(const PlanState& state, glm::vec3 direction) {
      planner_.plan.normals.push_back({direction, state.matrix});
      return static_cast<std::uint32_t>(planner_.plan.normals.size() - 1);
    }
    void start(std::span<const GxCommand>) { planner_.pending_.clear(); }
    void vertex(Primitive, const PlanState& state, glm::vec3 at, const Attributes<Normal>& current) {
      PosePlan& plan = planner_.plan;
      planner_.pending_.push_back(static_cast<std::uint32_t>(plan.vertices.size()));
      plan.vertices.push_back(
          {at, state.matrix, state.bind, current.normal, board(state), current.uv, current.color, current.joints});
    }
    void close(Primitive primitive) { assemble_run(primitive, planner_.pending_, planner_.plan.corners); }

   private:
    // The billboard of a vertex, shared with the vertex before when the same.
    std::uint32_t board(const PlanState& state) {
      if (!state.billboard) return PosePlan::NONE;
      const PosePlan::Board b{state.billboard->anchor, state.billboard->relative, state.billboard->y_axis};
      auto& boards = planner_.plan.boards;
      if (boards.empty() || boards.back().anchor != b.anchor || boards.back().relative != b.relative ||
          boards.back().y_axis != b.y_axis)
        boards.push_back(b);
      return static_cast<std::uint32_t>(boards.size() - 1);
    }

    Planner& planner_;
  };

  explicit Planner(const bmd0::Model& model) : model_(model) { plan.fixed.emplace_back(1.0f); }

  static std::uint32_t identity() { return IDENTITY; }
  // Applies a fixed matrix on the right of the matrices a transform moves.
  void transform(PlanState& state, const glm::mat4& s) {
    const std::uint32_t slot = fixed(s);
    state.matrix = multiply(state.matrix, slot);
    state.bind = multiply(state.bind, slot);
    if (state.billboard) state.billboard->relative = multiply(state.billboard->relative, slot);
  }
  void start(std::size_t objects) {
    plan.parents.assign(objects, std::nullopt);
    plan.world.assign(objects, PosePlan::NONE);
  }
  std::uint32_t multiply(std::uint32_t a, std::uint32_t b) { return step(PosePlan::Op::Multiply, a, b); }
  // Whether the locals hold the node is known only at a pose.
  Read<std::uint32_t> local(std::size_t node) {
    plan.nodes = std::max(plan.nodes, node + 1);
    return step(PosePlan::Op::Local, static_cast<std::uint32_t>(node), 0);
  }
  std::uint32_t bind(std::size_t node) {
    auto [it, added] = binds_.try_emplace(node, 0);
    if (added) it->second = fixed(bind_of(model_, node));
    return it->second;
  }
  void describe(std::size_t node, std::optional<std::size_t> parent, std::uint32_t world) {
    plan.parents[node] = parent;
    plan.world[node] = world;
  }
  Mix mix() const { return static_cast<std::uint32_t>(plan.terms.size()); }
  void add(Mix, std::uint32_t m, std::size_t inverse_bind, float weight) {
    plan.terms.push_back({m, inverse_bind_slot(inverse_bind), weight});
  }
  std::uint32_t mixed(Mix first) {
    return step(PosePlan::Op::Mix, first, static_cast<std::uint32_t>(plan.terms.size() - first));
  }
  void skin() { plan.skinned = true; }
  Read<std::size_t> draw(std::size_t shape, std::optional<std::size_t> material, std::span<const GxCommand> commands,
                         const PlanState& state, PlanStack& stack, glm::vec3 color) {
    const std::size_t first = plan.corners.size();
    List list(*this);
    LUMO_TRY(walk_list(commands, state, stack, color, list));
    plan.calls.push_back({material, shape, first, plan.corners.size() - first});
    return plan.corners.size() - first;
  }

  void finish();

  PosePlan plan;

 private:
  std::uint32_t fixed(const glm::mat4& m) {
    plan.fixed.push_back(m);
    return FIXED | static_cast<std::uint32_t>(plan.fixed.size() - 1);
  }
  std::uint32_t step(PosePlan::Op op, std::uint32_t a, std::uint32_t b) {
    plan.steps.push_back({op, a, b});
    return static_cast<std::uint32_t>(plan.steps.size() - 1);
  }
  std::uint32_t inverse_bind_slot(std::size_t node) {
    auto [it, added] = inverse_binds_.try_emplace(node, 0);
    if (added) it->second = fixed(model_.inverse_binds[node]);
    return it->second;
  }

  const bmd0::Model& model_;
  std::map<std::size_t, std::uint32_t> binds_;
  std::map<std::size_t, std::uint32_t> inverse_binds_;
  std::vector<std::uint32_t> pending_;
};

// Gives the fixed matrices their slots, before the steps'.
void Planner::finish() {
  const auto steps_from = static_cast<std::uint32_t>(plan.fixed.size());
  const auto slot = [&](std::uint32_t& s) {
    if (s == PosePlan::NONE) return;
    s = (s & FIXED) != 0 ? s & ~FIXED : s + steps_from;
  };
  for (PosePlan::Step& st : plan.steps)
    if (st.op == PosePlan::Op::Multiply) {
      slot(st.a);
      slot(st.b);
    }
  for (PosePlan::Term& t : plan.terms) {
    slot(t.slot);
    slot(t.inverse_bind);
  }
  for (PosePlan::Normal& n : plan.normals) slot(n.matrix);
  for (PosePlan::Board& b : plan.boards) {
    slot(b.anchor);
    slot(b.relative);
  }
  for (PosePlan::Vertex& v : plan.vertices) {
    slot(v.matrix);
    slot(v.bind);
  }
  for (std::uint32_t& w : plan.world) slot(w);
}

}  // namespace

std::optional<PosePlan> plan_pose(const bmd0::Model& model, const DecodedShapes& decoded) {
  Planner planner(model);
  if (!walk_commands(model, &decoded, planner)) return std::nullopt;
  planner.finish();
  return std::move(planner.plan);
}

bool PosePlan::matrices(const bmd0::Model& model, std::optional<std::span<const glm::mat4>> locals,
                        std::vector<glm::mat4>& out) const {
  if ((locals ? locals->size() : model.objects.size()) < nodes) return false;
  out.resize(slots());
  std::copy(fixed.begin(), fixed.end(), out.begin());
  glm::mat4* next = out.data() + fixed.size();
  for (const Step& s : steps) {
    switch (s.op) {
      case Op::Local: *next = locals ? (*locals)[s.a] : model.objects[s.a].local; break;
      case Op::Multiply: *next = out[s.a] * out[s.b]; break;
      case Op::Mix: {
        glm::mat4 mixed(0.0f);
        for (std::uint32_t k = s.a; k < s.a + s.b; ++k) {
          const Term& t = terms[k];
          mixed += (out[t.slot] * out[t.inverse_bind]) * t.weight;
        }
        *next = mixed;
        break;
      }
    }
    ++next;
  }
  return true;
}

glm::vec3 PosePlan::normal(std::size_t k, std::span<const glm::mat4> slots) const {
  const Normal& n = normals[k];
  return turn_normal(slots[n.matrix], n.direction);
}

void PosePlan::pose_into(PosedModel& out, std::span<const glm::mat4> slots) const {
  out.parents = parents;
  out.world.resize(world.size());
  for (std::size_t k = 0; k < world.size(); ++k)
    out.world[k] = world[k] == NONE ? std::nullopt : std::optional<glm::mat4>(slots[world[k]]);
  out.skinned = skinned;
  out.calls.resize(calls.size());
  for (std::size_t c = 0; c < calls.size(); ++c) {
    const Call& call = calls[c];
    DrawCall& d = out.calls[c];
    d.material = call.material;
    d.shape = call.shape;
    d.triangles.resize(call.count);
    for (std::size_t j = 0; j < call.count; ++j) {
      const Vertex& v = vertices[corners[call.first + j]];
      PosedVertex& o = d.triangles[j];
      o.position = place(slots[v.matrix], v.at);
      o.bind_position = place(slots[v.bind], v.at);
      o.normal = v.normal == NONE ? std::nullopt : std::optional<glm::vec3>(normal(v.normal, slots));
      o.uv = v.uv;
      o.color = v.color;
      if (v.board == NONE) {
        o.billboard.reset();
      } else {
        const Board& b = boards[v.board];
        o.billboard = VertexBillboard{slots[b.anchor], place(slots[b.relative], v.at), b.y_axis};
      }
      o.joints = v.joints;
    }
  }
}

}  // namespace lumo::formats::nitro::render
