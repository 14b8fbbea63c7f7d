/*
 * Checks how build_map turns the files of a map into nodes, pieces, ground, water, walls, doors
 * and warps, and how upload turns pieces into meshes and textures. The tests describe a map with
 * MapWriter, and the fixture writes it to a new folder and loads it. Models come from FlatModels
 * instead of model files, so each test controls face culling, images and animation by node name.
 * Some loads are steered by environment variables, which are set just before the load and removed
 * right after it.
 */
#include "runtime/map/map_load.hpp"

#include <cstdlib>

#include <gtest/gtest.h>

#include "runtime/gfx/textures.hpp"
#include "runtime/map/fixtures.hpp"
#include "support/fake_gpu.hpp"
#include "support/map_writer.hpp"
#include "support/temp_dir.hpp"

namespace lumo::map {
namespace {

using lumo::test::MapWriter;

// Every model is a flat 4 × 4 square of two triangles facing up, with the
// polygon attributes and image the test sets per node name.
class FlatModels : public ModelSource {
 public:
  std::optional<NodeModel> node_model(const Assets&, const std::string&, const std::string& name,
                                      const glm::mat4& world) override {
    // The names are kept in the order of the requests, which lets a test prove that a skipped
    // node's model was never asked for.
    seen.push_back(name);
    MeshGroup g;
    g.material = name;
    // Bits 16 and up hold the alpha, 31 being opaque; 0x80 draws front faces, 0x40 back faces, and
    // 0xC0 both.
    g.polygon_attr = attrs.contains(name) ? attrs[name] : (31U << 16) | 0xC0U;
    if (images.contains(name)) g.image = images[name];
    g.animated = animated.contains(name);
    const auto at = [&](float x, float z) {
      // The node's matrix is applied here, so the vertices are already in map space and a mirrored
      // node reverses their winding.
      const glm::vec4 p = world * glm::vec4(x, 0, z, 1);
      return gfx::MeshVertex::make({p.x, p.y, p.z}, {0, 1, 0}, {0, 0}, {1, 1, 1, 1});
    };
    // The order makes the normals point up: edges (0, 0, 4) and (4, 0, 4) have the cross product
    // (0, 16, 0). Another order would turn the floor into a ceiling.
    g.vertices = {at(-2, -2), at(-2, 2), at(2, 2), at(-2, -2), at(2, 2), at(2, -2)};
    return NodeModel{{g}, nullptr};
  }
  std::vector<std::string> seen;
  std::map<std::string, std::uint32_t> attrs;
  std::map<std::string, gfx::Image> images;
  std::set<std::string> animated;
};

// The names are a copy taken after the load, so a later load does not change them.
struct Loaded {
  core::Result<MapData> map;
  std::vector<std::string> seen;
};

class MapLoad : public ::testing::Test {
 protected:
  Loaded load(const std::map<std::string, std::vector<std::uint8_t>>& files, std::string_view code, float cell = 2) {
    // Each load gets its own directory, so files of an earlier load cannot leak into the next. The
    // directories last as long as the fixture.
    dirs_.push_back(std::make_unique<lumo::test::TempDir>());
    const Assets assets = test::assets_with(dirs_.back()->path(), files);
    auto m = build_map(assets, code, cell, models);
    return {std::move(m), models.seen};
  }
  // Shared by all loads of a test: settings stay in force, and seen keeps growing until the test
  // clears it.
  FlatModels models;
  std::vector<std::unique_ptr<lumo::test::TempDir>> dirs_;
};

// The smallest map that loads: one node with one model, since a map without any floor is refused.
MapWriter flat_map(const std::string& code) {
  MapWriter w(code);
  w.node(0, 1, -1, "M01M01F0", {0, 0, 0}).model(0, "M01M01F0");
  return w;
}

TEST_F(MapLoad, BaseNamesAndFolders) {
  EXPECT_TRUE(load(flat_map("M01").files(), "M01").map.has_value());
  EXPECT_TRUE(load(flat_map("D01M01").files(), "D01M01").map.has_value());
  // A code that already has its map number only gets "00" added, whereas "M02" becomes "M02M0000".
  EXPECT_EQ(MapWriter("D01M01").base(0), "D01M0100");

  // A main folder whose graph has another name: the first ".bmdj" of the folder.
  auto files = flat_map("M02").files();
  // Taking the entry out allows its key to be changed without copying the bytes; it has to be
  // moved back in afterwards.
  auto graph = files.extract("data/map/M02.amdj/M02M0000.bmdj");
  graph.key() = "data/map/M02.amdj/other.bmdj";
  files.insert(std::move(graph));
  EXPECT_TRUE(load(files, "M02").map.has_value());

  MapWriter halves("M03", {"a", "b"});
  halves.node(0, 1, -1, "M03M01F0", {0, 0, 0}).model(0, "M03M01F0");
  halves.node(1, 5, -1, "M03M02F0", {10, 0, 0}).model(1, "M03M02F0");
  const auto both = load(halves.files(), "M03");
  ASSERT_TRUE(both.map.has_value()) << both.map.error().to_string();
  // Node 5 belongs to the second half and is therefore stored as 1,000,005, while its absent
  // parent stays -1.
  EXPECT_TRUE(both.map->nodes.contains(1'000'005));
  EXPECT_EQ(both.map->nodes.at(1'000'005).parent, -1);
  EXPECT_EQ(both.map->ground.height(10, 0, 5), 0.0F) << "the second half's floor";
}

TEST_F(MapLoad, Errors) {
  const auto none = load({}, "M09");
  ASSERT_FALSE(none.map.has_value());
  EXPECT_EQ(none.map.error().to_string(), "M09 : aucune archive de carte");

  MapWriter bare("M01");
  bare.node(0, 1, -1, "M01M01F0", {0, 0, 0});  // no model: no ground
  const auto no_ground = load(bare.files(), "M01");
  ASSERT_FALSE(no_ground.map.has_value());
  EXPECT_EQ(no_ground.map.error().to_string(), "M01 : aucun sol");

  auto files = flat_map("M01").files();
  // Three bytes are no valid graph. The error must begin with the name of the file, as a map is
  // read from several.
  files["data/map/M01.amdj/M01M0000.bmdj"] = {1, 2, 3};
  const auto broken = load(files, "M01");
  ASSERT_FALSE(broken.map.has_value());
  EXPECT_TRUE(broken.map.error().to_string().starts_with("M01M0000.bmdj: ")) << broken.map.error().to_string();

  auto zone = flat_map("M01").files();
  zone["data/map/M01.amdj/M01M0000.bmbl"] = {9};
  EXPECT_TRUE(load(zone, "M01").map.error().to_string().starts_with("M01M0000.bmbl: "));

  // A cell size of 0 cannot divide the map into a grid, so it has to come back as an error result.
  const auto cell = load(flat_map("M01").files(), "M01", 0.0F);
  ASSERT_FALSE(cell.map.has_value());
  EXPECT_NE(cell.map.error().to_string().find("taille de cellule"), std::string::npos);
}

TEST_F(MapLoad, NodesMasksAndSkips) {
  MapWriter w("M01");
  w.node(0, 1, -1, "M01M01F0", {0, 0, 0}).model(0, "M01M01F0");
  // The last argument, 5, ends up as the node's time mask, with bits 0 and 2 set. A node without
  // one gets 63, all six low bits.
  w.node(0, 2, -1, "M01M02E1", {10, 0, 0}, 5.0F).model(0, "M01M02E1");
  w.node(0, 3, -1, "M01M03E2", {20, 0, 0}).model(0, "M01M03E2");
  w.node(0, 4, -1, "M01M04E", {30, 0, 0}).model(0, "M01M04E");
  w.node(0, 6, -1, "M01A04D0", {40, 0, 0}).model(0, "M01A04D0");  // collision node: never a model
  auto files = w.files();
  auto all = load(files, "M01");
  ASSERT_TRUE(all.map.has_value());
  EXPECT_EQ(all.map->time_masks.at(1), 63U);
  EXPECT_EQ(all.map->time_masks.at(2), 5U);
  EXPECT_EQ(all.seen, (std::vector<std::string>{"M01M01F0", "M01M02E1", "M01M03E2", "M01M04E"}));

  ::setenv("LUMO_SKIP", "E1,,E2", 1);
  // Without this the names of the first load would still be in the list.
  models.seen.clear();
  const auto skipped = load(files, "M01");
  ::unsetenv("LUMO_SKIP");
  // Names containing "E1" or "E2" are skipped. "M01M04E" stays because no digit follows its E, and
  // the empty item between the commas matches nothing.
  EXPECT_EQ(skipped.seen, (std::vector<std::string>{"M01M01F0", "M01M04E"}));

  // The list's row for M01 gives camera kind 3 and also drops all three nodes with "E" at index 6,
  // with no environment variable set.
  files["data/map/maplist9.bin"] = lumo::test::maplist({{"M01", {3, 1}}});
  models.seen.clear();
  const auto variants = load(files, "M01");
  EXPECT_EQ(variants.seen, (std::vector<std::string>{"M01M01F0"}));
  EXPECT_EQ(variants.map->camera, camera_of_kind(3));

  EXPECT_FALSE(skipped_node("M01M01F0", false, ",")) << "empty items match nothing";
  EXPECT_TRUE(skipped_node("M01M01F0", false, ",F0"));
  EXPECT_FALSE(skipped_node("M01M01F0", false, ""));
}

TEST_F(MapLoad, FloorWaterSkyAndCulling) {
  MapWriter w("M01");
  w.node(0, 1, -1, "M01M01F0", {0, 0, 0}).model(0, "M01M01F0");
  w.node(0, 2, -1, "M01wtr01", {10, 1, 0}).model(0, "M01wtr01");
  w.node(0, 3, -1, "M01sky01", {20, 5, 0}).model(0, "M01sky01");
  w.node(0, 4, -1, "M01M04B0", {30, 0, 0}).model(0, "M01M04B0");
  // A mirrored node: a front-facing material becomes back-facing.
  w.graph_entry(0, lumo::test::entry(108, {lumo::test::i(5), lumo::test::s("M01M05F0")}));
  // The node is written entry by entry to give it a scale of -1 on x, which mirrors it.
  w.graph_entry(0, lumo::test::entry(
                       111, {lumo::test::i(5), lumo::test::i(-1), lumo::test::f(40), lumo::test::f(0), lumo::test::f(0),
                             lumo::test::i(-1), lumo::test::i(0), lumo::test::f(-1), lumo::test::f(1), lumo::test::f(1),
                             lumo::test::f(0), lumo::test::f(0), lumo::test::f(0)}));
  w.model(0, "M01M05F0");
  models.attrs["M01M01F0"] = (31U << 16) | 0x80U;  // front faces only
  models.attrs["M01M04B0"] = (31U << 16) | 0x40U;  // back faces only: upward triangles are no floor
  models.attrs["M01M05F0"] = (31U << 16) | 0x80U;
  const auto m = load(w.files(), "M01");
  ASSERT_TRUE(m.map.has_value());
  EXPECT_EQ(m.map->ground.height(0, 0, 5), 0.0F);
  EXPECT_EQ(m.map->water.height(10, 0, 5), 1.0F);
  // The sky's square lies at height 5, below the limit of 50, so it is missing because it is sky
  // and not because of the search height.
  EXPECT_EQ(m.map->ground.height(20, 0, 50), std::nullopt) << "sky";
  EXPECT_TRUE(m.map->outdoor) << "a map with a sky is outdoors";
  EXPECT_EQ(m.map->ground.height(30, 0, 5), std::nullopt) << "back-facing";
  EXPECT_EQ(m.map->ground.height(40, 0, 5), 0.0F) << "mirrored: its winding turns down, and so does its culling";
  EXPECT_EQ(m.map->pieces.size(), 5U);
  // Mirroring turns the triangles over, so drawing front faces has to become drawing back faces
  // for the same side to stay visible.
  EXPECT_EQ(m.map->pieces[4].faces.value, gfx::Faces::kBack);
  // Three points on one line have no area and so no normal that could point up.
  EXPECT_FALSE(floor_triangle({Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{2, 0, 0}}, {}));
}

TEST_F(MapLoad, BlendRules) {
  MeshGroup g;
  g.polygon_attr = 31U << 16;
  EXPECT_FALSE(needs_blending(g));
  g.polygon_attr = 30U << 16;
  EXPECT_TRUE(needs_blending(g));
  g.polygon_attr = 31U << 16;
  // One pixel wide and two high: the alphas are bytes 3 and 7, here 0 and 255. Pixels that are
  // fully clear or fully opaque need no blending; the 128 set below does.
  g.image = gfx::Image{1, 2, {0, 0, 0, 0, 0, 0, 0, 255}};
  EXPECT_FALSE(needs_blending(g)) << "alpha 0 and 255 only";
  g.image->rgba[3] = 128;
  EXPECT_TRUE(needs_blending(g));
  g.image.reset();
  // The alpha of an animated group may fall during play, so it is blended even if it is opaque at
  // rest.
  g.animated = true;
  EXPECT_TRUE(needs_blending(g));
}

TEST_F(MapLoad, ZoneFileCollisionDoorsAndUpload) {
  MapWriter w("M01");
  w.node(0, 1, -1, "M01M01F0", {0, 0, 0}).model(0, "M01M01F0");
  w.node(0, 7, -1, "M01M02D1", {8, 0, 0}).model(0, "M01M02D1");
  // This node has "A" where the drawn door has "M" and supplies only the collision. The door keeps
  // the number of the drawn node, 7, not 8.
  w.node(0, 8, -1, "M01A02D1", {8, 0, 0});
  lumo::test::Col2Triangle wall = lumo::test::flat_triangle({0, 0}, {4096, 0}, {0, 4096}, 0);
  // Raising the second vertex by one unit and laying the normal along z turns the flat triangle
  // into a wall.
  wall.vertices[1][1] = 4096;
  wall.normal = {0, 0, 4096};
  w.door_collision(0, "M01A02D1", lumo::test::Col2Writer().grid(1, 1).triangle(wall).cell(0, {0}));
  w.collision(lumo::test::Col2Writer().grid(1, 1).triangle(wall).cell(0, {0}).ground(0x0443, 0));
  // Of the two spawns the later one is kept, which is why the map's spawn is at (3, 0, 4).
  w.spawn(1, 0, 2, 0.5F).spawn(3, 0, 4, 1.5F).exit({5, 0, 5}, {2, 3, 4}, 0, true, "M02");
  models.images["M01M01F0"] = gfx::Image{1, 1, {255, 255, 255, 255}};
  ::setenv("LUMO_CAMERA", "9,4,40", 1);
  auto m = load(w.files(), "M01");
  ::unsetenv("LUMO_CAMERA");
  // The variable is already removed here. A failed assertion leaves the test at once, so removing
  // it later could let it affect other tests.
  ASSERT_TRUE(m.map.has_value()) << m.map.error().to_string();
  MapData& map = *m.map;
  EXPECT_EQ(map.spawn->first, (Vec3{3, 0, 4}));
  ASSERT_EQ(map.warps.size(), 1U);
  EXPECT_EQ(map.warps[0].destination, "M02");
  EXPECT_TRUE(map.warps[0].on_confirm);
  // The three numbers of the variable replace the camera that the map's kind would give.
  EXPECT_EQ(map.camera, (CameraSettings{9, 4, 40}));
  // Only the map's own wall is counted; the door's triangle is kept with the door, so it can be
  // handled apart from the fixed walls.
  EXPECT_EQ(map.walls.triangles().size(), 1U);
  ASSERT_EQ(map.doors.size(), 1U);
  EXPECT_EQ(map.doors[0].number, 7);
  EXPECT_EQ(map.doors[0].value, 1);
  EXPECT_EQ(map.doors[0].part, 1U);
  ASSERT_EQ(map.doors[0].collision.size(), 1U);
  EXPECT_EQ(map.doors[0].collision[0][0], (Vec3{8, 0, 0})) << "carried by the door node";
  EXPECT_EQ(map.doors[0].center, (Vec3{8, 0, 0}));

  testing::FakeGpu gpu;
  gfx::Textures textures;
  // The cache is passed to each upload together with the textures and outlives any one map, so a
  // texture made once can be found again.
  MapTextures cache;
  upload(map, gpu, textures, cache);
  EXPECT_EQ(gpu.meshes.size(), 2U);
  EXPECT_EQ(gpu.textures.size(), 2U) << "one image and the shared white";
  EXPECT_EQ(map.parts.size(), 2U);
  EXPECT_EQ(map.parts[1].tex, textures.white(gpu));
  EXPECT_FALSE(map.parts[1].mesh.fog);
  // A piece whose material asks for fog is fogged, even without a texture.
  map.pieces[1].polygon_attr |= 0x8000U;
  upload(map, gpu, textures, cache);
  EXPECT_TRUE(map.parts[1].mesh.fog);
  EXPECT_EQ(map.parts[1].tex, textures.white(gpu));
  // The fog bit is cleared and the map uploaded again, so the checks below start from the earlier
  // state.
  map.pieces[1].polygon_attr &= ~0x8000U;
  upload(map, gpu, textures, cache);

  // Loading the same map again, ten times, adds no texture.
  const gfx::TexId first = map.parts[0].tex;
  for (int k = 0; k < 10; ++k) {
    // A copy stands for a fresh load of the same map; its upload must find the texture in the
    // cache and not create another.
    MapData again = map;
    upload(again, gpu, textures, cache);
    EXPECT_EQ(again.parts[0].tex, first);
  }
  EXPECT_EQ(gpu.textures.size(), 2U);
  EXPECT_EQ(textures.size(), 2U);
  // Another sampler is another texture.
  map.pieces[0].teximage_param ^= 1U << 16;
  upload(map, gpu, textures, cache);
  EXPECT_NE(map.parts[0].tex, first);
  EXPECT_EQ(cache.size(), 2U);
}

// LUMO_DEBUG_COL draws the map's collision over it: one blended piece of no
// node whose triangles are the collision's, walls tinted red.
TEST_F(MapLoad, TheCollisionIsDrawnWhenTraced) {
  MapWriter w("M01");
  w.node(0, 1, -1, "M01M01F0", {0, 0, 0}).model(0, "M01M01F0");
  lumo::test::Col2Triangle wall = lumo::test::flat_triangle({0, 0}, {8192, 0}, {0, 4096}, 0);
  wall.vertices[1][1] = 4096;
  wall.normal = {0, 0, 4096};
  w.collision(lumo::test::Col2Writer().grid(1, 1).triangle(wall).cell(0, {0}).ground(0x0443, 0));
  // The plain load is the baseline: the traced map must have exactly one piece more.
  const auto plain = load(w.files(), "M01");
  ASSERT_TRUE(plain.map.has_value()) << plain.map.error().to_string();
  ::setenv("LUMO_DEBUG_COL", "1", 1);
  const auto traced = load(w.files(), "M01");
  ::unsetenv("LUMO_DEBUG_COL");
  ASSERT_TRUE(traced.map.has_value()) << traced.map.error().to_string();
  ASSERT_EQ(traced.map->pieces.size(), plain.map->pieces.size() + 1);
  const MapPiece& drawn = traced.map->pieces.back();
  EXPECT_TRUE(drawn.blend);
  EXPECT_EQ(drawn.node, -1);
  ASSERT_EQ(drawn.rest.size(), 3U);
  // Collision units are divided by 4096: (8192, 4096, 0) becomes (2, 1, 0).
  EXPECT_EQ(drawn.rest[1].position, (std::array<float, 3>{2, 1, 0}));
  EXPECT_GT(drawn.rest[0].color[0], drawn.rest[0].color[1]) << "a wall";
  EXPECT_LT(drawn.rest[0].color[3], 1.0F);
}

}  // namespace
}  // namespace lumo::map
