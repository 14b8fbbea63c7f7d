// Loaders that turn cartridge pictures into textures for the game's
// interface: pac pictures, the message-window frame, the arrow cursors, the
// equipment screen's tabs, sort buttons and cursors, the `tmuo` cells, and
// the models and breaking animations of pots and barrels. Every loader gives
// an absent value instead of failing, and notes what it missed in a
// `MissingPictures` log that the caller reports once.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/nitro/rnan.hpp"
#include "runtime/gfx/models.hpp"
#include "runtime/gfx/textures.hpp"

namespace lumo {
class Assets;
}

namespace lumo::gfx {

// What the loaders could not find, reported in one line.
class MissingPictures {
 public:
  void add(std::string what) { missing_.push_back(std::move(what)); }
  const std::vector<std::string>& entries() const { return missing_; }
  // "images absentes : a, b" on `out`; nothing when nothing is missing.
  void report(std::FILE* out) const;

 private:
  std::vector<std::string> missing_;
};

// The picture of a pac file (the named one, or the file's largest character
// block with its first map and palette) as a new texture.
std::optional<TexId> load_pac_texture(const Assets& assets, GpuDevice& gpu, Textures& textures, std::string_view path,
                                      std::optional<std::string_view> picture, MissingPictures* missing = nullptr);

TexId add_cursor_texture(GpuDevice& gpu, Textures& textures, Arrow arrow);

// The first image of "data/ani/win{n}.spr".
std::optional<TexId> load_window_frame(const Assets& assets, GpuDevice& gpu, Textures& textures, int n,
                                       MissingPictures* missing = nullptr);
// The eight pieces 0 to 7, clockwise from the top-left corner; none unless all load.
std::optional<std::array<TexId, 8>> load_window_frames(const Assets& assets, GpuDevice& gpu, Textures& textures,
                                                       MissingPictures* missing = nullptr);

// The equipment tabs "eq_tab_{name}" and sort buttons "eq_sort_{name}" of
// "data/ani/bg_eq.gp2/bg_eq_<LG>.pac".
std::array<std::optional<TexId>, 8> equipment_tabs(const Assets& assets, GpuDevice& gpu, Textures& textures,
                                                   MissingPictures* missing = nullptr);
std::array<std::optional<TexId>, 4> sort_buttons(const Assets& assets, GpuDevice& gpu, Textures& textures,
                                                 MissingPictures* missing = nullptr);

// Pictures by name: the labelled cells of a pac's cell bank.
using SpriteSet = std::map<std::string, TexId, std::less<>>;
// Every labelled cell of the pac's first ".NCER" bank, composed with its
// first ".NCGR" graphics and ".NCLR" palette; empty when any is missing.
SpriteSet load_sprite_set(const Assets& assets, GpuDevice& gpu, Textures& textures, std::string_view path,
                          MissingPictures* missing = nullptr);
// The sprite set of the equipment screen's cursors.
inline constexpr std::string_view kEquipmentSprites = "data/ani/spr_eq.pac";
// "eq_curs{base + 1}" to "eq_curs{base + 4}"; none unless all four exist.
// The names missing are noted as pictures of `kEquipmentSprites`.
std::optional<std::array<TexId, 4>> equipment_cursor(const SpriteSet& sprites, int base,
                                                     MissingPictures* missing = nullptr);

// An animated picture of cells: every cell of a pac's first ".NCER" bank
// composed with its ".NCGR" graphics and ".NCLR" palette (none for a cell
// that composes to nothing), each with its anchor inside the picture, and
// the animations of its ".NANR".
struct AnchoredCell {
  TexId texture = 0;
  std::int32_t anchor_x = 0;
  std::int32_t anchor_y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
struct CellAnimation {
  std::vector<std::optional<AnchoredCell>> cells;
  formats::nitro::Rnan animations;
};
// None when the file or any of its four parts is missing or unreadable.
std::optional<CellAnimation> load_cell_animation(const Assets& assets, GpuDevice& gpu, Textures& textures,
                                                 std::string_view path);

// Cells 0 to 4 of "data/ani/tmuo.gp2/tmuo_<LG>.pac".
std::array<std::optional<TexId>, 5> tmuo_cells(const Assets& assets, GpuDevice& gpu, Textures& textures,
                                               MissingPictures* missing = nullptr);

// The frames of a breaking animation and the size of its first frame.
struct BreakAnimation {
  std::vector<TexId> frames;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct Breakables {
  // "T00GDS01" to "T00GDS04".
  std::array<std::optional<std::vector<ModelAsset>>, 4> models;
  // "tsubo_01", "tsubo_02", "taru_01", "taru_02".
  std::array<std::optional<BreakAnimation>, 4> animations;
};

Breakables breakables(GpuDevice& gpu, const Assets& assets, Textures& textures, MissingPictures* missing = nullptr);

}  // namespace lumo::gfx
