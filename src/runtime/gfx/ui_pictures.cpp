/*
 * Loads interface pictures from the asset store, registers them as textures and hands back their
 * handles. Each loader follows the same path: read the file, parse it, decode to an `Image`, then
 * add it to the registry with nearest filtering. Failures do not stop the caller: they give an
 * empty optional, slot or set, and most loaders also name what was absent in the optional
 * `MissingPictures`, which can print the list afterwards. `equipment_cursor` reads no file and
 * depends on a set that `load_sprite_set` has filled.
 */
#include "runtime/gfx/ui_pictures.hpp"

#include <fmt/format.h>

#include "formats/nitro/recn.hpp"
#include "formats/nitro/rgcn.hpp"
#include "formats/nitro/rlcn.hpp"
#include "formats/pac.hpp"
#include "formats/spr.hpp"
#include "runtime/assets.hpp"

namespace lumo::gfx {

namespace {

namespace nitro = formats::nitro;

constexpr std::string_view kEquipmentPac = "data/ani/bg_eq.gp2/bg_eq_<LG>.pac";
// The order fixes the order of the returned handles. The spelling matters as well: each name is
// appended to a prefix and looked up as it stands, as in `eq_tab_weqpon`.
constexpr std::array<std::string_view, 8> kTabNames{"weqpon", "shield", "helm", "body",
                                                    "arm",    "leg",    "feet", "accessory"};
constexpr std::array<std::string_view, 4> kSortNames{"none", "id", "aiueo", "can"};
// Position i here and in the animation list fills position i of the matching array in
// `Breakables`.
constexpr std::array<std::string_view, 4> kPropModels{"T00GDS01", "T00GDS02", "T00GDS03", "T00GDS04"};
constexpr std::array<std::string_view, 4> kPropAnimations{"tsubo_01", "tsubo_02", "taru_01", "taru_02"};
constexpr std::string_view kPropArchive = "data/bin/icon.nsarc";

void note(MissingPictures* missing, std::string what) {
  // A null collector means that the caller wants no list.
  if (missing != nullptr) missing->add(std::move(what));
}

std::optional<Image> pac_picture(std::span<const std::uint8_t> bytes, std::optional<std::string_view> picture) {
  // A named picture is looked up as a screen. Without a name, the file's unnamed lookup of
  // characters, map and palette must find all three blocks, which are then composed into one
  // image.
  if (picture) {
    auto image = formats::pac::screen(bytes, *picture);
    if (!image) return std::nullopt;
    return Image{image->width, image->height, std::move(image->rgba)};
  }
  const auto entries = formats::pac::parse(bytes);
  if (!entries) return std::nullopt;
  const auto character = formats::pac::find_block(*entries, "CHAR", std::nullopt);
  const auto map = formats::pac::find_block(*entries, "SCRN", std::nullopt);
  const auto palette = formats::pac::find_block(*entries, "PALT", std::nullopt);
  if (!character || !map || !palette) return std::nullopt;
  auto image = formats::pac::compose_screen(*character, *map, *palette);
  if (!image) return std::nullopt;
  return Image{image->width, image->height, std::move(image->rgba)};
}

// The first entry of the pac whose name ends in `suffix`.
const formats::PacEntry* entry_ending(const std::vector<formats::PacEntry>& entries, std::string_view suffix) {
  for (const auto& e : entries) {
    // The pointer refers into the caller's vector and is valid only while that vector lives
    // unchanged.
    if (e.name.ends_with(suffix)) return &e;
  }
  return nullptr;
}

// The cell bank of a pac with its graphics and palette.
struct CellPack {
  nitro::Recn bank;
  nitro::Rgcn graphics;
  nitro::Rlcn palettes;

  std::optional<Image> cell(std::size_t index) const {
    auto image = bank.cell_image(index, graphics, palettes);
    // An image without pixels counts as absent. Passed on, it would be registered as one
    // transparent pixel and look like a successful load.
    if (!image || image->width == 0 || image->height == 0) return std::nullopt;
    return Image{image->width, image->height, std::move(image->rgba)};
  }
};

std::optional<CellPack> read_cell_pack(const Assets& assets, std::string_view path) {
  const auto bytes = assets.read(path);
  if (!bytes) return std::nullopt;
  const auto entries = formats::pac::parse(*bytes);
  if (!entries) return std::nullopt;
  const auto* ncer = entry_ending(*entries, ".NCER");
  const auto* ncgr = entry_ending(*entries, ".NCGR");
  const auto* nclr = entry_ending(*entries, ".NCLR");
  // All or nothing: a cell cannot be drawn without its graphics and palette, so a pack lacking one
  // of the three entries is refused whole.
  if (ncer == nullptr || ncgr == nullptr || nclr == nullptr) return std::nullopt;
  auto bank = nitro::recn::parse(ncer->data);
  auto graphics = nitro::rgcn::parse(ncgr->data);
  auto palettes = nitro::rlcn::parse(nclr->data);
  if (!bank || !graphics || !palettes) return std::nullopt;
  return CellPack{std::move(*bank), std::move(*graphics), std::move(*palettes)};
}

std::optional<formats::SpriteSheet> read_sheet(const Assets& assets, std::string_view path) {
  const auto bytes = assets.read(path);
  if (!bytes) return std::nullopt;
  auto sheet = formats::spr::parse(*bytes);
  // A sheet without frames is refused here, which lets the callers use `frames.front()` unchecked.
  if (!sheet || sheet->frames.empty()) return std::nullopt;
  return std::move(*sheet);
}

template <std::size_t N>
std::array<std::optional<TexId>, N> pictures_of(const Assets& assets, GpuDevice& gpu, Textures& textures,
                                                std::string_view prefix, const std::array<std::string_view, N>& names,
                                                MissingPictures* missing) {
  std::array<std::optional<TexId>, N> out;
  // Read once for the whole group. If the read fails, the loop still runs, so that each picture is
  // noted under its own name and every slot stays empty.
  const auto bytes = assets.read(kEquipmentPac);
  for (std::size_t i = 0; i < N; ++i) {
    const std::string picture = fmt::format("{}{}", prefix, names[i]);
    std::optional<Image> image;
    if (bytes) image = pac_picture(*bytes, picture);
    if (image) {
      out[i] = textures.add(gpu, std::move(*image), false);
    } else {
      note(missing, fmt::format("{} ({})", kEquipmentPac, picture));
    }
  }
  return out;
}

}  // namespace

void MissingPictures::report(std::FILE* out) const {
  if (missing_.empty()) return;
  std::fputs(fmt::format("images absentes : {}\n", fmt::join(missing_, ", ")).c_str(), out);
}

std::optional<TexId> load_pac_texture(const Assets& assets, GpuDevice& gpu, Textures& textures, std::string_view path,
                                      std::optional<std::string_view> picture, MissingPictures* missing) {
  std::optional<Image> image;
  if (const auto bytes = assets.read(path)) {
    image = pac_picture(*bytes, picture);
    // Reached only when the file was read but gave no picture, so a file that cannot be read is
    // not reported as damaged. Both cases are noted as missing below.
    if (!image) assets.report_damaged(path, picture ? fmt::format("pas d'image {}", *picture) : "image illisible");
  }
  if (!image) {
    note(missing, picture ? fmt::format("{} ({})", path, *picture) : std::string(path));
    return std::nullopt;
  }
  return textures.add(gpu, std::move(*image), false);
}

TexId add_cursor_texture(GpuDevice& gpu, Textures& textures, Arrow arrow) {
  return textures.add(gpu, arrow_image(arrow), false);
}

std::optional<TexId> load_window_frame(const Assets& assets, GpuDevice& gpu, Textures& textures, int n,
                                       MissingPictures* missing) {
  const std::string path = fmt::format("data/ani/win{}.spr", n);
  auto sheet = read_sheet(assets, path);
  if (!sheet) {
    note(missing, path);
    return std::nullopt;
  }
  // Only the first frame of the sheet is used. Its pixels can be moved out because the sheet is
  // local to this call.
  auto& frame = sheet->frames.front();
  return textures.add(gpu, Image{frame.width, frame.height, std::move(frame.rgba)}, false);
}

std::optional<std::array<TexId, 8>> load_window_frames(const Assets& assets, GpuDevice& gpu, Textures& textures,
                                                       MissingPictures* missing) {
  std::array<TexId, 8> pieces{};
  // Tracked apart from `pieces`, whose slots start at 0: that is a valid handle and cannot mark a
  // gap. The loop goes on after a failure so that one run names every missing piece.
  bool whole = true;
  for (int n = 0; n < 8; ++n) {
    const auto piece = load_window_frame(assets, gpu, textures, n, missing);
    if (piece) pieces[static_cast<std::size_t>(n)] = *piece;
    whole = whole && piece.has_value();
  }
  if (!whole) return std::nullopt;
  return pieces;
}

std::array<std::optional<TexId>, 8> equipment_tabs(const Assets& assets, GpuDevice& gpu, Textures& textures,
                                                   MissingPictures* missing) {
  return pictures_of(assets, gpu, textures, "eq_tab_", kTabNames, missing);
}

std::array<std::optional<TexId>, 4> sort_buttons(const Assets& assets, GpuDevice& gpu, Textures& textures,
                                                 MissingPictures* missing) {
  return pictures_of(assets, gpu, textures, "eq_sort_", kSortNames, missing);
}

SpriteSet load_sprite_set(const Assets& assets, GpuDevice& gpu, Textures& textures, std::string_view path,
                          MissingPictures* missing) {
  SpriteSet set;
  const auto pack = read_cell_pack(assets, path);
  if (!pack) {
    note(missing, std::string(path));
    return set;
  }
  // Stops at the shorter of the two lists, so a cell without a label, or a label without a cell,
  // is left out.
  for (std::size_t i = 0; i < pack->bank.labels.size() && i < pack->bank.cells.size(); ++i) {
    // A name enters the set only once a cell has decoded. If the first cell of a name fails, a
    // later one with the same name can still supply it.
    if (set.contains(pack->bank.labels[i])) continue;  // the first cell of a name
    if (auto image = pack->cell(i)) set.emplace(pack->bank.labels[i], textures.add(gpu, std::move(*image), false));
  }
  return set;
}

std::optional<std::array<TexId, 4>> equipment_cursor(const SpriteSet& sprites, int base, MissingPictures* missing) {
  std::array<TexId, 4> group{};
  bool whole = true;
  for (int i = 0; i < 4; ++i) {
    // Names count from 1 while `base` counts from 0: base 4 asks for `eq_curs5` to `eq_curs8`.
    const std::string name = fmt::format("eq_curs{}", base + i + 1);
    const auto it = sprites.find(name);
    if (it == sprites.end()) {
      note(missing, fmt::format("{} ({})", kEquipmentSprites, name));
      whole = false;
    } else {
      group[static_cast<std::size_t>(i)] = it->second;
    }
  }
  // The four handles are returned together or not at all, since a missing one would otherwise read
  // as handle 0.
  if (!whole) return std::nullopt;
  return group;
}

std::optional<CellAnimation> load_cell_animation(const Assets& assets, GpuDevice& gpu, Textures& textures,
                                                 std::string_view path) {
  const auto bytes = assets.read(path);
  if (!bytes) return std::nullopt;
  const auto entries = formats::pac::parse(*bytes);
  if (!entries) return std::nullopt;
  // The animation entry is sought first, so a pac without one is refused before its cells are
  // parsed. This loader takes no collector: an empty result is the caller's only sign of failure.
  const auto* nanr = entry_ending(*entries, ".NANR");
  if (nanr == nullptr) return std::nullopt;
  auto animations = nitro::rnan::parse(nanr->data);
  const auto pack = read_cell_pack(assets, path);
  if (!animations || !pack) return std::nullopt;
  CellAnimation out{{}, std::move(*animations)};
  out.cells.reserve(pack->bank.cells.size());
  for (std::size_t i = 0; i < pack->bank.cells.size(); ++i) {
    // Decodes straight from the bank instead of through `CellPack::cell`, which drops the origin
    // needed to place the cell.
    auto image = pack->bank.cell_image(i, pack->graphics, pack->palettes);
    if (!image || image->width == 0 || image->height == 0) {
      // An empty slot holds the place of a cell that cannot be drawn. Skipping it would shift the
      // later ones, and `cells[i]` would no longer be cell i of the bank.
      out.cells.emplace_back();
      continue;
    }
    // The texture handle 0 is a placeholder, replaced in the next statement once the image is
    // registered.
    const AnchoredCell cell{0, image->origin_x, image->origin_y, image->width, image->height};
    out.cells.emplace_back(cell)->texture =
        textures.add(gpu, Image{image->width, image->height, std::move(image->rgba)}, false);
  }
  return out;
}

std::array<std::optional<TexId>, 5> tmuo_cells(const Assets& assets, GpuDevice& gpu, Textures& textures,
                                               MissingPictures* missing) {
  constexpr std::string_view kPath = "data/ani/tmuo.gp2/tmuo_<LG>.pac";
  std::array<std::optional<TexId>, 5> cells;
  const auto pack = read_cell_pack(assets, kPath);
  if (!pack) {
    note(missing, std::string(kPath));
    return cells;
  }
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // Cells are taken by position, not by label. One that fails leaves its slot empty without a
    // note; only a pack that cannot be read is noted.
    if (auto image = pack->cell(i)) cells[i] = textures.add(gpu, std::move(*image), false);
  }
  return cells;
}

Breakables breakables(GpuDevice& gpu, const Assets& assets, Textures& textures, MissingPictures* missing) {
  Breakables props;
  const TextureLibrary own;
  for (std::size_t i = 0; i < kPropModels.size(); ++i) {
    const std::string path = fmt::format("{}/{}.nsbmd", kPropArchive, kPropModels[i]);
    // A prop that fails to load keeps its default entry and the rest still load, so callers must
    // expect gaps.
    if (auto models = load_models(assets, path, own)) {
      props.models[i] = std::move(*models);
    } else {
      note(missing, path);
    }
  }
  for (std::size_t i = 0; i < kPropAnimations.size(); ++i) {
    const std::string path = fmt::format("{}/{}.spr", kPropArchive, kPropAnimations[i]);
    auto sheet = read_sheet(assets, path);
    if (!sheet) {
      note(missing, path);
      continue;
    }
    BreakAnimation animation;
    // The animation takes its size from the first frame, while each texture keeps the size of its
    // own frame.
    animation.width = sheet->frames.front().width;
    animation.height = sheet->frames.front().height;
    std::vector<Image> images;
    images.reserve(sheet->frames.size());
    for (auto& frame : sheet->frames) images.push_back(Image{frame.width, frame.height, std::move(frame.rgba)});
    // Handles come back in sheet order, so `frames[k]` is frame k of the sheet.
    animation.frames = textures_from_images(gpu, textures, std::move(images));
    props.animations[i] = std::move(animation);
  }
  return props;
}

}  // namespace lumo::gfx
