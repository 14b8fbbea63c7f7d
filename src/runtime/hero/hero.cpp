/*
 * Builds a character from its look or from a fixed model folder, then poses it, tints it and
 * queues its meshes for drawing. Every load ends in upload, which works out the posing plans and
 * makes one GPU part per geometry entry. Each later pose goes through build_into, which poses the
 * body first because parts hang on its bone matrices, and pose_with then writes the entries to the
 * meshes by position. Asset numbers tie the tables together: 0 is the body and part i is i + 1, so
 * parts_ must keep its length and order once upload has run. Battle changes swap the motion table
 * and the weapon's attachment, never the parts.
 */
#include "runtime/hero/hero.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include "core/try.hpp"
#include "formats/cfgbin.hpp"
#include "formats/nitro/render.hpp"

namespace lumo::hero {
namespace {

namespace render = formats::nitro::render;
namespace cfgbin = formats::cfgbin;
using formats::nitro::bmd0::Model;

constexpr std::uint16_t kWeaponRow = 0x64;

// What a piece's textures are made from: the same key gives the same textures.
std::string piece_key(std::string_view path, const gfx::Recolor& recolor,
                      const std::vector<std::pair<std::string, gfx::Recolor>>& files) {
  std::string key(path);
  const auto add = [&](const gfx::Recolor& r) {
    for (const auto& e : r) key += fmt::format(",{}:{}", e.index, e.color);
  };
  // The bars keep a recolor of the whole piece apart from one of a single file: entry 3 set to 31
  // gives "path|,3:31" for the piece, but "path||f,3:31" for its file f.
  key += '|';
  add(recolor);
  for (const auto& [file, r] : files) {
    key += '|' + file;
    add(r);
  }
  return key;
}

// A model with the name its textures go by; upload adds "#" and the material number to the key.
struct Loaded {
  gfx::ModelAsset asset;
  std::string key;
};

// Keeps the first model of the file only. A failed load and an empty file both come back as
// errors, which lets assemble try a bare piece or leave the piece out.
core::Result<Loaded> load_piece(const Assets& assets, const Piece& piece, std::string_view dir = HERO_DIR) {
  const std::string path = fmt::format("{}/{}.nsbmd", dir, piece.model);
  gfx::TextureLibrary library = gfx::TextureLibrary::from_files(assets, piece.textures);
  library.recolor = piece.recolor;
  LUMO_TRY_ASSIGN(auto models, gfx::load_models(assets, path, library));
  if (models.empty()) return std::unexpected(core::Error::format("{} : aucun modèle", piece.model));
  return Loaded{std::move(models.front()), piece_key(path, piece.recolor, piece.textures)};
}

// A model of a folder with the folder's own textures.
core::Result<Loaded> load_in_folder(const Assets& assets, const std::string& dir, std::string_view name) {
  const std::string path = fmt::format("{}/{}.nsbmd", dir, name);
  const std::vector<std::string> dirs{dir};
  const gfx::TextureLibrary library = gfx::TextureLibrary::from_dirs(assets, dirs);
  LUMO_TRY_ASSIGN(auto models, gfx::load_models(assets, path, library));
  if (models.empty()) return std::unexpected(core::Error::format("{} : aucun modèle", name));
  // No recolor is applied here, so the path alone tells what the textures are made from. Keys from
  // piece_key have a bar after the path, so the two kinds do not mix.
  return Loaded{std::move(models.front()), path};
}

// The figurine's piece of a field piece: the same names with "p_" turned
// into "d_", in the figurine folder.
std::string figure_name(std::string_view name) {
  // Only a leading "p_" is replaced: "p_a1" gives "d_a1", while "a_p_1" stays as it is.
  return name.starts_with("p_") ? "d_" + std::string(name.substr(2)) : std::string(name);
}

// Recolors pass through unchanged, both the piece's own and those of its texture files; only names
// and folders differ.
Piece figure_piece(const Piece& piece) {
  Piece out{figure_name(piece.model), piece.recolor, {}};
  for (const auto& [path, recolor] : piece.textures) {
    // The old folder is dropped and the file name renamed: "x/y/p_a" becomes FIGURE_DIR followed
    // by "/d_a". A path without a slash is taken whole as the file name.
    const std::size_t slash = path.rfind('/');
    const std::string_view file =
        slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
    out.textures.emplace_back(fmt::format("{}/{}", FIGURE_DIR, figure_name(file)), recolor);
  }
  return out;
}

// An unknown name gives 0, so a piece hangs on the first object instead of failing the load. Where
// absence must be noticed, find_node is used instead.
std::size_t bone_index(const Model& model, std::string_view name) {
  for (std::size_t i = 0; i < model.objects.size(); ++i)
    if (model.objects[i].name == name) return i;
  return 0;
}

std::optional<std::size_t> find_node(const Model& model, std::string_view name) {
  for (std::size_t i = 0; i < model.objects.size(); ++i)
    if (model.objects[i].name == name) return i;
  return std::nullopt;
}

// A bone out of range, or one the pose gave no matrix, counts as identity, so a piece hung on it
// stays at the character's origin.
glm::mat4 world_of(const render::PosedModel& posed, std::size_t bone) {
  return bone < posed.world.size() && posed.world[bone] ? *posed.world[bone] : glm::mat4(1.0f);
}

// The span only views the caller's matrices, which must live through the call. Without locals the
// model is posed at rest. The model's name is put before the error, since one build poses several
// models.
core::Result<render::PosedModel> pose_model(const Model& model, const std::optional<std::vector<glm::mat4>>& locals) {
  std::optional<std::span<const glm::mat4>> span;
  if (locals) span = std::span<const glm::mat4>(*locals);
  auto posed = render::pose(model, span);
  if (!posed) return std::unexpected(core::Error::format("{} : {}", model.name, posed.error().message()));
  return std::move(*posed);
}

// One asset posed for a build: its matrices worked out by its plan, or, when
// the plan cannot make them, the asset posed whole (which then gives the
// error). The matrices' buffer is kept from build to build.
class AssetPose {
 public:
  // Must succeed before world or groups is called: after an error neither source holds a pose, and
  // world would read an empty whole_.
  core::Result<void> make(const gfx::ModelAsset& asset, const gfx::ModelPlans* plans,
                          const std::optional<std::vector<glm::mat4>>& locals) {
    std::optional<std::span<const glm::mat4>> span;
    if (locals) span = std::span<const glm::mat4>(*locals);
    whole_.reset();
    // The plan is kept only if it exists and could fill slots_ from these locals; null sends the
    // other methods to whole_.
    plans_ = plans != nullptr && plans->pose && plans->pose->matrices(asset.model, span, slots_) ? plans : nullptr;
    if (plans_ != nullptr) return {};
    LUMO_TRY_ASSIGN(auto posed, pose_model(asset.model, locals));
    whole_ = std::move(posed);
    return {};
  }
  glm::mat4 world(std::size_t bone) const {
    if (plans_ == nullptr) return world_of(*whole_, bone);
    const auto& world = plans_->pose->world;
    // The plan's table maps a bone to its slot in slots_. A bone without a slot gives identity,
    // the same answer world_of gives for a full pose.
    return bone < world.size() && world[bone] != render::PosePlan::NONE ? slots_[world[bone]] : glm::mat4(1.0f);
  }
  // The mesh groups under `transform` into `out`, whose buffers are used again.
  void groups(std::vector<gfx::MeshGroup>& out, const gfx::ModelAsset& asset, const glm::mat4& transform) const {
    if (plans_ != nullptr) {
      plans_->mesh.write(out, *plans_->pose, slots_, transform);
    } else {
      out = gfx::mesh_groups(asset, whole_->calls, transform);
    }
  }

 private:
  // Borrowed from the hero being built. The thread-local instances in build_into outlive heroes,
  // so the pointer holds only until the end of the build that set it; make replaces it before the
  // next use.
  const gfx::ModelPlans* plans_ = nullptr;
  std::vector<glm::mat4> slots_;
  std::optional<render::PosedModel> whole_;
};

// One entry per material of the asset, in material order, even for materials
// the pose draws nothing of: the GPU parts pair with entries by position.
// The entries' buffers are swapped with the groups', so that both are used
// again by the next build.
void add_groups(std::vector<Geometry>& out, std::size_t& used, std::size_t asset_no, const gfx::ModelAsset& asset,
                const AssetPose* posed, const glm::mat4& transform) {
  // Start of this asset's run of entries. With 5 entries used and 3 materials, the run is 5 to 7,
  // and the group of material 1 lands in out[6].
  const std::size_t first = used;
  for (std::size_t m = 0; m < asset.model.materials.size(); ++m) {
    // The vector grows before the reference is taken, as growing may move the entries and would
    // leave an earlier reference dangling.
    if (used == out.size()) out.emplace_back();
    Geometry& g = out[used++];
    g.asset = asset_no;
    g.material = m;
    g.vertices.clear();
  }
  // A hidden part stops here with its empty entries in place, so the total still equals the size
  // of gpu_, which pose_with checks.
  if (posed == nullptr) return;
  thread_local std::vector<gfx::MeshGroup> groups;
  posed->groups(groups, asset, transform);
  // The swap hands the entry's cleared buffer back to the group for reuse. Groups whose material
  // number is out of range are dropped, since they have no entry.
  for (auto& group : groups)
    if (group.material < asset.model.materials.size()) std::swap(out[first + group.material].vertices, group.vertices);
}

// The height of a model at rest: the extent of its triangles in y, at least 1.
core::Result<float> rest_extent(const Model& model) {
  LUMO_TRY_ASSIGN(const auto posed, pose_model(model, std::nullopt));
  // The bounds start crossed, so a model without triangles has an extent of minus infinity and
  // ends up as 1. Bounds of -2 and 30 give 32, and bounds of 0 and 0.5 give 1.
  float lo = std::numeric_limits<float>::max();
  float hi = std::numeric_limits<float>::lowest();
  for (const auto& call : posed.calls)
    for (const auto& v : call.triangles) {
      lo = std::min(lo, v.position.y);
      hi = std::max(hi, v.position.y);
    }
  // Written out: a NaN extent must give 1, which std::max would not.
  const float extent = hi - lo;
  return extent > 1.0f ? extent : 1.0f;
}

// A missing value, one of another type or a float that is not finite reads as 0, so a damaged
// table row cannot put NaN into a placement.
float value_number(const std::vector<cfgbin::Value>& values, std::size_t i) {
  if (i >= values.size()) return 0.0f;
  if (const auto* f = std::get_if<cfgbin::Float>(&values[i])) return std::isfinite(f->value) ? f->value : 0.0f;
  // Integers are stored unsigned but meant as signed here: 0xFFFFFFFF reads as -1.
  if (const auto* n = std::get_if<cfgbin::Int>(&values[i]))
    return static_cast<float>(static_cast<std::int32_t>(n->value));
  return 0.0f;
}

// Index 3 gives "arm1L", while 7 is past the table and gives the fallback. The result is a view,
// so the fallback must outlive it; the callers pass literals.
std::string_view value_bone(const std::vector<cfgbin::Value>& values, std::size_t i, std::string_view fallback) {
  if (i >= values.size()) return fallback;
  const auto* n = std::get_if<cfgbin::Int>(&values[i]);
  return n != nullptr && n->value < ATTACH_BONES.size() ? ATTACH_BONES[n->value] : fallback;
}

// Reads six values from `at`: the x, y, z offset, then the angles about x, y and z in radians. The
// matrix is offset × Z × Y × X, so a point is turned about x first, then y, then z, and moved
// last.
glm::mat4 placement(const std::vector<cfgbin::Value>& values, std::size_t at) {
  glm::mat4 m = glm::translate(glm::mat4(1.0f),
                               {value_number(values, at), value_number(values, at + 1), value_number(values, at + 2)});
  m = glm::rotate(m, value_number(values, at + 5), {0, 0, 1});
  m = glm::rotate(m, value_number(values, at + 4), {0, 1, 0});
  return glm::rotate(m, value_number(values, at + 3), {1, 0, 0});
}

// Drops the translation and brings the three axes to unit length. An axis of length zero cannot be
// normalized, so the input must not be flattened.
glm::mat4 rotation_only(const glm::mat4& m) {
  glm::mat4 r(1.0f);
  for (int c = 0; c < 3; ++c) r[c] = glm::vec4(glm::normalize(glm::vec3(m[c])), 0.0f);
  return r;
}

}  // namespace

// The environment is read again at each call, while height_ keeps the scale found when the hero
// was loaded.
float hero_scale() {
  constexpr float kDefault = 266.0f / 4096.0f;
  const char* text = std::getenv("LUMO_HERO_SCALE");
  if (text == nullptr) return kDefault;
  const std::string_view s(text);
  float v = 0.0f;
  // The whole text must be a number: "0.1x", an empty text, a leading space or a plus sign all
  // fall back to the default. Parsing does not depend on the locale.
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Not a positive finite number: heights, grid cells and every transform would break.
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v) || !(v > 0.0f)) return kDefault;
  return v;
}

// With the default scale this is 266 / 4096 × 0.56, about 0.0364.
float sprite_pixel() { return hero_scale() * 22.4f / 40.0f; }

std::pair<std::pair<std::string_view, glm::mat4>, std::pair<std::string_view, glm::mat4>> weapon_places(
    const Assets& assets, std::uint32_t kind) {
  // Used as it stands when the table cannot be read or parsed, or has no row for the kind; a
  // weapon can then still be hung.
  std::pair<std::pair<std::string_view, glm::mat4>, std::pair<std::string_view, glm::mat4>> out{
      {"chest", glm::mat4(1.0f)}, {"arm1R", glm::mat4(1.0f)}};
  const auto bytes = assets.read(WEAPON_TABLE);
  if (!bytes) return out;
  const auto table = formats::CfgBin::parse(*bytes);
  if (!table) return out;
  for (const auto& e : table->entries) {
    if (e.id != kWeaponRow || e.values.empty()) continue;
    const auto* k = std::get_if<cfgbin::Int>(&e.values[0]);
    if (k == nullptr || k->value != kind) continue;
    // Value 0 of a row is the kind, 1 the back bone, 2 to 7 the back placement, 8 the hand bone
    // and 9 to 14 the hand placement. A short row falls back to the default bones and to zeros.
    // The first matching row wins.
    out.first = {value_bone(e.values, 1, "chest"), placement(e.values, 2)};
    out.second = {value_bone(e.values, 8, "arm1R"), placement(e.values, 9)};
    break;
  }
  return out;
}

core::Result<Hero> Hero::load(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures,
                              const field::Appearance& look) {
  return assemble(gpu, assets, textures, look, false);
}

core::Result<Hero> Hero::load_figure(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures,
                                     const field::Appearance& look) {
  return assemble(gpu, assets, textures, look, true);
}

std::vector<std::string> Hero::figure_dirs(const MotionSet& set, bool female) {
  const std::string_view sex = female ? "119" : "109";
  // The first two characters of the set's name are dropped: "ab0300" for a man gives the folder
  // "md0300109.chr". A name of two characters or fewer counts as "0200", which makes the second
  // and third folders the same.
  const std::string_view rest = set.name.size() > 2 ? std::string_view(set.name).substr(2) : std::string_view("0200");
  return {fmt::format("{}/md0200{}_start.chr", MOTION_DIR, sex), fmt::format("{}/md{}{}.chr", MOTION_DIR, rest, sex),
          fmt::format("{}/md0200{}.chr", MOTION_DIR, sex)};
}

// Body and legs are required, each with a bare piece as second choice. The head piece, shield,
// weapon, wings and halo are left out when their models do not load. The body comes first because
// the other pieces look up their joints in its skeleton.
core::Result<Hero> Hero::assemble(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures,
                                  const field::Appearance& look, bool figure) {
  Outfit outfit = Outfit::of(assets, look);
  // Names are turned before anything loads, so that the bare fallbacks and the weapon are also
  // looked for in the figurine folder.
  if (figure) {
    for (Piece* p : {&outfit.body, &outfit.legs, &outfit.face, &outfit.bare_body, &outfit.bare_legs})
      *p = figure_piece(*p);
    for (std::optional<Piece>* p : {&outfit.hair, &outfit.head, &outfit.shield})
      if (*p) **p = figure_piece(**p);
    if (outfit.weapon) outfit.weapon->first = figure_piece(outfit.weapon->first);
  }
  const std::string_view dir = figure ? FIGURE_DIR : HERO_DIR;
  const auto piece_of = [&](const Piece& piece) { return load_piece(assets, piece, dir); };
  Hero hero;
  auto body = piece_of(outfit.body);
  if (!body) body = piece_of(outfit.bare_body);
  if (!body) return std::unexpected(std::move(body).error());
  hero.body_ = std::move(body->asset);
  hero.keys_.push_back(std::move(body->key));
  const Model& skeleton = hero.body_.model;
  const auto joint = [&](std::string_view name) { return bone_index(skeleton, name); };
  // These scales go to the right of the bone matrix, so a piece grows about its joint and the
  // joint itself does not move.
  const glm::mat4 head_scale = glm::scale(glm::mat4(1.0f), look.build.part(field::Scaled::Head));
  const glm::mat4 held_scale = glm::scale(glm::mat4(1.0f), look.build.part(field::Scaled::Held));
  // Adds to parts_ and keys_ together. The body's key is already at 0, so the key of part i sits
  // at i + 1. Returns the part number; extras_ needs an asset number, hence the + 1 at its
  // callers.
  const auto add = [&](Loaded loaded, Attach attach) {
    hero.parts_.emplace_back(std::move(loaded.asset), attach);
    hero.keys_.push_back(std::move(loaded.key));
    return hero.parts_.size() - 1;
  };

  auto legs = piece_of(outfit.legs);
  if (!legs) legs = piece_of(outfit.bare_legs);
  if (!legs) return std::unexpected(std::move(legs).error());
  add(std::move(*legs), Attach::skeleton());
  // The field model needs its hair and face; the menus' figurine shows what it finds.
  for (const Piece* piece : {outfit.hair ? &*outfit.hair : nullptr, &outfit.face}) {
    if (piece == nullptr) continue;
    auto loaded = piece_of(*piece);
    if (!loaded && !figure) return std::unexpected(std::move(loaded).error());
    if (loaded) add(std::move(*loaded), Attach::joint_at(joint("head"), head_scale));
  }
  if (outfit.head)
    if (auto head = piece_of(*outfit.head)) add(std::move(*head), Attach::joint_at(joint("head"), head_scale));
  if (outfit.shield)
    if (auto shield = piece_of(*outfit.shield))
      hero.shield_ = add(std::move(*shield), Attach::joint_at(joint("arm1L"), held_scale));

  if (look.skyborn) {
    LUMO_TRY_ASSIGN(const auto rest, pose_model(skeleton, std::nullopt));
    const std::string wing_dir = fmt::format("{}/{}.chr", CHARA_SUB, WINGS);
    if (auto wings = load_in_folder(assets, wing_dir, WINGS)) {
      const std::size_t bone = joint("chest");
      // Read before the model is moved into parts_, because load_motions still needs the object
      // count afterwards.
      const std::size_t objects = wings->asset.model.objects.size();
      // The wings are modelled in place, so the inverse of the chest's rest matrix cancels the
      // bone at rest. If the chest rests at height 10 and is posed at 12, without rotation or
      // scale, the wings rise by 2.
      const std::size_t part = add(std::move(*wings), Attach::follow(bone, glm::inverse(world_of(rest, bone))));
      auto table = std::make_shared<event::MotionMap>();
      event::load_motions(assets, wing_dir, objects, *table);
      hero.wings_ = std::pair(part, std::move(table));
      hero.extras_.push_back(part + 1);
    }
    const std::string halo_dir = fmt::format("{}/{}.chr", CHARA_SUB, HALO);
    if (auto halo = load_in_folder(assets, halo_dir, HALO))
      hero.extras_.push_back(add(std::move(*halo), Attach::joint(joint("head"))) + 1);
  }

  hero.set_ = outfit.motions;
  if (outfit.weapon) {
    const auto& [piece, kind] = *outfit.weapon;
    if (auto weapon = piece_of(piece)) {
      const auto [back, hand] = weapon_places(assets, kind);
      if (kind == CLAWS) {
        const glm::mat4 turned = glm::rotate(glm::mat4(1.0f), glm::pi<float>(), {0, 1, 0}) * held_scale;
        // A copy, since the original is moved into its own part below. This second claw is not the
        // part recorded in weapon_, so hold_weapon leaves it on the left arm.
        add(*weapon, Attach::joint_at(joint("arm1L"), turned));
      }
      // The held scale comes after the table's placement, so the weapon changes size in its own
      // frame while the table's offset keeps its length.
      const BonePlace back_place{joint(back.first), back.second * held_scale};
      const BonePlace hand_place{joint(hand.first), hand.second * held_scale};
      const std::size_t part = add(std::move(*weapon), Attach::joint_at(back_place.bone, back_place.placement));
      hero.weapon_ = HeldWeapon{part, back_place, hand_place};
      const std::string weapon_dir = hero.set_.weapon_dir();
      // These kinds have a second model for the attack, named with a trailing "a" and keeping the
      // piece's recolor and textures. If it does not load, attack_ stays empty and the held weapon
      // is shown during the attack too.
      if (kind == WHIP || kind == BOW) {
        Piece drawn = piece;
        drawn.model += 'a';
        if (auto model = piece_of(drawn)) {
          const std::size_t bones = model->asset.model.objects.size();
          const std::size_t at = add(std::move(*model), Attach::skeleton());
          hero.attack_ = std::pair(AttackWeapon(lumo::hero::motions(assets, {weapon_dir}, bones, false)), at);
        }
      } else if (kind == BOOMERANG) {
        // The carrier is posed but never drawn, so it is not added to parts_. The empty part
        // number beside it keeps the held weapon visible while the node moves it.
        if (auto carrier = load_in_folder(assets, weapon_dir, hero.set_.name + "bw")) {
          if (const auto node = find_node(carrier->asset.model, "weapon")) {
            const std::size_t bones = carrier->asset.model.objects.size();
            hero.attack_ =
                std::pair(AttackWeapon(Carrier{std::move(carrier->asset),
                                               lumo::hero::motions(assets, {weapon_dir}, bones, false), *node}),
                          std::nullopt);
          }
        }
      }
    }
  }

  // The qualified name is needed: inside the class, plain `motions` would find the member
  // accessor.
  hero.motions_ =
      lumo::hero::motions(assets, figure ? figure_dirs(hero.set_, look.female()) : hero.set_.field_dirs(assets),
                          skeleton.objects.size(), false);
  hero.body_scale_ = look.build.body();
  LUMO_TRY_ASSIGN(const float extent, rest_extent(skeleton));
  // Only the body's own triangles count, so hair or a head piece does not change the height. An
  // extent of 20 at the default scale with no body scaling gives 20 × 1.15 × 0.0649, about 1.49.
  hero.height_ = extent * 1.15f * hero_scale() * hero.body_scale_.y;
  LUMO_TRY(hero.upload(gpu, textures));
  return hero;
}

// Number 7 gives "s007.chr"; battle adds the same name with each suffix. The plain folder must
// stay first, because chara loads the model from the front of the list.
std::vector<std::string> Hero::chara_dirs(std::uint32_t n, bool battle) {
  std::vector<std::string> dirs{fmt::format("{}/s{:03}.chr", CHARA_SUB, n)};
  if (battle)
    for (const std::string_view x : {"f", "b", "be", "bm", "s"})
      dirs.push_back(fmt::format("{}/s{:03}{}.chr", CHARA_SUB, n, x));
  return dirs;
}

core::Result<Hero> Hero::fixed(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures,
                               const std::string& dir, std::string_view name) {
  Hero hero;
  auto model = load_in_folder(assets, dir, name);
  if (!model) return std::unexpected(core::Error::format("{} : aucun modèle", name));
  hero.body_ = std::move(model->asset);
  hero.keys_.push_back(std::move(model->key));
  hero.motions_ = lumo::hero::motions(assets, {dir}, hero.body_.model.objects.size(), false);
  LUMO_TRY_ASSIGN(const float extent, rest_extent(hero.body_.model));
  hero.height_ = extent * 1.15f * hero_scale();
  LUMO_TRY(hero.upload(gpu, textures));
  return hero;
}

core::Result<Hero> Hero::chara(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures, std::uint32_t n) {
  auto hero = fixed(gpu, assets, textures, chara_dirs(n, false).front(), fmt::format("s{:03}", n));
  // This number makes the battle changes take their motions from chara_dirs instead of from the
  // motion set.
  if (hero) hero->chara_ = n;
  return hero;
}

// Runs last in a load, once body_ and parts_ are final. The plans are made first because the build
// below already uses them. That build fixes the order of gpu_ that later poses must match.
core::Result<void> Hero::upload(gfx::GpuDevice& gpu, gfx::Textures& textures) {
  plans_.clear();
  plans_.push_back(std::make_shared<const gfx::ModelPlans>(gfx::ModelPlans::of(body_)));
  for (const auto& part : parts_)
    plans_.push_back(std::make_shared<const gfx::ModelPlans>(gfx::ModelPlans::of(part.first)));
  LUMO_TRY_ASSIGN(auto geometry, build("stand", 0.0f, true, std::nullopt, glm::mat4(1.0f)));
  gpu_.clear();
  gpu_asset_.clear();
  for (const Geometry& g : geometry) {
    const gfx::ModelAsset& asset = g.asset == 0 ? body_ : parts_[g.asset - 1].first;
    const auto& material = asset.model.materials[g.material];
    // A material past the end of the images, or one without an image, is drawn with the white
    // texture.
    const auto& image = g.material < asset.images.size() ? asset.images[g.material] : std::nullopt;
    const gfx::TexId texture =
        image ? textures.add_material_once(gpu, fmt::format("{}#{}", keys_[g.asset], g.material), *image, material)
              : textures.white(gpu);
    gpu_.push_back({gpu.faced_mesh(g.vertices, gfx::Faces::of_material(material, false)), texture,
                    gfx::needs_blend(material, image)});
    gpu_asset_.push_back(g.asset);
  }
  return {};
}

// The wings rest while the skyborn tint is on and beat otherwise. Without wings there is no
// motion, which also stops advance_wings.
std::optional<event::Motion> Hero::wing_motion() const {
  if (!wings_) return std::nullopt;
  return event::find_motion(*wings_->second, skyborn_tint_ ? "stand" : "run");
}

core::Result<std::vector<Geometry>> Hero::build(std::string_view anim, float t, bool looping,
                                                const std::optional<event::Fade>& fade,
                                                const glm::mat4& transform) const {
  std::vector<Geometry> out;
  LUMO_TRY(build_into(out, anim, t, looping, fade, transform));
  return out;
}

// Null is a valid answer: AssetPose then poses the asset whole, which is slower but needs no plan.
const gfx::ModelPlans* Hero::plans_of(std::size_t asset) const {
  return asset < plans_.size() && plans_[asset] ? plans_[asset].get() : nullptr;
}

core::Result<void> Hero::build_into(std::vector<Geometry>& out, std::string_view anim, float t, bool looping,
                                    const std::optional<event::Fade>& fade, const glm::mat4& transform) const {
  const auto locals = [&](const Model& model) -> std::optional<std::vector<glm::mat4>> {
    // Matrices given by pose_locals come before any motion, but only for a model with the same
    // number of objects. Legs with another count fall through to the named motion.
    if (forced_ && forced_->size() == model.objects.size()) return forced_;
    if (!motions_) return std::nullopt;
    return event::pose_locals(*motions_, model.objects, anim, t, looping, fade);
  };
  // The body's proportions are applied in the character's own frame, before the caller's turn and
  // move. Parts are placed under T as well and so scale with the body.
  const glm::mat4 T = transform * glm::scale(glm::mat4(1.0f), body_scale_);
  std::size_t used = 0;
  // Whatever way the build ends, only the entries made this time stay.
  struct Trim {
    std::vector<Geometry>& out;
    std::size_t& used;
    ~Trim() { out.resize(used); }
  } trim{out, used};
  // Two are needed because the body's matrices are still read while each piece is posed. Being
  // thread-local, they keep their buffers between builds without threads sharing them.
  thread_local AssetPose body;
  thread_local AssetPose piece;
  LUMO_TRY(body.make(body_, plans_of(0), locals(body_.model)));
  add_groups(out, used, 0, body_, &body, T);

  const bool attacking = anim == ATTACK;
  std::optional<std::size_t> attack_part;
  std::optional<glm::mat4> carrier;
  if (attack_) {
    attack_part = attack_->second;
    if (const auto* c = std::get_if<Carrier>(&attack_->first); c != nullptr && attacking) {
      std::optional<std::vector<glm::mat4>> pose;
      if (const auto hit = c->motions->find(ATTACK); hit != c->motions->end())
        pose = hit->second.locals(c->asset.model.objects, t, false);
      LUMO_TRY_ASSIGN(const auto posed, pose_model(c->asset.model, pose));
      // This matrix stands in for the hand bone during the attack. When the carrier has no attack
      // motion, its rest pose supplies it.
      carrier = world_of(posed, c->node);
    }
  }
  const bool attack_model = attack_part.has_value();
  for (std::size_t i = 0; i < parts_.size(); ++i) {
    const auto& [asset, attach] = parts_[i];
    const bool held = weapon_ && weapon_->part == i;
    // An empty shield_ compares unequal to every number, so a hero without a shield needs no
    // separate test.
    bool hidden = gear_hidden_ && (held || shield_ == i);
    std::optional<std::vector<glm::mat4>> pose;
    glm::mat4 where = T;
    switch (attach.kind) {
      case Attach::Kind::Skeleton:
        // The attack model sits in parts_ all the time and shows only during the attack motion.
        if (attack_part == i) {
          hidden = hidden || !attacking;
          // The attack model's own motion, looked up exactly: at rest when it has none.
          const auto* table = std::get_if<event::Motions>(&attack_->first);
          if (attacking && table != nullptr && *table)
            if (const auto hit = (*table)->find(ATTACK); hit != (*table)->end())
              pose = hit->second.locals(asset.model.objects, t, false);
        } else {
          // Pieces such as the legs run the body's motion on their own objects; the body's
          // computed matrices are not used for them.
          pose = locals(asset.model);
        }
        break;
      case Attach::Kind::Joint: where = T * body.world(attach.bone); break;
      case Attach::Kind::JointAt: {
        glm::mat4 joint = body.world(attach.bone);
        // The held weapon gives way to its attack model, which the Skeleton case shows during the
        // same motion.
        if (held && attacking && attack_model) hidden = true;
        if (held && carrier) joint = *carrier;
        where = T * joint * attach.placement;
        break;
      }
      case Attach::Kind::Follow: {
        const auto wing = wings_ && wings_->first == i ? wing_motion() : std::nullopt;
        // With a motion, only the rotation of the rest inverse is kept, so the wings start from
        // the chest bone's position. Without one, the full inverse leaves them where they were
        // modelled.
        if (wing) {
          pose = wing->locals(asset.model.objects, wing_clock_, true);
          where = T * body.world(attach.bone) * rotation_only(attach.placement);
        } else {
          where = T * body.world(attach.bone) * attach.placement;
        }
        break;
      }
    }
    // A hidden piece is not posed, but its entries are still reserved, otherwise the entries of
    // later parts would shift onto the wrong meshes.
    if (hidden) {
      add_groups(out, used, i + 1, asset, nullptr, where);
      continue;
    }
    LUMO_TRY(piece.make(asset, plans_of(i + 1), pose));
    add_groups(out, used, i + 1, asset, &piece, where);
  }
  return {};
}

void Hero::pose_with(gfx::GpuDevice& gpu, std::string_view anim, float t, bool looping,
                     const std::optional<event::Fade>& fade, const glm::mat4& transform) {
  // The geometry of a pose, kept between frames so that posing allocates nothing once it has room.
  thread_local std::vector<Geometry> geometry;
  // Meshes pair with entries by position, so a different count means nothing can be paired.
  // Nothing is written before this test, so the previous pose stays on screen.
  if (!build_into(geometry, anim, t, looping, fade, transform) || geometry.size() != gpu_.size()) return;
  for (std::size_t i = 0; i < gpu_.size(); ++i) {
    Geometry& g = geometry[i];
    const bool extra = std::find(extras_.begin(), extras_.end(), g.asset) != extras_.end();
    // The skyborn tint spares the wings and halo, while tint_ replaces it and covers every asset.
    // Either one touches only paletted materials.
    const std::optional<event::Tint> own = extra ? std::nullopt : skyborn_tint_;
    const std::optional<event::Tint> used = tint_ ? tint_ : own;
    const gfx::ModelAsset& asset = g.asset == 0 ? body_ : parts_[g.asset - 1].first;
    if (used && event::paletted(asset.model.materials[g.material])) event::tint(g.vertices, *used);
    // Vertices are written anew by each build, so the factor does not pile up over frames: 0.5
    // halves the model's own opacity once.
    if (alpha_)
      for (gfx::MeshVertex& v : g.vertices) v.color[3] *= *alpha_;
    gpu.update_mesh(gpu_[i].mesh, g.vertices);
  }
}

void Hero::pose_locals(gfx::GpuDevice& gpu, std::vector<glm::mat4> locals, const glm::mat4& transform) {
  // Set for this one call and cleared after it, so later builds go back to the motion table.
  forced_ = std::move(locals);
  pose_with(gpu, "", 0.0f, false, std::nullopt, transform);
  forced_.reset();
}

void Hero::pose_scene(gfx::GpuDevice& gpu, const event::MotionMap& scene, const event::PartyPose& pose,
                      const glm::mat4& transform) {
  if (motions_) {
    const auto copy = [&](const std::string& name) {
      // The hero's own motion of that name wins over the scene's. The table is held by a shared
      // pointer, so copies of the hero that share it see the added motions; a change of battle
      // state loads a new table without them.
      if (name.empty() || motions_->contains(name)) return;
      if (const auto hit = scene.find(name); hit != scene.end()) motions_->emplace(name, hit->second);
    };
    copy(pose.anim);
    if (pose.fade) copy(pose.fade->anim);
  }
  pose_with(gpu, pose.anim, pose.at, pose.looping, pose.fade, transform);
}

// Changes only how the part is attached. Its meshes stay as they are until the next pose, and
// nothing has to be uploaded again.
void Hero::hold_weapon(bool in_hand) {
  if (!weapon_) return;
  const BonePlace& place = in_hand ? weapon_->hand : weapon_->back;
  parts_[weapon_->part].second = Attach::joint_at(place.bone, place.placement);
}

// Motions are loaded only on the change of state, so a repeated call costs no reading and just
// puts the weapon back in the hand.
void Hero::enter_battle(const Assets& assets) {
  if (!in_battle_) {
    const auto dirs = chara_ ? chara_dirs(*chara_, true) : set_.battle_dirs(assets);
    motions_ = lumo::hero::motions(assets, dirs, body_.model.objects.size(), !chara_);
    in_battle_ = true;
  }
  hold_weapon(true);
}

void Hero::leave_battle(const Assets& assets) {
  if (in_battle_) {
    const auto dirs = chara_ ? chara_dirs(*chara_, false) : set_.field_dirs(assets);
    motions_ = lumo::hero::motions(assets, dirs, body_.model.objects.size(), false);
    in_battle_ = false;
  }
  hold_weapon(false);
}

void Hero::advance_wings(float dt) {
  const auto wing = wing_motion();
  if (!wing) return;
  // A dt of 0.034 makes 2 steps of 17 thousandths; at a speed of 0.25 the clock gains 0.5.
  wing_clock_ += dt * 1000.0f / 17.0f * wing->speed;
  // The wing motion loops: kept within one length, the clock never grows so
  // large that a frame's step rounds away.
  const float len = wing->duration();
  if (len > 0.0f && std::isfinite(wing_clock_)) wing_clock_ = std::fmod(wing_clock_, len);
  // A NaN or infinite clock would stay so at every later step, so it starts again from 0.
  if (!std::isfinite(wing_clock_)) wing_clock_ = 0.0f;
}

void Hero::draw(gfx::Frame& frame, const gfx::Textures& textures, bool hide_extras) const {
  draw_hiding(frame, textures, {hide_extras, hide_extras});
}

void Hero::draw_hiding(gfx::Frame& frame, const gfx::Textures& textures, std::array<bool, 2> hide) const {
  for (std::size_t i = 0; i < gpu_.size(); ++i) {
    const std::size_t asset = gpu_asset_[i];
    bool skip = false;
    // Flag k belongs to the k-th entry of extras_, in load order: the wings, then the halo when
    // both loaded.
    for (std::size_t k = 0; k < extras_.size() && k < 2; ++k) skip = skip || (hide[k] && extras_[k] == asset);
    if (skip) continue;
    // The frame keeps pointers into gpu_ and the texture store, so the hero must not be moved,
    // destroyed or uploaded again before the frame is drawn.
    frame.meshes.push_back({&gpu_[i].mesh, &textures.get(gpu_[i].texture), gpu_[i].blend});
  }
}

std::map<std::string, glm::mat4> Hero::bones(std::string_view anim, float t, bool looping,
                                             const std::optional<event::Fade>& fade, const glm::mat4& transform) const {
  std::map<std::string, glm::mat4> out;
  if (!motions_) return out;
  const auto locals = event::pose_locals(*motions_, body_.model.objects, anim, t, looping, fade);
  AssetPose posed;
  if (!posed.make(body_, plans_of(0), locals)) return out;
  const glm::mat4 T = transform * glm::scale(glm::mat4(1.0f), body_scale_);
  // Uses the same scaled transform as build_into, so the matrices match the drawn body for the
  // same motion and time. When two objects share a name, the first is kept.
  for (std::size_t i = 0; i < body_.model.objects.size(); ++i)
    out.emplace(body_.model.objects[i].name, T * posed.world(i));
  return out;
}

std::optional<event::Tint> skyborn_tint(bool skyborn, std::optional<std::uint8_t> celestial,
                                        std::string_view map_code) {
  // A known celestial state decides alone: state 0 gives no tint even on a map coded "A1". Without
  // a state, "A1" gives the tint and "X01" does not.
  const bool among_humans = celestial ? *celestial == 1 : !map_code.starts_with('X');
  return skyborn && among_humans ? std::optional(event::SKYBORN_TINT) : std::nullopt;
}

void pose_field_hero(gfx::GpuDevice& gpu, Hero& hero, FieldPose& field, bool debug, std::ostream& err) {
  const bool known = hero.motions_ && hero.motions_->contains(field.anim);
  if (!known && !field.event) {
    if (debug) err << fmt::format("héros : animation « {} » introuvable, attente\n", field.anim);
    // Written back to the field, so the hero stays in a looping "stand" on later frames until the
    // field names another motion.
    field.anim = "stand";
    field.anim_time = 0.0f;
    field.anim_once = false;
  } else if (!known && debug) {
    err << fmt::format("héros : animation « {} » introuvable\n", field.anim);
  }
  hero.skyborn_tint_ = skyborn_tint(field.skyborn, field.celestial, field.map_code);
  // Read from the last step to the first: the model is scaled, turned about y, then moved. The
  // position and zoom height are therefore in map units, untouched by the hero scale.
  glm::mat4 transform = glm::translate(glm::mat4(1.0f), field.position + glm::vec3(0.0f, field.zoom_height, 0.0f));
  transform = glm::rotate(transform, field.facing, {0.0f, 1.0f, 0.0f});
  transform = glm::scale(transform, glm::vec3(hero_scale()));
  hero.pose_with(gpu, field.anim, field.anim_time, !field.anim_once, field.anim_fade, transform);
}

float Hero::motion_speed(std::string_view name) const {
  if (!motions_) return 0.25f;
  const auto hit = motions_->find(name);
  return hit == motions_->end() ? 0.25f : hit->second.speed;
}

}  // namespace lumo::hero
