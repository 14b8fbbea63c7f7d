/*
 * Loads character and monster puppets from folders under data/ and turns them into textured vertex
 * groups for a given motion and time. Loading goes through PuppetCache, so puppets of the same
 * folder and model share one immutable PuppetModel holding geometry, textures and material
 * animations, and each Puppet then gathers skeletal motions by name. Posing first computes bone
 * matrices, then writes the geometry, and last applies texture scroll, fade and texture swaps to
 * the finished groups. Scratch buffers are thread-local and reused between calls, so nothing may
 * keep references into them. Motions that are not in the puppet's own folders have to be fetched
 * with find_anim before posing.
 */
#include "runtime/scene/puppet.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <glm/matrix.hpp>

#include "core/checked.hpp"
#include "runtime/assets.hpp"

namespace lumo::scene {
namespace {

namespace nitro = formats::nitro;

bool ends_with(std::string_view s, std::string_view end) { return s.ends_with(end); }

// The file name without its folder and its last extension.
std::string stem(std::string_view path) {
  const auto slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // Only the last extension goes, so `a.b.nsbma` gives `a.b`. The result is compared with motion
  // names when posing.
  const auto dot = name.rfind('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  return std::string(name);
}

// Trailing slashes go first, as the last path part would otherwise be empty: `dir/x.chr/` gives
// `x`. An ending such as `.mon` is kept, which monster_stem relies on.
std::string model_name(std::string_view rel) {
  while (rel.ends_with('/')) rel.remove_suffix(1);
  const auto slash = rel.rfind('/');
  std::string_view last = slash == std::string_view::npos ? rel : rel.substr(slash + 1);
  if (last.ends_with(".cchr"))
    last.remove_suffix(5);
  else if (last.ends_with(".chr"))
    last.remove_suffix(4);
  return std::string(last);
}

// The bounding box of the triangles in the pose without motion. A model that cannot be posed, or
// has no vertices, gets a zero box at the origin.
std::pair<glm::vec3, glm::vec3> rest_extent(const nitro::bmd0::Model& model) {
  const auto posed = nitro::render::pose(model);
  if (!posed) return {glm::vec3{0.0F}, glm::vec3{0.0F}};
  bool any = false;
  glm::vec3 lo{0.0F};
  glm::vec3 hi{0.0F};
  for (const auto& call : posed->calls)
    for (const auto& v : call.triangles) {
      // The first vertex seeds both corners; starting from zero would stretch the box to the
      // origin for a model that lies away from it.
      lo = any ? glm::min(lo, v.position) : v.position;
      hi = any ? glm::max(hi, v.position) : v.position;
      any = true;
    }
  return {lo, hi};
}

// The frame of a material animation of n frames at t: whole frames, wrapped
// when looping, else held on the last.
std::uint32_t material_frame(float t, std::uint32_t n, bool looping) {
  // Negative and non-finite times count as 0. With n = 10 and t = 12.7, a looping animation shows
  // frame 2 and a held one frame 9; n = 0 gives frame 0 either way.
  const auto whole = core::saturating_cast<std::uint32_t>(std::floor(std::isfinite(t) ? std::max(t, 0.0F) : 0.0F));
  if (looping) return whole % std::max(n, 1U);
  return std::min(whole, n == 0 ? 0U : n - 1);
}

// The immutable part of a puppet, loaded once per (folder, model).
std::shared_ptr<const PuppetModel> load_model(PuppetLoader& l, const std::string& folder,
                                              std::optional<std::string_view> model) {
  const Assets& assets = l.assets;
  std::string model_file;
  gfx::TextureLibrary library;
  const std::vector<std::string> files = assets.files_in(folder);
  // A named model brings textures from its own file alone, while the folder still supplies the
  // material animations read further down. Without a name, the folder's first .nsbmd is the model
  // and the whole folder supplies textures.
  if (model) {
    model_file = fmt::format("data/{}", *model);
    const std::vector<std::pair<std::string, gfx::Recolor>> lib{{model_file, {}}};
    library = gfx::TextureLibrary::from_files(assets, lib);
  } else {
    const auto it = std::ranges::find_if(files, [](const std::string& f) { return ends_with(f, ".nsbmd"); });
    if (it == files.end()) return nullptr;
    model_file = *it;
    const std::vector<std::string> dirs{folder};
    library = gfx::TextureLibrary::from_dirs(assets, dirs);
  }
  auto assets_of = gfx::load_models(assets, model_file, library);
  if (!assets_of || assets_of->empty()) return nullptr;

  auto out = std::make_shared<PuppetModel>();
  // A file may hold several models; only the first becomes the puppet.
  out->asset = std::move(assets_of->front());
  const auto& materials = out->asset.model.materials;
  // One part is added per material, even when its image is missing, because posed_with_into
  // indexes `parts` by material number.
  for (std::size_t k = 0; k < materials.size(); ++k) {
    // When the image list is shorter than the material list, the conditional yields an empty
    // optional. The reference binds to that temporary and keeps it alive for the loop body.
    const auto& image = k < out->asset.images.size() ? out->asset.images[k] : std::optional<gfx::Image>{};
    const gfx::TexId id =
        image ? l.textures.add_material_once(l.gpu, fmt::format("{}#{}", model_file, k), *image, materials[k])
              : l.textures.white(l.gpu);
    out->parts.emplace_back(id, gfx::needs_blend(materials[k], image));
    if (lumo::event::paletted(materials[k])) out->paletted.push_back(id);
  }
  out->extent = rest_extent(out->asset.model);
  out->shapes = nitro::render::decode_shapes(out->asset.model);
  out->plan = nitro::render::plan_pose(out->asset.model, out->shapes);
  // The mesh exists only together with a plan, so it may be written only after `plan` has been
  // tested.
  if (out->plan) out->mesh = gfx::MeshPlan(out->asset, *out->plan);

  // Every readable fade file is kept, in file order, with its first animation. That order decides
  // which one wins when several qualify in the same pass of posed_with_into.
  for (const std::string& f : files) {
    if (!ends_with(f, ".nsbma")) continue;
    const auto bytes = assets.read(f);
    if (!bytes) continue;
    auto anims = nitro::bma0::parse(*bytes);
    if (anims && !anims->empty()) out->fades.emplace_back(stem(f), std::move(anims->front()));
  }
  // At most one scroll animation is kept. Unreadable files are passed over, but the first one that
  // can be read ends the search, even if it yields no animation.
  for (const std::string& f : files) {
    if (!ends_with(f, ".nsbta")) continue;
    const auto bytes = assets.read(f);
    if (!bytes) continue;
    auto anims = nitro::bta0::parse(*bytes);
    if (anims && !anims->empty()) out->scroll.emplace(stem(f), std::move(anims->front()));
    break;
  }
  // Texture swaps follow the same one-file rule. Their images are decoded here, so that posing
  // only has to look up a texture id.
  for (const std::string& f : files) {
    if (!ends_with(f, ".nsbtp")) continue;
    const auto bytes = assets.read(f);
    if (!bytes) continue;
    auto anims = nitro::btp0::parse(*bytes);
    if (anims && !anims->empty()) {
      PuppetModel::Pattern p{stem(f), std::move(anims->front()), {}};
      const auto model_bytes = assets.read(model_file);
      // The span points into `model_bytes`, which must therefore outlive the track loop. If the
      // file cannot be read, the span is empty.
      const std::span<const std::uint8_t> bytes_of_model =
          model_bytes ? std::span<const std::uint8_t>(*model_bytes) : std::span<const std::uint8_t>{};
      for (const auto& track : p.anim.materials) {
        const auto m = std::ranges::find_if(materials, [&](const auto& mat) { return mat.name == track.material; });
        // A track that names no material of this model has nothing to decode from and is skipped.
        if (m == materials.end()) continue;
        for (const auto& key : track.keys) {
          // Keys often repeat a texture, so each decoded (material, texture, palette) triple is
          // stored once: a blink going 0, 1, 0 with one palette needs two images, not three.
          const auto at = std::tuple{track.material, key.texture, key.palette};
          if (p.images.contains(at) || key.texture >= p.anim.textures.size()) continue;
          // A palette index past the list becomes no palette at all; such an image is still
          // decoded but is not listed as paletted.
          const std::optional<std::string_view> palette =
              key.palette < p.anim.palettes.size() ? std::optional<std::string_view>(p.anim.palettes[key.palette])
                                                   : std::nullopt;
          auto image = library.decode_as(bytes_of_model, *m, p.anim.textures[key.texture], palette);
          // An image that cannot be decoded leaves a gap in `images`, and posing then keeps the
          // texture the group already has.
          if (!image) continue;
          const bool blend = gfx::needs_blend(*m, image);
          const gfx::TexId id = l.textures.add_material_once(
              l.gpu, fmt::format("{}#{}#{}#{}", model_file, track.material, key.texture, key.palette), *image, *m);
          if (palette) out->paletted.push_back(id);
          p.images[at] = {id, blend};
        }
      }
      out->pattern = std::move(p);
    }
    break;
  }
  return out;
}

}  // namespace

// Strips a two-digit variant: `s012f01` gives `s012`, and a name of any other shape comes back
// unchanged. The length test must stay first, as it keeps the indexing within the name.
std::string base_of(std::string_view name) {
  const auto digit = [&](std::size_t k) { return name[k] >= '0' && name[k] <= '9'; };
  if (name.size() == 7 && name[0] == 's' && digit(1) && digit(2) && digit(3) && name[4] == 'f' && digit(5) && digit(6))
    return std::string(name.substr(0, 4));
  return std::string(name);
}

// Returns a shared owner, so the model cannot vanish while the caller uses it. An entry whose
// model has died is erased on the way, even though the method is const.
std::shared_ptr<const PuppetModel> PuppetCache::find(const std::string& key) const {
  const auto it = models_.find(key);
  if (it == models_.end()) return nullptr;
  auto held = it->second.lock();
  if (!held) models_.erase(it);
  return held;
}

// The map holds weak references, so a model lives only as long as something else owns it. Sweeping
// dead entries on each insertion stops the map from growing with folders that are no longer used.
void PuppetCache::keep(const std::string& key, const std::shared_ptr<const PuppetModel>& model) {
  std::erase_if(models_, [](const auto& e) { return e.second.expired(); });
  models_[key] = model;
}

// Dead entries may linger until the next find or keep, so they are left out of the count.
std::size_t PuppetCache::live() const {
  return static_cast<std::size_t>(std::ranges::count_if(models_, [](const auto& e) { return !e.second.expired(); }));
}

std::shared_ptr<Puppet> Puppet::load(PuppetLoader& loader, std::string_view rel) {
  return load_with(loader, rel, std::nullopt);
}

std::shared_ptr<Puppet> Puppet::load_with(PuppetLoader& loader, std::string_view rel,
                                          std::optional<std::string_view> model) {
  const std::string folder = fmt::format("data/{}", rel);
  if (loader.trace) fmt::print(stderr, "modèle {}\n", rel);
  // The same folder with another model file is a different PuppetModel, hence the longer key.
  const std::string key = model ? fmt::format("{}|{}", folder, *model) : folder;
  auto shared = loader.cache.find(key);
  if (!shared) {
    shared = load_model(loader, folder, model);
    // A failure is not remembered: the next request for this folder tries the files again.
    if (!shared) return nullptr;
    loader.cache.keep(key, shared);
  }
  auto p = std::make_shared<Puppet>();
  p->model_ = std::move(shared);
  p->skyborn = rel.starts_with("chara_sub/s019");
  // The name has to be set before base() is called below, which derives its result from it.
  p->name = model_name(rel);
  p->add_anims(loader.assets, rel);
  // A variant also takes the motions of its base character: `s012f01` adds those of
  // `chara_sub/s012.chr`. When the name is already the base, nothing more is loaded.
  if (const std::string b = p->base(); b != p->name) p->add_anims(loader.assets, fmt::format("chara_sub/{}.chr", b));
  return p;
}

namespace {
// The path of a monster's model and motions without their extensions, relative to data/.
std::string monster_stem(std::string_view rel) {
  std::string name = model_name(rel);
  if (name.ends_with(".mon")) name.resize(name.size() - 4);
  return fmt::format("pack_crv/enemy.gp2/{}.mon/{}", name, name);
}
}  // namespace

// For `dir/x.mon` this is `pack_crv/enemy.gp2/x.mon/x.cchr`; the ending is removed once and put
// back by the pattern, so `dir/x` gives the same folder.
std::string Puppet::monster_folder(std::string_view rel) { return fmt::format("{}.cchr", monster_stem(rel)); }

// Looks for the same kind of file as load_model does, without reading it. A model that is present
// can still fail to load.
bool Puppet::monster_present(const Assets& assets, std::string_view rel) {
  const std::vector<std::string> files = assets.files_in(fmt::format("data/{}", monster_folder(rel)));
  return std::ranges::any_of(files, [](const std::string& f) { return ends_with(f, ".nsbmd"); });
}

std::shared_ptr<Puppet> Puppet::load_monster(PuppetLoader& loader, std::string_view rel) {
  const std::string stem_path = monster_stem(rel);
  auto p = load(loader, fmt::format("{}.cchr", stem_path));
  if (!p) return nullptr;
  // A monster's motions also come from a .cmot folder beside the .cchr one, so a plain load would
  // miss them.
  p->add_anims(loader.assets, fmt::format("{}.cmot", stem_path));
  p->monster = true;
  return p;
}

void Puppet::add_anims(const Assets& assets, std::string_view rel) {
  lumo::event::load_motions(assets, fmt::format("data/{}", rel), bones(), *motions);
}

// Searches the event folders for a motion the puppet lacks and adds the folder's motions to it.
// Callers see the outcome through has_motion or motion.
void Puppet::find_anim(const Assets& assets, std::string_view anim, bool trace) {
  if (motions->contains(anim) || searched.contains(anim)) return;
  // Recorded before the search, so that a name found nowhere costs one scan of the folders per
  // puppet rather than one per request.
  searched.emplace(anim);
  const std::string file = fmt::format("{}.nsbca", anim);
  const std::string b = base();
  for (const std::string& dir : assets.dirs_in("data/event_crv")) {
    // The base name may stand anywhere in the folder name, so variants of a character use the same
    // event folders.
    if (!dir.ends_with(".chr") || dir.find(b) == std::string::npos) continue;
    if (!assets.exists(fmt::format("data/event_crv/{}/{}", dir, file))) continue;
    add_anims(assets, fmt::format("event_crv/{}", dir));
    // A file of the right name does not prove that the motion was loaded, so the map is asked
    // again; if it is still absent, the next folder is tried.
    const bool found = motions->contains(anim);
    if (trace) fmt::print(stderr, "animation {} de {} : event_crv/{} ({})\n", anim, name, dir, found);
    if (found) return;
  }
}

// Lists skeletal motions only; names that exist just as material animations, which has_motion
// accepts, are not included.
std::vector<std::string> Puppet::motion_names() const {
  std::vector<std::string> out;
  out.reserve(motions->size());
  for (const auto& [n, m] : *motions) out.push_back(n);
  return out;
}

// Also true for a name that only a fade, scroll or pattern carries. Such a name can be played
// although `motions` has no entry for it.
bool Puppet::has_motion(std::string_view anim) const {
  if (motions->contains(anim)) return true;
  const PuppetModel& m = *model_;
  if (std::ranges::any_of(m.fades, [&](const auto& f) { return f.first == anim; })) return true;
  if (m.scroll && m.scroll->first == anim) return true;
  return m.pattern && m.pattern->stem == anim;
}

std::optional<lumo::event::Motion> Puppet::motion(std::string_view anim) const {
  return lumo::event::find_motion(*motions, anim);
}

// Swapped-in pattern textures count too, since load_model lists those decoded with a palette.
bool Puppet::tints(gfx::TexId texture) const {
  return std::ranges::find(model_->paletted, texture) != model_->paletted.end();
}

std::string Puppet::base() const { return base_of(name); }

// Gives the bone's matrix for these local matrices, in model space as no transform is applied. The
// result is empty when the name is unknown, the bone has no matrix or the model cannot be posed.
std::optional<glm::mat4> Puppet::bone(std::string_view bone, std::optional<std::span<const glm::mat4>> locals) const {
  const auto& objects = model_->asset.model.objects;
  const auto it = std::ranges::find_if(objects, [&](const auto& o) { return o.name == bone; });
  if (it == objects.end()) return std::nullopt;
  // The position in the object list is also the index into the `world` lists of the plan and of
  // the posed model.
  const auto k = static_cast<std::size_t>(it - objects.begin());
  // Only the matrices are needed: the plan works them out without placing a vertex.
  thread_local std::vector<glm::mat4> slots;
  if (model_->plan && model_->plan->matrices(model_->asset.model, locals, slots)) {
    // The plan maps an object to a matrix slot, and objects can have none; the marker must be
    // tested before it is used as an index.
    const std::uint32_t at = k < model_->plan->world.size() ? model_->plan->world[k] : nitro::render::PosePlan::NONE;
    if (at == nitro::render::PosePlan::NONE) return std::nullopt;
    return slots[at];
  }
  const auto posed_model = nitro::render::pose(model_->asset.model, locals, model_->shapes);
  if (!posed_model) return std::nullopt;
  if (k >= posed_model->world.size()) return std::nullopt;
  return posed_model->world[k];
}

// Allocates a fresh result each time. For drawing frame after frame, posed_into with a vector that
// is kept reuses its buffers.
std::vector<Posed> Puppet::posed(std::string_view anim, float t, bool looping, const glm::mat4& transform) const {
  std::vector<Posed> out;
  posed_into(out, anim, t, looping, transform);
  return out;
}

std::vector<Posed> Puppet::posed_with(std::optional<std::span<const glm::mat4>> locals, std::string_view anim, float t,
                                      bool looping, const glm::mat4& transform) const {
  std::vector<Posed> out;
  posed_with_into(out, locals, anim, t, looping, transform);
  return out;
}

void Puppet::posed_into(std::vector<Posed>& out, std::string_view anim, float t, bool looping,
                        const glm::mat4& transform) const {
  // Declared outside the branches because the span passed on below points into it.
  std::optional<std::vector<glm::mat4>> bones_now;
  if (const auto m = motion(anim)) bones_now = m->locals(model_->asset.model.objects, t, looping);
  if (bones_now) {
    posed_with_into(out, std::span<const glm::mat4>(*bones_now), anim, t, looping, transform);
  } else {
    // Without a motion of that name the model is posed without local matrices, but the name is
    // still handed on so that a matching material animation can play.
    posed_with_into(out, std::nullopt, anim, t, looping, transform);
  }
}

void Puppet::posed_with_into(std::vector<Posed>& out, std::optional<std::span<const glm::mat4>> locals,
                             std::string_view anim, float t, bool looping, const glm::mat4& transform) const {
  const PuppetModel& m = *model_;
  const auto& materials = m.asset.model.materials;
  // The matrices and groups of one pose, kept between calls so that posing
  // a model frame after frame does not allocate them again; the groups'
  // buffers are swapped with those of `out`.
  thread_local std::vector<glm::mat4> slots;
  thread_local std::vector<gfx::MeshGroup> groups;
  if (m.plan && m.plan->matrices(m.asset.model, locals, slots)) {
    m.mesh.write(groups, *m.plan, slots, transform);
  } else {
    // Without a plan that can pose it, the model is posed whole, which
    // gives the same groups or fails where the plan could not.
    thread_local nitro::render::PosedModel posed_model;
    if (!nitro::render::pose_into(posed_model, m.asset.model, locals, m.shapes)) {
      out.clear();
      return;
    }
    groups = gfx::mesh_groups(m.asset, posed_model.calls, transform);
  }
  // A mirroring transform, such as a scale of (-1, 1, 1), has a negative determinant and reverses
  // the winding of triangles, so the choice of visible faces has to know about it.
  const bool mirrored = glm::determinant(transform) < 0.0F;
  thread_local std::vector<std::size_t> material_of;
  // Kept in step with `out`: skipped groups make the group index differ from the output index, and
  // the animations below need the material of each output.
  material_of.clear();
  std::size_t shown = 0;
  for (gfx::MeshGroup& g : groups) {
    // A material without a part has no texture to draw with: the group is skipped.
    if (g.material >= m.parts.size() || g.material >= materials.size()) continue;
    const auto [texture, blend] = m.parts[g.material];
    // Existing elements are reused before new ones are added. If `out` held 5 and 3 groups are
    // shown, the first 3 are overwritten and the final resize drops the rest.
    if (shown == out.size()) out.emplace_back();
    Posed& p = out[shown++];
    p.texture = texture;
    p.blend = blend;
    // The output gets the new vertices and the scratch group takes the old buffer, whose memory
    // can serve the next call.
    std::swap(p.vertices, g.vertices);
    p.faces = gfx::Faces::of_material(materials[g.material], mirrored);
    material_of.push_back(g.material);
  }
  out.resize(shown);
  // With no animation name the geometry is final, and material animations that fit any motion do
  // not play either.
  if (anim.empty()) return;

  // The material animations that play with this motion.
  const auto current = lumo::event::find_motion(*motions, anim);
  // True when `s` names a motion that shares its animation with the current one, so a material
  // animation can follow a motion known under another name.
  const auto belongs = [&](const std::string& s) {
    const auto it = motions->find(s);
    return current && it != motions->end() && it->second.anim == current->anim;
  };
  // A stem that matches no motion is tied to none of them, so it plays with whichever motion is
  // current.
  const auto plays = [&](const std::string& s) { return s == anim || belongs(s) || !motions->contains(s); };
  const nitro::bma0::MaterialAnimation* fade = nullptr;
  // Fades are chosen by rank: the exact name, then one that belongs to the motion, then one tied
  // to no motion. Given fades `walk` and `blink`, where only `walk` is also a motion, `walk` picks
  // the first and an unrelated `run` picks `blink`.
  for (const auto& pass : {0, 1, 2}) {
    for (const auto& [s, a] : m.fades) {
      const bool ok = pass == 0 ? s == anim : pass == 1 ? belongs(s) : !motions->contains(s);
      if (ok) {
        fade = &a;
        break;
      }
    }
    if (fade) break;
  }
  const nitro::bta0::TextureAnimation* scroll = m.scroll && plays(m.scroll->first) ? &m.scroll->second : nullptr;
  const PuppetModel::Pattern* pattern = m.pattern && plays(m.pattern->stem) ? &*m.pattern : nullptr;
  if (!fade && !scroll && !pattern) return;

  for (std::size_t k = 0; k < out.size(); ++k) {
    Posed& p = out[k];
    const std::string& mat = materials[material_of[k]].name;
    if (scroll) {
      const std::uint32_t f = material_frame(t, scroll->frames, looping);
      for (const auto& track : scroll->materials) {
        if (track.material != mat) continue;
        const float ss = track.scale[0].at(f);
        const float st = track.scale[1].at(f);
        const float ts = track.translation[0].at(f);
        const float tt = track.translation[1].at(f);
        // Scale comes before translation: u = 0.5 with scale 2 and shift 0.25 gives 1.25. Changing
        // the vertices in place does not add up over frames, as they were written anew for this
        // call.
        for (auto& v : p.vertices) v.uv = {v.uv[0] * ss + ts, v.uv[1] * st + tt};
        break;
      }
    }
    if (fade) {
      const std::uint32_t f = material_frame(t, fade->frames, looping);
      for (const auto& track : fade->materials) {
        if (track.material != mat) continue;
        using AlphaTrack = std::variant<nitro::bma0::Samples, nitro::bma0::Constant>;
        // Only a sampled track overrides the vertex alpha; a constant one leaves both colour and
        // blending as they were.
        if (std::holds_alternative<nitro::bma0::Samples>(static_cast<const AlphaTrack&>(track.alpha))) {
          // Samples run from 0 to 31, so 31 becomes 1.0 and 15 about 0.48. Blending is then
          // switched on even at full alpha.
          const float alpha = static_cast<float>(track.alpha.at(f)) / 31.0F;
          for (auto& v : p.vertices) v.color[3] = alpha;
          p.blend = true;
        }
        break;
      }
    }
    if (pattern) {
      const std::uint32_t f = material_frame(t, pattern->anim.frames, looping);
      for (const auto& track : pattern->anim.materials) {
        if (track.material != mat) continue;
        // Before a track's key applies, or for an image that was not decoded, the group keeps its
        // current texture.
        if (const auto key = track.at(f)) {
          const auto it = pattern->images.find({mat, key->texture, key->palette});
          if (it != pattern->images.end()) {
            p.texture = it->second.first;
            // Blending is only ever added here, so a swap to an opaque image does not cancel what
            // the fade above has set.
            p.blend = p.blend || it->second.second;
          }
        }
        break;
      }
    }
  }
}

}  // namespace lumo::scene
