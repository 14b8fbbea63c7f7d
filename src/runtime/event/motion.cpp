/*
 * Builds a table of named motions from animation files and timeline rows, then samples it into one
 * local matrix per object. Loading fills the map; `pose_locals` looks a name up through
 * `find_motion`, samples it with `Motion::locals` and mixes in the previous motion with `blend`
 * while a fade runs. Motions cut from one file share its animation by pointer, and `only_motion`
 * relies on that identity. Vertex tinting and the palette test stand apart from this path.
 */
#include "runtime/event/motion.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/matrix.hpp>

#include "core/checked.hpp"
#include "core/utf8.hpp"
#include "formats/cfgbin.hpp"

namespace lumo::event {
namespace {

namespace bca0 = formats::nitro::bca0;
namespace cfgbin = formats::cfgbin;

constexpr std::uint16_t kTimelineRow = 102;

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Expects a path that ends with the extension, as the callers check first; otherwise the length
// would be cut wrongly. "a/walk.nsbca" gives "walk".
std::string_view stem_of(std::string_view path, std::string_view extension) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return name.substr(0, name.size() - extension.size());
}

// A timeline number: integers convert, floats stay, strings count 0. A float
// that is not finite counts 0 too, so that nothing NaN enters a motion.
float number(const cfgbin::Value& v) {
  if (const auto* i = std::get_if<cfgbin::Int>(&v)) return static_cast<float>(static_cast<std::int32_t>(i->value));
  if (const auto* f = std::get_if<cfgbin::Float>(&v)) return std::isfinite(f->value) ? f->value : 0.0f;
  return 0.0f;
}

// Frames count from 0, so 30 frames end at 29; an empty animation gives 0.
float last_frame(const JointAnimation& a) { return a.frames > 0 ? static_cast<float>(a.frames - 1) : 0.0f; }

Motion whole(const std::shared_ptr<const JointAnimation>& anim, float speed) {
  return {anim, 0.0f, last_frame(*anim), speed, true};
}

// The animation of the file that fits a skeleton of `nodes` objects: the first
// of that count, else the first within two of it.
std::optional<JointAnimation> fitting(std::vector<JointAnimation> anims, std::size_t nodes) {
  // Exact counts are tried over the whole list first: for 20 nodes, a file holding 18 and 20
  // yields the second. With 18 and 21 the 18 wins, by order and not by closeness.
  for (auto& a : anims)
    if (a.nodes.size() == nodes) return std::move(a);
  for (auto& a : anims) {
    const std::size_t n = a.nodes.size();
    // Subtracts the smaller from the larger because unsigned sizes would wrap.
    if ((n > nodes ? n - nodes : nodes - n) <= 2) return std::move(a);
  }
  return std::nullopt;
}

struct Row {
  std::string name;
  float first;
  float last;
  float speed;
};

}  // namespace

float Motion::duration() const { return std::max(last - first, 0.0f); }

std::vector<glm::mat4> Motion::locals(std::span<const Object> objects, float t, bool looping) const {
  if (!anim) return {};
  const float len = duration();
  if (!std::isfinite(t)) t = 0.0f;
  // For a motion over frames 10 to 20, t = 23 loops to 3 (frame 13) or, without looping, stops at
  // 10 (frame 20). The length test keeps `fmod` from dividing by zero, which would give NaN.
  t = looping && len > 0.0f ? std::fmod(t, len) : std::min(t, len);
  const float max = last_frame(*anim);
  float f = std::clamp(first + t, 0.0f, max);
  // `std::clamp` lets NaN through, so it is caught here, before the conversion to a frame number.
  if (!std::isfinite(f)) f = 0.0f;
  const float a = std::floor(f);
  // The second frame never passes the motion's end, so a section does not bleed into the next one
  // of the same file. Frame 13.25 mixes 13 and 14 at 0.25; at the end both are the same frame.
  const float b = std::max(a, std::min(a + 1.0f, std::min(last, max)));
  return anim->locals_between(objects, core::saturating_cast<std::uint32_t>(a), core::saturating_cast<std::uint32_t>(b),
                              f - a);
}

void load_motions(const Assets& assets, std::string_view dir, std::size_t nodes, MotionMap& motions) {
  const std::vector<std::string> files = assets.files_in(dir);
  load_motion_files(assets, files, nodes, motions);
}

// Reads all animations before any row, so the order of the two file kinds in the list does not
// matter. A file that cannot be read or parsed, or an animation that does not fit, is skipped
// silently.
void load_motion_files(const Assets& assets, std::span<const std::string> files, std::size_t nodes,
                       MotionMap& motions) {
  // Kept animations by file stem, in list order.
  std::vector<std::pair<std::string, std::shared_ptr<const JointAnimation>>> kept;
  std::vector<Row> rows;
  for (const std::string& path : files) {
    if (!ends_with(path, ".nsbca")) continue;
    const auto bytes = assets.read(path);
    if (!bytes) continue;
    auto anims = bca0::parse(*bytes);
    if (!anims) continue;
    auto anim = fitting(std::move(*anims), nodes);
    if (!anim) continue;
    kept.emplace_back(std::string(stem_of(path, ".nsbca")), std::make_shared<const JointAnimation>(std::move(*anim)));
  }
  for (const std::string& path : files) {
    if (!ends_with(path, ".bcfg")) continue;
    const auto bytes = assets.read(path);
    if (!bytes) continue;
    const auto table = formats::CfgBin::parse(*bytes);
    if (!table) continue;
    for (const auto& e : table->entries) {
      if (e.id != kTimelineRow || e.values.size() < 4) continue;
      const auto* name = std::get_if<cfgbin::Str>(&e.values[0]);
      if (name == nullptr) continue;
      rows.push_back({name->bytes ? core::utf8_lossy(*name->bytes) : std::string(), number(e.values[1]),
                      number(e.values[2]), number(e.values[3])});
    }
  }
  // With duplicate stems the first file kept wins.
  const auto file_of = [&](std::string_view stem) -> std::shared_ptr<const JointAnimation> {
    for (const auto& [s, a] : kept)
      if (s == stem) return a;
    return nullptr;
  };
  const std::shared_ptr<const JointAnimation> single = kept.size() == 1 ? kept.front().second : nullptr;
  // This load's motions first: a whole-file motion only takes a name that no
  // row and no earlier file of the same load gave. The load as a whole then
  // replaces what earlier loads put in the table, so that a later folder's
  // motion wins over an earlier folder's of the same name.
  MotionMap loaded;
  for (const Row& row : rows) {
    // A row named after a file plays that whole file: its speed is used, its frame range is not.
    if (const auto own = file_of(row.name)) {
      loaded.insert_or_assign(row.name, whole(own, row.speed));
      continue;
    }
    // Other rows are sections. Their owner is the first row that names a file and whose range
    // holds their first frame, and frames are rebased to it: owner 100 to 160 and row 120 to 140
    // give 20 to 40.
    const auto owner = std::find_if(rows.begin(), rows.end(), [&](const Row& o) {
      return file_of(o.name) != nullptr && o.first <= row.first && row.first <= o.last;
    });
    if (owner != rows.end()) {
      loaded.insert_or_assign(
          row.name, Motion{file_of(owner->name), row.first - owner->first, row.last - owner->first, row.speed, false});
    } else if (single) {
      loaded.insert_or_assign(row.name, Motion{single, row.first, row.last, row.speed, false});
    }
  }
  for (const auto& [stem, anim] : kept) {
    loaded.try_emplace(anim->name, whole(anim, 0.5f));
    loaded.try_emplace(stem, whole(anim, 0.5f));
  }
  for (auto& [name, motion] : loaded) motions.insert_or_assign(name, std::move(motion));
}

// Falls back from the exact name to "stand", then to `only_motion`; none when that is ambiguous
// too.
std::optional<Motion> find_motion(const MotionMap& motions, std::string_view name) {
  if (const auto hit = motions.find(name); hit != motions.end()) return hit->second;
  if (const auto hit = motions.find(std::string_view("stand")); hit != motions.end()) return hit->second;
  return only_motion(motions);
}

// The scene's exact match comes before the fallbacks of the own table, whose "stand" would
// otherwise hide it.
std::optional<Motion> mate_motion(const MotionMap& scene, const MotionMap* own, std::string_view name) {
  if (own == nullptr) return find_motion(scene, name);
  if (const auto hit = own->find(name); hit != own->end()) return hit->second;
  if (const auto hit = scene.find(name); hit != scene.end()) return hit->second;
  return find_motion(*own, name);
}

// Gives a motion only when all entries share one animation, preferring a section over the whole
// file.
std::optional<Motion> only_motion(const MotionMap& motions) {
  if (motions.empty()) return std::nullopt;
  const auto& anim = motions.begin()->second.anim;
  for (const auto& [name, m] : motions)
    if (m.anim != anim) return std::nullopt;
  for (const auto& [name, m] : motions)
    if (!m.own) return m;
  return motions.begin()->second;
}

std::optional<std::vector<glm::mat4>> pose_locals(const MotionMap& motions, std::span<const Object> objects,
                                                  std::string_view anim, float at, bool looping,
                                                  const std::optional<Fade>& fade) {
  if (anim.empty()) return std::nullopt;
  const auto current = find_motion(motions, anim);
  if (!current) return std::nullopt;
  std::vector<glm::mat4> now = current->locals(objects, at, looping);
  // The weight is the share of the previous pose: 0.25 keeps a quarter of it. If that motion is
  // not found or its matrix count differs, the current pose stands unblended.
  if (fade && fade->weight > 0.0f) {
    if (const auto previous = find_motion(motions, fade->anim)) {
      const std::vector<glm::mat4> old = previous->locals(objects, fade->at, fade->looping);
      if (old.size() == now.size()) {
        const float w = std::min(fade->weight, 1.0f);
        for (std::size_t i = 0; i < now.size(); ++i) now[i] = blend(now[i], old[i], w);
      }
    }
  }
  return now;
}

namespace {

struct Parts {
  glm::vec3 scale{1.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 translation{0.0f};
};

Parts decompose(const glm::mat4& m) {
  Parts p;
  p.translation = glm::vec3(m[3]);
  glm::mat3 r(m);
  for (int c = 0; c < 3; ++c) {
    p.scale[c] = glm::length(r[c]);
    // A column of length zero is left alone, as dividing it would give NaN.
    if (p.scale[c] > 0.0f) r[c] /= p.scale[c];
  }
  // A quaternion cannot hold a mirroring, so the sign moves into the x scale; rotation times scale
  // still gives the same matrix.
  if (glm::determinant(r) < 0.0f) {
    p.scale.x = -p.scale.x;
    r[0] = -r[0];
  }
  p.rotation = glm::normalize(glm::quat_cast(r));
  return p;
}

glm::quat shorter_slerp(glm::quat a, glm::quat b, float w) {
  float dot = glm::dot(a, b);
  // `b` and `-b` are the same rotation; flipping takes the shorter arc.
  if (dot < 0.0f) {
    b = -b;
    dot = -dot;
  }
  // For nearly equal rotations `s` approaches 0 and the division below would fail, so a normalised
  // linear mix is used.
  if (dot > 0.9999999f) return glm::normalize(a * (1.0f - w) + b * w);
  const float theta = std::acos(std::min(dot, 1.0f));
  const float s = std::sin(theta);
  return a * (std::sin((1.0f - w) * theta) / s) + b * (std::sin(w * theta) / s);
}

}  // namespace

// Mixes scale, rotation and translation separately, since mixing matrix entries directly would
// shrink a turning object. A `w` of 0 gives `a` and 1 gives `b`; scales 1 and 3 at 0.25 give 1.5.
glm::mat4 blend(const glm::mat4& a, const glm::mat4& b, float w) {
  const Parts pa = decompose(a);
  const Parts pb = decompose(b);
  const glm::vec3 scale = pa.scale * (1.0f - w) + pb.scale * w;
  const glm::vec3 translation = pa.translation * (1.0f - w) + pb.translation * w;
  const glm::mat3 rotation = glm::mat3_cast(shorter_slerp(pa.rotation, pb.rotation, w));
  glm::mat4 out(1.0f);
  for (int c = 0; c < 3; ++c) out[c] = glm::vec4(rotation[c] * scale[c], 0.0f);
  out[3] = glm::vec4(translation, 1.0f);
  return out;
}

void tint(std::span<gfx::MeshVertex> vertices, const Tint& t) {
  // Multiplying by white would change nothing, so exactly white in mode 1 doubles instead: 0.4
  // becomes 0.8. Results are not clamped.
  const bool doubled = t.mode == 1 && t.color == glm::vec3(1.0f);
  for (gfx::MeshVertex& v : vertices) {
    for (int k = 0; k < 3; ++k) {
      float& c = v.color[static_cast<std::size_t>(k)];
      if (t.mode == 0)
        c += t.color[k];
      else if (doubled)
        c *= 2.0f;
      else
        c *= t.color[k];
    }
  }
}

bool paletted(const formats::nitro::bmd0::Material& material) {
  return material.texture.has_value() && material.palette.has_value();
}

}  // namespace lumo::event
