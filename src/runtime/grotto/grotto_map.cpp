#include "runtime/grotto/grotto_map.hpp"

#include <cmath>
#include <map>
#include <numbers>
#include <string_view>
#include <tuple>
#include <utility>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "core/checked.hpp"
#include "core/try.hpp"
#include "formats/col2.hpp"
#include "formats/nitro/render.hpp"
#include "runtime/assets.hpp"
#include "runtime/gfx/models.hpp"
#include "runtime/gfx/textures.hpp"
#include "runtime/grotto/floor_pieces.hpp"
#include "runtime/grotto/gen_state.hpp"
#include "runtime/map/map_load.hpp"

namespace lumo::grotto {
namespace {

using map::Tri;
using map::Vec3;

constexpr std::size_t kRings = 17;
constexpr float kRingStep = 0.25F;
constexpr float kSpotClimb = 0.6F;
constexpr float kSpotWall = 0.4F;
constexpr float kGroundProbe = 0.5F;  // ground is searched below this height
constexpr float kPush = 2.0F;         // spawn and chests stand this far from the cell's centre

// A mesh group of a piece in its own space.
struct PieceGroup {
  std::size_t model = 0;
  std::size_t material = 0;
  std::vector<gfx::MeshVertex> vertices;
};

struct Piece {
  std::vector<gfx::ModelAsset> models;
  std::vector<PieceGroup> groups;
  std::vector<Tri> ground;
  std::vector<Tri> walls;
};

Vec3 vec(const std::array<float, 3>& a) { return {a[0], a[1], a[2]}; }
std::array<float, 3> arr(Vec3 v) { return {v.x, v.y, v.z}; }

// Pieces that only dress a cell: the solid rock and the overlay of look 4.
bool without_collision(std::string_view code) { return code.ends_with("F01A") || code.ends_with("O01A"); }

// Ground where the normal points up steeply, walls where it is near level;
// the rest (ceilings) is dropped.
void sort_collision(const formats::Col2& col, Piece& piece) {
  for (const formats::Triangle& t : col.triangles) {
    Tri tri;
    for (std::size_t k = 0; k < 3; ++k) {
      tri[k] = Vec3(t.vertices[k].x, t.vertices[k].y, t.vertices[k].z) * col.scale;
    }
    if (t.normal.y > 0.5F) {
      piece.ground.push_back(tri);
    } else if (t.normal.y > -0.5F) {
      piece.walls.push_back(tri);
    }
  }
}

// Without a collision file: every triangle of the meshes, ground when it faces
// up steeply, else wall.
void derive_collision(Piece& piece) {
  for (const PieceGroup& g : piece.groups) {
    for (std::size_t k = 0; k + 2 < g.vertices.size(); k += 3) {
      const Tri tri{vec(g.vertices[k].position), vec(g.vertices[k + 1].position), vec(g.vertices[k + 2].position)};
      const Vec3 n = glm::cross(tri[1] - tri[0], tri[2] - tri[0]);
      const float len2 = glm::dot(n, n);
      if (!(len2 >= 1e-10F)) continue;
      (n.y / std::sqrt(len2) > 0.5F ? piece.ground : piece.walls).push_back(tri);
    }
  }
}

core::Result<Piece> load_piece(const Assets& assets, const std::string& folder, const gfx::TextureLibrary& library,
                               std::uint8_t look, const std::string& code) {
  Piece piece;
  const std::string model_path = fmt::format("{}/{}.nsbmd", folder, code);
  if (assets.exists(model_path)) {
    LUMO_TRY_ASSIGN(piece.models, gfx::load_models(assets, model_path, library));
  }
  for (std::size_t m = 0; m < piece.models.size(); ++m) {
    const gfx::ModelAsset& asset = piece.models[m];
    const auto posed = formats::nitro::render::pose(asset.model);
    if (!posed) return std::unexpected(core::Error::format("{} : {}", model_path, posed.error().message()));
    // Groups whose material lies beyond the model's lists are left out here.
    for (gfx::MeshGroup& g : gfx::mesh_groups(asset, posed->calls, glm::mat4(1.0F))) {
      piece.groups.push_back({m, g.material, std::move(g.vertices)});
    }
  }
  if (without_collision(code)) return piece;
  // The collision file carries an A where the model's name has the M after the look.
  const std::string collision = fmt::format("{}/Z0{}A{}.col2", folder, look, code.substr(code.size() - 4));
  std::optional<formats::Col2> col;
  if (const auto bytes = assets.read(collision)) {
    if (auto parsed = formats::col2::parse(*bytes)) col = std::move(*parsed);
  }
  if (col) {
    sort_collision(*col, piece);
  } else {
    derive_collision(piece);
  }
  return piece;
}

gfx::MeshVertex moved(gfx::MeshVertex v, const glm::mat4& m) {
  const glm::mat3 turn(m);
  v.position = arr(Vec3(m * glm::vec4(vec(v.position), 1.0F)));
  if (v.pivot[3] != 0.0F) {
    const Vec3 p(m * glm::vec4(v.pivot[0], v.pivot[1], v.pivot[2], 1.0F));
    v.pivot = {p.x, p.y, p.z, v.pivot[3]};
  }
  v.axis = arr(turn * vec(v.axis));
  const Vec3 n = turn * vec(v.normal);
  const float len = glm::length(n);
  v.normal = len > 0.0F && std::isfinite(len) ? arr(n / len) : std::array<float, 3>{};
  return v;
}

float ground_at(const map::Ground& ground, float x, float z) {
  return ground.height(x, z, kGroundProbe).value_or(0.0F);
}

// The push away from the cell's walls: +x away from a west wall, +z away from
// a north wall, normalised; zero when the walls balance.
glm::vec2 push_of(const FloorLayout& layout, Cell c) {
  const bool inside = c.x >= 0 && c.x < GRID_SIDE && c.z >= 0 && c.z < GRID_SIDE;
  const std::uint8_t mask = inside ? layout.mask(c.x, c.z) : std::uint8_t{0xFF};
  const auto bit = [&](std::uint8_t b) { return (mask & b) != 0 ? 1.0F : 0.0F; };
  const glm::vec2 d(bit(0x01) - bit(0x10), bit(0x40) - bit(0x04));
  const float len = glm::length(d);
  return len > 0.0F ? d / len : glm::vec2(0.0F);
}

glm::vec3 cell_centre(Cell c) {
  return {CELL_WIDTH * static_cast<float>(c.x), 0.0F, CELL_WIDTH * static_cast<float>(c.z)};
}

}  // namespace

std::int32_t chest_rank(std::size_t i, int r) {
  const std::int32_t low = CHEST_RANK_LOW[i];
  const std::int32_t high = CHEST_RANK_HIGH[i];
  // In double: r − 1 is −1 for r = 0, which truncates back to the low end.
  const double step = static_cast<double>(high - low + 1) * (static_cast<double>(r) - 1.0) / 32767.0;
  return low + core::saturating_cast<std::int32_t>(step);
}

std::vector<std::int32_t> chest_ranks(std::uint16_t seed, std::uint8_t floor, std::uint8_t rank, std::size_t chests) {
  std::vector<std::int32_t> out(chests, 0);
  const int i = (floor - 1) / 4 + rank - 1;
  if (i < 0 || i > 11) return out;
  GenState gen{static_cast<std::uint32_t>(seed) + floor, 0};
  for (auto& r : out) r = chest_rank(static_cast<std::size_t>(i), gen.draw());
  return out;
}

map::GrottoPaths floor_paths(const FloorLayout& layout, std::uint32_t key, std::string_view code) {
  return map::grotto_paths(roaming_cells(layout.cells), key, code);
}

map::CameraSettings grotto_camera(const Assets& assets, std::uint8_t look) {
  return map::camera_of_kind(map::maplist_value(assets, fmt::format("Z0{}M01", look), 10));
}

glm::mat4 placement_matrix(glm::vec3 pos, float yaw) {
  const float c = std::cos(yaw);
  const float s = std::sin(yaw);
  glm::mat4 m(1.0F);
  // Columns: x' = x·c + z·s + px, z' = −x·s + z·c + pz.
  m[0] = glm::vec4(c, 0.0F, -s, 0.0F);
  m[2] = glm::vec4(s, 0.0F, c, 0.0F);
  m[3] = glm::vec4(pos, 1.0F);
  return m;
}

map::Tri transform_triangle(const map::Tri& t, const glm::mat4& m) {
  map::Tri out;
  for (std::size_t k = 0; k < 3; ++k) out[k] = Vec3(m * glm::vec4(t[k], 1.0F));
  return out;
}

glm::vec3 free_spot(const map::Ground& ground, const map::Walls& walls, float x, float z, float t) {
  for (std::size_t i = 0; i < kRings; ++i) {
    const std::size_t points = std::max<std::size_t>(8 * i, 1);
    const float radius = kRingStep * static_cast<float>(i);
    for (std::size_t k = 0; k < points; ++k) {
      const float a = static_cast<float>(k) / static_cast<float>(points) * 2.0F * std::numbers::pi_v<float>;
      const float px = x + std::sin(a) * radius;
      const float pz = z + std::cos(a) * radius;
      const auto h = ground.height(px, pz, t + kGroundProbe);
      if (!h || !(std::fabs(*h - t) < kSpotClimb)) continue;
      if (walls.touches(Vec3(px, *h + kSpotClimb, pz), kSpotWall)) continue;
      return {px, *h, pz};
    }
  }
  return {x, t, z};
}

core::Result<GrottoMap> build_grotto_floor(const Assets& assets, const GrottoInfo& grotto, std::uint8_t floor) {
  // 1. Only the generated floors: 1 to floors − 1.
  if (static_cast<std::uint8_t>(floor - 1) >= grotto.floors) {
    return std::unexpected(core::Error::format("grotte : pas d'étage {} (1 à {})", floor, grotto.floors));
  }
  if (floor == grotto.floors) {
    return std::unexpected(
        core::Error::format("grotte : l'étage du boss ({}, Z0{}M99) n'est pas encore construit", floor, grotto.look));
  }
  // 2. The layout and its pieces.
  GrottoMap out;
  out.layout = generate_floor(grotto.seed, floor);
  const std::vector<PiecePlacement> placements = floor_pieces(grotto.look, out.layout);
  // 3. The piece set.
  const std::string models_dir = fmt::format("data/map/Z0{}M01.amdj", grotto.look);
  const std::string lights_dir = fmt::format("data/map/Z0{}M01.ambl", grotto.look);
  if (!assets.is_dir(models_dir)) return std::unexpected(core::Error::format("grotte : {} absent", models_dir));
  // 4. Textures a piece lacks are looked up in every model and texture file of both folders.
  const std::vector<std::string> dirs{models_dir, lights_dir};
  const gfx::TextureLibrary library = gfx::TextureLibrary::from_dirs(assets, dirs);

  // 5. Each distinct piece is read once; its groups join the batch of (code, model, material).
  std::map<std::string, Piece> pieces;
  std::map<std::tuple<std::string, std::size_t, std::size_t>, std::vector<gfx::MeshVertex>> batches;
  std::vector<Tri> ground;
  std::vector<Tri> walls;
  for (const PiecePlacement& p : placements) {
    auto it = pieces.find(p.code);
    if (it == pieces.end()) {
      LUMO_TRY_ASSIGN(Piece piece, load_piece(assets, models_dir, library, grotto.look, p.code));
      it = pieces.emplace(p.code, std::move(piece)).first;
    }
    const Piece& piece = it->second;
    const glm::mat4 m = placement_matrix(p.pos, p.yaw);
    for (const PieceGroup& g : piece.groups) {
      auto& batch = batches[{p.code, g.model, g.material}];
      batch.reserve(batch.size() + g.vertices.size());
      for (const gfx::MeshVertex& v : g.vertices) batch.push_back(moved(v, m));
    }
    for (const Tri& t : piece.ground) ground.push_back(transform_triangle(t, m));
    for (const Tri& t : piece.walls) walls.push_back(transform_triangle(t, m));
  }

  // 6. One drawable piece per batch, in key order.
  for (auto& [key, vertices] : batches) {
    const auto& [code, model_index, material_index] = key;
    const gfx::ModelAsset& asset = pieces.at(code).models.at(model_index);
    const auto& material = asset.model.materials.at(material_index);
    const auto& image = asset.images.at(material_index);
    map::MapPiece piece;
    piece.node = -1;
    piece.material = material.name;
    piece.rest = std::move(vertices);
    piece.image = image;
    piece.teximage_param = material.teximage_param;
    // A floor's textures are not fogged: the fog bit of the material is left out.
    piece.polygon_attr = material.polygon_attr & ~0x8000U;
    piece.blend = gfx::needs_blend(material, image);
    out.map.pieces.push_back(std::move(piece));
  }

  // 7. The grids. The cell is a valid number, so creating them cannot fail.
  LUMO_TRY_ASSIGN(out.map.ground, map::Ground::create(ground, GROTTO_GRID_CELL));
  LUMO_TRY_ASSIGN(out.map.walls, map::Walls::create(std::move(walls), GROTTO_GRID_CELL));
  LUMO_TRY_ASSIGN(out.map.water, map::Ground::create({}, GROTTO_GRID_CELL));

  // 8. The spawn: pushed off the arrival cell's centre along the facing and away from its walls.
  const FloorLayout& layout = out.layout;
  out.spawn_yaw = static_cast<float>(layout.start_yaw) / 4096.0F;
  {
    const glm::vec3 c = cell_centre(layout.start);
    const float t = ground_at(out.map.ground, c.x, c.z);
    const glm::vec2 d = push_of(layout, layout.start);
    const float x = c.x + kPush * (std::sin(out.spawn_yaw) + d.x);
    const float z = c.z + kPush * (std::cos(out.spawn_yaw) + d.y);
    out.spawn = free_spot(out.map.ground, out.map.walls, x, z, t);
  }
  // 9. The stairs.
  {
    const glm::vec3 c = cell_centre(layout.stairs);
    out.stairs = {c.x, ground_at(out.map.ground, c.x, c.z), c.z};
  }
  // 10–11. The chests: their ranks, then where each stands.
  const std::vector<std::int32_t> ranks = chest_ranks(grotto.seed, floor, grotto.rank, layout.chests.size());
  for (std::size_t k = 0; k < layout.chests.size(); ++k) {
    const Cell cell = layout.chests[k];
    const glm::vec3 c = cell_centre(cell);
    const float t = ground_at(out.map.ground, c.x, c.z);
    const glm::vec2 d = push_of(layout, cell);
    out.chests.push_back(
        {cell, free_spot(out.map.ground, out.map.walls, c.x + kPush * d.x, c.z + kPush * d.y, t), ranks[k]});
  }
  // 12–13. The camera and the rest of the map.
  out.map.camera = grotto_camera(assets, grotto.look);
  out.map.code = fmt::format("Z0{}M01", grotto.look);
  out.map.spawn = std::pair{out.spawn, out.spawn_yaw};
  return out;
}

core::Result<GrottoMap> build_grotto_map(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures,
                                         map::MapTextures& cache, const GrottoInfo& grotto, std::uint8_t floor) {
  LUMO_TRY_ASSIGN(GrottoMap out, build_grotto_floor(assets, grotto, floor));
  map::upload(out.map, gpu, textures, cache);
  return out;
}

}  // namespace lumo::grotto
