// Small animated pictures tied to points of the 3D world (marks and balloons
// above characters, pictures laid on a plane), turned into screen sprites,
// and the cache of the "d_" picture sheets.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "runtime/gfx/device.hpp"
#include "runtime/gfx/sprite.hpp"
#include "runtime/gfx/textures.hpp"

namespace lumo {
class Assets;
}

namespace lumo::gfx {

struct AnchorFrame {
  std::uint32_t next = 0;      // index of the next frame
  std::uint32_t duration = 0;  // ticks
  std::uint32_t texture = 0;   // index into the entry's textures
};

struct AnchoredSprite {
  std::uint64_t id = 0;
  std::vector<TexId> textures;
  std::vector<AnchorFrame> frames;
  std::size_t current = 0;
  std::uint32_t changed_at = 0;   // tick at which `current` became current
  std::array<float, 2> size{};    // handheld pixels
  std::array<float, 2> offset{};  // handheld pixels, for the look-at form
};

class AnchoredSprites {
 public:
  std::vector<AnchoredSprite> entries;

  AnchoredSprite* find(std::uint64_t id);

  // Projected through a look-at camera rolled by `roll` radians, with a
  // vertical field of view in degrees; the sprite's corner is the point plus
  // its offset. Entries 12, 13 and 14 never step.
  std::optional<Sprite> draw_at_eye(std::uint64_t id, glm::vec3 eye, glm::vec3 target, float roll, float fov_degrees,
                                    Extent screen, glm::vec3 point, std::uint32_t tick);
  // Standing on the projected point.
  std::optional<Sprite> draw_at_point(std::uint64_t id, const glm::mat4& view_proj, glm::vec3 point, Extent screen,
                                      std::uint32_t tick);
  // Over the screen bounds of a square of `n` × 25 / 1024 half-side across
  // `facing` about `centre`; the frame does not step.
  std::optional<Sprite> draw_on_plane(std::uint64_t id, const glm::mat4& view_proj, glm::vec3 centre, glm::vec3 facing,
                                      float n, Extent screen);
};

// Steps the entry's frame at tick `now`: after more ticks than the frame's duration.
void step_frame(AnchoredSprite& entry, std::uint32_t now);
// The texture the entry shows: its current frame's, else its first; none without textures.
std::optional<TexId> shown_texture(const AnchoredSprite& entry);

// "d_" sheets by (letter, number); a sheet that cannot be read is remembered as none.
using SheetCache = std::map<std::pair<char, std::uint32_t>, std::optional<TexId>>;

// The first frame of "data/ani/d_{c}{n:03}.spr" as a texture, cached.
std::optional<TexId> d_sheet(SheetCache& cache, const Assets& assets, GpuDevice& gpu, Textures& textures, char c,
                             std::uint32_t n);

}  // namespace lumo::gfx
