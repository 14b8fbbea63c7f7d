// The battle's own stage: which map a scene names, the nodes it keeps
// hidden, and the map loaded whole or not at all, drawn and stood on.
#include "runtime/battle/draw/stage_map.hpp"

#include <cmath>
#include <map>

#include <gtest/gtest.h>

#include "runtime/map/map_load.hpp"
#include "support/fake_gpu.hpp"
#include "support/sample_models.hpp"
#include "support/table_store.hpp"

namespace lumo::battle {
namespace {

TEST(StageMap, TheSceneNamesTheStageThroughTheMapList) {
  struct Case {
    std::int32_t scene;
    std::uint32_t asked;
    const char* code;
  };
  const Case cases[] = {
      {0, 30116, "B02M01"},      // no scene: the default scene
      {-7, 30116, "B02M01"},     // nor a negative one
      {30321, 30321, "B03M21"},  // a listed scene
      {30999, 30999, "B01M16"},  // a scene the list lacks: the default stage
      {30400, 30400, "B01M16"},  // an empty code counts as none
  };
  for (const Case& c : cases) {
    // The map list knows scenes 30116 and 30321, and 30400 with an empty code.
    std::vector<std::uint32_t> asked;
    const auto code_of = [&](std::uint32_t scene) -> std::optional<std::string> {
      asked.push_back(scene);
      if (scene == 30116) return "B02M01";
      if (scene == 30321) return "B03M21";
      if (scene == 30400) return "";
      return std::nullopt;
    };
    EXPECT_EQ(stage_map_code(code_of, c.scene), c.code) << c.scene;
    EXPECT_EQ(asked, std::vector<std::uint32_t>{c.asked}) << c.scene;
  }
  EXPECT_EQ(stage_map_code(nullptr, 0), "B01M16") << "no map list at all";
  struct Node {
    const char* name;
    bool hidden;
  };
  const Node nodes[] = {{"B01M16N0", true}, {"B01M16F1", false}, {"B01M1N", false}, {"B01M16N01", false}, {"", false}};
  for (const Node& n : nodes) EXPECT_EQ(hidden_stage_node(n.name), n.hidden) << n.name;
}

struct Stage {
  test::TableStore store{test::sample_stage_files()};
  testing::FakeGpu gpu;
  gfx::Textures textures;
  map::MapTextures cache;
  map::NitroModels models;
  std::vector<std::string> loaded;
  StageMap::Loader loader() {
    return [this](std::string_view code) {
      loaded.emplace_back(code);
      return map::load_map(gpu, store.assets(), textures, cache, code, 2.0F, models);
    };
  }
};

TEST(StageMap, TheSampleStageLoadsDrawsWithoutItsHiddenNodeAndIsStoodOn) {
  Stage s;
  StageMap stage;
  ASSERT_TRUE(stage.load(s.loader(), test::SAMPLE_STAGE));
  ASSERT_TRUE(stage.loaded());
  EXPECT_EQ(stage.map()->code, test::SAMPLE_STAGE);
  ASSERT_EQ(stage.map()->parts.size(), 10U) << "nine floor tiles and the hidden node";
  EXPECT_EQ(stage.hidden().size(), 1U);

  gfx::Frame frame;
  stage.draw(frame, s.textures);
  EXPECT_EQ(frame.meshes.size(), 9U) << "the hidden node is not drawn";
  for (const gfx::MeshDraw& d : frame.meshes) {
    ASSERT_NE(d.mesh, nullptr);
    EXPECT_GT(d.mesh->count, 0U);
    for (const map::GpuPart& part : stage.map()->parts)
      if (&part.mesh == d.mesh) {
        EXPECT_FALSE(stage.hidden().contains(part.node));
      }
  }

  struct Spot {
    float x, z;
    std::optional<float> height;
  };
  const Spot spots[] = {{0.0F, -4.5F, 0.0F},
                        {-2.598F, 4.5F, 0.0F},
                        {5.9F, 5.9F, 0.0F},
                        {7.0F, 0.0F, std::nullopt},
                        {NAN, 0.0F, std::nullopt}};
  for (const Spot& p : spots) {
    const auto h = stage.ground(p.x, p.z);
    ASSERT_EQ(h.has_value(), p.height.has_value()) << p.x << ", " << p.z;
    if (h) {
      EXPECT_NEAR(*h, *p.height, 1e-4F);
    }
  }
}

TEST(StageMap, AStageThatFailsToLoadLeavesNothing) {
  Stage s;
  StageMap stage;
  ASSERT_TRUE(stage.load(s.loader(), test::SAMPLE_STAGE));
  // A stage that is not on the cartridge: the loader's own error, and the
  // stage held before is gone, so the battle falls back on the field's map.
  const auto missing = stage.load(s.loader(), "B09M99");
  ASSERT_FALSE(missing);
  EXPECT_FALSE(missing.error().message().empty());
  EXPECT_FALSE(stage.loaded());
  EXPECT_TRUE(stage.hidden().empty());
  EXPECT_FALSE(stage.ground(0.0F, 0.0F));
  gfx::Frame frame;
  stage.draw(frame, s.textures);
  EXPECT_TRUE(frame.meshes.empty());
  EXPECT_EQ(s.loaded, (std::vector<std::string>{"B01M16", "B09M99"}));

  const auto none = stage.load({}, "B01M16");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(), "carte de combat B01M16 : aucun chargeur");
}

}  // namespace
}  // namespace lumo::battle
