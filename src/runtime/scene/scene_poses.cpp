#include "runtime/scene/scene_poses.hpp"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/vec3.hpp>

#include "runtime/map/npc.hpp"
#include "runtime/scene/camera.hpp"
#include "runtime/world/particles.hpp"

namespace lumo::scene {
namespace {

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

glm::mat4 placement(glm::vec3 pos, glm::vec3 rot, glm::vec3 scale) {
  glm::mat4 m = glm::translate(glm::mat4(1.0F), pos);
  m = glm::rotate(m, rot.y, glm::vec3{0.0F, 1.0F, 0.0F});
  m = glm::rotate(m, rot.x, glm::vec3{1.0F, 0.0F, 0.0F});
  m = glm::rotate(m, rot.z, glm::vec3{0.0F, 0.0F, 1.0F});
  return glm::scale(m, scale);
}

bool jumped(const Actor& a) { return a.has_prev && glm::length(a.pos - a.prev_pos) > JUMP; }

// A model's groups at place `at`, blended with the previous animation while
// a fade runs.
std::vector<Posed> posed(const Actor& a, float at, float alpha, const glm::mat4& transform) {
  const auto w = a.blend_weight(alpha);
  if (!w) return a.puppet->posed(a.anim, at, !a.once, transform);
  const auto locals = lumo::event::pose_locals(*a.puppet->motions, a.puppet->model().asset.model.objects, a.anim, at,
                                               !a.once, a.fade(*w));
  if (!locals) return a.puppet->posed_with(std::nullopt, a.anim, at, !a.once, transform);
  return a.puppet->posed_with(std::span<const glm::mat4>(*locals), a.anim, at, !a.once, transform);
}

}  // namespace

Shown shown(const Actor& a, float scale, float alpha) {
  const float k = std::isfinite(alpha) ? std::clamp(alpha, 0.0F, 1.0F) : 1.0F;
  const float model_scale = a.absolute_scale ? 1.0F : scale;
  const glm::mat4 now = placement(a.pos, a.rot, a.scale * model_scale);
  if (!a.has_prev || jumped(a) || k >= 1.0F) return {now, a.frame};
  const bool same = a.prev_anim == a.anim && a.frame >= a.prev_frame;
  const double frame = same ? a.prev_frame + (a.frame - a.prev_frame) * static_cast<double>(k) : a.frame;
  const glm::mat4 before = placement(a.prev_pos, a.prev_rot, a.prev_scale * model_scale);
  return {lumo::event::blend(before, now, k), frame};
}

std::vector<ScenePose> pose_actors(const Stage& stage, float scale, float alpha) {
  std::vector<ScenePose> out;
  for (const auto& [n, a] : stage.actors) {
    if (!a.puppet || !a.visible || !a.placed || !finite(a.pos) || !finite(a.rot)) continue;
    const Shown s = shown(a, scale, alpha);
    const float at = a.at(s.frame);
    ScenePose pose{n, posed(a, at, alpha, s.transform)};
    if (a.tint) {
      const lumo::event::Tint t{a.tint->first, a.tint->second};
      for (Posed& g : pose.groups)
        if (a.puppet->tints(g.texture)) lumo::event::tint(g.vertices, t);
    }
    out.push_back(std::move(pose));
  }
  return out;
}

namespace {

// The quad of a sprite of size (w, h) standing at p, facing the eye and
// leaning toward a plunging camera.
std::vector<gfx::MeshVertex> sprite_quad(glm::vec3 p, glm::vec3 eye, glm::vec2 size) {
  const auto unit = [](glm::vec3 v, glm::vec3 fallback) {
    const float len = glm::length(v);
    return len > 1e-6F && std::isfinite(len) ? v / len : fallback;
  };
  const glm::vec3 to_cam = unit({eye.x - p.x, 0.0F, eye.z - p.z}, {0.0F, 0.0F, 1.0F});
  const glm::vec3 right = unit(glm::cross(glm::vec3{0.0F, 1.0F, 0.0F}, to_cam), {1.0F, 0.0F, 0.0F});
  const glm::vec3 up = unit(glm::cross(unit(eye - p, to_cam), right), {0.0F, 1.0F, 0.0F});
  const auto corner = [&](float dx, float dy, float u, float v) {
    const glm::vec3 c = p + right * (size.x / 2.0F) * dx + up * size.y * dy;
    return gfx::MeshVertex::make({c.x, c.y, c.z}, {0.0F, 0.0F, 0.0F}, {u, v}, {1.0F, 1.0F, 1.0F, 1.0F});
  };
  return {corner(-1, 1, 0, 0), corner(1, 1, 1, 0), corner(1, 0, 1, 1),
          corner(-1, 1, 0, 0), corner(1, 0, 1, 1), corner(-1, 0, 0, 1)};
}

}  // namespace

std::vector<ScenePose> pose_sprites(const Stage& stage, glm::vec3 eye, float alpha) {
  std::vector<ScenePose> out;
  const float k = std::isfinite(alpha) ? std::clamp(alpha, 0.0F, 1.0F) : 1.0F;
  for (const auto& [n, a] : stage.actors) {
    if (a.body.kind != BodyKind::Sprite || !a.sprite || a.sprite->frames.empty()) continue;
    if (!a.visible || !a.placed || !finite(a.pos) || !finite(a.rot)) continue;
    const Shown s = shown(a, 1.0F, alpha);
    const glm::vec3 p{s.transform[3]};
    const float facing = a.has_prev ? a.prev_rot.y + (shortest(a.prev_rot.y, a.rot.y) - a.prev_rot.y) * k : a.rot.y;
    const double time = s.frame / 30.0 * static_cast<double>(a.gait.value_or(1.0F));
    const auto& frames = a.sprite->frames;
    std::size_t i = map::npc::sprite_frame(frames.size(), facing, p, eye, a.gait.has_value(), static_cast<float>(time));
    if (i >= frames.size()) i = 0;
    out.push_back({n, {Posed{frames[i], false, sprite_quad(p, eye, a.sprite->size), gfx::Faces{}}}});
  }
  return out;
}

std::optional<lumo::event::PartyPose> party_pose(const Stage& stage, std::optional<std::int32_t> mate, float alpha) {
  for (const auto& [n, a] : stage.actors) {
    const bool plays = mate ? a.body.kind == BodyKind::Mate && a.body.index == *mate : a.body.kind == BodyKind::Hero;
    if (!plays || !finite(a.pos) || !finite(a.rot)) continue;
    const float k = std::isfinite(alpha) ? std::clamp(alpha, 0.0F, 1.0F) : 1.0F;
    lumo::event::PartyPose p;
    const bool between = a.has_prev && !jumped(a) && k < 1.0F;
    p.pos = between ? a.prev_pos + (a.pos - a.prev_pos) * k : a.pos;
    p.facing = between ? a.prev_rot.y + (shortest(a.prev_rot.y, a.rot.y) - a.prev_rot.y) * k : a.rot.y;
    p.anim = a.anim;
    const bool same = a.prev_anim == a.anim && a.frame >= a.prev_frame;
    const double frame = between && same ? a.prev_frame + (a.frame - a.prev_frame) * static_cast<double>(k) : a.frame;
    p.at = a.at(frame);
    p.looping = !a.once;
    if (const auto w = a.blend_weight(alpha)) p.fade = a.fade(*w);
    p.visible = a.visible && a.placed;
    return p;
  }
  return std::nullopt;
}

namespace {

bool shows_particles(const Actor& a) { return a.particles && a.visible && a.placed && finite(a.pos) && finite(a.rot); }

// A placement with its scale taken out of its three axes.
glm::mat4 without_scale(glm::mat4 m) {
  for (int k = 0; k < 3; ++k) {
    const glm::vec3 axis{m[k]};
    const float len = glm::length(axis);
    if (len > 0.0F && std::isfinite(len)) m[k] = glm::vec4(axis / len, 0.0F);
  }
  return m;
}

}  // namespace

void step_particles(Stage& stage, float scale, float alpha, float dt, gfx::GpuDevice& gpu) {
  if (!std::isfinite(dt) || dt < 0.0F) dt = 0.0F;
  for (auto& [n, a] : stage.actors) {
    if (!shows_particles(a)) continue;
    a.particles->place(without_scale(shown(a, scale, alpha).transform));
    a.particles->update(dt);
    a.particles->refresh(gpu);
  }
}

void append_particles(const Stage& stage, gfx::Frame& frame, const gfx::Textures& textures) {
  for (const auto& [n, a] : stage.actors)
    if (shows_particles(a)) a.particles->draw(frame, textures);
}

void SceneMeshes::update(gfx::GpuDevice& gpu, const std::vector<ScenePose>& poses) {
  shown_.clear();
  for (const ScenePose& pose : poses) {
    for (const Posed& g : pose.groups) {
      if (g.vertices.empty()) continue;
      const std::size_t k = shown_.size();
      if (k < meshes_.size()) {
        gpu.update_mesh(meshes_[k], g.vertices);
        meshes_[k].faces = g.faces;
      } else {
        meshes_.push_back(gpu.faced_mesh(g.vertices, g.faces));
      }
      shown_.push_back({k, g.texture, g.blend});
    }
  }
  // Meshes beyond those shown keep their buffers for later frames and draw nothing.
  for (std::size_t k = shown_.size(); k < meshes_.size(); ++k) meshes_[k].count = 0;
}

void SceneMeshes::append(gfx::Frame& frame, const gfx::Textures& textures) const {
  for (const Shown& s : shown_) {
    if (s.texture >= textures.size()) continue;
    frame.meshes.push_back({&meshes_[s.mesh], &textures.get(s.texture), s.blend});
  }
}

}  // namespace lumo::scene
