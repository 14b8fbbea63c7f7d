// The creation screen's pictures and cell sets, loaded once when the screen
// is built. A recruit's screen uses the "_npc" variants of the backgrounds,
// palettes and confirmation message.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/assets.hpp"
#include "runtime/gfx/device.hpp"
#include "runtime/gfx/textures.hpp"
#include "runtime/party/draw/menu_screens.hpp"

namespace lumo::party {

struct CreationScreens {
  std::optional<gfx::TexId> main_back;
  std::optional<gfx::TexId> main_cursor;
  std::array<std::optional<gfx::TexId>, 2> sex_cursor;
  std::optional<gfx::TexId> save_message;
  std::optional<gfx::TexId> save_select;
  std::vector<CellSprite> main_cells;
  std::map<std::pair<std::uint8_t, std::uint8_t>, gfx::TexId> backs;     // (page, sex)
  std::map<std::pair<std::uint8_t, std::uint8_t>, gfx::TexId> captions;  // (page, sex)
  std::map<std::pair<std::uint8_t, std::uint8_t>, gfx::TexId> icons;     // (page, sex)
  std::map<std::pair<std::uint8_t, std::uint8_t>, gfx::TexId> figures;   // (sex, cell)
  std::map<std::string, gfx::TexId> keyboard_pages;
  std::map<std::size_t, CellSprite> cells;
};

// Every texture the screens hold, once each, in no particular order.
std::vector<gfx::TexId> texture_ids(const CreationScreens& screens);

// Every picture of the screen in the language `lang` ("de", "en", "es", "fr"
// or "it"), each archive read once through `cache`; missing pictures are absent.
CreationScreens load_creation_screens(ScreenCache& cache, const Assets& assets, gfx::GpuDevice& gpu,
                                      gfx::Textures& textures, bool recruit, std::string_view lang);

}  // namespace lumo::party
