// The battle's own stage: the map a battle is fought on, chosen by the
// battle's scene number through the map list, loaded whole or not at all,
// and drawn without the nodes the stage keeps hidden. Its ground gives the
// fighters their heights.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "runtime/battle/draw/stage_code.hpp"
#include "runtime/gfx/frame.hpp"
#include "runtime/gfx/textures.hpp"
#include "runtime/map/map_data.hpp"

namespace lumo::battle {

// Ground is searched downward from this height.
inline constexpr float STAGE_GROUND_SEARCH = 20.0F;

// Whether a stage node stays hidden: a name of eight characters whose seventh is "N".
bool hidden_stage_node(std::string_view name);

class StageMap {
 public:
  using Loader = std::function<core::Result<map::MapData>(std::string_view code)>;
  // Frees what a stage that is dropped holds on the renderer.
  using Releaser = std::function<void(map::MapData&)>;

  // Loads the stage map `code`, replacing the one held; on an error nothing
  // is kept and the error is the loader's.
  core::Result<void> load(const Loader& loader, std::string_view code);
  // Drops the stage held, through `release` when given.
  void clear(const Releaser& release = {});

  bool loaded() const { return map_.has_value(); }
  const map::MapData* map() const { return map_ ? &*map_ : nullptr; }
  const std::set<std::int64_t>& hidden() const { return hidden_; }
  // The ground's height under (x, z); none without a stage or ground there.
  std::optional<float> ground(float x, float z) const;
  // The parts of the stage whose node is not hidden.
  void draw(gfx::Frame& frame, const gfx::Textures& textures) const;

 private:
  std::optional<map::MapData> map_;
  std::set<std::int64_t> hidden_;
};

}  // namespace lumo::battle
