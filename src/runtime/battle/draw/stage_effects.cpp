/*
 * Poses the models and steps the particles of a battle's running effects. Each frame prepare reads
 * the folders the shows may need, drops the emitters of ended effects, gathers one pose list from
 * the effects and the special model, and hands it to the meshes; draw then shows what prepare
 * left. An effect's serial ties it to its emitter from frame to frame, while load keeps each
 * folder's result under the requested name. The free functions work out folder names, the debug
 * line and the cut-in rig.
 */
#include "runtime/battle/draw/stage_effects.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>

#include "runtime/battle/draw/fighter_models.hpp"
#include "runtime/battle/flow/show_names.hpp"
#include "runtime/hero/hero.hpp"

namespace lumo::battle {

namespace {

constexpr std::string_view EFFECT_HEAD = "effect/";
constexpr std::string_view EFFECT_FALLBACK = "bin/btarc.nsarc/";
// Ticks of 17 ms in a second: an effect's model plays its motion at the fighters' pace.
constexpr float TICKS_PER_SECOND = 1000.0F / 17.0F;

bool finite(const Vec3& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

}  // namespace

std::string effect_line(std::string_view name, std::string_view motion, float time, const Vec3& at,
                        std::span<const scene::Posed> groups) {
  std::size_t vertices = 0;
  glm::vec3 low{0.0F};
  glm::vec3 high{0.0F};
  float alpha = 0.0F;
  for (const scene::Posed& g : groups)
    for (const gfx::MeshVertex& v : g.vertices) {
      const glm::vec3 p{v.position[0], v.position[1], v.position[2]};
      // The first vertex seeds both corners; starting from zero would stretch the box to the
      // origin for a model standing away from it. Without vertices the box and the alpha stay at
      // zero.
      low = vertices == 0 ? p : glm::min(low, p);
      high = vertices == 0 ? p : glm::max(high, p);
      alpha = std::max(alpha, v.color[3]);
      ++vertices;
    }
  return fmt::format(
      "fx {} {} t={:.1f} pos=({:.2f}, {:.2f}, {:.2f}) sommets={} boîte=({:.2f}, {:.2f}, {:.2f})..({:.2f}, {:.2f}, "
      "{:.2f}) alpha={:.2f}",
      name, motion, time, at[0], at[1], at[2], vertices, low.x, low.y, low.z, high.x, high.y, high.z, alpha);
}

std::optional<Battle::CutRig> cut_rig_of(const scene::Puppet& rig, std::string_view model, std::string_view motion,
                                         float ticks, float scale) {
  const auto& objects = rig.model().asset.model.objects;
  const auto m = rig.motion(motion);
  // Both joints are read by position below, so the count is checked first.
  if (objects.size() < 2 || !m) return std::nullopt;
  const float frame = motion_frame(ticks, m->speed);
  const std::vector<glm::mat4> locals = m->locals(objects, frame, false);
  const auto eye = rig.bone(objects[0].name, locals);
  const auto target = rig.bone(objects[1].name, locals);
  if (!eye || !target) return std::nullopt;
  // The fourth column of a joint's matrix is its translation. The rig is posed unscaled, so the
  // scale is applied to the point: 2 units at scale 0.5 become 1.
  const auto point = [&](const glm::mat4& at) { return Vec3{at[3][0] * scale, at[3][1] * scale, at[3][2] * scale}; };
  return Battle::CutRig{std::string(model), std::string(motion), m->duration(), m->speed, point(*eye), point(*target)};
}

std::string special_model_folder(std::string_view name) {
  if (name.ends_with(".chr")) return std::string(name);
  return fmt::format("chara/{}.chr", name);
}

std::optional<std::string> fallback_effect_folder(std::string_view name) {
  if (!name.starts_with(EFFECT_HEAD)) return std::nullopt;
  return fmt::format("{}{}", EFFECT_FALLBACK, name.substr(EFFECT_HEAD.size()));
}

const StageEffects::Loaded& StageEffects::load(scene::PuppetLoader& loader, const std::string& name, bool tell) {
  // Failures are kept too, so a folder that is not there is neither read nor told again. The map
  // never moves its entries, so the reference returned stays valid while others are added.
  if (const auto it = loaded_.find(name); it != loaded_.end()) return it->second;
  Loaded l;
  std::string folder = name;
  l.puppet = scene::Puppet::load(loader, folder);
  if (!l.puppet)
    if (auto other = fallback_effect_folder(name)) {
      if (auto p = scene::Puppet::load(loader, *other)) {
        l.puppet = std::move(p);
        folder = std::move(*other);
      }
    }
  // A damaged particle effect is told on the error output; the show plays
  // on without its particles.
  const auto particles = [&](const std::string& at) -> std::optional<world::Emitter> {
    auto effect = world::Emitter::load(loader.gpu, loader.assets, loader.textures, at);
    if (effect) return std::move(*effect);
    std::fprintf(stderr, "%s\n", fmt::format("combat : {}", effect.error().to_string()).c_str());
    return std::nullopt;
  };
  // The particles are looked for where the model was found, which may already be the fallback
  // folder. Only when there is neither model nor particles is the fallback tried for particles
  // alone.
  l.particles = particles(folder);
  if (!l.particles && !l.puppet)
    if (auto other = fallback_effect_folder(name)) l.particles = particles(*other);
  // A show plays on without an effect it lacks; a developer is told with LUMO_DEBUG_BATTLE.
  if (!l.puppet && !l.particles && tell)
    std::fprintf(stderr, "%s\n", fmt::format("combat : effet {} introuvable", name).c_str());
  return loaded_.emplace(name, std::move(l)).first->second;
}

void StageEffects::prepare(scene::PuppetLoader& loader, const Battle& battle, const Vec3& origin,
                           const FighterPosition& position, float dt) {
  // A time step that is negative or not finite counts as no time passed, so it never reaches the
  // emitters.
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  const float scale = hero::hero_scale();
  // Every effect the shows may start is read before it is needed; those
  // that are not there are told to the battle.
  for (const std::string& name : battle.known_effects()) {
    // A name already read has been reported if it was missing, so it enters missing_ only once.
    if (loaded_.contains(name)) continue;
    const Loaded& l = load(loader, name, battle.hooks().debug);
    if (!l.puppet && !l.particles) missing_.push_back(name);
  }
  const auto effects = battle.scene_effects().list();
  // Emitters of effects the battle has let go go with them.
  std::erase_if(running_, [&](const Running& r) {
    return std::none_of(effects.begin(), effects.end(), [&](const SceneEffect& e) { return e.serial == r.serial; });
  });
  std::vector<scene::ScenePose> poses;
  for (const SceneEffect& e : effects) {
    const Loaded& l = load(loader, e.name, battle.hooks().debug);
    Vec3 at = effect_position(e.place, position);
    for (std::size_t k = 0; k < 3; ++k) at[k] += origin[k];
    // An effect without a usable place is left out for this frame; its emitter, if it has one, is
    // kept but not stepped.
    if (!finite(at)) continue;
    const float angle = effect_angle(e.place);
    const glm::mat4 world = party_matrix(at, std::isfinite(angle) ? angle : 0.0F, scale * e.scale);
    if (l.puppet && !e.cut) {
      const auto motion = l.puppet->motion(e.part);
      // The age is in seconds and is turned into ticks first: 0.5 s is about 29.4 ticks, or frame
      // 7.35 at the default speed of 0.25.
      const float frame = motion_frame(e.age * TICKS_PER_SECOND, motion ? motion->speed : DEFAULT_MOTION_SPEED);
      // The remainder keeps the pose's number between 0 and 2147483646, so it fits the signed type
      // and never meets the -1 of the special model.
      poses.push_back(scene::ScenePose{static_cast<std::int32_t>(e.serial % 0x7FFFFFFF),
                                       l.puppet->posed(e.part, frame, false, world)});
      if (battle.hooks().debug_fx) {
        const std::string line = effect_line(e.name, e.part, frame, at, poses.back().groups);
        std::fprintf(stderr, "%s\n", line.c_str());
      }
    }
    if (!l.particles) continue;
    auto run = std::find_if(running_.begin(), running_.end(), [&](const Running& r) { return r.serial == e.serial; });
    if (run == running_.end()) {
      // A cut effect starts no particles of its own.
      if (e.cut) continue;
      // Each running effect gets its own instance, so two effects from one folder do not share
      // their particles.
      running_.push_back(Running{e.serial, l.particles->instance()});
      if (battle.hooks().debug) std::fprintf(stderr, "%s\n", particles_line(e.name, e.place).c_str());
      // Adding to the vector may move its elements, so the iterator is taken again.
      run = std::prev(running_.end());
    }
    // The emitter receives the place only, without the effect's angle or scale. An effect that
    // turns cut after its emitter started still has it stepped here.
    run->emitter.step(loader.gpu, glm::translate(glm::mat4(1.0F), glm::vec3(at[0], at[1], at[2])), dt);
  }
  // Cleared each frame, so a rig never outlasts the special model it came from.
  cut_rig_.reset();
  if (const auto& special = battle.special_model()) {
    const Loaded& l = load(loader, special_model_folder(special->model), battle.hooks().debug);
    // A special character model ("chara/ms<digits>_<rest>.chr") is a cut-in's rig.
    if (l.puppet && !special->motion.empty() && ms_model_name(special_model_folder(special->model)))
      cut_rig_ = cut_rig_of(*l.puppet, special->model, special->motion, special->time, scale);
    // Without an anchor the special model stands at the stage's origin.
    Vec3 at = special->anchor ? position(*special->anchor) : Vec3{};
    for (std::size_t k = 0; k < 3; ++k) at[k] += origin[k];
    if (l.puppet && finite(at)) {
      const std::string_view motion = special->motion.empty() ? std::string_view("stand") : special->motion;
      const auto m = l.puppet->motion(motion);
      // The special model's time is already in ticks and needs no conversion, unlike an effect's
      // age.
      const float frame = motion_frame(special->time, m ? m->speed : DEFAULT_MOTION_SPEED);
      poses.push_back(
          scene::ScenePose{-1, l.puppet->posed(motion, frame, special->motion.empty(), party_matrix(at, 0.0F, scale))});
    }
  }
  meshes_.update(loader.gpu, poses);
}

void StageEffects::draw(gfx::Frame& frame, const gfx::Textures& textures) const {
  meshes_.append(frame, textures);
  for (const Running& r : running_) r.emitter.draw(frame, textures);
}

// Only the emitters go; the folders read stay loaded, so a later battle does not read them again.
void StageEffects::clear() { running_.clear(); }

}  // namespace lumo::battle
