// The field menu's frame: update and view with four members, 300 bag pairs
// of which 100 are candidates of the equipment screen (rows rebuilt each
// frame), sorted by name; and the bag's sort keys over 300 pairs.
#include <string_view>

#include <benchmark/benchmark.h>

#include "config/language.hpp"
#include "runtime/party/gear/inventory.hpp"
#include "runtime/party/menu/field_menu.hpp"
#include "support/menu_fixture.hpp"

namespace {

namespace party = lumo::party;

// Frames of the field menu over four members and 300 bag pairs, opened where
// `keys` lead, each frame with `held` pressed.
void menu_frames(benchmark::State& state, std::string_view keys, std::string_view held) {
  lumo::config::apply_language(lumo::config::Language::builtin(lumo::config::Lang::Fr));
  const party::MenuData data = lumo::test::menu_fixture_sized(4, 300, 100);
  party::FieldMenu menu = party::FieldMenu::make();
  lumo::test::drive(menu, data, keys);
  const lumo::input::Input input = lumo::test::frame(held);
  for (auto _ : state) {
    auto u = menu.update(input, data);
    auto v = menu.view(data);
    benchmark::DoNotOptimize(u);
    benchmark::DoNotOptimize(v);
  }
}

void BM_FieldMenuEquipmentFrame(benchmark::State& state) {
  menu_frames(state,
              "DCC"
              "NN"
              "D"
              "DDR",  // the grid, sorted by name
              "");
}
BENCHMARK(BM_FieldMenuEquipmentFrame)->Unit(benchmark::kMicrosecond);

void BM_FieldMenuBagFrame(benchmark::State& state) {
  menu_frames(state,
              "CUC"
              "C",  // the bag's common items
              "D");
}
BENCHMARK(BM_FieldMenuBagFrame)->Unit(benchmark::kMicrosecond);

void BM_BagSortKeys(benchmark::State& state) {
  party::Bag start;
  party::SortRanks ranks;
  for (std::uint32_t i = 0; i < 300; ++i) {
    start.put(1000 + (i * 7919) % 5000, 1 + i % 99);
    if (i % 2 == 0)
      ranks[1000 + (i * 7919) % 5000] = {static_cast<std::int32_t>(300 - i), static_cast<std::int32_t>(i)};
  }
  for (auto _ : state) {
    party::Bag bag = start;
    bag.sort_by([](const party::Bag::Pair&) { return true; },
                [&](const party::Bag::Pair& p) {
                  const auto r = ranks.find(p.first);
                  return party::sort_key(p.first, p.first % 10, r == ranks.end() ? nullptr : &r->second, "Nom", true);
                });
    benchmark::DoNotOptimize(bag);
  }
}
BENCHMARK(BM_BagSortKeys)->Unit(benchmark::kMicrosecond);

}  // namespace
