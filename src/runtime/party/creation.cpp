/*
 * Assembles the creation screen in dependency order: figurine, pictures, flow, then the data the
 * flow uses. Only a figurine error ends the build.
 */
#include "runtime/party/creation.hpp"

#include <utility>

#include "runtime/battle/data.hpp"

namespace lumo::party {

core::Result<Creation> make_creation(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures,
                                     charamake::FigureSource& figure, bool recruit, std::int32_t vocation, bool female,
                                     std::string name, std::string_view lang) {
  // Loading the initial look first lets a figurine failure return before any picture is loaded.
  LUMO_TRY(charamake::load_figurine(figure, field::Appearance::initial()));
  Creation c;
  ScreenCache cache;
  c.screens = load_creation_screens(cache, assets, gpu, textures, recruit, lang);
  c.flow = charamake::CharaMake::start(recruit, vocation, female, std::move(name));
  if (c.screens.main_back) {
    // Needs the flow already started, since the vertices come from its camera.
    const auto quad = charamake::backdrop_vertices(c.flow.camera);
    c.backdrop = gpu.mesh(quad);
  }
  // An unreadable item file leaves item_data as the flow started it.
  if (auto items = assets.read("data/prm/itemdt.gp2/itemdt_<LG>.nat")) c.flow.item_data = std::move(*items);
  c.flow.texts = battle::data::numbered_texts(assets, "data/bin/menu/str_cm.gp2/str_cm_<LG>.nat");
  c.flow.keyboard = KeyboardLayout::load(assets, "data/bin/keyboard_cm.bin");
  for (const auto& [k, cell] : c.screens.cells)
    c.flow.cells[k] = charamake::CellArea{cell.offset_x, cell.offset_y, cell.width, cell.height};
  c.flow.apply_look();
  // Loads the figurine again, now with the look the flow holds after apply_look.
  LUMO_TRY(charamake::load_figurine(figure, c.flow.look));
  return c;
}

}  // namespace lumo::party
