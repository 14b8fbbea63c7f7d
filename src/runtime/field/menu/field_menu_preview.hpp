// The equipment screen's preview: the member the screen shows, wearing what
// is worn with the piece under the cursor tried on, as a posed model the
// field draws in place of the map while the menu is open. The model is made
// again only when the member or the worn list changes, so that resting on a
// piece does not reload it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "runtime/assets.hpp"
#include "runtime/field/appearance.hpp"
#include "runtime/field/field_state.hpp"
#include "runtime/gfx/device.hpp"
#include "runtime/gfx/frame.hpp"
#include "runtime/gfx/textures.hpp"
#include "runtime/party/gear/item_data.hpp"

namespace lumo::field {

// The preview's turn about the vertical axis, in radians.
inline constexpr float EQUIP_YAW = 0x1EB / 4096.0F;

// A model the preview shows: posed each frame, then drawn.
class PreviewModel {
 public:
  virtual ~PreviewModel() = default;
  // The stand motion at field time `time`, turned by EQUIP_YAW and scaled.
  virtual void pose(double time, float scale) = 0;
  virtual void draw(gfx::Frame& frame, const gfx::Textures& textures) const = 0;
};

// Makes the preview's models: the small figurine of a look, else its field body.
class PreviewLoader {
 public:
  virtual ~PreviewLoader() = default;
  virtual core::Result<std::unique_ptr<PreviewModel>> load(const Appearance& look, bool figure) = 0;
};

// The cartridge's models: the figurine of the menus holding its weapon, or
// the field body in its battle stance.
class HeroPreviewLoader final : public PreviewLoader {
 public:
  HeroPreviewLoader(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures)
      : gpu_(gpu), assets_(assets), textures_(textures) {}
  core::Result<std::unique_ptr<PreviewModel>> load(const Appearance& look, bool figure) override;

 private:
  gfx::GpuDevice& gpu_;
  const Assets& assets_;
  gfx::Textures& textures_;
};

struct EquipModel {
  std::size_t member = 0;
  std::vector<std::uint32_t> worn;
  std::unique_ptr<PreviewModel> model;
  bool figure = false;
};

// The member and the piece tried, as the menu gives them; none: no preview.
using Preview = std::optional<std::pair<std::size_t, std::optional<std::uint32_t>>>;

// One frame of the preview: the model made again when its member or worn
// list changed (the figurine first, else the field body, each failure told
// on `err`), then posed at field time `time`.
void update_equip_model(std::optional<EquipModel>& model, PreviewLoader& loader, const party::PartyTables& tables,
                        const Saved& saved, const Preview& preview, double time, float scale, std::ostream& err);

}  // namespace lumo::field
