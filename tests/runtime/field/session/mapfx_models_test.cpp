#include "runtime/field/session/mapfx_models.hpp"

#include <gtest/gtest.h>

#include "runtime/field/walk/camera.hpp"

namespace lumo::field {
namespace {

// A unit square in x-y, as two triangles, half transparent.
std::vector<gfx::MeshVertex> square() {
  std::vector<gfx::MeshVertex> out;
  for (const auto& [x, y] :
       {std::pair{0.0F, 0.0F}, {1.0F, 0.0F}, {1.0F, 1.0F}, {0.0F, 0.0F}, {1.0F, 1.0F}, {0.0F, 1.0F}})
    out.push_back(gfx::MeshVertex::make({x, y, 0.0F}, {0.0F, 0.0F, 1.0F}, {x, y}, {1.0F, 1.0F, 1.0F, 0.5F}));
  return out;
}

// Each tile's corners land where the layout put them on the scaled screen,
// whatever the camera: projected back, a vertex falls on its screen place.
TEST(MapFxModels, TilesLandOnTheirScreenPlacesWhateverTheCamera) {
  mapfx::Layer layer;
  layer.tile = {64.0F, 48.0F};
  layer.zoom = 2.0F;  // the grid covers 128 × 96
  const std::vector<mapfx::Tile> tiles{{0.0F, 0.0F}, {64.0F, 48.0F}};
  const glm::mat4 cameras[] = {
      glm::mat4(1.0F),
      view_proj(View{{0.0F, 6.0F, -8.0F}, {0.0F, 0.5F, 1.0F}, 30.0F}, 0.0F, 1.0F, 640.0F, 480.0F),
      view_proj(View{{3.0F, 2.0F, 4.0F}, {-1.0F, 0.0F, 0.0F}, 50.0F}, 0.2F, 1.0F, 320.0F, 480.0F),
  };
  for (const glm::mat4& vp : cameras) {
    const auto out = mapfx_vertices(square(), {0.0F, 0.0F}, {1.0F, 1.0F}, layer, tiles, 0.4F, vp);
    ASSERT_EQ(out.size(), 12U);
    // The second tile's top-right corner (model (1, 1)): (128, 48) of 128 × 96.
    const auto& v = out[6 + 2];
    const glm::vec4 clip = vp * glm::vec4(v.position[0], v.position[1], v.position[2], 1.0F);
    EXPECT_NEAR(clip.x / clip.w, 1.0F, 1e-3F);
    EXPECT_NEAR(clip.y / clip.w, 0.0F, 1e-3F);
    EXPECT_NEAR(clip.z / clip.w, MAPFX_DEPTH, 1e-3F);
    // The first tile's bottom-left (model (0, 0)): (0, 48).
    const glm::vec4 low = vp * glm::vec4(out[0].position[0], out[0].position[1], out[0].position[2], 1.0F);
    EXPECT_NEAR(low.x / low.w, -1.0F, 1e-3F);
    EXPECT_NEAR(low.y / low.w, 0.0F, 1e-3F);
    EXPECT_FLOAT_EQ(out[0].color[3], 0.2F) << "the vertex alpha times the layer's opacity";
  }
}

TEST(MapFxModels, NothingIsLaidWithoutACameraATileOrAModel) {
  mapfx::Layer layer;
  const std::vector<mapfx::Tile> tiles{{0.0F, 0.0F}};
  EXPECT_TRUE(mapfx_vertices(square(), {0, 0}, {1, 1}, layer, tiles, 1.0F, glm::mat4(0.0F)).empty());
  EXPECT_TRUE(mapfx_vertices(square(), {0, 0}, {1, 1}, layer, {}, 1.0F, glm::mat4(1.0F)).empty());
  EXPECT_TRUE(mapfx_vertices({}, {0, 0}, {1, 1}, layer, tiles, 1.0F, glm::mat4(1.0F)).empty());
  EXPECT_TRUE(mapfx_vertices(square(), {0, 0}, {0, 1}, layer, tiles, 1.0F, glm::mat4(1.0F)).empty())
      << "a model without width";
}

}  // namespace
}  // namespace lumo::field
