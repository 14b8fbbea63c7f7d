/*
 * Assembles the state of the creation screen and recolours its backdrop from frame to frame.
 * Construction and refresh both take their six vertices from the same function, so a refresh
 * always fits the buffer made at the start. The pictures are loaded before the flow is filled,
 * because the flow receives the cell areas measured from them.
 */
#include "runtime/party/draw/creation.hpp"

#include <algorithm>
#include <utility>

#include "runtime/battle/data/data.hpp"

namespace lumo::party {

std::array<gfx::MeshVertex, 6> backdrop_now(const Creation& c) {
  const auto& f = c.flow;
  const float t = f.phase == charamake::Phase::Finale ? f.phase_time / 0.6F : 0.0F;
  const float x = t > 0.0F ? std::min(t, 1.0F) : 0.0F;  // NaN counts as 0
  // Smoothstep over the finale's first 0.6 seconds: at 0.3 s x is 0.5 and the darkening 0.25 * 2 =
  // 0.5.
  const float darkening = x * x * (3 - 2 * x);
  // The darker of the two wins; they are not multiplied. Brightness 0.8 with darkening 0.5 gives
  // 0.5.
  const float k = std::min(f.brightness(), 1.0F - darkening);
  const std::array<float, 3> base = c.screens.main_back ? std::array<float, 3>{1, 1, 1} : BACKDROP_PLAIN;
  auto quad = charamake::backdrop_vertices(f.camera);
  for (auto& v : quad) v.color = {base[0] * k, base[1] * k, base[2] * k, 1.0F};
  return quad;
}

void refresh_backdrop(Creation& c, gfx::GpuDevice& gpu) {
  // Without a mesh there is nothing to rewrite; make_creation always sets one when it succeeds.
  if (!c.backdrop) return;
  const auto quad = backdrop_now(c);
  gpu.update_mesh(*c.backdrop, quad);
}

core::Result<Creation> make_creation(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures,
                                     charamake::FigureSource& figure, bool recruit, std::int32_t vocation, bool female,
                                     std::string name, std::string_view lang) {
  LUMO_TRY(charamake::load_figurine(figure, field::Appearance::initial()));
  Creation c;
  ScreenCache cache;
  c.screens = load_creation_screens(cache, assets, gpu, textures, recruit, lang);
  c.flow = charamake::CharaMake::start(recruit, vocation, female, std::move(name));
  const auto quad = backdrop_now(c);
  c.backdrop = gpu.mesh(quad);
  // An unreadable item file is no error: the flow keeps the item data it started with.
  if (auto items = assets.read("data/prm/itemdt.gp2/itemdt_<LG>.nat")) c.flow.item_data = std::move(*items);
  c.flow.texts = battle::data::numbered_texts(assets, "data/bin/menu/str_cm.gp2/str_cm_<LG>.nat");
  c.flow.keyboard = KeyboardLayout::load(assets, "data/bin/keyboard_cm.bin");
  // The flow gets offsets and sizes under the same cell numbers, without the textures.
  for (const auto& [k, cell] : c.screens.cells)
    c.flow.cells[k] = charamake::CellArea{cell.offset_x, cell.offset_y, cell.width, cell.height};
  // Must precede the second figurine load, which reads flow.look and replaces the initial
  // appearance loaded above.
  c.flow.apply_look();
  LUMO_TRY(charamake::load_figurine(figure, c.flow.look));
  return c;
}

}  // namespace lumo::party
