/*
 * Decodes the images of model materials and turns posed triangles into vertices grouped by
 * material. A TextureLibrary holds parsed texture files and searches them before or after the
 * model's own textures; loading a model stores one optional image per material, at the same index.
 * Vertices are then made either directly from draw calls by mesh_groups, or through a MeshPlan,
 * which does the work no pose changes once and leaves the rest to write. Both routes must group,
 * skip and calculate alike, so a change to one needs the same change in the other.
 */
#include "runtime/gfx/models.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include "core/try.hpp"
#include "runtime/assets.hpp"

namespace lumo::gfx {

namespace fmt_nitro = formats::nitro;

namespace {

bool accepted(std::span<const std::uint8_t> file) {
  // Must come first: the magic below reads four bytes without checking.
  if (file.size() < 4) return false;
  const std::string_view magic(reinterpret_cast<const char*>(file.data()), 4);
  return magic == "BTX0" || magic == "BMD0";
}

std::optional<fmt_nitro::tex0::Tex0> parse_tex0(std::span<const std::uint8_t> file) {
  auto parsed = fmt_nitro::tex0::parse(file);
  // A parse failure turns into an empty value, which the search passes over like a file without
  // the texture.
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

// Whether a candidate ended the search (it held the texture with a usable
// palette, whether or not it decoded) or the next one is tried.
enum class Outcome { kNext, kDone };

Outcome try_candidate(const std::optional<fmt_nitro::tex0::Tex0>& tex0, std::string_view texture_name,
                      std::optional<std::string_view> palette_name, std::span<const fmt_nitro::tex0::Recolor> recolor,
                      std::optional<Image>& out) {
  if (!tex0) return Outcome::kNext;
  const auto texture = tex0->texture(texture_name);
  if (!texture) return Outcome::kNext;
  std::optional<fmt_nitro::tex0::Palette> palette;
  if (palette_name) palette = tex0->palette(*palette_name);
  // Without a usable palette the search goes on to the next candidate, even though this one holds
  // the texture; format 7 is let through without one.
  if (!palette && texture->format != 7) return Outcome::kNext;
  auto rgba = fmt_nitro::tex0::decode(*tex0, *texture, palette, recolor);
  // A failed decode leaves out empty, yet the search still ends here, so no later file with the
  // same texture name is tried.
  if (rgba) out = Image{texture->width, texture->height, std::move(*rgba)};
  return Outcome::kDone;
}

}  // namespace

void TextureLibrary::add_file(std::vector<std::uint8_t> file, std::optional<Recolor> own) {
  if (!accepted(file)) return;
  // A file with the right magic but no parsed TEX0 still takes an entry and counts in file_count;
  // searches skip it.
  files_.push_back(File{parse_tex0(file), std::move(own)});
}

TextureLibrary TextureLibrary::from_dirs(const Assets& assets, std::span<const std::string> dirs) {
  TextureLibrary library;
  for (const auto& dir : dirs) {
    for (const auto& path : assets.files_in(dir)) {
      // Unreadable files are left out silently, so a library can hold fewer files than its folders
      // list.
      if (auto bytes = assets.read(path)) library.add_file(std::move(*bytes));
    }
  }
  return library;
}

TextureLibrary TextureLibrary::from_files(const Assets& assets,
                                          std::span<const std::pair<std::string, Recolor>> files) {
  TextureLibrary library;
  library.library_first = true;
  for (const auto& [path, own] : files) {
    if (auto bytes = assets.read(path)) library.add_file(std::move(*bytes), own);
  }
  return library;
}

// Runs the candidates in the order set by library_first and stops at the first that reports kDone.
// The lambdas write the image into out, so it is still empty at the end when no candidate matched
// or the matching one failed to decode.
std::optional<Image> TextureLibrary::decode_in(const std::optional<fmt_nitro::tex0::Tex0>& own,
                                               std::string_view texture,
                                               std::optional<std::string_view> palette) const {
  std::optional<Image> out;
  const auto model_first = [&] { return try_candidate(own, texture, palette, recolor, out) == Outcome::kDone; };
  const auto library_files = [&] {
    for (const auto& file : files_) {
      // A file's own recolouring replaces the library's rather than adding to it; even an empty
      // list of its own turns the shared one off for that file.
      const Recolor& r = file.recolor ? *file.recolor : recolor;
      if (try_candidate(file.tex0, texture, palette, r, out) == Outcome::kDone) return true;
    }
    return false;
  };
  if (library_first) {
    if (!library_files()) model_first();
  } else {
    if (!model_first()) library_files();
  }
  return out;
}

std::optional<Image> TextureLibrary::decode(std::span<const std::uint8_t> model_file,
                                            const fmt_nitro::bmd0::Material& material) const {
  if (!material.texture) return std::nullopt;
  return decode_in(parse_tex0(model_file), *material.texture, material.palette);
}

std::optional<Image> TextureLibrary::decode_as(std::span<const std::uint8_t> model_file,
                                               const fmt_nitro::bmd0::Material& material, std::string_view texture,
                                               std::optional<std::string_view> palette) const {
  std::optional<std::string_view> pal = palette;
  // The material's palette serves only as a fallback when the caller names none; with neither,
  // only a format 7 texture can be found.
  if (!pal && material.palette) pal = *material.palette;
  return decode_in(parse_tex0(model_file), texture, pal);
}

std::optional<Image> TextureLibrary::decode_parsed(const std::optional<fmt_nitro::tex0::Tex0>& own,
                                                   const fmt_nitro::bmd0::Material& material) const {
  if (!material.texture) return std::nullopt;
  return decode_in(own, *material.texture, material.palette);
}

core::Result<std::vector<ModelAsset>> models_from_bytes(std::span<const std::uint8_t> file,
                                                        const TextureLibrary& library) {
  LUMO_TRY_ASSIGN(auto models, fmt_nitro::bmd0::parse(file));
  const auto own = parse_tex0(file);  // once for every material of every model
  std::vector<ModelAsset> assets;
  assets.reserve(models.size());
  for (auto& model : models) {
    ModelAsset asset;
    asset.images.reserve(model.materials.size());
    // Pushes an entry even when no image was found, so that images[k] belongs to materials[k]. It
    // has to run before the model is moved away below.
    for (const auto& material : model.materials) asset.images.push_back(library.decode_parsed(own, material));
    asset.model = std::move(model);
    assets.push_back(std::move(asset));
  }
  return assets;
}

core::Result<std::vector<ModelAsset>> load_models(const Assets& assets, std::string_view path,
                                                  const TextureLibrary& library) {
  LUMO_TRY_ASSIGN(const auto bytes, assets.read(path));
  auto models = models_from_bytes(bytes, library);
  // Adds the path to the error, since models_from_bytes sees only bytes and cannot name the file.
  if (!models) return std::unexpected(std::move(models).error().context(std::string(path)));
  return models;
}

bool needs_blend(const fmt_nitro::bmd0::Material& material, const std::optional<Image>& image) {
  // The shift binds tighter than the mask, so this reads bits 16 to 20: 0x001F0000 gives 31, which
  // is opaque, and 0x00100000 gives 16, which blends.
  if ((material.polygon_attr >> 16 & 31) < 31) return true;
  if (!image) return false;
  // Starts at byte 3 and steps by 4 to visit alpha bytes only. Cut-out images, with alpha 0 or 255
  // throughout, reach the end and need no blending.
  for (std::size_t i = 3; i < image->rgba.size(); i += 4) {
    if (image->rgba[i] != 0 && image->rgba[i] != 255) return true;
  }
  return false;
}

namespace {

// Turns normals like the transform turns surfaces: the inverse transpose of
// its 3 × 3 part, which stays right under non-uniform scale.
glm::mat3 normal_matrix(const glm::mat4& transform) {
  const glm::mat3 m(transform);
  const float det = glm::determinant(m);
  // A flattened or broken matrix has no usable inverse, and dividing by its determinant would
  // spread infinities or NaN into the normals. The plain matrix stands in; callers normalise the
  // result and check its length.
  if (!std::isfinite(det) || std::abs(det) < 1e-12f) return m;
  return glm::transpose(glm::inverse(m));
}

std::array<float, 3> arr(glm::vec3 v) { return {v.x, v.y, v.z}; }

// What a material gives each of its vertices: the texture's size that its
// coordinates are divided by (1 × 1 without a texture), its alpha and
// whether it is lit.
struct MaterialLook {
  glm::vec2 size;
  float alpha;
  bool lit;
};

// Reads both arrays at k unchecked, so callers first test k against the materials and the images.
MaterialLook look_of(const ModelAsset& asset, std::size_t k) {
  const auto& material = asset.model.materials[k];
  const auto& image = asset.images[k];
  // Texture coordinates arrive in texels: 32 on a 64-pixel-wide image becomes 0.5. Alpha maps 0 to
  // 31 onto 0 to 1, and any of the lowest four attribute bits makes the material lit.
  return {
      image ? glm::vec2(static_cast<float>(image->width), static_cast<float>(image->height)) : glm::vec2(1.0f, 1.0f),
      static_cast<float>(material.polygon_attr >> 16 & 31) / 31.0f, (material.polygon_attr & 0xF) != 0};
}

}  // namespace

std::vector<MeshGroup> mesh_groups(const ModelAsset& asset, std::span<const fmt_nitro::render::DrawCall> calls,
                                   const glm::mat4& transform) {
  const auto drawable = [&](const fmt_nitro::render::DrawCall& call) {
    return call.material && *call.material < asset.model.materials.size() && *call.material < asset.images.size();
  };
  // One slot per material, each sized at once: many calls of one material
  // would otherwise grow its buffer call by call.
  const std::size_t materials = std::min(asset.model.materials.size(), asset.images.size());
  std::vector<std::size_t> counts(materials, 0);
  // Kept apart from counts so that a material whose calls have no triangles still gets its empty
  // group, as it does in MeshPlan.
  std::vector<bool> used(materials, false);
  for (const auto& call : calls) {
    if (!drawable(call)) continue;
    counts[*call.material] += call.triangles.size();
    used[*call.material] = true;
  }
  std::vector<std::vector<MeshVertex>> groups(materials);
  for (std::size_t k = 0; k < materials; ++k) groups[k].reserve(counts[k]);
  const glm::mat3 normals = normal_matrix(transform);
  // The lengths of the transform's columns are its scale along each axis. Billboard offsets take
  // this scale but not the rotation.
  const glm::vec3 scale{glm::length(glm::vec3(transform[0])), glm::length(glm::vec3(transform[1])),
                        glm::length(glm::vec3(transform[2]))};
  for (const auto& call : calls) {
    if (!drawable(call)) continue;
    const std::size_t k = *call.material;
    const auto& material = asset.model.materials[k];
    const auto [size, alpha, lit] = look_of(asset, k);
    auto& out = groups[k];
    for (const auto& v : call.triangles) {
      MeshVertex m;
      m.position = arr(glm::vec3(transform * glm::vec4(v.position, 1.0f)));
      if (lit && v.normal) {
        const glm::vec3 n = normals * *v.normal;
        const float len = glm::length(n);
        // A zero or non-finite normal keeps the vertex's default instead of being divided into
        // NaN.
        if (len > 0.0f && std::isfinite(len)) m.normal = arr(n / len);
      }
      if (v.uv) {
        const glm::vec2 uv = *v.uv * material.tex_scale / size;
        m.uv = {uv.x, uv.y};
      }
      m.color = {v.color.r, v.color.g, v.color.b, alpha};
      if (v.billboard) {
        const glm::vec3 pivot(transform * v.billboard->anchor[3]);
        // The fourth value tells the kinds apart: 2 for a billboard that turns about its y axis, 1
        // for any other. Vertices that are no billboard keep the default pivot.
        m.pivot = {pivot.x, pivot.y, pivot.z, v.billboard->y_axis ? 2.0f : 1.0f};
        m.offset = arr(v.billboard->offset * scale);
        m.axis = arr(glm::mat3(transform) * glm::vec3(v.billboard->anchor[1]));
      }
      out.push_back(m);
    }
  }
  std::vector<MeshGroup> result;
  // Walking the slots by index gives ascending material order, whatever the order of the calls.
  for (std::size_t k = 0; k < materials; ++k)
    if (used[k]) result.push_back(MeshGroup{k, std::move(groups[k])});
  return result;
}

// Works in three passes: count the corners per material, number the groups, then fill them. The
// results hold indices into the plan's vertices' normals, boards and matrices, so they mean
// nothing with another plan.
MeshPlan::MeshPlan(const ModelAsset& asset, const fmt_nitro::render::PosePlan& plan) {
  using Plan = fmt_nitro::render::PosePlan;
  const std::size_t materials = std::min(asset.model.materials.size(), asset.images.size());
  std::vector<std::optional<std::size_t>> group_of(materials);
  std::vector<std::size_t> counts(materials, 0);
  for (const auto& call : plan.calls) {
    if (!call.material || *call.material >= materials) continue;
    counts[*call.material] += call.count;
    // The 0 only marks the material as used; the next loop replaces it with the real index. With
    // materials 0 and 2 used, material 2 becomes group 1.
    group_of[*call.material] = 0;
  }
  for (std::size_t k = 0; k < materials; ++k) {
    if (!group_of[k]) continue;
    group_of[k] = groups_.size();
    Group& g = groups_.emplace_back();
    g.material = k;
    g.corners.reserve(counts[k]);
  }
  lit_normals_.assign(plan.normals.size(), false);
  for (const auto& call : plan.calls) {
    if (!call.material || *call.material >= materials) continue;
    const std::size_t k = *call.material;
    const auto& material = asset.model.materials[k];
    const auto [size, alpha, lit] = look_of(asset, k);
    Group& g = groups_[*group_of[k]];
    for (std::size_t j = 0; j < call.count; ++j) {
      // Two lookups: the call selects a run of corners, and each corner names a vertex, which
      // several corners may share.
      const auto& v = plan.vertices[plan.corners[call.first + j]];
      Corner c;
      c.at = v.at;
      c.matrix = v.matrix;
      // Dropping the normal of an unlit corner makes write give it zeros, and a normal used by
      // unlit groups alone is never turned.
      c.normal = lit ? v.normal : Plan::NONE;
      c.board = v.board;
      if (v.uv) {
        const glm::vec2 uv = *v.uv * material.tex_scale / size;
        c.uv = {uv.x, uv.y};
      }
      c.color = {v.color.r, v.color.g, v.color.b, alpha};
      if (c.normal != Plan::NONE) lit_normals_[c.normal] = true;
      g.corners.push_back(c);
    }
  }
}

// Requires the plan given to the constructor and slots covering each matrix, anchor and relative
// index in it; none of these is checked. Shared normals and billboards are worked out first, then
// each corner is placed and looks up their results.
void MeshPlan::write(std::vector<MeshGroup>& out, const fmt_nitro::render::PosePlan& plan,
                     std::span<const glm::mat4> slots, const glm::mat4& transform) const {
  using Plan = fmt_nitro::render::PosePlan;
  const glm::mat3 normals = normal_matrix(transform);
  const glm::vec3 scale{glm::length(glm::vec3(transform[0])), glm::length(glm::vec3(transform[1])),
                        glm::length(glm::vec3(transform[2]))};
  // What corners share: the turned normals of lit groups, and each billboard's pivot and axis.
  thread_local std::vector<std::array<float, 3>> turned;
  thread_local std::vector<std::array<float, 4>> pivots;
  thread_local std::vector<std::array<float, 3>> axes;
  turned.resize(plan.normals.size());
  for (std::size_t k = 0; k < plan.normals.size(); ++k) {
    // The skipped entry may still hold a value from an earlier call, perhaps for another model. No
    // corner reads it, because unlit corners carry NONE.
    if (!lit_normals_[k]) continue;
    const glm::vec3 n = normals * plan.normal(k, slots);
    const float len = glm::length(n);
    turned[k] = len > 0.0f && std::isfinite(len) ? arr(n / len) : std::array<float, 3>{};
  }
  pivots.resize(plan.boards.size());
  axes.resize(plan.boards.size());
  for (std::size_t k = 0; k < plan.boards.size(); ++k) {
    const auto& b = plan.boards[k];
    const glm::mat4& anchor = slots[b.anchor];
    const glm::vec3 pivot(transform * anchor[3]);
    pivots[k] = {pivot.x, pivot.y, pivot.z, b.y_axis ? 2.0f : 1.0f};
    axes[k] = arr(glm::mat3(transform) * glm::vec3(anchor[1]));
  }
  // Surviving groups keep their vertex buffers, so clearing and reserving below seldom allocates
  // once the sizes have settled.
  out.resize(groups_.size());
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    const Group& group = groups_[g];
    MeshGroup& into = out[g];
    into.material = group.material;
    // Filled in place: emptied and reserved, so that nothing is cleared first.
    into.vertices.clear();
    into.vertices.reserve(group.corners.size());
    for (const Corner& c : group.corners) {
      // Every field made once and written straight into the buffer: a
      // vertex cleared first, or built aside and copied, costs as much again.
      const glm::vec3 placed(slots[c.matrix] * glm::vec4(c.at, 1.0f));
      const std::array<float, 3> position = arr(glm::vec3(transform * glm::vec4(placed, 1.0f)));
      const std::array<float, 3> normal = c.normal != Plan::NONE ? turned[c.normal] : std::array<float, 3>{};
      if (c.board == Plan::NONE) {
        into.vertices.emplace_back(position, normal, c.uv, c.color, std::array<float, 4>{}, std::array<float, 3>{},
                                   std::array<float, 3>{});
        continue;
      }
      // A billboard corner is placed a second time through its board's relative slot, which gives
      // its offset from the pivot. Only the scale is applied to it here; pivot and axis carry the
      // rest of the transform.
      const glm::vec3 offset(slots[plan.boards[c.board].relative] * glm::vec4(c.at, 1.0f));
      into.vertices.emplace_back(position, normal, c.uv, c.color, pivots[c.board], arr(offset * scale), axes[c.board]);
    }
  }
}

ModelPlans ModelPlans::of(const ModelAsset& asset) {
  ModelPlans out;
  out.pose = fmt_nitro::render::plan_pose(asset.model, fmt_nitro::render::decode_shapes(asset.model));
  // Built from the stored pose plan, whose indices it keeps, so the two must stay paired. Without
  // a pose the mesh plan stays empty, with no groups.
  if (out.pose) out.mesh = MeshPlan(asset, *out.pose);
  return out;
}

}  // namespace lumo::gfx
