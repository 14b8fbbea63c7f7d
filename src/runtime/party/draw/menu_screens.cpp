/*
 * Decodes pictures from the game's archives and uploads them as textures. A full screen is
 * composed from three named entries, with the archive's bytes kept in the caller's cache so that
 * the many pictures of one file cost a single read. Cell sprites are cut from a bank that needs
 * its cells, tiles and palette together. Failures yield an absent picture or an empty list, never
 * an error to the caller.
 */
#include "runtime/party/draw/menu_screens.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "formats/nitro/recn.hpp"
#include "formats/nitro/rgcn.hpp"
#include "formats/nitro/rlcn.hpp"

namespace lumo::party {

std::optional<gfx::TexId> load_ani_screen(ScreenCache& cache, const Assets& assets, gfx::GpuDevice& gpu,
                                          gfx::Textures& textures, std::string_view path, std::string_view screen,
                                          std::string_view character, std::string_view palette) {
  auto it = cache.find(path);
  if (it == cache.end()) {
    auto bytes = assets.read(fmt::format("data/ani/{}", path));
    // A failed read is stored as empty bytes, so later pictures of the same path do not try the
    // file again.
    it = cache.emplace(std::string(path), bytes ? std::move(*bytes) : std::vector<std::uint8_t>{}).first;
  }
  auto image = formats::pac::screen_with(it->second, {.screen = screen, .character = character, .palette = palette});
  if (!image) {
    // A failure is reported and skipped, so one bad picture does not stop the rest of the screen.
    fmt::print(stderr, "création du personnage : {} : {}\n", path, image.error().message());
    return std::nullopt;
  }
  return textures.add(gpu, gfx::Image{image->width, image->height, std::move(image->rgba)}, false);
}

std::vector<std::optional<CellSprite>> load_cell_sprites(std::span<const formats::PacEntry> entries,
                                                         gfx::GpuDevice& gpu, gfx::Textures& textures,
                                                         std::string_view cells, std::string_view graphics,
                                                         std::string_view palette) {
  const auto find = [&](std::string_view name) -> const formats::PacEntry* {
    const auto e =
        std::find_if(entries.begin(), entries.end(), [&](const formats::PacEntry& p) { return p.name == name; });
    return e == entries.end() ? nullptr : &*e;
  };
  const auto* c = find(cells);
  const auto* g = find(graphics);
  const auto* p = find(palette);
  // All three entries are needed; without one the list is empty, and a caller's loop over it does
  // nothing.
  if (c == nullptr || g == nullptr || p == nullptr) return {};
  const auto bank = formats::nitro::recn::parse(c->data);
  const auto tiles = formats::nitro::rgcn::parse(g->data);
  const auto colours = formats::nitro::rlcn::parse(p->data);
  if (!bank || !tiles || !colours) return {};
  std::vector<std::optional<CellSprite>> out;
  out.reserve(bank->cells.size());
  for (std::size_t k = 0; k < bank->cells.size(); ++k) {
    auto image = bank->cell_image(k, *tiles, *colours);
    if (!image) {
      // The empty place keeps position k equal to the bank's cell number, by which callers look
      // sprites up.
      out.emplace_back();
      continue;
    }
    CellSprite s;
    // The picture starts at minus its anchor from the point the cell is drawn at.
    s.offset_x = -static_cast<float>(image->origin_x);
    s.offset_y = -static_cast<float>(image->origin_y);
    s.width = static_cast<float>(image->width);
    s.height = static_cast<float>(image->height);
    s.tex = textures.add(gpu, gfx::Image{image->width, image->height, std::move(image->rgba)}, false);
    out.push_back(s);
  }
  return out;
}

}  // namespace lumo::party
