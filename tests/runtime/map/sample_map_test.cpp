// The sample cartridge carries map M01: extracted, it loads through the
// cartridge's own model files, with its door, exit, characters, encounter
// zone and roaming graph.
#include <gtest/gtest.h>

#include "runtime/gfx/textures.hpp"
#include "runtime/map/encounter.hpp"
#include "runtime/map/map_load.hpp"
#include "runtime/map/placement.hpp"
#include "runtime/map/roaming.hpp"
#include "support/fake_gpu.hpp"
#include "support/sample_assets.hpp"
#include "support/sample_village.hpp"
#include "support/temp_dir.hpp"

namespace lumo::map {
namespace {

TEST(SampleMap, ExtractsAndLoads) {
  test::TempDir dir;
  // Locals are destroyed in reverse order, so the folder outlives the assets opened from it. A
  // failed extraction ends the test before `*opened` is read.
  const auto opened = test::extract_sample(dir.path());
  ASSERT_TRUE(opened) << opened.error().to_string();
  const Assets& assets = *opened;

  // The map list gives the village number 2, and the placement and zone calls below repeat it as a
  // literal: renumbering the sample means changing them too.
  EXPECT_EQ(maplist_value(assets, "M01", 0), 2);
  lumo::testing::FakeGpu gpu;
  gfx::Textures textures;
  MapTextures cache;
  NitroModels models;
  const auto map = load_map(gpu, assets, textures, cache, "M01", 2.0F, models);
  ASSERT_TRUE(map) << map.error().to_string();
  // Equal sizes would also hold for two empty lists; the lower bound on the next line rules that
  // out.
  EXPECT_EQ(map->parts.size(), map->pieces.size());
  EXPECT_GE(map->parts.size(), 2U);
  EXPECT_FALSE(map->outdoor);
  EXPECT_FALSE(map->ground.triangles().empty());
  // ASSERT, because the next lines index the list: a wrong count must end the test before doors[0]
  // reads past the end. Warps, spawn and people are guarded the same way.
  ASSERT_EQ(map->doors.size(), 1U);
  EXPECT_EQ(map->doors[0].number, 2);
  EXPECT_FALSE(map->doors[0].collision.empty());
  ASSERT_EQ(map->warps.size(), 3U);
  EXPECT_EQ(map->warps[0].destination, "M02");
  EXPECT_EQ(map->warps[1].destination, "M02") << "behind the door";
  EXPECT_EQ(map->warps[2].destination, "F02") << "the south edge";
  for (const auto& w : map->warps)
    EXPECT_TRUE(map->ground.height(w.center.x, w.center.z, 1.0F)) << w.destination << ": on the floor";
  ASSERT_TRUE(map->spawn);
  EXPECT_EQ(map->spawn->first, Vec3(0, 0, 1));
  EXPECT_EQ(map->battle_stage({0, 1, 0}, 2), 30321U);
  EXPECT_TRUE(map->walls.touches({7.6F, 0.5F, 0.0F}, 0.5F)) << "the wall along the east edge";
  EXPECT_FALSE(map->walls.touches({0.3F, 0.5F, 0.3F}, 0.5F)) << "nothing stands where nothing is drawn";

  const auto people = npc::placements(assets, npc::area_of("M01"), 2, {}, {}, {});
  ASSERT_EQ(people.size(), 14U) << "the village's people and the keepers of online play and of the counters";
  EXPECT_EQ(people[0].name, "vil01");
  EXPECT_EQ(people[1].position, Vec3(-1, 0, 1));
  EXPECT_TRUE(encounter::zones(assets, 2).empty()) << "no foe roams the village";
  // Counterpart of the empty result above: the same assets yield a zone for another map, so the
  // village's empty list depends on the map number.
  EXPECT_EQ(encounter::zones(assets, test::SAMPLE_FIELD_MAP).size(), 1U);
  EXPECT_EQ(load_graph(assets, "M01").size(), 5U) << "the ring and its spur onto the floor";
}

}  // namespace
}  // namespace lumo::map
