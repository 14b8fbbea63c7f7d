// Writing and reading a full journal slot.
#include <benchmark/benchmark.h>

#include "core/file.hpp"
#include "runtime/save/dssave.hpp"
#include "runtime/save/save.hpp"
#include "support/ds_save_writer.hpp"
#include "support/save_fixture.hpp"
#include "support/temp_dir.hpp"

namespace {

using lumo::save::SaveData;

// A journal of about 75 KB: the full fixture with a long play's lists.
SaveData big_save() {
  SaveData s = lumo::test::full_save();
  // The lists are appended to whatever the fixture already holds, so the totals are at least 4000,
  // 1200 and 300.
  for (std::int32_t i = 0; i < 4000; ++i) s.global.push_back(i);
  for (std::uint32_t i = 0; i < 1200; ++i) s.opened.push_back(i);
  for (std::uint32_t i = 0; i < 300; ++i) s.bag.emplace_back(i, 5);
  // Reads party[0], so the fixture must have at least one party member; the six new entries are
  // copies of it.
  for (int i = 0; i < 6; ++i) s.roster.push_back(s.party[0]);
  return s;
}

void BM_SerializeJournal(benchmark::State& state) {
  const SaveData s = big_save();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto text = lumo::save::serialize(s);
    // s does not change, so keeping the last size is enough for the counter below.
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SerializeJournal)->Unit(benchmark::kMillisecond);

void BM_ParseJournal(benchmark::State& state) {
  // Serialised once outside the loop, so only the parsing is timed.
  const std::string text = lumo::save::serialize(big_save());
  for (auto _ : state) benchmark::DoNotOptimize(lumo::save::parse(std::string_view(text)));
}
BENCHMARK(BM_ParseJournal)->Unit(benchmark::kMillisecond);

void BM_WriteJournalFile(benchmark::State& state) {
  lumo::test::TempDir dir;
  const SaveData s = big_save();
  // The path stays the same, so every pass after the first writes where a journal already stands.
  for (auto _ : state) benchmark::DoNotOptimize(lumo::save::write_to(dir / "journal1.json", s));
}
BENCHMARK(BM_WriteJournalFile)->Unit(benchmark::kMillisecond);

void BM_RefuseHugeJournal(benchmark::State& state) {
  lumo::test::TempDir dir;
  (void)lumo::core::write_file(dir / "big.json", std::string(2 << 20, ' '));
  // The file is 2 << 20 = 2,097,152 spaces. The limit goes into read_file itself, so what is timed
  // is the bounded read, with no parsing.
  for (auto _ : state) benchmark::DoNotOptimize(lumo::core::read_file(dir / "big.json", lumo::save::MAX_JOURNAL_BYTES));
}
BENCHMARK(BM_RefuseHugeJournal)->Unit(benchmark::kMicrosecond);

void BM_CheckDsSlot(benchmark::State& state) {
  // Built once, so the loop times only the work on slot 0.
  const auto file = lumo::test::one_hero_save().build();
  for (auto _ : state) benchmark::DoNotOptimize(lumo::save::dssave::slot(file, 0));
}
BENCHMARK(BM_CheckDsSlot)->Unit(benchmark::kMicrosecond);

}  // namespace
