// A journal from outside bytes (a journal file, or what the handheld save
// import made of a save) applied to a fresh field: the story, the party's
// records and the shared world's state are taken from it, old pockets filled
// from the bag, and the record written back; its map code then names the
// files the map loaders look for, in a store that holds a map. Nothing faults,
// and what the field keeps writes back to a journal that reads.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/support/game_files.hpp"
#include "fuzz/support/seeds.hpp"
#include "runtime/field/game/snapshot.hpp"
#include "runtime/field/walk/world_state.hpp"
#include "runtime/map/map_load.hpp"
#include "runtime/map/placement.hpp"
#include "runtime/map/zone_file.hpp"
#include "runtime/save/save.hpp"
#include "runtime/save/save_data.hpp"
#include "support/map_writer.hpp"
#include "support/save_fixture.hpp"

namespace {

std::vector<std::vector<std::uint8_t>> seeds() {
  const std::string full = lumo::save::serialize(lumo::test::full_save());
  lumo::save::SaveData odd;
  odd.map = "M01";
  odd.story = {2, 4, 5};
  odd.bag = {{12, 3}, {13, 1}};
  const std::string small = lumo::save::serialize(odd);
  return {{full.begin(), full.end()}, {small.begin(), small.end()}};
}

const lumo::Assets& store() {
  static lumo::fuzz::Scratch scratch("journal-world");
  static const lumo::Assets assets = [] {
    lumo::test::MapWriter w("M01");
    w.node(0, 1, -1, "M01M01F0", {0, 0, 0}).model(0, "M01M01F0").spawn(1, 0, 2, 0);
    auto files = w.files();
    files["data/map/maplist9.bin"] = lumo::test::maplist({{"M01", {1, 0}}, {"D01M01", {2, 1}}});
    return lumo::fuzz::packed_assets(scratch, files);
  }();
  return assets;
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto journal = lumo::save::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!journal) return 0;
  using namespace lumo::field;
  Saved saved;
  Progress progress = Progress::make({1, 0, 0, false});
  if (apply_save(saved, progress, *journal)) fill_pockets(saved, [](std::uint32_t item) { return item % 3 == 0; });
  const Place place{journal->map, {journal->position[0], journal->position[1], journal->position[2]}, journal->facing};
  const auto written = to_save(saved, progress, place);
  // What the field keeps is a journal again.
  if (!lumo::save::parse(lumo::save::serialize(written))) std::abort();
  (void)snapshot(saved, progress, place, KeptWorld{*journal, place});
  (void)world_state(*journal);

  // The journal's map names the files the loaders look for.
  const lumo::Assets& assets = store();
  const std::string& code = journal->map;
  (void)lumo::map::npc::area_of(code);
  (void)lumo::map::map_base_name(code);
  (void)lumo::map::map_folders(assets, code);
  (void)lumo::map::maplist_value(assets, code, 10);
  return 0;
}
