#include "support/sample_pictures.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "support/bmd0_writer.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/chara_writer.hpp"
#include "support/game_text.hpp"
#include "support/map_writer.hpp"
#include "support/nitro_2d_writer.hpp"
#include "support/nitro_writer.hpp"
#include "support/sample_art.hpp"
#include "support/sample_models.hpp"
#include "support/sample_words.hpp"
#include "support/solid_writer.hpp"
#include "support/spr_writer.hpp"

namespace lumo::test {

namespace {

constexpr std::array<const char*, 5> kLanguages{"de", "en", "es", "fr", "it"};

// A chest: its body, then its lid on a hinge along the body's back top edge
// (the last node, which opening turns), a gold band and latch at the front.
ModelDesc chest_model(std::array<unsigned, 3> wood, std::array<unsigned, 3> lid) {
  constexpr std::array<unsigned, 3> kGold{31, 25, 4};
  return solid_model("chest", {{.name = "body",
                                .solids = {{{-4.0F, 0.0F, -3.0F}, {4.0F, 4.0F, 3.0F}, wood},
                                           {{-4.2F, 2.6F, -3.2F}, {4.2F, 3.2F, 3.2F}, kGold}}},
                               {.name = "lid",
                                .at = {0.0F, 4.0F, -3.0F},
                                .solids = {{{-4.0F, 0.0F, 0.0F}, {4.0F, 2.2F, 6.0F}, lid},
                                           {{-0.8F, -1.0F, 5.9F}, {0.8F, 1.0F, 6.5F}, kGold}}}});
}

}  // namespace

std::map<std::string, ByteVec> treasure_model_files() {
  std::map<std::string, ByteVec> files;
  files["T00GDS01.nsbmd"] = bmd0_file({chest_model({17, 9, 3}, {22, 11, 4})});
  files["T00GDS02.nsbmd"] = bmd0_file({chest_model({4, 8, 20}, {6, 12, 26})});
  // The pot: a round-bellied jar of terracotta, stacked from boxes.
  constexpr std::array<unsigned, 3> kClay{27, 13, 6};
  files["T00GDS03.nsbmd"] = bmd0_file({solid_model("pot", {{.solids = {
                                                                {{-2.5F, 0.0F, -2.5F}, {2.5F, 1.0F, 2.5F}, kClay},
                                                                {{-3.5F, 1.0F, -3.5F}, {3.5F, 5.0F, 3.5F}, kClay},
                                                                {{-2.0F, 5.0F, -2.0F}, {2.0F, 6.4F, 2.0F}, kClay},
                                                                {{-2.7F, 6.4F, -2.7F}, {2.7F, 7.0F, 2.7F}, {22, 10, 4}},
                                                            }}})});
  // The barrel: staves with two dark hoops.
  constexpr std::array<unsigned, 3> kHoop{8, 6, 4};
  files["T00GDS04.nsbmd"] =
      bmd0_file({solid_model("barrel", {{.solids = {
                                             {{-3.0F, 0.0F, -3.0F}, {3.0F, 7.0F, 3.0F}, {21, 13, 6}},
                                             {{-3.2F, 1.2F, -3.2F}, {3.2F, 1.8F, 3.2F}, kHoop},
                                             {{-3.2F, 5.2F, -3.2F}, {3.2F, 5.8F, 3.2F}, kHoop},
                                         }}})});
  // The sparkle of a gathering point: a small bright star, drawn facing the
  // camera, with its motion "0".
  constexpr std::array<unsigned, 3> kStar{31, 31, 12};
  files["ev999990300.chr/ev999990300.nsbmd"] =
      bmd0_file({solid_model("sparkle", {{.solids = {{{-1.0F, 0.0F, -0.2F}, {1.0F, 8.0F, 0.2F}, kStar},
                                                     {{-4.0F, 3.0F, -0.2F}, {4.0F, 5.0F, 0.2F}, kStar},
                                                     {{-2.0F, 2.0F, -0.3F}, {2.0F, 6.0F, 0.3F}, {31, 31, 28}}}}})});
  files["ev999990300.chr/0.nsbca"] = still_animation("0", 1);
  return files;
}

ByteVec white_sheet(std::size_t frames, std::uint16_t w, std::uint16_t h) {
  SprWriter writer;
  for (std::size_t i = 0; i < frames; ++i)
    writer.frame({.width = w, .height = h, .parts = {{.values = ByteVec(64, 1)}}});
  return writer.colours({0, 0x7FFF}).build();
}

PacWriter& add_tile_picture(PacWriter& pac, const std::string& name) {
  std::array<std::uint8_t, 64> pixels{};
  pixels.fill(1);
  return pac.entry(name + ".NCGR", char_block(1, 1, tile4(pixels)))
      .entry(name + ".NCLR", palt_block({0x0000, 0x001F}))
      .entry(name + ".NSCR", scrn_block(1, 1, {0x0000}));
}

ByteVec cell_pack(std::size_t cells, const std::vector<std::string>& labels, bool graphics, bool palette) {
  KbecFields bank;
  for (std::size_t i = 0; i < cells; ++i) bank.cells.push_back({.objects = {object_at(0, 0, 0, 0)}});
  std::vector<std::uint16_t> colours(16, 0);
  colours[1] = 0x001F;
  PacWriter pac;
  pac.entry("cells.NCER", nitro_2d_file("RECN", {kbec_block(bank), lbal_block(labels)}));
  if (graphics)
    pac.entry("cells.NCGR", nitro_2d_file("RGCN", {rahc_block({.height = 1, .width = 1, .data = ByteVec(32, 0x11)})}));
  if (palette) pac.entry("cells.NCLR", nitro_2d_file("RLCN", {ttlp_block({.colours = colours})}));
  return pac.build();
}

ByteVec cell_animation_pack(std::size_t cells, const std::vector<AnimationDesc>& animations) {
  KbecFields bank;
  for (std::size_t i = 0; i < cells; ++i) bank.cells.push_back({.objects = {object_at(0, 0, 0, 0)}});
  std::vector<std::uint16_t> colours(16, 0);
  colours[1] = 0x001F;
  return PacWriter()
      .entry("pen.NCER", nitro_2d_file("RECN", {kbec_block(bank)}))
      .entry("pen.NCGR", nitro_2d_file("RGCN", {rahc_block({.height = 1, .width = 1, .data = ByteVec(32, 0x11)})}))
      .entry("pen.NCLR", nitro_2d_file("RLCN", {ttlp_block({.colours = colours})}))
      .entry("pen.NANR", nitro_2d_file("RNAN", {knba_block(animations)}))
      .build();
}

ByteVec plain_model_file() {
  ModelDesc m;
  m.nodes = {{.name = "root"}};
  m.materials = {{.name = "m0", .polygon_attr = 31u << 16}};
  m.render_commands = {0x01};
  return bmd0_file({m});
}

namespace {

// The sword's icon, 16 × 16: a silver blade on the diagonal, a golden guard
// across it and a brown grip, outlined in near-black.
ByteVec sword_icon_sheet() {
  std::vector<std::uint8_t> v(256, 0);
  const auto put = [&v](int x, int y, std::uint8_t c) {
    if (x >= 0 && x < 16 && y >= 0 && y < 16) v[static_cast<std::size_t>(y * 16 + x)] = c;
  };
  for (int i = 0; i < 9; ++i) {  // blade, from the tip at (14, 1) down to the guard
    put(14 - i, 1 + i, 2);
    put(15 - i, 1 + i, 1);
    put(13 - i, 1 + i, 2);
    put(13 - i, 2 + i, 1);
  }
  for (int i = -3; i <= 3; ++i) put(5 + i, 10 + i, 3);  // guard
  for (int i = 1; i <= 3; ++i) put(4 - i, 11 + i, 4);   // grip
  put(0, 15, 3);                                        // pommel
  SprWriter writer;
  writer.frame({.width = 16, .height = 16, .parts = {{.width_code = 1, .height_code = 1, .values = v}}});
  // Transparent, outline, silver, gold, brown (15-bit colours, red lowest).
  return writer.colours({0, 6276, 27416, 4927, 3376}).build();
}

}  // namespace

namespace {

// ---- The menus' windows and the equipment screen --------------------------------------

constexpr std::uint16_t OUTLINE = rgb(16, 16, 40);
constexpr std::uint16_t LIGHT = rgb(232, 216, 176);
constexpr std::uint16_t GOLD = rgb(208, 168, 80);
constexpr std::uint16_t NIGHT = rgb(16, 20, 44);

// One of the eight 8 × 8 pieces of the windows' frame, clockwise from the
// top-left corner: the pieces of a 24 × 24 window with chamfered corners, a
// dark outline, a light band two pixels wide and a dark inner line; the rest
// is clear, so that the window's own fill shows through and its texts keep
// clear of the border.
ByteVec window_frame_piece(std::size_t n) {
  static constexpr std::array<std::array<int, 2>, 8> kAt{
      {{0, 0}, {8, 0}, {16, 0}, {16, 8}, {16, 16}, {8, 16}, {0, 16}, {0, 8}}};
  ByteVec v(64, 0);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const int px = kAt[n][0] + x;
      const int py = kAt[n][1] + y;
      const int cx = std::min(px, 23 - px);
      const int cy = std::min(py, 23 - py);
      const int d = cx + cy < 3 ? cx + cy - 2 : std::min(cx, cy);
      v[static_cast<std::size_t>(y * 8 + x)] = d == 0 || d == 3 ? 1 : (d == 1 || d == 2 ? 2 : 0);
    }
  }
  SprWriter writer;
  writer.frame({.width = 8, .height = 8, .parts = {{.values = v}}});
  return writer.colours({0, static_cast<std::uint16_t>(OUTLINE & 0x7FFF), static_cast<std::uint16_t>(LIGHT & 0x7FFF)})
      .build();
}

// A slot's icon, 16 × 16, in the slot row's order: weapon, shield, head,
// body, arms, legs, feet, accessory; brighter when `lit`.
Canvas slot_icon(std::size_t slot, bool lit) {
  Canvas c(16, 16);
  const std::uint16_t metal = lit ? rgb(248, 248, 255) : rgb(168, 176, 208);
  const std::uint16_t shade = lit ? rgb(168, 176, 216) : rgb(96, 104, 144);
  const std::uint16_t gold = lit ? rgb(255, 216, 96) : rgb(192, 152, 64);
  const std::uint16_t leather = lit ? rgb(216, 144, 80) : rgb(144, 96, 56);
  switch (slot) {
    case 0:  // a sword, point up
      c.fill(7, 1, 2, 9, metal).fill(8, 1, 1, 9, shade).fill(4, 10, 8, 2, gold).fill(7, 12, 2, 3, leather);
      c.fill(6, 15, 4, 1, gold);
      break;
    case 1:  // a shield with a cross
      c.fill(3, 2, 10, 8, metal).fill(4, 10, 8, 2, metal).fill(6, 12, 4, 2, metal).fill(7, 14, 2, 1, metal);
      c.fill(7, 4, 2, 8, gold).fill(4, 6, 8, 2, gold);
      break;
    case 2:  // a helmet
      c.disc(8, 10, 6, metal).fill(0, 11, 16, 5, CLEAR).fill(2, 10, 12, 2, shade).fill(7, 2, 2, 3, gold);
      break;
    case 3:  // a breastplate
      c.fill(2, 3, 12, 3, metal).fill(4, 6, 8, 8, metal).fill(6, 3, 4, 2, CLEAR).fill(4, 10, 8, 1, leather);
      break;
    case 4:  // a glove
      c.fill(4, 6, 8, 7, leather).fill(4, 2, 2, 4, leather).fill(6, 1, 2, 5, leather).fill(8, 1, 2, 5, leather);
      c.fill(10, 2, 2, 4, leather).fill(2, 7, 2, 4, leather).fill(4, 13, 8, 2, gold);
      break;
    case 5:  // trousers
      c.fill(3, 2, 10, 3, shade).fill(3, 5, 4, 10, metal).fill(9, 5, 4, 10, metal);
      break;
    case 6:  // a boot
      c.fill(4, 2, 5, 10, leather).fill(4, 11, 10, 3, leather).fill(4, 14, 10, 1, shade);
      break;
    default:  // a ring with its stone
      c.disc(8, 10, 5, gold).disc(8, 10, 3, CLEAR).disc(8, 4, 2, lit ? rgb(128, 224, 255) : rgb(80, 160, 208));
      break;
  }
  return c;
}

// The screen's background, around the hole where the member's model turns:
// a warm gradient crossed by faint diagonals, under a darker title band.
Canvas equipment_back() {
  Canvas c(256, 192);
  c.gradient(0, 0, 256, 192, rgb(104, 60, 36), rgb(40, 22, 18));
  for (int y = 20; y < 192; ++y)
    for (int x = 0; x < 256; ++x)
      if ((x + y) % 16 == 0) c.fill(x, y, 1, 1, rgb(120, 76, 48));
  c.fill(0, 0, 256, 20, rgb(36, 18, 14)).fill(0, 19, 256, 1, GOLD);
  return c;
}

// The right-hand panel: the slot row with the eight slots' icons, the header
// of the piece under the cursor, the item grid's sixteen cells and, at the
// bottom, the "/" between the cursor's place and the number of pieces.
Canvas equipment_frame() {
  Canvas c(128, 176);
  c.gradient(0, 0, 128, 176, rgb(44, 56, 104), rgb(20, 24, 52));
  c.frame(0, 0, 128, 176, 1, OUTLINE).frame(1, 1, 126, 174, 2, GOLD);
  c.fill(3, 3, 122, 21, rgb(28, 36, 76)).fill(3, 24, 122, 1, GOLD);
  for (std::size_t s = 0; s < 8; ++s) c.put(slot_icon(s, false), 16 * static_cast<int>(s), 4);
  c.fill(3, 25, 122, 26, NIGHT).fill(3, 50, 122, 1, GOLD);
  for (int r = 0; r < 4; ++r) {
    for (int k = 0; k < 4; ++k) {
      c.fill(13 + 26 * k, 51 + 26 * r, 26, 26, rgb(56, 68, 116));
      c.fill(14 + 26 * k, 52 + 26 * r, 24, 24, rgb(26, 32, 64));
    }
  }
  c.fill(36, 156, 56, 16, NIGHT).frame(36, 156, 56, 16, 1, GOLD);
  c.text(64 - text_width("/", 10) / 2, 158, "/", 10, LIGHT);
  return c;
}

// The raised tab over the chosen slot, its icon lit.
Canvas equipment_tab(std::size_t slot) {
  Canvas c(32, 24);
  c.fill(2, 1, 28, 23, rgb(80, 104, 176)).fill(2, 1, 1, 23, GOLD).fill(29, 1, 1, 23, GOLD).fill(3, 0, 26, 1, GOLD);
  c.put(slot_icon(slot, true), 8, 4);
  return c;
}

// The name tag over the panel.
Canvas equipment_name_tag() {
  Canvas c(128, 16);
  c.fill(1, 0, 126, 16, NIGHT).fill(0, 1, 128, 14, NIGHT).frame(2, 1, 124, 14, 1, GOLD);
  return c;
}

// The sort button of an order, its words in the language of the file.
Canvas equipment_sort(std::string_view words) {
  Canvas c(80, 16);
  c.fill(1, 0, 78, 16, NIGHT).fill(0, 1, 80, 14, NIGHT).frame(1, 1, 78, 14, 1, GOLD);
  c.text(40 - text_width(words, 10) / 2, 3, words, 10, LIGHT);
  return c;
}

// The sort orders' words: bag order, by type, by name, wearable first.
constexpr std::array<std::array<std::string_view, 4>, 5> kSortWords{{
    {"Unsortiert", "Nach Art", "Nach Name", "Tragbar"},
    {"Unsorted", "By type", "By name", "Wearable"},
    {"Sin orden", "Por tipo", "Por nombre", "Equipables"},
    {"Sans tri", "Par type", "Par nom", "Équipables"},
    {"Senza ordine", "Per tipo", "Per nome", "Indossabili"},
}};

// The equipment pictures of one language: background, panel, name tag, the
// eight tabs and the four sort buttons, each its own screen.
ByteVec equipment_pictures(std::size_t lang) {
  static constexpr std::array<const char*, 8> kTabs{"weqpon", "shield", "helm", "body",
                                                    "arm",    "leg",    "feet", "accessory"};
  static constexpr std::array<const char*, 4> kSorts{"none", "id", "aiueo", "can"};
  PacArt art;
  const auto add = [&](std::string name, Canvas picture) {
    art.groups.push_back({name, {{name, std::move(picture)}}});
    art.palettes.push_back(std::move(name));
  };
  add("eq_back", equipment_back());
  add("eq_frame", equipment_frame());
  add("eq_name_tag", equipment_name_tag());
  for (std::size_t s = 0; s < kTabs.size(); ++s) add(fmt::format("eq_tab_{}", kTabs[s]), equipment_tab(s));
  for (std::size_t k = 0; k < kSorts.size(); ++k)
    add(fmt::format("eq_sort_{}", kSorts[k]), equipment_sort(kSortWords[lang][k]));
  return pac_of(art);
}

// The screen's sprites: three sets of cursor corners (the grid's, the slot
// row's and the marked piece's) and the mark of a worn piece in each language.
ByteVec equipment_sprites() {
  std::vector<Canvas> cells;
  std::vector<std::string> names;
  const std::array<std::uint16_t, 3> colours{rgb(255, 255, 255), rgb(255, 208, 72), rgb(255, 112, 144)};
  for (std::size_t set = 0; set < 3; ++set) {
    const std::uint16_t c = colours[set];
    Canvas tl(8, 8), tr(8, 8), bl(8, 8), br(8, 8);
    tl.fill(0, 0, 7, 3, OUTLINE).fill(0, 0, 3, 7, OUTLINE).fill(0, 0, 6, 2, c).fill(0, 0, 2, 6, c);
    tr.fill(1, 0, 7, 3, OUTLINE).fill(5, 0, 3, 7, OUTLINE).fill(2, 0, 6, 2, c).fill(6, 0, 2, 6, c);
    bl.fill(0, 5, 7, 3, OUTLINE).fill(0, 1, 3, 7, OUTLINE).fill(0, 6, 6, 2, c).fill(0, 2, 2, 6, c);
    br.fill(1, 5, 7, 3, OUTLINE).fill(5, 1, 3, 7, OUTLINE).fill(2, 6, 6, 2, c).fill(6, 2, 2, 6, c);
    for (Canvas* corner : {&tl, &tr, &bl, &br}) cells.push_back(std::move(*corner));
    for (int i = 1; i <= 4; ++i) names.push_back(fmt::format("eq_curs{}", 10 * static_cast<int>(set) + i));
  }
  Canvas mark(16, 16);
  mark.disc(8, 8, 7, OUTLINE).disc(8, 8, 6, rgb(56, 168, 80));
  mark.text(8 - text_width("E", 10) / 2, 3, "E", 10, rgb(255, 255, 255));
  for (const char* lang : kLanguages) {
    cells.push_back(mark);
    names.push_back(fmt::format("eq_e_mark_{}", lang));
  }
  std::vector<const Canvas*> pictures;
  for (const Canvas& c : cells) pictures.push_back(&c);
  const CellBank bank = cell_bank(pictures, names);
  PacWriter pac;
  pac.entry("spr_eq.NCER", bank.ncer).entry("spr_eq.NCGR", bank.ncgr).entry("spr_eq.NCLR", bank.nclr);
  return pac.build();
}

}  // namespace

void add_interface_pictures(RomWriter& rom) {
  for (std::size_t n = 0; n < 8; ++n) rom.file(fmt::format("data/ani/win{}.spr", n), window_frame_piece(n));

  Gpc2Writer equipment;
  Gpc2Writer tmuo;
  for (std::size_t l = 0; l < kLanguages.size(); ++l) {
    equipment.file(fmt::format("bg_eq_{}.pac", kLanguages[l]), equipment_pictures(l));
    tmuo.file(fmt::format("tmuo_{}.pac", kLanguages[l]), cell_pack(5, {}));
  }
  rom.file("data/ani/bg_eq.gp2", equipment.build());
  rom.file("data/ani/tmuo.gp2", tmuo.build());
  rom.file("data/ani/spr_eq.pac", equipment_sprites());
  rom.file("data/ani/d_b001.spr", white_sheet(1, 16, 16));
  // The sword's (item 17000, look letter 'w', model 7): its icon in the menus.
  rom.file("data/ani/d_w007.spr", sword_icon_sheet());

  NarcWriter icons;
  const auto models = treasure_model_files();
  // The archive's own files first, then those of its folders.
  for (const auto& [name, bytes] : models)
    if (!name.contains('/')) icons.file(name, bytes);
  for (const char* name : {"tsubo_01", "tsubo_02", "taru_01", "taru_02"})
    icons.file(fmt::format("{}.spr", name), white_sheet(4, 16, 8));
  // The coffin a fallen companion follows as: low and brown.
  icons.file("kanoke.nsbmd", upright_model({"root"}, 6.0F, 4.0F, {20, 10, 4}));
  // The characters' round shadow: a square half a unit across drawn with the
  // black disc of its image folder.
  icons.file("kage.nsbmd", bmd0_file({shadow_model(0.25F)}));
  for (const auto& [name, bytes] : models)
    if (name.contains('/')) icons.file(name, bytes);
  icons.file("kage.chr/kage.nsbtx", shadow_image_file());
  rom.file("data/bin/icon.nsarc", icons.build());
}

namespace {

// A screen picture of one name (its CHAR, PALT and SCRN entries).
ByteVec screen_pac(const std::string& name, Canvas picture) {
  return pac_of({{{name, {{name, std::move(picture)}}}}, {name}});
}

Canvas logo(std::string_view word, std::uint16_t top, std::uint16_t bottom) {
  Canvas c(256, 192);
  c.gradient(0, 0, 256, 192, top, bottom);
  c.text(128 - text_width(word, 40) / 2, 70, word, 40, rgb(250, 246, 232), true);
  return c;
}

// The title's upper screen at an hour (day, evening, night): a sky, hills in
// two greens, the game's name and the sample's line.
Canvas title_top(int hour, std::string_view line) {
  constexpr std::uint16_t kSkies[3][2] = {{rgb(64, 128, 216), rgb(200, 232, 248)},
                                          {rgb(120, 64, 120), rgb(248, 176, 96)},
                                          {rgb(8, 16, 48), rgb(48, 64, 120)}};
  Canvas c(256, 192);
  c.gradient(0, 0, 256, 144, kSkies[hour][0], kSkies[hour][1]);
  c.checker(0, 144, 256, 48, 16, rgb(96, 160, 72), rgb(72, 136, 56));
  for (int x = 0; x < 256; x += 64) c.disc(x + 32, 150, 22, rgb(80, 144, 64));
  c.text(128 - text_width("LUMORA", 44) / 2, 40, "LUMORA", 44, rgb(255, 224, 96), true);
  c.text(128 - text_width(line, 12) / 2, 100, line, 12, rgb(248, 248, 240), true);
  return c;
}

Canvas title_bottom(int hour) {
  Canvas c(256, 192);
  c.gradient(0, 0, 256, 192, hour == 2 ? rgb(24, 32, 72) : rgb(72, 48, 40), rgb(16, 16, 24));
  c.checker(0, 176, 256, 16, 8, rgb(96, 80, 56), rgb(72, 60, 40));
  return c;
}

// The picture of the sample's one dig spot ("ab"), shown on the top screen
// while its map is followed: the village drawn from above on parchment, its
// fence, its three gates, and a red cross on the spot (-1, 0, -1.5); 12
// pixels a unit around its centre, as M01's own minimap fitted to the
// 256 × 192 screen, so that the hero's dot, placed as on that minimap,
// stands where he is on it.
Canvas treasure_map_picture() {
  constexpr int kScale = 12;
  const auto px = [](float x) { return 128 + static_cast<int>(x * kScale); };
  const auto py = [](float z) { return 96 + static_cast<int>(z * kScale); };
  Canvas c(256, 192);
  c.gradient(0, 0, 256, 192, rgb(236, 214, 160), rgb(206, 176, 118));
  c.frame(4, 4, 248, 184, 3, rgb(120, 84, 44));
  const std::uint16_t ink = rgb(96, 64, 36);
  c.frame(px(-8), py(-8), 16 * kScale, 16 * kScale, 2, ink);
  // The gates: gaps in the fence, and the door's exit on the east.
  for (const auto& [x, z] : {std::pair{0.0F, -6.0F}, {6.5F, 0.0F}, {0.0F, 7.3F}})
    c.fill(px(x) - 6, py(z) - 6, 12, 12, rgb(160, 120, 72));
  // The cross on the spot.
  const int sx = px(-1.0F);
  const int sz = py(-1.5F);
  for (int k = -7; k <= 7; ++k) {
    c.fill(sx + k - 1, sz + k - 1, 3, 3, rgb(200, 24, 24));
    c.fill(sx + k - 1, sz - k - 1, 3, 3, rgb(200, 24, 24));
  }
  return c;
}

}  // namespace

void add_treasure_map_pictures(RomWriter& rom) {
  rom.file("data/pack_crv/minimapt.gp2", Gpc2Writer().file("ab.pac", screen_pac("ab", treasure_map_picture())).build());
}

void add_title_screens(RomWriter& rom) {
  const auto picture = [](const std::string& name) {
    PacWriter pac;
    add_tile_picture(pac, name);
    return pac.build();
  };
  rom.file("data/menu/nintendo.pac", screen_pac("nintendo", logo("lumo", rgb(16, 24, 48), rgb(48, 72, 128))));
  rom.file("data/menu/bg_crv.pac", screen_pac("bg_crv", logo("exemple", rgb(48, 24, 16), rgb(128, 72, 48))));
  constexpr std::array<std::string_view, 5> kLines{"Beispielmodul", "Sample cartridge", "Cartucho de ejemplo",
                                                   "Cartouche d'exemple", "Cartuccia di esempio"};
  const std::string suffixes[] = {"", "1", "2"};
  for (int hour = 0; hour < 3; ++hour) {
    const std::string& suffix = suffixes[hour];
    Gpc2Writer top;
    for (std::size_t l = 0; l < kLanguages.size(); ++l)
      top.file(fmt::format("bg_up{}_{}.pac", suffix, kLanguages[l]), screen_pac("bg_up", title_top(hour, kLines[l])));
    rom.file(fmt::format("data/menu/bg_up{}.gp2", suffix), top.build());
    rom.file(fmt::format("data/menu/bg_title_under{}.pac", suffix), screen_pac("bg_title_under", title_bottom(hour)));
  }
  // The details cards' and the story page's pictures are support/sample_pages.hpp's.
  rom.file("data/menu/tmap_base.pac", picture("tmap_base"));

  Gpc2Writer texts;
  for (const char* lang : kLanguages) {
    CfgBinWriter table;
    std::uint16_t id = 0;
    for (const auto& [n, text] : sample_words(SampleWords::Title, lang))
      table.entry(id++, {raw_int(n), raw_str(table.string(game_text(text)))});
    texts.file(fmt::format("str_op_{}.bin", lang), table.build());
  }
  rom.file("data/bin/menu/str_op.gp2", texts.build());
}

}  // namespace lumo::test
