// The journal and the handheld import: writing and reading a full slot,
// checking and converting a handheld save, the resolver's chest table.
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "core/file.hpp"
#include "runtime/save/dssave.hpp"
#include "runtime/save/save.hpp"
#include "runtime/save/save_world.hpp"
#include "support/asset_tree.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/ds_save_writer.hpp"
#include "support/fake_save_world.hpp"
#include "support/save_fixture.hpp"
#include "support/temp_dir.hpp"

namespace {

using lumo::save::SaveData;

// A journal of about 75 KB: the full fixture with a long play's lists.
SaveData big_save() {
  SaveData s = lumo::test::full_save();
  // The entries are appended after the fixture's own, so its values stay in place. The roster
  // repeats the first party member, which means that the fixture must have at least one.
  for (std::int32_t i = 0; i < 4000; ++i) s.global.push_back(i);
  for (std::uint32_t i = 0; i < 1200; ++i) s.opened.push_back(i);
  for (std::uint32_t i = 0; i < 300; ++i) s.bag.emplace_back(i, 5);
  for (int i = 0; i < 6; ++i) s.roster.push_back(s.party[0]);
  return s;
}

void BM_SerializeJournal(benchmark::State& state) {
  const SaveData s = big_save();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto text = lumo::save::serialize(s);
    // The data does not change between rounds, so the size kept from the last one holds for all.
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SerializeJournal)->Unit(benchmark::kMillisecond);

void BM_ParseJournal(benchmark::State& state) {
  // The text is made once, before the loop, so that only parsing is timed.
  const std::string text = lumo::save::serialize(big_save());
  for (auto _ : state) benchmark::DoNotOptimize(lumo::save::parse(std::string_view(text)));
}
BENCHMARK(BM_ParseJournal)->Unit(benchmark::kMillisecond);

void BM_WriteJournalFile(benchmark::State& state) {
  lumo::test::TempDir dir;
  const SaveData s = big_save();
  // Each round writes to the same path, so from the second one on the file is already there.
  for (auto _ : state) benchmark::DoNotOptimize(lumo::save::write_to(dir / "journal1.json", s));
}
BENCHMARK(BM_WriteJournalFile)->Unit(benchmark::kMillisecond);

void BM_RefuseHugeJournal(benchmark::State& state) {
  lumo::test::TempDir dir;
  (void)lumo::core::write_file(dir / "big.json", std::string(2 << 20, ' '));
  // The file holds 2 << 20 = 2,097,152 spaces, and the read gets MAX_JOURNAL_BYTES as its limit.
  for (auto _ : state) benchmark::DoNotOptimize(lumo::core::read_file(dir / "big.json", lumo::save::MAX_JOURNAL_BYTES));
}
BENCHMARK(BM_RefuseHugeJournal)->Unit(benchmark::kMicrosecond);

void BM_CheckDsSlot(benchmark::State& state) {
  const auto file = lumo::test::one_hero_save().build();
  for (auto _ : state) benchmark::DoNotOptimize(lumo::save::dssave::slot(file, 0));
}
BENCHMARK(BM_CheckDsSlot)->Unit(benchmark::kMicrosecond);

// A handheld save of a full party, bag and flags, read and converted.
void BM_ImportDsSave(benchmark::State& state) {
  auto w = lumo::test::one_hero_save();
  w.counts(0, 9, 4, {1, 0, 2, 3});
  lumo::test::DsCharacter member;
  member.name = {0x12, 0x13};
  // The same record goes to places 0 to 12, as many as the 9 + 4 passed to counts.
  for (std::size_t k = 0; k < 13; ++k) w.character(0, k, member);
  // The two runs touch without overlapping: the last 16-bit value, 1008, goes to 8120 + 2 * 1007 =
  // 10134, and the bytes start at 10136. Counting from i + 1 keeps zero out of the first run.
  for (std::size_t i = 0; i < 1008; ++i) w.u16(0, 8120 + 2 * i, static_cast<std::uint16_t>(i + 1)).u8(0, 10136 + i, 3);
  // 0x55 is 01010101 in binary, so every other bit is set in the bytes 11724 to 12287.
  for (std::size_t i = 0; i < 564; ++i) w.u8(0, 11724 + i, 0x55);
  // Sealing comes after the last write to slot 0, and the file is built once, outside the timing.
  const auto file = w.seal(0).build();
  const lumo::test::FakeSaveWorld world;
  for (auto _ : state) benchmark::DoNotOptimize(lumo::save::dssave::import(file, 0, world));
}
BENCHMARK(BM_ImportDsSave)->Unit(benchmark::kMillisecond);

// The resolver's chest table over 300 treasure tables of 40 spots, built on the first look-up.
void BM_BuildChestTable(benchmark::State& state) {
  lumo::test::TempDir dir;
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (std::uint32_t map = 0; map < 300; ++map) {
    lumo::test::CfgBinWriter table;
    // The upper 16 bits of an entry's first value number the spots across all maps: map 299, spot
    // 39 gives 299 * 40 + 39 = 11999, the number looked up below. It fits in 16 bits, so the shift
    // loses nothing, and no two spots share a number.
    for (std::uint32_t spot = 0; spot < 40; ++spot)
      table.entry(103,
                  {lumo::test::raw_int(((map * 40 + spot) << 16) | 7), lumo::test::raw_int(8), lumo::test::raw_int(0)});
    // The map number is padded to three digits, from m000 to m299.
    files[fmt::format("data/scenario/treasure.nsarc/m{:03}.bin", map)] = table.build();
  }
  lumo::test::write_assets(dir / "assets", lumo::test::AssetMode::Folder, files);
  const auto assets = lumo::Assets::open_root(dir / "assets", dir / "mods");
  if (!assets) {
    state.SkipWithError("assets");
    return;
  }
  for (auto _ : state) {
    // The names are made anew in each round because the table is built on the first look-up; made
    // once before the loop, later rounds would no longer time the building.
    const auto world = lumo::save::item_names(*assets);
    benchmark::DoNotOptimize(world.chest_of(11999));
  }
}
BENCHMARK(BM_BuildChestTable)->Unit(benchmark::kMillisecond);

}  // namespace
