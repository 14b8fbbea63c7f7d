/*
 * Builds a set of in-memory picture archives in two stages. A map from archive path to entry names
 * is filled first, with names composed from the language, the figure and the recruit suffix. A
 * second pass then writes an archive for each path, giving entries of the same kind identical
 * dummy content. Adding an archive therefore only means adding names to the map.
 */
#include "support/creation_pictures.hpp"

#include <fmt/format.h>

#include "support/pac_writer.hpp"

namespace lumo::test {

namespace {

// One archive: its screens, character blocks and one palette.
struct Archive {
  std::vector<std::string> screens;
  std::vector<std::string> characters;
  std::string palette;
};

}  // namespace

std::map<std::string, std::vector<std::uint8_t>> creation_picture_files(bool recruit, std::string_view lang,
                                                                        std::uint16_t width, std::uint16_t height) {
  // The suffix goes on every palette name but on only a few screens, such as the main one.
  const std::string r = recruit ? "_npc" : "";
  const std::string lg(lang);
  std::map<std::string, Archive> archives;
  // Here the language is part of the path; the figure, hair, face and colour archives carry it in
  // a screen name instead.
  archives[fmt::format("bg_cm_ms.gp2/bg_cm_ms_{}.pac", lg)] = {
      {"cm_mainscr" + r, "cm_maniscr_sel"}, {"cm_mainscr_chara", "cm_mainscr_sel_chara"}, "cm_mainscr" + r + "_pltt"};
  archives[fmt::format("bg_cm_sx.gp2/bg_cm_sx_{}.pac", lg)] = {
      {"cm_sex_back" + r, "cm_sex_sel_man", "cm_sex_sel_woman"},
      {"cm_sex_chara", "cm_sex_sel_chara"},
      "cm_sex" + r + "_pltt"};
  for (const auto& [letter, word] : {std::pair{"m", "man"}, std::pair{"f", "woman"}}) {
    const std::string fig = fmt::format("cm_figure_{}", word);
    // References into a std::map stay valid when other keys are inserted, so f is unaffected by
    // the archives added further down.
    Archive& f = archives[fmt::format("bg_cm_fig_{0}.gp2/bg_cm_fig_{0}.pac", letter)];
    f = {{fig, fig + "_" + lg}, {fig + "_chara", fig + "_sel_chara"}, fig + r + "_pltt"};
    // Adds the screens ending in _sel01 to _sel05.
    for (int k = 1; k <= 5; ++k) f.screens.push_back(fmt::format("{}_sel{:02}", fig, k));
    for (const auto& [file, base] : {std::pair{"ht", "cm_hairtype_"}, std::pair{"fac", "cm_face_"}}) {
      const std::string n = base + std::string(word);
      archives[fmt::format("bg_cm_{0}_{1}.gp2/bg_cm_{0}_{1}.pac", file, letter)] = {
          {n, n + "_" + lg, n + "_icon"}, {n + "_chara", n + "_icon_chara"}, n + r + "_pltt"};
    }
  }
  for (const auto& [file, n] :
       {std::pair{"hc", "cm_haircol"}, std::pair{"sc", "cm_skincol"}, std::pair{"ec", "cm_eyecol"}}) {
    const std::string name(n);
    archives[fmt::format("bg_cm_{0}.gp2/bg_cm_{0}.pac", file)] = {
        {name, name + "_" + lg}, {name + "_chara"}, name + r + "_pltt"};
  }
  archives[fmt::format("bg_cm_nm.gp2/bg_cm_nm_{}.pac", lg)] = {
      {"cm_name_capital", "cm_name_small", "cm_name_europe", "cm_name_symbol", "cm_save_mes" + r, "cm_save_select"},
      {"cm_name_chara", "cm_win_chara"},
      "cm_name" + r + "_pltt"};

  const std::vector<std::uint8_t> tile(32, 0x11);
  // Widening the first factor makes the product a std::size_t; two 16-bit values would otherwise
  // multiply as int and could overflow.
  const std::vector<std::uint16_t> cells(std::size_t{width} * height, 0);
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (const auto& [path, a] : archives) {
    PacWriter w;
    // The extension is added here, so the names in the map are bare.
    for (const auto& c : a.characters) w.entry(c + ".NCGR", char_block(2, 1, tile));
    w.entry(a.palette + ".NCLR", palt_block({0, 0x7C00}));
    for (const auto& s : a.screens) w.entry(s + ".NSCR", scrn_block(width, height, cells));
    files["data/ani/" + path] = w.build();
  }
  return files;
}

}  // namespace lumo::test
