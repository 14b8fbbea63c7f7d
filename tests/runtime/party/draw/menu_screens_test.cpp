/*
 * Builds small picture archives in memory and checks how screens are loaded from them. A screen is
 * put together from a map, a tile set and a palette, named separately, and the cache keeps
 * archives by path between calls. The later test loads the whole set of creation screens through
 * the same kind of cache, once for a recruit and once for the hero, from a store holding only the
 * recruit's palettes.
 */
#include "runtime/party/draw/menu_screens.hpp"

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "runtime/party/draw/creation_screens.hpp"
#include "support/fake_gpu.hpp"
#include "support/pac_writer.hpp"
#include "support/table_store.hpp"

namespace lumo::party {
namespace {

// Two screen entries share one tile set and one palette, so a second screen can be asked of an
// archive that has already been read.
std::vector<std::uint8_t> picture() {
  std::vector<std::uint8_t> tile(32, 0x11);
  return test::PacWriter()
      .entry("pic.NCGR", test::char_block(2, 1, tile))
      .entry("pic.NCLR", test::palt_block({0, 0x7C00, 0x7C00, 0x7C00}))
      .entry("pic.NSCR", test::scrn_block(1, 1, std::vector<std::uint16_t>{0}))
      .entry("two.NSCR", test::scrn_block(1, 1, std::vector<std::uint16_t>{0}))
      .build();
}

TEST(MenuScreens, EachArchiveIsReadOncePerCache) {
  const test::TableStore store({{"data/ani/bg.pac", picture()}});
  testing::FakeGpu gpu;
  gfx::Textures textures;
  ScreenCache cache;
  const auto first = load_ani_screen(cache, store.assets(), gpu, textures, "bg.pac", "pic", "pic", "pic");
  ASSERT_TRUE(first);
  // The map is one tile by one tile, hence a picture 8 pixels wide.
  EXPECT_EQ(textures.get(*first).width, 8U);
  store.replace("data/ani/bg.pac", {});  // a second read would see nothing
  EXPECT_TRUE(load_ani_screen(cache, store.assets(), gpu, textures, "bg.pac", "two", "pic", "pic"));
  EXPECT_EQ(cache.size(), 1U);
  // A failed read leaves an entry in the cache as well, so the missing archive is remembered under
  // its name.
  EXPECT_FALSE(load_ani_screen(cache, store.assets(), gpu, textures, "none.pac", "pic", "pic", "pic"));
  EXPECT_EQ(cache.count("none.pac"), 1U);
  // Here the archive is present and cached; the load fails because it has no entry of that name.
  EXPECT_FALSE(load_ani_screen(cache, store.assets(), gpu, textures, "bg.pac", "three", "pic", "pic"));
}

TEST(MenuScreens, CellSpritesNeedAllThreeEntries) {
  testing::FakeGpu gpu;
  gfx::Textures textures;
  const auto file = picture();
  const auto entries = formats::pac::parse(file).value();
  // The first call names a cell entry that does not exist, the second gives one that exists but
  // holds tiles. Both must end in an empty result.
  EXPECT_TRUE(load_cell_sprites(entries, gpu, textures, "cells.NCER", "pic.NCGR", "pic.NCLR").empty());
  EXPECT_TRUE(load_cell_sprites(entries, gpu, textures, "pic.NCGR", "pic.NCGR", "pic.NCLR").empty());
}

}  // namespace
}  // namespace lumo::party

namespace lumo::party {
namespace {

// A picture archive holding one screen under each of the names given.
std::vector<std::uint8_t> named_pictures(const std::vector<std::string>& screens,
                                         const std::vector<std::string>& characters, const std::string& palette) {
  std::vector<std::uint8_t> tile(32, 0x11);
  // An archive may hold several tile sets and screens but gets a single palette. Leaving out one
  // palette name is thus enough to make the screens that need it fail.
  test::PacWriter w;
  for (const auto& c : characters) w.entry(c + ".NCGR", test::char_block(2, 1, tile));
  w.entry(palette + ".NCLR", test::palt_block({0, 0x7C00, 0x7C00, 0x7C00}));
  for (const auto& s : screens) w.entry(s + ".NSCR", test::scrn_block(1, 1, std::vector<std::uint16_t>{0}));
  return w.build();
}

TEST(CreationScreens, TheRecruitAsksForTheNpcVariants) {
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  const test::TableStore store({
      {"data/ani/bg_cm_ms.gp2/bg_cm_ms_fr.pac",
       named_pictures({"cm_mainscr_npc", "cm_maniscr_sel"}, {"cm_mainscr_chara", "cm_mainscr_sel_chara"},
                      "cm_mainscr_npc_pltt")},
      {"data/ani/bg_cm_fig_m.gp2/bg_cm_fig_m.pac",
       named_pictures({"cm_figure_man", "cm_figure_man_fr", "cm_figure_man_sel03"},
                      {"cm_figure_man_chara", "cm_figure_man_sel_chara"}, "cm_figure_man_npc_pltt")},
  });
  testing::FakeGpu gpu;
  gfx::Textures textures;
  ScreenCache cache;
  const CreationScreens recruit = load_creation_screens(cache, store.assets(), gpu, textures, true, "fr");
  EXPECT_TRUE(recruit.main_back);
  EXPECT_TRUE(recruit.main_cursor);
  EXPECT_EQ(recruit.backs.count({2, 0}), 1U);
  EXPECT_EQ(recruit.captions.count({2, 0}), 1U);
  EXPECT_EQ(recruit.figures.size(), 1U);
  // The selection picture numbered 03 is stored at 2, as choices count from zero.
  EXPECT_EQ(recruit.figures.count({0, 2}), 1U);
  // Every archive read once: twelve picture files, each cached under its path.
  EXPECT_EQ(cache.size(), 12U);
  // A new cache makes the hero's load go to the store itself, so nothing left by the recruit's
  // load can influence it.
  ScreenCache again;
  const CreationScreens hero = load_creation_screens(again, store.assets(), gpu, textures, false, "fr");
  EXPECT_FALSE(hero.main_back);  // the hero's palette is not in the archive
  EXPECT_TRUE(hero.backs.empty());
}

}  // namespace
}  // namespace lumo::party
