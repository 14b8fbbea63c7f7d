// The creation screen's pictures from the game's 2D files: full-screen
// pictures of pac archives under "data/ani/" and the sprites of a cell bank,
// each uploaded once as a texture.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/pac.hpp"
#include "runtime/assets.hpp"
#include "runtime/gfx/device.hpp"
#include "runtime/gfx/textures.hpp"

namespace lumo::party {

// The bytes of each archive read for a screen, by path under "data/ani/".
using ScreenCache = std::map<std::string, std::vector<std::uint8_t>, std::less<>>;

// A cell's picture: where it starts relative to the point it is drawn at,
// and its size, in screen pixels.
struct CellSprite {
  gfx::TexId tex{};
  float offset_x = 0;
  float offset_y = 0;
  float width = 0;
  float height = 0;
};

// The picture of the SCRN, CHAR and PALT entries of "data/ani/{path}" as a
// texture; each path is read once per cache. A picture that cannot be built
// is reported on the error output and gives none.
std::optional<gfx::TexId> load_ani_screen(ScreenCache& cache, const Assets& assets, gfx::GpuDevice& gpu,
                                          gfx::Textures& textures, std::string_view path, std::string_view screen,
                                          std::string_view character, std::string_view palette);

// One sprite per cell of the bank (none for a cell without a picture), so
// that positions match cell numbers; empty when an entry is missing or bad.
std::vector<std::optional<CellSprite>> load_cell_sprites(std::span<const formats::PacEntry> entries,
                                                         gfx::GpuDevice& gpu, gfx::Textures& textures,
                                                         std::string_view cells, std::string_view graphics,
                                                         std::string_view palette);

}  // namespace lumo::party
