/*
 * Collects the creation screen's textures by building archive entry names from page, sex, language
 * and hero or recruit. Each picture goes through the shared screen loader, and one that fails is
 * simply left out, so the drawing code has to test for it. Pages whose picture does not depend on
 * the sex are stored under both, which lets a lookup use (page, sex) throughout. The cell sprites
 * come last, from an archive read directly rather than through the cache.
 */
#include "runtime/party/draw/creation_screens.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "formats/pac.hpp"

namespace lumo::party {

CreationScreens load_creation_screens(ScreenCache& cache, const Assets& assets, gfx::GpuDevice& gpu,
                                      gfx::Textures& textures, bool recruit, std::string_view lang) {
  CreationScreens s;
  // Inserted before "_pltt" in the palette names, and appended to some screen names:
  // "cm_sex_npc_pltt" for a recruit, "cm_sex_pltt" for a hero.
  const std::string r = recruit ? "_npc" : "";
  const auto load = [&](std::string_view file, const std::string& screen, const std::string& character,
                        const std::string& palette) {
    return load_ani_screen(cache, assets, gpu, textures, file, screen, character, palette);
  };
  // Stores one texture under sex 0 and sex 1, or nothing when it failed to load. The same id then
  // occurs twice, which texture_ids() allows for.
  const auto both = [](auto& map, std::uint8_t page, std::optional<gfx::TexId> t) {
    if (!t) return;
    map[{page, 0}] = *t;
    map[{page, 1}] = *t;
  };

  const std::string ms = "bg_cm_ms.gp2/bg_cm_ms_<LG>.pac";
  s.main_back = load(ms, "cm_mainscr" + r, "cm_mainscr_chara", "cm_mainscr" + r + "_pltt");
  // The highlighted rows' screen entry is named so in the game's files.
  s.main_cursor = load(ms, "cm_maniscr_sel", "cm_mainscr_sel_chara", "cm_mainscr" + r + "_pltt");
  const std::string sx = "bg_cm_sx.gp2/bg_cm_sx_<LG>.pac";
  both(s.backs, 1, load(sx, "cm_sex_back" + r, "cm_sex_chara", "cm_sex" + r + "_pltt"));
  s.sex_cursor[0] = load(sx, "cm_sex_sel_man", "cm_sex_sel_chara", "cm_sex" + r + "_pltt");
  s.sex_cursor[1] = load(sx, "cm_sex_sel_woman", "cm_sex_sel_chara", "cm_sex" + r + "_pltt");

  // Sex 0 is male and 1 female, the second half of the map keys. Page 2 for sex 0 reads
  // "bg_cm_fig_m.gp2/bg_cm_fig_m.pac" with names that start with "cm_figure_man".
  for (std::uint8_t sex = 0; sex < 2; ++sex) {
    const std::string letter = sex == 0 ? "m" : "f";
    const std::string word = sex == 0 ? "man" : "woman";
    const std::array<std::tuple<std::uint8_t, std::string, std::string>, 3> pages{{
        {2, fmt::format("bg_cm_fig_{0}.gp2/bg_cm_fig_{0}.pac", letter), "cm_figure_" + word},
        {3, fmt::format("bg_cm_ht_{0}.gp2/bg_cm_ht_{0}.pac", letter), "cm_hairtype_" + word},
        {5, fmt::format("bg_cm_fac_{0}.gp2/bg_cm_fac_{0}.pac", letter), "cm_face_" + word},
    }};
    for (const auto& [page, file, n] : pages) {
      const std::string palette = n + r + "_pltt";
      // The background and the caption differ only in the screen entry: "cm_figure_man" and, in
      // English, "cm_figure_man_en". They share tiles and palette, yet either may be absent
      // without the other.
      if (const auto t = load(file, n, n + "_chara", palette)) s.backs[{page, sex}] = *t;
      if (const auto t = load(file, fmt::format("{}_{}", n, lang), n + "_chara", palette)) s.captions[{page, sex}] = *t;
      // Page 2 has a highlighted picture per figure instead of an icon. Entries count from 01 and
      // keys from 0, so "cm_figure_man_sel03" is stored under (0, 2), which is (sex, cell) and not
      // (page, sex).
      if (page == 2) {
        for (std::uint8_t k = 0; k < 5; ++k)
          if (const auto t = load(file, fmt::format("{}_sel{:02}", n, k + 1), n + "_sel_chara", palette))
            s.figures[{sex, k}] = *t;
      } else if (const auto t = load(file, n + "_icon", n + "_icon_chara", palette)) {
        s.icons[{page, sex}] = *t;
      }
    }
  }
  const std::array<std::tuple<std::uint8_t, std::string, std::string>, 3> colours{{
      {4, "bg_cm_hc.gp2/bg_cm_hc.pac", "cm_haircol"},
      {6, "bg_cm_sc.gp2/bg_cm_sc.pac", "cm_skincol"},
      {7, "bg_cm_ec.gp2/bg_cm_ec.pac", "cm_eyecol"},
  }};
  // The three colour pages have one archive for both sexes, so their background and caption go
  // through both().
  for (const auto& [page, file, n] : colours) {
    both(s.backs, page, load(file, n, n + "_chara", n + r + "_pltt"));
    both(s.captions, page, load(file, fmt::format("{}_{}", n, lang), n + "_chara", n + r + "_pltt"));
  }
  const std::string nm = "bg_cm_nm.gp2/bg_cm_nm_<LG>.pac";
  const std::string name_palette = "cm_name" + r + "_pltt";
  // Page 8 starts from the capitals as its background; the view lays the keyboard's current page
  // over it.
  both(s.backs, 8, load(nm, "cm_name_capital", "cm_name_chara", name_palette));
  // The entry name itself is the key, and the view looks the page up by the same string.
  for (const std::string entry : {"cm_name_small", "cm_name_capital", "cm_name_europe", "cm_name_symbol"})
    if (const auto t = load(nm, entry, "cm_name_chara", name_palette)) s.keyboard_pages[entry] = *t;
  s.save_message = load(nm, "cm_save_mes" + r, "cm_win_chara", name_palette);
  s.save_select = load(nm, "cm_save_select", "cm_win_chara", name_palette);

  const auto cell_file = assets.read("data/ani/cell_cm.gp2/cell_cm_<LG>.pac");
  if (cell_file) {
    if (const auto entries = formats::pac::parse(*cell_file)) {
      const auto lower =
          load_cell_sprites(*entries, gpu, textures, fmt::format("cm_cellobj_subscr_{}.NCER", lang),
                            fmt::format("cm_cellobj_subscr_chara_{}.NCGR", lang), "cm_cellobj_subscr_pltt.NCLR");
      // Keys are the cell numbers of the bank. A cell without a picture leaves a gap instead of
      // shifting the later ones, since the view asks for cells by fixed numbers.
      for (std::size_t k = 0; k < lower.size(); ++k)
        if (lower[k]) s.cells[k] = *lower[k];
      for (const auto& c : load_cell_sprites(*entries, gpu, textures, "cm_cellobj_mainscr.NCER",
                                             "cm_cellobj_mainscr_chara.NCGR", "cm_cellobj_mainscr_pltt.NCLR"))
        if (c) s.main_cells.push_back(*c);
    }
  }
  return s;
}

std::vector<gfx::TexId> texture_ids(const CreationScreens& screens) {
  std::vector<gfx::TexId> out;
  for (const auto& id : {screens.main_back, screens.main_cursor, screens.sex_cursor[0], screens.sex_cursor[1],
                         screens.save_message, screens.save_select})
    if (id) out.push_back(*id);
  for (const CellSprite& cell : screens.main_cells) out.push_back(cell.tex);
  for (const auto* list : {&screens.backs, &screens.captions, &screens.icons, &screens.figures})
    for (const auto& [key, id] : *list) out.push_back(id);
  for (const auto& [name, id] : screens.keyboard_pages) out.push_back(id);
  for (const auto& [index, cell] : screens.cells) out.push_back(cell.tex);
  // std::unique removes only neighbouring duplicates, so the ids are sorted first. Pictures stored
  // for both sexes would otherwise be listed twice.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace lumo::party
