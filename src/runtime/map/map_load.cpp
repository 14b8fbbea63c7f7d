/*
 * Builds a playable map from its asset folders and moves it to and from the GPU. build_map does
 * the CPU half: it reads the scene graphs into nodes, loads each node's model into pieces, gathers
 * doors, gimmicks, collision, zone data and camera, then sorts ground, water and wall triangles
 * into cell grids. load_map runs build_map and then upload, which makes one GpuPart per MapPiece
 * in the same order, so piece indices kept by doors and animated models also index parts.
 * MapTextures shares equal textures between pieces by counting uses, and release_map gives back
 * what upload took.
 */
#include "runtime/map/map_load.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <type_traits>

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include "core/try.hpp"
#include "formats/cfgbin.hpp"
#include "formats/col2.hpp"
#include "formats/nitro/bca0.hpp"
#include "formats/nitro/bma0.hpp"
#include "formats/nitro/bmd0.hpp"
#include "formats/nitro/bta0.hpp"
#include "formats/nitro/btp0.hpp"
#include "formats/nitro/render.hpp"
#include "runtime/gfx/device.hpp"
#include "runtime/gfx/models.hpp"
#include "runtime/gfx/textures.hpp"
#include "runtime/map/cfg_value.hpp"
#include "runtime/map/map_nodes.hpp"
#include "runtime/map/zone_file.hpp"

namespace lumo::map {
namespace {

// A variable set to an empty string still counts as set here, whereas env_or gives the same empty
// view for unset and empty.
bool env_set(const char* name) { return std::getenv(name) != nullptr; }

// The view points into the environment's own storage, so a caller that needs the text for longer
// copies it, as build_map does with LUMO_SKIP.
std::string_view env_or(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? std::string_view(v) : std::string_view();
}

// A finite float in the C locale, whatever LC_NUMERIC says.
std::optional<float> parse_float(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  float v = 0;
  // from_chars ignores the locale but stops at the first character it can't use, so the end
  // pointer must reach the end of the text: "1.5x" is refused. It also accepts "inf" and "nan",
  // which is why the finite check follows. Empty text fails with an error code.
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc{} || ptr != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// LUMO_CAMERA: "distance,height,fov" with finite numbers and fov in (0, 180).
std::optional<CameraSettings> camera_from_env() {
  const std::string_view text = env_or("LUMO_CAMERA");
  if (text.empty()) return std::nullopt;
  std::vector<float> values;
  std::size_t start = 0;
  // The bound is <= so that the item after the last comma is read too. For "8,4,40" the items
  // start at 0, 2 and 4, and the last sets start to 7, past the size of 6. A trailing comma leaves
  // an empty item, which fails to parse and rejects the whole setting.
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const auto v = parse_float(text.substr(start, comma - start));
    if (!v) return std::nullopt;
    values.push_back(*v);
    start = comma + 1;
  }
  if (values.size() != 3 || !(values[2] > 0.0F && values[2] < 180.0F)) return std::nullopt;
  return CameraSettings{values[0], values[1], values[2]};
}

// LUMO_COL_SCALE: a finite scale above 0, else 1.
float collision_scale() {
  // Unset, malformed, zero and negative values all end at 1, so the result can be multiplied in
  // without a check.
  const auto v = parse_float(env_or("LUMO_COL_SCALE"));
  return v && *v > 0.0F ? *v : 1.0F;
}

std::optional<formats::CfgBin> table_at(const Assets& assets, const std::string& path) { return assets.table(path); }

// Unlike table_at, this keeps the reason for a failure: a read error and a parse error both come
// back with the caller's context attached, for tables the map can't do without.
core::Result<formats::CfgBin> required_table(const Assets& assets, const std::string& path,
                                             const std::string& context) {
  auto bytes = assets.read(path);
  if (!bytes) return std::unexpected(std::move(bytes).error().context(context));
  auto t = formats::CfgBin::parse(*bytes);
  if (!t) return std::unexpected(core::Error(t.error().message()).context(context));
  return std::move(*t);
}

// Renders an entry as a bracketed list for the LUMO_DEBUG_NODES trace, with text in quotes so that
// the string "1" can be told from the number 1.
std::string values_text(const formats::Entry& e) {
  std::string out = "[";
  for (std::size_t k = 0; k < e.values.size(); ++k) {
    if (k > 0) out += ", ";
    if (const auto t = cfg::as_text(&e.values[k])) {
      out += fmt::format("\"{}\"", *t);
    } else if (cfg::is_int(&e.values[k])) {
      out += fmt::format("{}", cfg::as_i32(&e.values[k]));
    } else {
      out += fmt::format("{}", cfg::as_f32(&e.values[k]));
    }
  }
  return out + "]";
}

// The fourth component is 1 so that the matrix's translation moves the corners as well as its
// rotation and scale.
Tri carry(const glm::mat4& m, const Tri& t) {
  Tri out{};
  for (std::size_t k = 0; k < 3; ++k) out[k] = Vec3(m * glm::vec4(t[k], 1.0F));
  return out;
}

// The node number's hexadecimal value from index 7 of its name; -1 when
// the characters there are not hexadecimal.
std::int64_t door_value(std::string_view name) {
  // A name of exactly 8 characters leaves one digit. "1F" from index 7 on gives 31 and "-A" gives
  // -10, the sign being taken off before the hexadecimal digits are read.
  if (name.size() <= 7) return -1;
  std::string_view digits = name.substr(7);
  bool negative = false;
  if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  std::int64_t v = 0;
  const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, 16);
  if (digits.empty() || ec != std::errc{} || ptr != digits.data() + digits.size()) return -1;
  return negative ? -v : v;
}

// These two tests pick out the halves of a door, which differ at index 3. build_map gets from a
// model to its collision by keeping the first 8 characters and writing 'A' at index 3.
// skipped_node drops names with that 'A', so a collision node is not loaded as a model.
bool is_door_collision(std::string_view name) { return name.size() == 8 && name[3] == 'A' && name[6] == 'D'; }
bool is_door_model(std::string_view name) { return name.size() >= 7 && name[3] != 'A' && name[6] == 'D'; }

}  // namespace

namespace {

// The first animation of the stem's file of that kind, when it reads.
template <typename Parse>
auto first_animation(const Assets& assets, const std::string& path, Parse parse)
    -> std::optional<typename std::decay_t<decltype(*parse(std::span<const std::uint8_t>{}))>::value_type> {
  const auto file = assets.read(path);
  if (!file) return std::nullopt;
  auto parsed = parse(*file);
  if (!parsed || parsed->empty()) return std::nullopt;
  return std::move(parsed->front());
}

}  // namespace

// Loads one node's model with its optional animations, all found by the same stem. Only a missing
// or unusable model file, or one that yields no mesh group, gives nullopt; an animation file that
// is absent or doesn't parse just leaves its slot empty.
std::optional<NodeModel> NitroModels::node_model(const Assets& assets, const std::string& folder,
                                                 const std::string& name, const glm::mat4& world) {
  namespace nitro = formats::nitro;
  const std::string stem = fmt::format("{}/{}", folder, name);
  const auto bytes = assets.read(stem + ".nsbmd");
  if (!bytes) return std::nullopt;
  const gfx::TextureLibrary library;
  auto models = gfx::models_from_bytes(*bytes, library);
  if (!models || models->empty()) return std::nullopt;
  auto anim = std::make_shared<ModelAnimations>();
  anim->joints = first_animation(assets, stem + ".nsbca", [](auto b) { return nitro::bca0::parse(b); });
  anim->materials = first_animation(assets, stem + ".nsbma", [](auto b) { return nitro::bma0::parse(b); });
  anim->texcoords = first_animation(assets, stem + ".nsbta", [](auto b) { return nitro::bta0::parse(b); });
  anim->patterns = first_animation(assets, stem + ".nsbtp", [](auto b) { return nitro::btp0::parse(b); });
  // Names of the materials a material animation touches. Their groups are flagged so that
  // needs_blending treats them as blended even when their rest state is opaque.
  std::set<std::string> animated;
  if (anim->materials) {
    for (const auto& track : anim->materials->materials) animated.insert(track.material);
  }
  NodeModel out;
  for (std::size_t m = 0; m < models->size(); ++m) {
    const gfx::ModelAsset& asset = (*models)[m];
    std::optional<std::vector<glm::mat4>> locals;
    // With a joint animation the rest vertices come from its frame 0, otherwise, or when no
    // matrices can be had, from the model's own pose.
    if (anim->joints) locals = anim->joints->locals_at(asset.model.objects, 0);
    const auto posed = locals ? nitro::render::pose(asset.model, std::span<const glm::mat4>(*locals))
                              : nitro::render::pose(asset.model);
    // A model that can't be posed is passed over and the file's other models still count.
    if (!posed) continue;
    for (gfx::MeshGroup& group : gfx::mesh_groups(asset, posed->calls, world)) {
      const auto& material = asset.model.materials[group.material];
      MeshGroup g;
      g.material = material.name;
      g.vertices = std::move(group.vertices);
      // Copied rather than moved, because the first asset is kept whole for the animations further
      // down.
      g.image = asset.images[group.material];
      g.teximage_param = material.teximage_param;
      g.polygon_attr = material.polygon_attr;
      g.animated = animated.contains(material.name);
      out.groups.push_back(std::move(g));
    }
    // The first model's groups lead the list, so this count marks where the animated range ends.
    // build_map turns it into part_count.
    if (m == 0) anim->groups = out.groups.size();
  }
  if (out.groups.empty()) return std::nullopt;
  // The animations drive the file's first model.
  if ((anim->joints || anim->materials || anim->texcoords || anim->patterns) && anim->groups > 0) {
    // Every usable texture and palette pair the keys name is decoded now, while the file's bytes
    // are at hand; upload later turns these images into textures.
    if (anim->patterns) {
      const auto& p = *anim->patterns;
      const auto& model = models->front().model;
      for (const auto& track : p.materials) {
        const auto material = std::find_if(model.materials.begin(), model.materials.end(),
                                           [&](const auto& mat) { return mat.name == track.material; });
        if (material == model.materials.end()) continue;
        for (const auto& key : track.keys) {
          // Keys naming a texture or palette the animation lacks are left out.
          if (key.texture >= p.textures.size()) continue;
          const std::string& texture = p.textures[key.texture];
          // A palette index out of range leaves the name empty, and the texture is then decoded
          // without naming a palette. The empty name still forms part of the pair.
          const std::string palette = key.palette < p.palettes.size() ? p.palettes[key.palette] : std::string();
          const auto pair = std::make_pair(texture, palette);
          // Several keys or tracks may name the same pair; the first one that decodes serves them
          // all.
          if (anim->pattern_images.contains(pair)) continue;
          std::optional<std::string_view> pal;
          if (!palette.empty()) pal = palette;
          if (auto image = library.decode_as(*bytes, *material, texture, pal)) {
            anim->pattern_images.emplace(pair, std::move(*image));
          }
        }
      }
    }
    // This move has to come after the pattern loop, which still refers to materials inside the
    // first model.
    anim->asset = std::move(models->front());
    anim->world = world;
    out.animations = std::move(anim);
  }
  return out;
}

// Finds where a map lives: either one folder named after the code, or up to two with the suffixes
// "a" and "b". The two lists run in parallel, folders[k] holding files named after bases[k].
// Nullopt means that no such folder exists.
std::optional<MapFolders> map_folders(const Assets& assets, std::string_view code) {
  std::string base = map_base_name(code);
  const std::string main = fmt::format("data/map/{}.amdj", code);
  // When the expected scene graph isn't in the main folder, the first .bmdj file listed there
  // lends its name instead: ".../foo.bmdj" gives the base "foo". If none is found the base from
  // map_base_name stands, and it also serves the split folders.
  if (!assets.exists(fmt::format("{}/{}.bmdj", main, base))) {
    for (const std::string& file : assets.files_in(main)) {
      // With no slash in the path, rfind gives npos and adding 1 wraps to 0, so the whole string
      // is the name.
      const std::string_view name = std::string_view(file).substr(file.rfind('/') + 1);
      if (name.size() > 5 && name.ends_with(".bmdj")) {
        base = std::string(name.substr(0, name.size() - 5));
        break;
      }
    }
  }
  if (assets.is_dir(main)) return MapFolders{{main}, {base}};
  MapFolders out;
  for (const char* suffix : {"a", "b"}) {
    const std::string folder = fmt::format("data/map/{}{}.amdj", code, suffix);
    if (!assets.is_dir(folder)) continue;
    out.folders.push_back(folder);
    out.bases.push_back(base + suffix);
  }
  if (out.folders.empty()) return std::nullopt;
  return out;
}

// Looks up value n of the first map list entry whose value 4 is the map's code. Nullopt covers a
// list that can't be read, an unlisted code, a missing value and a text value; a float is
// converted with saturation.
std::optional<std::int64_t> maplist_value(const Assets& assets, std::string_view code, std::size_t n) {
  // Parsed once per store: keyed by the store's root and mode.
  static std::mutex mutex;
  static std::map<std::string, std::optional<formats::CfgBin>> lists;
  const std::string key = fmt::format("{}|{}", assets.root().string(), assets.packed());
  // Held for the whole lookup, since the entries are read in place from the shared table.
  std::lock_guard lock(mutex);
  auto it = lists.find(key);
  // A failed read is stored as an empty optional too, so it is not tried again for that store.
  if (it == lists.end()) it = lists.emplace(key, table_at(assets, "data/map/maplist9.bin")).first;
  if (!it->second) return std::nullopt;
  for (const formats::Entry& e : it->second->entries) {
    if (cfg::as_text(cfg::at(e, 4)) != std::string(code)) continue;
    const auto* v = cfg::at(e, n);
    if (v == nullptr || cfg::as_text(v)) return std::nullopt;
    return cfg::is_int(v) ? std::int64_t{cfg::as_i32(v)} : std::int64_t{cfg::sat_i32(cfg::as_f32(v))};
  }
  return std::nullopt;
}

// Tells whether build_map leaves a node's model out, on any of three grounds: an 'A' at index 3, a
// variant ending when drop_variants is set, or a suffix from the comma-separated list.
bool skipped_node(std::string_view name, bool drop_variants, std::string_view skip_suffixes) {
  if (name.size() > 3 && name[3] == 'A') return true;
  if (drop_variants) {
    // Only the last 'E' counts, and it must end the name or be followed by a single digit: "b02E"
    // and "b02E1" are dropped, "b02E12" and "b02EX" stay.
    const std::size_t e = name.rfind('E');
    if (e != std::string_view::npos) {
      const std::string_view rest = name.substr(e + 1);
      if (rest.empty() || (rest.size() == 1 && rest[0] >= '0' && rest[0] <= '9')) return true;
    }
  }
  std::size_t start = 0;
  while (start <= skip_suffixes.size()) {
    const std::size_t comma = std::min(skip_suffixes.find(',', start), skip_suffixes.size());
    const std::string_view suffix = skip_suffixes.substr(start, comma - start);
    // An empty item would match every name.
    if (!suffix.empty() && name.ends_with(suffix)) return true;
    start = comma + 1;
  }
  return false;
}

// Decides whether a drawn triangle can be stood on. The limit of 0.5 on the unit normal's y is a
// slope of 60 degrees from level. The winding gives the normal its sign, so the drawn side
// matters: a front-faced triangle must point up, a back-faced one down, and one drawn from both
// sides may do either.
bool floor_triangle(const Tri& t, gfx::Faces faces) {
  const Vec3 n = glm::cross(t[1] - t[0], t[2] - t[0]);
  const float len = glm::length(n);
  // Written as !(len > 0) so that a NaN length is refused along with zero, before the division.
  if (!(len > 0.0F) || !std::isfinite(len)) return false;  // no area: no normal
  const float y = n.y / len;
  if (faces.value == gfx::Faces::kFront) return y > 0.5F;
  if (faces.value == gfx::Faces::kBack) return y < -0.5F;
  return std::fabs(y) > 0.5F;
}

// Blending is needed when the polygon's own alpha, the five bits from bit 16, is below its maximum
// of 31, when the material is animated, or when a texel is partly transparent. Texels of alpha 0
// or 255 alone don't ask for it.
bool needs_blending(const MeshGroup& group) {
  if (((group.polygon_attr >> 16) & 31U) < 31) return true;
  if (group.animated) return true;
  if (group.image) {
    for (std::size_t k = 3; k < group.image->rgba.size(); k += 4) {
      const std::uint8_t a = group.image->rgba[k];
      if (a > 0 && a < 255) return true;
    }
  }
  return false;
}

// The centre of the bounding box of the rest vertices of the pieces from
// `first` on (a node's pieces); the origin when they have none.
Vec3 rest_center(const std::vector<MapPiece>& pieces, std::size_t first) {
  // The bounds start inside out, so lo.x stays above hi.x when no vertex was seen, and that is the
  // test for the origin below. Corners (0,0,0) and (4,2,6) give (2,1,3).
  Vec3 lo{1e30F}, hi{-1e30F};
  for (std::size_t k = first; k < pieces.size(); ++k) {
    for (const auto& v : pieces[k].rest) {
      const Vec3 q{v.position[0], v.position[1], v.position[2]};
      lo = glm::min(lo, q);
      hi = glm::max(hi, q);
    }
  }
  return lo.x <= hi.x ? (lo + hi) * 0.5F : Vec3{0.0F};
}

namespace {

// LUMO_DEBUG_COL: the map's collision drawn over it, see-through: walls
// red, floors green. A piece of no node, drawn blended from both sides.
MapPiece collision_piece(const formats::Col2& col) {
  MapPiece p;
  p.node = -1;
  p.blend = true;
  p.faces = gfx::Faces{gfx::Faces::kBoth};
  for (const auto& t : col.triangles) {
    // The normal is divided by its length, so the 0.5 limit holds for normals that aren't unit
    // length. It is the same test that keeps floors out of the wall list in build_map.
    const float len = std::hypot(t.normal.x, t.normal.y, t.normal.z);
    const bool floor = len > 0.0F && t.normal.y / len > 0.5F;
    const std::array<float, 4> colour =
        floor ? std::array{0.2F, 1.0F, 0.2F, 0.35F} : std::array{1.0F, 0.2F, 0.2F, 0.35F};
    for (const auto& v : t.vertices)
      p.rest.push_back(gfx::MeshVertex::make({v.x * col.scale, v.y * col.scale, v.z * col.scale}, {}, {}, colour));
  }
  return p;
}

}  // namespace

// Does all the work that needs no GPU. It fails when no map folder exists, a scene graph or a zone
// file that is present can't be read, there is no ground triangle, or a grid can't be made. Node
// models and collision files that don't load are left out instead. The order matters: scene graphs
// fill the nodes and names, door walls are gathered before the models that look them up, and the
// grids come last because they consume the triangle lists.
core::Result<MapData> build_map(const Assets& assets, std::string_view code, float cell, ModelSource& models) {
  const auto found = map_folders(assets, code);
  if (!found) return std::unexpected(core::Error::format("{} : aucune archive de carte", code));
  const bool debug_nodes = env_set("LUMO_DEBUG_NODES");

  MapData map;
  map.code = std::string(code);
  std::vector<std::int64_t> order;  // nodes in file order

  // Scene graphs.
  for (std::size_t k = 0; k < found->folders.size(); ++k) {
    const std::string& base = found->bases[k];
    LUMO_TRY_ASSIGN(const formats::CfgBin graph,
                    required_table(assets, fmt::format("{}/{}.bmdj", found->folders[k], base), base + ".bmdj"));
    for (const formats::Entry& e : graph.entries) {
      if (debug_nodes) fmt::print(stderr, "{} {}\n", e.id, values_text(e));
      const auto num = [&](std::size_t i) { return cfg::as_finite(cfg::at(e, i)); };
      // Integers are taken directly, because a detour through float would lose digits above 2^24;
      // other values are saturated to 32 bits.
      const auto whole = [&](std::size_t i) -> std::int64_t {
        const auto* v = cfg::at(e, i);
        return cfg::is_int(v) ? std::int64_t{cfg::as_i32(v)} : std::int64_t{cfg::sat_i32(num(i))};
      };
      if (e.id == 108 && e.values.size() >= 2) {
        // offset_node takes the folder's index k along with the number, which keeps nodes of split
        // maps apart. Numbers, parents and links must all pass through it or they would not match.
        map.node_names[offset_node(whole(0), k)] = cfg::as_text(cfg::at(e, 1)).value_or("");
      } else if (e.id == 111 && e.values.size() >= 6) {
        MapNode n;
        n.number = offset_node(whole(0), k);
        n.parent = offset_node(whole(1), k);
        n.translation = {num(2), num(3), num(4)};
        n.link = offset_node(whole(5), k);
        // Shorter entries carry no scale or angles, so the node keeps MapNode's defaults and no
        // basis is computed.
        if (e.values.size() >= 13) {
          n.scale = {num(7), num(8), num(9)};
          n.angles = {num(10), num(11), num(12)};
          n.basis = node_basis(n.angles, n.scale);
        }
        map.time_masks[n.number] = e.values.size() >= 14 ? cfg::sat_u32(cfg::as_f32(cfg::at(e, 13))) : 63U;
        // A repeated number keeps its first place in the order while the later entry replaces its
        // data, so each node is visited once in the loops below.
        if (!map.nodes.contains(n.number)) order.push_back(n.number);
        map.nodes[n.number] = n;
      }
    }
  }

  // A map without a usable value here compares unequal to 1 and keeps its variants.
  const bool drop_variants = maplist_value(assets, code, 17) == 1;
  const std::string skip(env_or("LUMO_SKIP"));
  const auto folder_of = [&](std::int64_t node) {
    // Undoes the file offset: the quotient is the folder's index. Negative numbers fall to the
    // first folder and quotients past the end to the last.
    const auto k = static_cast<std::size_t>(std::max<std::int64_t>(0, node) / NODE_FILE_OFFSET);
    return found->folders[std::min(k, found->folders.size() - 1)];
  };
  const auto name_of = [&](std::int64_t node) {
    const auto it = map.node_names.find(node);
    return it == map.node_names.end() ? std::string() : it->second;
  };

  // Door collision: the wall triangles of each door collision node, in world space.
  std::map<std::string, std::vector<Tri>> door_walls;
  for (const std::int64_t node : order) {
    const std::string name = name_of(node);
    if (!is_door_collision(name)) continue;
    const auto bytes = assets.read(fmt::format("{}/{}.col2", folder_of(node), name));
    if (!bytes) continue;
    const auto col = formats::col2::parse(*bytes);
    if (!col) continue;
    const glm::mat4 world = node_transform(map, node, false);
    // Nodes that share a name add to one list, which is found again by that name when the door's
    // model is loaded.
    auto& walls = door_walls[name];
    for (const auto& t : col->triangles) {
      // The test uses the file's own normal, before the node's transform, and leaves floors out.
      if (t.normal.y > 0.5F) continue;
      Tri raw{};
      for (std::size_t v = 0; v < 3; ++v) {
        raw[v] = Vec3{t.vertices[v].x, t.vertices[v].y, t.vertices[v].z} * col->scale;
      }
      walls.push_back(carry(world, raw));
    }
  }

  // Node models.
  std::vector<Tri> ground, water;
  for (const std::int64_t node : order) {
    const std::string name = name_of(node);
    if (skipped_node(name, drop_variants, skip)) continue;
    const std::string folder = folder_of(node);
    if (!assets.exists(fmt::format("{}/{}.nsbmd", folder, name))) continue;
    const glm::mat4 world = node_transform(map, node, false);
    if (debug_nodes) {
      fmt::print(stderr, "nœud {} {} : [{}, {}, {}]\n", name, node, world[3].x, world[3].y, world[3].z);
    }
    auto loaded = models.node_model(assets, folder, name, world);
    if (!loaded) continue;
    std::vector<MeshGroup>* groups = &loaded->groups;
    // A negative determinant means the transform mirrors the model, which reverses the winding of
    // its triangles. The faces must take this into account, for drawing and for floor_triangle
    // alike.
    const bool mirrored = glm::determinant(glm::mat3(world)) < 0.0F;
    const bool sky = name.find("sky") != std::string::npos;
    // A map that draws a sky is under the open sky: the night tint applies to it.
    if (sky) map.outdoor = true;
    const bool wet = name.find("wtr") != std::string::npos;
    // Every range recorded for this node starts here. Pieces are only appended, so such indices
    // stay valid to the end.
    const std::size_t first_piece = map.pieces.size();
    for (MeshGroup& g : *groups) {
      MapPiece p;
      p.node = node;
      p.faces = gfx::Faces::of_polygon_attr(g.polygon_attr, mirrored);
      // Sky triangles never become ground or water. Other nodes feed one of the two lists, "wtr"
      // in the name choosing water; corners that don't fill a triangle are ignored.
      if (!sky) {
        for (std::size_t v = 0; v + 2 < g.vertices.size(); v += 3) {
          const auto at = [&](std::size_t i) {
            const auto& q = g.vertices[v + i].position;
            return Vec3{q[0], q[1], q[2]};
          };
          const Tri t{at(0), at(1), at(2)};
          if (floor_triangle(t, p.faces)) (wet ? water : ground).push_back(t);
        }
      }
      // Must run before the image is moved out of the group, since it reads the texels. The floor
      // test above needs the vertices in the same way.
      p.blend = needs_blending(g);
      p.material = std::move(g.material);
      p.rest = std::move(g.vertices);
      p.image = std::move(g.image);
      p.teximage_param = g.teximage_param;
      p.polygon_attr = g.polygon_attr;
      map.pieces.push_back(std::move(p));
    }
    const auto gimmick = gimmick_number(name);
    std::optional<std::size_t> animated;
    if (loaded->animations) {
      AnimatedModel model;
      model.first_part = first_piece;
      // The group count is read before the animations are moved away in the next statement, and is
      // capped at the number of pieces this node really added.
      model.part_count = std::min(loaded->animations->groups, map.pieces.size() - first_piece);
      model.source = std::move(loaded->animations);
      // A piece of furniture stays shut until it is opened.
      if (gimmick) model.mode = AnimationMode::Still;
      animated = map.animated.size();
      map.animated.push_back(std::move(model));
    }
    if (gimmick && map.pieces.size() > first_piece) {
      // The index into map.animated, if there is one, links the gimmick to the model that was just
      // set to Still.
      Gimmick g{.number = *gimmick, .node = node, .center = Vec3{0.0F}, .animated = animated, .open = false};
      g.center = rest_center(map.pieces, first_piece);
      map.gimmick_nodes.push_back(g);
    }
    if (is_door_model(name) && map.pieces.size() > first_piece) {
      Door d;
      d.part = first_piece;
      d.number = static_cast<std::int32_t>(node % NODE_FILE_OFFSET);
      d.value = door_value(name);
      // A 7-character model name gives a 7-character key, which can't match since collision names
      // have exactly 8. The door then keeps an empty collision list.
      std::string collision_name = name.substr(0, 8);
      collision_name[3] = 'A';
      if (const auto it = door_walls.find(collision_name); it != door_walls.end()) d.collision = it->second;
      d.center = rest_center(map.pieces, first_piece);
      map.doors.push_back(std::move(d));
    }
  }

  // Map collision.
  std::vector<Tri> walls;
  // Only the first folder that has a collision file is used. If that file can't be read or parsed,
  // the search stops and the map goes on without walls.
  for (std::size_t k = 0; k < found->folders.size(); ++k) {
    const std::string path = fmt::format("{}/{}.col2", found->folders[k], found->bases[k]);
    if (!assets.exists(path)) continue;
    const auto bytes = assets.read(path);
    if (!bytes) break;
    auto col = formats::col2::parse(*bytes);
    if (!col) break;
    // The scale goes into the collision too, so that its ground queries agree with the wall grid.
    col->scale *= collision_scale();
    if (env_set("LUMO_DEBUG_COL")) {
      fmt::print(stderr, "collision {} : échelle {}\n", path, col->scale);
      // Appended after all node pieces, so the indices held by doors and animated models don't
      // shift.
      map.pieces.push_back(collision_piece(*col));
    }
    for (const auto& t : col->triangles) {
      const float len = std::hypot(t.normal.x, t.normal.y, t.normal.z);
      // Floors are left out of the wall grid, as the ground grid is built from the drawn models. A
      // triangle with a zero normal counts as a wall.
      if (len > 0.0F && t.normal.y / len > 0.5F) continue;
      Tri w{};
      for (std::size_t v = 0; v < 3; ++v) w[v] = Vec3{t.vertices[v].x, t.vertices[v].y, t.vertices[v].z} * col->scale;
      walls.push_back(w);
    }
    // Moved only now, because the loop above reads its triangles and scale.
    map.collision = std::move(*col);
    break;
  }

  // Zone file.
  for (std::size_t k = 0; k < found->folders.size(); ++k) {
    // The file may be named after the folder's base or after the map's code, tried in that order.
    // The first folder with either one supplies the spawn, warps and regions; a file that exists
    // but doesn't parse fails the build.
    std::string path = fmt::format("{}/{}.bmbl", found->folders[k], found->bases[k]);
    if (!assets.exists(path)) path = fmt::format("{}/{}.bmbl", found->folders[k], code);
    if (!assets.exists(path)) continue;
    LUMO_TRY_ASSIGN(const formats::CfgBin table, required_table(assets, path, found->bases[k] + ".bmbl"));
    ZoneFile zone = ZoneFile::read(table);
    map.spawn = zone.spawn;
    for (auto& exit : zone.exits) map.warps.push_back(std::move(exit.warp));
    map.regions = std::move(zone.regions);
    break;
  }

  // Camera.
  if (const auto cam = camera_from_env()) {
    map.camera = *cam;
  } else {
    // Without a valid LUMO_CAMERA, value 10 of the map list picks the camera; camera_of_kind also
    // takes the case where there is no value.
    map.camera = camera_of_kind(maplist_value(assets, code, 10));
  }

  // Grids.
  if (ground.empty()) return std::unexpected(core::Error::format("{} : aucun sol", code));
  const auto context = [&](core::Error e) { return std::move(e).context(std::string(code)); };
  auto g = CellGrid::create(std::move(ground), cell);
  if (!g) return std::unexpected(context(g.error()));
  map.ground = std::move(*g);
  auto w = CellGrid::create(std::move(water), cell);
  if (!w) return std::unexpected(context(w.error()));
  map.water = std::move(*w);
  auto wl = CellGrid::create(std::move(walls), cell);
  if (!wl) return std::unexpected(context(wl.error()));
  map.walls = std::move(*wl);
  return map;
}

// Hashes the pixels as raw bytes, then mixes in the four words one after another. Each step
// depends on the running value, so a 16 by 32 image and a 32 by 16 one with the same bytes don't
// simply cancel out to the same hash.
std::size_t MapTextures::KeyHash::operator()(const Key& key) const noexcept {
  const std::string_view bytes(reinterpret_cast<const char*>(key.rgba.data()), key.rgba.size());
  std::size_t h = std::hash<std::string_view>{}(bytes);
  for (const std::uint32_t v : {key.width, key.height, key.teximage_param, key.polygon_attr}) {
    h ^= std::hash<std::uint32_t>{}(v) + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
  }
  return h;
}

// A piece without an image gets the shared white texture, which is not counted in uses_.
gfx::TexId MapTextures::get(gfx::GpuDevice& gpu, gfx::Textures& textures, const MapPiece& piece) {
  if (!piece.image) return textures.white(gpu);
  return get(gpu, textures, *piece.image, piece.material, piece.teximage_param, piece.polygon_attr);
}

// Returns a texture for the image, reusing one with the same size, pixels, sampler bits and fog
// bit. Each counted call adds one use and must be matched by one drop.
gfx::TexId MapTextures::get(gfx::GpuDevice& gpu, gfx::Textures& textures, const gfx::Image& image,
                            std::string_view material_name, std::uint32_t teximage_param, std::uint32_t polygon_attr) {
  if (image.width == 0 || image.height == 0) return textures.white(gpu);
  // The registry reads only the sampler (repeat and mirror bits) and fog (bit 15) from these words.
  Key key{image.width, image.height, teximage_param & 0xF0000U, polygon_attr & 0x8000U, image.rgba};
  // The key holds a full copy of the pixels, so a hit rests on equal content and not just on an
  // equal hash.
  if (const auto it = ids_.find(key); it != ids_.end()) {
    ++uses_[it->second];
    return it->second;
  }
  formats::nitro::bmd0::Material material;
  material.name = std::string(material_name);
  material.polygon_attr = polygon_attr;
  material.teximage_param = teximage_param;
  // The material name isn't part of the key, so later callers with another name share the texture
  // made for the first.
  const gfx::TexId id = textures.add_material(gpu, image, material);
  ids_.emplace(std::move(key), id);
  ++uses_[id];
  return id;
}

// Gives back one use, and releases the texture when the last is gone. Ids that were never counted,
// such as the white texture, are ignored, so callers can pass every id they hold.
void MapTextures::drop(gfx::GpuDevice& gpu, gfx::Textures& textures, gfx::TexId id) {
  const auto use = uses_.find(id);
  if (use == uses_.end()) return;
  if (--use->second > 0) return;
  uses_.erase(use);
  // ids_ is keyed by content, so the entry is found by scanning for the id. It has to go, or a
  // later get would hand out a released texture.
  std::erase_if(ids_, [id](const auto& entry) { return entry.second == id; });
  const std::array<gfx::TexId, 1> gone{id};
  textures.release(gpu, gone);
}

// Creates the GPU side of a built map. The pieces stay in place, so a map can be uploaded again
// after release_map; that call must come first, because the clears here only forget ids and give
// nothing back.
void upload(MapData& map, gfx::GpuDevice& gpu, gfx::Textures& textures, MapTextures& cache) {
  map.parts.clear();
  map.parts.reserve(map.pieces.size());
  for (const MapPiece& p : map.pieces) {
    GpuPart part;
    part.node = p.node;
    part.blend = p.blend;
    part.mesh = gpu.faced_mesh(p.rest, p.faces);
    // Bit 15 of the material fogs the piece, textured or not (a textured
    // piece's texture carries the same bit).
    part.mesh.fog = (p.polygon_attr & 0x8000U) != 0;
    part.tex = cache.get(gpu, textures, p);
    map.parts.push_back(part);
  }
  for (AnimatedModel& model : map.animated) {
    model.textures.clear();
    if (model.part_count == 0 || model.first_part >= map.pieces.size()) continue;
    // Pattern images carry no material words of their own, so the model's first piece lends its
    // name, sampler and fog bits to all of them.
    const MapPiece& first = map.pieces[model.first_part];
    for (const auto& [pair, image] : model.source->pattern_images) {
      // Each pair takes its own use in the cache, even when its image equals a piece's texture;
      // release_map drops these one by one.
      model.textures[pair] = cache.get(gpu, textures, image, first.material, first.teximage_param, first.polygon_attr);
    }
  }
}

// Mirrors upload: one drop for each texture a part or an animated model took. Clearing the lists
// afterwards makes a second call harmless to the use counts.
void release_map(MapData& map, gfx::GpuDevice& gpu, gfx::Textures& textures, MapTextures& cache) {
  for (GpuPart& part : map.parts) {
    gpu.release_mesh(part.mesh);
    cache.drop(gpu, textures, part.tex);
  }
  map.parts.clear();
  for (AnimatedModel& model : map.animated) {
    for (const auto& [pair, id] : model.textures) cache.drop(gpu, textures, id);
    model.textures.clear();
  }
}

core::Result<MapData> load_map(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures, MapTextures& cache,
                               std::string_view code, float cell, ModelSource& models) {
  // A failed build returns here, before anything has been put on the GPU.
  LUMO_TRY_ASSIGN(MapData map, build_map(assets, code, cell, models));
  upload(map, gpu, textures, cache);
  return map;
}

}  // namespace lumo::map
