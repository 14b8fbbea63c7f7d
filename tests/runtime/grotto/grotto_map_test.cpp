/*
 * Checks the building of a playable grotto floor: chest ranks, batched piece meshes, ground and
 * wall collision, spawn point, camera and textures, and the paths that roaming monsters take.
 * build_grotto_floor needs no GPU and is tested against in-memory assets from GrottoSetWriter;
 * build_grotto_map adds the textures and runs on a fake GPU. Many expected counts are derived from
 * floor_pieces for the same layout, so they follow the generator and not fixed numbers. Cells are
 * 8 units apart, with a cell's centre at (8x, 8z).
 */
#include "runtime/grotto/grotto_map.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include <gtest/gtest.h>

#include "runtime/gfx/test_assets.hpp"
#include "runtime/gfx/textures.hpp"
#include "runtime/grotto/floor_pieces.hpp"
#include "runtime/grotto/gen_state.hpp"
#include "runtime/map/map_load.hpp"
#include "support/fake_gpu.hpp"
#include "support/grotto_set_writer.hpp"
#include "support/map_writer.hpp"

namespace lumo::grotto {
namespace {

using gfx::test_support::TestAssets;
using Files = std::map<std::string, std::vector<std::uint8_t>>;

TEST(ChestRanks, EndsOfEveryRow) {
  for (std::size_t i = 0; i < 12; ++i) {
    // Draws 0 and 1 both give the low end of the row, and the largest draw, 32767, gives the high
    // end.
    EXPECT_EQ(chest_rank(i, 0), CHEST_RANK_LOW[i]) << i;
    EXPECT_EQ(chest_rank(i, 1), CHEST_RANK_LOW[i]) << i;
    EXPECT_EQ(chest_rank(i, 32767), CHEST_RANK_HIGH[i]) << i;  // never above the high end
  }
}

TEST(ChestRanks, OneDrawPerChestFromSeedAndFloor) {
  // Floors 1–4 with monster rank 0 fall outside the table: ranks 0.
  EXPECT_EQ(chest_ranks(4660, 3, 0, 2), (std::vector<std::int32_t>{0, 0}));
  // The cases here fit i = (floor - 1) / 4 + rank - 1 in whole numbers: 59 / 4 + 0 = 14 lies past
  // the 12 rows, 11 / 4 + 1 = 3 lies inside, and floors 1 to 4 with rank 0 give -1.
  EXPECT_EQ(chest_ranks(4660, 60, 1, 1), (std::vector<std::int32_t>{0}));  // i = 14
  // Seed 4660, floor 12, rank 2: i = 3, draws from 4672.
  GenState g{4672, 0};
  // Named values keep the draws in chest order: the first chest takes the first draw. The
  // generator starts at seed plus floor, 4660 + 12.
  const int r0 = g.draw();
  const int r1 = g.draw();
  EXPECT_EQ(chest_ranks(4660, 12, 2, 2), (std::vector<std::int32_t>{chest_rank(3, r0), chest_rank(3, r1)}));
}

// Five floors make floor 5 the boss floor, so tests that build an ordinary floor stay within 1 to
// 4. Rank 2 feeds the chest ranks.
GrottoInfo grotto(std::uint16_t seed = 4660, std::uint8_t look = 1) {
  GrottoInfo g;
  g.seed = seed;
  g.look = look;
  g.floors = 5;
  g.rank = 2;
  return g;
}

Files with(Files files, const Files& more) {
  // An entry of more replaces one of the same path. files is a copy, so the caller's set is
  // unchanged.
  for (const auto& [k, v] : more) files[k] = v;
  return files;
}

// Matching the end of the code finds a piece such as F01A whatever look the code begins with.
std::size_t count_code(const std::vector<PiecePlacement>& placements, std::string_view suffix) {
  return static_cast<std::size_t>(
      std::ranges::count_if(placements, [&](const PiecePlacement& p) { return p.code.ends_with(suffix); }));
}

TEST(GrottoMap, RefusesFloorsItDoesNotBuild) {
  const TestAssets store(test::GrottoSetWriter(1).files());
  // Both sides of the range 1 to 5 are refused with the same message. The boss floor and a look
  // without files each have their own.
  for (const int floor : {0, 6, 255}) {
    const auto r = build_grotto_floor(store.assets, grotto(), static_cast<std::uint8_t>(floor));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().to_string(), fmt::format("grotte : pas d'étage {} (1 à 5)", floor));
  }
  const auto boss = build_grotto_floor(store.assets, grotto(), 5);
  ASSERT_FALSE(boss);
  EXPECT_EQ(boss.error().to_string(), "grotte : l'étage du boss (5, Z01M99) n'est pas encore construit");
  const auto absent = build_grotto_floor(store.assets, grotto(4660, 2), 1);
  ASSERT_FALSE(absent);
  EXPECT_EQ(absent.error().to_string(), "grotte : data/map/Z02M01.amdj absent");
}

TEST(GrottoMap, BatchesSpawnStairsAndDerivedGround) {
  const TestAssets store(test::GrottoSetWriter(1).files());
  const auto built = build_grotto_floor(store.assets, grotto(), 1);
  ASSERT_TRUE(built) << built.error().to_string();
  const GrottoMap& m = *built;
  EXPECT_EQ(m.map.code, "Z01M01");
  const auto placements = floor_pieces(1, m.layout);
  // One batch per distinct piece (each has one model of one material), in code order.
  std::set<std::string> codes;
  // The set removes duplicates and sorts, which gives the order the batches are expected in.
  for (const auto& p : placements) codes.insert(p.code);
  ASSERT_EQ(m.map.pieces.size(), codes.size());
  std::size_t k = 0;
  for (const std::string& code : codes) {
    const auto n = count_code(placements, code);
    EXPECT_EQ(m.map.pieces[k].rest.size(), 6 * n) << code;  // two triangles a placement
    EXPECT_EQ(m.map.pieces[k].node, -1);
    EXPECT_TRUE(m.map.pieces[k].image);
    EXPECT_FALSE(m.map.pieces[k].blend);
    ++k;
  }
  // Flat squares: every placement but the rock gives two ground triangles, no walls.
  EXPECT_EQ(m.map.ground.triangles().size(), 2 * (placements.size() - count_code(placements, "F01A")));
  EXPECT_TRUE(m.map.walls.empty());
  // Seed 4660 floor 1 starts at cell (7, 3) facing 0 with mask 0x80: no push.
  EXPECT_EQ(m.layout.start, (Cell{7, 3}));
  EXPECT_EQ(m.layout.mask(7, 3), 0x80);
  EXPECT_FLOAT_EQ(m.spawn_yaw, 0.0F);
  // The spawn lies 2 units ahead of the cell centre in the facing direction: x = 8 * 7 + 2 * sin 0
  // = 56 and z = 8 * 3 + 2 * cos 0 = 26. Mask 0x80 is a corner bit and does not move it.
  EXPECT_NEAR(m.spawn.x, 56.0F, 1e-4F);
  EXPECT_NEAR(m.spawn.y, 0.0F, 1e-4F);
  EXPECT_NEAR(m.spawn.z, 26.0F, 1e-4F);
  ASSERT_TRUE(m.map.spawn);
  EXPECT_EQ(m.map.spawn->first, m.spawn);
  EXPECT_EQ(m.stairs, glm::vec3(48.0F, 0.0F, 72.0F));  // cell (6, 9)
  EXPECT_TRUE(m.chests.empty());
  // This set has no map list, and the camera is then that of kind 1.
  EXPECT_EQ(m.map.camera, map::camera_of_kind(1));
}

// Pieces placed by their cells' patterns and turns close the floor: with the
// walled set, a wall stands on every side between an open cell and a walled
// one and on no side between two open cells, and only open cells have ground.
TEST(GrottoMap, TurnedPiecesWallEveryOpenCellFromTheRock) {
  const TestAssets store(test::GrottoSetWriter(1).walled().files());
  const std::pair<std::uint16_t, std::uint8_t> floors[] = {{4660, 1}, {9029, 1}, {9029, 2}, {7, 3}, {8271, 4}};
  for (const auto& [seed, floor] : floors) {
    const auto built = build_grotto_floor(store.assets, grotto(seed), floor);
    ASSERT_TRUE(built) << built.error().to_string();
    const FloorLayout& l = built->layout;
    const auto walled = [&](int x, int z) {
      const std::uint8_t kind = l.cells[static_cast<std::size_t>(z) * 16 + static_cast<std::size_t>(x)];
      return kind == static_cast<std::uint8_t>(CellKind::Rock) || kind == static_cast<std::uint8_t>(CellKind::Divider);
    };
    const auto n = static_cast<int>(l.width);
    // Leaves out the outer ring, so the four neighbours of each tested cell are inside the grid.
    for (int z = 1; z + 1 < n; ++z) {
      for (int x = 1; x + 1 < n; ++x) {
        const glm::vec3 centre{8.0F * static_cast<float>(x), 0.0F, 8.0F * static_cast<float>(z)};
        const std::string at = fmt::format("seed {} floor {} cell ({}, {})", seed, floor, x, z);
        EXPECT_EQ(built->map.ground.height(centre.x, centre.z, 0.5F).has_value(), !walled(x, z)) << at;
        // Sides are tested from open cells outwards; what stands between two walled cells does not
        // matter.
        if (walled(x, z)) continue;
        for (const auto& [dx, dz] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
          // The middle of one side: 4 units from the centre, half a cell, and a little above the
          // ground. A wall must be found within 0.3 of it exactly when the neighbour is walled.
          const glm::vec3 edge = centre + glm::vec3(4.0F * static_cast<float>(dx), 0.5F, 4.0F * static_cast<float>(dz));
          EXPECT_EQ(built->map.walls.touches(edge, 0.3F), walled(x + dx, z + dz))
              << at << " towards " << dx << ", " << dz;
        }
      }
    }
  }
}

TEST(GrottoMap, TheSpawnStepsAwayFromTheArrivalCellsWalls) {
  const TestAssets store(test::GrottoSetWriter(1).files());
  // (mask, push on x, push on z): a west wall pushes east, a north wall south.
  const std::vector<std::tuple<std::uint8_t, float, float>> cases{
      {0x83, 1.0F, 0.0F}, {0x38, -1.0F, 0.0F}, {0xE0, 0.0F, 1.0F}, {0x0E, 0.0F, -1.0F}};
  // Looks for the first seed below 2000 whose arrival cell has exactly this mask. The check on
  // found after the loop keeps a case from passing without having tested anything.
  for (const auto& [mask, dx, dz] : cases) {
    bool found = false;
    for (std::uint16_t seed = 0; seed < 2000 && !found; ++seed) {
      const FloorLayout layout = generate_floor(seed, 1);
      if (layout.mask(layout.start.x, layout.start.z) != mask) continue;
      found = true;
      const auto built = build_grotto_floor(store.assets, grotto(seed), 1);
      ASSERT_TRUE(built) << built.error().to_string();
      const float yaw = static_cast<float>(layout.start_yaw) / 4096.0F;
      // The facing direction and the push away from the wall are added and then scaled by 2. With
      // yaw 0 and a west wall, the spawn is 2 units east and 2 units south of the centre.
      const float x = 8.0F * static_cast<float>(layout.start.x) + 2.0F * (std::sin(yaw) + dx);
      const float z = 8.0F * static_cast<float>(layout.start.z) + 2.0F * (std::cos(yaw) + dz);
      EXPECT_NEAR(built->spawn.x, x, 1e-3F) << seed;
      EXPECT_NEAR(built->spawn.z, z, 1e-3F) << seed;
    }
    EXPECT_TRUE(found) << int{mask};
  }
}

TEST(GrottoMap, ChestsStandOnTheFloorWithTheirRanks) {
  const TestAssets store(test::GrottoSetWriter(1).files());
  const auto built = build_grotto_floor(store.assets, grotto(0xBEEF), 3);
  ASSERT_TRUE(built) << built.error().to_string();
  ASSERT_EQ(built->chests.size(), built->layout.chests.size());
  // An empty list would let the loop below pass without checking a chest.
  ASSERT_FALSE(built->chests.empty());
  const auto ranks = chest_ranks(0xBEEF, 3, 2, built->chests.size());
  for (std::size_t k = 0; k < built->chests.size(); ++k) {
    const ChestSpot& c = built->chests[k];
    EXPECT_EQ(c.cell, built->layout.chests[k]);
    EXPECT_EQ(c.rank, ranks[k]);
    // A chest may be shifted off the centre of its cell, but by at most 2 units.
    EXPECT_LE(std::hypot(c.pos.x - 8.0F * static_cast<float>(c.cell.x), c.pos.z - 8.0F * static_cast<float>(c.cell.z)),
              2.0F + 1e-4F);
  }
}

TEST(GrottoMap, CollisionFilesSortGroundAndWalls) {
  // R04A's file: one level wall (normal y 0.5), one dropped (y −0.5), one ground.
  auto level = test::flat_triangle({-8192, -8192}, {-8192, 8192}, {8192, 8192}, 0);
  auto wall = level;
  // Normals count 4096 as 1: 2048 is 0.5 and 3547 is about 0.866, which together make a unit
  // vector.
  wall.normal = {0, 2048, 3547};
  auto ceiling = level;
  ceiling.normal = {0, -2048, 3547};
  test::Col2Writer col;
  col.grid(1, 1).triangle(level).triangle(wall).triangle(ceiling).cell(0, {0, 1, 2});
  // Look 12: the A goes after both digits of the look.
  for (const int l : {1, 12}) {
    const auto look = static_cast<std::uint8_t>(l);
    // E01A has a file that does not parse: it falls back to its mesh.
    Files files = test::GrottoSetWriter(look).collision("R04A", col).files();
    files[fmt::format("data/map/Z0{}M01.amdj/Z0{}AE01A.col2", look, look)] = {1, 2, 3};
    const TestAssets store(files);
    const auto built = build_grotto_floor(store.assets, grotto(4660, look), 1);
    ASSERT_TRUE(built) << built.error().to_string();
    const auto placements = floor_pieces(look, built->layout);
    const std::size_t open = count_code(placements, "R04A");
    ASSERT_GT(open, 0U);
    // The remaining pieces, without R04A and the rock. Each takes two ground triangles from its
    // mesh, while R04A takes one ground and one wall triangle from its file, hence open + 2 * rest
    // below.
    const std::size_t rest = placements.size() - open - count_code(placements, "F01A");
    EXPECT_EQ(built->map.ground.triangles().size(), open + 2 * rest) << int{look};
    EXPECT_EQ(built->map.walls.triangles().size(), open) << int{look};
  }
}

TEST(GrottoMap, OverlayAndRockCarryNoCollision) {
  const TestAssets store(test::GrottoSetWriter(4).files());
  const auto built = build_grotto_floor(store.assets, grotto(4660, 4), 1);
  ASSERT_TRUE(built) << built.error().to_string();
  const auto placements = floor_pieces(4, built->layout);
  ASSERT_GT(count_code(placements, "O01A"), 0U);
  // Look 4 lays an overlay on every cell piece. If overlays gave ground too, each walkable cell
  // would be counted twice.
  const std::size_t bare = count_code(placements, "O01A") + count_code(placements, "F01A");
  EXPECT_EQ(built->map.ground.triangles().size(), 2 * (placements.size() - bare));
}

TEST(GrottoMap, APieceWithoutModelDrawsNothing) {
  const TestAssets store(test::GrottoSetWriter(1).model("R04A", {}).files());
  // An empty model must not stop the build: the piece is still placed, but gets no batch, so there
  // is one batch fewer than there are codes.
  const auto built = build_grotto_floor(store.assets, grotto(), 1);
  ASSERT_TRUE(built) << built.error().to_string();
  const auto placements = floor_pieces(1, built->layout);
  std::set<std::string> codes;
  for (const auto& p : placements) codes.insert(p.code);
  EXPECT_EQ(built->map.pieces.size(), codes.size() - 1);
}

TEST(GrottoMap, WithoutAnyModelTheGridsAreEmpty) {
  test::GrottoSetWriter set(1);
  for (const std::string& part : test::grotto_part_names()) set.model(part, {});
  Files files = set.files();
  // A missing folder is refused as absent, so the folder needs a file for the build to get as far
  // as the empty models.
  files["data/map/Z01M01.amdj/notes.txt"] = {'x'};  // the folder itself is there
  const TestAssets store(files);
  const auto built = build_grotto_floor(store.assets, grotto(), 1);
  ASSERT_TRUE(built) << built.error().to_string();
  EXPECT_TRUE(built->map.pieces.empty());
  EXPECT_TRUE(built->map.ground.empty());
  EXPECT_TRUE(built->map.walls.empty());
  // No free point: the spawn stays at its target at height 0.
  EXPECT_EQ(built->spawn, glm::vec3(56.0F, 0.0F, 26.0F));
}

TEST(GrottoMap, CameraFromTheMapList) {
  // Pairs of listed value and expected camera kind: 7 and -1 end up with the camera of kind 1,
  // while 0 and 2 keep their own.
  for (const auto& [value, kind] :
       std::vector<std::pair<std::int64_t, std::int64_t>>{{7, 1}, {-1, 1}, {2, 2}, {0, 0}}) {
    const TestAssets store(
        with(test::GrottoSetWriter(1).files(), {{"data/map/maplist9.bin", test::maplist({{"Z01M01", {value, 0}}})}}));
    const auto built = build_grotto_floor(store.assets, grotto(), 1);
    ASSERT_TRUE(built) << built.error().to_string();
    EXPECT_EQ(built->map.camera, map::camera_of_kind(kind)) << value;
  }
  // Asks for a kind directly, without a map list, to pin the actual camera numbers.
  const auto row = map::camera_of_kind(7);
  EXPECT_FLOAT_EQ(row.height, 6.0F);
  EXPECT_FLOAT_EQ(row.distance, std::sqrt(85.0F));
  EXPECT_FLOAT_EQ(row.fov_degrees, 30.0F);
}

TEST(GrottoMap, TexturesAreMadeOncePerImage) {
  const TestAssets store(test::GrottoSetWriter(1).files());
  testing::FakeGpu gpu;
  // Both caches outlive the builds below. Reusing them is what lets later floors find the texture
  // that the first one made.
  gfx::Textures textures;
  map::MapTextures cache;
  const auto first = build_grotto_map(gpu, store.assets, textures, cache, grotto(), 1);
  ASSERT_TRUE(first) << first.error().to_string();
  ASSERT_EQ(first->map.parts.size(), first->map.pieces.size());
  const std::size_t made = gpu.textures.size();
  EXPECT_EQ(made, 1U);  // every piece shares the one rock image
  EXPECT_FALSE(gpu.textures[0].sampler.u == gfx::AddressMode::kRepeat);
  for (int k = 0; k < 10; ++k) {
    const auto again =
        build_grotto_map(gpu, store.assets, textures, cache, grotto(), static_cast<std::uint8_t>(1 + k % 4));
    ASSERT_TRUE(again) << again.error().to_string();
  }
  EXPECT_EQ(gpu.textures.size(), made);
  EXPECT_EQ(textures.size(), made);
}

TEST(GrottoMap, FreeSpotFallsBackToTheTarget) {
  const map::Ground none;
  const map::Walls no_walls;
  // The height is the last argument but the middle coordinate of the result. With no ground at
  // all, the target comes back unchanged.
  EXPECT_EQ(free_spot(none, no_walls, 3.0F, 4.0F, 1.5F), glm::vec3(3.0F, 1.5F, 4.0F));
  // Level ground with a wall through the target: the first ring point clear of it.
  const map::Tri floor_a{glm::vec3(-10, 0, -10), glm::vec3(-10, 0, 10), glm::vec3(10, 0, 10)};
  // Together with the first triangle this makes a level square of 20 by 20 units around the
  // target.
  const map::Tri floor_b{glm::vec3(-10, 0, -10), glm::vec3(10, 0, 10), glm::vec3(10, 0, -10)};
  const auto ground = map::Ground::create({floor_a, floor_b}, 2.0F).value();
  const map::Tri wall{glm::vec3(0, -1, -0.1F), glm::vec3(0, 3, -0.1F), glm::vec3(0, 3, 0.1F)};
  const auto walls = map::Walls::create({wall}, 2.0F).value();
  const glm::vec3 p = free_spot(ground, walls, 0.0F, 0.0F, 0.0F);
  // The wall stands at x = 0 right through the target, so the result has to be at least 0.4 away
  // from it, still on the ground.
  EXPECT_GE(std::hypot(p.x, p.z), 0.4F);
  EXPECT_FLOAT_EQ(p.y, 0.0F);
}

TEST(GrottoMap, PlacementTurnsThenMoves) {
  // A quarter turn takes (1, 0, 0) to (0, 0, -1), and the move then gives (10, 1, 19). Moving
  // first would turn the offset as well and give (20, 1, -11).
  const glm::mat4 m = placement_matrix({10, 1, 20}, 1.5707964F);
  const auto t = transform_triangle({glm::vec3(1, 0, 0), glm::vec3(0, 0, 1), glm::vec3(0, 2, 0)}, m);
  EXPECT_NEAR(t[0].x, 10.0F, 1e-5F);
  EXPECT_NEAR(t[0].z, 19.0F, 1e-5F);  // x' = x cos + z sin, z' = −x sin + z cos
  EXPECT_NEAR(t[1].x, 11.0F, 1e-5F);
  EXPECT_NEAR(t[2].y, 3.0F, 1e-5F);
}

// The roaming monsters walk where the party walks: over 10,000 generated
// floors (1,000 seeds, floors 1 to 10, both kinds of cell spacing), every
// path node and every roaming place lies on a walkable cell, the node at its
// cell's centre and each link between two neighbouring cells.
TEST(FloorPaths, EveryNodeAndPlaceOfAGeneratedFloorIsOnAWalkableCell) {
  // Rounds to the nearest cell centre, so x = 57 gives 57 / 8 = 7.125 and column 7. A position off
  // the 16 × 16 grid gives no cell, and on_floor then fails without reading the grid.
  const auto cell_at = [](float x, float z) {
    const long col = std::lround(x / 8.0F), row = std::lround(z / 8.0F);
    return col < 0 || row < 0 || col > 15 || row > 15 ? std::optional<std::size_t>{}
                                                      : std::optional(static_cast<std::size_t>(row * 16 + col));
  };
  std::size_t nodes = 0;
  for (std::uint16_t seed = 0; seed < 1000; ++seed) {
    for (std::uint8_t floor = 1; floor <= 10; ++floor) {
      const FloorLayout layout = generate_floor(seed, floor);
      // Even and odd seeds pass different codes, which covers the two spacings.
      const auto paths = floor_paths(layout, floor + 20U + 39980U, seed % 2 == 0 ? "Z01M01" : "Z02M01R02A");
      const auto on_floor = [&](std::optional<std::size_t> cell) { return cell && walkable(layout.cells[*cell]); };
      for (const map::PathNode& n : paths.graph) {
        const auto cell = cell_at(n.pos.x, n.pos.z);
        ASSERT_TRUE(on_floor(cell)) << "seed " << seed << " floor " << int{floor} << " node " << n.id;
        // A node's id is the index of its cell, z * 16 + x.
        ASSERT_EQ(*cell, n.id);
        for (const std::size_t k : n.links) {
          // Links are positions in the graph, not ids, so the id has to be looked up first.
          // Neighbours differ by 1 along a row or by 16 along a column; adding on either side
          // avoids an unsigned subtraction that could wrap.
          const std::uint32_t other = paths.graph[k].id;
          ASSERT_TRUE(other + 1 == n.id || n.id + 1 == other || other + 16 == n.id || n.id + 16 == other);
        }
      }
      for (const map::SpawnPlace& p : paths.places) {
        ASSERT_TRUE(on_floor(cell_at(p.x, p.z))) << "seed " << seed << " floor " << int{floor} << " place " << p.cell;
        ASSERT_EQ(*cell_at(p.x, p.z), p.cell);
      }
      nodes += paths.graph.size();
    }
  }
  // If no floor had any path, the loops above would pass without checking a node.
  EXPECT_GT(nodes, 0U) << "the floors have paths to walk";
}

}  // namespace
}  // namespace lumo::grotto
