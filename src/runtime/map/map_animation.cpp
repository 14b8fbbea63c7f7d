/*
 * Turns the field clock into frame numbers and applies them to the map's animated models. For each
 * model the clock gives a frame, joints pose the whole model at it, and then each part gets its
 * pattern texture and its scrolled or faded vertices. Vertices are rebuilt from the pose or the
 * rest copy before upload, so changes do not pile up from frame to frame. A model that has no
 * frame to show keeps what was last uploaded.
 */
#include "runtime/map/map_animation.hpp"

#include <algorithm>
#include <cmath>

#include "core/checked.hpp"
#include "formats/nitro/render.hpp"
#include "runtime/gfx/device.hpp"

namespace lumo::map {
namespace {

constexpr double kFramesPerSecond = 30.0;

// Times before 0 become frame 0, and a value too large for 32 bits stays at the maximum instead of
// wrapping.
std::uint32_t whole(double f) { return core::saturating_cast<std::uint32_t>(std::floor(std::max(f, 0.0))); }

// The first track of that name wins. The pointer reaches into `s` and is valid only as long as it
// lives.
const formats::nitro::bta0::MaterialTrack* scroll_track(const ModelAnimations& s, const std::string& material) {
  if (!s.texcoords) return nullptr;
  for (const auto& t : s.texcoords->materials) {
    if (t.material == material) return &t;
  }
  return nullptr;
}

const formats::nitro::bma0::MaterialTrack* alpha_track(const ModelAnimations& s, const std::string& material) {
  if (!s.materials) return nullptr;
  for (const auto& t : s.materials->materials) {
    if (t.material == material) return &t;
  }
  return nullptr;
}

}  // namespace

// Pattern animations are left out because they wrap at their own length; a model with patterns
// alone gives 0.
std::uint32_t total_frames(const ModelAnimations& source) {
  std::uint32_t total = 0;
  if (source.joints) total = std::max(total, source.joints->frames);
  if (source.materials) total = std::max(total, source.materials->frames);
  if (source.texcoords) total = std::max(total, source.texcoords->frames);
  return total;
}

std::optional<AnimationFrame> animation_frame(const AnimatedModel& model, double time) {
  if (!model.source || model.mode == AnimationMode::Still) return std::nullopt;
  const std::uint32_t total = total_frames(*model.source);
  const double frames = kFramesPerSecond * time;
  if (model.mode == AnimationMode::Loop) {
    AnimationFrame out;
    // At 2.5 s the clock stands at frame 75; with 60 frames in total that is frame 15. A total of
    // 0 divides by 1, since a remainder by 0 is not a number.
    out.frame = std::fmod(frames, total == 0 ? 1.0 : static_cast<double>(total));
    if (!(out.frame >= 0.0)) out.frame = 0.0;  // a clock before 0, or not a number
    if (model.source->patterns) {
      const std::uint32_t length = std::max<std::uint32_t>(model.source->patterns->frames, 1);
      // Taken from the unwrapped clock, so the pattern does not jump when the main loop restarts:
      // frame 75 with a length of 8 shows pattern frame 3.
      out.pattern = whole(frames) % length;
    }
    return out;
  }
  const double h = (time - model.start) * kFramesPerSecond;
  // The end frame is held for one frame's time before the model is left alone. Started at 2.0 s
  // with end 15, it stands at frame 15 at 2.5 s and gives none at 2.75 s.
  if (h >= static_cast<double>(model.end) + 1.0) return std::nullopt;
  // The test for 0 keeps the unsigned subtraction from wrapping.
  const double last = total == 0 ? 0.0 : static_cast<double>(total - 1);
  // Before its start a play-once animation holds its first frame.
  return AnimationFrame{std::clamp(std::min({h, static_cast<double>(model.end), last}), 0.0, last), 0};
}

// Works in place and scales what it is given, so callers must pass fresh vertices; a second call
// on the same ones would scroll them twice.
void animate_vertices(const ModelAnimations& source, const std::string& material, std::uint32_t frame,
                      std::vector<gfx::MeshVertex>& vertices) {
  if (const auto* t = scroll_track(source, material)) {
    const float ss = t->scale[0].at(frame), st = t->scale[1].at(frame);
    const float ts = t->translation[0].at(frame), tt = t->translation[1].at(frame);
    for (gfx::MeshVertex& v : vertices) v.uv = {v.uv[0] * ss + ts, v.uv[1] * st + tt};
  }
  if (const auto* t = alpha_track(source, material)) {
    const float alpha = std::min(static_cast<float>(t->alpha.at(frame)) / 31.0F, 1.0F);
    for (gfx::MeshVertex& v : vertices) v.color[3] = alpha;
  }
}

void animate(MapData& map, gfx::GpuDevice& gpu, double time) {
  for (AnimatedModel& model : map.animated) {
    const auto at = animation_frame(model, time);
    if (!at) continue;
    const ModelAnimations& source = *model.source;
    const std::uint32_t frame = whole(at->frame);

    std::optional<std::vector<gfx::MeshGroup>> posed;
    if (source.joints) {
      const std::uint32_t n = source.joints->frames;
      // An animation of no frame holds frame 0.
      const std::uint32_t a = n == 0 ? 0 : frame % n, b = n == 0 ? 0 : (frame + 1) % n;
      // The fraction blends towards the next frame, and the last blends into the first: with 20
      // frames, 19.25 mixes 19 and 0 with weight 0.25.
      const auto w = static_cast<float>(at->frame - std::trunc(at->frame));
      const auto locals = source.joints->locals_between(source.asset.model.objects, a, b, w);
      const auto pose = formats::nitro::render::pose(source.asset.model, std::span<const glm::mat4>(locals));
      if (!pose) continue;  // a pose that fails skips the model this frame
      posed = gfx::mesh_groups(source.asset, pose->calls, source.world);
    }

    // Bounded by both arrays, because the parts stay empty until they are uploaded.
    const std::size_t end =
        std::min(model.first_part + model.part_count, std::min(map.pieces.size(), map.parts.size()));
    for (std::size_t k = model.first_part; k < end; ++k) {
      const MapPiece& piece = map.pieces[k];
      if (source.patterns) {
        const auto& p = *source.patterns;
        for (const auto& track : p.materials) {
          if (track.material != piece.material) continue;
          const auto key = track.at(at->pattern);
          // Without a usable key the part keeps its current texture.
          if (!key || key->texture >= p.textures.size()) break;
          const std::string palette = key->palette < p.palettes.size() ? p.palettes[key->palette] : std::string();
          const auto found = model.textures.find({p.textures[key->texture], palette});
          if (found != model.textures.end()) map.parts[k].tex = found->second;
          break;
        }
      }
      // A texture swap alone needs no new vertices, so such parts skip the upload.
      if (!source.joints && !source.materials && scroll_track(source, piece.material) == nullptr) continue;
      const std::size_t index = k - model.first_part;
      // Mesh groups and parts share their order, so the offset within the model finds the group.
      // Each group is visited once and can be moved out; a part without one starts from its rest
      // vertices.
      std::vector<gfx::MeshVertex> vertices =
          posed && index < posed->size() ? std::move((*posed)[index].vertices) : piece.rest;
      animate_vertices(source, piece.material, frame, vertices);
      gpu.update_mesh(map.parts[k].mesh, vertices);
    }
  }
}

}  // namespace lumo::map
