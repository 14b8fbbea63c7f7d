// Map characters drawn as sprites: a character whose name has no model folder
// is drawn from its sheet "data/ani/{name}.spr", a quad standing on its place
// and turned to the eye, showing the frame of its facing as seen from there.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "runtime/assets.hpp"
#include "runtime/gfx/device.hpp"
#include "runtime/gfx/frame.hpp"
#include "runtime/gfx/textures.hpp"
#include "runtime/map/npc.hpp"

namespace lumo::field {

// A sheet's frames as textures, in the villagers' direction order when the
// sheet has it (else in sheet order), and the size of the first frame in map
// units.
struct SpriteFrames {
  std::vector<gfx::TexId> frames;
  float width = 0.0F;
  float height = 0.0F;
};

// The sheet file of a character's name: ".spr" added when missing.
std::string sprite_file(std::string_view name);

// The size, in handheld pixels, of a sheet that has no frame.
inline constexpr std::uint32_t FRAMELESS_WIDTH = 32;
inline constexpr std::uint32_t FRAMELESS_HEIGHT = 40;

// Reads and registers the sheet of `name`; an error when the file is missing
// or unreadable. A sheet without frames gives no frame and the size of
// FRAMELESS_WIDTH × FRAMELESS_HEIGHT pixels: a scene's sprite body that takes
// its place and draws nothing.
core::Result<SpriteFrames> load_sprite_sheet(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures,
                                             std::string_view name);

// The sheet of a map character: as load_sprite_sheet, and an error when the
// sheet has no frame, since there is then nothing to draw.
core::Result<SpriteFrames> load_sprite_frames(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures,
                                              std::string_view name);

// The two triangles of a quad given bottom left first and counter-clockwise,
// the texture upright on it, white and unlit.
std::array<gfx::MeshVertex, 6> sprite_vertices(const std::array<map::Vec3, 4>& quad);
// Writes the quad into `mesh`, which is made at the first call and rewritten after.
void write_quad(gfx::GpuDevice& gpu, std::optional<gfx::Mesh>& mesh, const std::array<map::Vec3, 4>& quad);

// One character's sprite as drawn: its frames, its quad's mesh, the frame it
// shows and where it stood at the last pose (it walks when it moved since).
class VillagerSprite {
 public:
  explicit VillagerSprite(std::shared_ptr<const SpriteFrames> frames) : frames_(std::move(frames)) {}

  // The frame and the quad for a character at `position` facing `facing`,
  // seen from `eye` at field time `time` (seconds). It walks as `gait` says:
  // when it moved since the last pose (Free), never (Still), or always, its
  // steps' time scaled by the speed (Walk, as a scene has it walk on the spot).
  void pose(gfx::GpuDevice& gpu, map::Vec3 position, float facing, map::Vec3 eye, double time,
            map::npc::Gait gait = {});

  const gfx::Mesh* mesh() const { return mesh_ ? &*mesh_ : nullptr; }
  // Gives the quad's buffer back before the sprite is dropped.
  void release(gfx::GpuDevice& gpu) {
    if (mesh_) gpu.release_mesh(*mesh_);
    mesh_.reset();
  }
  gfx::TexId shown() const { return shown_; }
  std::size_t slot() const { return slot_; }

 private:
  std::shared_ptr<const SpriteFrames> frames_;
  std::optional<gfx::Mesh> mesh_;
  gfx::TexId shown_ = 0;
  std::size_t slot_ = 0;
  std::optional<map::Vec3> last_;
};

}  // namespace lumo::field
