/*
 * Builds a tiny picture archive in memory and loads screens and cell sprites from it on a fake
 * GPU. The cache is keyed by archive name, so several screens share one read, and a failed lookup
 * must return empty instead of stopping the program.
 */
#include "runtime/party/menu_screens.hpp"

#include <gtest/gtest.h>

#include "support/fake_gpu.hpp"
#include "support/pac_writer.hpp"
#include "support/table_store.hpp"

namespace lumo::party {
namespace {

std::vector<std::uint8_t> picture() {
  // An 8 by 8 tile at four bits a pixel takes 32 bytes, and 0x11 sets every pixel to colour 1.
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
  EXPECT_EQ(textures.get(*first).width, 8U);
  store.replace("data/ani/bg.pac", {});  // a second read would see nothing
  EXPECT_TRUE(load_ani_screen(cache, store.assets(), gpu, textures, "bg.pac", "two", "pic", "pic"));
  EXPECT_EQ(cache.size(), 1U);
  EXPECT_FALSE(load_ani_screen(cache, store.assets(), gpu, textures, "none.pac", "pic", "pic", "pic"));
  // The missing archive is remembered as well, so the cache gains an entry even when nothing
  // loads.
  EXPECT_EQ(cache.count("none.pac"), 1U);
  EXPECT_FALSE(load_ani_screen(cache, store.assets(), gpu, textures, "bg.pac", "three", "pic", "pic"));
}

TEST(MenuScreens, CellSpritesNeedAllThreeEntries) {
  testing::FakeGpu gpu;
  gfx::Textures textures;
  const auto file = picture();
  const auto entries = formats::pac::parse(file).value();
  EXPECT_TRUE(load_cell_sprites(entries, gpu, textures, "cells.NCER", "pic.NCGR", "pic.NCLR").empty());
  // Here the entry exists but holds tiles, not cells, so finding the name is not enough.
  EXPECT_TRUE(load_cell_sprites(entries, gpu, textures, "pic.NCGR", "pic.NCGR", "pic.NCLR").empty());
}

}  // namespace
}  // namespace lumo::party
