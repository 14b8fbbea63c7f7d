// The sample cartridge carries grotto tables, the piece set of look 1 and its
// boss map: extracted, a map of it leads to a grotto whose floors build.
#include <gtest/gtest.h>

#include "runtime/gfx/textures.hpp"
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
  // The old man's map, of quality 210: two floors, then the golem's.
  m.quality = test::SAMPLE_MAP_QUALITY;
  m.seed = test::SAMPLE_MAP_SEED;
  const GrottoInfo old_mans = grotto_info(tables, m);
  EXPECT_EQ(old_mans.floors, 3);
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

}  // namespace
}  // namespace lumo::grotto
