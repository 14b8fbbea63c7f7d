// The sample cartridge carries grotto tables, the piece set of look 1 and its
// boss map: extracted, a map of it leads to a grotto whose floors build.
#include <gtest/gtest.h>

#include "runtime/gfx/textures.hpp"
#include "runtime/grotto/floor_generator.hpp"
#include "runtime/grotto/grotto_info.hpp"
#include "runtime/grotto/grotto_map.hpp"
#include "runtime/grotto/grotto_tables.hpp"
#include "runtime/map/map_load.hpp"
#include "support/fake_gpu.hpp"
#include "support/sample_assets.hpp"
#include "support/sample_battle_data.hpp"
#include "support/sample_village.hpp"
#include "support/temp_dir.hpp"

namespace lumo::grotto {
namespace {

TEST(SampleGrotto, ExtractsAndBuildsItsFloors) {
  test::TempDir dir;
  const auto opened = test::extract_sample(dir.path());
  ASSERT_TRUE(opened) << opened.error().to_string();
  const Assets& assets = *opened;

  for (const char* lang : {"de", "en", "es", "fr", "it"}) {
    const auto tables = Tables::load(assets, lang);
    ASSERT_TRUE(tables) << lang << ": " << tables.error().to_string();
    ASSERT_EQ(tables->spots.size(), 1U);
  }
  const auto tables = Tables::load(assets, "fr").value();
  ASSERT_TRUE(grotto_params(assets, 1));
  TreasureMap m;
  m.quality = 30;
  m.seed = 4660;
  m.location = 1;
  const GrottoInfo info = grotto_info(tables, m);
  EXPECT_EQ(info.look, 1);
  EXPECT_EQ(info.floors, 4);
  ASSERT_TRUE(info.spot);
  EXPECT_EQ(info.spot->map, 2U);
  EXPECT_EQ(info.name, "Grotte Sombre du Gel");
  // The old man's map, of quality 210: one floor, then the golem's.
  m.quality = test::SAMPLE_MAP_QUALITY;
  m.seed = test::SAMPLE_MAP_SEED;
  const GrottoInfo old_mans = grotto_info(tables, m);
  EXPECT_EQ(old_mans.floors, 2);
  EXPECT_EQ(old_mans.boss, test::SAMPLE_GOLEM);
  EXPECT_EQ(old_mans.boss_loot[0].item, test::SAMPLE_SURE_SPEAR);

  testing::FakeGpu gpu;
  gfx::Textures textures;
  map::MapTextures cache;
  for (std::uint8_t floor = 1; floor < info.floors; ++floor) {
    const auto built = build_grotto_map(gpu, assets, textures, cache, info, floor);
    ASSERT_TRUE(built) << built.error().to_string();
    EXPECT_FALSE(built->map.parts.empty());
    EXPECT_FALSE(built->map.ground.empty());
    EXPECT_TRUE(built->map.ground.height(built->spawn.x, built->spawn.z, 1.0F));
  }
  map::NitroModels models;
  const auto boss = map::load_map(gpu, assets, textures, cache, "Z01M99", 2.0F, models);
  ASSERT_TRUE(boss) << boss.error().to_string();
  EXPECT_TRUE(boss->spawn);
}

// The top screen's map of the old man's grotto is its one floor as the
// generator lays it out: a tile a cell, rock and dividers dark, the arrival
// and the stairs where the floor puts them; its camera looks down from high.
TEST(SampleGrotto, TheOldMansFloorMapIsItsLayout) {
  test::TempDir dir;
  const auto opened = test::extract_sample(dir.path());
  ASSERT_TRUE(opened) << opened.error().to_string();
  const auto picture = opened->read("data/pack_crv/minimap.gp2/G01MAP.obg");
  ASSERT_TRUE(picture) << picture.error().to_string();
  const std::vector<std::uint8_t>& b = *picture;
  ASSERT_GE(b.size(), 6U);
  const std::size_t w = b[0], h = b[1], tiles = b[4] | (b[5] << 8U);
  const FloorLayout layout = generate_floor(static_cast<std::uint16_t>(test::SAMPLE_MAP_SEED), 1);
  ASSERT_EQ(w, layout.width);
  ASSERT_EQ(h, layout.height);
  ASSERT_EQ(b.size(), 40 + 32 * tiles + 2 * w * h);
  // Tiles: 0 rock, 1 floor, 2 the stairs, 3 the arrival.
  const auto tile = [&](std::size_t x, std::size_t z) {
    const std::size_t at = 40 + 32 * tiles + 2 * (z * w + x);
    return (b[at] | (b[at + 1] << 8U)) & 0x3FFU;
  };
  for (std::size_t z = 0; z < h; ++z)
    for (std::size_t x = 0; x < w; ++x) {
      const auto cx = static_cast<std::int32_t>(x), cz = static_cast<std::int32_t>(z);
      const CellKind kind = layout.kind(cx, cz);
      const unsigned want = Cell{cx, cz} == layout.stairs                         ? 2U
                            : Cell{cx, cz} == layout.start                        ? 3U
                            : kind == CellKind::Rock || kind == CellKind::Divider ? 0U
                                                                                  : 1U;
      EXPECT_EQ(tile(x, z), want) << "cell (" << x << ", " << z << ")";
    }

  const auto tables = Tables::load(*opened, "fr").value();
  TreasureMap m;
  m.quality = test::SAMPLE_MAP_QUALITY;
  m.seed = test::SAMPLE_MAP_SEED;
  m.location = 1;
  testing::FakeGpu gpu;
  gfx::Textures textures;
  map::MapTextures cache;
  const auto built = build_grotto_map(gpu, *opened, textures, cache, grotto_info(tables, m), 1);
  ASSERT_TRUE(built) << built.error().to_string();
  EXPECT_FLOAT_EQ(built->map.camera.height, 12.4F);
  EXPECT_FLOAT_EQ(built->map.camera.fov_degrees, 50.0F);
}

}  // namespace
}  // namespace lumo::grotto
