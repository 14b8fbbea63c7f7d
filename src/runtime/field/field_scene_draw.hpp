// What the running field keeps to draw itself: the minimap index and the
// loaded minimaps, the area's lighting and fogs, the plain textures and the
// top screen's texts; and the frame's drawing input built from the field.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "runtime/field/field.hpp"
#include "runtime/field/field_draw.hpp"
#include "runtime/field/field_frame.hpp"
#include "runtime/field/minimap.hpp"
#include "runtime/gfx/font.hpp"
#include "runtime/gfx/textures.hpp"
#include "runtime/world/lighting.hpp"
#include "runtime/world/shadows.hpp"

namespace lumo::field {

class FieldDrawing {
 public:
  // The index is built once; the plain textures are made here.
  FieldDrawing(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures, const gfx::Font* font, bool trace);

  // After every arrival: the map's minimap (the sea's as the world map, once)
  // and the area's lighting and fogs.
  void arrive(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures, const Field& field);
  // Each frame before drawing: the top screen's texts as textures, and the
  // shadows under the hero and the characters that have a look.
  void prepare(gfx::GpuDevice& gpu, gfx::Textures& textures, const Field& field);

  draw::FieldDrawInput input(const Field& field, const Explore& explore, float w, float h) const;
  std::array<double, 3> clear_color(const Field& field) const;

  // The Map action while no menu is open: the top screen hides or shows.
  void toggle_minimap() { minimap_shown_ = !minimap_shown_; }

  const std::optional<Minimap>& minimap() const { return minimap_; }
  const std::optional<Minimap>& world_map() const { return world_map_; }

 private:
  minimap::Index index_;
  minimap::Pictures pictures_;
  std::optional<Minimap> minimap_;
  std::optional<Minimap> world_map_;
  bool minimap_shown_ = true;
  bool trace_ = false;
  std::optional<world::Lighting> lighting_;
  world::Slots<gfx::Fog> fogs_{};
  std::optional<world::Shadows> shadows_;
  gfx::TexId black_ = 0;
  gfx::TexId white_ = 0;
  const gfx::Font* font_ = nullptr;
  std::map<std::string, gfx::TexId, std::less<>> top_texts_;
};

// The names on the top screen's panels: the hero's, then the party's.
std::vector<std::string> panel_names(const Field& field);

}  // namespace lumo::field
