// The battle's fighters on the stage: each foe and each member of the party
// as an upright block where it stands (a foe fades with its body), until
// their models are loaded. The stage stands at `origin` in the world of the
// map it is drawn on, and the eye moves with it.
#pragma once

#include <vector>

#include "runtime/battle/screen_view.hpp"
#include "runtime/gfx/device.hpp"
#include "runtime/gfx/frame.hpp"
#include "runtime/gfx/textures.hpp"

namespace lumo::battle {

// A fighter's block: its width and its height.
inline constexpr float BLOCK_WIDTH = 0.8F;
inline constexpr float BLOCK_HEIGHT = 1.4F;

// The blocks' colours: the hero, the companions, the foes.
inline constexpr std::array<float, 3> HERO_COLOR{0.95F, 0.8F, 0.3F};
inline constexpr std::array<float, 3> MATE_COLOR{0.3F, 0.5F, 0.95F};
inline constexpr std::array<float, 3> FOE_COLOR{0.85F, 0.25F, 0.2F};

// The triangles of the blocks of the view, moved by `origin`.
std::vector<gfx::MeshVertex> fighter_blocks(const ScreenView& view, const Vec3& origin);

// The eye of the view moved by `origin`.
EyeView moved_eye(const EyeView& eye, const Vec3& origin);

class BattleStage {
 public:
  // Each frame before drawing: the blocks where the fighters stand now.
  void prepare(gfx::GpuDevice& gpu, gfx::Textures& textures, const ScreenView& view, const Vec3& origin);
  // The blocks into the frame (blended while a foe fades).
  void draw(gfx::Frame& frame, const gfx::Textures& textures) const;

 private:
  gfx::Mesh blocks_;
  bool made_ = false;
  bool blend_ = false;
  gfx::TexId white_ = 0;
};

}  // namespace lumo::battle
