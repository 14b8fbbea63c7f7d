// A map's files (its scene graph, node models, door and map collision, zone
// file and the map list) from outside bytes, read by the map loader with its
// real model source: the load either fails with a message or gives a map
// whose ground, snapping and records can be asked anywhere, without a fault.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/game_files.hpp"
#include "fuzz/support/seeds.hpp"
#include "runtime/map/map_load.hpp"
#include "support/col2_writer.hpp"
#include "support/map_writer.hpp"

namespace {

using lumo::test::MapWriter;

const std::vector<std::string>& paths() {
  static const std::vector<std::string> list{"data/map/M01.amdj/M01M0000.bmdj",  "data/map/M01.amdj/M01M0000.col2",
                                             "data/map/M01.amdj/M01M0000.bmbl",  "data/map/M01.amdj/M01M01F0.nsbmd",
                                             "data/map/M01.amdj/M01M01F0.col2",  "data/map/M01.amdj/M01M02D1.nsbmd",
                                             "data/map/M01.amdj/M01M02D1.col2",  "data/map/M01.amdj/M01M01F0.nsbca",
                                             "data/map/M01.amdj/M01M01F0.nsbma", "data/map/maplist9.bin"};
  return list;
}

std::vector<std::vector<std::uint8_t>> seeds() {
  MapWriter w("M01");
  w.node(0, 1, -1, "M01M01F0", {0, 0, 0})
      .model(0, "M01M01F0")
      .node(0, 2, 1, "M01M02D1", {2, 0, 1}, 1.0F)
      .model(0, "M01M02D1")
      .collision(lumo::test::Col2Writer()
                     .grid(4, 3)
                     .cell_size(64)
                     .triangle(lumo::test::flat_triangle({0, 0}, {256, 0}, {0, 256}, 0))
                     .cell(0, {0}))
      .spawn(1, 0, 2, 0.5F)
      .exit({4, 0, 4}, {2, 2, 2}, 0, true, "M02");
  auto files = w.files();
  files["data/map/maplist9.bin"] = lumo::test::maplist({{"M01", {1, 0}}});
  return {lumo::fuzz::join_files(files, paths())};
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static lumo::fuzz::Scratch scratch("map-data");
  const auto assets = lumo::fuzz::packed_assets(scratch, lumo::fuzz::split_files(data, size, paths()));
  lumo::map::NitroModels models;
  const auto map = lumo::map::build_map(assets, "M01", 2.0F, models);
  if (!map) return 0;
  for (float x = -8.0F; x <= 8.0F; x += 4.0F) {
    for (float z = -8.0F; z <= 8.0F; z += 4.0F) {
      if (const auto y = map->on_dry_ground(x, z, 100.0F, 1.0F); y && !std::isfinite(*y)) std::abort();
      if (const auto p = map->snap({x, 0.0F, z}, 1.0F); p && !std::isfinite(p->y)) std::abort();
      (void)map->ground_attributes({x, 0.0F, z}, 1.0F);
      (void)map->battle_stage({x, 0.0F, z}, 1.0F);
    }
  }
  (void)lumo::map::arrival_of(map->spawn);
  return 0;
}
