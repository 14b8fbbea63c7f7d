/*
 * Computes the world transforms of map nodes by climbing their parent links, and keeps what scenes
 * change in map.cells, apart from the loaded nodes. move_node only records a move and raises a
 * flag; apply_node_moves must run afterwards to pose the affected parts again from their rest
 * vertices and upload them. Hiding works through separate sets for scenes and slides, day phase
 * and model tests, which node_hidden joins along the parent chain. Gimmicks keep their open state
 * in the map, and opening one also starts its animation.
 */
#include "runtime/map/map_nodes.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "runtime/gfx/device.hpp"
#include "runtime/map/map_animation.hpp"

namespace lumo::map {
namespace {

// A node and at most 32 parents.
constexpr std::size_t kMaxLevels = 32;

// A move replaces only the values it gives. The loaded basis is kept unless yaw or scale changes,
// so a move of position alone cannot disturb the rotation.
glm::mat4 local_transform(const MapNode& n, const NodeMove* move) {
  Vec3 translation = n.translation, angles = n.angles, scale = n.scale;
  glm::mat3 basis = n.basis;
  if (move != nullptr) {
    if (move->pos) translation = *move->pos;
    if (move->yaw) angles.y = *move->yaw;
    if (move->scale) scale = *move->scale;
    if (move->yaw || move->scale) basis = node_basis(angles, scale);
  }
  glm::mat4 m(basis);
  m[3] = glm::vec4(translation, 1.0F);
  return m;
}

// Whether the node or a parent (at most 32 levels) has a move.
bool moved(const MapData& map, std::int64_t node) {
  std::int64_t at = node;
  // The bound also ends a chain whose parents form a loop, which the test for a node being its own
  // parent does not catch.
  for (std::size_t level = 0; level <= kMaxLevels; ++level) {
    if (map.cells->moves.contains(at)) return true;
    const auto it = map.nodes.find(at);
    if (it == map.nodes.end() || it->second.parent < 0 || it->second.parent == at) return false;
    at = it->second.parent;
  }
  return false;
}

std::array<float, 3> arr(Vec3 v) { return {v.x, v.y, v.z}; }
Vec3 vec(const std::array<float, 3>& a) { return {a[0], a[1], a[2]}; }

// What takes a node's vertices from their rest pose to the moved pose. The defaults stand for a
// rest transform that has no inverse; apply_node_moves skips parts with such an entry.
struct Correction {
  glm::mat4 m{1.0F};
  glm::mat3 normal{1.0F};
  bool invertible = false;
};

bool finite(const glm::mat4& m) {
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      if (!std::isfinite(m[c][r])) return false;
    }
  }
  return true;
}

}  // namespace

glm::mat4 node_transform(const MapData& map, std::int64_t node, bool with_moves) {
  glm::mat4 world(1.0F);
  std::int64_t at = node;
  for (std::size_t level = 0; level <= kMaxLevels; ++level) {
    const auto it = map.nodes.find(at);
    if (it == map.nodes.end()) break;
    const NodeMove* move = nullptr;
    if (with_moves) {
      const auto m = map.cells->moves.find(at);
      if (m != map.cells->moves.end()) move = &m->second;
    }
    // Climbing from child to parent, each new transform multiplies on the left: node N under
    // parent P gives N first, then P * N.
    world = local_transform(it->second, move) * world;
    const std::int64_t parent = it->second.parent;
    if (parent < 0 || parent == at) break;
    at = parent;
  }
  return world;
}

bool node_hidden(const MapData& map, std::int64_t node) {
  const MapCells& cells = *map.cells;
  std::int64_t at = node;
  for (std::size_t level = 0; level <= kMaxLevels; ++level) {
    // The three sets have separate writers, so showing a node again in one does not undo a hide in
    // another.
    if (cells.hidden.contains(at) || cells.time_slot.contains(at) || cells.models_hidden.contains(at)) return true;
    // Bit 0x20 of the mask hides a node only while hide_flagged is set, whatever the day phase.
    if (map.hide_flagged) {
      const auto mask = map.time_masks.find(at);
      if (mask != map.time_masks.end() && (mask->second & 0x20U) != 0) return true;
    }
    const auto it = map.nodes.find(at);
    if (it == map.nodes.end() || it->second.parent < 0 || it->second.parent == at) return false;
    at = it->second.parent;
  }
  return false;
}

void set_time_slot(MapData& map, std::uint32_t phase) {
  std::set<std::int64_t> hidden;
  // Masking the phase keeps the shift within 32 bits. Phase 2 gives bit value 4, so a node with
  // mask 3 is hidden and one with mask 6 stays. Nodes without a mask never enter the set.
  const std::uint32_t bit = 1U << (phase & 31U);
  for (const auto& [node, mask] : map.time_masks) {
    if ((mask & bit) == 0) hidden.insert(node);
  }
  map.cells->time_slot = std::move(hidden);
}

void move_node(MapData& map, std::int64_t node, NodeChange change) {
  if (!map.nodes.contains(node)) return;
  // Indexing creates the entry, hence the check for an unknown node before it. Moves of different
  // kinds add up in one entry, while a second move of the same kind replaces the first.
  NodeMove& move = map.cells->moves[node];
  switch (change.kind) {
    case NodeChange::Kind::Position: move.pos = change.value; break;
    case NodeChange::Kind::Yaw: move.yaw = change.value.x; break;
    case NodeChange::Kind::Scale: move.scale = change.value; break;
  }
  map.cells->moves_changed = true;
}

void apply_node_moves(MapData& map, gfx::GpuDevice& gpu) {
  if (!map.cells->moves_changed) return;
  map.cells->moves_changed = false;
  const bool debug = std::getenv("LUMO_DEBUG_NODES") != nullptr;
  // Several parts can share a node, so its correction is computed once per call.
  std::map<std::int64_t, Correction> corrections;
  // Piece k and part k describe the same geometry, so both lists must keep the same order.
  const std::size_t count = std::min(map.pieces.size(), map.parts.size());
  for (std::size_t k = 0; k < count; ++k) {
    const MapPiece& piece = map.pieces[k];
    if (piece.rest.empty() || !moved(map, piece.node)) continue;
    auto found = corrections.find(piece.node);
    if (found == corrections.end()) {
      Correction c;
      const glm::mat4 rest = node_transform(map, piece.node, false);
      const glm::mat4 now = node_transform(map, piece.node, true);
      const float det = glm::determinant(rest);
      if (det != 0.0F && std::isfinite(det)) {
        // Rest vertices are already in world space: the inverse takes them back to the node's own
        // space and `now` poses them again. A node resting at x = 10 and moved to x = 12,
        // otherwise unchanged, shifts its vertices by 2.
        c.m = now * glm::inverse(rest);
        const glm::mat3 linear(c.m);
        const float ndet = glm::determinant(linear);
        c.invertible = finite(c.m) && ndet != 0.0F && std::isfinite(ndet);
        // Normals need the inverse transpose to stay perpendicular to their surface under an
        // uneven scale.
        if (c.invertible) c.normal = glm::transpose(glm::inverse(linear));
      }
      found = corrections.emplace(piece.node, c).first;
    }
    const Correction& c = found->second;
    // A rest transform that cannot be inverted would fill the part with NaN: leave it.
    if (!c.invertible) continue;
    if (debug) {
      Vec3 lo(INFINITY), hi(-INFINITY);
      for (const gfx::MeshVertex& v : piece.rest) {
        lo = glm::min(lo, vec(v.position));
        hi = glm::max(hi, vec(v.position));
      }
      const auto name = map.node_names.find(piece.node);
      std::fputs(
          fmt::format("nœud {} ({}) : pièce {}, {} sommets de ({}, {}, {}) à ({}, {}, {}), décalage ({}, {}, {})\n",
                      piece.node, name != map.node_names.end() ? name->second : "", k, piece.rest.size(), lo.x, lo.y,
                      lo.z, hi.x, hi.y, hi.z, c.m[3].x, c.m[3].y, c.m[3].z)
              .c_str(),
          stderr);
    }
    // Starting from the rest vertices each time keeps successive moves from piling up on one
    // another.
    std::vector<gfx::MeshVertex> out = piece.rest;
    const glm::mat3 linear(c.m);
    for (gfx::MeshVertex& v : out) {
      v.position = arr(Vec3(c.m * glm::vec4(vec(v.position), 1.0F)));
      // A vertex whose fourth pivot value is zero keeps its pivot untouched; otherwise the point
      // is moved and that value carried over.
      if (v.pivot[3] != 0.0F) {
        const Vec3 p(c.m * glm::vec4(v.pivot[0], v.pivot[1], v.pivot[2], 1.0F));
        v.pivot = {p.x, p.y, p.z, v.pivot[3]};
      }
      // The axis takes rotation and scale but no translation, and is not normalized, so its length
      // follows the node's scale.
      v.axis = arr(linear * vec(v.axis));
      const Vec3 n = c.normal * vec(v.normal);
      const float len = glm::length(n);
      v.normal = len > 0.0F && std::isfinite(len) ? arr(n / len) : std::array<float, 3>{};
    }
    gpu.update_mesh(map.parts[k].mesh, out);
  }
}

void set_slide(MapData& map, std::string_view name, bool at_end) {
  std::vector<std::int64_t> ids;
  for (const auto& [node, n] : map.node_names) {
    if (n == name) ids.push_back(node);
  }
  // A single match has no second position to slide to, so its visibility is left alone.
  if (ids.size() < 2) return;
  std::sort(ids.begin(), ids.end());
  // With nodes 4, 7 and 9 of one name, at_end shows 9 and hides 4 and 7; otherwise 4 is shown.
  const std::int64_t shown = at_end ? ids.back() : ids.front();
  for (const std::int64_t id : ids) {
    if (id == shown) {
      map.cells->hidden.erase(id);
    } else {
      map.cells->hidden.insert(id);
    }
  }
}

void hide_models(MapData& map, const std::function<bool(std::string_view)>& test) {
  std::set<std::int64_t> hidden;
  // An empty function hides nothing, which clears the set of an earlier call.
  if (test) {
    for (const auto& [node, name] : map.node_names) {
      if (test(name)) hidden.insert(node);
    }
  }
  map.cells->models_hidden = std::move(hidden);
}

std::optional<std::int32_t> gimmick_number(std::string_view name) {
  // The length test comes first: it makes indexes 3 and 6 readable and guarantees at least one
  // character after the "G". "abcdefG12" gives 12.
  if (name.size() < 8 || name[3] == 'A' || name[6] != 'G') return std::nullopt;
  std::int64_t n = 0;
  for (const char c : name.substr(7)) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
    // Checked after each digit, so a long run of digits cannot overflow n.
    if (n > 1'000'000) return std::nullopt;
  }
  return static_cast<std::int32_t>(n);
}

std::vector<std::pair<std::int32_t, Vec3>> gimmicks(const MapData& map) {
  std::vector<std::pair<std::int32_t, Vec3>> out;
  out.reserve(map.gimmick_nodes.size());
  for (const Gimmick& g : map.gimmick_nodes) out.emplace_back(g.number, g.center);
  return out;
}

void open_gimmick(MapData& map, std::int32_t number, double time) {
  for (Gimmick& g : map.gimmick_nodes) {
    // The loop goes on after a match, so every closed gimmick sharing the number opens.
    if (g.number != number || g.open) continue;
    g.open = true;
    // The gimmick already counts as open here, even when it has no animation to play.
    if (!g.animated || *g.animated >= map.animated.size()) continue;
    AnimatedModel& model = map.animated[*g.animated];
    if (!model.source) continue;
    const std::uint32_t total = total_frames(*model.source);
    model.mode = AnimationMode::Once;
    model.start = time;
    // The end is the index of the last frame, 29 for 30 frames; the zero case keeps the unsigned
    // subtraction from wrapping.
    model.end = total == 0 ? 0 : total - 1;
  }
}

bool gimmick_open(const MapData& map, std::int32_t number) {
  for (const Gimmick& g : map.gimmick_nodes)
    if (g.number == number && g.open) return true;
  return false;
}

}  // namespace lumo::map
