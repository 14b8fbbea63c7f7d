/*
 * Checks how a map's node tree yields transforms, visibility and moved vertices. The tests build
 * small maps, change them through calls such as set_time_slot, hide_models or set_slide, then
 * query node_hidden or the sets held in map.cells. Moves take two steps: move_node records a
 * change, and apply_node_moves turns the records into meshes on a fake GPU.
 */
#include "runtime/map/map_nodes.hpp"

#include <cmath>
#include <optional>
#include <set>

#include <gtest/gtest.h>

#include "support/fake_gpu.hpp"

namespace lumo::map {
namespace {

// A chain of nodes 0 <- 1 <- ... <- n-1, each one unit along x from its parent.
MapData chain(std::int64_t n) {
  MapData map;
  for (std::int64_t k = 0; k < n; ++k) {
    MapNode node;
    // Node 0 gets parent -1, a number the map does not hold, which makes it the root. With no
    // rotation the translations add up, so node k stands at x = k + 1.
    node.number = k;
    node.parent = k - 1;
    node.translation = {1, 0, 0};
    map.nodes[k] = node;
  }
  return map;
}

TEST(MapNodes, ChainsStopAfterThirtyTwoParents) {
  const MapData map = chain(40);
  EXPECT_FLOAT_EQ(node_transform(map, 5, false)[3].x, 6.0F);
  // Node 39 with 32 parents: 33 units, whatever lies above them.
  EXPECT_FLOAT_EQ(node_transform(map, 39, false)[3].x, 33.0F);

  MapData hidden = chain(40);
  // Node 32 reaches node 0 as its 32nd parent, while node 33 runs out at node 1. In the same way
  // node 39 gets just as far as node 7, hidden below.
  hidden.cells->hidden.insert(0);
  EXPECT_TRUE(node_hidden(hidden, 32));
  EXPECT_FALSE(node_hidden(hidden, 33));
  hidden.cells->hidden.insert(7);
  EXPECT_TRUE(node_hidden(hidden, 39));
}

TEST(MapNodes, TimeSlotsAndFlaggedNodes) {
  MapData map = chain(3);
  // Bit s of a mask lets its node show in slot s: 0b0100 shows node 1 in slot 2 but not in slot 0.
  // Node 2 has bits 0 to 3 set, so its own mask permits both slots.
  map.time_masks = {{0, 63}, {1, 0b0100}, {2, 0x20 | 0b1111}};
  set_time_slot(map, 2);
  EXPECT_FALSE(node_hidden(map, 0));
  EXPECT_FALSE(node_hidden(map, 1));
  set_time_slot(map, 0);
  EXPECT_TRUE(node_hidden(map, 1));
  EXPECT_TRUE(node_hidden(map, 2));  // through its parent
  EXPECT_FALSE(node_hidden(map, 0));
  set_time_slot(map, 2);
  // All three masks have bit 2 set, so in slot 2 the masks hide nothing and only hide_flagged can
  // make node 2 hidden.
  map.hide_flagged = true;
  EXPECT_TRUE(node_hidden(map, 2));
}

// The story's hidden models are replaced at each call and leave the scenes'
// hidden nodes alone; a parent hidden hides its children.
TEST(MapNodes, HiddenModelsFollowTheirTest) {
  MapData map = chain(3);
  map.node_names = {{0, "ROOF_A"}, {1, "ROOF_B"}, {2, "ROOF_A"}};
  map.nodes[5] = MapNode{.number = 5};
  map.node_names[5] = "ROOF_B";
  map.cells->hidden.insert(7);
  const struct {
    const char* shown;
    std::set<std::int64_t> hidden;
  } cases[] = {{"ROOF_B", {0, 2}}, {"ROOF_A", {1, 5}}, {"", {0, 1, 2, 5}}};
  for (const auto& c : cases) {
    // A name for which the predicate returns true is hidden. Showing ROOF_B therefore hides nodes
    // 0 and 2, and a name no node bears hides all four.
    hide_models(map, [&](std::string_view name) { return name != c.shown; });
    EXPECT_EQ(map.cells->models_hidden, c.hidden) << c.shown;
    EXPECT_EQ(map.cells->hidden, (std::set<std::int64_t>{7})) << c.shown;
  }
  hide_models(map, [](std::string_view name) { return name == "ROOF_A"; });
  EXPECT_TRUE(node_hidden(map, 0));
  EXPECT_TRUE(node_hidden(map, 1)) << "its parent 0 is hidden";
  EXPECT_FALSE(node_hidden(map, 5));
  // An empty predicate lifts the hiding: node 1 can show again only if its parent 0 is no longer
  // hidden either.
  hide_models(map, {});
  EXPECT_FALSE(node_hidden(map, 1));
}

TEST(MapNodes, GimmickNumbersOfNodeNames) {
  const struct {
    const char* name;
    // No value means the name was refused. 99999999 would still fit an int32, so the last case
    // tests a limit on the digits and not an overflow.
    std::optional<std::int32_t> number;
  } cases[] = {{"M01M03G1", 1},
               {"M01M03G12", 12},
               {"K01M00G0", 0},
               {"M01A03G1", std::nullopt},
               {"M01M03G", std::nullopt},
               {"M01M03GX", std::nullopt},
               {"M01M03D1", std::nullopt},
               {"M01M03G1a", std::nullopt},
               {"M01M03G99999999", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(gimmick_number(c.name), c.number) << c.name;
}

TEST(MapNodes, SlidesShowOneEnd) {
  MapData map;
  map.node_names = {{4, "S1"}, {9, "S1"}, {1'000'002, "S1"}, {5, "S2"}};
  set_slide(map, "S2", true);
  EXPECT_TRUE(map.cells->hidden.empty());  // a single node: nothing
  set_slide(map, "S1", true);
  // Of the nodes sharing a name, true leaves the highest number showing and false the lowest; node
  // 9, in between, is hidden both ways. The second call also has to show node 4 again.
  EXPECT_EQ(map.cells->hidden, (std::set<std::int64_t>{4, 9}));
  set_slide(map, "S1", false);
  EXPECT_EQ(map.cells->hidden, (std::set<std::int64_t>{9, 1'000'002}));
}

MapData moved_map(Vec3 scale) {
  MapData map = chain(2);
  map.nodes[1].scale = scale;
  // The basis is stored apart from the scale, so it must be rebuilt when the scale is set by hand.
  map.nodes[1].basis = node_basis(map.nodes[1].angles, scale);
  MapPiece piece;
  piece.node = 1;
  piece.rest = {gfx::MeshVertex::make({3, 0, 0}, {0, 1, 0}, {0, 0}, {1, 1, 1, 1})};
  map.pieces.push_back(piece);
  map.parts.push_back(GpuPart{});
  return map;
}

TEST(MapNodes, MovesCarryTheRestVertices) {
  lumo::testing::FakeGpu gpu;
  MapData map = moved_map({1, 1, 1});
  move_node(map, 77, {NodeChange::Kind::Position, {0, 0, 0}});
  EXPECT_TRUE(map.cells->moves.empty());  // an unknown node records nothing
  apply_node_moves(map, gpu);
  EXPECT_TRUE(gpu.meshes.empty());

  // The position replaces the old translation instead of adding to it: node 0 goes from (1, 0, 0)
  // to (1, 0, 5), which carries its child from (2, 0, 0) to (2, 0, 5).
  move_node(map, 0, {NodeChange::Kind::Position, {1, 0, 5}});
  move_node(map, 1, {NodeChange::Kind::Yaw, {static_cast<float>(M_PI / 2), 0, 0}});
  apply_node_moves(map, gpu);
  ASSERT_EQ(gpu.meshes.size(), 1U);
  const auto& v = gpu.meshes[0].vertices.at(0);
  // Rest (2, 0, 0) is one unit out from node 1 at x = 2; turned a quarter
  // about Y it points along -z from node 1, now at (2, 0, 5).
  EXPECT_NEAR(v.position[0], 2.0F, 1e-5F);
  EXPECT_NEAR(v.position[2], 4.0F, 1e-5F);
  EXPECT_NEAR(v.normal[1], 1.0F, 1e-5F);
  apply_node_moves(map, gpu);  // nothing changed since
  EXPECT_EQ(gpu.meshes.size(), 1U);
}

TEST(MapNodes, ARestThatCannotBeInvertedLeavesThePart) {
  lumo::testing::FakeGpu gpu;
  // A zero scale flattens the rest transform, so the vertex cannot be brought back into node 1's
  // space. The new scale of 1 does not help, and no mesh is made.
  MapData map = moved_map({0, 0, 0});
  move_node(map, 1, {NodeChange::Kind::Scale, {1, 1, 1}});
  apply_node_moves(map, gpu);
  EXPECT_TRUE(gpu.meshes.empty());
}

}  // namespace
}  // namespace lumo::map
