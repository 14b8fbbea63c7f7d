#include "support/sample_pictures.hpp"

#include <array>

#include <fmt/format.h>

#include "support/bmd0_writer.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/nitro_2d_writer.hpp"
#include "support/nitro_writer.hpp"
#include "support/sample_models.hpp"
#include "support/spr_writer.hpp"

namespace lumo::test {

namespace {

constexpr std::array<const char*, 5> kLanguages{"de", "en", "es", "fr", "it"};

}  // namespace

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

ByteVec plain_model_file() {
  ModelDesc m;
  m.nodes = {{.name = "root"}};
  m.materials = {{.name = "m0", .polygon_attr = 31u << 16}};
  m.render_commands = {0x01};
  return bmd0_file({m});
}

void add_interface_pictures(RomWriter& rom) {
  for (int n = 0; n < 8; ++n) rom.file(fmt::format("data/ani/win{}.spr", n), white_sheet(1));

  Gpc2Writer equipment;
  Gpc2Writer tmuo;
  std::vector<std::string> sprite_names;
  for (const int base : {0, 10, 20}) {
    for (int i = 1; i <= 4; ++i) sprite_names.push_back(fmt::format("eq_curs{}", base + i));
  }
  for (const char* lang : kLanguages) {
    PacWriter pac;
    for (const char* tab : {"weqpon", "shield", "helm", "body", "arm", "leg", "feet", "accessory"})
      add_tile_picture(pac, fmt::format("eq_tab_{}", tab));
    for (const char* sort : {"none", "id", "aiueo", "can"}) add_tile_picture(pac, fmt::format("eq_sort_{}", sort));
    equipment.file(fmt::format("bg_eq_{}.pac", lang), pac.build());
    tmuo.file(fmt::format("tmuo_{}.pac", lang), cell_pack(5, {}));
    sprite_names.push_back(fmt::format("eq_e_mark_{}", lang));
  }
  rom.file("data/ani/bg_eq.gp2", equipment.build());
  rom.file("data/ani/tmuo.gp2", tmuo.build());
  rom.file("data/ani/spr_eq.pac", cell_pack(sprite_names.size(), sprite_names));
  rom.file("data/ani/d_b001.spr", white_sheet(1, 16, 16));

  NarcWriter icons;
  for (int i = 1; i <= 4; ++i) icons.file(fmt::format("T00GDS{:02}.nsbmd", i), plain_model_file());
  for (const char* name : {"tsubo_01", "tsubo_02", "taru_01", "taru_02"})
    icons.file(fmt::format("{}.spr", name), white_sheet(4, 16, 8));
  // The coffin a fallen companion follows as: low and brown.
  icons.file("kanoke.nsbmd", upright_model({"root"}, 6.0F, 4.0F, {20, 10, 4}));
  rom.file("data/bin/icon.nsarc", icons.build());
}

void add_title_screens(RomWriter& rom) {
  const auto picture = [](const std::string& name) {
    PacWriter pac;
    add_tile_picture(pac, name);
    return pac.build();
  };
  rom.file("data/menu/nintendo.pac", picture("nintendo"));
  rom.file("data/menu/bg_crv.pac", picture("bg_crv"));
  for (const std::string suffix : {"", "1", "2"}) {
    Gpc2Writer top;
    for (const char* lang : kLanguages) top.file(fmt::format("bg_up{}_{}.pac", suffix, lang), picture("bg_up"));
    rom.file(fmt::format("data/menu/bg_up{}.gp2", suffix), top.build());
    rom.file(fmt::format("data/menu/bg_title_under{}.pac", suffix), picture("bg_title_under"));
  }
  rom.file("data/ani/bg_st.pac", picture("bg_st"));
  rom.file("data/ani/bg_ii0.pac", picture("bg_ii0"));
  rom.file("data/menu/tmap_base.pac", picture("tmap_base"));

  std::array<std::uint8_t, 64> pixels{};
  pixels.fill(1);
  PacWriter status;
  status.entry("st_01.NSCR", scrn_block(1, 1, {0x0000})).entry("st_01.NCLR", palt_block({0x0000, 0x03E0}));
  for (const char* lang : kLanguages) status.entry(fmt::format("st_01_{}.NCGR", lang), char_block(1, 1, tile4(pixels)));
  rom.file("data/menu/bg_strdw.pac", status.build());

  Gpc2Writer texts;
  for (const char* lang : kLanguages) {
    CfgBinWriter table;
    const std::pair<std::uint32_t, const char*> rows[] = {
        {0, "Nouvelle partie"},
        {2, "Continuer"},
        {3, "Effacer le journal"},
        {61, "Oui"},
        {62, "Non"},
        {1200, "Effacer le journal ?<NOYES>Le journal sera perdu. Effacer ?<LB_A>"},
        {1201, "Le journal a été effacé."}};
    std::uint16_t id = 0;
    for (const auto& [n, text] : rows) table.entry(id++, {raw_int(n), raw_str(table.string(text))});
    texts.file(fmt::format("str_op_{}.bin", lang), table.build());
  }
  rom.file("data/bin/menu/str_op.gp2", texts.build());
}

}  // namespace lumo::test
