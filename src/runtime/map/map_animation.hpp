// The map's own animations, played every frame: joints, material alpha,
// texture scrolling and texture patterns of its animated models.
#pragma once

#include <cstdint>
#include <optional>

#include "runtime/map/map_data.hpp"

namespace lumo::gfx {
class GpuDevice;
}

namespace lumo::map {

// Where an animated model stands at a field time: its frame (with a fraction)
// and its pattern frame; none when it is left as it is (still, or a play-once
// animation past its end frame + 1).
struct AnimationFrame {
  double frame = 0.0;
  std::uint32_t pattern = 0;
};
std::optional<AnimationFrame> animation_frame(const AnimatedModel& model, double time);

// The largest frame count of its joint, material and texture-scroll animations.
std::uint32_t total_frames(const ModelAnimations& source);

// The vertices of a part at `frame`: texture coordinates by its material's
// scroll track, colour alpha by its material track (clamped to 1).
void animate_vertices(const ModelAnimations& source, const std::string& material, std::uint32_t frame,
                      std::vector<gfx::MeshVertex>& vertices);

// Plays every animated model at `time`, the field clock in seconds, and
// uploads the parts that changed.
void animate(MapData& map, gfx::GpuDevice& gpu, double time);

}  // namespace lumo::map
