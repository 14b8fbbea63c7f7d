/*
 * Turns the state of a scene's actors into what one frame shows, anywhere between the last two
 * steps. At a step, `attach_to_bones` and `camera_on_bones` write bone matrices and camera places
 * into the stage from the current poses. For a frame, `shown` blends each actor's previous and
 * current placement, and the posing functions build world-space groups from it that `SceneMeshes`
 * uploads and then lists in the frame. Particles follow the same shown placement and are stepped
 * before they are drawn. An `alpha` that is not finite counts as 1, the current step.
 */
#include "runtime/scene/scene_poses.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <span>

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>
#include <glm/vec3.hpp>

#include "runtime/map/npc.hpp"
#include "runtime/scene/camera.hpp"
#include "runtime/world/particles.hpp"

namespace lumo::scene {
namespace {

// Positions and turns pass through here before posing, because one NaN coordinate would spread to
// every vertex the matrix places.
bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Each glm call multiplies on the right, so a vertex is scaled first, then turned about z, x and
// y, and moved last. Reordering the lines changes how an actor turned about several axes stands.
glm::mat4 placement(glm::vec3 pos, glm::vec3 rot, glm::vec3 scale) {
  glm::mat4 m = glm::translate(glm::mat4(1.0F), pos);
  m = glm::rotate(m, rot.y, glm::vec3{0.0F, 1.0F, 0.0F});
  m = glm::rotate(m, rot.x, glm::vec3{1.0F, 0.0F, 0.0F});
  m = glm::rotate(m, rot.z, glm::vec3{0.0F, 0.0F, 1.0F});
  return glm::scale(m, scale);
}

// A move of exactly `JUMP` still glides; only a longer one cuts. Without a previous step
// `prev_pos` means nothing, hence the first test.
bool jumped(const Actor& a) { return a.has_prev && glm::length(a.pos - a.prev_pos) > JUMP; }

// A model's bones at place `at`, blended with the previous animation's pose
// at `weight` while a fade runs; none: the rest pose.
std::optional<std::vector<glm::mat4>> locals_at(const Actor& a, float at, std::optional<float> weight) {
  // This must choose the pose the same way as `posed` below, or a piece riding a bone would drift
  // away from the model drawn under it.
  const auto& objects = a.puppet->model().asset.model.objects;
  if (weight) return lumo::event::pose_locals(*a.puppet->motions, objects, a.anim, at, !a.once, a.fade(*weight));
  if (const auto m = a.puppet->motion(a.anim)) return m->locals(objects, at, !a.once);
  return std::nullopt;
}

// The span only views the vector inside `locals`, so the caller has to keep that optional in a
// named variable for as long as the span is used.
std::optional<std::span<const glm::mat4>> span_of(const std::optional<std::vector<glm::mat4>>& locals) {
  if (!locals) return std::nullopt;
  return std::span<const glm::mat4>(*locals);
}

// A model's groups at place `at`, blended with the previous animation while
// a fade runs.
std::vector<Posed> posed(const Actor& a, float at, float alpha, const glm::mat4& transform) {
  // Without a fade the puppet finds the motion by name. During a fade the bones are mixed here and
  // handed over, and the name is still passed since the material animations follow it.
  const auto w = a.blend_weight(alpha);
  if (!w) return a.puppet->posed(a.anim, at, !a.once, transform);
  const auto locals = lumo::event::pose_locals(*a.puppet->motions, a.puppet->model().asset.model.objects, a.anim, at,
                                               !a.once, a.fade(*w));
  if (!locals) return a.puppet->posed_with(std::nullopt, a.anim, at, !a.once, transform);
  return a.puppet->posed_with(std::span<const glm::mat4>(*locals), a.anim, at, !a.once, transform);
}

// Checks all sixteen entries, so a degenerate bone or placement gives no matrix instead of one
// that scatters vertices.
bool finite(const glm::mat4& m) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (!std::isfinite(m[c][r])) return false;
  return true;
}

// Where an attached actor's carrier shows it this frame: none when the
// carrier is absent, hidden or not placed (the piece is then not drawn);
// else the carrier's bone on its shown pose, none when it does not resolve.
std::optional<std::optional<glm::mat4>> carried(const Stage& stage, const Actor& a, float scale, float alpha) {
  // The two levels of optional mean different things: an empty outer one says do not draw, while a
  // filled outer one with an empty inner one says draw at the actor's own placement. A free actor
  // gets the second.
  if (!a.attached) return std::optional<glm::mat4>{};
  const Actor* carrier = stage.actor(a.attached->first);
  if (!carrier || carrier == &a || !carrier->visible || !carrier->placed) return std::nullopt;
  // The returned optional becomes the inner level, so a bone that does not resolve still leaves
  // the piece drawn, at its own placement.
  return bone_shown(*carrier, a.attached->second, scale, alpha);
}

}  // namespace

// Blends placement and animation frame separately, since either may have to cut while the other
// glides. A first step, a jump or an `alpha` of 1 gives the current state unblended.
Shown shown(const Actor& a, float scale, float alpha) {
  const float k = std::isfinite(alpha) ? std::clamp(alpha, 0.0F, 1.0F) : 1.0F;
  const float model_scale = a.absolute_scale ? 1.0F : scale;
  const glm::mat4 now = transform(a, scale);
  if (!a.has_prev || jumped(a) || k >= 1.0F) return {now, a.frame};
  // Frames are blended only inside one animation running forward: from 10 to 12 at 0.25 gives
  // 10.5. After a change of animation or a restart the frame goes down or belongs to another
  // motion, so the current one is taken.
  const bool same = a.prev_anim == a.anim && a.frame >= a.prev_frame;
  const double frame = same ? a.prev_frame + (a.frame - a.prev_frame) * static_cast<double>(k) : a.frame;
  // A piece put on or taken off a bone between the steps shows where it is now.
  if (a.attached_matrix.has_value() != a.prev_attached.has_value()) return {now, frame};
  // The previous placement is rebuilt with the same scale rule as `transform`. If the two
  // differed, the actor would swell or shrink between steps.
  const glm::mat4 before =
      a.prev_attached ? *a.prev_attached : placement(a.prev_pos, a.prev_rot, a.prev_scale * model_scale);
  return {lumo::event::blend(before, now, k), frame};
}

SceneCamera scene_camera(const Stage& stage, float alpha) {
  // Moves of 3.0 or more between two steps are cuts: shown at once.
  constexpr float CUT = 3.0F;
  const float k = std::isfinite(alpha) ? std::clamp(alpha, 0.0F, 1.0F) : 1.0F;
  const Camera& cam = stage.camera;
  // The shake is kept out of the cut test and out of the blend and is added at the end, so a
  // strong shake is not taken for a cut.
  const auto [eye_off, target_off] = cam.shake_offset();
  SceneCamera out{cam.eye + eye_off, cam.target + target_off, cam.fov};
  // Both the eye and the target must have moved less than `CUT`. If either did not, all three
  // values stay at the current step, the field of view included, so a cut never mixes two shots.
  if (const auto& prev = stage.camera_prev;
      prev && glm::distance(prev->first, cam.eye) < CUT && glm::distance(prev->second, cam.target) < CUT) {
    out.eye = prev->first + (cam.eye - prev->first) * k + eye_off;
    out.target = prev->second + (cam.target - prev->second) * k + target_off;
    out.fov = stage.camera_prev_fov + (cam.fov - stage.camera_prev_fov) * k;
  }
  return out;
}

glm::mat4 transform(const Actor& a, float scale) {
  // The carrier's bone replaces the actor's place, turn and scale altogether; the characters'
  // scale is not applied again on top of it.
  if (a.attached_matrix) return *a.attached_matrix;
  return placement(a.pos, a.rot, a.scale * (a.absolute_scale ? 1.0F : scale));
}

std::optional<glm::mat4> bone_matrix(const Actor& a, std::string_view bone, float scale, const World& world) {
  // The hero is posed by the field rather than by a puppet here, so the request goes to the
  // world's callback, and there is no matrix when none is set.
  if (a.body.kind == BodyKind::Hero) return world.hero_bone ? world.hero_bone(a, bone) : std::nullopt;
  if (!a.puppet || !finite(a.pos) || !finite(a.rot)) return std::nullopt;
  std::optional<float> weight;
  // The share of the fade still to run at the step itself: with half of `BLEND_MS` remaining the
  // weight is 0.5. `bone_shown` asks `blend_weight` instead, because it needs the value between
  // steps.
  if (a.blend) weight = a.blend->remaining / BLEND_MS;
  const auto locals = locals_at(a, a.at(a.frame), weight);
  const auto m = a.puppet->bone(bone, span_of(locals));
  if (!m) return std::nullopt;
  // The bone's matrix is in model space, so the actor's world matrix goes on its left.
  const glm::mat4 out = transform(a, scale) * *m;
  return finite(out) ? std::optional(out) : std::nullopt;
}

std::optional<glm::mat4> bone_shown(const Actor& a, std::string_view bone, float scale, float alpha) {
  if (!a.puppet || !finite(a.pos) || !finite(a.rot)) return std::nullopt;
  const Shown s = shown(a, scale, alpha);
  const auto locals = locals_at(a, a.at(s.frame), a.blend_weight(alpha));
  const auto m = a.puppet->bone(bone, span_of(locals));
  if (!m) return std::nullopt;
  const glm::mat4 out = s.transform * *m;
  return finite(out) ? std::optional(out) : std::nullopt;
}

void attach_to_bones(Stage& stage, const World& world) {
  // Every matrix is computed from the carriers as they stood before this
  // pass, whatever the order of the actors.
  std::map<std::int32_t, std::optional<glm::mat4>> found;
  // Only reads the stage. With A riding B and B riding C, A is placed with the matrix B got from
  // the previous pass, whichever of them comes first in the map.
  for (const auto& [n, a] : stage.actors) {
    if (!a.attached) continue;
    const Actor* carrier = stage.actor(a.attached->first);
    found[n] = carrier && carrier != &a ? bone_matrix(*carrier, a.attached->second, world.scale, world) : std::nullopt;
  }
  for (auto& [n, a] : stage.actors) {
    const auto it = found.find(n);
    // Actors without an entry are cleared too, so a piece that was detached goes back to its own
    // placement instead of keeping its last bone matrix.
    a.attached_matrix = it == found.end() ? std::nullopt : it->second;
  }
}

void camera_on_bones(Stage& stage, const World& world) {
  Camera& cam = stage.camera;
  if (!cam.bones) return;
  const Actor* carrier = stage.actor(cam.bones->actor);
  if (!carrier) return;
  const auto at = [&](std::string_view bone) -> std::optional<glm::vec3> {
    const auto m = bone_matrix(*carrier, bone, world.scale, world);
    if (!m) return std::nullopt;
    // The fourth column of the matrix is its translation, which is the bone's place in the world.
    return glm::vec3((*m)[3]);
  };
  const auto eye = at(cam.bones->eye);
  const auto target = at(cam.bones->target);
  // Both bones must resolve before anything is written; otherwise the camera keeps its place and
  // the dragged actor is left alone as well.
  if (!eye || !target) return;
  cam.eye = *eye;
  cam.target = *target;
  if (!cam.drag) return;
  const auto bone = at(cam.drag->bone);
  Actor* dragged = stage.actor(cam.drag->actor);
  if (!bone || !dragged || dragged == carrier) return;
  // The direction of travel has to be measured before the actor is moved onto the bone, as the
  // difference would be zero afterwards.
  const glm::vec3 d = *bone - dragged->pos;
  const float heading = std::atan2(d.x, d.z);
  dragged->pos = *bone;
  dragged->placed = true;
  // A still drag moves the actor without ever turning it, and the counter does not advance.
  if (cam.drag_still) return;
  // The turn happens on every third call and covers half of the remaining angle, so the dragged
  // actor swings round gradually. The counter restarts even when the heading is not finite.
  if (++cam.drag->counter >= 3) {
    const float r = dragged->rot.y;
    if (std::isfinite(heading)) dragged->rot.y = r + (shortest(r, heading) - r) / 2.0F;
    cam.drag->counter = 0;
  }
}

namespace {

// Height is ignored, so two characters on the same spot match even if their floors differ
// slightly.
float flat_distance(glm::vec3 a, glm::vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// `body.index` of a map character is its position in the placement list, not its `id`.
bool played(const Stage& stage, std::size_t index) {
  return std::ranges::any_of(stage.actors, [&](const auto& entry) {
    return entry.second.body.kind == BodyKind::Npc && entry.second.body.index == static_cast<std::int32_t>(index);
  });
}

std::string debug_name(const std::optional<std::string>& name) {
  return name ? fmt::format("Some(\"{}\")", *name) : std::string("None");
}

}  // namespace

void hide_twins(Stage& stage, const std::vector<map::npc::Placement>& npcs, const std::vector<bool>* models) {
  if (!models) return;
  // `models` runs parallel to `npcs`, and the shorter of the two ends the loop.
  for (std::size_t i = 0; i < npcs.size() && i < models->size(); ++i) {
    const map::npc::Placement& npc = npcs[i];
    // Characters already hidden are skipped, so an id is not added twice. One the scene itself
    // plays is skipped too, since hiding it would remove an actor.
    if (!(*models)[i] || std::ranges::find(stage.hidden, npc.id) != stage.hidden.end() || played(stage, i)) continue;
    const glm::vec3 place{npc.position.x, npc.position.y, npc.position.z};
    const bool twin = std::ranges::any_of(stage.actors, [&](const auto& entry) {
      const Actor& a = entry.second;
      if (a.body.kind != BodyKind::Model || !a.puppet) return false;
      // A name match hides the character wherever the model stands, even while that model is
      // invisible or unplaced. Only the monster test below needs closeness.
      if (npc.name && *npc.name == a.puppet->base()) return true;
      return a.puppet->monster && a.visible && a.placed && !a.attached && flat_distance(place, a.pos) < 0.6F;
    });
    if (twin) stage.hidden.push_back(npc.id);
  }
}

std::vector<std::string> cast_report(const Stage& stage, const std::vector<map::npc::Placement>& npcs) {
  std::vector<std::string> out;
  const std::int32_t id = stage.info.id;
  const Actor* hero = nullptr;
  for (const auto& [n, a] : stage.actors)
    if (a.body.kind == BodyKind::Hero) {
      hero = &a;
      break;
    }
  if (!hero && stage.hides_party())
    out.push_back(fmt::format("scène {} : héros caché (568:4, pas de 202 rang 0)", id));
  else if (hero && !hero->visible)
    out.push_back(fmt::format("scène {} : héros invisible", id));
  else if (hero && !hero->placed)
    out.push_back(fmt::format("scène {} : héros non placé", id));
  for (const auto& [n, a] : stage.actors) {
    if (!a.visible || !a.placed) continue;
    const bool model = a.body.kind == BodyKind::Model && a.puppet;
    if ((model || a.body.kind == BodyKind::Hero) && !a.anim.empty() && !a.attached) {
      // A model looks the motion up in its puppet, while the hero goes through the actor's own
      // table, which may be absent and then counts as not found.
      const bool found = model ? a.puppet->motion(a.anim).has_value()
                               : a.table(a.anim) && lumo::event::find_motion(*a.table(a.anim), a.anim).has_value();
      if (!found) {
        out.push_back(fmt::format("scène {} : personnage {} ({}) : mouvement « {} » introuvable", id, n,
                                  model ? a.puppet->name : std::string("héros"), a.anim));
      }
    }
    if (!model && a.body.kind != BodyKind::Sprite) continue;
    for (std::size_t i = 0; i < npcs.size(); ++i) {
      const map::npc::Placement& npc = npcs[i];
      if (!npc.name || played(stage, i) || stage.hides_npc(static_cast<std::int32_t>(i), npc.id)) continue;
      if (flat_distance({npc.position.x, npc.position.y, npc.position.z}, a.pos) >= 0.6F) continue;
      out.push_back(fmt::format("scène {} : doublon ? personnage {} ({}) sur le PNJ {} ({})", id, n,
                                model ? a.puppet->name : std::string("sprite"), npc.id, debug_name(npc.name)));
    }
  }
  return out;
}

namespace {

// A backdrop stretched along its own x axis about the eye's place across it
// when the screen is wider than 4:3 and the backdrop surrounds the eye.
glm::mat4 widened(const Actor& a, const glm::mat4& transform, const Viewer& viewer) {
  constexpr float HANDHELD = 4.0F / 3.0F;
  constexpr float MARGIN = 1.08F;
  constexpr float DEEP = 10.0F;
  // Written as a negated comparison so that a NaN aspect also leaves the transform unchanged.
  if (!a.absolute_scale || !(viewer.aspect > HANDHELD) || !std::isfinite(viewer.aspect)) return transform;
  const auto [lo, hi] = a.puppet->model().extent;
  if (!(hi.z - lo.z > DEEP)) return transform;
  // The eye is brought into model space, because the box and the stretch are both along the
  // model's own axes. Depth is not tested, only across and up.
  const glm::vec4 eye = glm::inverse(transform) * glm::vec4(viewer.eye, 1.0F);
  if (!(eye.x > lo.x && eye.x < hi.x && eye.y > lo.y && eye.y < hi.y)) return transform;
  // At 16:9 the ratio to 4:3 is 1.333, and the margin brings the stretch to 1.44.
  const float k = viewer.aspect / HANDHELD * MARGIN;
  const glm::mat4 about = glm::translate(glm::mat4(1.0F), glm::vec3(eye.x, 0.0F, 0.0F));
  const glm::mat4 back = glm::translate(glm::mat4(1.0F), glm::vec3(-eye.x, 0.0F, 0.0F));
  // Read from the right: shift the eye to x = 0, stretch, shift back. A point at x = 5 seen from x
  // = 2 goes to 2 + 1.44 × 3 = 6.32, while what lies at the eye's own x stays put.
  const glm::mat4 out = transform * about * glm::scale(glm::mat4(1.0F), glm::vec3(k, 1.0F, 1.0F)) * back;
  return finite(out) ? out : transform;
}

}  // namespace

std::vector<ScenePose> pose_actors(const Stage& stage, float scale, float alpha, const Viewer& viewer) {
  std::vector<ScenePose> out;
  for (const auto& [n, a] : stage.actors) {
    if (!a.puppet || !a.visible || !a.placed || !finite(a.pos) || !finite(a.rot)) continue;
    // A piece on a carrier's bone follows the carrier's shown pose, and is
    // not drawn while its carrier is hidden.
    const auto on_carrier = carried(stage, a, scale, alpha);
    if (!on_carrier) continue;
    Shown s = shown(a, scale, alpha);
    // The step's attachment matrix is replaced by the bone on the carrier's shown pose, so the
    // piece stays on the bone between steps too. The piece's own animation frame is kept.
    if (*on_carrier) s.transform = **on_carrier;
    s.transform = widened(a, s.transform, viewer);
    const float at = a.at(s.frame);
    ScenePose pose{n, posed(a, at, alpha, s.transform)};
    if (a.tint) {
      const lumo::event::Tint t{a.tint->first, a.tint->second};
      // Tinting changes the vertices of this frame's groups only; the puppet's shared model is not
      // touched.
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
  // A vector too short or not finite has no direction, so a fixed one stands in; this happens when
  // the eye is straight above the sprite.
  const auto unit = [](glm::vec3 v, glm::vec3 fallback) {
    const float len = glm::length(v);
    return len > 1e-6F && std::isfinite(len) ? v / len : fallback;
  };
  const glm::vec3 to_cam = unit({eye.x - p.x, 0.0F, eye.z - p.z}, {0.0F, 0.0F, 1.0F});
  const glm::vec3 right = unit(glm::cross(glm::vec3{0.0F, 1.0F, 0.0F}, to_cam), {1.0F, 0.0F, 0.0F});
  // With the eye level, this is the world's up. As the eye climbs, the top leans away from it,
  // until the quad lies flat under an eye directly overhead.
  const glm::vec3 up = unit(glm::cross(unit(eye - p, to_cam), right), {0.0F, 1.0F, 0.0F});
  const auto corner = [&](float dx, float dy, float u, float v) {
    // The point `p` is the middle of the bottom edge: the width spreads half to each side and the
    // height rises from the feet.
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
    // Only the translation is read, so the scale of 1 passed above does not affect the sprite's
    // size.
    const glm::vec3 p{s.transform[3]};
    const float facing = a.has_prev ? a.prev_rot.y + (shortest(a.prev_rot.y, a.rot.y) - a.prev_rot.y) * k : a.rot.y;
    // Counts 30 frames to the second, sped up by the gait: frame 45 at a gait of 2 gives 3
    // seconds.
    const double time = s.frame / 30.0 * static_cast<double>(a.gait.value_or(1.0F));
    const auto& frames = a.sprite->frames;
    std::size_t i = map::npc::sprite_frame(frames.size(), facing, p, eye, a.gait.has_value(), static_cast<float>(time));
    if (i >= frames.size()) i = 0;
    out.push_back({n, {Posed{frames[i], false, sprite_quad(p, eye, a.sprite->size), gfx::Faces{}}}});
  }
  return out;
}

namespace {

// Where a character the field draws stands between the scene's two last
// steps, and its facing turned the shorter way; at once after a jump.
struct Between {
  glm::vec3 pos{0.0F};
  float facing = 0.0F;
  // Tells `party_pose` whether the place was blended, so that the animation frame cuts together
  // with it.
  bool interpolated = false;
};
Between between(const Actor& a, float alpha) {
  const float k = std::isfinite(alpha) ? std::clamp(alpha, 0.0F, 1.0F) : 1.0F;
  if (!a.has_prev || jumped(a) || k >= 1.0F) return {a.pos, a.rot.y, false};
  return {a.prev_pos + (a.pos - a.prev_pos) * k, a.prev_rot.y + (shortest(a.prev_rot.y, a.rot.y) - a.prev_rot.y) * k,
          true};
}

}  // namespace

std::vector<NpcPose> npc_poses(const Stage& stage, float alpha) {
  std::vector<NpcPose> out;
  for (const auto& [n, a] : stage.actors) {
    // A negative index must be dropped here, as the cast to an unsigned type below would turn it
    // into a huge one.
    if (a.body.kind != BodyKind::Npc || a.body.index < 0 || !finite(a.pos) || !finite(a.rot)) continue;
    const Between b = between(a, alpha);
    out.push_back({static_cast<std::size_t>(a.body.index), b.pos, b.facing, a.gait});
  }
  return out;
}

std::optional<lumo::event::PartyPose> party_pose(const Stage& stage, std::optional<std::int32_t> mate, float alpha) {
  for (const auto& [n, a] : stage.actors) {
    const bool plays = mate ? a.body.kind == BodyKind::Mate && a.body.index == *mate : a.body.kind == BodyKind::Hero;
    if (!plays || !finite(a.pos) || !finite(a.rot)) continue;
    const float k = std::isfinite(alpha) ? std::clamp(alpha, 0.0F, 1.0F) : 1.0F;
    lumo::event::PartyPose p;
    const Between b = between(a, alpha);
    p.pos = b.pos;
    p.facing = b.facing;
    p.anim = a.anim;
    const bool same = a.prev_anim == a.anim && a.frame >= a.prev_frame;
    const double frame =
        b.interpolated && same ? a.prev_frame + (a.frame - a.prev_frame) * static_cast<double>(k) : a.frame;
    p.at = a.at(frame);
    p.looping = !a.once;
    if (const auto w = a.blend_weight(alpha)) p.fade = a.fade(*w);
    // A hidden or unplaced member still yields a pose with this flag off, which differs from none,
    // the answer when the scene does not play the member.
    p.visible = a.visible && a.placed;
    return p;
  }
  return std::nullopt;
}

namespace {

bool shows_particles(const Actor& a) { return a.particles && a.visible && a.placed && finite(a.pos) && finite(a.rot); }

// A piece on a carrier that is absent, hidden or unplaced.
bool carrier_hidden(const Stage& stage, const Actor& a) {
  // Repeats the carrier conditions of `carried` without posing a bone; the two have to stay in
  // step.
  if (!a.attached) return false;
  const Actor* carrier = stage.actor(a.attached->first);
  return !carrier || carrier == &a || !carrier->visible || !carrier->placed;
}

// A placement with its scale taken out of its three axes.
glm::mat4 without_scale(glm::mat4 m) {
  // The loop stops before the fourth column, so the place is kept. An axis of (0, 2, 0) becomes
  // (0, 1, 0), and one of zero length is left as it is to avoid dividing by zero.
  for (int k = 0; k < 3; ++k) {
    const glm::vec3 axis{m[k]};
    const float len = glm::length(axis);
    if (len > 0.0F && std::isfinite(len)) m[k] = glm::vec4(axis / len, 0.0F);
  }
  return m;
}

}  // namespace

void step_particles(Stage& stage, float scale, float alpha, float dt, gfx::GpuDevice& gpu) {
  // A bad or negative time counts as no time passing, so the effects stay where they are.
  if (!std::isfinite(dt) || dt < 0.0F) dt = 0.0F;
  for (auto& [n, a] : stage.actors) {
    if (!shows_particles(a)) continue;
    // Born where the actor is shown: on its carrier's shown bone when it
    // rides one, else at its own shown placement.
    const auto on_carrier = carried(stage, a, scale, alpha);
    // Effects on a piece whose carrier is hidden go on ageing at the piece's own placement;
    // `append_particles` just does not draw them.
    const glm::mat4 at = on_carrier && *on_carrier ? **on_carrier : shown(a, scale, alpha).transform;
    a.particles->step(gpu, without_scale(at), dt);
  }
}

void append_particles(const Stage& stage, gfx::Frame& frame, const gfx::Textures& textures) {
  for (const auto& [n, a] : stage.actors)
    if (shows_particles(a) && !carrier_hidden(stage, a)) a.particles->draw(frame, textures);
}

void SceneMeshes::update(gfx::GpuDevice& gpu, const std::vector<ScenePose>& poses) {
  shown_.clear();
  for (const ScenePose& pose : poses) {
    for (const Posed& g : pose.groups) {
      if (g.vertices.empty()) continue;
      // Groups take mesh slots in order, skipping empty ones, so a slot may hold another actor's
      // group in the next frame. Slots are kept as indices because adding a mesh can move the
      // vector's storage.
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
    // The frame receives pointers into `meshes_`, so it has to be used before another `update`
    // adds meshes.
    frame.meshes.push_back({&meshes_[s.mesh], &textures.get(s.texture), s.blend});
  }
}

}  // namespace lumo::scene
