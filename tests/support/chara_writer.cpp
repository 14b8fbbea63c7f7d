/*
 * Builds small model and animation files and gathers them, with item tables, into a map from game
 * path to file bytes. The hero fixture adds an item row for each look and puts a model under the
 * path that look leads to. Models and animations are kept in step by their bone counts.
 */
#include "support/chara_writer.hpp"

#include <fmt/format.h>

#include "support/battle_tables_writer.hpp"
#include "support/bmd0_writer.hpp"
#include "support/nitro_animation_writer.hpp"
#include "support/skinned_model.hpp"
#include "support/tex0_writer.hpp"

namespace lumo::test {

std::vector<std::string> body_bones() { return {"head", "waist", "chest", "arm1L", "arm1R", "leg1L", "leg1R", "tail"}; }

std::vector<std::uint8_t> chara_model(const std::vector<std::string>& bones, std::size_t triangles) {
  ModelDesc m = skinned_model(bones.size(), triangles);
  // Relies on skinned_model() giving at least one node for each bone.
  for (std::size_t i = 0; i < bones.size(); ++i) m.nodes[i].name = bones[i];
  // Both textures come to 64 texels: 32 bytes at four bits each, 128 bytes at sixteen.
  const std::vector<std::uint8_t> paletted(32, 0x21);
  const std::vector<std::uint8_t> direct(128, 0xFF);
  const auto tex0 = tex0_section(
      {{.name = "skin", .format = 3, .texels = paletted}, {.name = "cloth", .format = 7, .texels = direct}},
      {{.name = "skin_pl", .colors = std::vector<std::uint16_t>(16, 0x7FFF)}});
  return bmd0_file({m}, {tex0});
}

std::vector<std::uint8_t> still_animation(std::string name, std::uint32_t nodes) {
  Bca0Desc d{.name = std::move(name), .frames = 4};
  // The node number sits in the top byte, so record 3 has flags 0x03000001.
  for (std::uint32_t k = 0; k < nodes; ++k) d.records.push_back({.flags = (k << 24) | 0x1});
  return bca0_file({d});
}

std::map<std::string, std::vector<std::uint8_t>> hero_fixture(std::string_view lang) {
  ItemTablesWriter w;
  std::uint32_t row = 0;
  const auto item = [&](std::uint16_t id, char letter, std::uint32_t number) {
    // The number goes in twice, ten bits apart, so it must stay below 1024. Item 13007 gives 0x62
    // << 20 | 7 << 10 | 7 = 0x06201C07.
    w.item({.id = id,
            .extra_row = row++,
            .equipment = (static_cast<std::uint32_t>(letter) << 20) | number | number << 10});
    w.extra_row(0, 0);
  };
  item(13007, 'b', 7);
  item(16215, 'l', 215);
  item(17120, 'f', 120);
  item(9000, 'h', 0);
  item(15800, 'm', 805);
  item(20004, 'w', 4);
  item(20800, 'w', 800);
  item(20300, 'w', 300);
  item(20700, 'w', 700);
  auto files = w.files(lang);
  const auto hero_file = [](std::string_view model) {
    return fmt::format("data/pack_crv/chara_pc.gp2/{}.nsbmd", model);
  };
  const auto piece = chara_model({"root", "tip"}, 2);
  files[hero_file("p_b007")] = chara_model(body_bones(), 14);
  // Names follow the model number, not the item id: headgear 15800 is p_m805.
  for (const char* m : {"p_p215", "p_h000a", "p_f000", "p_m805", "p_w004", "p_w800", "p_w300", "p_w700"})
    files[hero_file(m)] = piece;
  files["data/chara_sub/s023n2.chr/s023n2.nsbmd"] = piece;
  // Two nodes, as in `piece`; the stand motion below has eight, as in body_bones().
  files["data/chara_sub/s023n2.chr/run.nsbca"] = still_animation("run", 2);
  files["data/chara_sub/s069.chr/s069.nsbmd"] = piece;
  files["data/pack_crv/chara_mp.gp2/mp0200n.chr/stand.nsbca"] = still_animation("stand", 8);
  return files;
}

}  // namespace lumo::test
