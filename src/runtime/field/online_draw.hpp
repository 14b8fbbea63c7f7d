// The other players of the room as the field draws them: each one's hero
// model built from the look it sent (rebuilt at most twice a second, the
// latest look winning), posed in its motion where the field eases it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "runtime/assets.hpp"
#include "runtime/field/field_draw.hpp"
#include "runtime/field/online.hpp"
#include "runtime/hero/hero.hpp"

namespace lumo::field {

class RemoteModels {
 public:
  // Each frame after the shared world's step. A look that cannot be built
  // leaves that player without a model (traced with `trace`).
  void pose(gfx::GpuDevice& gpu, gfx::Textures& textures, const Assets& assets, Online& online, std::int32_t map_id,
            float dt, bool trace);
  // Draws the players posed on the current map; none when nobody is.
  draw::DrawInto draw() const;

 private:
  struct Model {
    std::uint8_t id = 0;
    std::optional<hero::Hero> hero;
    bool shown = false;
  };
  std::vector<Model> models_;
  float rebuild_clock_ = 0.0F;
};

}  // namespace lumo::field
